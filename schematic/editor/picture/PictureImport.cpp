/*
 * Converts an enhanced metafile into sheet elements and texts, and typesets text into such a
 * metafile. ImportMetafile sends each record through ImportMetafileRecord, which makes figures
 * from it with the context as earlier records left it, then plays it to update that context. The
 * results gather in a PictureImport, which owns them until MovePictureIntoScrap hands them to the
 * scrap sheet or DisposePictureImport frees them. A damaged record or a coordinate beyond 16 bits
 * refuses the whole picture, while a figure that finds no memory is left out. TypesetTextPicture
 * marks its metafile with a comment by which the import knows it again.
 */
#include "schematic/editor/picture/PictureImport.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/draw/Geometry.h"
#include "platform/draw/QtBridge.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/TextEdit.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/texts/SheetTexts.h"

namespace {

constexpr int32_t kImportPoolSize = 1024;

// How a record would be drawn with the context's pen and brush.
struct DrawStyle {
  // Line width from 0 (no pen) to 255.
  int32_t pen = 0;
  // Decides whether a figure is made at all; the callers skip it when this is false, whatever
  // filled says.
  bool outlined = false;
  // After StyleOf, a filled figure is also outlined, except while a path is being collected.
  bool filled = false;
};

// Returns 0 for a pen that draws nothing. A plain pen keeps its width only when solid or
// inside-frame, so a plain dashed pen of width 3 gives 1, while an extended geometric one of width
// 3 gives 3. Width 0 of a plain solid pen means the thinnest line and gives 1.
int32_t PenWidth(const MetafilePen& pen) {
  const uint32_t style = pen.style & kPenStyleMask;
  if (style == kPenNull) return 0;
  if (pen.extended) {
    if (pen.brushStyle == kBrushHollow) return 0;
    return (pen.style & kPenTypeMask) == kPenGeometric ? pen.width : 1;
  }
  if (style == kPenSolid || style == kPenInsideFrame) return pen.width > 0 ? pen.width : 1;
  return 1;
}

bool PatternedBrush(uint32_t style) { return style == kBrushHatched || style == kBrushPattern; }

// Works out what would be visible against the background colour: a pen or brush of that same
// colour counts as not drawing.
DrawStyle StyleOf(const MetafileState& s, bool fillable, bool inPath) {
  DrawStyle d;
  d.pen = PenWidth(s.pen);
  // A hatched or pattern brush has no single colour to compare, so the text colour stands for it,
  // here and for the fill below.
  const uint32_t penColor = s.pen.extended && PatternedBrush(s.pen.brushStyle) ? s.textColor : s.pen.color;
  d.outlined = d.pen > 0 && penColor != s.backColor;
  uint32_t brushColor = s.brush.color;
  if (PatternedBrush(s.brush.style)) brushColor = s.textColor;
  // A hollow brush is given the background colour, which makes the test for filling fail.
  if (s.brush.style == kBrushHollow) brushColor = s.backColor;
  d.filled = fillable && brushColor != s.backColor;
  // A filled shape without a visible pen still has to be made, and callers go by outlined. A null
  // pen with a black brush on white starts as pen 0, not outlined, and leaves with pen 1, outlined
  // and filled.
  if (d.filled && !d.outlined) {
    d.pen = 1;
    d.outlined = true;
  }
  // Records between the begin and end of a path only add to the path; its figures are made later
  // by MakePathFigures, which passes false here.
  if (inPath) d.outlined = false;
  // An element's pen is one byte.
  d.pen = std::min(d.pen, 255);
  return d;
}

// Stores the reason, if the caller wants one, and returns false, so that a check can refuse and
// leave in one statement.
class Refusal {
 public:
  explicit Refusal(std::string* problem) : problem_(problem) {}
  bool operator()(const std::string& why) {
    if (problem_) *problem_ = why;
    return false;
  }

