// The standard drawing procedures of lines, rectangles, ovals, rounded
// rectangles, arcs, polygons and regions, and the calls that reach them
// through a port's bottlenecks.
#include <QPainterPath>
#include <algorithm>
#include <new>

#include "platform/draw/DrawInternal.h"
#include "platform/draw/MetafilePlayer.h"

using namespace draw_internal;

namespace {

// Draws lines, boxes, ovals, arcs, polygons and regions on the current port. A public call such as
// FrameRect goes through the port's procedure table if it has an entry, otherwise to the matching
// Std procedure. That procedure first adds to an open region or polygon where it takes part in
// recording, and then stops if the pen is hidden. On a raster port it sends bands of spans to a
// PixelSink, with the ink chosen by verb; on other ports it hands a path, a plain fill or a
// metafile record to the vector side. The recorders and the fill pattern live in the port and
// carry over between calls.
Ink InkForVerb(GrafPtr port, GrafVerb verb) {
  switch (verb) {
    case kQDGrafVerbFrame:
    case kQDGrafVerbPaint:
      return MakeInk(port, port->pnMode, port->pnPat);
    case kQDGrafVerbErase:
      // Erase and fill use patCopy, so the pen's mode affects only framing and painting.
      return MakeInk(port, patCopy, port->bkPat);
    case kQDGrafVerbInvert:
      return InvertInk();
    case kQDGrafVerbFill:
      return MakeInk(port, patCopy, port->fillPat);
  }
  return Ink();
}

bool Usable(GrafPtr port) { return port && port->priv; }
// Visible and PenDraws read the port without a null check, so callers test Usable first.
bool Visible(GrafPtr port) { return port->pnVis >= 0; }
bool PenDraws(GrafPtr port) { return port->pnSize.h > 0 && port->pnSize.v > 0; }

// Runs gen on a sink that lives only for this call; its destructor reports the drawn area. An ink
// that draws nothing returns before gen runs, so gen must not hold side effects that are needed
// anyway.
template <typename Gen>
void DrawRaster(GrafPtr port, GrafVerb verb, Gen&& gen) {
  Ink ink = InkForVerb(port, verb);
  if (ink.op == InkOp::kNone) return;
  PixelSink sink(port, ink);
  gen(sink);
}

// ---- Shapes as paths, for device ports -----------------------------------------

// A metafile recorder that takes the pen's lines and frames as its own
// records: only for a pen of one solid colour.
MetafileRecorder* SolidShapeRecorder(GrafPtr port, int32_t* dx, int32_t* dy, uint32_t* rgb) {
  MetafileRecorder* recorder = ShapeRecorder(port, dx, dy);
  if (!recorder) return nullptr;
  const Ink ink = MakeInk(port, port->pnMode, port->pnPat);
  // Only a pattern that is uniform after the mode is applied becomes kFill. A mixed pattern or an
  // xor pen returns null, and the caller falls back to a path.
  if (ink.op != InkOp::kFill) return nullptr;
  *rgb = ink.color & 0xFFFFFF;
  return recorder;
}

QRectF RectF(const IRect& r) { return QRectF(r.left, r.top, r.Width(), r.Height()); }

// Under the odd-even rule a point inside both outlines counts twice and stays unpainted, which
// makes the hole. An empty inner path leaves the outer shape solid.
QPainterPath RingPath(const QPainterPath& outer, const QPainterPath& inner) {
  QPainterPath path = outer;
  path.addPath(inner);
  path.setFillRule(Qt::OddEvenFill);
  return path;
}

QPainterPath RectPath(const IRect& r) {
  QPainterPath path;
  if (!r.Empty()) path.addRect(RectF(r));
  return path;
}

QPainterPath OvalPath(const IRect& r) {
  QPainterPath path;
  if (!r.Empty()) path.addEllipse(RectF(r));
  return path;
}

// On a device port a pen thinner than a pixel finally shown is drawn one
// pixel wide (local units, per axis).
double DevicePenH(GrafPtr port, int32_t pw) { return std::max<double>(pw, DeviceUnitsPerPixelH(port)); }
double DevicePenV(GrafPtr port, int32_t ph) { return std::max<double>(ph, DeviceUnitsPerPixelV(port)); }

// The result has a negative size when the pen is thicker than half the box. RectPathF and
// OvalPathF turn that into an empty path, so the frame then fills the whole shape.
QRectF InsetF(const IRect& r, double dh, double dv) {
  return QRectF(r.left + dh, r.top + dv, r.Width() - 2 * dh, r.Height() - 2 * dv);
}

QPainterPath RectPathF(const QRectF& r) {
  QPainterPath path;
  if (r.width() > 0 && r.height() > 0) path.addRect(r);
  return path;
}

QPainterPath OvalPathF(const QRectF& r) {
  QPainterPath path;
  if (r.width() > 0 && r.height() > 0) path.addEllipse(r);
  return path;
}

QPainterPath RRectPath(const IRect& r, int32_t ow, int32_t oh) {
  QPainterPath path;
  if (r.Empty()) return path;
  // The corner oval cannot exceed the box: a 40 wide oval on a 20 wide rectangle is cut to 20, a
  // radius of 10. Sizes of zero or less, which StdRRect can pass for the inside of a frame, give
  // square corners.
  ow = std::min(ow, r.Width());
  oh = std::min(oh, r.Height());
  if (ow <= 0 || oh <= 0)
    path.addRect(RectF(r));
  else
    path.addRoundedRect(RectF(r), ow / 2.0, oh / 2.0);
  return path;
}

// Angles are degrees clockwise from 12 o'clock. Start 0 with arc 90 becomes Qt angle 90 with sweep
// -90, the quarter from the top to the right.
QPainterPath PiePath(const IRect& r, int32_t start, int32_t arc) {
  QPainterPath path;
  if (r.Empty() || arc == 0) return path;
  // A full turn is drawn as a plain oval, without the radius lines that a pie outline would
  // contain.
  if (arc >= 360 || arc <= -360) return OvalPath(r);
  QRectF rf = RectF(r);
  path.moveTo(rf.center());
  // Qt measures counterclockwise from 3 o'clock, on the same scaled ellipse.
  path.arcTo(rf, 90.0 - start, -double(arc));
  path.closeSubpath();
  return path;
}

// The part of the oval's frame (pen pw x ph, inside the oval) within the
// wedge: the outer arc, then the inner arc back, as one contour (so no path
// clipping is needed).
QPainterPath ArcRingPath(const IRect& r, int32_t start, int32_t arc, double pw, double ph) {
  QPainterPath path;
  if (r.Empty() || arc == 0) return path;
  QRectF outer = RectF(r);
  QRectF inner = InsetF(r, pw, ph);
  bool hasInner = inner.width() > 0 && inner.height() > 0;
  if (arc >= 360 || arc <= -360) {
    path.addEllipse(outer);
    if (hasInner) path.addEllipse(inner);
    path.setFillRule(Qt::OddEvenFill);
    return path;
  }
  // Qt measures counterclockwise from 3 o'clock, on the same scaled ellipse.
  double from = 90.0 - start, sweep = -double(arc);
  // Starting with arcMoveTo matters: a bare arcTo would first draw a line from the path's origin
  // to the arc.
  path.arcMoveTo(outer, from);
  path.arcTo(outer, from, sweep);
  // For start 0 and arc 90 the outer arc runs from 90 to 0 and the inner one from 0 back to 90.
  // arcTo adds the straight edge between them and closeSubpath the other one. When the pen leaves
  // no hole, the outline runs to the centre instead, as a full wedge.
  if (hasInner)
    path.arcTo(inner, from + sweep, -sweep);
  else
    path.lineTo(outer.center());
  path.closeSubpath();
  return path;
}

// The convex hull of the pen rectangle at both ends of a line.
QPainterPath LinePath(int32_t x0, int32_t y0, int32_t x1, int32_t y1, double pw, double ph) {
  QPointF pts[8] = {{double(x0), double(y0)},           {double(x0 + pw), double(y0)},
                    {double(x0 + pw), double(y0 + ph)}, {double(x0), double(y0 + ph)},
                    {double(x1), double(y1)},           {double(x1 + pw), double(y1)},
                    {double(x1 + pw), double(y1 + ph)}, {double(x1), double(y1 + ph)}};
  // The hull is built in two sweeps over the corners, which works only if they are sorted by x and
  // then by y. A line from (0,0) to (10,0) with a 2 x 1 pen ends as the rectangle from (0,0) to
  // (12,1).
  std::sort(pts, pts + 8,
            [](const QPointF& a, const QPointF& b) { return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y()); });
  auto cross = [](const QPointF& o, const QPointF& a, const QPointF& b) {
    return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
  };
  QPointF hull[16];
  int k = 0;
  // First chain, from left to right. Popping on <= 0 drops points on a straight run as well as
  // duplicates, which occur when both ends of the line are the same.
  for (int i = 0; i < 8; ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  // Second chain, back from right to left. It starts at 6 because pts[7] is already the last hull
  // point, and t keeps the pops from eating into the first chain.
  for (int i = 6, t = k + 1; i >= 0; --i) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  QPainterPath path;
  QPolygonF polygon;
  // The second chain ends on the starting point again, so the last entry is left out.
  for (int i = 0; i < k - 1; ++i) polygon << hull[i];
  path.addPolygon(polygon);
  path.closeSubpath();
  return path;
}

QPainterPath PolyPath(const std::vector<Point>& pts) {
  QPolygonF polygon;
  for (const Point& p : pts) polygon << QPointF(p.h, p.v);
  QPainterPath path;
  path.addPolygon(polygon);
  path.closeSubpath();
  // Where the outline crosses itself, areas enclosed an even number of times stay empty.
  path.setFillRule(Qt::OddEvenFill);
  return path;
}

QPainterPath RegionPath(const QRegion& rgn) {
  QPainterPath path;
  path.addRegion(rgn);
  return path;
}

// The frame is what the region loses when it is shrunk by the pen's width and then its height, so
// it lies wholly inside the region.
QRegion FrameOfRegion(const QRegion& rgn, int32_t pw, int32_t ph) {
  QRegion inner = MorphRegion(MorphRegion(rgn, pw, true), ph, false);
  return rgn.subtracted(inner);
}

QDProcs* Procs(GrafPtr port) { return port ? port->grafProcs : nullptr; }

}  // namespace

