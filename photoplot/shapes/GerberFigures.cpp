/*
 * Draws rectangles, triangles and arcs by stroking them with a pen, each stroke one step further
 * in, until the frame width or the middle is reached; only the region rectangle is written as a
 * single contour. Rectangles and triangles go out as four-point outlines through Corners. Arcs are
 * cut at the quadrant boundaries and written as chords, with ArcState carrying the last point and
 * column from one quadrant to the next. gPenHalf and gPenStep must suit the selected aperture
 * before a call, and the stroke loops stop once gPlotOutputFailed is set.
 */
#include "photoplot/shapes/GerberFigures.h"

#include <algorithm>
#include <cstdlib>

#include "board/database/files/DocumentHandlers.h"
#include "board/database/records/ShellHooks.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/settings/BuiltInTables.h"
#include "photoplot/gerber/GerberShapes.h"
#include "photoplot/gerber/GerberStream.h"
#include "platform/draw/Geometry.h"

namespace {

int16_t Clamp(int32_t v) { return int16_t(std::clamp<int32_t>(v, -kGerberCoordinateLimit, kGerberCoordinateLimit)); }
// Takes h first, although Point stores v first.
Point Pt(int32_t h, int32_t v) { return Point{Clamp(v), Clamp(h)}; }
int32_t Sign(int32_t v) { return v < 0 ? -1 : 1; }

// Four corners as (h, v) pairs, written as one closed outline.
struct Corners {
  int32_t h[4], v[4];
  void Write() const { WriteGerberOutline(Pt(h[0], v[0]), Pt(h[1], v[1]), Pt(h[2], v[2]), Pt(h[3], v[3])); }
};

Corners RectangleCorners(Point corner, Point delta) {
  return Corners{{corner.h, corner.h + delta.h, corner.h + delta.h, corner.h},
                 {corner.v, corner.v, corner.v + delta.v, corner.v + delta.v}};
}

// One arc being written: the rectangle relative to its top-left corner (the
// offset added back to each point), its centre, the last point written and
// the arc's own column count.
struct ArcState {
  Rect rect;
  Point centre;
  int32_t offsetH, offsetV;
  Point last;
  int16_t column;
};

// The point at an angle on the ellipse inset from the rectangle's.
Point ArcPointAtAngle(const ArcState& s, int32_t angle, int32_t quadrant, int32_t inset) {
  int16_t rh = int16_t(s.rect.right - s.centre.h - inset);
  int16_t rv = int16_t(s.rect.bottom - s.centre.v - inset);
  int16_t dh = 0, dv = 0;
  // The trigonometry starts at 3 o'clock and arc angles at 12, hence the 90 degrees. Quadrants 2
  // and 3 take the opposite direction and subtract it, which keeps the argument within -90..90. An
  // angle in quadrant 3 that has wrapped to a small value belongs to the first branch: 0 gives
  // -90, the top.
  if (quadrant == 0 || quadrant == 1 || (quadrant == 3 && angle < 90)) {
    IntCosine(rh, angle - 90, &dh);
    IntSine(rv, angle - 90, &dv);
    return Point{int16_t(s.centre.v + dv), int16_t(s.centre.h + dh)};
  }
  IntCosine(rh, angle - 270, &dh);
  IntSine(rv, angle - 270, &dv);
  return Point{int16_t(s.centre.v - dv), int16_t(s.centre.h - dh)};
}

void WriteArcPoint(ArcState& s, Point p, bool draw) {
  WriteCountedPoint(Pt(p.h + s.offsetH, p.v + s.offsetV), draw, &s.column);
}

int16_t AngleIn(const Rect& r, Point p) {
  int16_t a = 0;
  PtToAngle(&r, p, &a);
  return a;
}

void WriteArcQuadrant(bool filled, ArcState& s, int32_t a0, int32_t a1, int16_t width, int16_t step) {
  int32_t rh = s.rect.right - s.centre.h, rv = s.rect.bottom - s.centre.v;
  int32_t radius = std::max(rh, rv);
  int16_t chord = ArcChordAngle(radius);
  a0 %= 360;
  int32_t inset = 0;
  // Strokes of a frame: width 20, gPenHalf 5 and step 4 give 15 / 4 = 3, at insets 0, 4 and 8. One
  // stroke is written even when this is 0.
  int32_t passes = (width - gPenHalf) / step;
  int32_t pass = 1;
  const int32_t q = a0 / 90;
  Point first = ArcPointAtAngle(s, a0, q, 0);
  Point end = ArcPointAtAngle(s, a1, q, 0);
  if (first.h != s.last.h || first.v != s.last.v) WriteArcPoint(s, first, false);
  Rect square{int16_t(s.centre.v - radius), int16_t(s.centre.h - radius), int16_t(s.centre.v + radius),
              int16_t(s.centre.h + radius)};
  // Measured in a square, so that mid is the direction from the centre even on a flattened
  // ellipse; a0 and a1 are measured in s.rect instead.
  int32_t mid = AngleIn(square, ArcPointAtAngle(s, (a1 - a0) / 2 + a0, q, 0));
  // The inward direction of the sector's ends, by quadrant.
  static const int32_t kFirstH[4] = {1, -1, -1, 1}, kFirstV[4] = {1, 1, -1, -1};
  while (a0 <= a1 && inset <= radius / 2 && !gPlotOutputFailed) {
    for (int32_t a = a0; a < a1 && !gPlotOutputFailed; a += chord)
      WriteArcPoint(s, ArcPointAtAngle(s, a, q, inset), true);
    s.last = ArcPointAtAngle(s, a1, q, inset);
    WriteArcPoint(s, s.last, true);
    if (!filled) {
      inset += step;
      if (++pass > passes) break;
      WriteArcPoint(s, ArcPointAtAngle(s, a0, q, inset), false);
      continue;
    }
    // The sector's inner end, at the middle angle.
    int16_t ih = 0, iv = 0;
    IntCosine(int16_t(inset), mid - 90, &ih);
    IntSine(int16_t(inset), mid - 90, &iv);
    WriteArcPoint(s, Point{int16_t(s.centre.v + iv), int16_t(s.centre.h + ih)}, true);
    // At inset 0 the inner end is the centre itself. The first stroke then closes the sector along
    // its starting edge and goes back to the centre with the pen up.
    if (inset == 0) {
      WriteArcPoint(s, first, true);
      WriteArcPoint(s, s.centre, false);
    }
    inset += step;
    // Both ends move one step into the sector and their angles are measured again, so the strokes
    // close in from the straight edges until the start passes the end.
    first.h = int16_t(first.h + kFirstH[q] * step), first.v = int16_t(first.v + kFirstV[q] * step);
    end.h = int16_t(end.h - kFirstH[q] * step), end.v = int16_t(end.v - kFirstV[q] * step);
    a0 = AngleIn(s.rect, first);
    a1 = AngleIn(s.rect, end);
    // A start pushed past 12 o'clock reads as a small angle and would still compare below the end,
    // so the loop has to stop here.
    if (q == 3 && a0 < 90 && a1 > 270) break;
  }
}

}  // namespace

