// The pixel rules of shapes: which pixels a rectangle, a pen, a line, an oval,
// an arc and a polygon cover.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "tests/platform/draw/DrawTestSupport.h"

using draw_test::Canvas;
using draw_test::CountNonWhite;
using draw_test::Dump;
using draw_test::R;
using draw_test::Rows;

namespace {

// Draws shapes on small canvases and compares the pixels with literal pictures, with a rule
// computed in integers, or with another shape that must cover the same pixels. Calls draw into the
// port of the Canvas built last, and tests that draw a second picture on it erase in between. Dump
// gives rows from top to bottom with a newline after each, so pixel (x, y) stands at index y *
// (width + 1) + x. The last test draws random shapes twice in xor mode and expects the first image
// back.
TEST(ShapeRules, RectangleCoversLeftToRightMinusOne) {
  Canvas c(6, 4);
  // Right and bottom are exclusive: columns 1 to 3 and rows 1 to 2, six pixels in all.
  Rect r = R(1, 1, 4, 3);
  PaintRect(&r);
  EXPECT_EQ(Dump(c.port()), Rows({"......", ".###..", ".###..", "......"}));
}

TEST(ShapeRules, EmptyRectanglesDrawNothing) {
  Canvas c(6, 4);
  // No width, no height, and left greater than right. The reversed rectangle counts as empty and
  // is not turned round.
  Rect rects[] = {R(2, 1, 2, 3), R(1, 2, 4, 2), R(4, 1, 1, 3)};
  for (const Rect& r : rects) {
    PaintRect(&r);
    FrameRect(&r);
    PaintOval(&r);
  }
  EXPECT_EQ(CountNonWhite(c.port()), 0);
}

TEST(ShapeRules, PenHangsBelowAndRight) {
  Canvas c(5, 5);
  PenSize(2, 2);
  MoveTo(1, 1);
  LineTo(1, 1);  // a dot: the pen rectangle at the point
  EXPECT_EQ(Dump(c.port()), Rows({".....", ".##..", ".##..", ".....", "....."}));
}

TEST(ShapeRules, LineIncludesBothEnds) {
  Canvas c(6, 3);
  MoveTo(0, 1);
  // From 0 to 4 is five pixels, unlike a rectangle, which would leave out column 4. The pen then
  // rests on the last pixel, not after it.
  LineTo(4, 1);
  EXPECT_EQ(Dump(c.port()), Rows({"......", "#####.", "......"}));
  Point pen;
  GetPen(&pen);
  EXPECT_EQ(pen.h, 4);
  EXPECT_EQ(pen.v, 1);
}

TEST(ShapeRules, ThickLineIsThePenSweptAlongTheLine) {
  Canvas c(6, 6);
  PenSize(2, 2);
  MoveTo(0, 0);
  // The picture is the union of 2 x 2 squares at (0, 0), (1, 1), (2, 2) and (3, 3). Row 1 takes
  // columns 0 to 1 from the first square and 1 to 2 from the second, hence three pixels.
  LineTo(3, 3);
  EXPECT_EQ(Dump(c.port()), Rows({"##....", "###...", ".###..", "..###.", "...##.", "......"}));
}

TEST(ShapeRules, ThickHorizontalAndVerticalLines) {
  Canvas c(8, 8);
  PenSize(3, 2);
  MoveTo(1, 1);
  // The pen's left edge goes from 1 to 4 and the pen is 3 wide, so columns 1 to 6 are covered, in
  // rows 1 and 2.
  Line(3, 0);
  EXPECT_EQ(Dump(c.port()),
            Rows({"........", ".######.", ".######.", "........", "........", "........", "........", "........"}));
  Rect all = R(0, 0, 8, 8);
  EraseRect(&all);
  PenSize(1, 3);
  MoveTo(2, 4);
  // Drawn upwards, the pen still hangs down from its position: its top runs from 4 to 1 and its
  // height is 3, so rows 1 to 6 are covered.
  LineTo(2, 1);
  EXPECT_EQ(Dump(c.port()),
            Rows({"........", "..#.....", "..#.....", "..#.....", "..#.....", "..#.....", "..#.....", "........"}));
}

TEST(ShapeRules, ShallowLineAndItsReverseCoverTheSamePixels) {
  // At x = 1 and x = 3 the exact line lies halfway between two rows. Both directions must settle
  // these ties alike, here on the lower row, or redrawing a line backwards would leave stray
  // pixels.
  const char* expected[] = {"#.....", ".##...", "...##.", "......"};
  for (bool reverse : {false, true}) {
    Canvas c(6, 4);
    if (reverse) {
      MoveTo(4, 2);
      LineTo(0, 0);
    } else {
      MoveTo(0, 0);
      LineTo(4, 2);
    }
    EXPECT_EQ(Dump(c.port()), Rows({expected[0], expected[1], expected[2], expected[3]}))
        << (reverse ? "reverse" : "forward");
  }
}

TEST(ShapeRules, LinesInEveryDirectionAreConnected) {
  // Each row and column between the ends holds a pixel: no gaps.
  struct Case {
    // Shallow and steep lines, some running left or up, and one horizontal line, so that either
    // axis gets to be the longer one.
    int16_t x0, y0, x1, y1;
  } cases[] = {{0, 0, 19, 7}, {19, 0, 0, 7}, {3, 19, 9, 0}, {0, 10, 19, 10}, {5, 0, 6, 19}};
  for (const Case& k : cases) {
    Canvas c(20, 20);
    MoveTo(k.x0, k.y0);
    LineTo(k.x1, k.y1);
    // The ends may come in either order, so min and max set the range. Both end rows are included
    // because a line covers both of its ends.
    for (int y = std::min(k.y0, k.y1); y <= std::max(k.y0, k.y1); ++y) {
      bool any = false;
      for (int x = 0; x < 20; ++x) any |= GetPixel(int16_t(x), int16_t(y));
      EXPECT_TRUE(any) << "row " << y;
    }
    for (int x = std::min(k.x0, k.x1); x <= std::max(k.x0, k.x1); ++x) {
      bool any = false;
      for (int y = 0; y < 20; ++y) any |= GetPixel(int16_t(x), int16_t(y));
      EXPECT_TRUE(any) << "column " << x;
    }
    EXPECT_TRUE(GetPixel(k.x0, k.y0));
    EXPECT_TRUE(GetPixel(k.x1, k.y1));
  }
}

TEST(ShapeRules, FrameRectDrawsInsideWithThePenSize) {
  Canvas c(8, 6);
  Rect r = R(1, 1, 6, 5);
  FrameRect(&r);
  EXPECT_EQ(Dump(c.port()), Rows({"........", ".#####..", ".#...#..", ".#...#..", ".#####..", "........"}));
  Rect all = R(0, 0, 8, 6);
  EraseRect(&all);
  PenSize(2, 1);
  Rect r2 = R(0, 0, 7, 5);
  // The pen width sets the upright sides and the pen height the level ones: the 7 columns split
  // into 2 + 3 + 2, while top and bottom are one row each.
  FrameRect(&r2);
  EXPECT_EQ(Dump(c.port()), Rows({"#######.", "##...##.", "##...##.", "##...##.", "#######.", "........"}));
  // A pen at least half the rectangle paints it all.
  EraseRect(&all);
  PenSize(3, 1);
  // Two 3-wide sides do not fit beside each other in 5 columns. They must overlap without spilling
  // outside the rectangle, which leaves a solid 5 x 2 block.
  Rect r3 = R(1, 1, 6, 3);
  FrameRect(&r3);
  EXPECT_EQ(Dump(c.port()), Rows({"........", ".#####..", ".#####..", "........", "........", "........"}));
}

TEST(ShapeRules, ZeroPenDrawsNoLinesOrFrames) {
  Canvas c(8, 8);
  // One zero side is enough to make the pen draw nothing, although the other is 3.
  PenSize(0, 3);
  Rect r = R(1, 1, 6, 6);
  FrameRect(&r);
  FrameOval(&r);
  MoveTo(0, 0);
  LineTo(7, 7);
  EXPECT_EQ(CountNonWhite(c.port()), 0);
  PaintRect(&r);  // painting does not use the pen size
  EXPECT_EQ(CountNonWhite(c.port()), 25);
}

TEST(ShapeRules, SmallOvals) {
  // In the 4 x 4 oval, doubled distances from the centre are 3 and 1. The corner gives 9 * 16 + 9
  // * 16 = 288, more than 256, so it is out. Its neighbour gives 1 * 16 + 9 * 16 = 160 and is in.
  struct Case {
    int w, h;
    std::vector<const char*> rows;
  } cases[] = {
      {1, 1, {"#"}},
      {2, 2, {"##", "##"}},
      {4, 4, {".##.", "####", "####", ".##."}},
      {6, 3, {".####.", "######", ".####."}},
      {5, 5, {".###.", "#####", "#####", "#####", ".###."}},
  };
  for (const Case& k : cases) {
    Canvas c(int16_t(k.w), int16_t(k.h));
    Rect r = R(0, 0, k.w, k.h);
    PaintOval(&r);
    std::string expected;
    // The table's rows carry no line ends, but Dump closes each row with one.
    for (const char* row : k.rows) expected += std::string(row) + "\n";
    EXPECT_EQ(Dump(c.port()), expected) << k.w << "x" << k.h;
  }
}

TEST(ShapeRules, OvalsAreInscribedAndSymmetric) {
  // Pixel (x, y) belongs when its centre lies in the ellipse:
  // (2x + 1 - w)^2 h^2 + (2y + 1 - h)^2 w^2 <= w^2 h^2.
  int sizes[][2] = {{7, 7}, {8, 5}, {13, 22}, {1, 9}, {30, 31}, {3, 40}};
  for (auto& s : sizes) {
    int w = s[0], h = s[1];
    // A margin of 2 pixels on each side lets the loops see anything drawn outside the oval's
    // rectangle.
    Canvas c(int16_t(w + 4), int16_t(h + 4));
    Rect r = R(2, 2, 2 + w, 2 + h);
    PaintOval(&r);
    for (int y = 0; y < h + 4; ++y) {
      for (int x = 0; x < w + 4; ++x) {
        // Doubling the distance from pixel centre to oval centre keeps it a whole number for odd
        // and even sizes. With w = 7 it runs from -6 at x = 2 to 6 at x = 8.
        int64_t kx = 2 * (x - 2) + 1 - w, ky = 2 * (y - 2) + 1 - h;
        bool inside =
            x >= 2 && y >= 2 && x < 2 + w && y < 2 + h && kx * kx * h * h + ky * ky * w * w <= int64_t(w) * w * h * h;
        // An assertion that ends the test at the first wrong pixel, so one misplaced oval does not
        // report hundreds of them.
        ASSERT_EQ(GetPixel(int16_t(x), int16_t(y)), inside) << w << "x" << h << " at " << x << "," << y;
      }
    }
    // The oval touches all four sides of its rectangle.
    bool left = false, right = false, top = false, bottom = false;
    for (int y = 2; y < 2 + h; ++y) {
      left |= GetPixel(2, int16_t(y));
      right |= GetPixel(int16_t(1 + w), int16_t(y));
    }
    for (int x = 2; x < 2 + w; ++x) {
      top |= GetPixel(int16_t(x), 2);
      bottom |= GetPixel(int16_t(x), int16_t(1 + h));
    }
    EXPECT_TRUE(left && right && top && bottom) << w << "x" << h;
  }
}

// Every pixel of the port is inside the oval of r (local coordinates) by the
// centre rule, or white.
void ExpectOvalByTheCentreRule(GrafPtr port, const Rect& r, const std::string& what) {
  // The sizes are 64-bit so that the products of four factors below are computed without overflow
  // for large ovals.
  const int64_t w = r.right - r.left, h = r.bottom - r.top;
  const QImage* image = PortImage(port);
  for (int y = 0; y < image->height(); ++y)
    for (int x = 0; x < image->width(); ++x) {
      // The image is indexed from 0, while r is in local coordinates, so the port's top left
      // corner is added before comparing.
      const int64_t lx = x + port->portBounds.left, ly = y + port->portBounds.top;
      const int64_t kx = 2 * (lx - r.left) + 1 - w, ky = 2 * (ly - r.top) + 1 - h;
      const bool inside = lx >= r.left && ly >= r.top && lx < r.right && ly < r.bottom &&
                          kx * kx * h * h + ky * ky * w * w <= w * w * h * h;
      // The mask drops the alpha byte. A failed assertion returns from this helper only, so the
      // caller goes on with the next place.
      ASSERT_EQ((image->pixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu, inside) << what << " at surface " << x << "," << y;
    }
}

TEST(ShapeRules, OvalsOfOneSizeCoverTheSamePixelsWhereverTheyAre) {
  // Sizes filled again and again at other places (also past the port's edges
  // and at negative coordinates), sizes that follow each other in turns, and
  // one wider than any kept.
  const int sizes[][2] = {{9, 9}, {80, 80}, {9, 9},    {10, 17}, {17, 10}, {80, 80},
                          {1, 1}, {26, 61}, {2100, 6}, {9, 9},   {2100, 6}};
  const int places[][2] = {{0, 0}, {-7, 3}, {13, -5}, {-40, -40}, {5, 90}};
  // The shifted origin makes local and surface coordinates differ, so confusing the two moves the
  // oval and fails the check.
  Canvas c(120, 100, 1, -20, -10);
  for (const auto& size : sizes)
    for (const auto& place : places) {
      const Rect r = R(place[0], place[1], place[0] + size[0], place[1] + size[1]);
      // The whole surface is cleared for each place, because the check reads every pixel and would
      // take remains of the last oval for errors.
      EraseRect(&c.port()->portBounds);
      PaintOval(&r);
      ExpectOvalByTheCentreRule(c.port(), r,
                                std::to_string(size[0]) + "x" + std::to_string(size[1]) + " at " +
                                    std::to_string(place[0]) + "," + std::to_string(place[1]));
    }
}

TEST(ShapeRules, FrameOvalLiesInsideThePaintedOval) {
  Canvas c(40, 30);
  Rect r = R(3, 2, 37, 28);
  PenSize(3, 2);
  FrameOval(&r);
  std::string frame = Dump(c.port());
  Rect all = R(0, 0, 40, 30);
  EraseRect(&all);
  PaintOval(&r);
  std::string painted = Dump(c.port());
  int frameCount = 0;
  // Both dumps come from the same canvas size, so one index means the same pixel in each. Line
  // ends are never '#' and are passed over.
  for (size_t i = 0; i < frame.size(); ++i) {
    if (frame[i] == '#') {
      ++frameCount;
      EXPECT_EQ(painted[i], '#') << "frame pixel outside the oval at " << i;
    }
  }
  EXPECT_GT(frameCount, 100);
  // The middle is not framed; the ends of both axes are.
  EXPECT_EQ(frame[size_t(15 * 41 + 20)], '.');
  EXPECT_EQ(frame[size_t(15 * 41 + 3)], '#');
  EXPECT_EQ(frame[size_t(15 * 41 + 36)], '#');
  EXPECT_EQ(frame[size_t(2 * 41 + 20)], '#');
  EXPECT_EQ(frame[size_t(27 * 41 + 20)], '#');
}

TEST(ShapeRules, RoundRectangles) {
  Canvas c(8, 6);
  Rect r = R(0, 0, 8, 6);
  // The corners are those of a 4 x 4 oval, which lacks just its corner pixels, so the rectangle
  // loses one pixel at each corner.
  PaintRoundRect(&r, 4, 4);
  EXPECT_EQ(Dump(c.port()), Rows({".######.", "########", "########", "########", "########", ".######."}));
  EraseRect(&r);
  PaintRoundRect(&r, 0, 0);  // no corners: a rectangle
  EXPECT_EQ(CountNonWhite(c.port()), 48);
  EraseRect(&r);
  FrameRoundRect(&r, 4, 4);
  EXPECT_EQ(Dump(c.port()), Rows({".######.", "#......#", "#......#", "#......#", "#......#", ".######."}));
}

// Which quadrants of a 20 x 20 oval an arc covers: the pixels at the middle
// of each quadrant, in the order top-right, bottom-right, bottom-left, top-left.
std::string Quadrants(int16_t start, int16_t arc) {
  Canvas c(20, 20);
  Rect r = R(0, 0, 20, 20);
  PaintArc(&r, start, arc);
  std::string q;
  // Each sample lies 11 half-pixels from the centre on both axes, so exactly on a 45 degree
  // diagonal and well inside the oval. A missing quadrant leaves '-' in its place, which keeps the
  // four positions fixed.
  q += GetPixel(15, 4) ? 'R' : '-';
  q += GetPixel(15, 15) ? 'r' : '-';
  q += GetPixel(4, 15) ? 'l' : '-';
  q += GetPixel(4, 4) ? 'L' : '-';
  return q;
}

TEST(ShapeRules, ArcsStartAtTwelveAndRunClockwise) {
  struct Case {
    // A negative arc runs anticlockwise from start: {90, -180} sweeps back to -90 and equals {-90,
    // 180}. A start of 450 wraps to 90, an arc beyond 360 gives the full oval, and an arc of 0
    // gives nothing.
    int16_t start, arc;
    const char* quadrants;
  } cases[] = {
      {0, 90, "R---"},
      {90, 90, "-r--"},
      {180, 90, "--l-"},
      {270, 90, "---L"},
      {0, -90, "---L"},
      {0, 180, "Rr--"},
      {90, -180, "R--L"},
      {-90, 180, "R--L"},
      {450, 90, "-r--"},
      {0, 360, "RrlL"},
      {10, 1000, "RrlL"},
      {0, 0, "----"},
      // The samples lie on the diagonals: the start angle belongs, the end not.
      {45, 90, "R---"},
      {315, 90, "---L"},
  };
  for (const Case& k : cases) EXPECT_EQ(Quadrants(k.start, k.arc), k.quadrants) << k.start << " " << k.arc;
}

TEST(ShapeRules, ArcsPartitionTheOval) {
  // Pieces of one oval, inverted one after the other, cover it exactly once.
  struct Case {
    Rect r;
    // Each piece runs from one cut to the next. The pair 200, 201 makes a slice of a single
    // degree.
    std::vector<int16_t> cuts;
  } cases[] = {
      {R(0, 0, 21, 21), {0, 90, 180, 270}},
      {R(1, 2, 30, 17), {0, 37, 200, 201, 300}},
      {R(0, 0, 16, 40), {10, 100, 190, 280}},
      {R(0, 0, 9, 9), {45, 135, 225, 315}},
  };
  for (const Case& k : cases) {
    Canvas c(32, 42);
    for (size_t i = 0; i < k.cuts.size(); ++i) {
      int16_t start = k.cuts[i];
      // The last piece ends one full turn after the first cut, so the arcs add up to 360. For the
      // cuts 0, 37, 200, 201, 300 they are 37, 163, 1, 99 and 60.
      int16_t end = i + 1 < k.cuts.size() ? k.cuts[i + 1] : int16_t(k.cuts[0] + 360);
      // Inverting shows both kinds of error: a border pixel claimed by two pieces turns white
      // again, and one claimed by neither stays white.
      InvertArc(&k.r, start, int16_t(end - start));
    }
    std::string pieces = Dump(c.port());
    Rect all = R(0, 0, 32, 42);
    EraseRect(&all);
    PaintOval(&k.r);
    EXPECT_EQ(pieces, Dump(c.port())) << k.r.right << "x" << k.r.bottom;
  }
}

TEST(ShapeRules, FrameArcIsPartOfTheFrame) {
  Canvas c(30, 30);
  Rect r = R(0, 0, 30, 30);
  PenSize(2, 2);
  FrameArc(&r, 0, 90);
  std::string arc = Dump(c.port());
  EraseRect(&r);
  FrameOval(&r);
  std::string frame = Dump(c.port());
  int n = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) {
      // A row of the dump is 31 characters long, 30 pixels and the newline.
      char a = arc[size_t(y * 31 + x)];
      if (a != '#') continue;
      ++n;
      EXPECT_EQ(frame[size_t(y * 31 + x)], '#');
      // From 0 to 90 degrees is the top right quarter, so even the 2 x 2 pen must not reach over
      // the middle lines.
      EXPECT_TRUE(x >= 15 && y < 15) << x << "," << y;
    }
  EXPECT_GT(n, 20);
}

// Records the points, given as (h, v), as one polygon. The outline is not closed here: a caller
// that wants it closed repeats the first point. A Canvas must exist first, and the caller releases
// the result with KillPoly.
PolyHandle MakePoly(std::initializer_list<std::pair<int16_t, int16_t>> pts) {
  PolyHandle poly = OpenPoly();
  bool first = true;
  for (auto& p : pts) {
    if (first)
      MoveTo(p.first, p.second);
    else
      LineTo(p.first, p.second);
    first = false;
  }
  ClosePoly();
  return poly;
}

TEST(ShapeRules, PolygonOfARectangleCoversTheRectangle) {
  Canvas c(8, 6);
  PolyHandle poly = MakePoly({{1, 1}, {5, 1}, {5, 4}, {1, 4}, {1, 1}});
  PaintPoly(poly);
  std::string painted = Dump(c.port());
  Rect all = R(0, 0, 8, 6), r = R(1, 1, 5, 4);
  EraseRect(&all);
  PaintRect(&r);
  EXPECT_EQ(painted, Dump(c.port()));
  KillPoly(poly);
}

TEST(ShapeRules, PolygonsFillEvenOdd) {
  Canvas c(12, 12);
  // An outer square and an inner one in the same point list: the inner is a hole.
  PolyHandle poly = MakePoly({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {3, 3}, {7, 3}, {7, 7}, {3, 7}, {3, 3}});
  PaintPoly(poly);
  EXPECT_TRUE(GetPixel(1, 1));
  EXPECT_TRUE(GetPixel(9, 9));
  EXPECT_FALSE(GetPixel(5, 5));
  EXPECT_FALSE(GetPixel(10, 5));
  KillPoly(poly);
}

TEST(ShapeRules, TriangleFill) {
  Canvas c(9, 5);
  // Three points suffice because filling closes the shape. In row 0 the edges pass through 0.5 and
  // 7.5, the centres of pixels 0 and 7: pixel 0 is in and pixel 7 is out, which leaves seven.
  PolyHandle poly = MakePoly({{0, 0}, {8, 0}, {4, 4}});
  PaintPoly(poly);
  // Pixel centres on the left edge belong, on the right edge not.
  EXPECT_EQ(Dump(c.port()), Rows({"#######..", ".#####...", "..###....", "...#.....", "........."}));
  KillPoly(poly);
}

TEST(ShapeRules, FramePolyDoesNotClose) {
  Canvas c(8, 7);
  // No line leads from (6, 5) back to (1, 1). Each segment includes both its ends, so six columns
  // and five rows are covered.
  PolyHandle poly = MakePoly({{1, 1}, {6, 1}, {6, 5}});
  FramePoly(poly);
  EXPECT_EQ(Dump(c.port()), Rows({"........", ".######.", "......#.", "......#.", "......#.", "......#.", "........"}));
  KillPoly(poly);
}

TEST(ShapeRules, HideAndShowPen) {
  Canvas c(6, 6);
  Rect r = R(1, 1, 4, 4);
  // Hiding nests: two calls need two ShowPen calls, and the oval drawn after the first ShowPen
  // still leaves no pixel.
  HidePen();
  HidePen();
  PaintRect(&r);
  MoveTo(0, 0);
  LineTo(5, 5);
  Point pen;
  GetPen(&pen);
  EXPECT_EQ(pen.h, 5);  // the pen moves while hidden
  ShowPen();
  PaintOval(&r);
  EXPECT_EQ(CountNonWhite(c.port()), 0);
  ShowPen();
  PaintRect(&r);
  EXPECT_EQ(CountNonWhite(c.port()), 9);
}

TEST(ShapeRules, ClipRegionLimitsDrawing) {
  Canvas c(8, 8);
  Rect clip = R(2, 2, 5, 5), all = R(0, 0, 8, 8);
  ClipRect(&clip);
  PaintRect(&all);
  EXPECT_EQ(CountNonWhite(c.port()), 9);
  // A clip of two pieces.
  RgnHandle a = NewRgn(), b = NewRgn();
  SetRectRgn(a, 0, 0, 2, 2);
  SetRectRgn(b, 6, 6, 8, 8);
  UnionRgn(a, b, a);
  SetClip(a);
  // The clip is widened because the erase is clipped too: within the two small pieces it could not
  // reach the 9 pixels painted before. Setting it to a again also shows that ClipRect did not
  // alter the caller's region.
  ClipRect(&all);
  EraseRect(&all);
  SetClip(a);
  PaintOval(&all);  // the 8 x 8 oval covers (1, 1) and (6, 6) but not the corners
  EXPECT_EQ(Dump(c.port()),
            Rows({"........", ".#......", "........", "........", "........", "........", "......#.", "........"}));
  RgnHandle got = NewRgn();
  // GetClip fills a region that the caller has made and still owns.
  GetClip(got);
  EXPECT_TRUE(EqualRgn(got, a));
  DisposeRgn(a);
  DisposeRgn(b);
  DisposeRgn(got);
}

TEST(ShapeRules, ExtremeCoordinatesAreClipped) {
  Canvas c(20, 20);
  // The sides are 65535 long, more than a 16-bit value holds, so sizes computed in 16 bits would
  // wrap.
  Rect huge = R(-32768, -32768, 32767, 32767);
  PaintOval(&huge);  // its centre is near (0, 0): the whole port lies inside
  EXPECT_EQ(CountNonWhite(c.port()), 400);
  EraseRect(&huge);
  EXPECT_EQ(CountNonWhite(c.port()), 0);
  // From here on no exact picture is expected. The calls have to come to an end with the largest
  // pens and distances, and something must reach the port.
  PenSize(30000, 30000);
  MoveTo(-32768, 32767);
  LineTo(32767, -32768);
  FrameRoundRect(&huge, 32767, 32767);
  FrameArc(&huge, 10, 300);
  PolyHandle poly = MakePoly({{-32768, -32768}, {32767, 0}, {-32768, 32767}});
  PaintPoly(poly);
  FramePoly(poly);
  KillPoly(poly);
  EXPECT_GT(CountNonWhite(c.port()), 0);
}

}  // namespace

