// The angles that arcs are cut by: the quick arctangent behind ScaledAngle
// gives the same whole degrees as the library's atan2 for every point.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "platform/draw/DrawInternal.h"

namespace {

using draw_internal::IRect;

int32_t Reference(const IRect& r, int64_t dx2, int64_t dy2) {
  int64_t w = std::max<int64_t>(r.Width(), 1), h = std::max<int64_t>(r.Height(), 1);
  double x = double(dx2 * h), y = double(dy2 * w);
  if (x == 0 && y == 0) return 0;
  double degrees = std::atan2(x, -y) * (180.0 / 3.14159265358979323846);
  if (degrees < 0) degrees += 360.0;
  int32_t a = int32_t(std::floor(degrees + 0.5));
  return a >= 360 ? a - 360 : a;
}

TEST(ArcAngles, ScaledAngleMatchesTheLibraryArctangent) {
  const IRect rects[] = {{0, 0, 60, 60}, {0, 0, 400, 200}, {3, 5, 10, 306}, {0, 0, 32000, 3}, {-7, -9, 1, 1}};
  int64_t checked = 0, wrong = 0;
  for (const IRect& r : rects)
    for (int64_t dy2 = -151; dy2 <= 151; ++dy2)
      for (int64_t dx2 = -151; dx2 <= 151; ++dx2) {
        ++checked;
        wrong += draw_internal::ScaledAngle(r, dx2, dy2) != Reference(r, dx2, dy2);
      }
  // Far points, and points on the diagonals and axes (exact half degrees do
  // not occur; quarter turns and 45 degrees do).
  std::mt19937_64 random(11);
  for (int i = 0; i < 200000; ++i) {
    IRect r{0, 0, int32_t(1 + random() % 65535), int32_t(1 + random() % 65535)};
    int64_t dx2 = int64_t(random() % 262144) - 131072, dy2 = int64_t(random() % 262144) - 131072;
    if (i % 4 == 0) dy2 = (i % 8 == 0) ? dx2 : -dx2;
    if (i % 16 == 1) dy2 = 0;
    ++checked;
    wrong += draw_internal::ScaledAngle(r, dx2, dy2) != Reference(r, dx2, dy2);
  }
  EXPECT_EQ(wrong, 0) << "of " << checked;
}

}  // namespace
