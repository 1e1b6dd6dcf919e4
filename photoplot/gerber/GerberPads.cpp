/*
 * Paints pads, holes and targets as nested circles and four-cornered outlines, stroked with the
 * pen that GerberShapes holds. The pad and target routines test gElementMatches first and then
 * write a single flash; otherwise the pen's size, half and step place the strokes, so the pen must
 * be set beforehand. Square and rectangular pads hand the ring round a hole to PaintRoundPad, and
 * ovals join two round pads with a line body.
 */
#include "photoplot/gerber/GerberPads.h"

#include <algorithm>

#include "board/shell/designs/DesignBounds.h"
#include "photoplot/gerber/GerberShapes.h"
#include "photoplot/gerber/GerberStream.h"

namespace {

// Takes h before v, while Point stores v first; sums are made in 32 bits and clamped before they
// are narrowed.
Point Pt(int32_t h, int32_t v) {
  return Point{int16_t(std::clamp<int32_t>(v, -kGerberCoordinateLimit, kGerberCoordinateLimit)),
               int16_t(std::clamp<int32_t>(h, -kGerberCoordinateLimit, kGerberCoordinateLimit))};
}

// The outline through four corners given as (h, v) pairs.
void Outline(const int32_t h[4], const int32_t v[4]) {
  WriteGerberOutline(Pt(h[0], v[0]), Pt(h[1], v[1]), Pt(h[2], v[2]), Pt(h[3], v[3]));
}

}  // namespace

void PaintRoundPad(Point c, int16_t outer, int16_t hole) {
  if (gElementMatches) {
    WriteGerberFlash(c);
    return;
  }
  if (gFillPadCenters) hole = 0;
  int32_t r = outer / 2 - gPenHalf;
  int32_t inner = hole > 0 ? hole / 2 + gPenHalf : 0;
  inner = std::min(inner, r);
  if (r < 1) return;
  // A solid pad of 60 with a pen of 10 has r 25 and inner 0, so n is 6: radii 25 down to 5, then 0
  // twice, which WriteGerberCircle drops.
  int32_t n = std::max<int32_t>((r - inner) / gPenStep + 1, 1);
  for (int32_t i = 0; i <= n && !gPlotOutputFailed; ++i)
    WriteGerberCircle(c, int16_t(std::max<int32_t>(r - i * gPenStep, 0)));
}

void PaintSquarePad(Point c, int16_t side, int16_t hole) {
  if (gElementMatches) {
    WriteGerberFlash(c);
    return;
  }
  if (gFillPadCenters) hole = 0;
  int32_t r = side / 2 - gPenHalf;
  int32_t inner = hole > 0 ? hole / 2 + gPenHalf : 0;
  inner = std::min(inner, r);
  int32_t h[4] = {c.h - r, c.h + r, c.h + r, c.h - r};
  int32_t v[4] = {c.v + r, c.v + r, c.v - r, c.v - r};
  Outline(h, v);
  // With r no more than half a pen, the first outline already covers the centre.
  if (r <= gPenHalf) return;
  int32_t n = std::max<int32_t>((r - inner) / gPenStep + 1, 1);
  const int32_t sh[4] = {1, -1, -1, 1}, sv[4] = {-1, -1, 1, 1};
  for (int32_t i = 0; i < n && !gPlotOutputFailed; ++i) {
    for (int k = 0; k < 4; ++k) h[k] += sh[k] * gPenStep, v[k] += sv[k] * gPenStep;
    Outline(h, v);
  }
  if (hole > 0 && !gFillPadCenters) PaintRoundPad(c, int16_t(side - gPenSize), hole);
}

