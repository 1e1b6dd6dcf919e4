/*
 * Builds a DXF drawing as text in memory and writes it out in one go through a safe write.
 * Entities come in two ways: handed directly to DxfWriteEntity, or drawn into a port whose
 * QuickDraw procedures turn each shape, line and text into an entity for the writer in gDxfWriter.
 * DxfBeginWriter comes first, then the blocks, then what lies on the page, then DxfFinish or
 * DxfAbandon; the first entity outside a block ends the time for blocks. The header is composed
 * last, though it goes first in the file, because it needs the final extents and the list of
 * elliptical arcs the body has used.
 */
#include "schematic/outputs/DxfWriter.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "platform/draw/Geometry.h"
#include "platform/ui/Alerts.h"
#include "schematic/database/records/SheetRecords.h"

// The writer the drawing procedures write to, borrowed and not owned: it must outlive the drawing.
// DxfBeginWriter sets it, and finishing or abandoning that same writer clears it.
DxfWriter* gDxfWriter = nullptr;

namespace {

// Counts the block lookups of inserts over all writers; nothing here resets it.
uint64_t gBlockLookups = 0;

// Inside out on purpose (top and left at the maximum, bottom and right at the minimum), so the
// first point included sets all four edges.
constexpr Rect kEmptyExtents = {32767, 32767, -32768, -32768};
constexpr double kPi = 3.14159265358979323846;

// ---- Values --------------------------------------------------------------------------------

void Put(DxfWriter* w, std::string_view text) { (w->toHeader ? w->header : w->body).append(text); }

// A DXF group is two lines, the code and then its value. A value must therefore hold no line break
// of its own, or every group after it would be read out of step.
void Group(DxfWriter* w, int32_t code, std::string_view value) {
  char buffer[16];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, code).ptr;
  Put(w, std::string_view(buffer, size_t(end - buffer)));
  Put(w, "\r\n");
  Put(w, value);
  Put(w, "\r\n");
}

void WriteInt(DxfWriter* w, int32_t code, int64_t value) {
  char buffer[24];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  Group(w, code, std::string_view(buffer, size_t(end - buffer)));
}

// "%.6f" without the locale: a file read elsewhere never gets a decimal comma.
void WriteReal(DxfWriter* w, int32_t code, double value) {
  // Half of the last printed digit: without this a value such as -0.0000002 would come out as
  // "-0.000000".
  if (std::fabs(value) < 5e-7) value = 0.0;
  char buffer[64];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6).ptr;
  Group(w, code, std::string_view(buffer, size_t(end - buffer)));
}

// Sheet coordinates grow downwards and DXF ones upwards. On the page y is measured from the page's
// bottom; in a block it is only negated, since the insert adds the page position. With 72 units
// per inch and a page bottom of 792 (height 11), a block point at 36 gives -0.5 and an insert at
// 72 gives 10, together 9.5, the same as a page point at 108.
double OutY(const DxfWriter* w, double y) {
  return (w->flags & kDxfInBlock) ? -y * w->scale : w->height - y * w->scale;
}

// The codes of one point lie ten apart: 10, 20, 30 for the first point of an entity, 11, 21, 31
// for the second.
void WritePoint(DxfWriter* w, int32_t cx, double x, double y, bool withZ = true) {
  WriteReal(w, cx, x * w->scale);
  WriteReal(w, cx + 10, OutY(w, y));
  if (withZ) WriteReal(w, cx + 20, 0.0);
}

// The name must match the one entry WriteHeader puts in the LAYER table.
void LayerGroups(DxfWriter* w) { Group(w, 8, "Layer_1"); }
void StyleGroups(DxfWriter* w) {
  Group(w, 6, "CONTINUOUS");
  Group(w, 62, "7");
}
void EntityGroups(DxfWriter* w, std::string_view type) {
  Group(w, 0, type);
  LayerGroups(w);
  StyleGroups(w);
}

// Used by both the definition and the insert, so that the two names agree.
std::string BlockName(int32_t number) { return "DXF_BLK_" + std::to_string(number); }

// ---- Extents -------------------------------------------------------------------------------

Rect* Bounds(DxfWriter* w) {
  // While a block is open its entities grow the block's own box, in block coordinates; they reach
  // the page's extents only when the block is inserted.
  if ((w->flags & kDxfInBlock) && !w->blocks.empty()) return &w->blocks.back().bounds;
  return &w->extents;
}

void Include(Rect* r, double h, double v) {
  // Clamped before narrowing, so that 40000 becomes 32767 and does not wrap to a negative edge.
  auto clamp = [](double x) { return int16_t(std::clamp(std::lround(x), -32768L, 32767L)); };
  int16_t ih = clamp(h), iv = clamp(v);
  r->left = std::min(r->left, ih);
  r->right = std::max(r->right, ih);
  r->top = std::min(r->top, iv);
  r->bottom = std::max(r->bottom, iv);
}

