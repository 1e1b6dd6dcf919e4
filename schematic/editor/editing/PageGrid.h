// A grid of page-sized cells over an area, marking where things already lie,
// to find free room for new items (the engineering-change import, the
// library catalogue):
//
//   PageGrid grid;
//   SetupPageGrid(&grid, 72, 72, area);
//   MarkPagesInRect(&grid, &occupied, true);
//   if (FindFreeGridArea(&grid, &newItem)) ... newItem is centred in free cells ...
//   DisposePageGrid(&grid);
#pragma once

#include <cstdint>

#include "platform/core/Memory.h"
#include "platform/core/Types.h"

// Cell (column c, row r) is bit r x columns + c of the bit array.
struct PageGrid {
  Handle cells = 0;
  int16_t cellWidth = 0;
  int16_t cellHeight = 0;
  int32_t rows = 0;
  int32_t columns = 0;
};

// False when memory is short (the grid stays empty).
bool SetupPageGrid(PageGrid* grid, int16_t cellWidth, int16_t cellHeight, const Rect& rect);
void DisposePageGrid(PageGrid* grid);
// The rectangle becomes cells (each edge divided by the cell size); with
// mark, every cell it spans is set.
void MarkPagesInRect(PageGrid* grid, Rect* rect, bool mark);
void SetPageCell(PageGrid* grid, int32_t column, int32_t row, bool value);
bool PageCellSet(const PageGrid* grid, int32_t column, int32_t row);
// The first free block of cells (top rows first) that holds the rectangle
// grown by 2; the rectangle is centred in it. False when there is no room.
bool FindFreeGridArea(const PageGrid* grid, Rect* rect);
