// Inside the drawing layer: the private state of a port, shapes as rows of
// pixel spans, and the inks that write them.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QRegion>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/draw/Fonts.h"
#include "platform/draw/QtBridge.h"
#include "platform/draw/QuickDraw.h"

class QPaintDevice;

class MetafileRecorder;

namespace draw_internal {

// A rectangle in 32-bit coordinates (shapes are computed without 16-bit overflow).
struct IRect {
  int32_t left, top, right, bottom;
  bool Empty() const { return right <= left || bottom <= top; }
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
};
inline IRect ToIRect(const Rect& r) { return {r.left, r.top, r.right, r.bottom}; }
inline IRect Inset(const IRect& r, int32_t dh, int32_t dv) {
  return {r.left + dh, r.top + dv, r.right - dh, r.bottom - dv};
}

inline int64_t FloorDiv64(int64_t a, int64_t b) {  // b > 0
  int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

// A length of local units at a scale (pixels per 100 units) as a pixel edge:
// the first pixel whose centre lies past it. A span [a, b) of local units
// thus covers the pixels whose centres lie in (a, b] scaled (a centre on an
// edge goes with the shape to its left or above, as Qt's aliased fills have
// it), and spans that meet map to pixel spans that meet (no gaps, no overlaps).
inline int64_t ScaledEdge(int64_t units, int32_t scale) { return FloorDiv64(units * scale + 50, 100); }

// Receives a shape as bands of rows with equal spans, top to bottom.
class SpanSink {
 public:
  virtual ~SpanSink() = default;
  // Rows top..bottom-1 each hold the n spans [xs[0], xs[1]), [xs[2], xs[3]), ...
  // (sorted, disjoint, none empty).
  virtual void Band(int32_t top, int32_t bottom, const int32_t* xs, int32_t n) = 0;
  // count rows from top, row i holding the one span [xs[2i], xs[2i + 1])
  // (possibly empty).
  virtual void Rows(int32_t top, int32_t count, const int32_t* xs) {
    for (int32_t i = 0; i < count; ++i)
      if (xs[2 * i + 1] > xs[2 * i]) Band(top + i, top + i + 1, xs + 2 * i, 1);
  }
  // Rows outside firstRow..lastRow are not wanted (they would be clipped away);
  // shapes may skip them.
  int32_t firstRow = INT32_MIN;
  int32_t lastRow = INT32_MAX;
};

// Gathers bands into a QRegion in canonical form (touching spans of a row
// joined, equal adjacent rows joined).
class RegionBuilder : public SpanSink {
 public:
  void Band(int32_t top, int32_t bottom, const int32_t* xs, int32_t n) override;
  QRegion Take();

 private:
  void Flush();
  std::vector<QRect> rects_;
  std::vector<int32_t> pending_;  // spans of the band being extended
  int32_t pendingTop_ = 0, pendingBottom_ = 0;
  bool hasPending_ = false;
};

// ---- Shape generators (local coordinates) ----
void RectBands(const IRect& r, SpanSink& sink);
void FrameRectBands(const IRect& r, int32_t pw, int32_t ph, SpanSink& sink);
// The frames with the inner edge given (r less inner; all of r when inner is empty).
void FrameRectBands(const IRect& r, const IRect& inner, SpanSink& sink);
void FrameOvalBands(const IRect& r, const IRect& inner, SpanSink& sink);
void FrameRRectBands(const IRect& r, int32_t ow, int32_t oh, const IRect& inner, int32_t iow, int32_t ioh,
                     SpanSink& sink);
void ArcBands(const IRect& r, int32_t startAngle, int32_t arcAngle, bool frame, const IRect& inner, SpanSink& sink);
// Span of row y of the oval inscribed in r: [*x0, *x1); false when empty.
bool OvalRowSpan(const IRect& r, int32_t y, int32_t* x0, int32_t* x1);
void OvalBands(const IRect& r, SpanSink& sink);
void FrameOvalBands(const IRect& r, int32_t pw, int32_t ph, SpanSink& sink);
void RRectBands(const IRect& r, int32_t ow, int32_t oh, SpanSink& sink);
void FrameRRectBands(const IRect& r, int32_t ow, int32_t oh, int32_t pw, int32_t ph, SpanSink& sink);
// The oval (or, with frame, its frame of pen pw x ph) limited to the wedge.
void ArcBands(const IRect& r, int32_t startAngle, int32_t arcAngle, bool frame, int32_t pw, int32_t ph, SpanSink& sink);
// The angle (degrees clockwise from up, rounded, 0..359) of a point given in
// doubled coordinates relative to the doubled centre of r, scaled to r.
int32_t ScaledAngle(const IRect& r, int64_t dx2, int64_t dy2);

struct Edge {
  int32_t x0, y0, x1, y1;
};
// Even-odd fill of a set of edges (pixel centres inside).
void EdgeBands(const std::vector<Edge>& edges, SpanSink& sink);
void PolyEdges(const std::vector<Point>& pts, bool close, std::vector<Edge>* edges);
// The union of the pen rectangle (pw x ph) at every point of the line.
void LineBands(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t pw, int32_t ph, SpanSink& sink);
void RegionBands(const QRegion& rgn, SpanSink& sink);
template <typename Gen>
QRegion ShapeRegion(Gen&& gen) {
  RegionBuilder builder;
  gen(builder);
  return builder.Take();
}
// Erosion (shrink > 0) or dilation (shrink < 0) by a segment of 2|shrink|+1 pixels.
QRegion MorphRegion(const QRegion& rgn, int32_t shrink, bool horizontal);

// ---- Inks ----
enum class InkOp : uint8_t {
  kNone,
  kFill,     // every pixel := color
  kXor,      // every pixel ^= xorMask
  kPatCopy,  // 1 bits := color, 0 bits := color2
  kPatFill,  // 1 bits := color
  kPatXor,   // 1 bits ^= xorMask
};
struct Ink {
  InkOp op = InkOp::kNone;
  uint32_t color = 0;  // 0xFFRRGGBB
  uint32_t color2 = 0;
  uint32_t xorMask = 0;
  uint8_t pat[8] = {};
};
// The fore or back colour of a port as a pixel (black or white on a one-bit port).
uint32_t ForePixel(GrafPtr port);
uint32_t BackPixel(GrafPtr port);
// The ink of a transfer mode with a pattern (ink bits) in the port's colours.
Ink MakeInk(GrafPtr port, int32_t mode, const Pattern& pat);
Ink InvertInk();
// Normalised mode: 0..7 (pattern modes and modes outside 0..15 folded).
int32_t BaseMode(int32_t mode);

// ---- Ports ----
struct RegionRecorder {
  QRegion shapes;           // closed outlines, combined even-odd
  std::vector<Edge> edges;  // lines
};

// A bounding box of surface pixels that grows (right and bottom exclusive).
struct PixelBox {
  int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  bool Empty() const { return right <= left || bottom <= top; }
  void Add(int32_t l, int32_t t, int32_t r, int32_t b) {
    if (r <= l || b <= t) return;
    left = l < left ? l : left;
    top = t < top ? t : top;
    right = r > right ? r : right;
    bottom = b > bottom ? b : bottom;
  }
  QRect ToQRect() const { return Empty() ? QRect() : QRect(left, top, right - left, bottom - top); }
};

// How the local coordinates of a raster port reach its pixels. Shapes are
// turned into spans in device coordinates D, and surface pixel = D - off.
// Unscaled, D is the local coordinate itself (off is portBounds' top-left).
// On a port with a coordinate scale (SetPortScale), D(h) = E(h - left) +
// offX with E the scaled edge (ScaledEdge) and offX = -E(-left), left being
// portBounds.left: so D is the pixel distance from local 0, which is where
// 8 x 8 patterns are anchored (their bits stay whole pixels).
struct RasterMap {
  bool scaled = false;
  int32_t scaleH = 100, scaleV = 100;
  int32_t left = 0, top = 0;  // portBounds' top-left
  int32_t offX = 0, offY = 0;

  int32_t X(int64_t h) const { return scaled ? int32_t(ScaledEdge(h - left, scaleH) + offX) : int32_t(h); }
  int32_t Y(int64_t v) const { return scaled ? int32_t(ScaledEdge(v - top, scaleV) + offY) : int32_t(v); }
  IRect Map(const IRect& r) const { return {X(r.left), Y(r.top), X(r.right), Y(r.bottom)}; }
  // A length (an oval's size) in pixels.
  int32_t LengthH(int32_t units) const { return scaled ? int32_t(ScaledEdge(units, scaleH)) : units; }
  int32_t LengthV(int32_t units) const { return scaled ? int32_t(ScaledEdge(units, scaleV)) : units; }
  // A pen's size in pixels: the whole pixels it spans scaled, at least one.
  // Rounding down keeps a pen that starts at its point mapped within the
  // pixels that its area [h, h + pw) touches.
  int32_t PenH(int32_t units) const {
    if (!scaled || units <= 0) return units;
    return int32_t(std::max<int64_t>(1, FloorDiv64(int64_t(units) * scaleH, 100)));
  }
  int32_t PenV(int32_t units) const {
    if (!scaled || units <= 0) return units;
    return int32_t(std::max<int64_t>(1, FloorDiv64(int64_t(units) * scaleV, 100)));
  }
  // Where the pen (pw units wide) at h starts, in D. A pen of a pixel or more
  // starts at h mapped; a thinner one is the pixel holding the middle of
  // [h, h + pw), so that it too stays within the pixels that [h, h + pw)
  // touches (which invalidating that area redraws).
  int32_t PenX(int32_t h, int32_t pw) const {
    if (!scaled || int64_t(pw) * scaleH >= 100) return X(h);
    return int32_t(FloorDiv64((2 * (int64_t(h) - left) + pw) * scaleH, 200) + offX);
  }
  int32_t PenY(int32_t v, int32_t ph) const {
    if (!scaled || int64_t(ph) * scaleV >= 100) return Y(v);
    return int32_t(FloorDiv64((2 * (int64_t(v) - top) + ph) * scaleV, 200) + offY);
  }
  // The inner edge of a frame of r drawn with a pw x ph pen, in D: the
  // rectangle inset by the pen, mapped, and at least one pixel inside the
  // mapped r on every side (a pen thinner than a pixel draws one pixel).
  IRect FrameInner(const IRect& r, int32_t pw, int32_t ph) const {
    if (!scaled) return Inset(r, pw, ph);
    IRect o = Map(r);
    return {std::max(X(int64_t(r.left) + pw), o.left + 1), std::max(Y(int64_t(r.top) + ph), o.top + 1),
            std::min(X(int64_t(r.right) - pw), o.right - 1), std::min(Y(int64_t(r.bottom) - ph), o.bottom - 1)};
  }
};

// Passes bands on with their coordinates taken from local to D.
class MappedSink : public SpanSink {
 public:
  MappedSink(const RasterMap& map, SpanSink& out);
  void Band(int32_t top, int32_t bottom, const int32_t* xs, int32_t n) override;

 private:
  const RasterMap& map_;
  SpanSink& out_;
  std::vector<int32_t> spans_;
};
// A region of local coordinates as the D pixels it covers.
QRegion MapRegion(const RasterMap& map, const QRegion& rgn);

struct DeviceClip {
  QRegion region;  // surface pixels (local coordinates on a device port)
  QRect box;       // its bounding rectangle
  bool isRect = true;
};

}  // namespace draw_internal

struct PortPrivate {
  QImage* image = nullptr;  // raster surface (the port's own or the caller's)
  std::unique_ptr<QImage> ownedImage;
  QPaintDevice* device = nullptr;  // vector surface
  double scale = 1.0;
  // An image port's coordinate scale: pixels per 100 local units, per axis.
  int16_t rasterScaleH = 100;
  int16_t rasterScaleV = 100;
  // A device port whose drawing is shown at a further scale (a recording
  // replayed scaled): device pixels per device unit, per axis.
  double shownScaleH = 1.0;
  double shownScaleV = 1.0;
  std::unique_ptr<QPainter> painter;
  // A painter the port draws with and does not own (OpenPortOnPainter): it
  // stays active when the port is flushed.
  QPainter* sharedPainter = nullptr;
  int32_t painterClipSerial = -1;