namespace {

// Random shapes anywhere in the 16-bit plane, random pens, modes, clips and
// origins: nothing is written outside the surface (the sanitizer build
// watches), what is reported drawn lies on the surface, and xor drawing twice
// restores the pixels.
TEST(ShapeRules, RandomShapesStayOnTheSurfaceAndXorRestores) {
  // The fixed seed repeats the same rounds on one build, so a reported round can be run again.
  // Another standard library may give other shapes, since the results of uniform_int_distribution
  // are left to the implementation.
  std::mt19937 rng(12345);
  auto any = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // A quarter of the values span the whole plane and a quarter lie around the canvas. Half lie on
  // it or close by, so that many shapes really touch pixels.
  auto coord = [&]() -> int16_t {
    switch (any(0, 3)) {
      case 0:
        return int16_t(any(-32768, 32767));
      case 1:
        return int16_t(any(-40, 80));
      default:
        return int16_t(any(-5, 45));
    }
  };
  for (int round = 0; round < 400; ++round) {
    int16_t depth = any(0, 3) == 0 ? 1 : 32;
    Canvas c(int16_t(any(1, 40)), int16_t(any(1, 40)), depth, int16_t(any(-10, 10)), int16_t(any(-10, 10)));
    if (any(0, 2) == 0) SetOrigin(coord(), coord());
    if (any(0, 2) == 0) {
      // The corners are not sorted, so the clip may well be empty. Nothing is drawn then, and the
      // comparison must still hold.
      Rect clip = R(coord(), coord(), coord(), coord());
      ClipRect(&clip);
    }
    ForeColorPacked(uint32_t(rng()) & 0x00FFFFFF);
    BackColorPacked(uint32_t(rng()) & 0x00FFFFFF);
    Pattern pat;
    GetStandardPattern(int16_t(any(0, 10)), &pat);
    PenPat(&pat);
    // A quarter of the pen sides are drawn from -2 to 30000, which takes in negative, zero and
    // huge pens.
    PenSize(int16_t(any(0, 3) == 0 ? any(-2, 30000) : any(1, 6)), int16_t(any(0, 3) == 0 ? any(-2, 30000) : any(1, 6)));
    PenMode(patXor);
    Rect r = R(coord(), coord(), coord(), coord());
    // Used as angles these go up to two turns either way. As corner sizes of round rectangles they
    // can be negative or larger than the rectangle.
    int16_t a = int16_t(any(-720, 720)), b = int16_t(any(-720, 720));
    int kind = any(0, 8);
    PolyHandle poly = nullptr;
    if (kind == 7) {
      // The polygon is recorded once, before the snapshot, so that both passes of draw use the
      // same points.
      poly = OpenPoly();
      MoveTo(coord(), coord());
      for (int k = any(1, 6); k > 0; --k) LineTo(coord(), coord());
      ClosePoly();
    }
    RgnHandle rgn = NewRgn();
    if (kind == 8) {
      OpenRgn();
      FrameOval(&r);
      MoveTo(coord(), coord());
      LineTo(coord(), coord());
      LineTo(coord(), coord());
      CloseRgn(rgn);
    }
    // Takes no random numbers and sets the pen position itself where it matters. The second call
    // must repeat the first exactly, or xor would not restore the image.
    auto draw = [&] {
      switch (kind) {
        case 0:
          PaintRect(&r);
          FrameRect(&r);
          break;
        case 1:
          PaintOval(&r);
          break;
        case 2:
          FrameOval(&r);
          break;
        case 3:
          PaintRoundRect(&r, a, b);
          FrameRoundRect(&r, b, a);
          break;
        case 4:
          PaintArc(&r, a, b);
          break;
        case 5:
          FrameArc(&r, a, b);
          break;
        case 6:
          MoveTo(r.left, r.top);
          LineTo(r.right, r.bottom);
          break;
        case 7:
          PaintPoly(poly);
          FramePoly(poly);
          break;
        case 8:
          PaintRgn(rgn);
          FrameRgn(rgn);
          break;
      }
    };
    // PortImage points at the live image, so a copy is needed to keep the state before drawing.
    QImage before = PortImage(c.port())->copy();
    draw();
    Rect dirty;
    // The check is skipped when no area is reported, as happens for a shape wholly off the port.
    // The limits are surface ones, from 0 to the image size, whatever the origin is.
    if (TakePortDirtyRect(c.port(), &dirty)) {
      EXPECT_GE(dirty.left, 0);
      EXPECT_GE(dirty.top, 0);
      EXPECT_LE(dirty.right, before.width());
      EXPECT_LE(dirty.bottom, before.height());
    }
    draw();
    EXPECT_EQ(*PortImage(c.port()), before) << "round " << round << " kind " << kind;
    if (poly) KillPoly(poly);
    DisposeRgn(rgn);
  }
}

}  // namespace
