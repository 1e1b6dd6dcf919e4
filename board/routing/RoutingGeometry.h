// The rectangle arithmetic the router and the design-rule check share, on
// 16-bit board coordinates (top, left, bottom, right): two rectangles meet
// when their intersection is not empty; results are clamped to 16 bits.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/core/Coordinates.h"
#include "platform/core/Types.h"

namespace routing_geometry {

inline bool Meets(const Rect& a, const Rect& b) {
  return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}
inline Rect Intersection(const Rect& a, const Rect& b) {
  return Rect{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
              std::min(a.right, b.right)};
}
// The smallest rectangle holding both points.
inline Rect Spanned(Point a, Point b) {
  return Rect{std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
}
// n added on every side.
inline Rect Grown(Rect r, int32_t n) {
  return Rect{Clamp16(r.top - n), Clamp16(r.left - n), Clamp16(r.bottom + n), Clamp16(r.right + n)};
}
// Widens into so that it holds r as well (no test for empty rectangles).
inline void Unite(Rect* into, const Rect& r) {
  into->top = std::min(into->top, r.top);
  into->left = std::min(into->left, r.left);
  into->bottom = std::max(into->bottom, r.bottom);
  into->right = std::max(into->right, r.right);
}
inline bool Inside(Point p, const Rect& r) { return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom; }

}  // namespace routing_geometry
