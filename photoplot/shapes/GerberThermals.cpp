/*
 * Breaks thermals, via pads and pad groups down into calls of the single-pad painters and the line
 * and arc writers. Two globals steer the pad thermals: gElementMatches without gSpokeMatch gives
 * one flash of the whole shape, both together give the spokes alone, and no element match gives
 * the pad followed by its spokes. The ring thermals look at gElementMatches alone. The via
 * routines find their pad in gCurrentDesign and apply the plot offset themselves, while the other
 * painters expect points already shifted. The painting loops write nothing more once
 * gPlotOutputFailed is set.
 */
#include "photoplot/shapes/GerberThermals.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "board/database/records/DesignRecord.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/settings/BuiltInTables.h"
#include "kit/BitStrings.h"
#include "photoplot/gerber/GerberOptions.h"
#include "photoplot/gerber/GerberPads.h"
#include "photoplot/gerber/GerberShapes.h"
#include "photoplot/gerber/GerberStream.h"
#include "photoplot/shapes/GerberFigures.h"
#include "photoplot/shapes/GerberLayer.h"

namespace {

// Sums are made in 32 bits and limited here before they are narrowed, so a shape near the edge is
// cut to the coordinate limit instead of wrapping round.
int16_t Clamp(int32_t v) { return int16_t(std::clamp<int32_t>(v, -kGerberCoordinateLimit, kGerberCoordinateLimit)); }
// Takes h first, although Point stores v first; keep the order in mind when mixing Pt with
// Point{...}.
Point Pt(int32_t h, int32_t v) { return Point{Clamp(v), Clamp(h)}; }

void Line(int32_t h1, int32_t v1, int32_t h2, int32_t v2, int16_t width) {
  WriteLineBetween(Pt(h1, v1), Pt(h2, v2), width);
}

// A negative d moves the sides outward.
Rect Inset(const Rect& r, int32_t d) {
  return Rect{Clamp(r.top + d), Clamp(r.left + d), Clamp(r.bottom - d), Clamp(r.right - d)};
}

// The spokes of a thermal: along the axes, or diagonal in the pad's bounds
// moved in (or out) by `diagonalInset`.
void Spokes(int16_t spokeStyle, Point centre, const Rect& bounds, int16_t s, int32_t diagonalInset) {
  // The inset matters to the diagonal style alone; axis spokes take the bounds as they are and add
  // their own reach.
  if (spokeStyle == 0)
    WriteThermalSpokes(centre, bounds, s);
  else
    WriteDiagonalSpokes(centre, Inset(bounds, diagonalInset), s);
}

// The offsets of pads on a circle in tenths of the unit: cosine and sine
// of each angle.
struct CircleLayout {
  // The circle's radius is ten units, so unit 15 puts the pads 150 from the centre. The number of
  // pairs is also the pad count a layout is found by.
  int16_t unit, padSize;
  std::vector<std::pair<int16_t, int16_t>> tenths;  // (h, v)
};

// A tenth-of-unit offset in integers: 8.7 u is u x 87 / 10, 9.5 u is u x 19 / 2.
int32_t Tenths(int32_t unit, int16_t tenths) {
  // The magnitude is scaled and cut to an integer before the sign returns: -71 at unit 15 gives
  // 1065 / 10 = 106, then -106, so opposite pads lie equally far from the centre.
  int32_t a = tenths < 0 ? -tenths : tenths;
  int32_t v = a == 95 ? unit * 19 / 2 : a == 100 ? 10 * unit : a == 50 ? 5 * unit : unit * a / 10;
  return tenths < 0 ? -v : v;
}

}  // namespace

void PaintRoundThermal(int16_t spokeStyle, Point centre, int16_t w, int16_t hole, int16_t l, int16_t s,
                       const Rect& bounds) {
  if (gElementMatches && !gSpokeMatch) {
    WriteGerberFlash(centre);
    return;
  }
  // The oval painter takes the short side first and the long one second, and the kind tells which
  // way the long side lies: w 100 by l 60 becomes 60, 100, horizontal.
  if (!gElementMatches) {
    if (w == l)
      PaintRoundPad(centre, w, hole);
    else if (l < w)
      PaintOvalPad(centre, l, w, kOvalPadHKind);
    else
      PaintOvalPad(centre, w, l, kOvalPadVKind);
  }
  // Diagonal spokes should end about s beyond the round edge, not at the corners of the bounds.
  // For a pad of 100 with s 10, t is 60 times the sine of 45 degrees, about 42, so the bounds move
  // in by 8. With a small pad and wide spokes t exceeds m / 2 and they move out.
  int32_t m = std::min(w, l);
  int16_t t = 0;
  IntSine(int16_t(s + m / 2), 45, &t);
  Spokes(spokeStyle, centre, bounds, s, m / 2 - t);
}

