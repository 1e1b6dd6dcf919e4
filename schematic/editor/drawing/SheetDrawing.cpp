/*
 * Draws a whole schematic sheet into the current port, and offers the same routines singly for
 * redrawing a wire, bus segment, ruler or palette picture. DrawSheet works from back to front:
 * grid, page breaks, paper frame, components, buses, nets, texts, then the current wire and bus
 * segment in hilite. Drawing is not purely reading: page breaks can switch themselves off in the
 * sheet record, and nets use a mark bit in each wire that a full walk over the net's nodes sets
 * and clears again. Most routines start from PenNormal and end with it, so pen mode, size and
 * pattern must be set after that call. The grid keeps one offscreen row of dots between calls and
 * copies it down the sheet.
 */
#include "schematic/editor/drawing/SheetDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kit/StringPool.h"
#include "platform/core/Coordinates.h"
#include "platform/core/Memory.h"
#include "platform/core/Strings.h"
#include "platform/draw/Geometry.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/editor/drawing/ElementDrawing.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "suite/drawing/PageBreaks.h"

namespace {

// Tools whose overlay DrawSheet redraws.
constexpr int16_t kSelectionTool = 1;

// The pixel of the port's image that a local coordinate falls on, counted
// from local 0, at the scale.
int32_t Pixel(int32_t units, int16_t scale) {
  // Rounds down on both sides of zero, where plain division would round negatives up: at 50
  // percent, 7 units give pixel 3 and -1 gives pixel -1. The product is 64 bits wide so that it
  // cannot overflow.
  int64_t p = int64_t(units) * scale;
  return int32_t(p >= 0 ? p / 100 : -((-p + 99) / 100));
}

// Rectangles that only share an edge do not meet. A rectangle of no width or height still meets
// one that strictly encloses it, which SectRect would call empty.
bool Meets(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

Rect Grown(const Rect& r, int16_t by) {
  return Rect{Clamp16(r.top - by), Clamp16(r.left - by), Clamp16(r.bottom + by), Clamp16(r.right + by)};
}

// The one-bit row of grid dots: as wide as the drawing area plus 120 points,
// in pixels of the scale it was made for, rebuilt when the step or the scale
// changes.
struct GridRow {
  // Null while there is no row; step and scale are the key the row was made for and mean nothing
  // without it.
  GrafPtr port = nullptr;
  int32_t step = 0;
  int16_t scale = 0;
};
GridRow gGridRow;

// Resets the key along with the port, so it can run before each rebuild and once more at exit
// without disposing a port twice.
void ReleaseGridRow() {
  if (gGridRow.port) DisposeOffscreenPort(gGridRow.port);
  gGridRow = GridRow{};
}

// The step must be at least 1, or the dot loop would not advance; SheetGridDrawStep sees to that.
// The caller's port is current again on return, also when the offscreen port cannot be made; the
// result is then null and the next call tries again.
GrafPtr GridRowFor(int32_t step, int16_t scale) {
  if (gGridRow.port && gGridRow.step == step && gGridRow.scale == scale) return gGridRow.port;
  static bool registered = false;
  if (!registered) {
    ReleaseAtExit(ReleaseGridRow);
    registered = true;
  }
  ReleaseGridRow();
  // The extra pixel holds the last possible dot: at 100 percent the row runs to unit 3432 and
  // needs 3433 pixels.
  int32_t width = Pixel(kSheetDrawingArea.right + 120, scale) + 1;
  Rect bounds{0, 0, 1, Clamp16(width)};
  GrafPtr saved = GetPort();
  if (NewOffscreenPort(&gGridRow.port, 1, &bounds) != noErr) {
    gGridRow.port = nullptr;
    SetPort(saved);
    return nullptr;
  }
  SetPort(gGridRow.port);
  ForeColorPacked(kPackedBlack);
  // A dot is one point square, at least one pixel.
  for (int32_t x = 0; x <= kSheetDrawingArea.right + 120; x += step) {
    // At 50 percent the dot at unit 9 covers pixel 4 alone; at 200 percent it covers pixels 18 and
    // 19.
    int32_t left = Pixel(x, scale), right = std::max(left + 1, Pixel(x + 1, scale));
    Rect dot{0, Clamp16(left), 1, Clamp16(right)};
    PaintRect(&dot);
  }
  SetPort(saved);
  gGridRow.step = step;
  gGridRow.scale = scale;
  return gGridRow.port;
}

// The 8 x 8 diagonal stripes of the page breaks.
constexpr Pattern kPageBreakPattern = {{0xC3, 0x87, 0x0F, 0x1E, 0x3C, 0x78, 0xF0, 0xE1}};

// The direction of travel toward `to` from `from`: 1 right, 2 up, 3 left, 4 down.
int16_t TravelDirection(Point from, Point to) {
  // A tie goes to the horizontal, so two equal points give 1.
  int32_t dh = to.h - from.h, dv = to.v - from.v;
  if (std::abs(dh) >= std::abs(dv)) return dh >= 0 ? 1 : 3;
  return dv < 0 ? 2 : 4;
}

void DrawNets(SheetRecord* sheet, const Rect& area, const SheetDrawState& state) {
  // A net is either skipped whole or walked to its last node. Stopping halfway would leave marks
  // on wires reached from one end only, and those wires would be missing from the next drawing.
  for (SheetNet* net = sheet->firstNet; net; net = net->next) {
    if (!Meets(net->stored.bounds, area)) continue;
    for (SheetNetNode* node = net->firstNode; node; node = node->next) {
      if (node->stored.slotCount == kJunctionSlots) DrawNetJunction(node, (node->stored.flags[0] & 0x80) != 0, false);
      DrawNodeWiresOnce(node, state.mousePressed ? sheet->currentWire : nullptr);
    }
  }
}

}  // namespace

void DrawNodeWiresOnce(SheetNetNode* node, const SheetWire* skip) {
  // Only a junction uses all its slots; for other nodes just the first one is read.
  int slots = node->stored.slotCount == kJunctionSlots ? kJunctionSlots : 1;
  for (int k = 0; k < slots; ++k) {
    SheetWire* wire = node->wireSlots[k];
    if (!wire) continue;
    if (wire->flags[0] & kWireEditorMark) {
      wire->flags[0] &= uint8_t(~kWireEditorMark);
      continue;
    }
    if (wire != skip) DrawSheetWire(wire, false, false);
    // The mark is set for the skipped wire too, because its other node will still come by and
    // clear it. A wire with one free end is reached once, so a mark on it would stay and suppress
    // its next drawing.
    if (wire->startNode && wire->endNode) wire->flags[0] |= kWireEditorMark;
  }
}

// ---- Grid, paper and pages ------------------------------------------------------------------

int32_t SheetGridDrawStep(int32_t step, int16_t scale) {
  // At 25 percent a step of 9 spans 2.25 pixels and is doubled to 18, which spans 4.5. The drawing
  // area's width bounds the doubling.
  if (step < 1) step = kDefaultSheetGridStep;
  if (scale < 1) scale = 1;
  while (int64_t(step) * scale <= 300 && step < kSheetDrawingArea.right) step *= 2;
  return step;
}

void DrawSheetGrid(int32_t step, const Rect* clip) {
  GrafPtr port = GetPort();
  if (!port) return;
  int16_t scale = CurrentPortScalePercent();
  step = SheetGridDrawStep(step, scale);
  Rect area = port->portRect;
  if (clip && !SectRect(&area, clip, &area)) return;
  // Two units are added on each side so that a dot lying across the clip's edge is copied whole;
  // the cut to the drawing area that follows also keeps the coordinates from going negative, which
  // the rounding below relies on.
  area.left = Clamp16(area.left - 2);
  area.right = Clamp16(area.right + 2);
  if (!SectRect(&area, &kSheetDrawingArea, &area)) return;
  GrafPtr row = GridRowFor(step, scale);
  if (!row) return;
  PackedColor fore = GetForeColorPacked();
  SetSheetDrawColor(kSheetColorGrid);
  // Source columns are the destination's pixels: the dots fall on multiples
  // of the step.
  int32_t firstPixel = Pixel(area.left, scale), lastPixel = Pixel(area.right, scale);
  // At least one pixel wide, so a very narrow area at a small scale still has a source to copy.
  Rect source{0, Clamp16(firstPixel), 1, Clamp16(std::max(lastPixel, firstPixel + 1))};
  // Units that map onto the first and the last pixel of the source.
  int16_t destLeft = Clamp16((int64_t(firstPixel) * 100 + scale - 1) / scale);
  // Rounded up to the first unit that falls on the pixel: at 50 percent, an area from 7 to 20
  // takes source pixels 3 to 10 and lands on units 6 to 20, so nothing is stretched.
  int16_t destRight = Clamp16((int64_t(source.right) * 100 + scale - 1) / scale);
  // A row one pixel high below 100 %, one point high from 100 % on.
  int32_t high = scale >= 100 ? 1 : (100 + scale - 1) / scale;
  // The first multiple of the step at or below the area's top: a top of 20 with step 9 starts at
  // 27. Dots therefore stay in place whatever part is redrawn.
  int32_t first = ((area.top + step - 1) / step) * step;
  for (int32_t y = first; y < area.bottom; y += step) {
    Rect dest{Clamp16(y), destLeft, Clamp16(y + high), destRight};
    // srcOr adds the dots in the fore colour and leaves what lies between them untouched.
    CopyBits(row, port, &source, &dest, srcOr, nullptr);
  }
  ForeColorPacked(fore);
}

Point MediaFrameSize(int16_t media, bool turned) {
  // Points are written v first: code 1 is 612 high and 792 wide, and turning it swaps the two.
  static constexpr Point kSizes[5] = {{612, 792}, {792, 1224}, {1224, 1584}, {1584, 2448}, {2448, 3168}};
  if (media < 1 || media > 5) return Point{0, 0};
  Point size = kSizes[media - 1];
  if (turned) std::swap(size.v, size.h);
  return size;
}

void DrawMediaFrame(SheetRecord* sheet) {
  if (!sheet) return;
  Point size = MediaFrameSize(sheet->stored.mediaSize, sheet->stored.landscape != 0);
  // An unknown media code gives a zero size and no frame.
  if (size.h == 0) return;
  PenNormal();
  PenSize(3, 3);
  Pattern gray;
  GetStandardPattern(2, &gray);
  PenPat(&gray);
  SetSheetDrawColor(kSheetColorGrid);
  Rect frame{0, 0, size.v, size.h};
  FrameRect(&frame);
  PenNormal();
}

bool PrintPageInPoints(const PrinterPageInfo& info, int16_t scale, Point* size) {
  if (info.widthDots < 1 || info.heightDots < 1 || info.resolution < 1) return false;
  if (scale <= 0) scale = 100;
  // Points at the output scale.
  long height = std::lround(PrintedPageUnits(info.heightDots, info.resolution, scale, 72));
  long width = std::lround(PrintedPageUnits(info.widthDots, info.resolution, scale, 72));
  // A page that rounds to nothing must be refused, since DrawPageBreaks advances by these sizes
  // and would never finish. For example, 2550 dots at 300 per inch give 612 points at 100 percent
  // and 1224 at 50.
  if (height < 1 || width < 1) return false;
  *size = Point{Clamp16(height), Clamp16(width)};
  return true;
}

namespace {

// The printing code's reading of a sheet's page.
bool (*gPageInfo)(SheetRecord* sheet, PrinterPageInfo* info) = nullptr;

}  // namespace

// Replaces whatever was handed before; a null function counts as none.
void HandSheetPageInfo(bool (*pageInfo)(SheetRecord* sheet, PrinterPageInfo* info)) { gPageInfo = pageInfo; }
bool SheetPageInfoHanded() { return gPageInfo != nullptr; }

void DrawPageBreaks(SheetRecord* sheet) {
  if (!sheet) return;
  PrinterPageInfo info{};
  Point page{0, 0};
  if (!gPageInfo || !gPageInfo(sheet, &info) || !PrintPageInPoints(info, sheet->printBlock.outputScale, &page)) {
    // Clears the setting in the sheet itself, so later drawings do not ask for the page again
    // until something turns page breaks back on.
    sheet->stored.showPageBreaks = 0;
    return;
  }
  PenNormal();
  PenSize(2, 2);
  PenPat(&kPageBreakPattern);
  SetSheetDrawColor(kSheetColorGrid);
  const Rect& area = kSheetDrawingArea;
  // FrameRect draws inside its rectangle, so with a pen of 2 and a page 612 wide the edge at 613
  // covers units 611 and 612, straddling the page boundary. Each frame starts at the sheet's
  // origin; only its far edge marks a new break.
  for (int32_t x = page.h + 1; x <= area.right; x += page.h) {
    Rect r{0, 0, area.bottom, Clamp16(x)};
    FrameRect(&r);
  }
  for (int32_t y = page.v + 1; y <= area.bottom; y += page.v) {
    Rect r{0, 0, Clamp16(y), area.right};
    FrameRect(&r);
  }
  FrameRect(&area);
  PenNormal();
}

// ---- Rulers ---------------------------------------------------------------------------------

void DrawSheetRuler(int16_t pane, const Rect& visible, int32_t gridStep, int16_t scale) {
  if (scale < 1) scale = 1;
  Rect span;
  if (!SectRect(&visible, &kSheetDrawingArea, &span)) return;
  // Ticks need at least 4 pixels between them, slightly more than grid dots: at 40 percent a step
  // of 9 spans 3.6 pixels, so the ruler doubles it to 18 while the grid keeps 9.
  int32_t step = gridStep < 1 ? kDefaultSheetGridStep : gridStep;
  while (int64_t(step) * scale < 400 && step < kSheetDrawingArea.right) step *= 2;
  PenNormal();
  ForeColorPacked(kPackedBlack);
  int16_t w = scale <= 100 ? 1 : int16_t(std::lround(scale / 100.0));
  PenSize(w, w);
  bool horizontal = pane == 0;
  int32_t from = horizontal ? span.left : span.top, to = horizontal ? span.right : span.bottom;
  int32_t limit = horizontal ? kSheetDrawingArea.right : kSheetDrawingArea.bottom;
  if (horizontal) {
    MoveTo(span.left, 13);
    LineTo(span.right, 13);
  } else {
    MoveTo(13, span.top);
    LineTo(13, span.bottom);
  }
  TextFont(0);
  TextSize(9);
  // One long mark per 72 points, starting at the first multiple inside the span: from 100 the
  // first mark is at 144 and is numbered 2.
  for (int32_t x = ((from + 71) / 72) * 72; x <= to && x <= limit; x += 72) {
    if (horizontal) {
      MoveTo(Clamp16(x), 0);
      LineTo(Clamp16(x), 12);
    } else {
      MoveTo(0, Clamp16(x));
      LineTo(12, Clamp16(x));
    }
    // Below this scale the marks are less than 16 pixels apart, too close for numbers; the marks
    // themselves are still drawn.
    if (scale < 22) continue;
    char number[12];
    int n = std::snprintf(number, sizeof number, "%d", int(x / 72));
    // A number that would run past the end of the drawing area is left out, so the mark at 3312
    // has none.
    if (horizontal && x + 20 <= limit) {
      // Dividing by the scale keeps the gap steady in pixels: at 50 percent it is 8 units, which
      // is 4 pixels.
      MoveTo(Clamp16(x + std::lround((2.0 * w + 2) * 100 / scale)), 9);
      DrawText(number, 0, int16_t(n));
    } else if (!horizontal && x + 10 <= limit) {
      MoveTo(2, Clamp16(x + std::lround((2.0 * w + 7) * 100 / scale) + 1));
      DrawText(number, 0, int16_t(n));
    }
  }
  // Short ticks on multiples of the drawn step, counted from the sheet's origin and not from the
  // visible edge, so they hold still while scrolling.
  for (int32_t x = ((from + step - 1) / step) * step; x <= to && x <= limit; x += step) {
    if (horizontal) {
      MoveTo(Clamp16(x), 10);
      LineTo(Clamp16(x), 12);
    } else {
      MoveTo(10, Clamp16(x));
      LineTo(12, Clamp16(x));
    }
  }
  PenNormal();
}

void DrawSheetRulerCorner() {
  PenNormal();
  ForeColorPacked(kPackedBlack);
  // The right and bottom edges of the frame fall on coordinate 13, where the rulers draw their
  // long line; the other two edges lie at -1.
  Rect corner{-1, -1, 14, 14};
  Pattern gray;
  GetStandardPattern(2, &gray);
  FillRect(&corner, &gray);
  FrameRect(&corner);
}

// ---- Wires, junctions, buses ----------------------------------------------------------------

void DrawWirePath(const SheetWire* wire, int16_t colorIndex, int16_t penMode) {
  if (!wire) return;
  PenNormal();
  SetSheetDrawColor(colorIndex);
  PenMode(penMode);
  MoveTo(wire->start.h, wire->start.v);
  // A wire without stored corners is one straight line from start to end.
  const Point* vertices = wire->vertices ? WireVertices(wire) : nullptr;
  for (int16_t i = 0; vertices && i < wire->vertexCount; ++i) LineTo(vertices[i].h, vertices[i].v);
  LineTo(wire->end.h, wire->end.v);
  PenNormal();
}

void DrawWireArrow(const SheetWire* wire) {
  if (!wire) return;
  const Point* vertices = wire->vertices ? WireVertices(wire) : nullptr;
  int16_t n = vertices ? wire->vertexCount : 0;
  Point at, from;
  // The arrow sits on the end that has no node: the wire's end when the start is connected,
  // otherwise its start. Its direction comes from the nearest corner, or from the opposite end
  // when there are no corners.
  if (wire->startNode) {
    at = wire->end;
    from = n > 0 ? vertices[n - 1] : wire->start;
  } else {
    at = wire->start;
    from = n > 0 ? vertices[0] : wire->end;
  }
  Pattern black;
  // Sets only the pattern; colour and pen mode are what the caller left, and resetting the pen is
  // up to the caller.
  GetStandardPattern(1, &black);
  PenPat(&black);
  int16_t h = at.h, v = at.v;
  switch (TravelDirection(from, at)) {
    // The tip is exactly on the wire's end: for (100, 50) in h, v the strokes run from (94, 47) to
    // the tip and back to (94, 53).
    case 1:
      MoveTo(Clamp16(h - 6), Clamp16(v - 3));
      Line(6, 3);
      Line(-6, 3);
      break;
    case 2:
      MoveTo(Clamp16(h - 3), Clamp16(v + 6));
      Line(3, -6);
      Line(3, 6);
      break;
    case 3:
      MoveTo(Clamp16(h + 6), Clamp16(v - 3));
      Line(-6, 3);
      Line(6, 3);
      break;
    default:
      MoveTo(Clamp16(h - 3), Clamp16(v - 6));
      Line(3, 6);
      Line(3, -6);
      break;
  }
}

void DrawSheetWire(const SheetWire* wire, bool hilite, bool xorMode) {
  if (!wire) return;
  DrawWirePath(wire, hilite ? int16_t(kSheetHiliteBit | 3) : int16_t(kSheetColorWires), xorMode ? srcXor : srcCopy);
  if ((wire->flags[0] & kWireBridge) && (wire->flags[1] & kWireArrowBridge)) {
    // DrawWirePath has reset the pen, so the mode must be set again; the colour it chose is still
    // in force.
    if (xorMode) PenMode(srcXor);
    DrawWireArrow(wire);
    PenNormal();
  }
}

void DrawNetJunction(const SheetNetNode* node, bool hollow, bool xorMode) {
  if (!node || node->stored.slotCount != kJunctionSlots) return;
  // A junction whose slots are all empty is not drawn.
  bool attached = false;
  for (SheetWire* w : node->wireSlots) attached = attached || w != nullptr;
  if (!attached) return;
  PenNormal();
  SetSheetDrawColor(kSheetColorWires);
  if (xorMode) PenMode(srcXor);
  Point p = node->stored.position;
  // Five units each way with the node in the middle: a position of 100 gives 98 to 103, the far
  // edge being exclusive.
  Rect dot{Clamp16(p.v - 2), Clamp16(p.h - 2), Clamp16(p.v + 3), Clamp16(p.h + 3)};
  if (hollow) {
    EraseOval(&dot);
    FrameOval(&dot);
  } else {
    PaintOval(&dot);
  }
  PenNormal();
}

void DrawBusSegment(Handle bus, int32_t n, bool hilite, bool erase) {
  // Segments are numbered from 1; a number outside the bus draws nothing, so callers need not
  // check it.
  if (!bus || n < 1 || n > BusOf(bus)->segmentCount || !BusOf(bus)->segments) return;
  const BusSegment segment = SegmentsOf(bus)[n - 1];
  PenNormal();
  PenSize(2, 2);
  SetSheetDrawColor(kSheetColorBusses);
  // Plain erasing paints over the segment in the background colour. Erasing a hilite uses srcXor,
  // with the hilite colour set just after this block, so a second pass undoes the first.
  if (erase) {
    if (hilite)
      PenMode(srcXor);
    else
      SetSheetDrawColor(kSheetColorBackground);
  }
  if (hilite) SetSheetDrawColor(kSheetColorHilite);
  const Rect& r = segment.rect;
  MoveTo(r.left, r.top);
  // Unless the segment is diagonal, a rectangle less than 5 wide is a vertical bar and any other a
  // horizontal one; AnchorsFromBusSegment makes the same choice. The line stops 1 short because
  // the pen extends right and down from its position.
  if (segment.flags[0] & kSegmentDiagonal)
    LineTo(r.right, r.bottom);
  else if (r.right - r.left < 5)
    LineTo(r.left, Clamp16(r.bottom - 1));
  else
    LineTo(Clamp16(r.right - 1), r.top);
  PenNormal();
}

void DrawSheetBus(Handle bus, int32_t first, int32_t last, bool hilite, bool erase, bool plain) {
  if (!bus) return;
  // For a single segment the caller's hilite decides. For a range it is ignored, and each
  // segment's own selected flag decides instead; plain turns the hilite off in both cases.
  if (first == last) {
    DrawBusSegment(bus, first, hilite && !plain, erase);
    return;
  }
  int32_t count = BusOf(bus)->segmentCount;
  // The range is cut to the bus, so 32767 serves as "to the last segment" and a first beyond the
  // last draws nothing.
  for (int32_t n = std::max<int32_t>(first, 1); n <= std::min<int32_t>(last, count); ++n) {
    bool selected = (SegmentsOf(bus)[n - 1].flags[0] & kSegmentSelected) != 0;
    DrawBusSegment(bus, n, selected && !plain, erase);
  }
}

// ---- The whole sheet ------------------------------------------------------------------------

void DrawSheet(SheetRecord* sheet, const Rect* update, const SheetDrawState* drawState) {
  GrafPtr port = GetPort();
  if (!sheet || !port) return;
  SheetDrawState state = drawState ? *drawState : SheetDrawState{};
  Rect area = port->portRect;
  if (update && !SectRect(&area, update, &area)) return;
  if (sheet->stored.showGrid) DrawSheetGrid(sheet->stored.gridStep, &area);
  if (sheet->stored.showPageBreaks) DrawPageBreaks(sheet);
  DrawMediaFrame(sheet);
  // Components are tested with their extent grown by 32, so one lying just outside the area is
  // still drawn.
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next)
    if (Meets(Grown(ComponentExtent(c), 32), area)) DrawSheetComponent(c);
  for (Handle bus = sheet->firstBus; bus; bus = BusOf(bus)->next) {
    // The tracker draws the held segment itself, so the bus is drawn in two parts around it: with
    // segment 3 held, 1 to 2 and then 4 to the end.
    if (state.mousePressed && bus == sheet->currentBus && sheet->currentSegment > 0) {
      int32_t skip = sheet->currentSegment;
      if (skip > 1) DrawSheetBus(bus, 1, skip - 1, false, false, false);
      DrawSheetBus(bus, skip + 1, 32767, false, false, false);
    } else {
      DrawSheetBus(bus, 1, 32767, false, false, false);
    }
  }
  DrawNets(sheet, area, state);
  if (CurrentPortScalePercent() >= gSheetDrawingSettings.smallestTextScale)
    for (SheetText* t = sheet->firstText; t; t = t->next)
      if (!(TextFlagsWord(t) & kTextFlagHidden) && Meets(t->stored.bounds, area)) DrawSheetText(t, sheet->namePool);
  if (state.tool == kSelectionTool) {
    // The selection hilite is the window support's; it draws over this.
  }
  // Comes last so that the hilite covers the ordinary wire and segment already drawn above. With
  // the mouse held, the tracker has charge of them.
  if (!state.mousePressed && state.windowActive) {
    if (sheet->currentWire) DrawSheetWire(sheet->currentWire, true, false);
    if (sheet->currentBus && sheet->currentSegment > 0)
      DrawSheetBus(sheet->currentBus, sheet->currentSegment, sheet->currentSegment, true, false, false);
  }
}

