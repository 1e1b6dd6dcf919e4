// Small helpers on points and rectangles shared by the connectivity code.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/core/Coordinates.h"
#include "platform/core/Types.h"

// Bottom and right exclusive, as QuickDraw has it.
inline bool PointInRect(Point p, const Rect& r) {
  return p.v >= r.top && p.v < r.bottom && p.h >= r.left && p.h < r.right;
}

inline bool RectsIntersect(const Rect& a, const Rect& b) {
  return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// Widens acc to take in r (acc may be an empty-bounds value).
inline void UniteRect(Rect* acc, const Rect& r) {
  acc->top = std::min(acc->top, r.top);
  acc->left = std::min(acc->left, r.left);
  acc->bottom = std::max(acc->bottom, r.bottom);
  acc->right = std::max(acc->right, r.right);
}

// A rectangle grown by d on every side (shrunk for a negative d).
inline Rect GrownRect(const Rect& r, int32_t d) {
  return Rect{Clamp16(r.top - d), Clamp16(r.left - d), Clamp16(r.bottom + d), Clamp16(r.right + d)};
}

// The point grown by d on every side.
inline Rect PointRect(Point p, int32_t d) {
  return Rect{Clamp16(p.v - d), Clamp16(p.h - d), Clamp16(p.v + d), Clamp16(p.h + d)};
}

// Marks the rectangle (board units) for redrawing in the window whose port
// is the current drawing port; nothing when the port is no window's.
void InvalidateBoardRect(const Rect& rect);
