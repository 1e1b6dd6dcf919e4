// Ports: their surfaces, the current port, origin and clipping, pen and
// colour state, and the bookkeeping of what was drawn.
#include <QPaintDevice>
#include <algorithm>
#include <cwchar>
#include <new>

#include "platform/core/Coordinates.h"
#include "platform/core/Testing.h"
#include "platform/draw/DrawInternal.h"

using namespace draw_internal;

// The current port starts as null, and the calls below that act on it do nothing or give defaults
// until SetPort is called. InitPort copies white and black from here into each new port.
QDGlobals qd = {
    nullptr,
    {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}},
    {{0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22}},
    {{0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD}},
};

namespace {

// The row number is the index that GetStandardPattern takes, so the order of the rows matters to
// its callers.
const uint8_t kStandardPatterns[11][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // 0 white
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // 1 black
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},  // 2 gray
    {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22},  // 3 light gray
    {0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD},  // 4 dark gray
    {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // 5 horizontal lines
    {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88},  // 6 vertical lines
    {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88},  // 7 diagonal lines
    {0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11},  // 8 the other diagonal
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // 9 cross-hatch
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // 10 diagonal cross-hatch
};

const QRegion& WideOpen() {
  // Covers -32767 to 32766 both ways, nearly the whole 16-bit range. It stands for "no clipping"
  // in new ports and wherever a port has no clip region.
  static const QRegion wide(QRect(-32767, -32767, 65534, 65534));
  return wide;
}

// The Toolbox's initial port state over a surface whose pixels are bounds.
OSErr InitPort(GrafPtr port, const Rect& bounds) {
  // Both allocations are made before the port is touched, so a failure leaves it as it was.
  // Deleting the null one of the two is harmless.
  PortPrivate* priv = new (std::nothrow) PortPrivate;
  RgnHandle clip = new (std::nothrow) Region;
  if (!priv || !clip) {
    delete priv;
    delete clip;
    return kErrNoMemory;
  }
  clip->rgn = WideOpen();
  port->portRect = bounds;
  // The two rectangles start out equal. portBounds ties local coordinates to the surface, while
  // PortSize changes portRect alone.
  port->portBounds = bounds;
  port->clipRgn = clip;
  port->bkPat = qd.white;
  port->fillPat = qd.black;
  port->pnLoc = {0, 0};
  port->pnSize = {1, 1};
  port->pnMode = patCopy;
  port->pnPat = qd.black;
  port->pnVis = 0;
  port->txFont = 0;
  port->txFace = 0;
  port->txMode = srcOr;
  port->txSize = 0;
  port->txAngle = 0;
  port->txBackwards = 0;
  port->fgColor = kPackedBlack;
  port->bkColor = kPackedWhite;
  port->grafProcs = nullptr;
  // A provisional kind; the function that opens the port sets its own kind and surface afterwards.
  port->portKind = kPortOnImage;
  port->portDepth = 32;
  port->priv = priv;
  return noErr;
}

void ReleasePort(GrafPtr port) {
  if (!port || !port->priv) return;
  // The painter has to end while its image or device still exists, so this comes before priv and
  // any image it owns are deleted.
  FlushPort(port);
  delete port->clipRgn;
  port->clipRgn = nullptr;
  delete port->priv;
  port->priv = nullptr;
  // Keeps the current port from pointing at a released one. The GrafPort structure itself is left
  // to the caller.
  if (qd.thePort == port) qd.thePort = nullptr;
}

// All three formats store a pixel as one 32-bit word, which PixelsForWrite and the row fills
// depend on.
bool UsableImageFormat(QImage::Format f) {
  return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

}  // namespace

bool GetStandardPattern(int16_t index, Pattern* pat) {
  if (!pat) return false;
  bool known = index >= 0 && index <= 10;
  // An unknown index still fills pat, with row 1, and only the result says so.
  const uint8_t* bytes = kStandardPatterns[known ? index : 1];
  std::copy(bytes, bytes + 8, pat->pat);
  return known;
}

uint32_t PackedColorToRGB(PackedColor color) {
  static const uint32_t presets[7] = {0, 0xFF0000, 0x00FF00, 0x0000FF, 0x00FFFF, 0xFF00FF, 0xFFFF00};
  uint32_t top = color >> 24;
  // A top byte of 1 to 6 picks a preset and the rest is ignored: 0x02123456 is 0x00FF00. Any other
  // top byte is dropped and the low 24 bits are the colour. Entry 0 of the table only keeps the
  // indices in step.
  if (top >= 1 && top <= 6) return presets[top];
  return color & 0x00FFFFFFu;
}

// ---- The current port -------------------------------------------------------

void SetPort(GrafPtr port) { qd.thePort = port; }
void GetPort(GrafPtr* port) {
  if (port) *port = qd.thePort;
}
GrafPtr GetPort() { return qd.thePort; }

// ---- Surfaces ------------------------------------------------------------------

OSErr OpenPortOnImage(GrafPtr port, QImage* image) {
  // Port rectangles hold 16-bit coordinates, so a larger image could not be covered.
  if (!port || !image || image->isNull() || image->width() > 32767 || image->height() > 32767)
    return kErrInvalidParameter;
  // The caller's own image is converted in place, so its format may differ after this call.
  if (!UsableImageFormat(image->format())) {
    *image = image->convertToFormat(QImage::Format_RGB32);
    if (image->isNull()) return kErrNoMemory;
  }
  Rect bounds = {0, 0, int16_t(image->height()), int16_t(image->width())};
  OSErr err = InitPort(port, bounds);
  if (err) return err;
  // The port borrows the image and does not delete it. It has to outlive the port or be replaced
  // through AttachPortImage first.
  port->priv->image = image;
  port->portKind = kPortOnImage;
  port->priv->monoStale.Add(0, 0, image->width(), image->height());
  return noErr;
}

namespace {

// portRect and portBounds keep their top-left and cover the port's image at
// its scale (whole local units, the last one possibly in part).
void FitPortToImage(GrafPtr port) {
  const QImage* image = port->priv->image;
  // Rounds up, so that a partly covered last unit counts: 101 pixels at a scale of 200 are 50.5
  // units and give 51.
  auto units = [](int64_t pixels, int32_t scale) { return (pixels * 100 + scale - 1) / scale; };
  // At small scales the length can pass the 16-bit range: 32767 pixels at a scale of 1 are 3276700
  // units.
  auto end = [](int64_t start, int64_t length) { return Clamp16(start + length); };
  int64_t w = units(image->width(), port->priv->rasterScaleH);
  int64_t h = units(image->height(), port->priv->rasterScaleV);
  port->portRect.bottom = end(port->portRect.top, h);
  port->portRect.right = end(port->portRect.left, w);
  port->portBounds.bottom = end(port->portBounds.top, h);
  port->portBounds.right = end(port->portBounds.left, w);
  // GetDeviceClip compares only the bounds and the clip region, so it would not notice a new image
  // or scale and would return the old clip.
  port->priv->clipValid = false;
}

}  // namespace

void AttachPortImage(GrafPtr port, QImage* image) {
  if (!port || !port->priv || port->portKind != kPortOnImage || !image || image->isNull() || image->width() > 32767 ||
      image->height() > 32767)
    return;
  // An open painter still draws on the old image and must finish before the pointer changes.
  FlushPort(port);
  if (!UsableImageFormat(image->format())) *image = image->convertToFormat(QImage::Format_RGB32);
  port->priv->image = image;
  FitPortToImage(port);
  port->priv->monoStale.Add(0, 0, image->width(), image->height());
  if (port->priv->tracksRows) TrackPortRows(port, true);  // rows of the new image, whole
}

OSErr SetPortScale(GrafPtr port, int16_t scaleH, int16_t scaleV) {
  if (!port || !port->priv || !port->priv->image || scaleH < 1 || scaleH > 1000 || scaleV < 1 || scaleV > 1000)
    return kErrInvalidParameter;
  PortPrivate* p = port->priv;
  // An unchanged scale returns before the flush, so the open painter is kept.
  if (p->rasterScaleH == scaleH && p->rasterScaleV == scaleV) return noErr;
  FlushPort(port);  // text drawn so far went through the old transform
  p->rasterScaleH = scaleH;
  p->rasterScaleV = scaleV;
  // The surface keeps its pixels and the local size changes: 800 pixels across are 800 units at a
  // scale of 100 and 400 units at 200.
  FitPortToImage(port);
  return noErr;
}

void GetPortScale(GrafPtr port, int16_t* scaleH, int16_t* scaleV) {
  bool known = port && port->priv;
  if (scaleH) *scaleH = known ? port->priv->rasterScaleH : 100;
  if (scaleV) *scaleV = known ? port->priv->rasterScaleV : 100;
}

OSErr OpenPortOnDevice(GrafPtr port, QPaintDevice* device, const Rect* portRect, double scale) {
  // Written as !(scale > 0) so that NaN is refused along with zero and negative values.
  if (!port || !device || !portRect || EmptyRect(portRect) || !(scale > 0)) return kErrInvalidParameter;
  OSErr err = InitPort(port, *portRect);
  if (err) return err;
  // The device is borrowed. No painter is begun on it here; PortPainter does that at the first
  // drawing that needs one.
  port->priv->device = device;
  port->priv->scale = scale;
  port->portKind = kPortOnDevice;
  return noErr;
}

OSErr OpenPortOnPainter(GrafPtr port, QPainter* painter, const Rect* portRect, double scale) {
  if (!painter || !painter->isActive()) return kErrInvalidParameter;
  OSErr err = OpenPortOnDevice(port, painter->device(), portRect, scale);
  if (err) return err;
  // With this set, PortPainter draws through the caller's painter instead of beginning a second
  // one on the same device, and FlushPort does not end it. The caller gets it back with the port's
  // transform, clip and render hints still in force.
  port->priv->sharedPainter = painter;
  return noErr;
}

void SetPortShownScale(GrafPtr port, double scaleH, double scaleV) {
  if (!port || !port->priv || !(scaleH > 0) || !(scaleV > 0)) return;
  // These factors enter only DeviceUnitsPerPixelH and DeviceUnitsPerPixelV here, not the transform
  // of the drawing.
  port->priv->shownScaleH = scaleH;
  port->priv->shownScaleV = scaleV;
}

void ClosePort(GrafPtr port) {
  // An offscreen port's GrafPort was allocated by NewOffscreenPort. DisposeOffscreenPort frees it
  // together with its contents, so such ports are turned away here.
  if (!port || !port->priv || port->portKind == kPortOffscreen) return;
  ReleasePort(port);
}

OSErr NewOffscreenPort(GrafPtr* port, int16_t depth, const Rect* bounds) {
  if (!port) return kErrInvalidParameter;
  *port = nullptr;
  if (!bounds || EmptyRect(bounds) || depth < 1 || depth > 32) return kErrInvalidParameter;
  int64_t width = int64_t(bounds->right) - bounds->left;
  int64_t height = int64_t(bounds->bottom) - bounds->top;
  // Computed in 64 bits, so the product cannot overflow. The limit is 1 GiB of pixels: 16384 by
  // 16384 is exactly allowed.
  if (width > 32767 || height > 32767 || width * height * 4 > 0x40000000) return kErrNoMemory;
  if (platform_testing_hooks::AllocationShouldFail()) return kErrNoMemory;
  GrafPtr p = new (std::nothrow) GrafPort;
  if (!p) return kErrNoMemory;
  if (InitPort(p, *bounds) != noErr) {
    delete p;
    return kErrNoMemory;
  }
  auto image = std::unique_ptr<QImage>(new (std::nothrow) QImage(int(width), int(height), QImage::Format_RGB32));
  if (!image || image->isNull()) {
    // InitPort has already given p its private part and clip region, so these are released before
    // p itself is deleted.
    ReleasePort(p);
    delete p;
    return kErrNoMemory;
  }
  image->fill(0xFFFFFFFFu);
  // The plain pointer is taken before the move below empties the local one. From then on priv owns
  // the image and both pointers name the same object.
  p->priv->image = image.get();
  p->priv->ownedImage = std::move(image);
  p->portKind = kPortOffscreen;
  // Only the recorded depth differs. The surface has 32-bit pixels either way, and depths from 2
  // to 32 are all recorded as 32.
  p->portDepth = depth == 1 ? 1 : 32;
  p->priv->monoStale.Add(0, 0, int(width), int(height));
  *port = p;
  return noErr;
}

OSErr NewOffscreenPortFromBitmap(GrafPtr* port, int32_t resourceId) {
  if (!port) return kErrInvalidParameter;
  *port = nullptr;
  QImage image;
  bool oneBit = false;
  if (!LoadBitmapResourceImage(resourceId, &image, &oneBit)) return kErrFileNotFound;
  Rect bounds = {0, 0, int16_t(image.height()), int16_t(image.width())};
  OSErr err = NewOffscreenPort(port, oneBit ? 1 : 32, &bounds);
  if (err) return err;
  if (oneBit) {
    // A one-bit port holds black and white only, whatever the picture's two colours.
    for (int y = 0; y < image.height(); ++y) {
      uint32_t* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
      // The split is on qGray's weighted brightness, not on any single channel: pure green comes
      // to 127 and turns black, yellow comes to 215 and turns white.
      for (int x = 0; x < image.width(); ++x) row[x] = qGray(row[x]) >= 128 ? 0xFFFFFFFFu : 0xFF000000u;
    }
  }
  *(*port)->priv->image = std::move(image);
  return noErr;
}

void DisposeOffscreenPort(GrafPtr port) {
  // The mirror of the test in ClosePort: only ports allocated by NewOffscreenPort may be deleted
  // here.
  if (!port || !port->priv || port->portKind != kPortOffscreen) return;
  ReleasePort(port);
  delete port;
}

void FlushPort(GrafPtr port) {
  if (!port || !port->priv) return;
  if (port->priv->sharedPainter) {
    // The shared painter stays open. The -1 makes PortPainter set the hints, transform and clip
    // again, since its owner may change them in between.
    port->priv->painterClipSerial = -1;
    return;
  }
  if (!port->priv->painter) return;
  // Ending the painter completes its drawing on the surface. The next PortPainter call begins a
  // new one.
  if (port->priv->painter->isActive()) port->priv->painter->end();
  port->priv->painter.reset();
}

const QImage* PortImage(GrafPtr port) {
  if (!port || !port->priv || !port->priv->image) return nullptr;
  // Pending painter output must be in the image before the caller reads it. The pointer returned
  // is the port's own image, not a copy.
  FlushPort(port);
  return port->priv->image;
}

// ---- Origin and clipping ------------------------------------------------------------

void SetOrigin(int16_t h, int16_t v) {
  GrafPtr port = qd.thePort;
  if (!port) return;
  // Both rectangles move by the same distance, so what portRect shows stays at the same place on
  // the surface. With portRect.left 0 and portBounds.left -10, SetOrigin(20, 0) gives 20 and 10,
  // and the left edge is still surface column 10. The clip region is not moved and keeps its local
  // coordinates.
  int32_t dh = int32_t(h) - port->portRect.left, dv = int32_t(v) - port->portRect.top;
  auto move = [dh, dv](Rect& r) {
    r.left = int16_t(r.left + dh);
    r.right = int16_t(r.right + dh);
    r.top = int16_t(r.top + dv);
    r.bottom = int16_t(r.bottom + dv);
  };
  move(port->portRect);
  move(port->portBounds);
}

void PortSize(int16_t width, int16_t height) {
  GrafPtr port = qd.thePort;
  if (!port) return;
  // Only portRect changes. Clipping to the surface and the mapping to pixels go by portBounds and
  // are unaffected.
  port->portRect.right = int16_t(port->portRect.left + width);
  port->portRect.bottom = int16_t(port->portRect.top + height);
}

void ClipRect(const Rect* r) {
  GrafPtr port = qd.thePort;
  if (!port || !port->clipRgn || !r) return;
  // No cache has to be reset after a change to the region, since GetDeviceClip compares its
  // contents with the copy it kept.
  RectRgn(port->clipRgn, r);
}

void SetClip(RgnHandle rgn) {
  GrafPtr port = qd.thePort;
  if (!port || !port->clipRgn || !rgn) return;
  port->clipRgn->rgn = rgn->rgn;
}

void GetClip(RgnHandle rgn) {
  GrafPtr port = qd.thePort;
  if (!port || !rgn) return;
  rgn->rgn = port->clipRgn ? port->clipRgn->rgn : WideOpen();
}

// ---- Drawn areas ------------------------------------------------------------------------

bool TakePortDirtyRect(GrafPtr port, Rect* surfaceRect) {
  if (!port || !port->priv) return false;
  QRect d = port->priv->dirty.ToQRect();
  // Taking the rectangle also clears it, so a second call returns false until something more is
  // drawn.
  port->priv->dirty = PixelBox();
  if (d.isEmpty()) {
    if (surfaceRect) *surfaceRect = {0, 0, 0, 0};
    return false;
  }
  // QRect's bottom and right name the last pixel inside, whereas a Rect ends one past it: rows 10
  // to 19 give a bottom of 20.
  if (surfaceRect)
    *surfaceRect = {int16_t(d.top()), int16_t(d.left()), int16_t(d.bottom() + 1), int16_t(d.right() + 1)};
  return true;
}

// Each surface row has a span from rowFirst up to but not including rowEnd, and rowsTop and
// rowsBottom bound the rows in use. Calling this again with on set starts over with every row
// whole.
bool TrackPortRows(GrafPtr port, bool on) {
  if (!port || !port->priv || !port->priv->image) return false;
  PortPrivate* p = port->priv;
  p->tracksRows = on;
  p->rowFirst.clear();
  p->rowEnd.clear();
  p->rowsTop = p->rowsBottom = 0;
  if (!on) return true;
  // Whole rows: what the image holds now is not known.
  const int32_t height = p->image->height();
  p->rowFirst.assign(size_t(height), 0);
  p->rowEnd.assign(size_t(height), p->image->width());
  p->rowsBottom = height;
  return true;
}

bool PortDrawnRows(GrafPtr port, int32_t* top, int32_t* bottom, const int32_t** first, const int32_t** end) {
  // The arrays are indexed by surface row and belong to the port. TrackPortRows, and
  // AttachPortImage through it, rebuild them, so the pointers must not be kept across those calls.
  if (!port || !port->priv || !port->priv->tracksRows) return false;
  const PortPrivate* p = port->priv;
  *top = p->rowsTop;
  *bottom = p->rowsBottom;
  *first = p->rowFirst.data();
  *end = p->rowEnd.data();
  return true;
}

void WhitenDrawnRows(GrafPtr port) {
  if (!port || !port->priv || !port->priv->tracksRows) return;
  PortPrivate* p = port->priv;
  int32_t wordsPerLine = 0;
  // If no pixels can be had, width and height become 0 and the loop only resets the spans.
  uint32_t* bits = PixelsForWrite(port, &wordsPerLine);
  // The image may have been replaced by a smaller one since tracking began.
  const int32_t width = bits ? p->image->width() : 0;
  const int32_t height = bits ? p->image->height() : 0;
  int32_t left = INT32_MAX, right = INT32_MIN, top = INT32_MAX, bottom = INT32_MIN;
  for (int32_t y = p->rowsTop; y < p->rowsBottom; ++y) {
    const int32_t first = std::max(p->rowFirst[size_t(y)], 0);
    const int32_t end = std::min(p->rowEnd[size_t(y)], width);
    // An empty span: any later start is smaller and any later end larger. The reset stands before
    // the skip below, so rows that need no filling are cleared too.
    p->rowFirst[size_t(y)] = INT32_MAX;
    p->rowEnd[size_t(y)] = INT32_MIN;
    if (first >= end || y >= height) continue;
    // A 32-bit fill with vector stores (the pixels are 32-bit words).
    static_assert(sizeof(wchar_t) == 4, "wmemset fills 32-bit pixels here");
    wmemset(reinterpret_cast<wchar_t*>(bits + size_t(y) * size_t(wordsPerLine) + first), wchar_t(0xFFFFFFFFu),
            size_t(end - first));
    // Collects the box around what was really filled for monoStale. The port's dirty area is not
    // extended, so TakePortDirtyRect does not report this whitening.
    left = std::min(left, first);
    right = std::max(right, end);
    top = std::min(top, y);
    bottom = y + 1;
  }
  // Top past the last row and bottom 0 mean that no row is drawn, so the next call's loop does
  // nothing unless rows have been tracked since.
  p->rowsTop = int32_t(p->rowFirst.size());
  p->rowsBottom = 0;
  p->monoStale.Add(left, top, right, bottom);
}

// ---- Colours --------------------------------------------------------------------------

namespace {

PackedColor PackRGB(const RGBColor* c) {
  // Keeps the high byte of each 16-bit component. The top byte stays 0, so the result cannot be
  // taken for one of the presets.
  return (uint32_t(c->red >> 8) << 16) | (uint32_t(c->green >> 8) << 8) | uint32_t(c->blue >> 8);
}

void UnpackRGB(PackedColor color, RGBColor* c) {
  uint32_t rgb = PackedColorToRGB(color);
  // Multiplying by 257 repeats the byte, so 0x80 becomes 0x8080 and 0xFF becomes 0xFFFF, the full
  // range. PackRGB gets the same byte back.
  c->red = uint16_t(((rgb >> 16) & 0xFF) * 257);
  c->green = uint16_t(((rgb >> 8) & 0xFF) * 257);
  c->blue = uint16_t((rgb & 0xFF) * 257);
}

}  // namespace

void ForeColorPacked(PackedColor color) {
  // Stored as given, with any preset number still in the top byte. GetForeColorPacked returns it
  // unchanged, while GetForeColor turns it into its RGB value.
  if (qd.thePort) qd.thePort->fgColor = color;
}
void BackColorPacked(PackedColor color) {
  if (qd.thePort) qd.thePort->bkColor = color;
}
PackedColor GetForeColorPacked() { return qd.thePort ? qd.thePort->fgColor : kPackedBlack; }
PackedColor GetBackColorPacked() { return qd.thePort ? qd.thePort->bkColor : kPackedWhite; }
void RGBForeColor(const RGBColor* color) {
  if (qd.thePort && color) qd.thePort->fgColor = PackRGB(color);
}
void RGBBackColor(const RGBColor* color) {
  if (qd.thePort && color) qd.thePort->bkColor = PackRGB(color);
}
void GetForeColor(RGBColor* color) {
  if (color) UnpackRGB(GetForeColorPacked(), color);
}

// ---- Pen ------------------------------------------------------------------------------------

void PenSize(int16_t width, int16_t height) {
  // A Point holds the vertical value first, hence height before width. MoveTo swaps its arguments
  // for the same reason.
  if (qd.thePort) qd.thePort->pnSize = {height, width};
}
void PenMode(int16_t mode) {
  if (qd.thePort) qd.thePort->pnMode = mode;
}
void PenPat(const Pattern* pat) {
  if (qd.thePort && pat) qd.thePort->pnPat = *pat;
}
void BackPat(const Pattern* pat) {
  if (qd.thePort && pat) qd.thePort->bkPat = *pat;
}
// The pen's position, its visibility count and the colours stay as they are.
void PenNormal() {
  GrafPtr port = qd.thePort;
  if (!port) return;
  port->pnSize = {1, 1};
  port->pnMode = patCopy;
  port->pnPat = qd.black;
}
void HidePen() {
  // A counter, not a flag: two calls of HidePen need two of ShowPen to get back to the 0 that
  // InitPort set.
  if (qd.thePort) --qd.thePort->pnVis;
}
void ShowPen() {
  if (qd.thePort) ++qd.thePort->pnVis;
}
void GetPen(Point* pt) {
  if (pt) *pt = qd.thePort ? qd.thePort->pnLoc : Point{0, 0};
}
// Covers position, size, mode and pattern. The visibility count and the colours are not part of
// the state, so SetPenState does not restore them.
void GetPenState(PenState* state) {
  GrafPtr port = qd.thePort;
  if (!port || !state) return;
  state->pnLoc = port->pnLoc;
  state->pnSize = port->pnSize;
  state->pnMode = port->pnMode;
  state->pnPat = port->pnPat;
}
void SetPenState(const PenState* state) {
  GrafPtr port = qd.thePort;
  if (!port || !state) return;
  port->pnLoc = state->pnLoc;
  port->pnSize = state->pnSize;
  port->pnMode = state->pnMode;
  port->pnPat = state->pnPat;
}
void MoveTo(int16_t h, int16_t v) {
  if (qd.thePort) qd.thePort->pnLoc = {v, h};
}
void Move(int16_t dh, int16_t dv) {
  GrafPtr port = qd.thePort;
  if (!port) return;
  port->pnLoc.h = int16_t(port->pnLoc.h + dh);
  port->pnLoc.v = int16_t(port->pnLoc.v + dv);
}

// ---- Internals ----------------------------------------------------------------------------

namespace draw_internal {

bool IsRasterPort(GrafPtr port) { return port && port->priv && port->priv->image; }

const DeviceClip& GetDeviceClip(GrafPtr port) {
  PortPrivate* p = port->priv;
  const QRegion& local = port->clipRgn ? port->clipRgn->rgn : WideOpen();
  // The region is compared by value because its contents can change while the handle stays the
  // same. FitPortToImage clears clipValid for the changes this test cannot see.
  if (p->clipValid && EqualRect(&p->clipKeyBounds, &port->portBounds) && p->clipKey == local) return p->clip;
  const Rect& b = port->portBounds;
  if (p->image) {
    QRect surface(0, 0, p->image->width(), p->image->height());
    if (IsScaledRaster(port)) {
      RasterMap map = GetRasterMap(port);
      p->clip.region = MapRegion(map, local).translated(-map.offX, -map.offY).intersected(surface);
    } else {
      // Moves local coordinates to surface pixels: with portBounds.left at 20, local column 25 is
      // surface column 5.
      p->clip.region = local.translated(-b.left, -b.top).intersected(surface);
    }
  } else {
    // For a device the clip stays in local units, because PortPainter applies it under the port's
    // transform. The -1 is there because a QRect made from two points includes both.
    QRect surface(QPoint(b.left, b.top), QPoint(b.right - 1, b.bottom - 1));
    p->clip.region = local.intersected(surface);
  }
  p->clip.box = p->clip.region.boundingRect();
  // An empty region counts as a rectangle too.
  p->clip.isRect = p->clip.region.rectCount() <= 1;
  p->clipKey = local;
  p->clipKeyBounds = b;
  p->clipValid = true;
  // The new number tells PortPainter that the clip its painter holds is out of date.
  ++p->clipSerial;
  return p->clip;
}

uint32_t* PixelsForWrite(GrafPtr port, int32_t* wordsPerLine) {
  PortPrivate* p = port->priv;
  if (!p || !p->image) return nullptr;
  // When another QImage shares the pixels, bits() makes a private copy of them. A painter left
  // open across that could go on with the old buffer, so it is ended first.
  if (!p->image->isDetached()) FlushPort(port);
  uchar* bits = p->image->bits();
  if (!bits) return nullptr;
  *wordsPerLine = int32_t(p->image->bytesPerLine() / 4);
  return reinterpret_cast<uint32_t*>(bits);
}

double DeviceUnitsPerPixelH(GrafPtr port) {
  const PortPrivate* p = port->priv;
  if (!p || p->image) return 1.0;
  // Size of one shown pixel in local units: a scale of 0.5 shown at 2 gives 1.0, and the same
  // scale shown at 1 gives 2.0.
  return 1.0 / (p->scale * p->shownScaleH);
}

double DeviceUnitsPerPixelV(GrafPtr port) {
  const PortPrivate* p = port->priv;
  if (!p || p->image) return 1.0;
  return 1.0 / (p->scale * p->shownScaleV);
}

RasterMap GetRasterMap(GrafPtr port) {
  RasterMap map;
  const Rect& b = port->portBounds;
  map.left = b.left;
  map.top = b.top;
  // Unscaled, the offsets are simply the corner of portBounds, the same shift that GetDeviceClip
  // subtracts. The scaled branch replaces them with offsets in surface pixels.
  map.offX = b.left;
  map.offY = b.top;
  if (port->priv && port->priv->image && IsScaledRaster(port)) {
    map.scaled = true;
    map.scaleH = port->priv->rasterScaleH;
    map.scaleV = port->priv->rasterScaleV;
    map.offX = int32_t(-ScaledEdge(-int64_t(b.left), map.scaleH));
    map.offY = int32_t(-ScaledEdge(-int64_t(b.top), map.scaleV));
  }
  return map;
}

QTransform BaseTransform(GrafPtr port) {
  const Rect& b = port->portBounds;
  QTransform t;
  // A scaled image port's painter works in surface pixels (text maps its
  // own position and size).
  if (port->priv->image && IsScaledRaster(port)) return t;
  // Qt applies the later call to the point first, so a local point is shifted by the corner and
  // then scaled: with left 10 and a scale of 0.5, x = 30 lands at 10.
  if (!port->priv->image) t.scale(port->priv->scale, port->priv->scale);
  t.translate(-b.left, -b.top);
  return t;
}

QPainter* PortPainter(GrafPtr port) {
  PortPrivate* p = port->priv;
  if (!p) return nullptr;
  if (p->image && !p->image->isDetached()) FlushPort(port);
  // The painter is begun at first use and then kept until FlushPort. The result is null when there
  // is no surface or begin fails, so callers have to test it.
  if (!p->painter && !p->sharedPainter) {
    QPaintDevice* device = p->image ? static_cast<QPaintDevice*>(p->image) : p->device;
    if (!device) return nullptr;
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(device)) return nullptr;
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setRenderHint(QPainter::TextAntialiasing, false);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    p->painter = std::move(painter);
    // Forces the clip to be set below, as a new painter has none of the port's settings.
    p->painterClipSerial = -1;
  }
  QPainter* painter = p->sharedPainter ? p->sharedPainter : p->painter.get();
  if (p->sharedPainter && p->painterClipSerial == -1) {
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setRenderHint(QPainter::TextAntialiasing, false);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
  }
  const DeviceClip& clip = GetDeviceClip(port);
  if (p->painterClipSerial != p->clipSerial) {
    if (p->image) {
      // An image's clip is in surface pixels and must be set without a transform, whereas a
      // device's clip is in local units and is set under BaseTransform.
      painter->resetTransform();
      QRect surface(0, 0, p->image->width(), p->image->height());
      if (clip.isRect && clip.box == surface)
        painter->setClipping(false);
      else
        painter->setClipRegion(clip.region);
    } else {
      painter->setTransform(BaseTransform(port));
      painter->setClipRegion(clip.region);
    }
    p->painterClipSerial = p->clipSerial;
  }
  QTransform base = BaseTransform(port);
  // Drawing code may leave its own transform or opacity on the painter, so both are put back at
  // each call, even when the clip has not changed.
  if (painter->transform() != base) painter->setTransform(base);
  if (painter->opacity() != 1.0) painter->setOpacity(1.0);
  return painter;
}

void MarkDrawn(GrafPtr port, int32_t left, int32_t top, int32_t right, int32_t bottom, bool rowsTracked) {
  PortPrivate* p = port->priv;
  if (!p || right <= left || bottom <= top) return;
  // rowsTracked tells that the caller has already entered the rows itself, perhaps more tightly
  // than this box, so they are not widened again.
  if (p->tracksRows && !rowsTracked) {
    const int32_t rows = int32_t(p->rowFirst.size());
    // The rows are cut to those being tracked. The right edge is passed on uncut, and
    // WhitenDrawnRows limits it to the image's width.
    TrackRows(p, std::max(top, 0), std::min(bottom, rows), std::max(left, 0), right);
  }
  p->dirty.Add(left, top, right, bottom);
  p->monoStale.Add(left, top, right, bottom);
}

void MarkDrawn(GrafPtr port, const QRect& surfaceRect) {
  if (surfaceRect.isEmpty()) return;
  // QRect's right and bottom are inside the area, while the other overload takes edges one past
  // it.
  MarkDrawn(port, surfaceRect.left(), surfaceRect.top(), surfaceRect.right() + 1, surfaceRect.bottom() + 1);
}

}  // namespace draw_internal