void PaintSquareThermal(int16_t spokeStyle, Point centre, int16_t w, int16_t hole, int16_t l, int16_t s,
                        const Rect& bounds) {
  if (gElementMatches && !gSpokeMatch) {
    WriteGerberFlash(centre);
    return;
  }
  if (!gElementMatches) {
    if (w == l)
      PaintSquarePad(centre, w, hole);
    else
      PaintRectPad(centre, w, hole, int16_t(l / 2), kRectPadVKind);
  }
  // The inset of -s pushes the corners out by s on both axes, so diagonal spokes run past the
  // corners of the pad.
  Spokes(spokeStyle, centre, bounds, s, -s);
}

void WriteThermalSpokes(Point c, const Rect& r, int16_t s) {
  if (s <= 0) return;
  Line(c.h, r.top - s, c.h, r.bottom + s, s);
  Line(r.left - s, c.v, r.right + s, c.v, s);
}

// The centre is not needed: the lines join opposite corners and cross in the middle of the
// rectangle, so callers must pass bounds that lie evenly about the pad.
void WriteDiagonalSpokes(Point, const Rect& r, int16_t s) {
  if (s <= 0) return;
  Line(r.left, r.top, r.right, r.bottom, s);
  Line(r.left, r.bottom, r.right, r.top, s);
}

void PaintArcRing(Point centre, int16_t s, const Rect& bounds) {
  if (gElementMatches) {
    WriteGerberFlash(centre);
    return;
  }
  // Each arc covers 60 of its 90 degrees, 15 to 75 for the first, which leaves 30 degree gaps
  // around 0, 90, 180 and 270.
  for (int16_t start : {15, 105, 195, 285})
    if (!gPlotOutputFailed) WriteGerberArc(bounds, start, 60, s, false);
}

void PaintSquareRing(Point c, int16_t s, const Rect& b) {
  if (gElementMatches) {
    WriteGerberFlash(c);
    return;
  }
  const int32_t h = c.h, v = c.v, top = b.top, left = b.left, bottom = b.bottom, right = b.right;
  // The top and left pieces run on the bounds, the right and bottom ones s inside them. With the
  // centre at 0, bounds of 50 each way and s 10, the top edge is drawn from 10 to 40 and from -20
  // to -50, leaving the gap between.
  Line(h + s, top, right - s, top, s);
  Line(right - s, top, right - s, v - 2 * s, s);
  Line(right - s, v + s, right - s, bottom - s, s);
  Line(right - s, bottom - s, h + s, bottom - s, s);
  Line(h - 2 * s, top, left, top, s);
  Line(left, top, left, v - 2 * s, s);
  Line(left, v + s, left, bottom - s, s);
  Line(left, bottom - s, h - 2 * s, bottom - s, s);
}

// Layers count from 1 and the stack's slots from 0. The result points into the design's own
// record, so it is not the caller's to free and lasts no longer than the design.
const DesignElement* ViaStackPad(const DesignRecord* design, const TieRecord* tie, int16_t layer) {
  if (!design || !tie || tie->kind == kTiePin || !BitTst(tie->viaFlags, kTieViaStackBit)) return nullptr;
  if (tie->viaStack < 0 || tie->viaStack >= kViaStackCount || layer < 1 || layer > 32) return nullptr;
  const DesignElement* pad = &design->viaStacks[tie->viaStack][layer - 1];
  return pad->kind > kNoElementKind ? pad : nullptr;
}

void PaintViaPad(const TieRecord* tie, int16_t layer) {
  const DesignElement* pad = ViaStackPad(gCurrentDesign, tie, layer);
  if (!pad) return;
  // The offset goes to a copy, so the tie keeps its board position for the next layer.
  Point p = tie->point;
  ApplyPlotOffset(&p);
  PaintRoundPad(p, pad->param[0], pad->param[1]);
}

void PaintViaThermal(const TieRecord* tie, int16_t layer) {
  const DesignElement* pad = ViaStackPad(gCurrentDesign, tie, layer);
  if (!pad) return;
  Point p = tie->point;
  ApplyPlotOffset(&p);
  const int16_t w = pad->param[0], hole = pad->param[1], l = pad->param[2], s = pad->param[3];
  // The far sides are reckoned from the near ones, so an odd size keeps its full extent: l 55 runs
  // from -27 to 28.
  Rect b{Clamp(p.v - l / 2), Clamp(p.h - w / 2), Clamp(p.v - l / 2 + l), Clamp(p.h - w / 2 + w)};
  int16_t spokes = gCurrentDesign->diagonalSpokes;
  switch (pad->kind) {
    case kSpokePadSquareKind:
    case kSpokePadRectKind:
      PaintSquareThermal(spokes, p, w, hole, l, s, b);
      break;
    case kThermalRoundKind:
    case kThermalOvalKind:
      PaintArcRing(p, s, b);
      break;
    case kThermalSquareKind:
    case kThermalRectKind:
      PaintSquareRing(p, s, b);
      break;
    default:
      PaintRoundThermal(spokes, p, w, hole, l, s, b);
      break;
  }
}