 private:
  std::string* problem_;
};

bool Fits16(int32_t v) { return v >= -32768 && v <= 32767; }

// Point holds v before h, so x and y change places. Nothing is written when either value is beyond
// 16 bits.
bool ToPoint(const MetafilePoint& p, Point* out) {
  if (!Fits16(p.x) || !Fits16(p.y)) return false;
  *out = Point{int16_t(p.y), int16_t(p.x)};
  return true;
}

// Tracks the top left corner over all figures and texts; MovePictureIntoScrap later shifts the
// picture by it.
void NoteMinimum(PictureImport* picture, const Rect& r) {
  picture->minimum.v = std::min(picture->minimum.v, r.top);
  picture->minimum.h = std::min(picture->minimum.h, r.left);
}

void Keep(PictureImport* picture, SheetElement* e) {
  if (!e) return;  // short of memory: the figure is skipped
  AppendSheetElement(e, &picture->firstElement, &picture->lastElement);
  NoteMinimum(picture, e->head.bounds);
}

// The POLY of the points, closed by its first point again when asked (a
// polygon's frame is drawn along its points only, so an open one would miss
// its last side) and when it does not end there already.
bool MakePoly(PictureImport* picture, const MetafilePoint* points, size_t count, bool close, const DrawStyle& style,
              std::string* problem) {
  Refusal refuse(problem);
  // A triangle of 3 points is stored as 4, the first repeated; one that already ends at its start
  // has 4 and stays at 4.
  if (close && count > 0 && points[0].x == points[count - 1].x && points[0].y == points[count - 1].y) close = false;
  const size_t n = count + (close ? 1 : 0);
  if (n > size_t(kMaxPicturePolyPoints))
    return refuse("A polygon of the picture has " + std::to_string(n) + " points; a shape holds at most " +
                  std::to_string(kMaxPicturePolyPoints) + ".");
  std::vector<Point> vertices(n);
  // The points are checked before the count, so that even a single stray point outside the range
  // refuses the picture.
  for (size_t i = 0; i < count; ++i)
    if (!ToPoint(points[i], &vertices[i])) return refuse("A point of the picture lies outside the sheet's range.");
  if (count < 2) return true;
  if (close) vertices[count] = vertices[0];
  Handle h = NewHandle(Size(n * sizeof(Point)));
  // Without memory the figure is left out and the import goes on; false is kept for pictures that
  // must be refused.
  if (!h) return true;
  std::memcpy(HandleData(h), vertices.data(), n * sizeof(Point));
  Keep(picture, NewPolyElement(int16_t(n), h, int16_t(style.pen), style.filled));
  DisposeHandle(h);
  return true;
}

// Reads two corners, x before y, from the first 16 bytes. False means either a missing word or a
// value out of range, so a caller that must tell them apart has to check the words itself.
bool RecordBox(const MetafileRecord& r, Point* a, Point* b) {
  int32_t v[4];
  for (int i = 0; i < 4; ++i)
    if (!MetafileInt(r, size_t(4 * i), &v[i])) return false;
  return ToPoint(MetafilePoint{v[0], v[1]}, a) && ToPoint(MetafilePoint{v[2], v[3]}, b);
}

bool MakePolyRecord(MetafileContext* dc, const MetafileRecord& r, PictureImport* picture, bool fillable,
                    std::string* problem) {
  // The record types with 16-bit points are numbered from kEmrPolyBezier16 upwards, after those
  // with 32-bit points.
  const bool shortPoints = r.type >= kEmrPolyBezier16;
  std::vector<MetafilePoint> points;
  if (!MetafilePolyPoints(r, shortPoints, &points)) return Refusal(problem)("A polygon record is damaged.");
  const DrawStyle style = StyleOf(dc->state, fillable, picture->pathOpen);
  if (!style.outlined) {
    // Still checked, so that what is refused does not depend on the pen.
    for (const MetafilePoint& p : points)
      if (!Fits16(p.x) || !Fits16(p.y))
        return Refusal(problem)("A point of the picture lies outside the sheet's range.");
    return true;
  }
  // The "To" records start at the current position, which they do not contain. It is still the old
  // one here, as the record is played only after its conversion.
  if (r.type == kEmrPolylineTo || r.type == kEmrPolylineTo16) points.insert(points.begin(), dc->state.position);
  return MakePoly(picture, points.data(), points.size(), fillable, style, problem);
}

bool MakePolyPolyRecord(MetafileContext* dc, const MetafileRecord& r, PictureImport* picture, bool fillable,
                        std::string* problem) {
  std::vector<uint32_t> counts;
  std::vector<MetafilePoint> points;
  if (!MetafilePolyPolyPoints(r, r.type >= kEmrPolyBezier16, &counts, &points))
    return Refusal(problem)("A polygon record is damaged.");
  DrawStyle style = StyleOf(dc->state, fillable, picture->pathOpen);
  size_t at = 0;
  // All figures share one array of points, and at is where the current one starts: with counts 3
  // and 4 the second begins at points[3].
  for (uint32_t n : counts) {
    if (!style.outlined) {
      for (uint32_t i = 0; i < n; ++i)
        if (!Fits16(points[at + i].x) || !Fits16(points[at + i].y))
          return Refusal(problem)("A point of the picture lies outside the sheet's range.");
    } else if (!MakePoly(picture, points.data() + at, n, fillable, style, problem)) {
      return false;
    }
    at += n;
  }
  return true;
}

bool MakeBoxRecord(MetafileContext* dc, const MetafileRecord& r, PictureImport* picture, std::string* problem) {
  Refusal refuse(problem);
  Point a, b;
  // These words are read only to report a short record as damaged; RecordBox would give the same
  // false as for a corner out of range.
  int32_t v[4];
  for (int i = 0; i < 4; ++i)
    if (!MetafileInt(r, size_t(4 * i), &v[i])) return refuse("A shape record is damaged.");
  if (!RecordBox(r, &a, &b)) return refuse("A point of the picture lies outside the sheet's range.");
  bool fillable = true;
  int16_t kind = kElementRect;
  switch (r.type) {
    case kEmrEllipse:
      kind = kElementOval;
      break;
    case kEmrRectangle:
      // Whether plain rectangles may be filled is the caller's choice, passed through
      // ImportMetafile.
      fillable = picture->fillRectangles;
      break;
    case kEmrRoundRect:
      kind = kElementRoundRect;
      break;
    case kEmrPie:
      kind = kElementArc;
      break;
    default:
      kind = kElementArc;
      fillable = false;  // ARC, CHORD, ARCTO
  }
  int32_t extra[4] = {0, 0, 0, 0};
  // After the 16 bytes of the box an arc or pie has its start and end points, and a round
  // rectangle its corner width and height. The others have nothing more, and their extra values
  // stay 0.
  const int words = kind == kElementArc ? 4 : kind == kElementRoundRect ? 2 : 0;
  for (int i = 0; i < words; ++i)
    if (!MetafileInt(r, size_t(16 + 4 * i), &extra[i])) return refuse("A shape record is damaged.");
  const DrawStyle style = StyleOf(dc->state, fillable, picture->pathOpen);
  if (kind == kElementRoundRect && (!Fits16(extra[0]) || !Fits16(extra[1])))
    return refuse("A point of the picture lies outside the sheet's range.");
  if (kind == kElementArc) {
    Point start, end;
    // Checked before the style, so that a refusal does not depend on the pen.
    if (!ToPoint(MetafilePoint{extra[0], extra[1]}, &start) || !ToPoint(MetafilePoint{extra[2], extra[3]}, &end))
      return refuse("A point of the picture lies outside the sheet's range.");
    if (!style.outlined) return true;
    Rect box;
    // The record's corners may come in either order; Pt2Rect makes a proper rectangle of them for
    // the angles.
    Pt2Rect(a, b, &box);
    int16_t startAngle, endAngle;
    PtToAngle(&box, start, &startAngle);
    PtToAngle(&box, end, &endAngle);
    // Angles run clockwise; a counter-clockwise arc runs clockwise from its end.
    if (dc->state.arcDirection == kArcCounterClockwise) std::swap(startAngle, endAngle);
    int16_t arc = int16_t(endAngle - startAngle);
    // Carries an arc past the zero angle: from 300 to 30 the difference is -270, which becomes a
    // sweep of 90.
    if (arc < 0) arc = int16_t(arc + 360);
    Keep(picture, NewArcElement(a, b, startAngle, arc, int16_t(style.pen), style.filled));
    return true;
  }
  if (!style.outlined) return true;
  Keep(picture, NewRectElement(kind, a, b, int16_t(style.pen), int16_t(extra[0]), int16_t(extra[1]), style.filled));
  return true;
}

// The record holds only the end of the line; the start is the current position left by the records
// played before.
bool MakeLine(MetafileContext* dc, const MetafileRecord& r, PictureImport* picture, std::string* problem) {
  Refusal refuse(problem);
  int32_t x, y;
  if (!MetafileInt(r, 0, &x) || !MetafileInt(r, 4, &y)) return refuse("A line record is damaged.");
  Point from, to;
  if (!ToPoint(dc->state.position, &from) || !ToPoint(MetafilePoint{x, y}, &to))
    return refuse("A point of the picture lies outside the sheet's range.");
  const DrawStyle style = StyleOf(dc->state, false, picture->pathOpen);
  if (!style.outlined) return true;
  // Our own pictures carry each line's last pixel as well (the system's
  // line leaves it out): a diagonal line as a second short line, which is
  // dropped, a straight one as one unit more, which is taken back.
  if (picture->ownPicture && style.pen == 1) {
    // This is the second half of a pair: the diagonal line before it set the flag, and this short
    // line is dropped.
    if (picture->skipNextLine) {
      picture->skipNextLine = false;
      return true;
    }
    if (from.v != to.v && from.h != to.h) {
      picture->skipNextLine = true;
    } else {
      // At most one of the two coordinates differs here. A line from 10 to 21 ends at 20, and one
      // running back from 20 to 9 ends at 10.
      if (to.v != from.v) to.v = int16_t(to.v + (to.v > from.v ? -1 : 1));
      if (to.h != from.h) to.h = int16_t(to.h + (to.h > from.h ? -1 : 1));
    }
  }
  Keep(picture, NewRectElement(-int16_t(kElementLine), from, to, int16_t(style.pen), 0, 0, false));
  return true;
}

// The figures of the context's path: a move ends the figure so far (open),
// a close flag ends it closed.
bool MakePathFigures(MetafileContext* dc, PictureImport* picture, bool fillable, std::string* problem) {
  // Figures are built from straight sides only, so curves are flattened first. Clearing the flag
  // keeps the same path from being flattened again.
  if (picture->pathPending) {
    FlattenMetafilePath(dc);
    picture->pathPending = false;
  }
  // The path has ended by now, so the pen counts again: false is passed for inPath.
  const DrawStyle style = StyleOf(dc->state, fillable, false);
  const auto& points = dc->pathPoints;
  const auto& types = dc->pathTypes;
  std::vector<MetafilePoint> figure;
  // Makes one figure of the points gathered and empties the list for the next. Fewer than two
  // points, or an invisible style, make nothing but do not count as an error.
  auto finish = [&](bool close) {
    const bool ok =
        !style.outlined || figure.size() < 2 || MakePoly(picture, figure.data(), figure.size(), close, style, problem);
    figure.clear();
    return ok;
  };
  for (size_t i = 0; i < points.size(); ++i) {
    // The close flag is masked off before comparing the type. At the first move the list is still
    // empty and nothing is made.
    if ((types[i] & ~kPathCloseFigure) == kPathMoveTo && !finish(false)) return false;
    figure.push_back(points[i]);
    if ((types[i] & kPathCloseFigure) && !finish(true)) return false;
  }
  // The last figure has no move after it to end it. A path of move, line, line with close, move,
  // line gives a closed triangle and then an open line.
  return finish(false);
}

// The string of an EMR_EXTTEXTOUT record: at most 255 characters, wide
// ones cut to their low byte, zero bytes and line ends at its end dropped.
bool RecordText(const MetafileRecord& r, std::string* text, MetafilePoint* reference) {
  uint32_t chars, offset;
  if (!MetafileInt(r, 28, &reference->x) || !MetafileInt(r, 32, &reference->y) || !MetafileWord(r, 36, &chars) ||
      !MetafileWord(r, 40, &offset))
    return false;
  // Bytes per character. The length test below divides by it rather than multiplying the count, so
  // that a huge count cannot wrap round and pass.
  const size_t each = r.type == kEmrExtTextOutW ? 2 : 1;
  text->clear();
  // An empty string is accepted without looking at its offset, which then points at nothing that
  // is read.
  if (chars == 0) return true;
  // The offset counts from the record's type word.
  if (offset < 8 || offset - 8 > r.data.size() || chars > (r.data.size() - (offset - 8)) / each) return false;
  // The data starts after the record's type and size words, 8 bytes in: an offset of 76 is index
  // 68.
  const size_t start = offset - 8;
  // A character that comes out as a zero byte would end the string early
  // wherever it is stored: it is left out.
  for (size_t i = 0; i < std::min<size_t>(chars, 255); ++i)
    if (const char c = r.data[start + i * each]; c != '\0') *text += c;
  while (!text->empty() && (text->back() == '\r' || text->back() == '\n')) text->pop_back();
  return true;
}

bool MakeText(MetafileContext* dc, const MetafileRecord& r, PictureImport* picture, std::string* problem) {
  Refusal refuse(problem);
  std::string string;
  MetafilePoint reference;
  if (!RecordText(r, &string, &reference)) return refuse("A text record is damaged.");
  // With this alignment flag the text is placed at the current position and the point in the
  // record is ignored.
  if (dc->state.textAlign & kTextAlignUpdateCp) reference = dc->state.position;
  Point at;
  if (!ToPoint(reference, &at)) return refuse("A point of the picture lies outside the sheet's range.");
  if (string.empty()) return true;

  const MetafileFont& font = dc->state.font;
  // A temporary style is filled from the metafile's font and then looked up or added in the
  // picture's list, so the model itself is disposed again.
  TextStyle* model = NewTextStyle(gApplicationZone, DefaultTextStyle());
  if (!model) return true;
  unsigned char name[64];
  // The name is a Pascal string, a length byte followed by at most 63 characters. An empty face
  // name keeps the default font.
  name[0] = uint8_t(std::min<size_t>(font.faceName.size(), 63));
  std::memcpy(name + 1, font.faceName.data(), name[0]);
  if (name[0] > 0) SetTextStyleFontName(model, name);
  // The height may be negative in a metafile, and only its size matters. It is widened first
  // because the lowest 32-bit value has no positive counterpart.
  const int64_t height = std::abs(int64_t(font.height));
  // From 96 units per inch to points at 72 per inch, rounded: 16 gives 12, and 13 gives 10. The
  // clamp keeps a height of 0 from giving size 0.
  SetTextStyleSize(model, int16_t(std::clamp<int64_t>((height * 72 + 48) / 96, 1, 32767)));
  // Normal weight 400 and medium 500 stay plain; 700 becomes bold.
  SetTextStyleFace(model, int16_t((font.weight > 500 ? kFaceBold : 0) | (font.italic ? kFaceItalic : 0) |
                                  (font.underline ? kFaceUnderline : 0)));
  TextStyle* style = InternTextStyle(model, picture->styles);
  DisposeTextStyle(model);
  if (!style) return true;

  SheetText* text = NewSheetText(&picture->firstText, &picture->lastText);
  if (!text) return true;
  // The escapement is in tenths of a degree; its sign is turned round and the result brought into
  // 0 to 359, so 900 gives -90 and then 270.
  int32_t angle = -(font.escapement / 10) % 360;
  if (angle < 0) angle += 360;
  uint16_t flags = kTextFlagFree | kTextFlagSelected;
  // The two flags add up: 270 sets both. An angle that is no multiple of 90 sets neither, and the
  // text comes in unrotated.
  if (angle == 90 || angle == 270) flags |= kTextFlagRotated90;
  if (angle == 180 || angle == 270) flags |= kTextFlagRotated180;
  text->style = style;
  SetSheetTextKind(text, kTextRefDes);
  // Style and flags are in place before the string is set, as the text's bounds, zeroed first and
  // measured below, follow from them.
  SetTextFlagsWord(text, flags);
  text->stored.bounds = Rect{0, 0, 0, 0};
  SetSheetTextString(text, picture->pool, string);

  // The reference point moved by the alignment, along the text's direction.
  TextStyleMetrics metrics{};
  GetTextStyleMetrics(style, &metrics);
  const Rect& b = text->stored.bounds;
  const bool upright = angle == 90 || angle == 270;
  // The length in reading direction, which is the height of the bounds for a text on its side,
  // less 2: bounds 42 wide give 40, and centring then shifts by -20.
  const int32_t width = (upright ? b.bottom - b.top : b.right - b.left) - 2;
  int32_t along = 0, across = 0;
  const uint32_t horizontal = dc->state.textAlign & kTextAlignHorizontalMask;
  if (horizontal == kTextAlignRight) along = -width;
  if (horizontal == kTextAlignCenter) along = -width / 2;
  const uint32_t vertical = dc->state.textAlign & kTextAlignVerticalMask;
  // The shift aims at the baseline: a reference at the top is an ascent away from it, one at the
  // bottom a descent. Baseline alignment needs no shift.
  if (vertical == 0) across = metrics.ascent;
  if (vertical == kTextAlignBottom) across = -metrics.descent;
  int32_t dh = 0, dv = 0;
  switch (angle) {
    case 0:
      dh = along;
      dv = across;
      break;
    case 90:
      dv = -along;
      dh = across;
      break;
    case 180:
      dh = -along;
      dv = -across;
      break;
    case 270:
      dv = along;
      dh = -across;
      break;
    // Other angles keep a shift of zero, so the alignment has no effect on them.
    default:
      break;
  }
  // The text is moved so that its own anchor lands on the shifted reference point. With the anchor
  // at h 1, the reference at 100 and a shift of -20, it moves by 79. The sums are kept in 32 bits
  // and tested before they are narrowed.
  const Point anchor = DefaultTextAnchor(text);
  const int32_t moveV = at.v + dv - anchor.v, moveH = at.h + dh - anchor.h;
  Rect& placed = text->stored.bounds;
  if (!Fits16(placed.top + moveV) || !Fits16(placed.bottom + moveV) || !Fits16(placed.left + moveH) ||
      !Fits16(placed.right + moveH))
    return refuse("A point of the picture lies outside the sheet's range.");
  placed = Rect{int16_t(placed.top + moveV), int16_t(placed.left + moveH), int16_t(placed.bottom + moveV),
                int16_t(placed.right + moveH)};
  NoteMinimum(picture, placed);
  return true;
}

// Makes the figures of one record and leaves the drawing context's state to PlayMetafileRecord.
// False means the picture is refused; a record that draws nothing is a success.
bool ConvertRecord(MetafileContext* dc, const MetafileRecord& r, PictureImport* picture, std::string* problem) {
  switch (r.type) {
    case kEmrPolygon:
    case kEmrPolygon16:
      return MakePolyRecord(dc, r, picture, true, problem);
    case kEmrPolyline:
    case kEmrPolyline16:
    case kEmrPolylineTo:
    case kEmrPolylineTo16:
      return MakePolyRecord(dc, r, picture, false, problem);
    case kEmrPolyPolyline:
    case kEmrPolyPolyline16:
      return MakePolyPolyRecord(dc, r, picture, false, problem);
    case kEmrPolyPolygon:
    case kEmrPolyPolygon16:
      return MakePolyPolyRecord(dc, r, picture, true, problem);
    case kEmrEllipse:
    case kEmrRectangle:
    case kEmrRoundRect:
    case kEmrArc:
    case kEmrChord:
    case kEmrPie:
    case kEmrArcTo:
      return MakeBoxRecord(dc, r, picture, problem);
    case kEmrLineTo:
      return MakeLine(dc, r, picture, problem);
    case kEmrBeginPath:
      // While this is set StyleOf reports nothing as outlined, so the shapes inside the path are
      // not also made as figures of their own.
      picture->pathOpen = true;
      picture->pathPending = false;
      return true;
    case kEmrEndPath:
      picture->pathOpen = false;
      // The path is complete but not flattened; MakePathFigures or a flatten record clears this.
      picture->pathPending = true;
      return true;
    case kEmrFillPath:
    case kEmrStrokeAndFillPath:
      return MakePathFigures(dc, picture, true, problem);
    case kEmrStrokePath:
      return MakePathFigures(dc, picture, false, problem);
    case kEmrGdiComment: {
      uint32_t size;
      // The comment's length word comes first and its bytes follow at 4. Length and contents must
      // both match before the special line handling of MakeLine is switched on, which then applies
      // to the lines after this record.
      if (MetafileWord(r, 0, &size) && size == sizeof(kOwnPictureComment) &&
          r.data.size() >= 4 + sizeof(kOwnPictureComment) &&
          std::memcmp(r.data.data() + 4, kOwnPictureComment, sizeof(kOwnPictureComment)) == 0)
        picture->ownPicture = true;
      return true;
    }
    case kEmrExtTextOutA:
    case kEmrExtTextOutW:
      return MakeText(dc, r, picture, problem);
    default:
      return true;
  }
}

}  // namespace

