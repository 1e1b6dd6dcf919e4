/*
 * Builds each shape from nested outlines or circles that step inwards until the width is covered
 * or the hole is reached. Pads, lines and rectangles compute corners in design units and leave the
 * ratio to PlotQuad, while circle radii are multiplied by R here, because PlotCircle scales only
 * the centre. PlotRoundPad also serves the other shapes, as line cap, hole edge, oblong middle and
 * via. The pass loops test gPlotOutputFailed before each pass, since any command may set it. The
 * ratio must not be zero, as many lengths are divided by it.
 */
#include "board/outputs/penplot/PlotShapes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "board/outputs/penplot/PlotterSettings.h"
#include "board/shell/designs/DesignBounds.h"
#include "kit/BitStrings.h"

namespace {

int32_t R() { return PlotRatio(); }
int32_t Pen() { return gPlotterSettings.penWidth; }
int32_t Hp() { return gPlotterSettings.halfPenWidth; }
int32_t RawStep() { return gPlotterSettings.strokeStep; }
bool Check() { return gPlotterSettings.checkPlot != 0; }
bool Stopped() { return gPlotOutputFailed; }

PlotPt Moved(PlotPt p, int32_t dh, int32_t dv) { return PlotPt{p.h + dh, p.v + dv}; }

// The four corners of an outline, moved inwards by (dh, dv) each: the first
// corner is the one at low h and high v, then clockwise on the plot.
void Inset(PlotPt c[4], int32_t dh, int32_t dv) {
  c[0] = Moved(c[0], dh, -dv);
  c[1] = Moved(c[1], -dh, -dv);
  c[2] = Moved(c[2], -dh, dv);
  c[3] = Moved(c[3], dh, dv);
}

void Quad(const PlotPt c[4]) { PlotQuad(c[0], c[1], c[2], c[3]); }

}  // namespace

// Applying this twice gives the same result, which the pads rely on: they reduce the hole and then
// pass it to PlotRoundPad, which reduces it again.
int32_t PlotHoleDiameter(int32_t hole) {
  switch (gPlotterSettings.padHoleMode) {
    case 1:
      return std::min<int32_t>(hole, 15);
    case 2:
      return 0;
    default:
      return hole;
  }
}

int32_t PlotStep() { return std::max<int32_t>(RawStep(), 1); }
// The floor of 1 keeps the pass counts from dividing by zero: a strokeStep of 12 gives 6 at ratio
// 2 but would give 0 at ratio 20.
int32_t PlotDesignStep() { return std::max<int32_t>(RawStep() / R(), 1); }

void PlotRectangle(PlotPt p, PlotPt e, int32_t w, bool solid) {
  const int32_t s = PlotDesignStep();
  PlotPt a = p, b{p.h + e.h, p.v}, c{p.h + e.h, p.v + e.v}, d{p.h, p.v + e.v};
  const int32_t eh = std::abs(e.h), ev = std::abs(e.v);
  if (eh <= 2 * w || ev <= 2 * w) solid = true;
  // Each outline closes in from both sides, so a fill needs half as many as there are steps
  // across. With s 5, a solid 100 by 60 takes 60 / 5 / 2 = 6 outlines and a border of 10 takes 2.
  // Corners move before drawing, so the first outline lies one step inside the edge.
  int32_t n = solid ? (std::min(eh, ev) / s) / 2 : w / s;
  n = std::max<int32_t>(n, 1);
  if (Check()) n = 1;
  for (int32_t i = 0; i < n && !Stopped(); ++i) {
    a = Moved(a, s, s);
    b = Moved(b, -s, s);
    c = Moved(c, -s, -s);
    d = Moved(d, s, -s);
    PlotQuad(a, b, c, d);
  }
}