void PaintRectangle(Point corner, Point delta, int16_t width, bool filled) {
  int32_t ah = std::abs(delta.h), av = std::abs(delta.v);
  if (ah <= 2 * width || av <= 2 * width) filled = true;
  // Filled, 100 by 60 with step 5 takes 60 / 5 / 2 = 6 outlines, at insets 5 to 30. A frame of
  // width 10 with step 4 takes 10 / 5 = 2.
  int32_t n = filled ? std::min(ah, av) / gPenStep / 2 : width / (gPenStep + 1);
  n = std::max<int32_t>(n, 1);
  Corners c = RectangleCorners(corner, delta);
  const int32_t sh = Sign(delta.h) * gPenStep, sv = Sign(delta.v) * gPenStep;
  const int32_t mh[4] = {1, -1, -1, 1}, mv[4] = {1, 1, -1, -1};
  for (int32_t i = 0; i < n && !gPlotOutputFailed; ++i) {
    for (int k = 0; k < 4; ++k) c.h[k] += mh[k] * sh, c.v[k] += mv[k] * sv;
    c.Write();
  }
}

void WriteRegionRectangle(Point corner, Point delta) {
  if (!gRS274XOutput) return;
  PutGerberText("G36*");
  RectangleCorners(corner, delta).Write();
  PutGerberText("G37*");
  PutGerberText("\r\n");
}