bool ImportMetafileRecord(MetafileContext* dc, const MetafileRecord& record, PictureImport* picture,
                          std::string* problem) {
  // Conversion must come before playing: a line needs the position where it starts, and playing
  // the record moves it to the end.
  if (!ConvertRecord(dc, record, picture, problem)) return false;
  if (record.type == kEmrFlattenPath) {
    // Only a path that ended and was not used yet is flattened.
    if (!picture->pathPending) return true;
    // Playing the record below flattens the path, so MakePathFigures must not do it again.
    picture->pathPending = false;
  }
  if (!PlayMetafileRecord(dc, record)) {
    if (problem) *problem = "A record of the picture is damaged.";
    return false;
  }
  return true;
}

// Texts go before the style list and string pool they use. The struct is then reset, so that no
// pointer to freed memory stays behind.
void DisposePictureImport(PictureImport* picture) {
  DisposeSheetElementList(picture->firstElement);
  DisposeTextList(picture->firstText);
  if (picture->styles) DisposeTextStyleList(picture->styles);
  if (picture->pool) DisposeStringPool(picture->pool);
  *picture = PictureImport{};
}

bool ImportMetafile(const std::string& emf, bool fillRectangles, PictureImport* picture, std::string* problem) {
  // Frees the result of an earlier import, so the struct must be initialised even on first use.
  // The reset also clears fillRectangles, which is why it is set afterwards.
  DisposePictureImport(picture);
  picture->fillRectangles = fillRectangles;
  std::vector<MetafileRecord> records;
  if (!ReadMetafileRecords(emf, &records)) {
    if (problem) *problem = "The picture is not a well-formed enhanced metafile.";
    return false;
  }
  picture->styles = NewTextStyleList(gApplicationZone);
  picture->pool = NewStringPool(gApplicationZone, kImportPoolSize);
  if (!picture->styles || !picture->pool) {
    DisposePictureImport(picture);
    if (problem) *problem = "There is not enough memory to read the picture.";
    return false;
  }
  // The size of the handle table comes from the first record, the metafile's header.
  MetafileContext dc(MetafileHandleCount(records.front()));
  for (const MetafileRecord& r : records)
    if (!ImportMetafileRecord(&dc, r, picture, problem)) {
      // A refused picture leaves nothing half imported, including the figure or text that failed.
      DisposePictureImport(picture);
      return false;
    }
  return true;
}