// Edges that are equal are not empty: a single point or a level line counts.
bool IsEmptyExtents(const Rect& r) { return r.left > r.right || r.top > r.bottom; }

// The point of an ellipse at a QuickDraw angle (degrees clockwise from 12 o'clock).
void EllipsePoint(const Rect& r, double degrees, double* h, double* v) {
  // Angle 0 gives the top of the rectangle and 90 its right side, as v grows downwards.
  double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  double rx = (r.right - r.left) / 2.0, ry = (r.bottom - r.top) / 2.0;
  double a = degrees * kPi / 180.0;
  *h = cx + rx * std::sin(a);
  *v = cy - ry * std::cos(a);
}

void IncludeArc(Rect* bounds, const Rect& r, int32_t start, int32_t arc) {
  // A negative arc is taken from its other end, so the sweep is positive: start 30 with arc -60
  // becomes -30 with a sweep of 60.
  int32_t from = arc >= 0 ? start : start + arc;
  int32_t sweep = std::abs(arc);
  double h, v;
  EllipsePoint(r, from, &h, &v);
  Include(bounds, h, v);
  EllipsePoint(r, from + sweep, &h, &v);
  Include(bounds, h, v);
  // Besides its two ends an arc can reach furthest only at the quarter points it passes. From -30
  // with a sweep of 60, first is 330; the top (0) lies 30 ahead and is included, the right side
  // (90) lies 120 ahead and is not.
  int32_t first = ((from % 360) + 360) % 360;
  for (int32_t q = 0; q < 360; q += 90) {
    int32_t ahead = ((q - first) % 360 + 360) % 360;
    if (ahead <= sweep) {
      EllipsePoint(r, q, &h, &v);
      Include(bounds, h, v);
    }
  }
}

// Grows the current bounds by the entity's geometry alone; the pen's width is not added.
void IncludeEntity(DxfWriter* w, const DxfEntity& e) {
  Rect* bounds = Bounds(w);
  switch (e.kind) {
    case kDxfLine:
      Include(bounds, e.p1.h, e.p1.v);
      Include(bounds, e.p2.h, e.p2.v);
      break;
    case kDxfRect:
    case kDxfRoundRect:
    case kDxfOval:
      Include(bounds, e.rect.left, e.rect.top);
      Include(bounds, e.rect.right, e.rect.bottom);
      break;
    case kDxfArc:
      IncludeArc(bounds, e.rect, e.angle1, e.angle2);
      break;
    case kDxfPolygon:
      for (Point p : e.points) Include(bounds, p.h, p.v);
      break;
    case kDxfText: {
      // The measured box {-ascent, width} turned with the text.
      double a = e.angle1 * kPi / 180.0;
      // A clockwise turn, v being downwards: an ascent of 9 and a width of 40 at 90 degrees give
      // dh 9 and dv 40.
      double dh = e.size.h * std::cos(a) - e.size.v * std::sin(a);
      double dv = e.size.h * std::sin(a) + e.size.v * std::cos(a);
      Include(bounds, e.p1.h, e.p1.v);
      Include(bounds, e.p1.h + dh, e.p1.v + dv);
      break;
    }
    case kDxfInsert:
      ++gBlockLookups;
      // An unknown number adds nothing to the bounds, yet DxfWriteEntity still writes the insert.
      if (auto found = w->firstBlock.find(e.block); found != w->firstBlock.end()) {
        DxfBlockEntry& b = w->blocks[found->second];
        // Tells DxfFinish that this block needs no insert of its own.
        b.inserted = true;
        // The inside-out box of a block without entities would otherwise stretch the bounds to the
        // ends of the 16-bit range.
        if (IsEmptyExtents(b.bounds)) break;
        Include(bounds, b.bounds.left + e.p1.h, b.bounds.top + e.p1.v);
        Include(bounds, b.bounds.right + e.p1.h, b.bounds.bottom + e.p1.v);
      }
      break;
  }
}

// ---- Entities ------------------------------------------------------------------------------

struct Vertex {
  double h, v;
  // Whether the side from this vertex to the next is a quarter circle; for the last vertex of a
  // closed outline, the next is the first.
  bool bulge;
};

