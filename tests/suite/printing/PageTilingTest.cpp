// The tiling of a drawing over pages: the page cells its rectangle touches,
// run down each column and then on to the next.
#include <gtest/gtest.h>

#include "suite/printing/PageTiling.h"

namespace {

// Checks that a drawing's rectangle becomes a block of page cells, and that a page number finds
// its cell's origin. In both, cells count from the coordinate origin, not from the drawing's
// corner.
TEST(PageTiling, PagesRunOverTheRectangle) {
  struct Case {
    const char* what;
    Rect area;
    int32_t w, h;
    PrintTiling expected;
  } cases[] = {
      {"3.5 by 2 inches on 8 by 10.5 inches: one page", {1000, 1000, 3000, 4500}, 8000, 10500, {0, 0, 1, 1}},
      {"at 400 % a page holds 2 by 2.625 inches", {1000, 1000, 3000, 4500}, 2000, 2625, {0, 0, 2, 3}},
      {"content away from the origin starts at its own cell", {900, 700, 950, 1300}, 600, 800, {1, 1, 1, 2}},
      {"an empty cell between two used ones is a page too", {10, 10, 700, 20}, 600, 300, {0, 0, 3, 1}},
  };
  // Left and top round down, right and bottom up. At 400 %, 4500 / 2000 reaches into a third
  // column and 3000 / 2625 into a second row.
  for (const Case& c : cases) {
    PrintTiling t = TilePrintArea(c.area, c.w, c.h);
    EXPECT_EQ(t.top, c.expected.top) << c.what;
    EXPECT_EQ(t.left, c.expected.left) << c.what;
    EXPECT_EQ(t.rows, c.expected.rows) << c.what;
    EXPECT_EQ(t.columns, c.expected.columns) << c.what;
  }
}

TEST(PageTiling, PagesRunDownEachColumnFirst) {
  const PrintTiling t{1, 2, 2, 2};
  const int32_t expected[][2] = {{200, 50}, {200, 100}, {300, 50}, {300, 100}};
  // Pages count from 1. Page 3 is the top of the second column: left (2 + 1) * 100, top 1 * 50.
  for (int32_t n = 1; n <= t.Pages(); ++n) {
    int32_t left = 0, top = 0;
    TilePageOrigin(t, n, 100, 50, &left, &top);
    EXPECT_EQ(left, expected[n - 1][0]) << n;
    EXPECT_EQ(top, expected[n - 1][1]) << n;
  }
}

}  // namespace