void PlotLine(PlotPt p, PlotPt v, int32_t w, bool noCaps) {
  if (v.h == 0 && v.v == 0) return;
  // Turns the line round so that it runs towards higher h, or higher v when vertical; (100,50) by
  // (-80,0) becomes (20,50) by (80,0). The straight bands below need this, since they inset p by
  // adding and e by subtracting.
  if ((v.v == 0 && v.h < 0) || (v.h == 0 && v.v < 0) || (v.h != 0 && v.v != 0 && v.h < 0)) {
    p = PlotPt{p.h + v.h, p.v + v.v};
    v = PlotPt{-v.h, -v.v};
  }
  const PlotPt e{ClampPlotCoordinate(p.h + v.h), ClampPlotCoordinate(p.v + v.v)};
  const int32_t s = PlotDesignStep(), hw = w / 2;
  if (R() * w <= Pen()) {
    // With two corners at each end, the quad is one stroke out and back.
    PlotQuad(p, p, e, e);
    return;
  }
  if (!noCaps) {
    if (w > 20 / R()) {
      PlotRoundPad(p, w, 0);
      PlotRoundPad(e, w, 0);
    } else {
      PlotSquarePad(p, w, 0);
      PlotSquarePad(e, w, 0);
    }
  }
  const int32_t hpd = Hp() / R();
  const bool passes = R() * hw >= Pen() - 2;
  if (v.v == 0 || v.h == 0) {
    // A, B, C, D, and the way each moves towards the band's middle per pass.
    PlotPt c[4];
    int32_t mh[4], mv[4];
    if (v.v == 0) {
      // The outline lies half a pen inside the band, so that the ink ends at the band's edge.
      c[0] = {p.h + hpd, p.v + hw - hpd};
      c[1] = {e.h - hpd, p.v + hw - hpd};
      c[2] = {e.h - hpd, p.v - hw + hpd};
      c[3] = {p.h + hpd, p.v - hw + hpd};
    } else {
      c[0] = {p.h + hw - hpd, p.v + hpd};
      c[1] = {p.h + hw - hpd, e.v - hpd};
      c[2] = {p.h - hw + hpd, e.v - hpd};
      c[3] = {p.h - hw + hpd, p.v + hpd};
    }
    if (v.v == 0) {
      mh[0] = mh[3] = s, mh[1] = mh[2] = -s;
      mv[0] = mv[1] = -s, mv[2] = mv[3] = s;
    } else {
      mh[0] = mh[1] = -s, mh[2] = mh[3] = s;
      mv[0] = mv[3] = s, mv[1] = mv[2] = -s;
    }
    Quad(c);
    if (!passes || Check()) return;
    const int32_t n = hw / s;
    for (int32_t k = 0; k < n && !Stopped(); ++k) {
      for (int i = 0; i < 4; ++i) c[i] = Moved(c[i], mh[i], mv[i]);
      Quad(c);
    }
    return;
  }
  // An inclined band: its sides parallel to the line, its ends square to it.
  const float theta = float(PlotVectorAngle(v.h, v.v)) / 57.29583f;
  const float d = float(hw) - float(Hp()) / float(R());
  // The angle runs clockwise from up with v growing downwards, so (cos, sin) is the direction
  // square to the line. At 45 degrees a d of 10 gives (7, 7). The passes move only along this
  // direction, so the ends do not shorten.
  const int32_t dh = int32_t(std::lround(d * std::cos(theta)));
  const int32_t dv = int32_t(std::lround(d * std::sin(theta)));
  PlotPt a = Moved(p, -dh, -dv), b = Moved(e, -dh, -dv), c = Moved(e, dh, dv), dd = Moved(p, dh, dv);
  PlotQuad(a, b, c, dd);
  if (!passes) return;
  const int32_t n = Check() ? 0 : hw / s;
  const int32_t mh = int32_t(std::lround(float(s) * std::cos(theta)));
  const int32_t mv = int32_t(std::lround(float(s) * std::sin(theta)));
  for (int32_t i = 0; i <= n && !Stopped(); ++i) {
    a = Moved(a, mh, mv);
    b = Moved(b, mh, mv);
    c = Moved(c, -mh, -mv);
    dd = Moved(dd, -mh, -mv);
    PlotQuad(a, b, c, dd);
  }
}

void PlotSegment(PlotPt start, PlotPt end, int32_t width) {
  PlotLine(start, PlotPt{end.h - start.h, end.v - start.v}, width, false);
}

void PlotRoundPad(PlotPt centre, int32_t width, int32_t hole) {
  hole = PlotHoleDiameter(hole);
  // Radii are plot units. With R 1, width 60, hole 20, half pen 5 and step 8, r is 24 and inner
  // 15, so n is 1 and circles of 24 and 16 are drawn. Without a hole they are 24, 16, 8 and 0, the
  // last sent as 1.
  int32_t r = (width * R()) / 2 - Hp() - 1;
  int32_t inner = hole * R() == 0 ? 0 : (hole * R()) / 2 + Hp();
  if (r < inner) inner = r;
  int32_t n = std::max<int32_t>((r - inner) / PlotStep(), 1);
  if (Check()) n = 0;
  for (int32_t i = 0; i <= n && !Stopped(); ++i) {
    PlotCircle(centre, r);
    r = std::max<int32_t>(r - RawStep(), 0);
  }
}