void Polyline(DxfWriter* w, const std::vector<Vertex>& vertices, bool closed, int16_t penWidth) {
  EntityGroups(w, "POLYLINE");
  // Group 66 announces that VERTEX entities follow, up to the SEQEND below; 40 and 41 are the
  // width at the start and end of each side.
  Group(w, 66, "1");
  if (closed) Group(w, 70, "1");
  WriteReal(w, 40, penWidth * w->scale);
  WriteReal(w, 41, penWidth * w->scale);
  for (const Vertex& vx : vertices) {
    Group(w, 0, "VERTEX");
    LayerGroups(w);
    WritePoint(w, 10, vx.h, vx.v);
    // The bulge is the tangent of a quarter of the arc's angle: tan(22.5°) for a quarter circle,
    // negative because the outline runs clockwise.
    if (vx.bulge) Group(w, 42, "-0.414214");
  }
  Group(w, 0, "SEQEND");
}

// Brings an angle into 0 to 359; the remainder of a negative number is negative in C++, so -30
// needs the added 360 to become 330.
int32_t Turn(int32_t degrees) {
  degrees %= 360;
  return degrees < 0 ? degrees + 360 : degrees;
}

// Gives each distinct pair of angles a number from 1, reused when the pair comes again. The number
// is already in the body's text as ELLIPSEARC<n>, so the list may only be appended to: WriteHeader
// names the blocks by position.
int32_t ArcPairNumber(DxfWriter* w, int32_t start, int32_t end) {
  for (size_t i = 0; i < w->arcs.size(); ++i)
    if (w->arcs[i].start == start && w->arcs[i].end == end) return int32_t(i + 1);
  w->arcs.push_back({start, end});
  return int32_t(w->arcs.size());
}

void WriteText(DxfWriter* w, const DxfEntity& e) {
  EntityGroups(w, "TEXT");
  WritePoint(w, 10, e.p1.h, e.p1.v);
  // size.v holds the ascent negated, so the minus makes the height positive.
  WriteReal(w, 40, -e.size.v * w->textScale * w->scale);
  // The text angle runs clockwise and DXF's counterclockwise: 90 is written as 270.
  if (e.angle1 != 0) WriteInt(w, 50, (360 - Turn(e.angle1)) % 360);
  if (e.mirrored) Group(w, 71, "2");
  std::string value;
  for (unsigned char c : e.text) {
    // Control characters are written in caret form, a tab (9) as "^I" and a carriage return (13)
    // as "^M", which also keeps them from ending the value's line. Zero and 27 to 31 become "?",
    // and bytes from 32 up pass unchanged.
    if (c >= 1 && c <= 26) {
      value += '^';
      value += char('A' + c - 1);
    } else if (c < 32) {
      value += '?';
    } else {
      value += char(c);
    }
  }
  Group(w, 1, value);
}

// Runs before each entity but acts once, at the first one outside a block. The ENDSEC closes the
// BLOCKS section that WriteHeader leaves open.
void StartEntities(DxfWriter* w) {
  if (w->flags & (kDxfEntitiesStarted | kDxfInBlock)) return;
  Group(w, 0, "ENDSEC");
  Group(w, 0, "SECTION");
  Group(w, 2, "ENTITIES");
  w->flags |= kDxfEntitiesStarted;
}

// ---- The fixed part of the header ----------------------------------------------------------

void HeaderInt(DxfWriter* w, const char* name, int32_t value) {
  Group(w, 9, name);
  WriteInt(w, 70, value);
}
void HeaderReal(DxfWriter* w, const char* name, double value) {
  Group(w, 9, name);
  WriteReal(w, 40, value);
}

void Table(DxfWriter* w, const char* name, int32_t count) {
  Group(w, 0, "TABLE");
  Group(w, 2, name);
  WriteInt(w, 70, count);
}

// Starts a block based at the origin for a shape of radius 1, which an insert then stretches to
// size.
void UnitBlock(DxfWriter* w, const std::string& name) {
  Group(w, 0, "BLOCK");
  Group(w, 8, "0");
  Group(w, 2, name);
  Group(w, 70, "0");
  WriteReal(w, 10, 0.0);
  WriteReal(w, 20, 0.0);
  WriteReal(w, 30, 0.0);
}

void UnitShape(DxfWriter* w, const char* type) {
  Group(w, 0, type);
  Group(w, 8, "0");
  // BYBLOCK, like colour 0, lets the shape take the line type and colour of the insert that places
  // it.
  Group(w, 6, "BYBLOCK");
  Group(w, 62, "0");
  WriteReal(w, 10, 0.0);
  WriteReal(w, 20, 0.0);
  WriteReal(w, 30, 0.0);
  WriteReal(w, 40, 1.0);
}