// ---- Recording ----------------------------------------------------------------------

namespace draw_internal {

// Shapes are combined by xor, so framing the same shape twice while a region is open cancels it,
// and a smaller shape inside a larger one cuts a hole.
void RecordShape(GrafPtr port, const QRegion& shape) {
  if (port->priv->rgnRecorder) port->priv->rgnRecorder->shapes = port->priv->rgnRecorder->shapes.xored(shape);
}

void RecordEdges(GrafPtr port, const std::vector<Edge>& edges) {
  if (port->priv->rgnRecorder)
    port->priv->rgnRecorder->edges.insert(port->priv->rgnRecorder->edges.end(), edges.begin(), edges.end());
}

}  // namespace draw_internal

void OpenRgn() {
  GrafPtr port = qd.thePort;
  if (!Usable(port)) return;
  // Opening again before CloseRgn throws away what was recorded so far. The pen is hidden only for
  // the first opening, because CloseRgn shows it only once.
  bool already = bool(port->priv->rgnRecorder);
  port->priv->rgnRecorder.reset(new (std::nothrow) RegionRecorder);
  if (!already && port->priv->rgnRecorder) HidePen();
}

void CloseRgn(RgnHandle dst) {
  GrafPtr port = qd.thePort;
  if (!Usable(port) || !port->priv->rgnRecorder) return;
  // Takes the recorder out of the port, so recording ends and the pen is shown again even when dst
  // is null and the result is dropped.
  std::unique_ptr<RegionRecorder> rec = std::move(port->priv->rgnRecorder);
  ShowPen();
  if (!dst) return;
  // The recorded lines become an area only here, from all edges together, and are then xored with
  // the whole shapes.
  QRegion lines = ShapeRegion([&](SpanSink& s) { EdgeBands(rec->edges, s); });
  dst->rgn = rec->shapes.xored(lines);
}

