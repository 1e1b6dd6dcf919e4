/*
 * Packs an occupancy map into a bit array and searches it for a gap that holds a new rectangle.
 * Setup allocates cleared bits, marking turns a rectangle into cell indexes and sets their bits,
 * and the search reads them back. Both bit accessors go through one bounds check, so a cell
 * outside the grid is ignored when written and reads as clear. The search marks nothing itself, so
 * a caller placing several items marks each one before looking again.
 */
#include "schematic/editor/editing/PageGrid.h"

#include <cstring>

#include "platform/draw/Geometry.h"

namespace {

bool InGrid(const PageGrid* grid, int32_t column, int32_t row) {
  return grid->cells && column >= 0 && row >= 0 && column < grid->columns && row < grid->rows;
}

}  // namespace

bool SetupPageGrid(PageGrid* grid, int16_t cellWidth, int16_t cellHeight, const Rect& rect) {
  DisposePageGrid(grid);
  if (cellWidth <= 0 || cellHeight <= 0) return false;
  grid->cellWidth = cellWidth;
  grid->cellHeight = cellHeight;
  // Each edge is divided before the subtraction, so a part cell at the far end is dropped: edges 0
  // and 700 with cells of 72 give 9 rows.
  grid->rows = rect.bottom / cellHeight - rect.top / cellHeight;
  grid->columns = rect.right / cellWidth - rect.left / cellWidth;
  if (grid->rows <= 0 || grid->columns <= 0) {
    grid->rows = grid->columns = 0;
    return true;
  }
  const int32_t bytes = (grid->rows * grid->columns + 7) / 8;
  grid->cells = NewHandleClear(bytes);
  if (!grid->cells) {
    grid->rows = grid->columns = 0;
    return false;
  }
  return true;
}

void DisposePageGrid(PageGrid* grid) {
  if (grid->cells) DisposeHandle(grid->cells);
  *grid = PageGrid{};
}

void MarkPagesInRect(PageGrid* grid, Rect* rect, bool mark) {
  // The cell sizes are divisors, so the grid must have been set up first. Both ends are inclusive:
  // 100 to 144 with cells of 72 becomes cells 1 to 2.
  rect->left = int16_t(rect->left / grid->cellWidth);
  rect->right = int16_t(rect->right / grid->cellWidth);
  rect->top = int16_t(rect->top / grid->cellHeight);
  rect->bottom = int16_t(rect->bottom / grid->cellHeight);
  if (!mark) return;
  for (int32_t r = rect->top; r <= rect->bottom; ++r)
    for (int32_t c = rect->left; c <= rect->right; ++c) SetPageCell(grid, c, r, true);
}

void SetPageCell(PageGrid* grid, int32_t column, int32_t row, bool value) {
  if (!InGrid(grid, column, row)) return;
  const int32_t bit = row * grid->columns + column;
  uint8_t* bytes = HandleAs<uint8_t>(grid->cells);
  // The highest bit of a byte comes first: with 5 columns, column 3 of row 2 is bit 13, so byte 1
  // and mask 0x04.
  const uint8_t mask = uint8_t(0x80 >> (bit % 8));
  if (value)
    bytes[bit / 8] |= mask;
  else
    bytes[bit / 8] &= uint8_t(~mask);
}

bool PageCellSet(const PageGrid* grid, int32_t column, int32_t row) {
  if (!InGrid(grid, column, row)) return false;
  const int32_t bit = row * grid->columns + column;
  return (HandleAs<uint8_t>(grid->cells)[bit / 8] & (0x80 >> (bit % 8))) != 0;
}

bool FindFreeGridArea(const PageGrid* grid, Rect* rect) {
  if (!grid->cells) return false;
  Rect span = *rect;
  InsetRect(&span, -2, -2);
  OffsetRect(&span, int16_t(-span.left), int16_t(-span.top));
  // Counts the cells needed beyond the first: a width of 68 grows to 72, and 72 / 72 gives 1, so
  // two columns.
  const int32_t spanHeight = span.bottom / grid->cellHeight;
  const int32_t spanWidth = span.right / grid->cellWidth;
  for (int32_t r = 0; r < grid->rows - spanHeight; ++r)
    for (int32_t c = 0; c < grid->columns - spanWidth; ++c) {
      bool free = true;
      for (int32_t y = r; free && y <= r + spanHeight; ++y)
        for (int32_t x = c; free && x <= c + spanWidth; ++x) free = !PageCellSet(grid, x, y);
      if (!free) continue;
      const int32_t top = r * grid->cellHeight, left = c * grid->cellWidth;
      const int32_t bottom = (r + spanHeight + 1) * grid->cellHeight;
      const int32_t right = (c + spanWidth + 1) * grid->cellWidth;
      const int32_t width = rect->right - rect->left, height = rect->bottom - rect->top;
      // A block from 72 to 144 and a width of 40 give 72 + (72 - 40) / 2 = 88.
      const int32_t newLeft = left + ((right - left) - width) / 2;
      const int32_t newTop = top + ((bottom - top) - height) / 2;
      OffsetRect(rect, int16_t(newLeft - rect->left), int16_t(newTop - rect->top));
      return true;
    }
  return false;
}