// ---- Anchor handles and the current wire ------------------------------------------------

void AnchorsFromBusSegment(const BusSegment* segment, Point anchors[2]) {
  if (!segment) {
    anchors[0] = anchors[1] = kNoPoint;
    return;
  }
  const Rect& r = segment->rect;
  anchors[0] = Point{r.top, r.left};
  anchors[1] = Point{r.bottom, r.right};
  if (segment->flags[0] & kSegmentDiagonal) return;
  // The shifts put both anchors on one line for a bar 2 thick: left 10, top 20, right 50, bottom
  // 22 gives (9, 20) and (50, 20) in h, v. A vertical bar from 10 to 12 gets h 11 for both.
  if (r.right - r.left >= 5) {
    anchors[0].h = Clamp16(anchors[0].h - 1);
    anchors[1].v = Clamp16(anchors[1].v - 2);
  } else {
    anchors[0].v = Clamp16(anchors[0].v - 1);
    anchors[0].h = Clamp16(anchors[0].h + 1);
    anchors[1].h = Clamp16(anchors[1].h - 1);
  }
}

namespace {

// Both coordinates must match; a point with just one of them at -32768 counts as present.
bool IsNoPoint(Point p) { return p.v == kNoPoint.v && p.h == kNoPoint.h; }

Rect HandleSquare(Point p, int16_t grow) {
  return Rect{Clamp16(p.v - 2 - grow), Clamp16(p.h - 2 - grow), Clamp16(p.v + 3 + grow), Clamp16(p.h + 3 + grow)};
}

}  // namespace