PolyHandle OpenPoly() {
  GrafPtr port = qd.thePort;
  if (!Usable(port)) return nullptr;
  PolyHandle poly = new (std::nothrow) Polygon;
  if (!poly) return nullptr;
  poly->polyBBox = {0, 0, 0, 0};
  // The port only borrows the polygon: the caller holds the returned handle and frees it with
  // KillPoly. As with OpenRgn, opening a second one in a row does not hide the pen again.
  bool already = port->priv->polyRecorder != nullptr;
  port->priv->polyRecorder = poly;
  if (!already) HidePen();
  return poly;
}

namespace {

void ComputePolyBBox(PolyHandle poly) {
  if (poly->polyPoints.empty()) {
    poly->polyBBox = {0, 0, 0, 0};
    return;
  }
  // The box spans the points themselves, with no + 1 at the far sides: points (0,5) and (10,5)
  // give a box without height. Rect lists top and left first, so v comes before h.
  Rect r = {poly->polyPoints[0].v, poly->polyPoints[0].h, poly->polyPoints[0].v, poly->polyPoints[0].h};
  for (const Point& p : poly->polyPoints) {
    r.top = std::min(r.top, p.v);
    r.left = std::min(r.left, p.h);
    r.bottom = std::max(r.bottom, p.v);
    r.right = std::max(r.right, p.h);
  }
  poly->polyBBox = r;
}

}  // namespace

