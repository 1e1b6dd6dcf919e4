/*
 * Turns a sheet into straight pen strokes and collects them as plotter command text.
 * SheetPlotCommands fills a PlotState, makes it current through gPlot, installs the drawing
 * procedures in a small offscreen port and walks the sheet once for each pen. The procedures take
 * pen and font from the current port, convert points with ToPlot and pass their strokes to MovePen
 * and DrawPen, which append to the state's text. Bus segments and junction dots skip the port and
 * use the same stroke helpers. PlotSheet writes the text to a file only after it is complete.
 */
#include "schematic/editor/outputs/SheetPenPlot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/core/SafeWrite.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Alerts.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/editor/drawing/ElementDrawing.h"
#include "schematic/editor/drawing/SheetDrawing.h"
#include "suite/drawing/StrokeText.h"
#include "suite/plot/PlotChannel.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Starting value of the pen positions, far from real coordinates, so that the first stroke counts
// as a long move and writes its start point.
constexpr int64_t kNoPoint = -99999999;
// A text with this flag is plotted with its characters stacked one line below
// the other.
constexpr uint16_t kTextFlagVertical = kTextFlagRotated270;
// Moves shorter than this both ways may keep the pen down.
constexpr int64_t kShortMove = 15;

struct PlotPoint {
  double x, y;  // plot units, y down as on the sheet
};

// The state of one plot: its commands, pen and points.
struct PlotState {
  std::string out;
  bool hpgl = true;
  // Plot units per sheet point; the offsets below are in plot units and are subtracted after
  // scaling.
  double factor = kPlotUnitsPerPoint;
  int32_t offsetX = 0, offsetY = 0;
  bool penDown = true;  // so that the first lift is written
  // Switched off while a text is plotted, so that gaps inside and between letters are not inked.
  bool shortMoves = true;
  // cur is where the next stroke begins, and last is the coordinate last written to the commands.
  // When they differ, the pen must travel before it can draw.
  int64_t curX = kNoPoint, curY = kNoPoint, lastX = kNoPoint, lastY = kNoPoint;
  bool verticalText = false;  // the text being drawn stacks its characters
};

PlotState* gPlot = nullptr;

// ---- Commands ------------------------------------------------------------------------------

// HP-GL user units are 1/500 inch: each value halved, an odd one with ".5".
std::string HalfUnits(int64_t v) {
  // The sign is written apart from the digits because -1 / 2 is 0 and would lose its minus. So 7
  // becomes 3.5 and -1 becomes -0.5.
  std::string s = v < 0 ? "-" : "";
  int64_t a = v < 0 ? -v : v;
  s += std::to_string(a / 2);
  if (a % 2) s += ".5";
  return s;
}

void PenUp(PlotState* p) {
  // A pen that is already up writes nothing, so callers may lift it freely without filling the
  // file with repeats.
  if (!p->penDown) return;
  p->out += p->hpgl ? "PU;" : "U ";
  p->penDown = false;
}

void PenDown(PlotState* p) {
  if (p->penDown) return;
  p->out += p->hpgl ? "PD;" : "D ";
  p->penDown = true;
}

void Goto(PlotState* p, int64_t x, int64_t y) {
  // DM/PL takes whole plot units with y negated. HP-GL keeps the sheet's downward y, because the
  // IP corners from Initialisation run from a high y to a low one.
  if (p->hpgl)
    p->out += "PA" + HalfUnits(x) + "," + HalfUnits(y) + ";";
  else
    p->out += std::to_string(x) + "," + std::to_string(-y) + ",";
  p->lastX = x;
  p->lastY = y;
}

// Only notes the rounded start of the next stroke. Nothing is written until DrawPen, so a move
// that no stroke follows leaves no command.
void MovePen(PlotState* p, PlotPoint a) {
  p->curX = std::llround(a.x);
  p->curY = std::llround(a.y);
}

void DrawPen(PlotState* p, PlotPoint b) {
  const int64_t x = std::llround(b.x), y = std::llround(b.y);
  // The comparison is made after rounding, so a stroke from 10.2 to 10.4 is a dot at 10.
  if (x == p->curX && y == p->curY) {
    // A dot: the pen touches the paper once.
    PenUp(p);
    Goto(p, x, y);
    PenDown(p);
    PenUp(p);
    return;
  }
  if (p->curX != p->lastX || p->curY != p->lastY) {
    // With the last point at 100,100 and a new start at 110,105 the distances are 10 and 5, so a
    // lowered pen stays down and inks the small link. A start at 120,100 is 20 away and lifts the
    // pen.
    const bool near = std::llabs(p->curX - p->lastX) < kShortMove && std::llabs(p->curY - p->lastY) < kShortMove;
    if (!(p->shortMoves && near && p->penDown)) PenUp(p);
    Goto(p, p->curX, p->curY);
  }
  PenDown(p);
  Goto(p, x, y);
  p->curX = x;
  p->curY = y;
}

