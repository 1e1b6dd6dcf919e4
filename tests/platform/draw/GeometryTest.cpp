#include <gtest/gtest.h>

#include "platform/draw/Geometry.h"
#include "platform/draw/RectOverlap.h"
#include "tests/platform/draw/DrawTestSupport.h"

using draw_test::R;

namespace {

bool Same(const Rect& a, const Rect& b) { return EqualRect(&a, &b); }

TEST(Geometry, RectangleUtilities) {
  Rect r;
  SetRect(&r, 1, 2, 11, 22);
  EXPECT_TRUE(Same(r, R(1, 2, 11, 22)));
  OffsetRect(&r, -1, 3);
  EXPECT_TRUE(Same(r, R(0, 5, 10, 25)));
  InsetRect(&r, 2, 5);
  EXPECT_TRUE(Same(r, R(2, 10, 8, 20)));
  InsetRect(&r, -2, -1);
  EXPECT_TRUE(Same(r, R(0, 9, 10, 21)));
  // Inset past the middle gives the empty rectangle.
  InsetRect(&r, 5, 0);
  EXPECT_TRUE(Same(r, R(0, 0, 0, 0)));
  EXPECT_TRUE(EmptyRect(&r));

  Rect a = R(0, 0, 10, 10), b = R(5, 5, 20, 20), c = R(10, 0, 20, 10), out;
  EXPECT_TRUE(SectRect(&a, &b, &out));
  EXPECT_TRUE(Same(out, R(5, 5, 10, 10)));
  // Touching rectangles do not meet: right is exclusive.
  out = R(1, 1, 2, 2);
  EXPECT_FALSE(SectRect(&a, &c, &out));
  EXPECT_TRUE(Same(out, R(0, 0, 0, 0)));
  UnionRect(&a, &b, &out);
  EXPECT_TRUE(Same(out, R(0, 0, 20, 20)));
  // The empty bounds that start a union take the other rectangle.
  Rect start = {32000, 32000, -32000, -32000};
  UnionRect(&start, &b, &out);
  EXPECT_TRUE(Same(out, b));
}

TEST(Geometry, RectanglesOverlapWithoutNeedingAnArea) {
  const Rect page = R(0, 0, 100, 100);
  struct Case {
    Rect r;
    bool meets;
  } cases[] = {
      {R(50, 50, 150, 150), true},   // overlapping
      {R(-20, 40, 120, 40), true},   // a horizontal line's bounds across the page
      {R(30, -5, 30, 200), true},    // a vertical one
      {R(100, 0, 120, 100), false},  // touching the right side
      {R(0, -10, 100, 0), false},    // touching the top
      {R(200, 200, 210, 210), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RectsOverlap(c.r, page), c.meets) << c.r.left << "," << c.r.top;
    EXPECT_EQ(RectsOverlap(page, c.r), c.meets) << "either order";
  }
}

TEST(Geometry, PointsAndRectangles) {
  Rect r = R(0, 0, 10, 5);
  struct Case {
    int16_t h, v;
    bool in;
  } cases[] = {{0, 0, true}, {9, 4, true}, {10, 4, false}, {9, 5, false}, {-1, 0, false}};
  for (const Case& c : cases) EXPECT_EQ(PtInRect(Point{c.v, c.h}, &r), c.in) << c.h << "," << c.v;

  Rect span;
  Pt2Rect(Point{3, 4}, Point{1, 1}, &span);  // (v, h)
  EXPECT_TRUE(Same(span, R(1, 1, 4, 3)));
  Point p{2, 3};
  AddPt(Point{1, 1}, &p);
  EXPECT_TRUE(EqualPt(p, Point{3, 4}));
  SubPt(Point{3, 4}, &p);
  EXPECT_TRUE(EqualPt(p, Point{0, 0}));
  EXPECT_FALSE(EmptyRect(&r));
  Rect flat = R(0, 0, 10, 0);
  EXPECT_TRUE(EmptyRect(&flat));
}

TEST(Geometry, RoundPointToGrid) {
  struct Case {
    int16_t in, step, out;
  } cases[] = {
      {12, 25, 0},  {13, 25, 25}, {-13, 25, 0}, {-38, 25, -25},
      {50, 25, 50}, {5, 10, 10},  {-5, 10, 0},  // halves round up
      {7, 0, 7},    {7, -3, 7},                 // a step below 1 is 1
  };
  for (const Case& c : cases) {
    Point p{c.in, c.in};
    RoundPointToGrid(&p, c.step);
    EXPECT_EQ(p.v, c.out) << c.in << " by " << c.step;
    EXPECT_EQ(p.h, c.out) << c.in << " by " << c.step;
  }
}

TEST(Geometry, PtToAngleTable) {
  struct Case {
    Rect r;
    int16_t h, v;
    int16_t angle;
  } cases[] = {
      // A square: the compass points and the corners.
      {R(0, 0, 100, 100), 50, 0, 0},
      {R(0, 0, 100, 100), 100, 50, 90},
      {R(0, 0, 100, 100), 50, 100, 180},
      {R(0, 0, 100, 100), 0, 50, 270},
      {R(0, 0, 100, 100), 100, 0, 45},
      {R(0, 0, 100, 100), 100, 100, 135},
      {R(0, 0, 100, 100), 0, 100, 225},
      {R(0, 0, 100, 100), 0, 0, 315},
      // Outside the rectangle the direction counts, not the distance.
      {R(0, 0, 100, 100), 1050, 50, 90},
      // Rounded to the nearest degree: atan(10/50) is 11.31 degrees.
      {R(0, 0, 100, 100), 60, 0, 11},
      // Just left of 12 o'clock rounds to 360, which is 0.
      {R(0, 0, 100, 100), 49, -1000, 0},
      {R(0, 0, 100, 100), 40, 0, 349},
      // A wide rectangle: angles are scaled, so its corners are still 45 apart
      // from the axes; (150, 0) is atan(0.5) = 26.57 degrees.
      {R(0, 0, 200, 100), 200, 0, 45},
      {R(0, 0, 200, 100), 150, 0, 27},
      {R(0, 0, 200, 100), 0, 100, 225},
      // A tall one.
      {R(0, 0, 100, 200), 100, 0, 45},
      {R(0, 0, 100, 200), 100, 50, 63},
      // The centre itself.
      {R(0, 0, 100, 100), 50, 50, 0},
      // An odd-sized rectangle has its centre inside a pixel: (1.5, 1.5).
      {R(0, 0, 3, 3), 2, 0, 18},
  };
  for (const Case& c : cases) {
    int16_t angle = -1;
    PtToAngle(&c.r, Point{c.v, c.h}, &angle);
    EXPECT_EQ(angle, c.angle) << "rect " << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom
                              << " point " << c.h << "," << c.v;
  }
}

}  // namespace