void ClosePoly() {
  GrafPtr port = qd.thePort;
  if (!Usable(port) || !port->priv->polyRecorder) return;
  ComputePolyBBox(port->priv->polyRecorder);
  port->priv->polyRecorder = nullptr;
  ShowPen();
}

void KillPoly(PolyHandle poly) {
  if (!poly) return;
  GrafPtr port = qd.thePort;
  // A polygon still being recorded must be unhooked before it is deleted, or the next StdLine
  // would append to freed memory. The pen hidden by OpenPoly is shown again at the same time.
  if (Usable(port) && port->priv->polyRecorder == poly) {
    port->priv->polyRecorder = nullptr;
    ShowPen();
  }
  delete poly;
}

void OffsetPoly(PolyHandle poly, int16_t dh, int16_t dv) {
  if (!poly) return;
  for (Point& p : poly->polyPoints) {
    p.h = int16_t(p.h + dh);
    p.v = int16_t(p.v + dv);
  }
  // The stored box is shifted along with the points rather than computed anew.
  OffsetRect(&poly->polyBBox, dh, dv);
}

// ---- Standard procedures -------------------------------------------------------------------

namespace {

// The bands and outlines of a rectangle and of an oval: their standard
// procedures differ in nothing else.
struct RectShape {
  static void Bands(const IRect& r, SpanSink& s) { RectBands(r, s); }
  static void FrameBands(const IRect& r, int32_t pw, int32_t ph, SpanSink& s) { FrameRectBands(r, pw, ph, s); }
  // Takes the hole ready made, for scaled ports where FrameInner works it out in device pixels.
  static void FrameBands(const IRect& r, const IRect& inner, SpanSink& s) { FrameRectBands(r, inner, s); }
  static constexpr uint32_t kRecord = kEmrRectangle;
  static void Fill(GrafPtr port, GrafVerb verb, const QRectF& r) { VectorFillRect(port, verb, r); }
  static QPainterPath Outline(const IRect& r) { return RectPath(r); }
  static QPainterPath Outline(const QRectF& r) { return RectPathF(r); }
};

struct OvalShape {
  static void Bands(const IRect& r, SpanSink& s) { OvalBands(r, s); }
  static void FrameBands(const IRect& r, int32_t pw, int32_t ph, SpanSink& s) { FrameOvalBands(r, pw, ph, s); }
  static void FrameBands(const IRect& r, const IRect& inner, SpanSink& s) { FrameOvalBands(r, inner, s); }
  static constexpr uint32_t kRecord = kEmrEllipse;
  static void Fill(GrafPtr port, GrafVerb verb, const QRectF& r) { VectorFillOval(port, verb, r); }
  static QPainterPath Outline(const IRect& r) { return OvalPath(r); }
  static QPainterPath Outline(const QRectF& r) { return OvalPathF(r); }
};

// Shared body of StdRect and StdOval, with Shape supplying bands, outlines and the metafile record
// type. Only the frame verb records into an open region or depends on the pen size.
template <typename Shape>
void StdBoxShape(GrafVerb verb, const Rect* r) {
  GrafPtr port = qd.thePort;
  if (!Usable(port) || !r) return;
  IRect ir = ToIRect(*r);
  // Recording comes before the Visible test because OpenRgn hides the pen: the other way round,
  // frames would never reach the region. What is recorded is the full shape, not the outline the
  // pen would draw.
  if (verb == kQDGrafVerbFrame && port->priv->rgnRecorder)
    RecordShape(port, ShapeRegion([&](SpanSink& s) { Shape::Bands(ir, s); }));
  if (!Visible(port)) return;
  bool frame = verb == kQDGrafVerbFrame;
  if (frame && !PenDraws(port)) return;
  int32_t pw = port->pnSize.h, ph = port->pnSize.v;
  if (IsRasterPort(port)) {
    RasterMap map = GetRasterMap(port);
    DrawRaster(port, verb, [&](SpanSink& s) {
      if (!map.scaled) {
        if (frame)
          Shape::FrameBands(ir, pw, ph, s);
        else
          Shape::Bands(ir, s);
      } else if (frame) {
        Shape::FrameBands(map.Map(ir), map.FrameInner(ir, pw, ph), s);
      } else {
        Shape::Bands(map.Map(ir), s);
      }
    });
  } else {
    if (!frame) {
      if (!ir.Empty()) Shape::Fill(port, verb, RectF(ir));
      return;
    }
    int32_t dx, dy;
    uint32_t rgb;
    // The frame record carries a single pen width, so a pen with unequal sides goes on to the ring
    // path below.
    if (MetafileRecorder* recorder = SolidShapeRecorder(port, &dx, &dy, &rgb); recorder && pw == ph) {
      if (!ir.Empty())
        recorder->Frame(Shape::kRecord, ir.left + dx, ir.top + dy, ir.right + dx, ir.bottom + dy, pw, rgb);
      return;
    }
    VectorFill(port, verb,
               RingPath(Shape::Outline(ir), Shape::Outline(InsetF(ir, DevicePenH(port, pw), DevicePenV(port, ph)))));
  }
}

}  // namespace

