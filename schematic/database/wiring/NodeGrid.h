// Nodes of a net on a uniform grid by position, for the nearest one to a
// point without a walk of the net. Each node comes with its place in the
// net's list (nodes join a list only at its end), and of the nodes nearest
// the point the one first in the list answers, as a walk of the list would
// choose. A node outside the grid's box falls in the edge cell nearest it, so
// two nodes k cells apart on an axis still lie at least (k - 1) cell sides + 1
// apart there: the search widens ring by ring around the point's cell until a
// ring can hold nothing as near as the best found. The distance is the
// Manhattan one, or (with the rounded measure) the straight one rounded to
// the nearest whole unit; neither is shorter than the gap on either axis.
//
//   NodeGrid nodes(sizer, &tests);
//   nodes.Add(node, place);
//   SheetNetNode* near = nodes.Nearest(p, except).node;
//   near = nodes.NearestWhere(p, [](const SheetNetNode* n) { return IsPinNode(n); }).node;
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/routing/GridCells.h"

class NodeGrid {
 public:
  enum class Measure { kManhattan, kRounded };
  struct Found {
    SheetNetNode* node = nullptr;
    int32_t distance = INT32_MAX;
    uint32_t place = UINT32_MAX;
  };
  // tests (none: not counted) counts the cells and nodes looked into.
  explicit NodeGrid(const GridSizer& sizer, uint64_t* tests = nullptr, Measure measure = Measure::kManhattan)
      : grid_(sizer.Cells()), cells_(grid_.Count()), tests_(tests), measure_(measure) {}
  void Add(SheetNetNode* node, uint32_t place) {
    cells_[CellOf(node->stored.position)].push_back(Entry{node, node->stored.position, place});
    ++count_;
  }
  void Remove(const SheetNetNode* node) {
    std::vector<Entry>& cell = cells_[CellOf(node->stored.position)];
    for (Entry& e : cell)
      if (e.node == node) {
        e = cell.back();
        cell.pop_back();
        --count_;
        return;
      }
  }
  size_t Count() const { return count_; }
  // The nearest node to p other than except: the first in list order of
  // those at the least distance.
  Found Nearest(Point p, const SheetNetNode* except) const {
    return NearestWhere(p, [except](const SheetNetNode* n) { return n != except; });
  }
  // The nearest node to p that take accepts, as above.
  template <typename Take>
  Found NearestWhere(Point p, Take take) const {
    Found best;
    for (int32_t k = 0; count_ && k <= Reach(p) && LeastDistance(k) <= int64_t(best.distance); ++k)
      TakeRingWhere(p, k, take, &best);
    return best;
  }
  // The rings around p's cell that hold cells: 0 (the cell) to Reach.
  int32_t Reach(Point p) const {
    const int32_t row = grid_.Row(p.v), column = grid_.Column(p.h);
    return std::max({row, grid_.rows - 1 - row, column, grid_.columns - 1 - column});
  }
  // No node in ring k lies nearer to the point than this.
  int64_t LeastDistance(int32_t k) const { return k ? int64_t(k - 1) * grid_.cell + 1 : 0; }
  // The nodes of the cells k rings around p's cell, taken into best.
  void TakeRing(Point p, int32_t k, const SheetNetNode* except, Found* best) const {
    TakeRingWhere(
        p, k, [except](const SheetNetNode* n) { return n != except; }, best);
  }
  template <typename Take>
  void TakeRingWhere(Point p, int32_t k, Take take, Found* best) const {
    const int32_t row = grid_.Row(p.v), column = grid_.Column(p.h);
    auto cell = [&](int32_t r, int32_t c) {
      Count1();
      for (const Entry& e : cells_[size_t(r) * size_t(grid_.columns) + size_t(c)]) {
        if (!take(e.node)) continue;
        Count1();
        const int32_t d = Distance(e.at, p);
        if (d < best->distance || (d == best->distance && e.place < best->place)) *best = Found{e.node, d, e.place};
      }
    };
    const int32_t left = std::max(0, column - k), right = std::min(grid_.columns - 1, column + k);
    for (int32_t r = std::max(0, row - k); r <= std::min(grid_.rows - 1, row + k); ++r) {
      if (r == row - k || r == row + k) {
        for (int32_t c = left; c <= right; ++c) cell(r, c);
      } else {
        if (column - k >= 0) cell(r, column - k);
        if (column + k < grid_.columns) cell(r, column + k);
      }
    }
  }

 private:
  struct Entry {
    SheetNetNode* node;
    Point at;
    uint32_t place;
  };
  int32_t Distance(Point a, Point b) const {
    if (measure_ == Measure::kManhattan) return std::abs(a.h - b.h) + std::abs(a.v - b.v);
    const int64_t dv = a.v - b.v, dh = a.h - b.h;
    return int32_t(std::floor(std::sqrt(double(dv * dv + dh * dh)) + 0.5));
  }
  void Count1() const {
    if (tests_) ++*tests_;
  }
  size_t CellOf(Point p) const { return size_t(grid_.Row(p.v)) * size_t(grid_.columns) + size_t(grid_.Column(p.h)); }
  GridCells grid_;
  std::vector<std::vector<Entry>> cells_;
  size_t count_ = 0;
  uint64_t* tests_;
  Measure measure_;
};
