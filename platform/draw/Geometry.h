// Points and rectangles with the Toolbox rules: a rectangle (top, left,
// bottom, right) holds the points with left <= h < right and top <= v < bottom,
// so it covers the pixels left..right-1 and top..bottom-1.
#pragma once

#include "platform/core/Types.h"

// dst := dst + src, and dst := dst - src.
void AddPt(Point src, Point* dst);
void SubPt(Point src, Point* dst);
bool EqualPt(Point a, Point b);
// Rounds each coordinate to a multiple of step: c + step / 2 less the
// remainder of that sum by step, in 16-bit arithmetic with the remainder
// taking the sum's sign (so negative coordinates round toward zero of
// c + step / 2). A step below 1 counts as 1.
void RoundPointToGrid(Point* point, int16_t step);

void SetRect(Rect* r, int16_t left, int16_t top, int16_t right, int16_t bottom);
inline void OffsetRect(Rect* r, int16_t dh, int16_t dv) {
  if (!r) return;
  r->left = int16_t(r->left + dh);
  r->right = int16_t(r->right + dh);
  r->top = int16_t(r->top + dv);
  r->bottom = int16_t(r->bottom + dv);
}
// Moves the sides in by dh and dv (out when negative); a result without
// width or height becomes (0, 0, 0, 0). In line: the searches of a sheet
// grow a rectangle for each thing they pass.
inline void InsetRect(Rect* r, int16_t dh, int16_t dv) {
  if (!r) return;
  const int32_t left = r->left + dh, right = r->right - dh;
  const int32_t top = r->top + dv, bottom = r->bottom - dv;
  if (right <= left || bottom <= top) {
    *r = {0, 0, 0, 0};
    return;
  }
  r->left = int16_t(left);
  r->right = int16_t(right);
  r->top = int16_t(top);
  r->bottom = int16_t(bottom);
}
// The intersection; false, and dst (0, 0, 0, 0), when it is empty.
bool SectRect(const Rect* a, const Rect* b, Rect* dst);
// The smallest rectangle holding both (no special case for empty
// rectangles: the bounds (32000, 32000, -32000, -32000) start a union).
void UnionRect(const Rect* a, const Rect* b, Rect* dst);
bool PtInRect(Point pt, const Rect* r);
// The smallest rectangle spanned by two points (their corners, not
// their pixels: Pt2Rect((1, 1), (4, 3)) is top 1, left 1, bottom 3, right 4).
void Pt2Rect(Point a, Point b, Rect* dst);
bool EqualRect(const Rect* a, const Rect* b);
bool EmptyRect(const Rect* r);

// The angle, in whole degrees 0..359 clockwise from 12 o'clock, of the point
// seen from the centre of the rectangle, scaled to the rectangle's aspect so
// that its corners lie at 45, 135, 225 and 315. Rounded to the nearest degree;
// the centre itself gives 0. Arcs use the same angles.
void PtToAngle(const Rect* r, Point pt, int16_t* angle);
