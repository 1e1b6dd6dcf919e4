// Pixels: CopyBits, ScrollRect, one-bit readback, single pixels and bitmap
// resources.
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "platform/core/Resources.h"
#include "platform/draw/DrawInternal.h"

using namespace draw_internal;

namespace {

// Serves both as the mask that drops a pixel's top byte and as the value of white after masking.
constexpr uint32_t kRGB = 0x00FFFFFFu;

inline uint32_t Channel(uint32_t c, int shift) { return (c >> shift) & 0xFF; }

// Per channel: where the ink is full the colour, where it is empty the pixel.
inline uint32_t Mix(uint32_t dst, uint32_t color, uint32_t ink) {
  uint32_t out = 0xFF000000u;
  // Red, green and blue are weighted separately. Adding 127 rounds to nearest: a white pixel under
  // black at ink 128 gives (255 * 127 + 127) / 255 = 127. Ink 0 returns the pixel exactly and ink
  // 255 the colour.
  for (int shift = 0; shift <= 16; shift += 8) {
    uint32_t i = Channel(ink, shift), d = Channel(dst, shift), c = Channel(color, shift);
    out |= ((d * (255 - i) + c * i + 127) / 255) << shift;
  }
  return out;
}

inline uint32_t ToMono(uint32_t c) {
  // The weights add up to 1000, so white stays 255. Pure green gives 149 and turns white, pure red
  // gives 76 and turns black.
  uint32_t lum = (Channel(c, 16) * 299 + Channel(c, 8) * 587 + Channel(c, 0) * 114) / 1000;
  return lum >= 128 ? 0xFFFFFFFFu : 0xFF000000u;
}

// Nearest-pixel mapping of n destination pixels onto m source pixels from s0.
void MapAxis(int32_t n, int32_t s0, int32_t m, std::vector<int32_t>& out) {
  out.resize(size_t(n));
  // Samples at the centre of each destination pixel, so the result stays within s0 to s0 + m - 1.
  // For n = 4, m = 2, s0 = 10 the entries are 10, 10, 11, 11. The 64-bit product keeps large sizes
  // from overflowing.
  for (int32_t i = 0; i < n; ++i) out[size_t(i)] = s0 + int32_t((2 * int64_t(i) + 1) * m / (2 * int64_t(n)));
}

// The surface pixels a local rectangle of a raster port covers (its scale applied).
QRect SurfaceRect(GrafPtr port, const Rect& r) {
  // Subtracting the map's offsets turns mapped coordinates into positions in the port's image, as
  // PixelAt does for a single point.
  RasterMap map = GetRasterMap(port);
  IRect d = map.Map(ToIRect(r));
  return QRect(d.left - map.offX, d.top - map.offY, d.Width(), d.Height());
}

// raw: plain copy whatever the mode and colours (scrolling).
void CopyPixels(GrafPtr src, GrafPtr dst, const Rect& srcRect, const Rect& dstRect, int16_t mode, RgnHandle maskRgn,
                bool raw) {
  if (!IsRasterPort(src) || !dst || !dst->priv || EmptyRect(&srcRect) || EmptyRect(&dstRect)) return;
  const QImage& srcImage = *src->priv->image;
  QRect s = SurfaceRect(src, srcRect);
  if (s.isEmpty()) return;
  QRect dLocal(dstRect.left, dstRect.top, int(dstRect.right) - dstRect.left, int(dstRect.bottom) - dstRect.top);
  // A destination without pixels of its own is drawn through its painter, which does the scaling;
  // mode, raw and the port's colours play no part on this path.
  if (!IsRasterPort(dst)) {
    QPainter* painter = PortPainter(dst);
    if (!painter) return;
    if (maskRgn) painter->setClipRegion(maskRgn->rgn, Qt::IntersectClip);
    painter->drawImage(QRectF(dLocal), srcImage, QRectF(s));
    if (maskRgn) dst->priv->painterClipSerial = -1;  // the port's own clip goes back next time
    return;
  }
  RasterMap map = GetRasterMap(dst);
  QRect dSurface = SurfaceRect(dst, dstRect);
  if (dSurface.isEmpty()) return;
  QRegion target = GetDeviceClip(dst).region.intersected(dSurface);
  // The mask is in the destination's local coordinates, so it goes through the same map and
  // offsets as dstRect before it can cut the target.
  if (maskRgn) target = target.intersected(MapRegion(map, maskRgn->rgn).translated(-map.offX, -map.offY));
  if (target.isEmpty()) return;

  // The source as it is now (it may be the destination itself).
  QRect srcInside = s.intersected(QRect(0, 0, srcImage.width(), srcImage.height()));
  if (srcInside.isEmpty()) return;
  QImage snapshot;
  const uchar* sBits = srcImage.constBits();
  qsizetype sStride = srcImage.bytesPerLine();
  int32_t sOffX = 0, sOffY = 0;
  // Copying within one port would otherwise read rows the loop has already overwritten. The
  // snapshot holds only srcInside, so its origin is subtracted from each source position.
  if (src == dst) {
    snapshot = srcImage.copy(srcInside);
    sBits = snapshot.constBits();
    sStride = snapshot.bytesPerLine();
    sOffX = srcInside.left();
    sOffY = srcInside.top();
  }
  std::vector<int32_t> xs, ys;
  MapAxis(dSurface.width(), s.left(), s.width(), xs);
  MapAxis(dSurface.height(), s.top(), s.height(), ys);

  int32_t stride = 0;
  uint32_t* dBits = PixelsForWrite(dst, &stride);
  if (!dBits) return;
  int32_t base = BaseMode(mode);
  uint32_t fore = ForePixel(dst) & kRGB, back = BackPixel(dst) & kRGB;
  bool mono = dst->portDepth == 1;
  // Copy mode with black on white reproduces the source exactly, so it can skip the ink arithmetic
  // and share the raw path.
  bool plain = raw || (base == srcCopy && fore == 0 && back == kRGB);
  for (const QRect& r : target) {
    for (int32_t y = r.top(); y <= r.bottom(); ++y) {
      int32_t sy = ys[size_t(y - dSurface.top())];
      if (sy < srcInside.top() || sy > srcInside.bottom()) continue;
      const uint32_t* sRow = reinterpret_cast<const uint32_t*>(sBits + (sy - sOffY) * sStride);
      uint32_t* dRow = dBits + size_t(y) * size_t(stride);
      for (int32_t x = r.left(); x <= r.right(); ++x) {
        int32_t sx = xs[size_t(x - dSurface.left())];
        if (sx < srcInside.left() || sx > srcInside.right()) continue;
        uint32_t sp = sRow[sx - sOffX] & kRGB;
        uint32_t out;
        if (plain) {
          out = 0xFF000000u | sp;
        } else {
          // Black source pixels are full ink; the not modes invert it.
          uint32_t ink = (base & 4) ? sp : (~sp & kRGB);
          uint32_t d = dRow[x];
          // The low two bits choose the operation: 0 replaces with fore where there is ink and
          // back where there is none, 1 lays fore over the pixel, 2 inverts, 3 lays back over it.
          // Bit 2 of the mode has already been used up in choosing the ink.
          switch (base & 3) {
            case 0:
              out = 0xFF000000u | (ink & fore) | (~ink & back & kRGB);
              break;
            case 1:
              out = Mix(d, fore, ink);
              break;
            case 2:
              // Ink has no top byte, so the pixel's own survives. Outside a one-bit port, the same
              // draw repeated restores the pixel.
              out = d ^ (ink & (fore ^ back));
              break;
            default:
              out = Mix(d, back, ink);
              break;
          }
        }
        dRow[x] = mono ? ToMono(out) : out;
      }
    }
  }
  MarkDrawn(dst, target.boundingRect());
}

}  // namespace

