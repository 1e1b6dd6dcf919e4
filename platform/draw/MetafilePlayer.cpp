/*
 * Replays EMF records one at a time into a MetafileContext, following the state a drawing would
 * have without painting anything. PlayMetafileRecord picks a case by record type and reads the
 * body through MetafileWord and MetafileInt, which refuse reads past its end. Create records fill
 * the handle table, and select records copy an entry into the state. Path records append to two
 * parallel vectors of points and types, and shape records reach these through PlayIntoPath while a
 * path is open. Records must be played in file order into a context sized from the header's handle
 * count, because each one builds on what earlier ones left.
 */
#include "platform/draw/MetafilePlayer.h"

#include <algorithm>
#include <cmath>

namespace {

// This bit in a handle marks a stock object, and the remaining bits are its number: 0x80000005 is
// stock object 5, the hollow brush.
constexpr uint32_t kStockObject = 0x80000000;
// The handle count's place in the header record's body.
constexpr size_t kHeaderHandles = 48;

// A stock object by its number; false for numbers that name none.
bool StockObject(uint32_t number, MetafileObject* object) {
  // The defaults already describe a solid black pen of width 1 and a solid brush, so the cases
  // below set only what differs.
  MetafileObject o;
  switch (number) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 18: {
      static constexpr uint32_t kGreys[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
      o.kind = MetafileObject::kBrush;
      // Numbers 0 to 4 index the table directly. 18 lies beyond its five entries and must be
      // caught before the lookup.
      o.brush.color = number == 18 ? 0xFFFFFF : kGreys[number];
      break;
    }
    case 5:
      o.kind = MetafileObject::kBrush;
      o.brush.style = kBrushHollow;
      break;
    case 6:
      o.kind = MetafileObject::kPen;
      o.pen.color = 0xFFFFFF;
      break;
    case 7:
    case 19:
      o.kind = MetafileObject::kPen;
      break;
    case 8:
      o.kind = MetafileObject::kPen;
      o.pen.style = kPenNull;
      break;
    default:
      // Only 10 to 17 pass as fonts. 9 and anything from 20 up fail with *object untouched, and
      // Select then reports the record as damaged.
      if (number < 10 || number > 17) return false;
      o.kind = MetafileObject::kFont;
      o.font.height = -16;
      o.font.faceName = "System";
  }
  *object = o;
  return true;
}

// Points and types grow together here, so both vectors keep one length and an index into one is
// valid for the other.
void PathAdd(MetafileContext* dc, MetafilePoint p, uint8_t type) {
  dc->pathPoints.push_back(p);
  dc->pathTypes.push_back(type);
}

// A figure of the points (the first a move), closed when asked.
void PathFigure(MetafileContext* dc, const MetafilePoint* p, size_t n, uint8_t type, bool close) {
  // A polypolygon may hold a polygon of no points. Without this return p[0] would be read for it,
  // and the close flag would land on the figure before.
  if (n == 0) return;
  PathAdd(dc, p[0], kPathMoveTo);
  for (size_t i = 1; i < n; ++i) PathAdd(dc, p[i], type);
  if (close) dc->pathTypes.back() |= kPathCloseFigure;
}

// Reads left, top, right and bottom from the first 16 bytes of the body. After a failure box may
// be partly filled.
bool Box(const MetafileRecord& r, int32_t box[4]) {
  for (int i = 0; i < 4; ++i)
    if (!MetafileInt(r, size_t(4 * i), &box[i])) return false;
  return true;
}

// An ellipse in the box as four cubic pieces, drawn counter-clockwise from
// its right end as GDI does.
void PathEllipse(MetafileContext* dc, const int32_t box[4]) {
  // The result is one move and twelve Bézier points. For the box 0, 0, 100, 50 the centre is (50,
  // 25) and the radii are 50 and 25: the path starts at (100, 25), and its first piece ends at the
  // top, (50, 0), with control points (100, 11) and (78, 0).
  const double cx = (box[0] + box[2]) / 2.0, cy = (box[1] + box[3]) / 2.0;
  const double rx = (box[2] - box[0]) / 2.0, ry = (box[3] - box[1]) / 2.0;
  constexpr double k = 0.5522847498;
  auto at = [&](double x, double y) {
    return MetafilePoint{int32_t(std::lround(cx + x)), int32_t(std::lround(cy + y))};
  };
  PathAdd(dc, at(rx, 0), kPathMoveTo);
  const double pieces[4][6] = {{rx, -k * ry, k * rx, -ry, 0, -ry},
                               {-k * rx, -ry, -rx, -k * ry, -rx, 0},
                               {-rx, k * ry, -k * rx, ry, 0, ry},
                               {k * rx, ry, rx, k * ry, rx, 0}};
  for (const auto& q : pieces)
    for (int i = 0; i < 3; ++i) PathAdd(dc, at(q[2 * i], q[2 * i + 1]), kPathBezierTo);
  dc->pathTypes.back() |= kPathCloseFigure;
}

bool CreateObject(MetafileContext* dc, uint32_t index, const MetafileObject& o) {
  // Slot 0 belongs to the metafile itself, and the table keeps the size it got from the header. An
  // object already in the slot is replaced.
  if (index == 0 || index >= dc->objects.size()) return false;
  dc->objects[index] = o;
  return true;
}

// The object is copied into the state, so deleting or overwriting its slot later leaves the
// selected pen, brush or font as it was.
bool Select(MetafileContext* dc, uint32_t index) {
  MetafileObject o;
  if (index & kStockObject) {
    if (!StockObject(index & ~kStockObject, &o)) return false;
  } else {
    if (index == 0 || index >= dc->objects.size()) return false;
    o = dc->objects[index];
  }
  switch (o.kind) {
    case MetafileObject::kPen:
      dc->state.pen = o.pen;
      break;
    case MetafileObject::kBrush:
      dc->state.brush = o.brush;
      break;
    case MetafileObject::kFont:
      dc->state.font = o.font;
      break;
    case MetafileObject::kNone:
      break;  // an empty slot selects nothing
  }
  return true;
}

// Path records for the drawing records while a path is open.
bool PlayIntoPath(MetafileContext* dc, const MetafileRecord& r) {
  std::vector<MetafilePoint> points;
  std::vector<uint32_t> counts;
  // This relies on the 16-bit record types being numbered without a gap from 85 to 91. The two
  // "To" types in that range are handled by PlayMetafileRecord and do not get here.
  const bool shortPoints = r.type >= kEmrPolyBezier16 && r.type <= kEmrPolyPolygon16;
  switch (r.type) {
    case kEmrPolygon:
    case kEmrPolygon16:
    case kEmrPolyline:
    case kEmrPolyline16:
    case kEmrPolyBezier:
    case kEmrPolyBezier16:
      // These records carry their own starting point. They neither use nor change state.position.
      if (!MetafilePolyPoints(r, shortPoints, &points)) return false;
      PathFigure(dc, points.data(), points.size(),
                 r.type == kEmrPolyBezier || r.type == kEmrPolyBezier16 ? kPathBezierTo : kPathLineTo,
                 r.type == kEmrPolygon || r.type == kEmrPolygon16);
      return true;
    case kEmrPolyPolyline:
    case kEmrPolyPolyline16:
    case kEmrPolyPolygon:
    case kEmrPolyPolygon16: {
      if (!MetafilePolyPolyPoints(r, shortPoints, &counts, &points)) return false;
      // Index of the current polygon's first point. Counts of 3 and 4 give figures from points 0
      // to 2 and 3 to 6; MetafilePolyPolyPoints has checked that the counts add up to the points
      // read.
      size_t at = 0;
      for (uint32_t n : counts) {
        PathFigure(dc, points.data() + at, n, kPathLineTo, r.type == kEmrPolyPolygon || r.type == kEmrPolyPolygon16);
        at += n;
      }
      return true;
    }
    case kEmrRectangle:
    case kEmrRoundRect: {
      int32_t b[4];
      if (!Box(r, b)) return false;
      const MetafilePoint corners[4] = {{b[0], b[1]}, {b[2], b[1]}, {b[2], b[3]}, {b[0], b[3]}};
      PathFigure(dc, corners, 4, kPathLineTo, true);
      return true;
    }
    case kEmrEllipse: {
      int32_t b[4];
      if (!Box(r, b)) return false;
      PathEllipse(dc, b);
      return true;
    }
    default:
      // Other records, text for example, add nothing to the path and are not an error.
      return true;
  }
}

}  // namespace

