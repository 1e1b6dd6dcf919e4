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