void Polyline(PlotState* p, const std::vector<PlotPoint>& points, bool closed) {
  if (points.empty()) return;
  MovePen(p, points[0]);
  // A single point is drawn to itself, which DrawPen turns into a dot.
  if (points.size() == 1) {
    DrawPen(p, points[0]);
    return;
  }
  for (size_t i = 1; i < points.size(); ++i) DrawPen(p, points[i]);
  if (closed) DrawPen(p, points[0]);
}

// ---- Geometry ------------------------------------------------------------------------------

PlotPoint ToPlot(double h, double v) {
  // At 100 % a point at h 72 is 1000 plot units, one inch; an offset of 250 moves it to 750.
  return PlotPoint{gPlot->factor * h - gPlot->offsetX, gPlot->factor * v - gPlot->offsetY};
}

// The strokes and their spacing for a line width in points.
void WidthRule(int16_t width, int32_t* n, double* step) {
  // From 100 % up, strokes stay one unscaled point apart, about 13.9 units, and their number
  // grows: width 2 at 200 % takes 4 strokes. Below 100 % the number stays at the width and the
  // spacing shrinks: width 2 at 50 % takes 2 strokes about 6.9 units apart.
  if (gPlot->factor >= kPlotUnitsPerPoint) {
    *n = width <= 1 ? 1 : int32_t(std::lround(gPlot->factor / kPlotUnitsPerPoint * width));
    *step = kPlotUnitsPerPoint;
  } else {
    *n = std::max<int32_t>(width, 1);
    *step = gPlot->factor;
  }
  *n = std::max<int32_t>(*n, 1);
}

// The sign tells which way the path o, a, b turns; zero means that the three points lie on one
// line.
double Cross(PlotPoint o, PlotPoint a, PlotPoint b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Builds the hull as a monotone chain: the points are sorted by x and then y, one side is gathered
// going forward and the other coming back. Points that do not turn the right way, including those
// on a straight edge, are dropped. The list must not be empty, since the return walk starts from
// size minus one; WideLine passes eight corners.
std::vector<PlotPoint> ConvexHull(std::vector<PlotPoint> pts) {
  std::sort(pts.begin(), pts.end(), [](PlotPoint a, PlotPoint b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  std::vector<PlotPoint> hull(2 * pts.size());
  size_t k = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && Cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  // t keeps the return walk from removing points of the side that is already finished.
  for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && Cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) --k;
    hull[k++] = pts[i - 1];
  }
  // The return walk ends on the starting point again. That repeat is cut off, since Polyline
  // closes the outline itself.
  hull.resize(k > 1 ? k - 1 : k);
  return hull;
}

// A line of the width: the outlines of what a square pen sweeps along it,
// shrinking one step at a time, and the middle line when the count is odd.
void WideLine(PlotPoint a, PlotPoint b, int16_t width) {
  int32_t n;
  double step;
  WidthRule(width, &n, &step);
  // t is the distance between the outermost strokes. Width 1 gives 0, so the loop is skipped and
  // only the middle line is drawn. Width 2 at 100 % gives about 13.9, which makes one outline and
  // no middle line.
  const double t = (n - 1) * step;
  const double half = std::round(t / 2);
  for (int32_t i = 0; i * step < half; ++i) {
    // Outline i starts i steps in from the pen's top left corner and loses a step on both sides.
    // The pen hangs to the right of and below the line's points, as a QuickDraw pen does.
    const double o = i * step, side = t - 2 * i * step;
    std::vector<PlotPoint> corners;
    for (PlotPoint q : {a, b})
      for (double dx : {0.0, side})
        for (double dy : {0.0, side}) corners.push_back({q.x + o + dx, q.y + o + dy});
    Polyline(gPlot, ConvexHull(corners), true);
  }
  if (n % 2) {
    MovePen(gPlot, {a.x + half, a.y + half});
    DrawPen(gPlot, {b.x + half, b.y + half});
  }
}

// Rows every 13 plot units across the polygon, in alternating directions.
void Hatch(const std::vector<PlotPoint>& poly) {
  if (poly.size() < 3) return;
  double top = poly[0].y, bottom = poly[0].y;
  for (PlotPoint q : poly) {
    top = std::min(top, q.y);
    bottom = std::max(bottom, q.y);
  }
  // The row step is below kShortMove, so where the polygon's edge shifts by less than 15 units
  // between rows, the pen stays down and hatches in one zigzag.
  const double rowStep = 13.0;
  bool forward = true;
  // The first row lies half a step, 6.5 units, below the top, so it does not run along the topmost
  // edge.
  for (double y = top + rowStep / 2; y < bottom; y += rowStep) {
    std::vector<double> xs;
    for (size_t i = 0; i < poly.size(); ++i) {
      PlotPoint p = poly[i], q = poly[(i + 1) % poly.size()];
      // Each edge includes its upper end and excludes its lower one, so a corner lying on a row is
      // not counted twice where the outline passes through it, and the crossings come in pairs.
      // Horizontal edges fail both tests, which also keeps the division from meeting a zero
      // height.
      if ((p.y <= y && q.y > y) || (q.y <= y && p.y > y)) xs.push_back(p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y));
    }
    std::sort(xs.begin(), xs.end());
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
      // Backward rows take the pairs from the right. With four crossings, k 0 uses pair 2 and k 2
      // uses pair 0, and the swap below turns each stroke round.
      size_t i = forward ? k : xs.size() - 2 - k;
      double x0 = xs[i], x1 = xs[i + 1];
      if (!forward) std::swap(x0, x1);
      MovePen(gPlot, {x0, y});
      DrawPen(gPlot, {x1, y});
    }
    forward = !forward;
  }
}