  // Surface clip, recomputed when the clip region or portBounds change.
  draw_internal::DeviceClip clip;
  QRegion clipKey;
  Rect clipKeyBounds = {0, 0, 0, 0};
  bool clipValid = false;
  int32_t clipSerial = 0;

  std::unique_ptr<draw_internal::RegionRecorder> rgnRecorder;
  PolyHandle polyRecorder = nullptr;

  draw_internal::PixelBox dirty;      // surface pixels drawn since TakePortDirtyRect
  draw_internal::PixelBox monoStale;  // surface pixels drawn since the last one-bit readback
  std::vector<uint8_t> monoBits;
  // Row tracking (TrackPortRows): per surface row, the columns [first, end)
  // drawn since the last whitening; rows outside [rowsTop, rowsBottom) hold none.
  bool tracksRows = false;
  std::vector<int32_t> rowFirst, rowEnd;
  int32_t rowsTop = 0, rowsBottom = 0;
};

namespace draw_internal {

bool IsRasterPort(GrafPtr port);
// The port's map from local coordinates to D (raster ports).
RasterMap GetRasterMap(GrafPtr port);
inline bool IsScaledRaster(GrafPtr port) {
  return port->priv->image && (port->priv->rasterScaleH != 100 || port->priv->rasterScaleV != 100);
}
const DeviceClip& GetDeviceClip(GrafPtr port);
// The surface's pixels for writing (ends the painter first when the image is
// shared, so that it detaches safely).
uint32_t* PixelsForWrite(GrafPtr port, int32_t* wordsPerLine);
// The port's painter, open, with the port's clip in place and the base
// transform set (local coordinates onto the surface or device).
QPainter* PortPainter(GrafPtr port);
QTransform BaseTransform(GrafPtr port);
// The metafile recorder a device port draws on when it writes shape records
// and the port draws unscaled (local units plus a whole offset are device
// units): the offset, or none.
::MetafileRecorder* ShapeRecorder(GrafPtr port, int32_t* dx, int32_t* dy);
// rowsTracked: the drawing's rows were already added to the port's row
// tracking span by span (PixelSink); else the rectangle is.
void MarkDrawn(GrafPtr port, int32_t left, int32_t top, int32_t right, int32_t bottom, bool rowsTracked = false);
void MarkDrawn(GrafPtr port, const QRect& surfaceRect);
// Adds columns [left, right) of rows [top, bottom) to a tracking port's rows.
inline void TrackRows(PortPrivate* p, int32_t top, int32_t bottom, int32_t left, int32_t right) {
  if (right <= left || bottom <= top) return;
  for (int32_t y = top; y < bottom; ++y) {
    int32_t& first = p->rowFirst[size_t(y)];
    int32_t& end = p->rowEnd[size_t(y)];
    first = left < first ? left : first;
    end = right > end ? right : end;
  }
  p->rowsTop = top < p->rowsTop ? top : p->rowsTop;
  p->rowsBottom = bottom > p->rowsBottom ? bottom : p->rowsBottom;
}

// Writes spans with an ink into a raster port, clipped.
class PixelSink : public SpanSink {
 public:
  PixelSink(GrafPtr port, const Ink& ink);
  ~PixelSink() override;
  void Band(int32_t top, int32_t bottom, const int32_t* xs, int32_t n) override;
  void Rows(int32_t top, int32_t count, const int32_t* xs) override;