// Draws from pnLoc to newPt but does not move the pen; LineTo does that after the call.
void StdLine(Point newPt) {
  GrafPtr port = qd.thePort;
  if (!Usable(port)) return;
  Point from = port->pnLoc;
  if (PolyHandle poly = port->priv->polyRecorder) {
    // The first line adds both its ends and later ones only their new end, so lines from (0,0) to
    // (10,0) and on to (10,10) give three points. A pen move between two lines is not recorded.
    if (poly->polyPoints.empty()) poly->polyPoints.push_back(from);
    poly->polyPoints.push_back(newPt);
    ComputePolyBBox(poly);
  }
  // Recorded before the visibility and pen tests, since the pen is hidden while a region or
  // polygon is open.
  if (port->priv->rgnRecorder) RecordEdges(port, {{from.h, from.v, newPt.h, newPt.v}});
  if (!Visible(port) || !PenDraws(port)) return;
  int32_t pw = port->pnSize.h, ph = port->pnSize.v;
  if (IsRasterPort(port)) {
    RasterMap map = GetRasterMap(port);
    int32_t x0 = map.PenX(from.h, pw), y0 = map.PenY(from.v, ph);
    int32_t x1 = map.PenX(newPt.h, pw), y1 = map.PenY(newPt.v, ph);
    int32_t dpw = map.PenH(pw), dph = map.PenV(ph);
    DrawRaster(port, kQDGrafVerbFrame, [&](SpanSink& s) { LineBands(x0, y0, x1, y1, dpw, dph, s); });
  } else {
    int32_t dx, dy;
    uint32_t rgb;
    if (MetafileRecorder* recorder = SolidShapeRecorder(port, &dx, &dy, &rgb); recorder && pw == ph) {
      recorder->Line(from.h + dx, from.v + dy, newPt.h + dx, newPt.v + dy, pw, rgb);
      return;
    }
    VectorFill(port, kQDGrafVerbFrame,
               LinePath(from.h, from.v, newPt.h, newPt.v, DevicePenH(port, pw), DevicePenV(port, ph)));
  }
}

void StdRect(GrafVerb verb, const Rect* r) { StdBoxShape<RectShape>(verb, r); }

void StdOval(GrafVerb verb, const Rect* r) { StdBoxShape<OvalShape>(verb, r); }

void StdRRect(GrafVerb verb, const Rect* r, int16_t ovalWidth, int16_t ovalHeight) {
  GrafPtr port = qd.thePort;
  if (!Usable(port) || !r) return;
  IRect ir = ToIRect(*r);
  if (verb == kQDGrafVerbFrame && port->priv->rgnRecorder)
    RecordShape(port, ShapeRegion([&](SpanSink& s) { RRectBands(ir, ovalWidth, ovalHeight, s); }));
  if (!Visible(port)) return;
  bool frame = verb == kQDGrafVerbFrame;
  if (frame && !PenDraws(port)) return;
  int32_t pw = port->pnSize.h, ph = port->pnSize.v;
  if (IsRasterPort(port)) {
    RasterMap map = GetRasterMap(port);
    DrawRaster(port, verb, [&](SpanSink& s) {
      if (!map.scaled) {
        if (frame)
          FrameRRectBands(ir, ovalWidth, ovalHeight, pw, ph, s);
        else
          RRectBands(ir, ovalWidth, ovalHeight, s);
        return;
      }
      IRect dr = map.Map(ir);
      int32_t ow = map.LengthH(ovalWidth), oh = map.LengthV(ovalHeight);
      if (!frame) {
        RRectBands(dr, ow, oh, s);
        return;
      }
      // The inner corners shrink by what the pen takes on each side.
      IRect inner = map.FrameInner(ir, pw, ph);
      FrameRRectBands(dr, ow, oh, inner, ow - (inner.left - dr.left) - (dr.right - inner.right),
                      oh - (inner.top - dr.top) - (dr.bottom - inner.bottom), s);
    });
  } else {
    QPainterPath path = RRectPath(ir, ovalWidth, ovalHeight);
    // The inner oval loses one pen width on each side. It may drop to zero or below, which
    // RRectPath draws as square corners.
    if (frame) path = RingPath(path, RRectPath(Inset(ir, pw, ph), ovalWidth - 2 * pw, ovalHeight - 2 * ph));
    VectorFill(port, verb, path);
  }
}