// The radius is in plot units, so a curve gets finer chords as the plot grows. Each step divides
// 90 evenly, so a quarter circle ends on a full step.
int32_t AngleStep(double radius) {
  if (radius > 8000) return 2;
  if (radius > 5000) return 3;
  if (radius > 2000) return 5;
  if (radius > 1000) return 6;
  if (radius > 500) return 9;
  if (radius > 200) return 10;
  if (radius > 150) return 15;
  if (radius > 75) return 18;
  return 30;
}

// The points of an elliptical arc (QuickDraw angles: clockwise from 12 o'clock).
std::vector<PlotPoint> ArcPoints(PlotPoint c, double rx, double ry, int32_t start, int32_t arc) {
  std::vector<PlotPoint> pts;
  // A sweep beyond a full turn is cut to 360, and a negative arc runs counterclockwise.
  const int32_t sweep = std::min(std::abs(arc), 360), dir = arc < 0 ? -1 : 1;
  const int32_t step = AngleStep(std::max(rx, ry));
  for (int32_t a = 0;; a += step) {
    // The last point is held to the end of the arc: 100 degrees in steps of 30 gives 0, 30, 60, 90
    // and 100. An arc of 0 gives a single point.
    const int32_t at = std::min(a, sweep);
    const double r = (start + dir * at) * kPi / 180.0;
    // Sine serves x and negated cosine serves y because angle 0 points up while y grows downward;
    // 90 degrees lands on the right.
    pts.push_back({c.x + rx * std::sin(r), c.y - ry * std::cos(r)});
    if (at == sweep) break;
  }
  return pts;
}

struct PlotRect {
  double left, top, right, bottom;
};

PlotRect ToPlotRect(const Rect& r) {
  PlotPoint a = ToPlot(r.left, r.top), b = ToPlot(r.right, r.bottom);
  return {a.x, a.y, b.x, b.y};
}