// Slot 0 exists even for a count of 0. With that single slot every create or select of a table
// handle fails the range check.
MetafileContext::MetafileContext(uint32_t handleCount) : objects(std::max<uint32_t>(1, handleCount)) {}

bool MetafileWord(const MetafileRecord& r, size_t at, uint32_t* value) {
  // Testing at first keeps the unsigned subtraction from wrapping. A 6-byte body read at 4 has 2
  // bytes left and fails, with *value unchanged.
  if (at > r.data.size() || r.data.size() - at < 4) return false;
  const auto* b = reinterpret_cast<const uint8_t*>(r.data.data() + at);
  *value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  return true;
}

// The same read with the word taken as signed, so 0xFFFFFFFF becomes -1.
bool MetafileInt(const MetafileRecord& r, size_t at, int32_t* value) {
  uint32_t v;
  if (!MetafileWord(r, at, &v)) return false;
  *value = int32_t(v);
  return true;
}

namespace {

bool ReadPoints(const MetafileRecord& r, size_t at, uint32_t count, bool shortPoints,
                std::vector<MetafilePoint>* points) {
  const size_t each = shortPoints ? 4 : 8;
  // Dividing the bytes left, instead of multiplying count, cannot overflow, and it bounds the
  // resize below. With 16 bytes left, 4 short points or 2 long ones fit. Once this has passed, the
  // word reads in the loop cannot fail, so their results are ignored.
  if (at > r.data.size() || count > (r.data.size() - at) / each) return false;
  points->resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t x, y;
    if (shortPoints) {
      // One word holds both coordinates, x in the low half and y in the high half, each signed:
      // 0xFFFE0003 is the point (3, -2).
      MetafileWord(r, at + 4 * i, &x);
      (*points)[i] = MetafilePoint{int16_t(x & 0xFFFF), int16_t(x >> 16)};
    } else {
      MetafileWord(r, at + 8 * i, &x);
      MetafileWord(r, at + 8 * i + 4, &y);
      (*points)[i] = MetafilePoint{int32_t(x), int32_t(y)};
    }
  }
  return true;
}

}  // namespace

