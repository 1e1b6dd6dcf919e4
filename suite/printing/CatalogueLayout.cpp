/*
 * Fits blocks of cells onto page grids, taking the first free corner. LayOutCatalogue starts a
 * fresh grid for each page and offers it the blocks still unplaced; PlaceCatalogueBlock tries
 * PlaceInCatalogueGrid and settles what an oversized block becomes. Sizes count the cells beyond
 * the corner, so w = 0 is one column wide.
 */
#include "suite/printing/CatalogueLayout.h"

#include <algorithm>

// The cell marks are sized from the members, already raised to at least 1, not from the arguments.
CatalogueGrid::CatalogueGrid(int32_t columnCount, int32_t rowCount)
    : columns(std::max<int32_t>(columnCount, 1)),
      rows(std::max<int32_t>(rowCount, 1)),
      used(size_t(columns) * size_t(rows), false) {}

bool CatalogueGrid::Empty() const {
  return std::none_of(used.begin(), used.end(), [](bool cell) { return cell; });
}

CatalogueGrid CatalogueGridOfFrame(int32_t width, int32_t height) {
  // Partial cells are dropped: 600 by 700 points gives 5 columns and 6 rows.
  return CatalogueGrid(width / kCatalogueCellWidth, height / kCatalogueCellHeight);
}

bool PlaceInCatalogueGrid(CatalogueGrid* grid, int32_t w, int32_t h, int32_t* column, int32_t* row) {
  if (w < 0 || h < 0) return false;
  // Stops before r + h passes the last row: with 6 rows and h = 2, r runs from 0 to 3.
  for (int32_t r = 0; r < grid->rows - h; ++r) {
    for (int32_t c = 0; c < grid->columns - w; ++c) {
      bool free = true;
      for (int32_t y = r; y <= r + h && free; ++y)
        for (int32_t x = c; x <= c + w && free; ++x) free = !grid->Used(x, y);
      if (!free) continue;
      for (int32_t y = r; y <= r + h; ++y)
        for (int32_t x = c; x <= c + w; ++x) grid->used[size_t(y * grid->columns + x)] = true;
      *column = c;
      *row = r;
      return true;
    }
  }
  return false;
}

bool PlaceCatalogueBlock(CatalogueGrid* grid, CataloguePlacement* p) {
  if (PlaceInCatalogueGrid(grid, p->w, p->h, &p->column, &p->row)) return true;
  if (!grid->Empty()) return false;
  // Bigger than an empty page: alone, over the whole grid, so that every
  // page takes at least one item.
  p->w = grid->columns - 1;
  p->h = grid->rows - 1;
  p->alone = true;
  return PlaceInCatalogueGrid(grid, p->w, p->h, &p->column, &p->row);
}

std::vector<CataloguePlacement> LayOutCatalogue(const std::vector<std::pair<int32_t, int32_t>>& blocks,
                                                const CatalogueGrid& pageGrid) {
  std::vector<CataloguePlacement> out;
  std::vector<bool> placed(blocks.size(), false);
  size_t remaining = blocks.size();
  for (int32_t page = 1; remaining > 0; ++page) {
    CatalogueGrid grid(pageGrid.columns, pageGrid.rows);
    // A later, smaller block may fill a gap that an earlier one could not, so the result runs by
    // page, then by index.
    for (size_t i = 0; i < blocks.size(); ++i) {
      if (placed[i]) continue;
      CataloguePlacement p{i, page, 0, 0, blocks[i].first, blocks[i].second, false};
      if (!PlaceCatalogueBlock(&grid, &p)) continue;
      placed[i] = true;
      --remaining;
      out.push_back(p);
    }
  }
  return out;
}