void PaintTriangle(Point p, Point q, int16_t width, bool filled) {
  int32_t dh = q.h - p.h, dv = q.v - p.v;
  const int32_t sh = Sign(dh), sv = Sign(dv);
  const int32_t ah = std::abs(dh), av = std::abs(dv);
  // The quotients are whole numbers: 10 by 29 gives 2 and snaps to the diagonal, 10 by 30 gives 3
  // and snaps to the axis.
  if (dh != 0 && dv != 0) {
    // Snapped to the axis or the diagonal nearest the direction.
    if (ah < av)
      dh = av / ah > 2 ? 0 : sh * av;
    else
      dv = ah / av > 2 ? 0 : sv * ah;
  }
  int32_t n =
      filled ? std::max(ah, av) / (2 * gPenStep) + ((ah <= width && av <= width) ? 0 : 1) : width / (gPenStep + 1);
  n = std::max<int32_t>(n, 1);
  int32_t h = p.h, v = p.v;
  const int32_t step = gPenStep;
  // The apex moves in by one step and the length drops by two, so the base moves in by one step as
  // well.
  auto shrink = [step](int32_t& d) { d = d > 0 ? d - 2 * step : d + 2 * step; };
  for (int32_t i = 0; i < n && !gPlotOutputFailed; ++i) {
    Corners c{};
    if (dv == 0) {
      c = Corners{{h, h + dh, h + dh, h}, {v, v + dh, v - dh, v}};
      c.Write();
      h += sh * step;
      shrink(dh);
    } else if (dh == 0) {
      c = Corners{{h, h - dv, h + dv, h}, {v, v + dv, v + dv, v}};
      c.Write();
      v += sv * step;
      shrink(dv);
    } else {
      // On a diagonal the right angle sits at the apex, with legs twice the snapped delta. The
      // signs add up to nonzero only when h and v run the same way.
      if (sh + sv != 0)
        c = Corners{{h, h, h + 2 * dv, h}, {v, v + 2 * dv, v, v}};
      else
        c = Corners{{h, h + 2 * dh, h, h}, {v, v, v - 2 * dh, v}};
      c.Write();
      h += sh * step, v += sv * step;
      shrink(dh);
      shrink(dv);
    }
  }
}

Point RectCentre(const Rect& r) { return Point{int16_t((r.top + r.bottom) / 2), int16_t((r.left + r.right) / 2)}; }

int16_t ArcChordAngle(int32_t radius) {
  if (radius > 5000) return 4;
  if (radius > 2000) return 8;
  if (radius > 1000) return 10;
  if (radius > 500) return 12;
  if (radius > 200) return 14;
  if (radius > 150) return 16;
  return 24;
}

void WriteGerberArc(Rect rect, int16_t start, int16_t arc, int16_t width, bool filled) {
  ArcState s{};
  s.offsetH = rect.left, s.offsetV = rect.top;
  s.rect = Rect{0, 0, int16_t(rect.bottom - rect.top), int16_t(rect.right - rect.left)};
  int16_t inset = gPenHalf;
  s.rect.top = int16_t(s.rect.top + inset), s.rect.left = int16_t(s.rect.left + inset);
  s.rect.bottom = int16_t(s.rect.bottom - inset), s.rect.right = int16_t(s.rect.right - inset);
  if (s.rect.bottom <= s.rect.top || s.rect.right <= s.rect.left) {
    LogSessionMessageC("BadArc...Plotting ignored.. ", 0);
    LogSessionPoint(Point{rect.top, rect.left}, 0);
    LogSessionPoint(Point{rect.bottom, rect.right}, 0);
    return;
  }
  const int16_t step = std::max<int16_t>(gPenStep, 1);
  int32_t a = ((start % 360) + 360) % 360;
  int32_t sweep = arc;
  // A negative arc becomes the positive one that ends at its start: 90 with -90 turns into start 0
  // and sweep 90.
  if (sweep < 0) {
    sweep = (-sweep) % 360;
    a = ((a - sweep) % 360 + 360) % 360;
  }
  s.centre = RectCentre(s.rect);
  // Lies off the arc, so the first quadrant begins with a pen-up move.
  s.last = Point{-32767, -32767};
  s.column = 0;
  const int32_t e = a + sweep;
  while (a < e && !gPlotOutputFailed) {
    // Start 270 with sweep 180 gives 270..360 and then 360..450; the second end is passed as 90,
    // and WriteArcQuadrant reduces the start to 0.
    int32_t next = std::min<int32_t>((a / 90 + 1) * 90, e);
    WriteArcQuadrant(filled, s, a, next > 360 ? next - 360 : next, width, step);
    a = next;
  }
  // The points above carry both coordinates without the terse bookkeeping.
  ResetGerberModalXY();
}

void WriteArcElement(const Rect& bounds, int16_t start, int16_t arc, int16_t width, bool filled) {
  Rect copy = bounds;
  WriteGerberArc(copy, start, arc, width, filled);
}