bool MetafilePolyPoints(const MetafileRecord& r, bool shortPoints, std::vector<MetafilePoint>* points) {
  uint32_t count;
  // The bounds rectangle takes bytes 0 to 15, the count follows at 16 and the points start at 20.
  return MetafileWord(r, 16, &count) && ReadPoints(r, 20, count, shortPoints, points);
}

bool MetafilePolyPolyPoints(const MetafileRecord& r, bool shortPoints, std::vector<uint32_t>* counts,
                            std::vector<MetafilePoint>* points) {
  uint32_t polygons, total;
  if (!MetafileWord(r, 16, &polygons) || !MetafileWord(r, 20, &total)) return false;
  // The two reads above prove that the body has at least 24 bytes, so the subtraction cannot wrap.
  // The check comes before the resize so that a false count cannot ask for a huge allocation.
  if (polygons > (r.data.size() - 24) / 4) return false;
  counts->resize(polygons);
  // 64 bits wide, so that counts such as 0xFFFFFFFF and 4 do not wrap round to 3 and match a total
  // of 3.
  uint64_t sum = 0;
  for (uint32_t i = 0; i < polygons; ++i) {
    MetafileWord(r, 24 + 4 * size_t(i), &(*counts)[i]);
    sum += (*counts)[i];
  }
  if (sum != total) return false;
  return ReadPoints(r, 24 + 4 * size_t(polygons), total, shortPoints, points);
}

