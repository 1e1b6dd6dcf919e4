// Whether two rectangles overlap, for bounds that may have no area.
//
//   if (RectsOverlap(item->bounds, clip)) Draw(item);
#pragma once

#include "platform/draw/Geometry.h"

// Whether the open spans of the two overlap on both axes. Unlike SectRect it
// needs no area: the bounds of a horizontal or vertical line (no height or no
// width) overlap a rectangle they cross. Touching sides do not overlap.
inline bool RectsOverlap(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