namespace {

// Works by plain minimum and maximum, so flat bounds of a straight line count, and the inverted
// kEmptySheetRect gives way to the first rectangle.
Rect Union(const Rect& a, const Rect& b) {
  return Rect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
              std::max(a.right, b.right)};
}

Rect Moved(const Rect& r, Point by) {
  return Rect{int16_t(r.top + by.v), int16_t(r.left + by.h), int16_t(r.bottom + by.v), int16_t(r.right + by.h)};
}

}  // namespace

// Transfers ownership: on true the scrap holds the shapes, texts, styles and strings, and the
// picture is empty. On false both are as they were.
bool MovePictureIntoScrap(PictureImport* picture, SheetRecord* scrap, Rect* bounds) {
  if (!PictureImportMadeSomething(*picture) || !scrap) return false;
  SheetComponent* component = nullptr;
  if (picture->firstElement) {
    // The one allocation comes before the scrap is emptied, so that a lack of memory does not cost
    // the scrap its old contents.
    component = NewSheetComponent();
    if (!component) return false;
  }
  // The scrap emptied of what it held.
  DisposeSheetComponentList(scrap->firstComponent);
  scrap->firstComponent = scrap->lastComponent = nullptr;
  DisposeNetList(scrap->firstNet, scrap->wireNumberSet);
  scrap->firstNet = scrap->lastNet = nullptr;
  DisposeBusList(scrap->firstBus);
  scrap->firstBus = scrap->lastBus = 0;
  DisposeTextList(scrap->firstText);
  // These pointed into the nets just disposed.
  scrap->currentNet = nullptr;
  scrap->currentWire = nullptr;

  // Brings the picture's top left corner to 0, 0: a minimum of v 30 and h -12 gives an offset of
  // -30 and 12.
  const Point offset{int16_t(-picture->minimum.v), int16_t(-picture->minimum.h)};
  Rect all = kEmptySheetRect;
  if (component) {
    component->stored.componentFlags[0] = kComponentSelected | kComponentPlainGraphic;
    component->firstElement = picture->firstElement;
    component->lastElement = picture->lastElement;
    Rect shapes = kEmptySheetRect;
    // Shapes are moved one by one and their bounds gathered afterwards, so the component's bounds
    // are already the shifted ones.
    for (SheetElement* e = component->firstElement; e; e = e->next) {
      OffsetSheetElement(e, offset);
      shapes = Union(shapes, e->head.bounds);
    }
    SetSheetComponentBounds(component, shapes);
    all = shapes;
    AppendSheetComponent(component, &scrap->firstComponent, &scrap->lastComponent);
  }
  scrap->firstText = picture->firstText;
  scrap->lastText = picture->lastText;
  for (SheetText* t = scrap->firstText; t; t = t->next) {
    t->stored.bounds = Moved(t->stored.bounds, offset);
    all = Union(all, t->stored.bounds);
    // Without shapes there is no component for the texts to go with, so they become loose texts
    // and lose the free flag.
    if (!component) {
      SetSheetTextKind(t, kTextLoose);
      SetTextFlagsWord(t, TextFlagsWord(t) & ~kTextFlagFree);
    }
  }
  // The old styles and pool are freed only now that the scrap's old texts are gone. The picture's
  // own take their place, because the texts moved over still refer to them.
  if (scrap->textStyles) DisposeTextStyleList(scrap->textStyles);
  scrap->textStyles = picture->styles;
  DisposeStringPool(scrap->namePool);
  scrap->namePool = picture->pool;
  *picture = PictureImport{};
  *bounds = all;
  return true;
}