uint32_t MetafileHandleCount(const MetafileRecord& header) {
  uint32_t handles = 0;
  if (!MetafileWord(header, kHeaderHandles, &handles)) return 1;
  // Only the low 16 bits are the handle count. A header too short to hold it gives 1 as well.
  return std::max<uint32_t>(1, handles & 0xFFFF);
}

// Builds new vectors and swaps them in at the end. A move followed by one cubic, 4 points, becomes
// 9: the move and 8 line points.
void FlattenMetafilePath(MetafileContext* dc) {
  std::vector<MetafilePoint> points;
  std::vector<uint8_t> types;
  const auto& p = dc->pathPoints;
  const auto& t = dc->pathTypes;
  for (size_t i = 0; i < p.size(); ++i) {
    const uint8_t kind = t[i] & ~kPathCloseFigure;
    // A Bézier point with no start before it, or without two more points after it, cannot form a
    // cubic and is kept as a line point. This also keeps the reads of p[i + 2] inside the vector.
    if (kind != kPathBezierTo || i + 2 >= p.size() || points.empty()) {
      points.push_back(p[i]);
      types.push_back(kind == kPathBezierTo ? uint8_t(kPathLineTo | (t[i] & kPathCloseFigure)) : t[i]);
      continue;
    }
    const MetafilePoint a = points.back(), b = p[i], c = p[i + 1], d = p[i + 2];
    for (int s = 1; s <= 8; ++s) {
      const double u = s / 8.0, v = 1 - u;
      const double x = v * v * v * a.x + 3 * v * v * u * b.x + 3 * v * u * u * c.x + u * u * u * d.x;
      const double y = v * v * v * a.y + 3 * v * v * u * b.y + 3 * v * u * u * c.y + u * u * u * d.y;
      points.push_back(MetafilePoint{int32_t(std::lround(x)), int32_t(std::lround(y))});
      types.push_back(kPathLineTo);
    }
    // A closing flag sits on the cubic's third point and has to move to the last chord, which ends
    // exactly there, since u is 1 at s = 8.
    types.back() |= t[i + 2] & kPathCloseFigure;
    // Together with the loop's own step this passes the cubic's three points.
    i += 2;
  }
  dc->pathPoints.swap(points);
  dc->pathTypes.swap(types);
}

