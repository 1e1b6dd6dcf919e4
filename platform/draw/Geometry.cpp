#include "platform/draw/Geometry.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Coordinates.h"
#include "platform/draw/DrawInternal.h"

void AddPt(Point src, Point* dst) {
  if (!dst) return;
  dst->h = int16_t(dst->h + src.h);
  dst->v = int16_t(dst->v + src.v);
}

void SubPt(Point src, Point* dst) {
  if (!dst) return;
  dst->h = int16_t(dst->h - src.h);
  dst->v = int16_t(dst->v - src.v);
}

bool EqualPt(Point a, Point b) { return SamePoint(a, b); }

void RoundPointToGrid(Point* point, int16_t step) {
  if (!point) return;
  if (step < 1) step = 1;
  auto round = [step](int16_t c) {
    int16_t shifted = int16_t(c + step / 2);
    return int16_t(shifted - int16_t(shifted % step));
  };
  point->h = round(point->h);
  point->v = round(point->v);
}

void SetRect(Rect* r, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  if (!r) return;
  r->left = left;
  r->top = top;
  r->right = right;
  r->bottom = bottom;
}

bool SectRect(const Rect* a, const Rect* b, Rect* dst) {
  if (!a || !b || !dst) return false;
  Rect r;
  r.left = std::max(a->left, b->left);
  r.top = std::max(a->top, b->top);
  r.right = std::min(a->right, b->right);
  r.bottom = std::min(a->bottom, b->bottom);
  if (r.right <= r.left || r.bottom <= r.top) {
    *dst = {0, 0, 0, 0};
    return false;
  }
  *dst = r;
  return true;
}

void UnionRect(const Rect* a, const Rect* b, Rect* dst) {
  if (!a || !b || !dst) return;
  Rect r;
  r.left = std::min(a->left, b->left);
  r.top = std::min(a->top, b->top);
  r.right = std::max(a->right, b->right);
  r.bottom = std::max(a->bottom, b->bottom);
  *dst = r;
}

bool PtInRect(Point pt, const Rect* r) {
  if (!r) return false;
  return pt.h >= r->left && pt.h < r->right && pt.v >= r->top && pt.v < r->bottom;
}

void Pt2Rect(Point a, Point b, Rect* dst) {
  if (!dst) return;
  dst->left = std::min(a.h, b.h);
  dst->right = std::max(a.h, b.h);
  dst->top = std::min(a.v, b.v);
  dst->bottom = std::max(a.v, b.v);
}

bool EqualRect(const Rect* a, const Rect* b) {
  if (!a || !b) return false;
  return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

bool EmptyRect(const Rect* r) { return !r || r->right <= r->left || r->bottom <= r->top; }

namespace draw_internal {

namespace {

constexpr double kPi = 3.14159265358979323846;

// atan(u) for |u| <= tan(pi / 8): one more halving of the range, then the
// series to u^17 (the rest is below 1e-14).
double SmallAtan(double u) {
  constexpr double kTanPi8 = 0.41421356237309504880, kTanPi16 = 0.19891236737965800691;
  double sign = u < 0 ? -1.0 : 1.0, a = u < 0 ? -u : u, base = 0;
  if (a > kTanPi16) {
    a = (a - kTanPi8) / (1 + a * kTanPi8);
    base = kPi / 8;
  }
  static constexpr double kTerms[] = {1.0,       -1.0 / 3, 1.0 / 5,   -1.0 / 7, 1.0 / 9,
                                      -1.0 / 11, 1.0 / 13, -1.0 / 15, 1.0 / 17};
  double a2 = a * a, sum = kTerms[8];
  for (int i = 7; i >= 0; --i) sum = kTerms[i] + a2 * sum;
  double series = a * sum;
  return sign * (base + series);
}

// atan2(y, x) within a few units of 1e-15 radians, without the library's
// slower exact routine (x and y not both 0).
double QuickAtan2(double y, double x) {
  constexpr double kTanPi8 = 0.41421356237309504880;
  double ax = x < 0 ? -x : x, ay = y < 0 ? -y : y;
  bool steep = ay > ax;
  double t = steep ? ax / ay : ay / ax;  // 0..1
  double a = t > kTanPi8 ? kPi / 4 + SmallAtan((t - 1) / (t + 1)) : SmallAtan(t);
  if (steep) a = kPi / 2 - a;
  if (x < 0) a = kPi - a;
  return y < 0 ? -a : a;
}

int32_t RoundDegrees(double degrees) {
  if (degrees < 0) degrees += 360.0;
  int32_t a = int32_t(std::floor(degrees + 0.5));
  return a >= 360 ? a - 360 : a;
}

}  // namespace

int32_t ScaledAngle(const IRect& r, int64_t dx2, int64_t dy2) {
  // Scaling each axis by the other side's length turns the rectangle into a
  // square, so its corners lie on the diagonals.
  int64_t w = std::max<int64_t>(r.Width(), 1);
  int64_t h = std::max<int64_t>(r.Height(), 1);
  double x = double(dx2 * h);
  double y = double(dy2 * w);
  if (x == 0 && y == 0) return 0;
  // Arcs ask for many angles: the quick arctangent decides unless the angle
  // lies within a hair of a half degree, where the library's decides (the
  // two differ by far less than that hair).
  double degrees = QuickAtan2(x, -y) * (180.0 / kPi);
  double half = degrees + 0.5;
  if (std::fabs(half - std::nearbyint(half)) < 1e-9) degrees = std::atan2(x, -y) * (180.0 / kPi);
  return RoundDegrees(degrees);
}

}  // namespace draw_internal

void PtToAngle(const Rect* r, Point pt, int16_t* angle) {
  if (!angle) return;
  if (!r) {
    *angle = 0;
    return;
  }
  draw_internal::IRect ir = draw_internal::ToIRect(*r);
  int64_t dx2 = 2 * int64_t(pt.h) - (int64_t(ir.left) + ir.right);
  int64_t dy2 = 2 * int64_t(pt.v) - (int64_t(ir.top) + ir.bottom);
  *angle = int16_t(draw_internal::ScaledAngle(ir, dx2, dy2));
}
