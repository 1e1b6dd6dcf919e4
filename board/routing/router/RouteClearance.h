// The copper a routed trace must keep clear of, with the gap the design-rule
// check uses: the layered elements of every object (a pin's pad belongs to
// its net), the vias of the nets and the segments of their traces (rat lines
// are no copper). A found path is tested against it before it becomes a
// trace, so that the router never lays a trace, nor a via at a change of
// layer, closer to another net's copper than the check allows.
//
// Two layers meet when they are one layer or share a fabrication tool (the
// check compares everything one tool holds). Sizes are taken generously:
// shapes by their bounds one unit wider, a trace by its width rounded up to
// even, a diagonal trace by the reach of its square pen, and distances with
// the square's measure, so that what passes here also passes the check.
//
//   RouteClearance copper;
//   copper.Build(design, gap);
//   if (copper.PathClear(net, path, count, width)) { ...install...; copper.AddPath(...); }
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/records/DesignRecord.h"
#include "platform/core/Types.h"

class RouteClearance {
 public:
  // Indexes the copper of the design (which is current) for a gap.
  void Build(DesignRecord* design, int16_t gap);
  bool Built() const { return built_; }
  void Clear();
  // A rectilinear or diagonal segment of that width on the layer, for a
  // trace of net.
  bool SegmentClear(int32_t net, Point a, Point b, int16_t width, int16_t layer) const;
  // A via of the design's first via stack at p (every layer it has a pad on):
  // clear of every pad and via, its own net's too, and of other nets' traces.
  bool ViaClear(int32_t net, Point p) const;
  // Every segment of the path and a via at every change of layer.
  bool PathClear(int32_t net, const RoutePathEntry* path, int32_t count, int16_t width) const;
  // A path that became a trace of net, with its vias.
  void AddPath(int32_t net, const RoutePathEntry* path, int32_t count, int16_t width);
  int32_t PieceCount() const { return int32_t(pieces_.size()); }

 private:
  struct Piece {
    Rect box;          // the copper's extent (a segment's: with its pen)
    Point a{}, b{};    // a diagonal segment's centre line
    int32_t reach = 0; // a diagonal segment's reach from its centre line; 0 for boxes
    int32_t net = 0;   // 0: no net
    int16_t layer = 0;
    bool trace = false;  // a trace's segment, not a pad or a via
  };
  void Add(const Piece& piece);
  void AddSegment(int32_t net, Point a, Point b, int16_t width, int16_t layer);
  void AddVia(int32_t net, Point p, int16_t stack);
  // With padsOfAnyNet, the net's own pads and vias count as well (a via keeps
  // its gap from every pad and via, the check's via pass).
  bool BoxClear(int32_t net, const Rect& box, int16_t layer, bool padsOfAnyNet = false) const;
  bool LayersMeet(int16_t a, int16_t b) const;
  template <typename Each>
  void ForCells(const Rect& r, Each each) const;
  // No piece in the cells of the area for which tooClose holds.
  template <typename TooClose>
  bool NothingNear(const Rect& area, TooClose tooClose) const;

  bool built_ = false;
  DesignRecord* design_ = nullptr;
  int16_t gap_ = 10;
  uint32_t meets_[33] = {};  // per layer, the layers that meet it
  std::vector<Piece> pieces_;
  std::unordered_map<int64_t, std::vector<int32_t>> cells_;
  mutable std::vector<uint32_t> seen_;
  mutable uint32_t stamp_ = 0;
};