// Must run after the last entity, and ends inside the BLOCKS section so that the body can go on
// with its own blocks or close it.
void WriteHeader(DxfWriter* w) {
  Group(w, 0, "SECTION");
  Group(w, 2, "HEADER");
  Group(w, 9, "$EXTMIN");
  WriteReal(w, 10, w->extents.left * w->scale);
  // The flip exchanges top and bottom: the lowest edge on the sheet gives the smallest y. With a
  // height of 11 and 72 units per inch, a bottom of 720 gives 1.
  WriteReal(w, 20, w->height - w->extents.bottom * w->scale);
  Group(w, 9, "$EXTMAX");
  WriteReal(w, 10, w->extents.right * w->scale);
  WriteReal(w, 20, w->height - w->extents.top * w->scale);
  Group(w, 9, "$LIMMIN");
  WriteReal(w, 10, w->page.left * w->scale);
  WriteReal(w, 20, w->page.top * w->scale);
  Group(w, 9, "$LIMMAX");
  WriteReal(w, 10, w->page.right * w->scale);
  WriteReal(w, 20, w->page.bottom * w->scale);
  HeaderInt(w, "$AXISMODE", 0);
  HeaderReal(w, "$CHAMFERA", 0.088388);
  HeaderReal(w, "$CHAMFERB", 0.088388);
  HeaderInt(w, "$DIMALT", 0);
  HeaderReal(w, "$DIMASZ", 0.18);
  HeaderReal(w, "$DIMCEN", 0.25);
  HeaderReal(w, "$DIMDLE", 0.0);
  HeaderReal(w, "$DIMDLI", 0.25);
  HeaderReal(w, "$DIMEXE", 0.125);
  HeaderReal(w, "$DIMEXO", 0.0625);
  HeaderInt(w, "$DIMLIM", 0);
  HeaderReal(w, "$DIMRND", 0.0);
  HeaderReal(w, "$DIMSCALE", 1.0);
  HeaderInt(w, "$DIMSE1", 0);
  HeaderInt(w, "$DIMSE2", 0);
  HeaderInt(w, "$DIMTAD", 0);
  HeaderInt(w, "$DIMTIH", 1);
  HeaderReal(w, "$DIMTM", -0.005);
  HeaderInt(w, "$DIMTOH", 1);
  HeaderInt(w, "$DIMTOL", 0);
  HeaderReal(w, "$DIMTP", 0.005);
  HeaderReal(w, "$FILLETRAD", 0.25);
  HeaderInt(w, "$FILLMODE", 1);
  HeaderInt(w, "$GRIDMODE", 1);
  HeaderReal(w, "$LTSCALE", 1.0);
  HeaderInt(w, "$LUNITS", 2);
  HeaderInt(w, "$LUPREC", 3);
  HeaderInt(w, "$SNAPMODE", 0);
  Group(w, 0, "ENDSEC");
  Group(w, 0, "SECTION");
  Group(w, 2, "TABLES");
  Table(w, "LTYPE", 7);
  Group(w, 0, "LTYPE");
  Group(w, 2, "CONTINUOUS");
  Group(w, 70, "0");
  Group(w, 3, "Solid Line");
  Group(w, 72, "65");
  Group(w, 73, "0");
  WriteReal(w, 40, 0.0);
  Group(w, 0, "ENDTAB");
  Table(w, "LAYER", 1);
  Group(w, 0, "LAYER");
  Group(w, 2, "Layer_1");
  Group(w, 70, "0");
  Group(w, 62, "7");
  Group(w, 6, "CONTINUOUS");
  Group(w, 0, "ENDTAB");
  Table(w, "STYLE", 0);
  Group(w, 0, "ENDTAB");
  Table(w, "VIEW", 0);
  Group(w, 0, "ENDTAB");
  Group(w, 0, "ENDSEC");
  Group(w, 0, "SECTION");
  Group(w, 2, "BLOCKS");
  UnitBlock(w, "ELLIPSE");
  UnitShape(w, "CIRCLE");
  Group(w, 0, "ENDBLK");
  // One block per pair from ArcPairNumber, in the order the numbers were given.
  for (size_t i = 0; i < w->arcs.size(); ++i) {
    UnitBlock(w, "ELLIPSEARC" + std::to_string(i + 1));
    UnitShape(w, "ARC");
    WriteReal(w, 50, w->arcs[i].start);
    WriteReal(w, 51, w->arcs[i].end);
    Group(w, 0, "ENDBLK");
  }
}

// Writes in pieces of at most 1 MiB and moves on by the count FSWrite hands back; 2,500,000 bytes
// take two full pieces and one of 402,848. The first error ends it.
OSErr WriteAll(int16_t refNum, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    int32_t count = int32_t(std::min<size_t>(bytes.size() - done, 1 << 20));
    if (OSErr err = FSWrite(refNum, &count, bytes.data() + done)) return err;
    done += size_t(count);
  }
  return 0;
}

}  // namespace

// ---- The writer ----------------------------------------------------------------------------

