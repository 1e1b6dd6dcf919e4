// The cells of a uniform grid laid over a set of boxes, for the indexes that
// find the component bodies near a route and the wires of a net near a node
// without walking them all: sized so that a cell is at least as large as the
// mean box and there are no more cells than boxes, so that entering every box
// in the cells it reaches stays linear in the boxes. A coordinate outside the
// boxes' union falls in the nearest edge cell.
//
//   GridSizer sizer;
//   for (...) sizer.Take(top, left, bottom, right);
//   GridCells cells = sizer.Cells();
//   cells.ForEach(top, left, bottom, right, [&](size_t cell) { ... });
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>

struct GridCells {
  int32_t top = 0, left = 0, cell = 1, rows = 1, columns = 1;

  size_t Count() const { return size_t(rows) * size_t(columns); }
  int32_t Row(int32_t v) const { return std::clamp<int32_t>((v - top) / cell, 0, rows - 1); }
  int32_t Column(int32_t h) const { return std::clamp<int32_t>((h - left) / cell, 0, columns - 1); }
  // Calls f(cell index) for each cell the box (edges included) reaches.
  template <typename F>
  void ForEach(int32_t boxTop, int32_t boxLeft, int32_t boxBottom, int32_t boxRight, F f) const {
    for (int32_t r = Row(boxTop); r <= Row(boxBottom); ++r)
      for (int32_t c = Column(boxLeft); c <= Column(boxRight); ++c) f(size_t(r) * size_t(columns) + size_t(c));
  }
};

class GridSizer {
 public:
  void Take(int32_t boxTop, int32_t boxLeft, int32_t boxBottom, int32_t boxRight) {
    top_ = std::min(top_, boxTop), left_ = std::min(left_, boxLeft);
    bottom_ = std::max(bottom_, boxBottom), right_ = std::max(right_, boxRight);
    sides_ += std::max({0, boxBottom - boxTop, boxRight - boxLeft});
    ++count_;
  }
  GridCells Cells() const {
    GridCells cells;
    if (count_ == 0) return cells;
    const double count = double(count_);
    const double area = double(bottom_ - top_ + 1) * double(right_ - left_ + 1);
    const double side = std::max({1.0, sides_ / count, std::sqrt(area / count)});
    cells.top = top_, cells.left = left_;
    cells.cell = int32_t(std::min(side, 70000.0));
    cells.rows = std::max(1, (bottom_ - top_) / cells.cell + 1);
    cells.columns = std::max(1, (right_ - left_) / cells.cell + 1);
    return cells;
  }

 private:
  int32_t top_ = INT32_MAX, left_ = INT32_MAX, bottom_ = INT32_MIN, right_ = INT32_MIN;
  double sides_ = 0;
  size_t count_ = 0;
};
