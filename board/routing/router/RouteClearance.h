// The copper a routed trace must keep clear of, with the gap the design-rule
// check uses: the layered elements of every object (a pin's pad belongs to
// its net), the vias of the nets and the segments of their traces (rat lines
// are no copper). A found path is tested against it before it becomes a
// trace, so that the router never lays a trace, nor a via at a change of
// layer, closer to another net's copper than the check allows.
//
// Two layers meet when they are one layer or share a fabrication tool (the
// check compares everything one tool holds). Sizes are taken generously:
// shapes by their bounds one unit wider, round pads and vias as discs one
// unit wider than their width rounded up, a trace by its width rounded up to
// even, and distances with the square's measure: the check draws a trace
// with a square pen grown by the gap, so a diagonal trace is near what that
// pen's path, or the reach of its own pen round the centre line plus the
// gap, comes to. What passes here also passes the check.
//
// A trace's own net's pads are no obstacle where the trace ends on them; a
// pad of its net that it passes must be covered whole by the trace grown by
// the gap (the check finds a trace that covers part of one), so a path
// crosses such a pad over its centre (PathClear).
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

// The layer of segment k (1 .. count - 1) of a path as it is installed: that
// of its end corner, the last corner's for the last segment.
int16_t PathSegmentLayer(const RoutePathEntry* path, int32_t count, int32_t k);

class RouteClearance {
 public:
  // Indexes the copper of the design (which is current) for a gap.
  void Build(DesignRecord* design, int16_t gap);
  bool Built() const { return built_; }
  void Clear();
  // A rectilinear or diagonal segment of that width on the layer, for a
  // trace of net.
  bool SegmentClear(int32_t net, Point a, Point b, int16_t width, int16_t layer) const;
  // A via at p as the router makes them in the net (NetStack, and stack 0):
  // clear of every pad and via, its own net's too, and of other nets' traces.
  bool ViaClear(int32_t net, Point p) const;
  // A via tie of the net that a trace is about to reach: the check looks at
  // a via once a trace makes it shown, so it too must keep the gap from every
  // other pad and via (pins pass).
  bool TieViaClear(int32_t net, int32_t tieIndex, const TieRecord& tie) const;
  // Every segment of the path and a via at every change of layer; and the
  // net's own pads the path passes that hold neither of its ends: the check
  // finds a trace whose copper, grown by the gap, covers part of such a pad
  // and not all of it, so the path must pass where it covers the pad whole.
  bool PathClear(int32_t net, const RoutePathEntry* path, int32_t count, int16_t width) const;
  // A path that became a trace of net, with its vias.
  void AddPath(int32_t net, const RoutePathEntry* path, int32_t count, int16_t width);
  int32_t PieceCount() const { return int32_t(pieces_.size()); }

  // One piece of copper as the index keeps it.
  struct Piece {
    Rect box;           // the copper's extent (a segment's: with its pen)
    Point a{}, b{};     // a diagonal segment's centre line
    int32_t reach = 0;  // a diagonal segment's reach from its centre line; 0 for boxes
    int32_t half = 0;   // a diagonal segment's pen: half its side
    int32_t net = 0;    // 0: no net
    int16_t layer = 0;
    bool trace = false;      // a trace's segment, not a pad or a via
    Rect inner{0, 0, 0, 0};  // a pin's pad: a box its copper surely covers
    int32_t tie = 0;         // a via's tie in its net
    // A via closer than the gap to a pad or via: the check sees it once a
    // trace reaches it, so even its own net's traces keep away.
    bool hazard = false;
    bool shown = false;  // a via whose pad the check already looks at
    // A round pad or via: its copper is the disc of the radius round the
    // centre (the box holds it); 0 for other shapes.
    Point centre{};
    int32_t radius = 0;
  };
  // The pieces whose extent may come within the gap of the area, each once.
  std::vector<const Piece*> PiecesNear(const Rect& area) const;
  int16_t Gap() const { return gap_; }
  // Whether the piece comes within the gap of a box of copper.
  bool BoxNear(const Piece& piece, const Rect& box) const;
  // Whether a trace of net in the box comes within the gap of the piece
  // outside the net's own pin pads: the check does not count a trace's
  // copper that lies on its own pads (a trace ends on its pad's centre).
  bool TraceNear(int32_t net, const Piece& piece, const Rect& box) const;
  // The same with the boxes the net's pads surely cover given (Piece::inner).
  bool TraceNear(const Piece& piece, const Rect& box, const std::vector<Rect>& ownPads) const;
  bool LayersMeet(int16_t a, int16_t b) const;
  // Where the centre of a trace's pen of that half side covers the piece's
  // box whole once grown by the gap; false when nowhere (the piece is wider).
  bool CoverZone(const Piece& piece, int32_t half, Rect* zone) const;
  // A pad of the net that holds neither of the path's ends (two points).
  static bool OwnPadBetween(int32_t net, const Piece& piece, const Point* ends);
  int16_t NetStack(int32_t net) const;
  // The extent of a via of the first stack at p on the layer; false when the
  // stack has no pad there.
  bool ViaBox(Point p, int16_t layer, Rect* box, int16_t stack = 0) const;

 private:
  void Add(const Piece& piece);
  void AddSegment(int32_t net, Point a, Point b, int16_t width, int16_t layer);
  void AddVia(int32_t net, Point p, int16_t stack, int32_t tie = 0, bool shown = false);
  // With padsOfAnyNet, the net's own pads and vias count as well (a via keeps
  // its gap from every pad and via, the check's via pass).
  bool BoxClear(int32_t net, const Rect& box, int16_t layer, bool padsOfAnyNet = false, int32_t skipTie = 0) const;
  // The net's own pads the path passes that hold neither of its ends, each
  // covered whole somewhere along it (see PathClear).
  bool OwnPadsCoveredWhole(int32_t net, const RoutePathEntry* path, int32_t count, int16_t width) const;
  // Whether a diagonal trace of net with a pen of that half side comes within
  // the gap of the piece.
  bool DiagonalNear(const Piece& piece, Point a, Point b, int32_t half) const;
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
  // The via stack of a net's vias (a plane net's get the thermal stack): a
  // via the router makes in the net is checked with it and with stack 0.
  std::unordered_map<int32_t, int16_t> netStacks_;
  std::unordered_map<int64_t, std::vector<int32_t>> cells_;
  mutable std::vector<uint32_t> seen_;
  mutable uint32_t stamp_ = 0;
};