// Inverting a second time restores the picture; painting uses whatever fore colour the caller has
// set.
void DrawAnchorHandles(const Point anchors[2], bool invert) {
  PenNormal();
  for (int i = 0; i < 2; ++i) {
    if (IsNoPoint(anchors[i])) continue;
    Rect square = HandleSquare(anchors[i], 0);
    invert ? InvertRect(&square) : PaintRect(&square);
  }
}

int16_t HitAnchorHandle(const Point anchors[2], Point where) {
  // Where the two grown squares overlap, the first anchor wins.
  for (int16_t i = 0; i < 2; ++i) {
    if (IsNoPoint(anchors[i])) continue;
    Rect square = HandleSquare(anchors[i], 1);
    if (PtInRect(where, &square)) return i;
  }
  return -1;
}

bool IsTinyWire(const SheetWire* wire) {
  if (!wire || wire->vertexCount >= 2) return false;
  // Differences of 4 both ways are tiny, 5 in either is not. The position of a single corner is
  // not considered.
  return std::abs(wire->end.h - wire->start.h) < 5 && std::abs(wire->end.v - wire->start.v) < 5;
}

// ---- The palette's symbol preview and net-symbol buttons -----------------------------------

Rect SymbolPreviewRoom(const Rect& preview, bool libraryName) {
  Rect room = preview;
  InsetRect(&room, 1, 1);
  // The name takes 10 off the bottom: a preview from 0 to 100 leaves 1 to 89.
  room.bottom = int16_t(room.bottom - (libraryName ? 10 : 0));
  return room;
}