// Each case finishes its reads and checks before its first change to dc, which is how a damaged
// record leaves the context alone. Keep that order in new cases.
bool PlayMetafileRecord(MetafileContext* dc, const MetafileRecord& r) {
  uint32_t a = 0, b = 0;
  int32_t x = 0, y = 0;
  std::vector<MetafilePoint> points;
  switch (r.type) {
    case kEmrSetTextAlign:
      if (!MetafileWord(r, 0, &a)) return false;
      dc->state.textAlign = a;
      return true;
    case kEmrSetTextColor:
      if (!MetafileWord(r, 0, &a)) return false;
      dc->state.textColor = a & 0xFFFFFF;
      return true;
    case kEmrSetBkColor:
      if (!MetafileWord(r, 0, &a)) return false;
      dc->state.backColor = a & 0xFFFFFF;
      return true;
    case kEmrSetBkMode:
      if (!MetafileWord(r, 0, &a)) return false;
      dc->state.backMode = a;
      return true;
    case kEmrSetArcDirection:
      if (!MetafileWord(r, 0, &a)) return false;
      dc->state.arcDirection = a == kArcClockwise ? kArcClockwise : kArcCounterClockwise;
      return true;
    case kEmrSaveDC:
      // Only the state is copied. The handle table and the path are outside it, so RestoreDC does
      // not bring them back.
      dc->saved.push_back(dc->state);
      return true;
    case kEmrRestoreDC: {
      if (!MetafileInt(r, 0, &x)) return false;
      // Negative: that many states back; positive: the state of that number.
      const int64_t keep = x < 0 ? int64_t(dc->saved.size()) + x : int64_t(x) - 1;
      // With three saved states, -1 gives keep 2, which restores the newest and leaves two; 1
      // gives keep 0, which restores the oldest and empties the stack. 0 or a number out of range
      // changes nothing, yet the record counts as sound.
      if (keep >= 0 && keep < int64_t(dc->saved.size())) {
        dc->state = dc->saved[size_t(keep)];
        dc->saved.resize(size_t(keep));
      }
      return true;
    }
    case kEmrMoveToEx:
      if (!MetafileInt(r, 0, &x) || !MetafileInt(r, 4, &y)) return false;
      dc->state.position = MetafilePoint{x, y};
      if (dc->pathOpen) PathAdd(dc, dc->state.position, kPathMoveTo);
      return true;
    case kEmrLineTo:
      if (!MetafileInt(r, 0, &x) || !MetafileInt(r, 4, &y)) return false;
      if (dc->pathOpen) {
        // A line that opens the path needs a starting point, which is the current position. That
        // is why the position is updated only after the points are added.
        if (dc->pathPoints.empty()) PathAdd(dc, dc->state.position, kPathMoveTo);
        PathAdd(dc, MetafilePoint{x, y}, kPathLineTo);
      }
      dc->state.position = MetafilePoint{x, y};
      return true;
    case kEmrPolylineTo:
    case kEmrPolylineTo16:
    case kEmrPolyBezierTo:
    case kEmrPolyBezierTo16: {
      const bool bezier = r.type == kEmrPolyBezierTo || r.type == kEmrPolyBezierTo16;
      if (!MetafilePolyPoints(r, r.type == kEmrPolylineTo16 || r.type == kEmrPolyBezierTo16, &points)) return false;
      // Each cubic takes three points after its start, so a count of 4, for example, marks a
      // damaged record.
      if (bezier && points.size() % 3 != 0) return false;
      if (points.empty()) return true;
      if (dc->pathOpen) {
        if (dc->pathPoints.empty()) PathAdd(dc, dc->state.position, kPathMoveTo);
        for (const MetafilePoint& p : points) PathAdd(dc, p, bezier ? kPathBezierTo : kPathLineTo);
      }
      dc->state.position = points.back();
      return true;
    }
    case kEmrArcTo: {
      int32_t box[4];
      // The end point lies at bytes 24 to 31, after the box and the start point at 16 to 23.
      if (!Box(r, box) || !MetafileInt(r, 24, &x) || !MetafileInt(r, 28, &y)) return false;
      // The arc ends where the ray from the centre to the end point meets the ellipse.
      const double cx = (box[0] + box[2]) / 2.0, cy = (box[1] + box[3]) / 2.0;
      const double rx = (box[2] - box[0]) / 2.0, ry = (box[3] - box[1]) / 2.0;
      const double angle = std::atan2(y - cy, x - cx);
      dc->state.position = MetafilePoint{int32_t(std::lround(cx + rx * std::cos(angle))),
                                         int32_t(std::lround(cy + ry * std::sin(angle)))};
      return true;
    }
    case kEmrBeginPath:
      dc->pathOpen = true;
      dc->pathPoints.clear();
      dc->pathTypes.clear();
      return true;
    case kEmrEndPath:
      // The points stay after the path ends, so a reader can still see them when the fill or
      // stroke record comes.
      dc->pathOpen = false;
      return true;
    case kEmrAbortPath:
    case kEmrFillPath:
    case kEmrStrokePath:
    case kEmrStrokeAndFillPath:
      // These records use the path up. A reader that wants its points must take them before
      // playing the record.
      dc->pathOpen = false;
      dc->pathPoints.clear();
      dc->pathTypes.clear();
      return true;
    case kEmrCloseFigure:
      if (dc->pathOpen && !dc->pathTypes.empty()) dc->pathTypes.back() |= kPathCloseFigure;
      return true;
    case kEmrFlattenPath:
      FlattenMetafilePath(dc);
      return true;
    case kEmrCreatePen: {
      MetafileObject o;
      o.kind = MetafileObject::kPen;
      // The pen's width is stored as a point: x at byte 8 is used and y at byte 12 is passed over.
      if (!MetafileWord(r, 0, &a) || !MetafileWord(r, 4, &o.pen.style) || !MetafileInt(r, 8, &o.pen.width) ||
          !MetafileWord(r, 16, &o.pen.color))
        return false;
      o.pen.color &= 0xFFFFFF;
      return CreateObject(dc, a, o);
    }
    case kEmrExtCreatePen: {
      MetafileObject o;
      o.kind = MetafileObject::kPen;
      o.pen.extended = true;
      if (!MetafileWord(r, 0, &a) || !MetafileWord(r, 20, &o.pen.style) || !MetafileInt(r, 24, &o.pen.width) ||
          !MetafileWord(r, 28, &o.pen.brushStyle) || !MetafileWord(r, 32, &o.pen.color) || !MetafileWord(r, 40, &b))
        return false;
      // The read at 40 proves a body of at least 44 bytes. The dashes are only checked to be
      // present and are not kept.
      if (b > (r.data.size() - 44) / 4) return false;  // the dash entries
      o.pen.color &= 0xFFFFFF;
      return CreateObject(dc, a, o);
    }
    case kEmrCreateBrushIndirect: {
      MetafileObject o;
      o.kind = MetafileObject::kBrush;
      // The word at 12 is read only to make sure that the record has its full length.
      if (!MetafileWord(r, 0, &a) || !MetafileWord(r, 4, &o.brush.style) || !MetafileWord(r, 8, &o.brush.color) ||
          !MetafileWord(r, 12, &b))
        return false;
      o.brush.color &= 0xFFFFFF;
      return CreateObject(dc, a, o);
    }
    case kEmrExtCreateFontIndirectW: {
      MetafileObject o;
      o.kind = MetafileObject::kFont;
      constexpr size_t kFace = 4 + 28, kFaceChars = 32;
      // The face name starts at byte 32 and takes 64 bytes, so a body under 96 bytes is refused.
      // This check covers the unchecked byte reads below.
      if (!MetafileWord(r, 0, &a) || r.data.size() < kFace + 2 * kFaceChars) return false;
      MetafileFont& f = o.font;
      int32_t orientation;
      if (!MetafileInt(r, 4, &f.height) || !MetafileInt(r, 8, &f.width) || !MetafileInt(r, 12, &f.escapement) ||
          !MetafileInt(r, 16, &orientation) || !MetafileInt(r, 20, &f.weight))
        return false;
      f.italic = r.data[24] != 0;
      f.underline = r.data[25] != 0;
      f.strikeOut = r.data[26] != 0;
      for (size_t i = 0; i < kFaceChars; ++i) {
        const uint16_t c = uint16_t(uint8_t(r.data[kFace + 2 * i]) | uint8_t(r.data[kFace + 2 * i + 1]) << 8);
        if (c == 0) break;
        // One byte per UTF-16 unit: 0xE9 is kept as Latin-1, while 0x0416 becomes a question mark.
        // The name ends at the first zero unit or after 32 units.
        f.faceName += char(c < 256 ? c : '?');
      }
      return CreateObject(dc, a, o);
    }
    case kEmrSelectObject:
      return MetafileWord(r, 0, &a) && Select(dc, a);
    case kEmrDeleteObject:
      if (!MetafileWord(r, 0, &a)) return false;
      // Deleting a stock object is accepted and does nothing, while slot 0 or a handle past the
      // table is damage.
      if (a == 0 || a >= dc->objects.size()) return (a & kStockObject) != 0;
      dc->objects[a] = MetafileObject{};
      return true;
    default:
      return dc->pathOpen ? PlayIntoPath(dc, r) : true;
  }
}