 private:
  void Run(uint32_t* row, int32_t x0, int32_t x1, int32_t localY);
  // Rows sy0..sy1-1 of the surface, each with the same clipped spans (pairs).
  void RunRows(int32_t sy0, int32_t sy1, const int32_t* spans, int32_t count);
  GrafPtr port_;
  Ink ink_;
  uint32_t* bits_ = nullptr;
  int32_t stride_ = 0;
  int32_t offX_ = 0, offY_ = 0;  // local = surface + off
  const DeviceClip* clip_ = nullptr;
  const QRect* clipRects_ = nullptr;
  int32_t clipCount_ = 0;
  int32_t minX_, minY_, maxX_, maxY_;
  PortPrivate* rows_ = nullptr;  // the port, when it tracks its rows
};

// Shapes on device ports.
void VectorFill(GrafPtr port, GrafVerb verb, const QPainterPath& path);
// The same for a whole rectangle and a whole oval, which Qt fills faster.
void VectorFillRect(GrafPtr port, GrafVerb verb, const QRectF& rect);
void VectorFillOval(GrafPtr port, GrafVerb verb, const QRectF& rect);
// Local units per pixel finally shown on a device port, per axis: pens and
// frames thinner than that are drawn one pixel wide, as on screens and
// printers, and 8 x 8 patterns keep one bit per pixel.
double DeviceUnitsPerPixelH(GrafPtr port);
double DeviceUnitsPerPixelV(GrafPtr port);

// Fonts: one family at one size in plain, bold, italic or bold italic.
struct FontFace {
  QRawFont raw;
  bool valid = false;
  int32_t size = 12;
  quint32 glyph[256] = {};
  bool drawn[256] = {};     // bytes that draw a glyph (not the control bytes)
  int16_t width[256] = {};  // whole pixels
  FontMetrics metrics = {};
};
// The face for a font number (0 system, 1 application, unknown numbers the
// application font), size (0 means 12, limited to 1..2048) and face bits.
const FontFace& GetFontFace(int16_t familyID, int16_t size, int16_t face);
// Extra width per drawn character of the outline and shadow faces.
int32_t FaceExtraWidth(int16_t face);
int32_t MeasureBytes(const FontFace& font, int16_t face, const uint8_t* bytes, int32_t count);

// Text.
void DrawTextBytes(GrafPtr port, const uint8_t* bytes, int32_t count);

// Region recording (OpenRgn): a closed shape, or lines.
void RecordShape(GrafPtr port, const QRegion& shape);
void RecordEdges(GrafPtr port, const std::vector<Edge>& edges);

}  // namespace draw_internal
