// 16-bit coordinates: wider results clamped back into one (the common clamp
// and the one that stays off the "no point" coordinate), and points compared.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/core/Coordinates.h"

namespace {

TEST(Clamp16, StopsAtTheEndsOfSixteenBits) {
  struct Case {
    int64_t in;
    int16_t common, symmetric;
  } cases[] = {
      {0, 0, 0},
      {-1, -1, -1},
      {32767, 32767, 32767},
      {32768, 32767, 32767},
      {-32767, -32767, -32767},
      {-32768, -32768, -32767},  // the coordinate of "no point" only from the common clamp
      {-32769, -32768, -32767},
      {int64_t(INT32_MAX) + 5, 32767, 32767},  // beyond 32 bits: no wrap
      {int64_t(INT32_MIN) - 5, -32768, -32767},
      {INT64_MAX, 32767, 32767},
      {INT64_MIN, -32768, -32767},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Clamp16(c.in), c.common) << c.in;
    EXPECT_EQ(Clamp16Symmetric(c.in), c.symmetric) << c.in;
  }
}

TEST(SamePoint, BothCoordinatesMustAgree) {
  EXPECT_TRUE(SamePoint(Point{3, -4}, Point{3, -4}));
  EXPECT_FALSE(SamePoint(Point{3, -4}, Point{-4, 3}));
  EXPECT_FALSE(SamePoint(Point{3, -4}, Point{3, 4}));
  EXPECT_FALSE(SamePoint(Point{3, -4}, Point{2, -4}));
  static_assert(SamePoint(Point{-32768, -32768}, Point{-32768, -32768}));
}

}  // namespace