void CopyBits(GrafPtr srcPort, GrafPtr dstPort, const Rect* srcRect, const Rect* dstRect, int16_t mode,
              RgnHandle maskRgn) {
  if (!srcPort || !dstPort || !srcRect || !dstRect) return;
  // The hook receives no destination, so it is used only when the destination is the current port.
  // It replaces the copy entirely; one that wants the normal drawing can call StdBits, which goes
  // straight to CopyPixels and does not come back here.
  if (dstPort == qd.thePort && dstPort->grafProcs && dstPort->grafProcs->bitsProc) {
    dstPort->grafProcs->bitsProc(srcPort, srcRect, dstRect, mode, maskRgn);
    return;
  }
  CopyPixels(srcPort, dstPort, *srcRect, *dstRect, mode, maskRgn, false);
}

void StdBits(GrafPtr srcPort, const Rect* srcRect, const Rect* dstRect, int16_t mode, RgnHandle maskRgn) {
  if (!srcPort || !srcRect || !dstRect || !qd.thePort) return;
  CopyPixels(srcPort, qd.thePort, *srcRect, *dstRect, mode, maskRgn, false);
}

void ScrollRect(const Rect* r, int16_t dh, int16_t dv, RgnHandle updateRgn) {
  GrafPtr port = qd.thePort;
  // Emptied before the checks, so an early return reports nothing to redraw.
  if (updateRgn) SetEmptyRgn(updateRgn);
  if (!port || !port->priv || !r || EmptyRect(r)) return;
  QRegion area(QRect(r->left, r->top, int(r->right) - r->left, int(r->bottom) - r->top));
  // The part of the rectangle that its shifted copy does not cover. For a rectangle 100 wide and
  // dh = 10, that is the 10 columns at its left; a shift larger than the rectangle vacates all of
  // it.
  QRegion vacated = area.subtracted(area.translated(dh, dv));
  if (IsRasterPort(port) && (dh || dv)) {
    Rect moved = *r;
    OffsetRect(&moved, dh, dv);
    // Masking with the original rectangle keeps pixels from being pushed outside it. The raw copy
    // ignores the port's colours, which would otherwise tint what is scrolled.
    Region mask{area};
    CopyPixels(port, port, *r, moved, srcCopy, &mask, true);
  }
  if (!vacated.isEmpty()) {
    Region erase{vacated};
    int16_t vis = port->pnVis;
    port->pnVis = 0;  // scrolling erases even with the pen hidden
    StdRgn(kQDGrafVerbErase, &erase);
    port->pnVis = vis;
  }
  if (updateRgn) updateRgn->rgn = vacated;
}