bool DxfBeginWriter(const Rect* page, int32_t unitsPerInch, const FSSpec* file, DxfWriter* writer) {
  *writer = DxfWriter{};
  // Coordinates are written in inches; a count of zero or less falls back to 72 units.
  writer->scale = 1.0 / double(unitsPerInch > 0 ? unitsPerInch : 72);
  writer->height = writer->scale * page->bottom;
  writer->page = *page;
  writer->extents = kEmptyExtents;
  // On failure the person has been told, and gDxfWriter still points where it did before.
  if (OSErr err = BeginSafeWrite(file, &writer->file)) {
    ReportSchematicFileError(err, *file, "written");
    return false;
  }
  writer->fileOpen = true;
  writer->flags = kDxfCentredPen;
  gDxfWriter = writer;
  return true;
}

// Drops the file without touching the target. A second call, or one after DxfFinish, finds
// fileOpen cleared and leaves the file alone.
void DxfAbandon(DxfWriter* writer) {
  if (writer->fileOpen) AbandonSafeWrite(&writer->file);
  writer->fileOpen = false;
  if (gDxfWriter == writer) gDxfWriter = nullptr;
}

OSErr DxfFinish(DxfWriter* writer) {
  // A block never placed is still shown, at the origin.
  for (size_t i = 0; i < writer->blocks.size(); ++i)
    if (!writer->blocks[i].inserted) DxfInsertBlock(writer, writer->blocks[i].number, Point{0, 0});
  // Closes the section that is open at this point: ENTITIES, or BLOCKS when no entity was written
  // on the page.
  Group(writer, 0, "ENDSEC");
  Group(writer, 0, "EOF");
  writer->toHeader = true;
  WriteHeader(writer);
  writer->toHeader = false;
  if (gDxfWriter == writer) gDxfWriter = nullptr;
  // Without an open file the complete text simply stays in header and body.
  if (!writer->fileOpen) return 0;
  // Cleared before the writing, as the file is committed or abandoned below whatever happens; a
  // later DxfAbandon must not do so again.
  writer->fileOpen = false;
  FSSpec target{};
  FSMakeFSSpecFromPath(writer->file.targetPath, &target);
  OSErr err = WriteAll(writer->file.refNum, writer->header);
  if (!err) err = WriteAll(writer->file.refNum, writer->body);
  if (err) {
    AbandonSafeWrite(&writer->file);
  } else {
    err = CommitSafeWrite(&writer->file);
  }
  // Told once, here: the export's caller only learns that it failed.
  ReportSchematicFileError(err, target, "written");
  writer->error = err;
  return err;
}

uint64_t DxfBlockLookups() { return gBlockLookups; }

void DxfBeginBlock(DxfWriter* writer, int32_t number) {
  if (writer->flags & kDxfInBlock) {
    ShowInfoMessage(kDxfNestedBlockMessage);
    return;
  }
  // The BLOCKS section has already been closed in the text by then, and a block cannot stand among
  // the entities.
  if (writer->flags & kDxfEntitiesStarted) {
    ShowInfoMessage(kDxfBlockInEntitiesMessage);
    return;
  }
  // The index is taken before the entry is added. emplace keeps an earlier entry, so a repeated
  // number still leads to the first block of that number.
  writer->firstBlock.emplace(number, writer->blocks.size());
  writer->blocks.push_back({number, kEmptyExtents, false});
  Group(writer, 0, "BLOCK");
  LayerGroups(writer);
  Group(writer, 2, BlockName(number));
  Group(writer, 70, "0");
  WriteReal(writer, 10, 0.0);
  WriteReal(writer, 20, 0.0);
  WriteReal(writer, 30, 0.0);
  writer->flags |= kDxfInBlock;
}

void DxfEndBlock(DxfWriter* writer) {
  if (!(writer->flags & kDxfInBlock)) {
    ShowInfoMessage(kDxfNoBlockBeginMessage);
    return;
  }
  Group(writer, 0, "ENDBLK");
  writer->flags &= uint16_t(~kDxfInBlock);
}

void DxfInsertBlock(DxfWriter* writer, int32_t number, Point position) {
  DxfEntity insert;
  insert.kind = kDxfInsert;
  insert.p1 = position;
  insert.block = number;
  DxfWriteEntity(writer, insert);
}