std::vector<PlotPoint> RectOutline(const PlotRect& r) {
  return {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
}

std::vector<PlotPoint> RoundRectOutline(const PlotRect& r, double cw, double ch) {
  // The radii never exceed half a side, so the corners of small or nested outlines do not overlap.
  const double rx = std::min(cw / 2, (r.right - r.left) / 2), ry = std::min(ch / 2, (r.bottom - r.top) / 2);
  std::vector<PlotPoint> pts;
  // The centres go clockwise from the top right to match the quarter arcs starting at 0, 90, 180
  // and 270 degrees. The straight sides arise when Polyline joins one corner's end to the next
  // one's start.
  const PlotPoint centres[4] = {{r.right - rx, r.top + ry},
                                {r.right - rx, r.bottom - ry},
                                {r.left + rx, r.bottom - ry},
                                {r.left + rx, r.top + ry}};
  for (int q = 0; q < 4; ++q) {
    std::vector<PlotPoint> corner = ArcPoints(centres[q], rx, ry, q * 90, 90);
    pts.insert(pts.end(), corner.begin(), corner.end());
  }
  return pts;
}

// ---- Drawing procedures --------------------------------------------------------------------

bool Drawn(GrafVerb verb, int16_t* width, bool* fill) {
  GrafPtr port = GetPort();
  // Also guards the users of gPlot: after a false result width and fill may be unset and nothing
  // may be plotted. A negative pnVis is a hidden pen.
  if (!gPlot || !port || port->pnVis < 0) return false;
  *width = port->pnSize.h;
  switch (verb) {
    case kQDGrafVerbFrame:
      *fill = false;
      // A frame with no pen width draws nothing, whereas painted and filled shapes get at least
      // width 1 for their outline.
      return *width > 0;
    case kQDGrafVerbPaint:
    case kQDGrafVerbFill:
      *fill = true;
      *width = std::max<int16_t>(*width, 1);
      return true;
    // Ink cannot be erased or inverted on paper, so the remaining verbs plot nothing.
    default:
      return false;
  }
}

void PlotLineProc(Point to) {
  GrafPtr port = GetPort();
  if (!port) return;
  // With no plot running or with the pen hidden, the line goes to the standard routine instead.
  if (!gPlot || port->pnVis < 0) {
    StdLine(to);
    return;
  }
  // Only the pen's horizontal size is used; WideLine treats the pen as square.
  if (port->pnSize.h <= 0) return;
  WideLine(ToPlot(port->pnLoc.h, port->pnLoc.v), ToPlot(to.h, to.v), port->pnSize.h);
}

// A closed outline: nested outlines one step further in for a wide pen, hatched when filled.
template <typename Outline>
void PlotShape(const Rect* r, int16_t width, bool fill, Outline&& outline) {
  PlotRect pr = ToPlotRect(*r);
  int32_t n;
  double step;
  WidthRule(width, &n, &step);
  // The outline is passed as a function so that the same shape can be hatched at full size and
  // then drawn again for each smaller rectangle.
  if (fill) Hatch(outline(pr));
  for (int32_t k = 0; k < n; ++k) {
    const double in = k * step;
    PlotRect inner{pr.left + in, pr.top + in, pr.right - in, pr.bottom - in};
    // Stops once the sides have crossed. At 100 % a rectangle 1 point wide under a 3 point pen
    // gets just its first outline.
    if (inner.right < inner.left || inner.bottom < inner.top) break;
    Polyline(gPlot, outline(inner), true);
  }
}

void PlotRectProc(GrafVerb verb, const Rect* r) {
  int16_t w;
  bool fill;
  if (r && Drawn(verb, &w, &fill)) PlotShape(r, w, fill, [](const PlotRect& p) { return RectOutline(p); });
}

void PlotRRectProc(GrafVerb verb, const Rect* r, int16_t ovalWidth, int16_t ovalHeight) {
  int16_t w;
  bool fill;
  if (!r || !Drawn(verb, &w, &fill)) return;
  const double cw = ovalWidth * gPlot->factor, ch = ovalHeight * gPlot->factor;
  // Without a corner oval the shape is a plain rectangle.
  if (ovalWidth <= 0 || ovalHeight <= 0)
    PlotShape(r, w, fill, [](const PlotRect& p) { return RectOutline(p); });
  else
    PlotShape(r, w, fill, [&](const PlotRect& p) { return RoundRectOutline(p, cw, ch); });
}

// Ovals and arcs: outlines, filled as concentric outlines shrinking evenly
// to the centre (a filled part arc also gets its two radii).
void PlotCurve(const Rect* r, int16_t width, bool fill, int32_t start, int32_t arc) {
  PlotRect pr = ToPlotRect(*r);
  const PlotPoint c{(pr.left + pr.right) / 2, (pr.top + pr.bottom) / 2};
  const double rx = (pr.right - pr.left) / 2, ry = (pr.bottom - pr.top) / 2;
  const bool whole = std::abs(arc) >= 360;
  int32_t n;
  double step;
  WidthRule(width, &n, &step);
  double shrink = step;
  if (fill) {
    // One ring for about each 13.9 units of the larger radius: a circle of radius 5 points at 100
    // % gets 5 rings, the smallest with a radius of one point.
    n = std::max<int32_t>(1, int32_t(std::lround(std::max(rx, ry) / kPlotUnitsPerPoint)));
    shrink = std::max(rx, ry) / n;
  }
  for (int32_t k = 0; k < n; ++k) {
    const double d = k * shrink;
    // Both radii shrink in proportion, so the rings keep the ellipse's shape. With radii 100 and
    // 50, a d of 20 gives 80 and 40.
    const double ix = std::max(rx - d * (rx / std::max(rx, ry)), 0.0),
                 iy = std::max(ry - d * (ry / std::max(rx, ry)), 0.0);
    // Left open because a full turn already comes back to its first point, and a part arc must not
    // get a chord.
    Polyline(gPlot, ArcPoints(c, ix, iy, start, whole ? 360 : arc), false);
  }
  if (fill && !whole) {
    // One path from the arc's start through the centre to its end draws both radii.
    std::vector<PlotPoint> ends = ArcPoints(c, rx, ry, start, arc);
    MovePen(gPlot, ends.front());
    DrawPen(gPlot, c);
    DrawPen(gPlot, ends.back());
  }
}

void PlotOvalProc(GrafVerb verb, const Rect* r) {
  int16_t w;
  bool fill;
  if (r && Drawn(verb, &w, &fill) && gPlot) PlotCurve(r, w, fill, 0, 360);
}

void PlotArcProc(GrafVerb verb, const Rect* r, int16_t startAngle, int16_t arcAngle) {
  int16_t w;
  bool fill;
  if (r && Drawn(verb, &w, &fill)) PlotCurve(r, w, fill, startAngle, arcAngle);
}

// Junction dots are filled circles, larger on small plots so they still show.
constexpr double kSmallPlotFactor = 0.92 * kPlotUnitsPerPoint;
void PlotJunctionDot(Point p) {
  // Measured in sheet points. A dot 5 across at h 100 spans 98 to 103, and one 7 across spans 97
  // to 104.
  const int16_t across = gPlot->factor < kSmallPlotFactor ? 7 : 5;
  const int16_t back = across / 2;
  const Rect dot{int16_t(p.v - back), int16_t(p.h - back), int16_t(p.v - back + across), int16_t(p.h - back + across)};
  PlotCurve(&dot, 1, true, 0, 360);
}

// A bus segment is a stroke of width 2; unless it runs corner to corner its
// end stops 2 points short, as the screen's does.
void PlotBusSegment(const BusSegment& segment) {
  const Rect& r = segment.rect;
  double endH = r.right, endV = r.bottom;
  // Without the diagonal flag the shape decides the direction: 5 points or more across is
  // horizontal, anything narrower vertical. Left 100 and right 140 give a stroke along the top
  // from 100 to 138.
  if (!(segment.flags[0] & kSegmentDiagonal)) {
    if (r.right - r.left >= 5)
      endH = r.right - 2, endV = r.top;
    else
      endH = r.left, endV = r.bottom - 2;
  }
  WideLine(ToPlot(r.left, r.top), ToPlot(endH, endV), 2);
}

void PlotPolyProc(GrafVerb verb, PolyHandle poly) {
  int16_t w;
  bool fill;
  if (!poly || poly->polyPoints.size() < 2 || !Drawn(verb, &w, &fill)) return;
  std::vector<PlotPoint> pts;
  for (Point q : poly->polyPoints) pts.push_back(ToPlot(q.h, q.v));
  // Hatch joins the last point to the first by itself, while the outline below stays open unless
  // the polygon repeats its first point.
  if (fill) Hatch(pts);
  if (w <= 1) {
    Polyline(gPlot, pts, false);
    return;
  }
  // Each edge is a wide line of its own. Neighbours both cover the pen's square at their shared
  // corner, so the joint has no gap.
  for (size_t i = 1; i < pts.size(); ++i) WideLine(pts[i - 1], pts[i], w);
}

// Texts in the stroke font, the cell the measured width over the characters,
// the height the size x 1.3.
void PlotTextProc(int16_t byteCount, const void* textBuf) {
  GrafPtr port = GetPort();
  if (!port || !textBuf) return;
  // A negative count means a text that ends with a zero byte. The search stops at 32767, the
  // largest count that fits TextWidth's int16_t here.
  const int32_t count = byteCount < 0 ? int32_t(strnlen(static_cast<const char*>(textBuf), 32767)) : int32_t(byteCount);
  if (gPlot && port->pnVis >= 0 && count > 0) {
    const auto* bytes = static_cast<const unsigned char*>(textBuf);
    // Each character gets the average width, so the plotted line takes about the room the port
    // measures for it, though the stroke font's own widths differ.
    const double cell = TextWidth(textBuf, 0, int16_t(count)) * gPlot->factor / count;
    const double height = (port->txSize > 0 ? port->txSize : 12) * 1.3 * gPlot->factor;
    double ax = 1, ay = 0, ux = 0, uy = -1;  // along the text and up from its baseline
    // Brings negative angles into 0 to 359, so -90 is handled as 270. Angles other than the
    // quarter turns are plotted level.
    switch (((port->txAngle % 360) + 360) % 360) {
      case 90:
        ax = 0, ay = 1, ux = 1, uy = 0;
        break;
      case 180:
        ax = -1, ay = 0, ux = 0, uy = 1;
        break;
      case 270:
        ax = 0, ay = -1, ux = -1, uy = 0;
        break;
      default:
        break;
    }
    PlotPoint start = ToPlot(port->pnLoc.h, port->pnLoc.v);
    const bool savedShort = gPlot->shortMoves;
    gPlot->shortMoves = false;
    const PlotPoint origin = start;
    for (int32_t i = 0; i < count; ++i) {
      // A vertical text puts each character one line below the one before.
      if (gPlot->verticalText) start = PlotPoint{origin.x - ux * height * i, origin.y - uy * height * i};
      const int32_t code = bytes[i];
      const StrokeGlyph& glyph = StrokeGlyphOf(code);
      auto at = [&](const StrokeGlyphEntry& e) {
        // A glyph's grid has 10 steps to the cell's width and 12 to the height, with the baseline
        // at v 3. An entry at v 15 therefore lies a full height above the baseline.
        const double along = std::abs(e.h) * cell / 10, up = (e.v - 3) * height / 12;
        return PlotPoint{start.x + ax * along + ux * up, start.y + ay * along + uy * up};
      };
      const int32_t length = StrokeGlyphLength(glyph);
      for (int32_t k = 0; k < length; ++k) {
        // A negative h marks a move with the pen up; its absolute value is the position, which is
        // why the lambda takes it.
        if (glyph[k].h < 0)
          MovePen(gPlot, at(glyph[k]));
        else
          DrawPen(gPlot, at(glyph[k]));
      }
      // The entry just after the strokes holds the point where the next character starts. A glyph
      // that fills its table has no such entry and leaves the start unchanged.
      if (length < kStrokeGlyphEntries) start = at(glyph[length]);
    }
    gPlot->shortMoves = savedShort;
  }
  // The standard text routine still runs, with the pen hidden, so that the port's pen moves past
  // the text as in ordinary drawing.
  HidePen();
  StdText(byteCount, textBuf);
  ShowPen();
}

// Regions and bitmaps have no pen strokes, so these two leave them out of the plot.
void PlotRgnProc(GrafVerb, RgnHandle) {}
void PlotBitsProc(GrafPtr, const Rect*, const Rect*, int16_t, RgnHandle) {}

// The table is built once and shared by all plots; the procedures find their plot through gPlot.
QDProcs* PlotProcs() {
  static QDProcs procs = [] {
    QDProcs p{};
    p.textProc = PlotTextProc;
    p.lineProc = PlotLineProc;
    p.rectProc = PlotRectProc;
    p.ovalProc = PlotOvalProc;
    p.rRectProc = PlotRRectProc;
    p.arcProc = PlotArcProc;
    p.polyProc = PlotPolyProc;
    p.rgnProc = PlotRgnProc;
    p.bitsProc = PlotBitsProc;
    return p;
  }();
  return &procs;
}

// ---- The job -------------------------------------------------------------------------------

struct PaperValues {
  int32_t p1x, p1y, p2x, p2y;  // HP-GL model 0
  int32_t q1x, q1y, q2x, q2y;  // HP-GL model 1
  const char* code;            // DM/PL
  int32_t width;
  int32_t longSide, shortSide;  // thousandths
};
// Indexed by the paper setting, from 8.5 x 11 up to 34 x 44 inches. Users of the table clamp the
// index first.
constexpr PaperValues kPapers[5] = {
    {0, 7479, 9678, 0, -2790, 3610, 2790, -3610, "EH", 8500, 11000, 8500},
    {0, 10080, 15578, 0, -7100, 4594, 7100, -4594, "EF", 11000, 17000, 11000},
    {0, 14000, 18118, 0, -9640, 7449, 9640, -7449, "EH", 17000, 22000, 17000},
    {0, 19000, 26264, 0, -15710, 10165, 15710, -10165, "EF", 22000, 34000, 22000},
    {0, 31000, 40118, 0, -20840, 16103, 20840, -16103, "EF", 34000, 44000, 34000},
};
constexpr int32_t kSpeeds[4] = {3, 8, 16, 24};

std::string Initialisation(const SheetPlotterSettings& s, const SheetPlotOffsets& o) {
  const PaperValues& paper = kPapers[std::clamp<int16_t>(s.paper, 0, 4)];
  const int32_t speed = s.model == 2 ? 3 : kSpeeds[std::clamp<int16_t>(s.speed, 0, 3)];
  std::string out;
  if (s.model <= 1) {
    const bool small = s.model == 0;
    const int32_t p1x = small ? paper.p1x : paper.q1x, p1y = small ? paper.p1y : paper.q1y;
    const int32_t p2x = small ? paper.p2x : paper.q2x, p2y = small ? paper.p2y : paper.q2y;
    // Converts plotter units, 1016 to the inch, to the 1/500 inch units that HalfUnits writes:
    // 9678 becomes 4762. y is taken as P1 minus P2 because P1 has the higher y.
    int64_t sx = int64_t(p2x - p1x) * 250 / 508, sy = int64_t(p1y - p2y) * 250 / 508;
    // Alignment is in hundredths of a percent: 100 on 4762 adds 47. More user units across the
    // same paper make the plot slightly smaller.
    sx += sx * o.alignX / 10000;
    sy += sy * o.alignY / 10000;
    out += "\x1b.Y;IN;\x1b.@1024;3: VS" + std::to_string(2 * speed) + ";SP1;";
    out += "IP" + std::to_string(p1x) + "," + std::to_string(p1y) + "," + std::to_string(p2x) + "," +
           std::to_string(p2y) + ";SC0," + std::to_string(sx) + ",0," + std::to_string(sy) + ";";
  } else {
    out += std::string(";: H O A EC1, ") + paper.code + " V" + std::to_string(speed) + ", ";
    // The margin is taken from both sides: a width of 8500 with a margin of 250 leaves 8000.
    out += "0," + std::to_string(paper.width - 2 * s.yMargin) + ", O ";
  }
  return out;
}

bool Meets(const Rect& a, const Rect& b) {
  // Touching edges count as meeting, so a level or upright line whose bounds have no height or
  // width is still found.
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// The sheet area the paper covers at the offsets, grown by 100 points.
Rect PlotArea(const SheetPlotterSettings& s, const SheetPlotOffsets& o, double factor) {
  const PaperValues& paper = kPapers[std::clamp<int16_t>(s.paper, 0, 4)];
  auto pts = [](double thousandths) {
    // The limit of 30000 leaves room for the 100 points added below without overflowing int16_t.
    return int16_t(std::clamp<long>(std::lround(thousandths / kPlotUnitsPerPoint), -30000, 30000));
  };
  // A smaller scale covers more of the sheet: at 50 % a long side of 11000 becomes 22000, which is
  // 1584 points.
  const double w = std::round(kPlotUnitsPerPoint / factor * paper.longSide);
  const double h = std::round(kPlotUnitsPerPoint / factor * paper.shortSide);
  Rect area{pts(o.offsetY), pts(o.offsetX), pts(h + o.offsetY), pts(w + o.offsetX)};
  return Rect{int16_t(area.top - 100), int16_t(area.left - 100), int16_t(area.bottom + 100), int16_t(area.right + 100)};
}

// The pens are ordered symbols, free texts, nets, busses; a text that is neither a label nor loose
// goes with the symbols.
int16_t TextPen(const SheetText* t, const SheetPlotterSettings& s) {
  switch (t->stored.textKind) {
    case kTextBusLabel:
      return s.pens[3];
    case kTextNetLabel:
      return s.pens[2];
    case kTextLoose:
      return s.pens[1];
    default:
      return s.pens[0];
  }
}

}  // namespace

double SheetPlotFactor(const SheetPlotterSettings& settings) {
  // Scale mode 1 is a fixed 200 % and ignores the percentage, which otherwise is clamped first: 50
  // gives about 6.9 units per point.
  if (settings.scaleMode == 1) return 2 * kPlotUnitsPerPoint;
  const int16_t scale = std::clamp<int16_t>(settings.scale, kMinPlotScale, kMaxPlotScale);
  return scale / 100.0 * kPlotUnitsPerPoint;
}

// The sheet must not be null. An empty result means that the port could not be made; any other
// result holds at least the opening commands, even for an empty sheet.
std::string SheetPlotCommands(SheetRecord* sheet, const SheetPlotterSettings& settings,
                              const SheetPlotOffsets& offsets) {
  PlotState state;
  state.hpgl = settings.model <= 1;
  state.factor = SheetPlotFactor(settings);
  state.offsetX = offsets.offsetX;
  state.offsetY = offsets.offsetY;
  state.out = Initialisation(settings, offsets);
  const Rect area = PlotArea(settings, offsets, state.factor);
  std::string fontError;
  // Without the stroke font the plot is still made, but its texts are left out and the user is
  // told at the end.
  const bool haveFont = InitStrokeFont(&fontError) == 0;

  // A tiny port is enough, since the strokes go to the command text and not to its pixels.
  Rect bounds{0, 0, 16, 16};
  GrafPtr port = nullptr;
  // Left before the port, gPlot and the drawing flags are changed, so there is nothing to put
  // back.
  if (NewOffscreenPort(&port, 1, &bounds) != 0 || !port) return std::string();  // nothing drawn: no plot
  port->grafProcs = PlotProcs();
  GrafPtr saved = GetPort();
  SetPort(port);
  // The earlier plot pointer is kept and restored at the end, because the drawing procedures take
  // a non-null gPlot as a running plot.
  PlotState* outer = gPlot;
  gPlot = &state;
  const bool pushed = PushSheetDrawFlags();
  gSheetDrawFlags &= ~uint32_t(kSheetDrawColor | kSheetDrawPinMarkers);

  // Starts at 1, so graphics assigned to pen 0 match no round and are not plotted.
  for (int16_t pen = 1; pen <= 8; ++pen) {
    bool selected = false;
    // The pen command is written when the pen's first graphic turns up, so an unused pen causes no
    // change. With penChanges off no such command is written, though the rounds still keep their
    // order.
    auto select = [&] {
      if (selected) return;
      selected = true;
      if (settings.penChanges == 1)
        state.out += (state.hpgl ? "SP" : "P") + std::to_string(pen) + (state.hpgl ? ";" : " ");
    };
    for (SheetComponent* c = sheet->firstComponent; c; c = c->next) {
      const bool netSymbol = (c->stored.componentFlags[0] & kComponentNetSymbol) != 0;
      for (SheetElement* e = c->firstElement; e; e = e->next) {
        // Net symbols, and the nodes of other symbols, are plotted with the wires' pen.
        const int16_t elementPen = (netSymbol || e->head.kind == kElementNode) ? settings.pens[2] : settings.pens[0];
        if (elementPen != pen || !Meets(e->head.bounds, area)) continue;
        select();
        // The flags are saved around each element so that the net symbol flag does not carry over
        // to the next one.
        PushSheetDrawFlags();
        if (netSymbol) gSheetDrawFlags |= kSheetDrawNetSymbol;
        DrawSheetElement(e, false, false);
        PopSheetDrawFlags();
      }
    }
    if (settings.pens[3] == pen)
      for (Handle bus = sheet->firstBus; bus; bus = BusOf(bus)->next)
        for (int32_t n = 1; n <= BusOf(bus)->segmentCount; ++n) {
          if (!Meets(SegmentsOf(bus)[n - 1].rect, area)) continue;
          select();
          PlotBusSegment(SegmentsOf(bus)[n - 1]);
        }
    if (settings.pens[2] == pen)
      for (SheetNet* net = sheet->firstNet; net; net = net->next)
        for (SheetNetNode* node = net->firstNode; node; node = node->next) {
          // The pen is selected for any node, before the area is looked at; only the junction dot
          // is tested against the area here.
          select();
          if (node->stored.slotCount == kJunctionSlots && PtInRect(node->stored.position, &area))
            PlotJunctionDot(node->stored.position);
          DrawNodeWiresOnce(node, nullptr);
        }
    for (SheetText* t = haveFont ? sheet->firstText : nullptr; t; t = t->next) {
      if ((TextFlagsWord(t) & kTextFlagHidden) || TextPen(t, settings) != pen || !Meets(t->stored.bounds, area))
        continue;
      select();
      // PlotTextProc reads this flag, so it is set just for the one text drawn here.
      state.verticalText = (TextFlagsWord(t) & kTextFlagVertical) != 0;
      DrawSheetText(t, sheet->namePool);
      state.verticalText = false;
    }
  }

  if (pushed) PopSheetDrawFlags();
  if (!haveFont) ShowAlertMessage(kStopAlert, fontError);
  gPlot = outer;
  SetPort(saved);
  DisposeOffscreenPort(port);
  // In HP-GL, SP without a number puts the pen away.
  state.out += state.hpgl ? "SP;\r" : "H @";
  return state.out;
}

OSErr PlotSheet(SheetRecord* sheet, const SheetPlotterSettings& settings, const SheetPlotOffsets& offsets,
                const FSSpec* file) {
  // The whole plot is built in memory before the file is opened.
  const std::string commands = SheetPlotCommands(sheet, settings, offsets);
  if (commands.empty()) {
    // The drawing could not be made: the old plot stays.
    ReportSchematicError(kErrNoMemory);
    return kErrNoMemory;
  }
  PlotChannel channel;
  OSErr err = OpenPlotChannel(&channel, file);
  if (!err) err = AppendPlotBytes(&channel, commands);
  // A plot that cannot be written whole leaves the file it was to replace.
  const OSErr closed = ClosePlotChannel(&channel, err == 0);
  // An earlier error is kept; the closing error counts only when opening and writing went well.
  if (!err) err = closed;
  ReportSchematicFileError(err, *file, "written");
  return err;
}