int32_t GetBitmapRowBytes(GrafPtr port) {
  if (!IsRasterPort(port) || port->portDepth != 1) return 0;
  // Rows are padded to whole 16-bit words: width 16 takes 2 bytes, width 17 takes 4.
  return ((port->priv->image->width() + 15) / 16) * 2;
}

// Gives the port's pixels as packed bits, from a copy kept in the port between calls. Returns the
// number of bytes stored, 0 when the port is not a one-bit raster port.
int32_t GetBitmapBits(GrafPtr port, int32_t byteCount, void* bits) {
  if (!IsRasterPort(port) || port->portDepth != 1 || !bits || byteCount <= 0) return 0;
  FlushPort(port);
  PortPrivate* p = port->priv;
  const QImage& image = *p->image;
  int32_t w = image.width(), h = image.height();
  int32_t rowBytes = GetBitmapRowBytes(port);
  size_t total = size_t(rowBytes) * size_t(h);
  QRect stale = p->monoStale.ToQRect().intersected(QRect(0, 0, w, h));
  // A different size means the kept bits are missing or belong to other dimensions, so the whole
  // image is converted.
  if (p->monoBits.size() != total) {
    p->monoBits.assign(total, 0xFF);  // bits past the width stay 1 (not drawn)
    stale = QRect(0, 0, w, h);
  }
  if (!stale.isEmpty()) {
    // Only what was drawn since the last readback is converted again.
    int32_t firstByte = stale.left() / 8, lastByte = stale.right() / 8;
    for (int32_t y = stale.top(); y <= stale.bottom(); ++y) {
      const uint32_t* px = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
      uint8_t* out = p->monoBits.data() + size_t(y) * size_t(rowBytes);
      // Bytes are rebuilt whole, so pixels beside the stale box are read again too: columns 5 to 9
      // rebuild bytes 0 and 1, pixels 0 to 15.
      for (int32_t k = firstByte; k <= lastByte; ++k) {
        uint8_t value = 0;
        for (int32_t b = 0; b < 8; ++b) {
          int32_t x = k * 8 + b;
          // A set bit is white or padding, a clear bit any other colour, and the leftmost pixel is
          // the highest bit. The width test must come first, as it stops the read past the row's
          // last pixel.
          if (x >= w || (px[x] & kRGB) == kRGB) value |= uint8_t(0x80 >> b);
        }
        out[k] = value;
      }
    }
  }
  // The box can be cleared even for a small byteCount, because the conversion above covers
  // everything stale and only the copy out is cut short.
  p->monoStale = PixelBox();
  size_t n = std::min(total, size_t(byteCount));
  std::memcpy(bits, p->monoBits.data(), n);
  return int32_t(n);
}

