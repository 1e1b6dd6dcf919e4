#include "board/outputs/penplot/PlotCurves.h"

#include <algorithm>
#include <cstdlib>

#include "board/outputs/penplot/PlotShapes.h"
#include "board/outputs/penplot/PlotterSettings.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/settings/BuiltInTables.h"

namespace {

int32_t R() { return PlotRatio(); }
int32_t Hp() { return gPlotterSettings.halfPenWidth; }
bool Stopped() { return gPlotOutputFailed; }

// radius x sin(angle) and radius x cos(angle) from the integer sine table
// (x 1000, truncated toward zero), for radii beyond 16 bits as well.
int32_t SineOf(int32_t radius, int32_t angle) {
  angle %= 360;
  if (angle < 0) angle += 360;
  int32_t sine;
  if (angle <= 90)
    sine = gSineTable[angle];
  else if (angle <= 180)
    sine = gSineTable[180 - angle];
  else if (angle <= 270)
    sine = -gSineTable[angle - 180];
  else
    sine = -gSineTable[360 - angle];
  return int32_t(int64_t(radius) * sine / 1000);
}

int32_t CosineOf(int32_t radius, int32_t angle) { return SineOf(radius, angle + 90); }

// The ellipse an arc is drawn on, in plot units: its centre and radii, the
// rectangle already inset by half the pen so that the pen's edge lies on it.
struct ArcFrame {
  PlotPt centre;
  int32_t hr;
  int32_t vr;
};

// The point at angle with the given inset from the ellipse (ArcPoint).
PlotPt ArcPoint(int32_t angle, const ArcFrame& f, int32_t inset) {
  return PlotPt{f.centre.h + SineOf(f.hr - inset, angle), f.centre.v - CosineOf(f.vr - inset, angle)};
}

// The chord of the arc by its size: finer on larger arcs.
int32_t ChordAngle(int32_t size) {
  if (size > 5000) return 4;
  if (size > 2000) return 8;
  if (size > 1000) return 10;
  if (size > 500) return 12;
  if (size > 200) return 14;
  if (size > 150) return 16;
  return 24;
}

// The direction, per quadrant of the wedge, in which its first and its last
// outer point move to the inside of the wedge.
constexpr int32_t kWedgeFirst[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
constexpr int32_t kWedgeLast[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};

// One piece of an arc within a quadrant (a..b, whole degrees, in one
// quadrant q): passes inwards from the ellipse, one step apart; a ring has
// as many as its width holds, a wedge narrows until it closes.
void PlotArcQuadrant(const ArcFrame& f, int32_t a, int32_t b, int32_t width, int32_t s, bool filled, int32_t q,
                     PlotPt* last, bool* haveLast) {
  const int32_t size = std::max(f.hr, f.vr);
  const int32_t chord = ChordAngle(size);
  const PlotPt first = ArcPoint(a, f, 0);
  if (!*haveLast || *last != first) PlotArcMove(first);
  int32_t middle = 0;
  if (filled) {
    PlotPt mid = ArcPoint(a + (b - a) / 2, f, 0);
    middle = PlotVectorAngle(mid.h - f.centre.h, mid.v - f.centre.v);
  }
  int32_t inset = 0;
  for (int32_t pass = 1; a <= b && inset <= size / 2 && !Stopped(); ++pass) {
    for (int32_t angle = a; angle < b && !Stopped(); angle += chord) PlotArcDraw(ArcPoint(angle, f, inset));
    *last = ArcPoint(b, f, inset);
    *haveLast = true;
    PlotArcDraw(*last);
    if (!filled) {
      if ((width * R() - Hp()) / s < pass + 1) break;
      PlotArcMove(ArcPoint(a, f, inset + s));
      inset += s;
      continue;
    }
    PlotArcDraw(PlotPt{f.centre.h + SineOf(inset, middle), f.centre.v - CosineOf(inset, middle)});
    if (pass == 1) {
      PlotArcDraw(first);
      PlotArcMove(f.centre);
    }
    PlotPt p = ArcPoint(a, f, inset), l = ArcPoint(b, f, inset);
    p = PlotPt{p.h + kWedgeFirst[q][0] * s, p.v + kWedgeFirst[q][1] * s};
    l = PlotPt{l.h + kWedgeLast[q][0] * s, l.v + kWedgeLast[q][1] * s};
    a = PlotVectorAngle(p.h - f.centre.h, p.v - f.centre.v);
    b = PlotVectorAngle(l.h - f.centre.h, l.v - f.centre.v);
    if (q == 3 && a < 90 && b > 270) break;
    inset += s;
  }
}

}  // namespace

void PlotArc(const PlotRect& rect, int32_t start, int32_t arc, int32_t width, bool filled) {
  // The rectangle in plot units, inset by half the pen; a rectangle narrower
  // than the pen keeps its centre and draws as a point.
  const int32_t w = (rect.right - rect.left) * R(), h = (rect.bottom - rect.top) * R();
  ArcFrame f;
  f.centre = PlotPt{rect.left * R() + w / 2, rect.top * R() + h / 2};
  f.hr = std::max<int32_t>(w / 2 - Hp(), 0);
  f.vr = std::max<int32_t>(h / 2 - Hp(), 0);
  const int32_t s = PlotStep();
  start = ((start % 360) + 360) % 360;
  if (arc < 0) {
    arc = (-arc) % 360;
    start = (((start - arc) % 360) + 360) % 360;
  }
  const int32_t end = start + arc;
  PlotPt last{0, 0};
  bool haveLast = false;
  for (int32_t at = start; at < end && !Stopped();) {
    const int32_t next = std::min((at / 90 + 1) * 90, end);
    int32_t a = at, b = next;
    while (a >= 360) a -= 360, b -= 360;
    PlotArcQuadrant(f, a, b, width, s, filled, a / 90, &last, &haveLast);
    at = next;
  }
}

void PlotArcElement(const PlotRect& bounds, int32_t startAngle, int32_t arcAngle, int32_t width, bool filled) {
  PlotArc(bounds, startAngle, arcAngle, width, filled);
}

void PlotEllipseElement(PlotPt p, PlotPt e, PlotPt far, int32_t width, bool filled) {
  const PlotRect rect{std::min(p.v, far.v), std::min(p.h, far.h), std::max(p.v, far.v), std::max(p.h, far.h)};
  const int32_t across = rect.right - rect.left, down = rect.bottom - rect.top;
  if (across < 5) filled = true;
  if (filled && std::abs(across - down) < 2 * R())
    PlotCircleElement(p, e, width, filled);
  else
    PlotArc(rect, 0, 360, width, filled);
}

void PlotThermalRing(const PlotRect& bounds, int32_t gap) {
  for (int32_t start : {15, 105, 195, 285}) {
    if (Stopped()) return;
    PlotArc(bounds, start, 60, gap, false);
  }
}

void PlotRectThermal(PlotPt c, int32_t g, const PlotRect& b) {
  const int32_t x = c.h, y = c.v;
  const PlotPt segments[8][2] = {
      {{x + g, b.top}, {b.right - g, b.top}},
      {{b.right - g, b.top}, {b.right - g, y - 2 * g}},
      {{b.right - g, y + g}, {b.right - g, b.bottom - g}},
      {{b.right - g, b.bottom - g}, {x + g, b.bottom - g}},
      {{x - 2 * g, b.top}, {b.left, b.top}},
      {{b.left, b.top}, {b.left, y - 2 * g}},
      {{b.left, y + g}, {b.left, b.bottom - g}},
      {{b.left, b.bottom - g}, {x - 2 * g, b.bottom - g}},
  };
  for (const auto& segment : segments) {
    if (Stopped()) return;
    PlotSegment(segment[0], segment[1], g);
  }
}

namespace {

int32_t Sign(int32_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// The Toolbox point mapping from one rectangle onto another.
int32_t MapCoordinate(int32_t value, int32_t fromLow, int32_t fromHigh, int32_t toLow, int32_t toHigh) {
  return int32_t(int64_t(value - fromLow) * (toHigh - toLow) / (fromHigh - fromLow) + toLow);
}

// A triangle's far point from its corner is snapped to 45 degrees, or onto
// an axis when it lies within a third of one.
void SnapTriangleVector(int32_t* dx, int32_t* dy) {
  if (*dx == 0 || *dy == 0) return;
  const int32_t ax = std::abs(*dx), ay = std::abs(*dy);
  if (ax < ay)
    *dx = ay / ax < 3 ? Sign(*dx) * ay : 0;
  else
    *dy = ax / ay < 3 ? Sign(*dy) * ax : 0;
}

// The two corners of the outline besides (x, y), by the triangle's case.
void TriangleCorners(int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t c[4]) {
  if (dy == 0) {
    c[0] = x + dx, c[1] = y + dx, c[2] = x + dx, c[3] = y - dx;
  } else if (dx == 0) {
    c[0] = x - dy, c[1] = y + dy, c[2] = x + dy, c[3] = y + dy;
  } else if (Sign(dx) == Sign(dy)) {
    c[0] = x, c[1] = y + 2 * dy, c[2] = x + 2 * dy, c[3] = y;
  } else {
    c[0] = x + 2 * dx, c[1] = y, c[2] = x, c[3] = y - 2 * dx;
  }
}

}  // namespace

void PlotTriangle(PlotPt p, PlotPt far, const PlotRect& b, int32_t width, bool filled) {
  const int32_t grow = width / 2;
  if (b.right > b.left && b.bottom > b.top && grow > 0) {
    auto map = [&](PlotPt q) {
      return PlotPt{MapCoordinate(q.h, b.left, b.right, b.left - grow, b.right + grow),
                    MapCoordinate(q.v, b.top, b.bottom, b.top - grow, b.bottom + grow)};
    };
    p = map(p);
    far = map(far);
  }
  int32_t x = R() * p.h, y = R() * p.v;
  int32_t dx = R() * far.h - x, dy = R() * far.v - y;
  SnapTriangleVector(&dx, &dy);
  const int32_t step = PlotStep();
  const int32_t passes =
      filled ? std::max(std::abs(dx), std::abs(dy)) / (2 * step) + 1 : std::max<int32_t>(R() * width / step, 1);
  for (int32_t i = 0; i < passes && !Stopped(); ++i) {
    int32_t corners[4];
    TriangleCorners(x, y, dx, dy, corners);
    const PlotPt outline[4] = {{x, y}, {corners[0], corners[1]}, {corners[2], corners[3]}, {x, y}};
    PlotQuadPlotUnits(outline, false);
    const int32_t sx = Sign(dx), sy = Sign(dy);
    if (dy != 0) y += sy * step, dy -= sy * 2 * step;
    if (dx != 0) x += sx * step, dx -= sx * 2 * step;
  }
}