void PlotSquarePad(PlotPt centre, int32_t width, int32_t hole) {
  hole = PlotHoleDiameter(hole);
  const int32_t s = PlotDesignStep(), x = centre.h, y = centre.v;
  const int32_t half = width / 2 - Hp() / R();
  int32_t holeR = hole == 0 ? 0 : hole / 2 + Hp() / R();
  if (half < holeR) holeR = half;
  PlotPt c[4] = {{x - half, y + half}, {x + half, y + half}, {x + half, y - half}, {x - half, y - half}};
  Quad(c);
  // Under checkPlot this return leaves out the hole's rings as well.
  if (Hp() >= half || Check()) return;
  // The extra pass carries a solid pad past its centre: from half 25 with step 8 the outlines lie
  // at 25, 17, 9, 1 and -7.
  const int32_t n = std::max<int32_t>((half - holeR) / s + 1, 1);
  for (int32_t i = 0; i < n && !Stopped(); ++i) {
    Inset(c, s, s);
    Quad(c);
  }
  if (hole > 0) PlotRoundPad(centre, width - Pen() / R(), hole);
}

void PlotRectPad(PlotPt centre, int32_t width, int32_t hole, int32_t halfLength, int16_t shape) {
  hole = PlotHoleDiameter(hole);
  const int32_t s = PlotDesignStep(), s3 = std::max<int32_t>(s / 3, 1), hpd = Hp() / R();
  const int32_t x = centre.h, y = centre.v;
  const int32_t a = width / 2 - hpd, b = halfLength - hpd, holeR = Pen() / R() + hole / 2;
  const bool across = shape == kRectPadHKind;  // the long side horizontal
  const int32_t ch = across ? b : a, cv = across ? a : b;
  PlotPt c[4] = {{x - ch, y + cv}, {x + ch, y + cv}, {x + ch, y - cv}, {x - ch, y - cv}};
  Quad(c);
  // Passes are counted along the long side, and the short side moves a third as far, so that it
  // does not close too early. With a 15, b 55, holeR 20 and s 9 there are 35 / 9 + 2 = 5 passes,
  // which leave half sides of 10 and 0.
  const int32_t more = (b - holeR) / s + 2;
  if (more > 0 && !Check()) {
    for (int32_t i = 0; i < more && !Stopped(); ++i) {
      Inset(c, across ? s : s3, across ? s3 : s);
      Quad(c);
    }
  }
  if (hole > 0) PlotRoundPad(centre, b, hole);
}

void PlotOblongPad(PlotPt centre, int32_t width, int32_t hole, int16_t shape) {
  hole = PlotHoleDiameter(hole);
  const int32_t x = centre.h, y = centre.v;
  const bool across = shape == kOvalPadHKind;  // the long side horizontal
  if (!PlotIsHpgl()) {
    const int32_t a = (width * R()) / 2 - Hp() / R(), full = width * R() - Hp();
    int32_t rh = across ? full : a, rv = across ? a : full;
    const int32_t dh = across ? RawStep() : RawStep() / 3, dv = across ? RawStep() / 3 : RawStep();
    PlotEllipseDMP(centre, rh, rv);
    const int32_t n = Check() ? 0 : (full - (Pen() / R() + (hole * R()) / 2)) / PlotStep();
    for (int32_t i = 0; n >= 0 && i <= n && !Stopped(); ++i) {
      rh -= dh;
      rv -= dv;
      PlotEllipseDMP(centre, rh, rv);
    }
    if (hole > 0) PlotRoundPad(centre, width - 6, hole);
    return;
  }
  PlotRoundPad(centre, width, hole);
  // Both the radius of the end arcs and the distance of their centres from the pad's centre, which
  // makes the pad about twice as long as wide. At ratio 1 with width 60, pen 10 and half pen 5,
  // off is 25 and rows 3, so each end gets four arcs, centred 25, 19, 13 and 7 out.
  const int32_t off = (width - Pen() / R()) / 2;
  // A pen of 4 mils or less would give no pitch between the rows.
  const int32_t pitch = std::max<int32_t>(Pen() - 4, 1);
  const int32_t rows = Check() ? 0 : ((R() * (width - Hp() / R())) / 2 - Pen() / R()) / pitch + 1;
  const int32_t t = std::max<int32_t>((Pen() - 4) / R(), 1);
  if (across) {
    // Horizontal rows always sweep +180, so under mirroring the two ends trade places instead: the
    // first loop draws the right end on the plotter either way.
    const int32_t k = gPlotterSettings.mirrored ? -1 : 1, o = k * off;
    for (int32_t i = 0; i <= rows && !Stopped(); ++i)
      PlotHalfCircleRow({x - o + i * k * t, y - off}, {x - o + i * k * t, y}, false, false);
    for (int32_t i = 0; i <= rows && !Stopped(); ++i)
      PlotHalfCircleRow({x + o - i * k * t, y + off}, {x + o - i * k * t, y}, false, true);
  } else {
    for (int32_t i = 0; i <= rows && !Stopped(); ++i)
      PlotHalfCircleRow({x - off, y - off + i * t}, {x, y - off + i * t}, true, false);
    for (int32_t i = 0; i <= rows && !Stopped(); ++i)
      PlotHalfCircleRow({x + off, y + off - i * t}, {x, y + off - i * t}, true, true);
  }
}

