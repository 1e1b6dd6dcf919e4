/*
 * Keeps one small offscreen port in which an element, drawn in window coordinates, is tested for
 * pixels near a point. Preparing remembers the current port and shifts the origin, the caller
 * draws, testing reads the bits back, and releasing restores the port. Three globals carry this
 * state between the calls, so one test runs at a time.
 */
#include "platform/draw/HitImage.h"

#include <algorithm>

#include "platform/draw/QuickDraw.h"

namespace {

constexpr int16_t kHitSize = 16;
constexpr int16_t kHitCentre = 8;

// One row mask per tolerance t: the columns 8 - t .. 8 + t of a row, the two
// bytes of the row most significant bit first.
constexpr uint8_t kHitMasks[kHitToleranceMax + 1][2] = {
    {0x00, 0x80}, {0x01, 0xC0}, {0x03, 0xE0}, {0x07, 0xF0}, {0x0F, 0xF8}, {0x1F, 0xFC}, {0x3F, 0xFE}, {0x7F, 0xFF},
};

GrafPtr gHitPort = nullptr;
GrafPtr gPortBefore = nullptr;
bool gPrepared = false;

}  // namespace

bool PrepareHitBitmap(Point point) {
  if (!gHitPort) {
    const Rect bounds{0, 0, kHitSize, kHitSize};
    if (NewOffscreenPort(&gHitPort, 1, &bounds) != noErr) {
      gHitPort = nullptr;
      return false;
    }
  }
  // A second prepare before the release keeps the port remembered first, since the hit port may by
  // then be the current one.
  if (!gPrepared) gPortBefore = GetPort();
  gPrepared = true;
  SetPort(gHitPort);
  // Point (100, 50) gives origin (92, 42), which puts the point at pixel (8, 8).
  SetOrigin(int16_t(point.h - kHitCentre), int16_t(point.v - kHitCentre));
  ClearHitBitmap();
  return true;
}

void ClearHitBitmap() {
  if (!gHitPort) return;
  SetPort(gHitPort);
  ClipRect(&gHitPort->portRect);
  EraseRect(&gHitPort->portRect);
}

bool TestHitBitmap(int16_t tolerance) {
  if (!gHitPort) return false;
  const int16_t t = std::clamp<int16_t>(tolerance, 0, kHitToleranceMax);
  uint8_t rows[kHitSize * 4];
  const int32_t rowBytes = GetBitmapRowBytes(gHitPort);
  if (rowBytes < 2 || rowBytes * kHitSize > int32_t(sizeof rows)) return false;
  if (GetBitmapBits(gHitPort, rowBytes * kHitSize, rows) < rowBytes * kHitSize) return false;
  // A drawn pixel is a 0 bit.
  for (int16_t v = int16_t(kHitCentre - t); v <= kHitCentre + t; ++v) {
    const uint8_t* row = rows + v * rowBytes;
    if ((~row[0] & kHitMasks[t][0]) || (~row[1] & kHitMasks[t][1])) return true;
  }
  return false;
}

void ReleaseHitBitmap() {
  if (!gPrepared) return;
  gPrepared = false;
  SetPort(gPortBefore);
  gPortBefore = nullptr;
}