namespace {

// Takes local coordinates of the current port. On false, *pixel is untouched, so callers must
// preset it or test the result.
bool PixelAt(int16_t h, int16_t v, uint32_t* pixel) {
  GrafPtr port = qd.thePort;
  if (!IsRasterPort(port)) return false;
  const QImage& image = *port->priv->image;
  RasterMap map = GetRasterMap(port);
  int32_t x = map.X(h) - map.offX, y = map.Y(v) - map.offY;
  if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return false;
  *pixel = reinterpret_cast<const uint32_t*>(image.constScanLine(y))[x] & kRGB;
  return true;
}

}  // namespace

bool GetPixel(int16_t h, int16_t v) {
  uint32_t pixel;
  return PixelAt(h, v, &pixel) && pixel != kRGB;
}

void GetCPixel(int16_t h, int16_t v, RGBColor* color) {
  if (!color) return;
  // Preset to white, which is the answer for a point outside the image or a port without pixels.
  uint32_t pixel = kRGB;
  PixelAt(h, v, &pixel);
  // Multiplying by 257 repeats the byte in both halves: 0x80 becomes 0x8080 and 255 becomes 65535.
  color->red = uint16_t(Channel(pixel, 16) * 257);
  color->green = uint16_t(Channel(pixel, 8) * 257);
  color->blue = uint16_t(Channel(pixel, 0) * 257);
}

// Loads a PNG resource as a 32-bit image. *image changes only on success.
bool LoadBitmapResourceImage(int32_t resourceId, QImage* image, bool* oneBit) {
  if (!image) return false;
  std::string bytes;
  if (!LoadResource("bitmaps", resourceId, "png", bytes) || bytes.empty()) return false;
  QImage loaded;
  if (!loaded.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()), "PNG")) return false;
  // The limit keeps both sides within the int16_t coordinates of a Rect.
  if (loaded.isNull() || loaded.width() > 32767 || loaded.height() > 32767) return false;
  // Read from the decoded image, since the flattened one is always 32 bits deep.
  if (oneBit) *oneBit = loaded.depth() == 1;
  QImage flat(loaded.size(), QImage::Format_RGB32);
  if (flat.isNull()) return false;
  flat.fill(0xFFFFFFFFu);  // transparent parts show as white
  {
    // The inner block ends the painter before flat is moved out, as a QPainter must finish before
    // its image goes away.
    QPainter painter(&flat);
    painter.drawImage(0, 0, loaded);
  }
  *image = std::move(flat);
  return true;
}