namespace {

// The cross of a gap pad: width gap, across the bounds and gap beyond them.
void GapCross(PlotPt centre, int32_t gap, const PlotRect& b) {
  PlotSegment({centre.h, b.top - gap}, {centre.h, b.bottom + gap}, gap);
  PlotSegment({b.left - gap, centre.v}, {b.right + gap, centre.v}, gap);
}

}  // namespace

void PlotRoundGapPad(PlotPt centre, int32_t width, int32_t hole, int32_t length, int32_t gap, const PlotRect& bounds) {
  // The length only picks the shape. An oblong is twice as long as the width it is given, so when
  // width is the long side it is halved: 100 by 50 becomes an oblong of width 50 lying across.
  if (width == length)
    PlotRoundPad(centre, width, hole);
  else if (length < width)
    PlotOblongPad(centre, width / 2, hole, 2);
  else
    PlotOblongPad(centre, width, hole, 3);
  GapCross(centre, gap, bounds);
}

void PlotSquareGapPad(PlotPt centre, int32_t width, int32_t hole, int32_t length, int32_t gap, const PlotRect& bounds) {
  // Unequal sides always use the vertical shape, so length runs along v even when it is the
  // shorter.
  if (width == length)
    PlotSquarePad(centre, width, hole);
  else
    PlotRectPad(centre, width, hole, length / 2, 6);
  GapCross(centre, gap, bounds);
}

void PlotCircleElement(PlotPt p, PlotPt e, int32_t w, bool filled) {
  // The extent's h alone sets the size, and the centre lies at +r from p both ways whatever the
  // extent's sign: p (100,200) with h 50 gives (125,225).
  const int32_t r = std::abs(e.h) / 2, s = PlotDesignStep();
  const PlotPt centre{p.h + r, p.v + r};
  int32_t radius = r * R();
  int32_t n = filled ? (std::min(std::abs(e.h), std::abs(e.v)) / s) / 2 : w / s;
  n = std::max<int32_t>(n, 1);
  if (Check()) n = 1;
  for (int32_t i = 0; i < n && !Stopped(); ++i) {
    PlotCircle(centre, radius);
    radius -= RawStep();
  }
}

void PlotHole(PlotPt centre, int32_t diameter) {
  const int32_t r = (R() * diameter) / 2;
  PlotCircle(centre, r);
  PlotCircle(centre, r - Hp() / R());
}

void PlotTarget(PlotPt centre, int32_t diameter) {
  // The arms reach 0.7 of the diameter from the centre, so for 100 they pass the circle by 20.
  const int32_t r = (R() * diameter) / 2, t = diameter * 7 / 10;
  PlotCircle(centre, r);
  PlotCircle(centre, r - Hp());
  PlotLine({centre.h - t, centre.v}, {2 * t, 0}, Hp(), false);
  PlotLine({centre.h, centre.v - t}, {0, 2 * t}, Hp(), false);
}

void PlotVia(const TieRecord& tie, int16_t layer, const DesignElement (*viaStacks)[32]) {
  if (tie.kind == kTiePin || !BitTst(tie.viaFlags, 7)) return;
  // Checked before indexing: 16 stacks of 32 layers, with layers counted from 1. A tie outside
  // them is skipped silently.
  if (tie.viaStack < 0 || tie.viaStack >= 16 || layer < 1 || layer > 32) return;
  const DesignElement& pad = viaStacks[tie.viaStack][layer - 1];
  if (pad.kind <= kNoElementKind) return;
  // With the hole as wide as the pad, PlotRoundPad finds no room between its radii and falls back
  // to its minimum of two circles.
  PlotRoundPad(OffsetPlotPoint(tie.point), pad.param[0], pad.param[0]);
}