void StdArc(GrafVerb verb, const Rect* r, int16_t startAngle, int16_t arcAngle) {
  GrafPtr port = qd.thePort;
  // Arcs add nothing to an open region, so a hidden pen can end the call right here.
  if (!Usable(port) || !r || !Visible(port)) return;
  IRect ir = ToIRect(*r);
  bool frame = verb == kQDGrafVerbFrame;
  if (frame && !PenDraws(port)) return;
  int32_t pw = port->pnSize.h, ph = port->pnSize.v;
  if (IsRasterPort(port)) {
    RasterMap map = GetRasterMap(port);
    DrawRaster(port, verb, [&](SpanSink& s) {
      if (map.scaled)
        ArcBands(map.Map(ir), startAngle, arcAngle, frame, map.FrameInner(ir, pw, ph), s);
      else
        ArcBands(ir, startAngle, arcAngle, frame, pw, ph, s);
    });
  } else {
    if (frame)
      VectorFill(port, verb, ArcRingPath(ir, startAngle, arcAngle, DevicePenH(port, pw), DevicePenV(port, ph)));
    else
      VectorFill(port, verb, PiePath(ir, startAngle, arcAngle));
  }
}

void StdPoly(GrafVerb verb, PolyHandle poly) {
  GrafPtr port = qd.thePort;
  if (!Usable(port) || !poly || poly->polyPoints.empty()) return;
  const std::vector<Point>& pts = poly->polyPoints;
  bool frame = verb == kQDGrafVerbFrame;
  // A framed polygon goes into the region as edges, like the lines of StdLine, and not as a
  // finished shape.
  if (frame && port->priv->rgnRecorder) {
    std::vector<Edge> edges;
    PolyEdges(pts, false, &edges);
    RecordEdges(port, edges);
  }
  if (!Visible(port)) return;
  if (frame) {
    if (pts.size() < 2 || !PenDraws(port)) return;
    int32_t pw = port->pnSize.h, ph = port->pnSize.v;
    if (IsRasterPort(port)) {
      // All segments as one shape, so that xor leaves no holes at the joints;
      // only the rows that can show are built.
      const DeviceClip& clip = GetDeviceClip(port);
      if (clip.box.isEmpty()) return;
      RasterMap map = GetRasterMap(port);
      int32_t dpw = map.PenH(pw), dph = map.PenV(ph);
      QRegion shape;
      // The loop stops at the last given point and adds no closing segment, so an outline is
      // closed only if its points return to the start.
      for (size_t i = 0; i + 1 < pts.size(); ++i) {
        RegionBuilder segment;
        // The clip box is in device rows and the bands are in local ones, hence the offset, the
        // same conversion PixelSink makes for its own row range.
        segment.firstRow = clip.box.top() + map.offY;
        segment.lastRow = clip.box.bottom() + map.offY;
        LineBands(map.PenX(pts[i].h, pw), map.PenY(pts[i].v, ph), map.PenX(pts[i + 1].h, pw),
                  map.PenY(pts[i + 1].v, ph), dpw, dph, segment);
        shape = shape.united(segment.Take());
      }
      DrawRaster(port, verb, [&](SpanSink& s) { RegionBands(shape, s); });
    } else {
      QPainterPath path;
      for (size_t i = 0; i + 1 < pts.size(); ++i)
        path = path.united(
            LinePath(pts[i].h, pts[i].v, pts[i + 1].h, pts[i + 1].v, DevicePenH(port, pw), DevicePenV(port, ph)));
      VectorFill(port, verb, path);
    }
    return;
  }
  if (IsRasterPort(port)) {
    std::vector<Edge> edges;
    RasterMap map = GetRasterMap(port);
    if (map.scaled) {
      // Filling closes the polygon: the modulo joins the last point back to the first. A single
      // point has no edges, which n >= 2 takes care of.
      for (size_t i = 0, n = pts.size(); n >= 2 && i < n; ++i) {
        const Point& a = pts[i];
        const Point& b = pts[(i + 1) % n];
        Edge e{map.X(a.h), map.Y(a.v), map.X(b.h), map.Y(b.v)};
        // Tested after mapping, because two different heights can land on the same device row.
        // Such an edge crosses no row and adds nothing to the fill.
        if (e.y0 != e.y1) edges.push_back(e);
      }
    } else {
      PolyEdges(pts, true, &edges);
    }
    DrawRaster(port, verb, [&](SpanSink& s) { EdgeBands(edges, s); });
  } else {
    VectorFill(port, verb, PolyPath(pts));
  }
}

