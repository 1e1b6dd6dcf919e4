// The layout of a catalogue printed as pictures: every page a grid of cells
// of 108 by 116 points (5 columns and 6 rows unless the page's frame sets
// how many), each item taking the first
// free block of whole cells that its picture needs, the items laid out on
// pages in the printing order.
//
//   CatalogueGrid grid;   // one page
//   CataloguePlacement p{item, page, 0, 0, w, h, false};
//   if (PlaceCatalogueBlock(&grid, &p)) ... draw the item in its block
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// A page holds 5 columns of 108 points and 6 rows of 116 points unless its
// frame says otherwise.
constexpr int32_t kCatalogueColumns = 5;
constexpr int32_t kCatalogueRows = 6;
constexpr int32_t kCatalogueCellWidth = 108;
constexpr int32_t kCatalogueCellHeight = 116;

struct CatalogueGrid {
  // At least one cell each way, so that every page takes an item.
  explicit CatalogueGrid(int32_t columns = kCatalogueColumns, int32_t rows = kCatalogueRows);
  int32_t columns, rows;
  std::vector<bool> used;  // row by row
  bool Used(int32_t column, int32_t row) const { return used[size_t(row * columns + column)]; }
  bool Empty() const;
};
// The grid of the cells that whole fit in a frame of width by height points.
CatalogueGrid CatalogueGridOfFrame(int32_t width, int32_t height);
// Finds the first free corner (rows top to bottom, columns left to right)
// whose w + 1 by h + 1 cells are all free and marks them; false when none.
bool PlaceInCatalogueGrid(CatalogueGrid* grid, int32_t w, int32_t h, int32_t* column, int32_t* row);

// One item of the catalogue as the pages need it: its block of further cells
// (w across, h down). An item whose block cannot fit even an empty page is
// placed alone on a page of its own, over the whole grid.
struct CataloguePlacement {
  size_t item;
  int32_t page;  // from 1
  int32_t column, row, w, h;
  bool alone;
};
// Places the block on the page's grid; on an empty grid a block that does
// not fit takes the whole grid (alone). False: not on this page.
bool PlaceCatalogueBlock(CatalogueGrid* grid, CataloguePlacement* placement);
// Lays the items (their blocks) out on pages in the printing order: each
// pass fills one page with the items still to print that fit. Every pass
// places at least one item, so the layout always ends.
std::vector<CataloguePlacement> LayOutCatalogue(const std::vector<std::pair<int32_t, int32_t>>& blocks,
                                                const CatalogueGrid& pageGrid = CatalogueGrid());