void PaintOvalPad(Point c, int16_t width, int16_t length, int16_t kind) {
  if (gElementMatches) {
    WriteGerberFlash(c);
    return;
  }
  // A lying oval pad is length across and width down, a standing one the other
  // way round; the stroke runs along whichever extent is the longer.
  int32_t across = kind == kOvalPadHKind ? length : width;
  int32_t down = kind == kOvalPadHKind ? width : length;
  int32_t shorter = std::min(across, down), longer = std::max(across, down);
  if (shorter < 1) return;
  if (longer == shorter) {
    PaintRoundPad(c, int16_t(shorter), 0);
    return;
  }
  // The path is shorter than the oval by its width, which the round ends add back. An odd
  // difference goes to ahead: 61 by 30 gives back 15 and ahead 16.
  int32_t back = (longer - shorter) / 2, ahead = longer - shorter - back;
  bool horizontal = across > down;
  Point start = horizontal ? Pt(c.h - back, c.v) : Pt(c.h, c.v - back);
  Point end = horizontal ? Pt(c.h + ahead, c.v) : Pt(c.h, c.v + ahead);
  if (shorter <= gPenSize) {
    WriteGerberSegment(start, end);
    return;
  }
  // Round ends whatever the width: the oval's own shape.
  PaintRoundPad(start, int16_t(shorter), 0);
  PaintRoundPad(end, int16_t(shorter), 0);
  if (horizontal)
    PaintHorizontalLine(int16_t(shorter / 2), start, end);
  else
    PaintVerticalLine(int16_t(shorter / 2), start, end);
}

void PaintRectPad(Point c, int16_t width, int16_t hole, int16_t halfLength, int16_t kind) {
  if (gElementMatches) {
    WriteGerberFlash(c);
    return;
  }
  if (gFillPadCenters) hole = 0;
  int32_t w = std::max<int16_t>(width, 1);
  // Slows the steps across the width so that the short side does not close long before the long
  // one. Width 40 and half length 60 give k 2, so a pen of 10 steps 5 lengthwise and 2 across.
  int32_t k = std::abs(halfLength / w) + 1;
  int32_t a = w / 2 - gPenHalf;
  int32_t b = hole / 2 + gPenSize;
  int32_t e = halfLength - gPenHalf;
  int32_t h[4], v[4];
  int32_t stepH, stepV;
  if (kind == kRectPadHKind) {
    const int32_t hh[4] = {c.h - e, c.h + e, c.h + e, c.h - e};
    const int32_t vv[4] = {c.v + a, c.v + a, c.v - a, c.v - a};
    std::copy(hh, hh + 4, h), std::copy(vv, vv + 4, v);
    stepH = gPenStep, stepV = gPenStep / k;
  } else {
    const int32_t hh[4] = {c.h - a, c.h + a, c.h + a, c.h - a};
    const int32_t vv[4] = {c.v + e, c.v + e, c.v - e, c.v - e};
    std::copy(hh, hh + 4, h), std::copy(vv, vv + 4, v);
    stepH = gPenStep / k, stepV = gPenStep;
  }
  Outline(h, v);
  int32_t further = (e - b) / gPenStep + 1;  // counted down to 0 inclusive
  const int32_t sh[4] = {1, -1, -1, 1}, sv[4] = {-1, -1, 1, 1};
  for (int32_t i = further; i >= 0 && !gPlotOutputFailed; --i) {
    for (int q = 0; q < 4; ++q) h[q] += sh[q] * stepH, v[q] += sv[q] * stepV;
    Outline(h, v);
  }
  if (hole > 0 && !gFillPadCenters) PaintRoundPad(c, int16_t(e), hole);
}

void PaintHole(Point c, int16_t diameter) {
  // The path runs on the rim itself, not gPenHalf inside it: diameter 50 with a pen of 10 gives
  // radii 25 and 20, inked from 15 to 30.
  WriteGerberCircle(c, int16_t(diameter / 2));
  WriteGerberCircle(c, int16_t(diameter / 2 - gPenHalf));
}

void PaintTarget(Point c, int16_t diameter) {
  if (gElementMatches) {
    WriteGerberFlash(c);
    return;
  }
  WriteGerberCircle(c, int16_t(diameter / 2));
  WriteGerberCircle(c, int16_t(diameter / 2 - gPenHalf));
  int32_t a = diameter * 3 / 4;
  // Point is v first, so this delta is horizontal. Passing gPenSize as the width makes each arm a
  // single stroke.
  WriteGerberLine(Pt(c.h - a, c.v), Point{0, int16_t(2 * a)}, gPenSize);
  WriteGerberLine(Pt(c.h, c.v - a), Point{int16_t(2 * a), 0}, gPenSize);
}