void StdRgn(GrafVerb verb, RgnHandle rgn) {
  GrafPtr port = qd.thePort;
  if (!Usable(port) || !rgn) return;
  bool frame = verb == kQDGrafVerbFrame;
  // Framing adds the region itself, not its outline, and does so before the hidden pen can end the
  // call.
  if (frame && port->priv->rgnRecorder) RecordShape(port, rgn->rgn);
  if (!Visible(port)) return;
  if (frame && !PenDraws(port)) return;
  if (IsRasterPort(port)) {
    RasterMap map = GetRasterMap(port);
    QRegion shape;
    if (!map.scaled)
      shape = frame ? FrameOfRegion(rgn->rgn, port->pnSize.h, port->pnSize.v) : rgn->rgn;
    else if (frame)  // framed in pixels, so that a thin pen still shows
      shape = FrameOfRegion(MapRegion(map, rgn->rgn), map.PenH(port->pnSize.h), map.PenV(port->pnSize.v));
    else
      shape = MapRegion(map, rgn->rgn);
    DrawRaster(port, verb, [&](SpanSink& s) { RegionBands(shape, s); });
    return;
  }
  // The frame is cut in local units here, and the rectangles of the result are then turned into a
  // path.
  QRegion shape = frame ? FrameOfRegion(rgn->rgn, port->pnSize.h, port->pnSize.v) : rgn->rgn;
  VectorFill(port, verb, RegionPath(shape));
}

// Fills the table with the defaults so that a caller can replace single entries. An entry left
// null also ends up at the standard procedure, through the Call functions below.
void SetStdProcs(QDProcs* procs) {
  if (!procs) return;
  procs->textProc = StdText;
  procs->lineProc = StdLine;
  procs->rectProc = StdRect;
  procs->ovalProc = StdOval;
  procs->rRectProc = StdRRect;
  procs->arcProc = StdArc;
  procs->polyProc = StdPoly;
  procs->rgnProc = StdRgn;
  procs->bitsProc = StdBits;
}

// ---- Calls through the bottlenecks ----------------------------------------------------------

namespace {

// A missing table and an empty entry both lead to the standard procedure. The other Call functions
// follow the same scheme, so a replacement procedure can call the Std one itself to add to the
// default drawing.
void CallRect(GrafVerb verb, const Rect* r) {
  QDProcs* procs = Procs(qd.thePort);
  if (procs && procs->rectProc)
    procs->rectProc(verb, r);
  else
    StdRect(verb, r);
}
void CallOval(GrafVerb verb, const Rect* r) {
  QDProcs* procs = Procs(qd.thePort);
  if (procs && procs->ovalProc)
    procs->ovalProc(verb, r);
  else
    StdOval(verb, r);
}
void CallRRect(GrafVerb verb, const Rect* r, int16_t ow, int16_t oh) {
  QDProcs* procs = Procs(qd.thePort);
  if (procs && procs->rRectProc)
    procs->rRectProc(verb, r, ow, oh);
  else
    StdRRect(verb, r, ow, oh);
}
void CallArc(GrafVerb verb, const Rect* r, int16_t start, int16_t arc) {
  QDProcs* procs = Procs(qd.thePort);
  if (procs && procs->arcProc)
    procs->arcProc(verb, r, start, arc);
  else
    StdArc(verb, r, start, arc);
}
void CallPoly(GrafVerb verb, PolyHandle poly) {
  QDProcs* procs = Procs(qd.thePort);
  if (procs && procs->polyProc)
    procs->polyProc(verb, poly);
  else
    StdPoly(verb, poly);
}
void CallRgn(GrafVerb verb, RgnHandle rgn) {
  QDProcs* procs = Procs(qd.thePort);
  if (procs && procs->rgnProc)
    procs->rgnProc(verb, rgn);
  else
    StdRgn(verb, rgn);
}
// The procedures take no pattern argument, so it travels in the port's fillPat, where InkForVerb
// picks it up for the fill verb. It stays there after the call. Without a port or pattern the Fill
// calls draw nothing.
bool SetFill(const Pattern* pat) {
  if (!qd.thePort || !pat) return false;
  qd.thePort->fillPat = *pat;
  return true;
}

}  // namespace

