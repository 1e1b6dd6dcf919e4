// 16-bit coordinates: a wider result clamped back into one, and two points
// compared. Geometry is worked in 32 or 64 bits and stored in 16:
//
//   Rect grown{Clamp16(r.top - d), Clamp16(r.left - d), Clamp16(r.bottom + d), Clamp16(r.right + d)};
//   if (SamePoint(wire->start, at)) ...
#pragma once

#include <cstdint>

#include "platform/core/Types.h"

// v clamped to -32768..32767.
constexpr int16_t Clamp16(int64_t v) { return int16_t(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v); }

// v clamped to -32767..32767, for the points of a window's content (what the
// window layer, its text fields and scripted clicks hand to the programs) and
// those the symbol editor makes: never -32768, the coordinate of the point
// that marks "no point" (both coordinates -32768: an anchor not set, an empty
// handle slot), so a real point is never taken for none.
constexpr int16_t Clamp16Symmetric(int64_t v) {
  return int16_t(v < -INT16_MAX ? -INT16_MAX : v > INT16_MAX ? INT16_MAX : v);
}

constexpr bool SamePoint(Point a, Point b) { return a.v == b.v && a.h == b.h; }