void PaintStaggeredRows(Point c, int16_t count, int16_t, int16_t offset, bool vertical) {
  // 55 wide ovals, 55 + 55 long: the stroke of an oval pad is half its length.
  const int16_t kWidth = 55, kLength = 110;
  const int16_t kind = vertical ? kOvalPadVKind : kOvalPadHKind;
  // Count 25 gives 13 pads here and 12 in the second row, which starts 55, about half the pitch of
  // 109, further on so that its pads face the gaps.
  for (int32_t i = 0; i <= count / 2 && !gPlotOutputFailed; ++i)
    PaintOvalPad(vertical ? Pt(c.h + 109 * i, c.v) : Pt(c.h, c.v + 109 * i), kWidth, kLength, kind);
  for (int32_t i = 0; i < count / 2 && !gPlotOutputFailed; ++i)
    PaintOvalPad(vertical ? Pt(c.h + 109 * i + 55, c.v + offset) : Pt(c.h + offset, c.v + 109 * i + 55), kWidth,
                 kLength, kind);
}

void PaintCircularPads(Point c, int16_t count, int16_t hole) {
  static const std::vector<CircleLayout> kLayouts = {
      {5, 55, {{100, 0}, {0, 100}, {-100, 0}}},
      {5, 55, {{100, 0}, {0, 100}, {-100, 0}, {0, -100}}},
      {10, 55, {{100, 0}, {71, 71}, {-71, 71}, {-100, 0}, {-71, -71}, {71, -71}}},
      {15, 65, {{100, 0}, {71, 71}, {0, 100}, {-71, 71}, {-100, 0}, {-71, -71}, {0, -100}, {71, -71}}},
      {20,
       65,
       {{100, 0}, {81, 59}, {31, 95}, {-31, 95}, {-81, 59}, {-100, 0}, {-81, -59}, {-31, -95}, {31, -95}, {81, -59}}},
      {20,
       65,
       {{100, 0},
        {87, 50},
        {50, 87},
        {0, 100},
        {-50, 87},
        {-87, 50},
        {-100, 0},
        {-87, -50},
        {-50, -87},
        {0, -100},
        {50, -87},
        {87, -50}}},
  };
  const CircleLayout* layout = nullptr;
  for (const CircleLayout& l : kLayouts)
    if (int16_t(l.tenths.size()) == count) layout = &l;
  // A count without a layout leaves the pointer null and paints nothing.
  if (!layout) return;
  if (gFillPadCenters) hole = 0;
  for (const auto& [th, tv] : layout->tenths) {
    if (gPlotOutputFailed) break;
    PaintRoundPad(Pt(c.h + Tenths(layout->unit, th), c.v + Tenths(layout->unit, tv)), layout->padSize, hole);
  }
}

void PaintChipCarrier(Point c, int16_t style, int16_t padSize, int16_t halfLength, int16_t shapeCode) {
  // The same geometry the footprint generator gives the package.
  const ChipCarrierShape g = ChipCarrierGeometry(style);
  // Columns start at the given point; the rows start at an offset from it and have their own count
  // and spacing.
  PaintPadRows(c, g.pitch, g.a, padSize, halfLength, g.x, shapeCode, false);
  PaintPadRows(Pt(c.h + g.o1, c.v + g.o2), g.pitch, g.b, padSize, halfLength, g.y, shapeCode, true);
}

void PaintPadRows(Point o, int16_t pitch, int16_t count, int16_t padSize, int16_t halfLength, int16_t spacing,
                  int16_t shapeCode, bool rows) {
  // Every step paints a facing pair, so the call makes twice count pads, and a count of 0 or less
  // makes none.
  for (int32_t i = 0; i < count && !gPlotOutputFailed; ++i) {
    if (rows) {
      // The bottom row, and the top row `spacing` above it, as the
      // package's footprint places them.
      PaintPadByShapeCode(Pt(o.h + pitch * i, o.v), shapeCode, padSize, halfLength, true);
      PaintPadByShapeCode(Pt(o.h + pitch * i, o.v - spacing), shapeCode, padSize, halfLength, true);
    } else {
      PaintPadByShapeCode(Pt(o.h, o.v + pitch * i), shapeCode, padSize, halfLength, false);
      PaintPadByShapeCode(Pt(o.h + spacing, o.v + pitch * i), shapeCode, padSize, halfLength, false);
    }
  }
}

void PaintPadByShapeCode(Point p, int16_t shapeCode, int16_t padSize, int16_t halfLength, bool vertical) {
  switch (shapeCode) {
    case 5:
      PaintRoundPad(p, padSize, 0);
      break;
    case 6:
      PaintSquarePad(p, padSize, 0);
      break;
    case 7:
    case 8:
      // The stroke of an oval is the half length: the pad is that much
      // longer than wide.
      PaintOvalPad(p, padSize, int16_t(padSize + halfLength), vertical ? kOvalPadVKind : kOvalPadHKind);
      break;
    default:
      PaintRectPad(p, padSize, 0, halfLength, vertical ? kRectPadVKind : kRectPadHKind);
      break;
  }
}