void DrawSymbolPreview(const Rect& preview, const Rect& nameArea, const std::string& libraryName,
                       const std::string& symbolName, SheetElement* firstElement, const Rect& symbolBounds,
                       bool libraryView) {
  Rect area = preview;
  EraseRect(&area);
  PenNormal();
  ForeColorPacked(kPackedBlack);
  TextFont(0);
  TextSize(9);
  TextFace(0);
  // Shortens the text from its end until it fits the name area, then centres it: 50 wide in 80
  // starts 15 in.
  auto label = [&](const std::string& text, int16_t baseline) {
    Str255 s;
    CToPStr(text.c_str(), s);
    const int16_t width = int16_t(nameArea.right - nameArea.left);
    while (s[0] > 0 && StringWidth(s) > width) --s[0];
    MoveTo(int16_t(nameArea.left + std::max(0, (width - StringWidth(s)) / 2)), baseline);
    DrawString(s);
  };
  if (!libraryName.empty()) label(libraryName, int16_t(nameArea.top - 2));
  Rect nameBox = nameArea;
  EraseRect(&nameBox);
  label(symbolName.empty() ? std::string("EMPTY") : symbolName, int16_t(nameArea.bottom - 2));
  // The push stands last in the condition so that the pop below runs only after a push that
  // succeeded. A symbol without width is not drawn.
  if (firstElement && symbolBounds.left < symbolBounds.right && PushSheetDrawFlags()) {
    gSheetDrawFlags &= ~(kSheetDrawColor | kSheetDrawPinMarkers);
    // The symbol's centre on the area's centre, the library name's line kept clear.
    const Rect room = SymbolPreviewRoom(preview, !libraryName.empty());
    // How far the origin must move to bring the symbol's centre onto the room's: centres of 20 and
    // 60 give -40, after which coordinate 20 falls where 60 was.
    const int16_t dh = int16_t((symbolBounds.left + symbolBounds.right) / 2 - (room.left + room.right) / 2);
    const int16_t dv = int16_t((symbolBounds.top + symbolBounds.bottom) / 2 - (room.top + room.bottom) / 2);
    GrafPtr port = GetPort();
    const Point origin{port->portRect.top, port->portRect.left};
    RgnHandle clip = NewRgn();
    if (clip) {
      GetClip(clip);
      SetOrigin(int16_t(origin.h + dh), int16_t(origin.v + dv));
      // Moving the origin renames every pixel, so the room is shifted by the same amount to stay
      // on the same pixels.
      Rect cut = room;
      OffsetRect(&cut, dh, dv);
      ClipRect(&cut);
      for (SheetElement* e = firstElement; e; e = e->next) DrawSheetElement(e, false, false);
      // The origin goes back before the clip, because the saved region is in the coordinates of
      // the old origin.
      SetOrigin(origin.h, origin.v);
      SetClip(clip);
      DisposeRgn(clip);
    }
    PopSheetDrawFlags();
  }
  // Inverting comes last so that the names and symbol inside the area are inverted with it.
  if (libraryView) InvertRect(&area);
}