std::string TypesetTextPicture(std::string_view text, TextStyle* style) {
  TextStyleMetrics metrics{};
  GetTextStyleMetrics(style, &metrics);
  GrafPtr saved = GetPort();
  GrafPort probe{};
  int16_t iWidth = 0;
  // The width of "i" in the style, on a port of the program's own.
  {
    Rect area{0, 0, 10, 10};
    // This recorder serves only to give the measuring port a device; what it records is thrown
    // away.
    MetafileRecorder measure(area);
    if (OpenPortOnDevice(&probe, &measure, &area, 1.0) == noErr) {
      SetPort(&probe);
      TextFont(style->fontNumber);
      TextSize(style->size);
      TextFace(style->face);
      iWidth = CharWidth('i');
      ClosePort(&probe);
    }
  }
  // The clamp keeps the product within 16 bits: an "i" of 3 gives 765, one of 200 would give 51000
  // and is held at 32000. If the measuring port did not open, the width counts as 1 and gives 255.
  const Rect box{9, 9, int16_t(std::clamp(255 * int32_t(std::max<int16_t>(iWidth, 1)), 10, 32000)), 32000};
  const Rect area{0, 0, box.bottom, box.right};
  MetafileRecorder recorder(area);
  recorder.SetShapeRecords(true);
  // Written before any drawing, since the import has to meet this mark before the lines it applies
  // to.
  recorder.Comment(kOwnPictureComment, sizeof kOwnPictureComment);
  GrafPort port{};
  if (OpenPortOnDevice(&port, &recorder, &area, 1.0) == noErr) {
    SetPort(&port);
    TextFont(style->fontNumber);
    TextSize(style->size);
    TextFace(style->face);
    TextMode(srcOr);
    TETextBox(text.data(), int32_t(std::min<size_t>(text.size(), kTEMaxTextLength)), &box, teFlushLeft);
    FlushPort(&port);
    ClosePort(&port);
  }
  // Both ports are local to this function, so the current port must be set back before they go out
  // of scope.
  SetPort(saved);
  // If the port could not be opened, the result is a metafile without the text, not an error.
  return recorder.Finish();
}
