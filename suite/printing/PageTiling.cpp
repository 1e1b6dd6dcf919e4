/*
 * Converts a rectangle to a range of page cells, and a page number to its cell's corner.
 */
#include "suite/printing/PageTiling.h"

namespace {

int32_t TileOf(int32_t v, int32_t size) { return size > 0 ? v / size : 0; }

}  // namespace

PrintTiling TilePrintArea(const Rect& b, int32_t w, int32_t h) {
  PrintTiling t{};
  t.top = TileOf(b.top, h);
  t.left = TileOf(b.left, w);
  t.rows = TileOf(b.bottom, h) - t.top + 1;
  t.columns = TileOf(b.right, w) - t.left + 1;
  return t;
}

void TilePageOrigin(const PrintTiling& t, int32_t n, int32_t w, int32_t h, int32_t* left, int32_t* top) {
  // With 3 rows, page 5 lies one column right and one row down from the first cell.
  const int32_t rows = t.rows > 0 ? t.rows : 1;
  *left = (t.left + (n - 1) / rows) * w;
  *top = (t.top + (n - 1) % rows) * h;
}