// The order matters: the ENTITIES section has to be open before the first group of the entity is
// written. The bounds are grown here too, so each entity counts whichever way it arrived.
void DxfWriteEntity(DxfWriter* w, const DxfEntity& e) {
  StartEntities(w);
  IncludeEntity(w, e);
  const Rect& r = e.rect;
  switch (e.kind) {
    case kDxfLine:
      // A thin line becomes a plain LINE, which carries no width; a thicker one needs a polyline
      // to keep its width.
      if (e.penWidth < 2) {
        EntityGroups(w, "LINE");
        WritePoint(w, 10, e.p1.h, e.p1.v);
        WritePoint(w, 11, e.p2.h, e.p2.v);
      } else {
        Polyline(w, {{double(e.p1.h), double(e.p1.v), false}, {double(e.p2.h), double(e.p2.v), false}}, false,
                 e.penWidth);
      }
      break;
    case kDxfRect:
      Polyline(w,
               {{double(r.left), double(r.bottom), false},
                {double(r.right), double(r.bottom), false},
                {double(r.right), double(r.top), false},
                {double(r.left), double(r.top), false}},
               true, e.penWidth);
      break;
    case kDxfRoundRect: {
      // The radius, from the corner's width alone. Each corner is two vertices, the first with the
      // bulge: on a rectangle 100 wide with corners 20 wide, the top runs straight from 10 to 90
      // and then curves to (100, 10).
      double c = e.cornerWidth / 2.0;
      Polyline(w,
               {{r.left + c, double(r.top), false},
                {r.right - c, double(r.top), true},
                {double(r.right), r.top + c, false},
                {double(r.right), r.bottom - c, true},
                {r.right - c, double(r.bottom), false},
                {r.left + c, double(r.bottom), true},
                {double(r.left), r.bottom - c, false},
                {double(r.left), r.top + c, true}},
               true, e.penWidth);
      break;
    }
    case kDxfOval:
    case kDxfArc: {
      double ch = (r.left + r.right) / 2.0, cv = (r.top + r.bottom) / 2.0;
      double rx = (r.right - r.left) / 2.0 * w->scale, ry = (r.bottom - r.top) / 2.0 * w->scale;
      // The radii are in inches here, so a difference under 0.00001 inch still counts as a circle.
      bool ellipse = std::fabs(rx - ry) >= 1e-05;
      if (e.kind == kDxfOval) {
        if (ellipse) {
          EntityGroups(w, "INSERT");
          Group(w, 2, "ELLIPSE");
          WritePoint(w, 10, ch, cv);
          // The block's circle has radius 1, so the insert's two scales are the radii themselves.
          WriteReal(w, 41, rx);
          WriteReal(w, 42, ry);
        } else {
          EntityGroups(w, "CIRCLE");
          WritePoint(w, 10, ch, cv);
          WriteReal(w, 40, rx);
        }
        break;
      }
      int32_t start, end;
      // QuickDraw counts clockwise from 12 o'clock, DXF counterclockwise from 3, so an angle q
      // becomes 90 - q and a clockwise arc has its ends exchanged. Start 0 with arc 90 gives 0 to
      // 90; start 0 with arc -90 gives 90 to 180.
      if (e.angle2 > 0) {
        start = 90 - (e.angle1 + e.angle2);
        end = 90 - e.angle1;
      } else {
        start = 90 - e.angle1;
        end = 90 - (e.angle1 + e.angle2);
      }
      start = Turn(start);
      end = Turn(end);
      // Keeps the end above the start: start 90 with arc 90 gives 270 to 360, not 270 to 0.
      if (end == 0) end = 360;
      if (ellipse) {
        EntityGroups(w, "INSERT");
        Group(w, 2, "ELLIPSEARC" + std::to_string(ArcPairNumber(w, start, end)));
        WritePoint(w, 10, ch, cv);
        WriteReal(w, 41, rx);
        WriteReal(w, 42, ry);
      } else {
        EntityGroups(w, "ARC");
        WritePoint(w, 10, ch, cv);
        WriteReal(w, 40, rx);
        WriteReal(w, 50, start);
        WriteReal(w, 51, end);
      }
      break;
    }
    case kDxfPolygon: {
      std::vector<Vertex> vertices;
      vertices.reserve(e.points.size());
      for (Point p : e.points) vertices.push_back({double(p.h), double(p.v), false});
      // Left open: the outline closes only if the points return to the first one.
      Polyline(w, vertices, false, e.penWidth);
      break;
    }
    case kDxfText:
      WriteText(w, e);
      break;
    case kDxfInsert:
      EntityGroups(w, "INSERT");
      Group(w, 2, BlockName(e.block));
      WritePoint(w, 10, e.p1.h, e.p1.v);
      break;
  }
}

// Returns the scale it replaces so that the caller can put it back; without a writer nothing is
// kept.
double DxfSetTextScale(double value) {
  if (!gDxfWriter) return 1.0;
  double previous = gDxfWriter->textScale;
  gDxfWriter->textScale = value;
  return previous;
}

// ---- Drawing procedures --------------------------------------------------------------------

