// The catalogue layout: items fill a page's grid row by row, and every page
// takes at least one item, so that the layout always ends.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "suite/printing/CatalogueLayout.h"

namespace {

TEST(CatalogueLayout, EveryPassPlacesAnItemSoTheLayoutEnds) {
  // Blocks of further cells (across, down): a small item, one as wide as a
  // page allows, one too wide for any page (a long name), another small one.
  const std::vector<std::pair<int32_t, int32_t>> blocks = {{0, 0}, {4, 0}, {5, 1}, {0, 0}, {4, 5}};
  const std::vector<CataloguePlacement> layout = LayOutCatalogue(blocks);
  ASSERT_EQ(layout.size(), blocks.size());
  std::vector<int32_t> pageOf(blocks.size());
  for (const CataloguePlacement& p : layout) pageOf[p.item] = p.page;
  EXPECT_EQ(pageOf, (std::vector<int32_t>{1, 1, 2, 1, 3}));
  for (const CataloguePlacement& p : layout) {
    EXPECT_EQ(p.alone, p.item == 2);
    if (p.item == 2) {
      EXPECT_EQ(p.w, kCatalogueColumns - 1);
      EXPECT_EQ(p.h, kCatalogueRows - 1);
    }
  }
}

TEST(CatalogueLayout, AFrameSetsTheGridOfWholeCells) {
  struct Case {
    int32_t width, height, columns, rows;
  } cases[] = {
      {540, 696, 5, 6},    // letter paper less the margins and a footer
      {1080, 700, 10, 6},  // a page turned and printed at 50 %
      {215, 231, 1, 1},    // not two whole cells either way
      {60, 60, 1, 1},      // smaller than a cell: still one, so the layout ends
  };
  for (const Case& c : cases) {
    const CatalogueGrid grid = CatalogueGridOfFrame(c.width, c.height);
    EXPECT_EQ(grid.columns, c.columns) << c.width;
    EXPECT_EQ(grid.rows, c.rows) << c.height;
  }
  // A block of the whole wider grid fits a page of it, and one beyond it is
  // placed alone over it.
  const std::vector<CataloguePlacement> layout =
      LayOutCatalogue({{9, 0}, {10, 0}, {0, 0}}, CatalogueGridOfFrame(1080, 700));
  ASSERT_EQ(layout.size(), 3u);
  EXPECT_FALSE(layout[0].alone);
  EXPECT_EQ(layout[0].page, 1);
  EXPECT_EQ(layout[1].page, 1) << "a one-cell item fills in on the first page";
  EXPECT_EQ(layout[1].item, 2u);
  EXPECT_TRUE(layout[2].alone);
  EXPECT_EQ(layout[2].w, 9);
  EXPECT_EQ(layout[2].h, 5);
}

TEST(CatalogueLayout, GridFillsRowsTopDownAndColumnsLeftToRight) {
  CatalogueGrid grid;
  int32_t c = -1, r = -1;
  ASSERT_TRUE(PlaceInCatalogueGrid(&grid, 1, 1, &c, &r));
  EXPECT_EQ(c, 0);
  EXPECT_EQ(r, 0);
  ASSERT_TRUE(PlaceInCatalogueGrid(&grid, 0, 0, &c, &r));
  EXPECT_EQ(c, 2);
  EXPECT_EQ(r, 0);
  ASSERT_TRUE(PlaceInCatalogueGrid(&grid, 4, 0, &c, &r));
  EXPECT_EQ(c, 0);
  EXPECT_EQ(r, 2);
  EXPECT_FALSE(PlaceInCatalogueGrid(&grid, 4, 4, &c, &r));
}

}  // namespace
