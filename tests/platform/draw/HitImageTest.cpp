// The hit image: the tolerance masks around the point, clearing, what lies
// outside the 16 by 16 pixels, and the port before made current again.
#include <gtest/gtest.h>

#include <vector>

#include "platform/draw/HitImage.h"
#include "tests/platform/draw/DrawTestSupport.h"

namespace {

// A pixel in window coordinates.
Rect PixelAt(int16_t h, int16_t v) { return Rect{v, h, int16_t(v + 1), int16_t(h + 1)}; }

TEST(HitImage, TheToleranceIsASquareAroundThePoint) {
  draw_test::Canvas window(200, 200);
  struct Row {
    const char* shows;
    int16_t dh, dv;  // the drawn pixel from the point
    int16_t tolerance;
    bool hit;
  } rows[] = {
      {"the point itself at tolerance 0", 0, 0, 0, true},
      {"a pixel beside it is not the point", 1, 0, 0, false},
      {"3 right and 2 down: outside 2", 3, 2, 2, false},
      {"3 right and 2 down: inside 3", 3, 2, 3, true},
      {"a corner of the square", -5, -5, 5, true},
      {"just past the corner", -6, -5, 5, false},
      {"7 is the widest", 7, -7, 7, true},
      {"larger tolerances are held to 7", -8, 0, 12, false},
      {"the image's first column is outside every square", -8, 0, 7, false},
  };
  const Point point{-20, 300};  // window coordinates away from the origin
  for (const Row& r : rows) {
    ASSERT_TRUE(PrepareHitBitmap(point));
    const Rect dot = PixelAt(int16_t(point.h + r.dh), int16_t(point.v + r.dv));
    PaintRect(&dot);
    EXPECT_EQ(TestHitBitmap(r.tolerance), r.hit) << r.shows;
    ReleaseHitBitmap();
    EXPECT_EQ(GetPort(), window.port()) << r.shows;
  }
}

TEST(HitImage, ClearingAndDrawingOutsideTheImage) {
  draw_test::Canvas window(50, 50);
  const Point point{50, 50};
  ASSERT_TRUE(PrepareHitBitmap(point));
  const Rect under = PixelAt(50, 50);
  PaintRect(&under);
  EXPECT_TRUE(TestHitBitmap(0));
  ClearHitBitmap();
  EXPECT_FALSE(TestHitBitmap(7));
  // Drawing beyond the 16 by 16 pixels (the image spans 42..57) is not seen.
  const Rect far = Rect{50, 59, 51, 70};
  PaintRect(&far);
  EXPECT_FALSE(TestHitBitmap(7));
  // A new preparation starts from a clear image, wherever the point is.
  PaintRect(&under);
  ASSERT_TRUE(PrepareHitBitmap(Point{10, 10}));
  EXPECT_FALSE(TestHitBitmap(7));
  ReleaseHitBitmap();
  EXPECT_EQ(GetPort(), window.port());
}

}  // namespace