void LineTo(int16_t h, int16_t v) {
  GrafPtr port = qd.thePort;
  if (!port) return;
  Point pt = {v, h};
  QDProcs* procs = Procs(port);
  if (procs && procs->lineProc)
    procs->lineProc(pt);
  else
    StdLine(pt);
  // The pen moves only after the procedure has run, since StdLine reads pnLoc as the start of the
  // line. It moves even if nothing was drawn, so hidden or recorded lines still chain correctly.
  port->pnLoc = pt;
}

void Line(int16_t dh, int16_t dv) {
  GrafPtr port = qd.thePort;
  if (!port) return;
  // The offset is added to the current pen position and narrowed to 16 bits, then takes the same
  // route as an absolute line.
  LineTo(int16_t(port->pnLoc.h + dh), int16_t(port->pnLoc.v + dv));
}

void FrameRect(const Rect* r) { CallRect(kQDGrafVerbFrame, r); }
void PaintRect(const Rect* r) { CallRect(kQDGrafVerbPaint, r); }
void EraseRect(const Rect* r) { CallRect(kQDGrafVerbErase, r); }
void InvertRect(const Rect* r) { CallRect(kQDGrafVerbInvert, r); }
// The pattern is stored before the procedure is called, so a replacement procedure also finds it
// in the port.
void FillRect(const Rect* r, const Pattern* pat) {
  if (SetFill(pat)) CallRect(kQDGrafVerbFill, r);
}

void FrameOval(const Rect* r) { CallOval(kQDGrafVerbFrame, r); }
void PaintOval(const Rect* r) { CallOval(kQDGrafVerbPaint, r); }
void EraseOval(const Rect* r) { CallOval(kQDGrafVerbErase, r); }

void FrameRoundRect(const Rect* r, int16_t ow, int16_t oh) { CallRRect(kQDGrafVerbFrame, r, ow, oh); }
void PaintRoundRect(const Rect* r, int16_t ow, int16_t oh) { CallRRect(kQDGrafVerbPaint, r, ow, oh); }

void FrameArc(const Rect* r, int16_t s, int16_t a) { CallArc(kQDGrafVerbFrame, r, s, a); }
void PaintArc(const Rect* r, int16_t s, int16_t a) { CallArc(kQDGrafVerbPaint, r, s, a); }
void InvertArc(const Rect* r, int16_t s, int16_t a) { CallArc(kQDGrafVerbInvert, r, s, a); }

void FramePoly(PolyHandle poly) { CallPoly(kQDGrafVerbFrame, poly); }
void PaintPoly(PolyHandle poly) { CallPoly(kQDGrafVerbPaint, poly); }
void ErasePoly(PolyHandle poly) { CallPoly(kQDGrafVerbErase, poly); }
void InvertPoly(PolyHandle poly) { CallPoly(kQDGrafVerbInvert, poly); }
void FillPoly(PolyHandle poly, const Pattern* pat) {
  if (SetFill(pat)) CallPoly(kQDGrafVerbFill, poly);
}

void FrameRgn(RgnHandle rgn) { CallRgn(kQDGrafVerbFrame, rgn); }
void PaintRgn(RgnHandle rgn) { CallRgn(kQDGrafVerbPaint, rgn); }
void EraseRgn(RgnHandle rgn) { CallRgn(kQDGrafVerbErase, rgn); }
void InvertRgn(RgnHandle rgn) { CallRgn(kQDGrafVerbInvert, rgn); }
void FillRgn(RgnHandle rgn, const Pattern* pat) {
  if (SetFill(pat)) CallRgn(kQDGrafVerbFill, rgn);
}