namespace {

// The caller must have checked gDxfWriter. Any entity written ends the chance that the next filled
// polygon is the pair of the last framed one, so the memory is cleared first.
void Emit(const DxfEntity& e) {
  gDxfWriter->lastFramedPolygon.clear();
  DxfWriteEntity(gDxfWriter, e);
}

bool Centred() { return gDxfWriter && (gDxfWriter->flags & kDxfCentredPen); }

// Whether the verb draws with the pen now, its stroke size and whether it fills.
bool PenFor(GrafVerb verb, int16_t* size, bool* fill) {
  GrafPtr port = GetPort();
  // A negative pnVis is a hidden pen, which must leave nothing in the file.
  if (!port || !gDxfWriter || port->pnVis < 0) return false;
  int16_t s = port->pnSize.h;
  auto dense = [](const Pattern& p) {
    int bits = 0;
    for (uint8_t b : p.pat) bits += std::popcount(b);
    // A pattern has 64 bits; from half of them set, a 50 % grey included, the shape counts as
    // filled.
    return bits >= 32;
  };
  switch (verb) {
    case kQDGrafVerbFrame:
      // A pen without width frames nothing, while painting and filling do not depend on it and
      // take at least 1.
      if (s <= 0) return false;
      *fill = false;
      break;
    case kQDGrafVerbPaint:
      s = std::max<int16_t>(s, 1);
      *fill = dense(port->pnPat);
      break;
    case kQDGrafVerbFill:
      s = std::max<int16_t>(s, 1);
      *fill = dense(port->fillPat);
      break;
    // The remaining verbs, such as erasing, have no counterpart in the file.
    default:
      return false;
  }
  *size = s;
  return true;
}

// The shape's outline down the middle of the pen's stroke.
Rect StrokeRect(const Rect& r, int16_t size) {
  if (!Centred()) return Rect{r.top, r.left, int16_t(r.bottom - 1), int16_t(r.right - 1)};
  // QuickDraw's frame lies inside the rectangle, so its middle is moved in from each side. A pen
  // of 3 on 0 to 100 gives 1 to 98; the uneven split makes up for the odd width.
  int16_t in = int16_t(size / 2), out = int16_t(size - size / 2);
  return Rect{int16_t(r.top + in), int16_t(r.left + in), int16_t(r.bottom - out), int16_t(r.right - out)};
}

DxfEntity ShapeEntity(int16_t kind, const Rect* r, int16_t size, bool fill) {
  DxfEntity e;
  e.kind = kind;
  e.rect = StrokeRect(*r, size);
  e.penWidth = size;
  e.fill = fill;
  return e;
}

void LineWith(Point to, bool centred) {
  GrafPtr port = GetPort();
  if (!port) return;
  if (!gDxfWriter || port->pnVis < 0) {
    // A polygon or region being recorded takes the line, drawing nothing.
    StdLine(to);
    return;
  }
  int16_t size = port->pnSize.h;
  if (size <= 0) return;
  // The pen hangs below and to the right of its position, so the middle of a stroke 4 wide lies 2
  // further on both ways.
  int16_t off = centred ? int16_t(size / 2) : int16_t(0);
  DxfEntity e;
  e.kind = kDxfLine;
  e.p1 = Point{int16_t(port->pnLoc.v + off), int16_t(port->pnLoc.h + off)};
  e.p2 = Point{int16_t(to.v + off), int16_t(to.h + off)};
  e.penWidth = size;
  Emit(e);
}

void DxfLineProc(Point to) { LineWith(to, Centred()); }

void DxfTextProc(int16_t byteCount, const void* textBuf) {
  GrafPtr port = GetPort();
  if (!port || !textBuf) return;
  // A negative count means text ended by a zero byte, looked for within 32767 bytes so that the
  // length still fits in 16 bits.
  int32_t count = byteCount < 0 ? int32_t(strnlen(static_cast<const char*>(textBuf), 32767)) : byteCount;
  if (gDxfWriter && port->pnVis >= 0 && count > 0) {
    FontInfo info{};
    GetFontInfo(&info);
    DxfEntity e;
    e.kind = kDxfText;
    e.angle1 = int16_t(Turn(port->txAngle));
    e.mirrored = port->txBackwards;
    e.p1 = port->pnLoc;
    // Moves the start one unit back against the reading direction: up for text running down (90),
    // right for text upside down (180), down for text running up (270), left otherwise.
    switch (e.angle1) {
      case 90:
        e.p1.v = int16_t(e.p1.v - 1);
        break;
      case 180:
        e.p1.h = int16_t(e.p1.h + 1);
        break;
      case 270:
        e.p1.v = int16_t(e.p1.v + 1);
        break;
      default:
        e.p1.h = int16_t(e.p1.h - 1);
        break;
    }
    // The negated ascent and the width, as IncludeEntity and WriteText expect them.
    e.size = Point{int16_t(-info.ascent), TextWidth(textBuf, 0, int16_t(count))};
    e.text.assign(static_cast<const char*>(textBuf), size_t(count));
    Emit(e);
  }
  // The standard procedure moves the pen on; hidden, it draws nothing.
  HidePen();
  StdText(byteCount, textBuf);
  // Has to balance the HidePen above, or pnVis would stay negative and the later shapes would be
  // dropped.
  ShowPen();
}

void DxfRectProc(GrafVerb verb, const Rect* r) {
  int16_t size;
  bool fill;
  if (r && PenFor(verb, &size, &fill)) Emit(ShapeEntity(kDxfRect, r, size, fill));
}

void DxfOvalProc(GrafVerb verb, const Rect* r) {
  int16_t size;
  bool fill;
  if (r && PenFor(verb, &size, &fill)) Emit(ShapeEntity(kDxfOval, r, size, fill));
}

void DxfRRectProc(GrafVerb verb, const Rect* r, int16_t ovalWidth, int16_t ovalHeight) {
  int16_t size;
  bool fill;
  if (!r || !PenFor(verb, &size, &fill)) return;
  DxfEntity e = ShapeEntity(kDxfRoundRect, r, size, fill);
  e.cornerWidth = ovalWidth;
  e.cornerHeight = ovalHeight;
  Emit(e);
}

void DxfArcProc(GrafVerb verb, const Rect* r, int16_t startAngle, int16_t arcAngle) {
  int16_t size;
  bool fill;
  if (!r || !PenFor(verb, &size, &fill)) return;
  DxfEntity e = ShapeEntity(kDxfArc, r, size, fill);
  // Kept as QuickDraw angles, start and signed sweep; both IncludeArc and DxfWriteEntity read them
  // so.
  e.angle1 = startAngle;
  e.angle2 = arcAngle;
  Emit(e);
}

// A polygon framed and then at once painted or filled is written only once, as its outline. The
// two are matched by their first 32 points, taken before the pen's offset is added.
void DxfPolyProc(GrafVerb verb, PolyHandle poly) {
  int16_t size;
  bool fill;
  if (!poly || !PenFor(verb, &size, &fill)) return;
  constexpr size_t kCompared = 32;
  std::vector<Point> head(poly->polyPoints.begin(),
                          poly->polyPoints.begin() + std::min(kCompared, poly->polyPoints.size()));
  auto same = [&](const std::vector<Point>& a) {
    return a.size() == head.size() &&
           std::equal(a.begin(), a.end(), head.begin(), [](Point x, Point y) { return x.h == y.h && x.v == y.v; });
  };
  std::vector<Point>& framed = gDxfWriter->lastFramedPolygon;
  if (verb != kQDGrafVerbFrame && !framed.empty() && same(framed)) {
    // Forgotten after one match, so a further fill of the same polygon is written.
    framed.clear();
    return;
  }
  int16_t off = Centred() ? int16_t(size / 2) : int16_t(0);
  DxfEntity e;
  e.kind = kDxfPolygon;
  e.penWidth = size;
  e.fill = fill;
  for (Point p : poly->polyPoints) e.points.push_back(Point{int16_t(p.v + off), int16_t(p.h + off)});
  Emit(e);
  // Has to follow Emit, which clears this memory.
  if (verb == kQDGrafVerbFrame) gDxfWriter->lastFramedPolygon = std::move(head);
}

// Regions and bitmaps are swallowed: they add no entity and do not reach the standard procedures.
void DxfRgnProc(GrafVerb, RgnHandle) {}
void DxfBitsProc(GrafPtr, const Rect*, const Rect*, int16_t, RgnHandle) {}

}  // namespace

GrafPtr InstallDxfDrawingProcs() {
  // One table shared by all these ports; it is static because each port keeps a pointer to it.
  static QDProcs procs = [] {
    QDProcs p{};
    p.textProc = DxfTextProc;
    p.lineProc = DxfLineProc;
    p.rectProc = DxfRectProc;
    p.ovalProc = DxfOvalProc;
    p.rRectProc = DxfRRectProc;
    p.arcProc = DxfArcProc;
    p.polyProc = DxfPolyProc;
    p.rgnProc = DxfRgnProc;
    p.bitsProc = DxfBitsProc;
    return p;
  }();
  // Nothing reaches the port's image: a small one does.
  Rect bounds{0, 0, 16, 16};
  GrafPtr port = nullptr;
  // Returns null when no port can be had; otherwise the port is the caller's, to be given back
  // through DisposeDxfPort.
  if (NewOffscreenPort(&port, 1, &bounds) != 0 || !port) return nullptr;
  port->grafProcs = &procs;
  return port;
}

void DisposeDxfPort(GrafPtr port) {
  if (port) DisposeOffscreenPort(port);
}