void DrawNetSymbolButton(Handle image, const Rect& button) {
  // An image shorter than the full size is refused, as the loops below would read past its end.
  if (!image || GetHandleSize(image) < kNetSymbolImageBytes) return;
  const auto* bits = HandleAs<uint8_t>(image);
  const int16_t left = int16_t(button.left + (button.right - button.left - kNetSymbolImageWidth) / 2);
  const int16_t top = int16_t(button.top + (button.bottom - button.top - kNetSymbolImageHeight) / 2);
  PenNormal();
  ForeColorPacked(kPackedBlack);
  for (int16_t r = 0; r < kNetSymbolImageHeight; ++r)
    for (int16_t c = 0; c < kNetSymbolImageWidth; ++c) {
      // The highest bit of a byte is its leftmost pixel: column 10 is bit 0x20 of the row's second
      // byte. Set bits are skipped, which lets the button's background show through.
      if (bits[r * kNetSymbolImageRowBytes + c / 8] & (0x80 >> (c % 8))) continue;
      const Rect pixel{int16_t(top + r), int16_t(left + c), int16_t(top + r + 1), int16_t(left + c + 1)};
      if (pixel.left < button.left || pixel.right > button.right || pixel.top < button.top ||
          pixel.bottom > button.bottom)
        continue;
      PaintRect(&pixel);
    }
}
