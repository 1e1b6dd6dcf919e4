// The pages a printed drawing is tiled over: the cells of a grid of pages
// anchored at the drawing's origin that the drawing's rectangle touches. The
// pages run down each column, then on to the next column to the right.
//
//   PrintTiling t = TilePrintArea(bounds, pageWidth, pageHeight);
//   for (int32_t n = 1; n <= t.Pages(); ++n) { Rect cell = TilePageCell(t, n, w, h); ... }
#pragma once

#include <cstdint>

#include "platform/core/Types.h"

// The tiles' first row and column (in page sizes from the origin) and how many.
struct PrintTiling {
  int32_t top, left;
  int32_t rows, columns;
  int32_t Pages() const { return rows * columns; }
};
// Tiles of rectangle b on pages of w by h units; integer division
// (truncating towards zero) as the page grid of the window has it.
PrintTiling TilePrintArea(const Rect& b, int32_t w, int32_t h);
// Page n's cell (from 1): column (n - 1) div rows, row (n - 1) mod rows,
// counted from the tiling's first cell; {top, left} and the page's size.
void TilePageOrigin(const PrintTiling& t, int32_t n, int32_t w, int32_t h, int32_t* left, int32_t* top);
