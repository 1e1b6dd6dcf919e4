// The hit image: a 16 by 16 one-bit image around a point into which a caller
// draws an element, so that a hit test follows the drawing to the pixel (every
// program's windows test clicks on their elements this way).
//
//   PrepareHitBitmap(point);        // the hit image is now the current port
//   DrawElement(...);               // as the window draws it, in window coordinates
//   bool hit = TestHitBitmap(2);    // drawn within 2 pixels of the point?
//   ReleaseHitBitmap();             // the port before is current again
//
// The image is made at the first use and kept for the rest of the run.
#pragma once

#include <cstdint>

#include "platform/core/Types.h"

// How many pixels around the point TestHitBitmap can look: tolerances 0..7.
constexpr int16_t kHitToleranceMax = 7;

// Makes the hit image the current port, covering the 16 by 16 pixels around
// point with the point at pixel (8, 8), and clears it. False when the image
// cannot be made (the current port is then unchanged).
bool PrepareHitBitmap(Point point);
// Clears the hit image when it exists.
void ClearHitBitmap();
// Whether anything was drawn within tolerance pixels of the point (a square of
// 2 x tolerance + 1 pixels a side); false without a hit image. Tolerances
// outside 0..7 are held to that range.
bool TestHitBitmap(int16_t tolerance);
// Makes the port that was current before PrepareHitBitmap current again.
void ReleaseHitBitmap();
