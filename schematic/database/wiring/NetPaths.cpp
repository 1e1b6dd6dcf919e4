#include "schematic/database/wiring/NetPaths.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <queue>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/Coordinates.h"
#include "platform/draw/Geometry.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/NumberSets.h"
#include "schematic/database/routing/GridCells.h"
#include "schematic/database/wiring/NetTidy.h"
#include "schematic/database/wiring/NodeGrid.h"
#include "schematic/database/wiring/WireShapes.h"

namespace {

// Why the last build that failed stopped.
NetBuildStop gNetBuildStop = NetBuildStop::kNoMemory;

// Why a wire number could not be had: every one taken, or the set could not
// grow.
NetBuildStop NumberStop(const SheetRecord* sheet) {
  return NumberSetFull(sheet->wireNumberSet, kMaxSixteenBitNumber) ? NetBuildStop::kNoWireNumber
                                                                   : NetBuildStop::kNoMemory;
}

// A new wire with the sheet's lowest free number; none when memory is short
// or every number is taken (number 0 names no wire).
SheetWire* NewNumberedWire(SheetRecord* sheet) {
  const int32_t number = TakeLowestNumber(sheet->wireNumberSet, kMaxSixteenBitNumber);
  if (number < 1) {
    gNetBuildStop = NumberStop(sheet);
    return nullptr;
  }
  SheetWire* wire = NewSheetWire();
  if (!wire) {
    ReleaseNumber(sheet->wireNumberSet, number);
    gNetBuildStop = NetBuildStop::kNoMemory;
    return nullptr;
  }
  wire->number = int16_t(number);
  return wire;
}

Point* PathPoints(Handle path) { return reinterpret_cast<Point*>(HandleData(path) + sizeof(NetPathHead)); }

int32_t PathCount(Handle path) {
  int32_t count = HandleAs<NetPathHead>(path)->count;
  int32_t room = (int32_t(GetHandleSize(path)) - int32_t(sizeof(NetPathHead))) / 4;
  return std::max(0, std::min(count, room));
}

uint64_t gNetPathPointTests = 0;

uint32_t PointKey(Point p) { return uint32_t(uint16_t(p.v)) << 16 | uint16_t(p.h); }

// The first node of the net at each position, as FindNodeAtPosition answers,
// without a walk of the net per path end. Nodes join the list only at its end
// (new path ends, and the splits of full nodes), and a build neither moves
// nor frees one, so taking in the nodes past the last one seen keeps it right.
class NodesByPosition {
 public:
  explicit NodesByPosition(SheetNet* net) : net_(net) {}
  SheetNetNode* At(Point p) {
    for (SheetNetNode* n = seen_ ? seen_->next : net_->firstNode; n; n = n->next) {
      first_.emplace(PointKey(n->stored.position), n);
      seen_ = n;
    }
    ++gNetPathPointTests;
    auto it = first_.find(PointKey(p));
    return it == first_.end() ? nullptr : it->second;
  }

 private:
  SheetNet* net_;
  SheetNetNode* seen_ = nullptr;
  std::unordered_map<uint32_t, SheetNetNode*> first_;
};

SheetNetNode* NodeAt(SheetNet* net, NodesByPosition& nodes, Point p) {
  if (SheetNetNode* node = nodes.At(p)) return node;
  SheetNetNode* node = NewSheetNetNode(&net->firstNode, &net->lastNode);
  if (!node) return nullptr;
  node->net = net;
  node->stored.position = p;
  return node;
}

// The net's wires in the order of the pass's list, bucketed on a uniform grid
// by their bounds: a point's candidates are the wires of its cell, in list
// order, so the first of them that takes the point is the list's first. A
// wire's bounds only shrink while the pass runs (a split keeps part of it);
// one that grows anyway is entered again where it now reaches.
class WireBuckets {
 public:
  void Reset(const std::vector<SheetWire*>& wires) {
    cells_.clear();
    entered_.clear();
    GridSizer sizer;
    for (const SheetWire* w : wires) sizer.Take(w->bounds.top, w->bounds.left, w->bounds.bottom, w->bounds.right);
    grid_ = sizer.Cells();
    cells_.assign(grid_.Count(), Cell{});
    for (size_t i = 0; i < wires.size(); ++i) Add(i, wires[i]->bounds);
  }
  void Add(size_t index, Rect bounds) {
    if (entered_.size() <= index) entered_.resize(index + 1);
    entered_[index] = bounds;
    Enter(index, bounds, false);
  }
  // After the wire's bounds changed: entered again where they reach beyond
  // where it stands already.
  void Update(size_t index, Rect bounds) {
    const Rect& was = entered_[index];
    if (bounds.top >= was.top && bounds.left >= was.left && bounds.bottom <= was.bottom && bounds.right <= was.right)
      return;
    entered_[index] = bounds;
    Enter(index, bounds, true);
  }
  // The indexes of the wires whose cells hold the point, lowest first.
  const std::vector<uint32_t>& At(Point p) {
    Cell& cell = cells_[size_t(grid_.Row(p.v)) * size_t(grid_.columns) + size_t(grid_.Column(p.h))];
    if (cell.unsorted) {
      std::sort(cell.wires.begin(), cell.wires.end());
      cell.wires.erase(std::unique(cell.wires.begin(), cell.wires.end()), cell.wires.end());
      cell.unsorted = false;
    }
    return cell.wires;
  }

 private:
  struct Cell {
    std::vector<uint32_t> wires;
    bool unsorted = false;
  };
  void Enter(size_t index, Rect bounds, bool again) {
    if (bounds.top > bounds.bottom || bounds.left > bounds.right) return;  // holds no point
    grid_.ForEach(bounds.top, bounds.left, bounds.bottom, bounds.right, [&](size_t at) {
      Cell& cell = cells_[at];
      cell.wires.push_back(uint32_t(index));
      cell.unsorted = cell.unsorted || again;
    });
  }
  GridCells grid_;
  std::vector<Cell> cells_;
  std::vector<Rect> entered_;
};

// A free slot of the node for a wire leaving in direction d.
int32_t FreeSlotFor(const SheetNetNode* node, int16_t d) {
  if (IsPinNode(node)) return node->wireSlots[0] ? 0 : 1;
  if (d >= 1 && d <= kJunctionSlots && !node->wireSlots[d - 1]) return d;
  return FindFreeSheetNetSlot(node);
}

// A node with a free slot standing on one of the full node's wires, next to it.
SheetNetNode* RoomBeside(SheetNetNode* node) {
  for (SheetWire* wire : node->wireSlots) {
    if (!wire) continue;
    bool fromHere = wire->startNode == node;
    Point a = fromHere ? wire->start : wire->end;
    Point b = fromHere ? (wire->vertexCount ? WireVertices(wire)[0] : wire->end)
                       : (wire->vertexCount ? WireVertices(wire)[wire->vertexCount - 1] : wire->start);
    if (a.v != b.v && a.h != b.h) continue;
    if (std::abs(a.v - b.v) + std::abs(a.h - b.h) < 2) continue;
    Point middle{int16_t(a.v + (b.v - a.v) / 2), int16_t(a.h + (b.h - a.h) / 2)};
    if (SheetNetNode* made = SplitSheetWire(wire, middle)) return made;
  }
  return nullptr;
}

}  // namespace

Handle NewNetPath(const std::vector<Point>& points) {
  if (points.size() > kMaxNetPathPoints) return 0;
  Handle path = NewHandleClear(Size(sizeof(NetPathHead) + 4 * points.size()));
  if (!path) return 0;
  HandleAs<NetPathHead>(path)->count = int16_t(points.size());
  if (!points.empty()) std::memcpy(PathPoints(path), points.data(), 4 * points.size());
  return path;
}

void DisposeNetPaths(Handle first) {
  while (first) {
    Handle next = HandleAs<NetPathHead>(first)->next;
    DisposeHandle(first);
    first = next;
  }
}

ElementArray NewSegmentArray() { return NewElementArray(gApplicationZone, 8, 0, kElementsPacked); }

bool AppendPathSegments(ElementArray segments, Handle path) {
  int32_t count = PathCount(path);
  for (int32_t i = 1; i < count; ++i) {
    Point pair[2] = {PathPoints(path)[i - 1], PathPoints(path)[i]};
    if (SamePoint(pair[0], pair[1])) continue;
    if (InsertElementData(segments, pair) < 0) return false;
  }
  return true;
}

SheetNetNode* FindNodeAtPosition(SheetNetNode* first, Point p) {
  for (SheetNetNode* node = first; node; node = node->next)
    if (SamePoint(node->stored.position, p)) return node;
  return nullptr;
}

SheetWire* ConnectNodesWithWire(SheetNetNode* a, SheetNetNode* b, const std::vector<Point>& corners) {
  SheetRecord* sheet = gCurrentSheet;
  if (!sheet || !a || !b || a == b) return nullptr;
  Point first = corners.empty() ? b->stored.position : corners.front();
  Point last = corners.empty() ? a->stored.position : corners.back();
  SheetWire probe{};
  probe.start = a->stored.position, probe.end = first;
  int16_t da = SheetWireSegmentDirection(&probe, 1, false);
  probe.start = b->stored.position, probe.end = last;
  int16_t db = SheetWireSegmentDirection(&probe, 1, false);
  if (!FreeSlotFor(a, da) && !IsPinNode(a)) a = RoomBeside(a);
  if (b && !FreeSlotFor(b, db) && !IsPinNode(b)) b = RoomBeside(b);
  if (!a || !b || !FreeSlotFor(a, da) || !FreeSlotFor(b, db)) {
    gNetBuildStop = NetBuildStop::kJunctionFull;
    return nullptr;
  }
  SheetWire* wire = NewNumberedWire(sheet);
  if (!wire) return nullptr;
  wire->start = a->stored.position;
  wire->end = b->stored.position;
  for (Point p : corners)
    if (!InsertSheetWireVertex(wire, 0x7FFF, p)) {
      ReleaseNumber(sheet->wireNumberSet, wire->number);
      DisposeSheetWire(wire);
      gNetBuildStop = NetBuildStop::kNoMemory;
      return nullptr;
    }
  int32_t sa = FreeSlotFor(a, da), sb = FreeSlotFor(b, db);
  wire->startNode = a, wire->endNode = b;
  wire->startSlot = uint8_t(IsPinNode(a) ? da : sa);
  wire->endSlot = uint8_t(IsPinNode(b) ? db : sb);
  a->wireSlots[sa - 1] = wire, a->stored.wireCount++;
  b->wireSlots[sb - 1] = wire, b->stored.wireCount++;
  GetSheetWireBounds(wire);
  // Adding a wire only grows the net's bounds: united, not walked again
  // (a net of thousands of wires gains them one by one).
  Rect bounds = a->net->stored.bounds;
  const bool unknown = bounds.top > bounds.bottom || bounds.left > bounds.right ||
                       (bounds.top == 0 && bounds.left == 0 && bounds.bottom == 0 && bounds.right == 0);
  if (unknown) {
    GetSheetNetBounds(a->net);
  } else {
    bounds.top = std::min(bounds.top, wire->bounds.top);
    bounds.left = std::min(bounds.left, wire->bounds.left);
    bounds.bottom = std::max(bounds.bottom, wire->bounds.bottom);
    bounds.right = std::max(bounds.right, wire->bounds.right);
    SetSheetNetBounds(a->net, bounds);
  }
  return wire;
}

namespace {

constexpr int16_t kPinStubLength = 9;

}  // namespace

bool ConnectPinToNet(SheetNet** netRef, bool reconnect) {
  gNetBuildStop = NetBuildStop::kNoMemory;
  SheetNet* net = *netRef;
  SheetRecord* sheet = gCurrentSheet;
  if (!net || !sheet) return true;
  for (SheetNetNode* n = net->firstNode; n; n = n->next) n->net = net;
  bool ok = true;
  if (net->firstNode && !net->firstNode->next) {
    SheetNetNode* pin = net->firstNode;
    pin->stored.flags[0] &= uint8_t(~kNodeAsciiMark);
    if (IsPinNode(pin) && !pin->wireSlots[0]) {
      int16_t d = kDirRight;
      if (pin->component)
        if (SheetElement* e = FindSymbolPinElement(ComponentPins(sheet, pin->component), 0, std::string(),
                                                   pin->stored.position, true, &d);
            !e)
          d = kDirRight;
      SheetWire* wire = NewNumberedWire(sheet);
      if (!wire) return false;
      wire->start = pin->stored.position;
      wire->end = MovedInDirection(wire->start, d, kPinStubLength);
      wire->startNode = pin;
      wire->startSlot = uint8_t(d);
      pin->wireSlots[0] = wire;
      pin->stored.wireCount++;
      GetSheetWireBounds(wire);
    }
  } else {
    // Every node of the net on a grid, the ones the wiring adds taken in
    // before each search (they join the list at its end).
    GridSizer sizer;
    for (SheetNetNode* n = net->firstNode; n; n = n->next)
      sizer.Take(n->stored.position.v, n->stored.position.h, n->stored.position.v, n->stored.position.h);
    NodeGrid nodes(sizer, &gNetPathPointTests);
    SheetNetNode* seen = nullptr;
    uint32_t places = 0;
    for (SheetNetNode* n = net->firstNode; n && ok; n = n->next) {
      if (!(n->stored.flags[0] & kNodeAsciiMark)) continue;
      n->stored.flags[0] &= uint8_t(~kNodeAsciiMark);
      for (SheetNetNode* k = seen ? seen->next : net->firstNode; k; k = k->next) nodes.Add(seen = k, places++);
      SheetNetNode* other = nodes.Nearest(n->stored.position, n).node;
      if (!other) continue;
      other->stored.flags[0] &= uint8_t(~kNodeAsciiMark);
      // A pin holds one wire: a wired pin gives up a point of its wire.
      if (IsPinNode(other) && other->wireSlots[0]) other = RoomBeside(other);
      if (!other) continue;
      ok = ConnectNodesWithWire(n, other, {}) != nullptr;
    }
  }
  if (ok && reconnect) ok = ReconnectNetGroups(net);
  GetSheetNetBounds(net);
  NormalizeSheetNet(netRef, false);
  return ok;
}

bool ReconnectNetGroups(SheetNet* net) {
  // The first group (that of the first grouped node) is joined to its
  // nearest other group, again and again until the net hangs together: of
  // the pairs nearest, the one whose node of the first group comes first in
  // the list, then whose other node does. The groups are numbered once; the
  // other groups' nodes stand on a grid, each node of the first group keeps
  // its nearest one on a heap, and a group joined leaves the grid whole.
  gNetBuildStop = NetBuildStop::kNoMemory;
  if (GroupNetNodes(net, nullptr)) return true;
  std::vector<SheetNetNode*> nodes;
  std::vector<int32_t> group;
  int32_t first = 0;
  GridSizer sizer;
  for (SheetNetNode* n = net->firstNode; n; n = n->next) {
    nodes.push_back(n);
    group.push_back(n->group);
    if (n->group < 1) continue;
    if (!first) first = n->group;
    sizer.Take(n->stored.position.v, n->stored.position.h, n->stored.position.v, n->stored.position.h);
  }
  NodeGrid others(sizer, &gNetPathPointTests);
  std::unordered_map<int32_t, std::vector<uint32_t>> members;
  for (uint32_t i = 0; i < nodes.size(); ++i)
    if (group[i] >= 1 && group[i] != first) {
      others.Add(nodes[i], i);
      members[group[i]].push_back(i);
    }
  // Each node of the first group searches the others ring by ring, one ring
  // a turn, and waits on the heap under the least distance it may still
  // find (its place and no other node breaking ties first) or, once no ring
  // left can hold one as near, under the nearest it found: a node deep in
  // the first group never searches further than the joins have reached.
  struct Search {
    int32_t ring = -1;
    NodeGrid::Found best;
    uint32_t turn = 0;
  };
  struct Wait {
    int64_t distance;
    uint32_t from, to, turn;
    bool operator>(const Wait& w) const {
      return distance != w.distance ? distance > w.distance : from != w.from ? from > w.from : to > w.to;
    }
  };
  std::vector<Search> searches(nodes.size());
  std::priority_queue<Wait, std::vector<Wait>, std::greater<Wait>> waiting;
  auto wait = [&](uint32_t from) {
    Search& search = searches[from];
    const Point p = nodes[from]->stored.position;
    if (search.ring < others.Reach(p) && others.LeastDistance(search.ring + 1) <= int64_t(search.best.distance))
      waiting.push(Wait{others.LeastDistance(search.ring + 1), from, 0, search.turn});
    else if (search.best.node)
      waiting.push(Wait{search.best.distance, from, search.best.place + 1, search.turn});
  };
  auto restart = [&](uint32_t from) {
    if (searches.size() <= from) searches.resize(from + 1);
    const uint32_t turn = searches[from].turn + 1;
    searches[from] = Search{};
    searches[from].turn = turn;
    wait(from);
  };
  for (uint32_t i = 0; i < nodes.size(); ++i)
    if (group[i] == first) restart(i);
  while (others.Count() && !waiting.empty()) {
    const Wait w = waiting.top();
    waiting.pop();
    Search& search = searches[w.from];
    if (w.turn != search.turn) continue;
    if (!w.to) {
      others.TakeRing(nodes[w.from]->stored.position, ++search.ring, nullptr, &search.best);
      wait(w.from);
      continue;
    }
    // The nearest found has joined the first group since: search again.
    if (group[search.best.place] == first) {
      restart(w.from);
      continue;
    }
    const uint32_t toPlace = search.best.place;
    SheetNetNode* from = nodes[w.from];
    SheetNetNode* to = nodes[toPlace];
    // A pin holds one wire: a wired pin hands it to a junction on its point,
    // which takes the new wire too (else no pin of a group could be joined).
    if (IsPinNode(from) && from->wireSlots[0]) from = JunctionOnPin(from);
    if (IsPinNode(to) && to->wireSlots[0]) to = JunctionOnPin(to);
    // A pin that could not hand its wire over ran out of memory or numbers.
    if ((!from || !to) && gCurrentSheet) gNetBuildStop = NumberStop(gCurrentSheet);
    if (!from || !to || !ConnectNodesWithWire(from, to, {})) {
      // The groups as numbered before this join; the nodes it made have none.
      std::vector<int32_t> made;
      for (SheetNetNode* n = nodes.back()->next; n; n = n->next) made.push_back(n->group);
      GroupNetNodes(net, nullptr);
      size_t k = 0;
      for (SheetNetNode* n = nodes.back()->next; n; n = n->next) n->group = made[k++];
      return false;
    }
    const int32_t joined = group[toPlace];
    for (uint32_t i : members[joined]) {
      group[i] = first;
      others.Remove(nodes[i]);
    }
    for (uint32_t i : members[joined]) restart(i);
    members.erase(joined);
    restart(w.from);
    // Nodes the join made (a split wire's, a pin's junction) are of the first group.
    for (SheetNetNode* n = nodes.back()->next; n; n = n->next) {
      nodes.push_back(n);
      group.push_back(first);
      restart(uint32_t(nodes.size() - 1));
    }
  }
  GroupNetNodes(net, nullptr);
  return true;
}

bool BuildNetFromPaths(Handle firstPath, SheetNet** netRef) {
  gNetBuildStop = NetBuildStop::kNoMemory;
  SheetRecord* sheet = gCurrentSheet;
  if (!sheet) return false;
  SheetNet* net = *netRef;
  if (!net) {
    net = NewSheetNet();
    if (!net) return false;
    AppendSheetNet(net, &sheet->firstNet, &sheet->lastNet);
    *netRef = net;
  }
  NodesByPosition nodes(net);
  for (Handle path = firstPath; path; path = HandleAs<NetPathHead>(path)->next) {
    int32_t count = PathCount(path);
    if (count < 2) continue;
    std::vector<Point> points(PathPoints(path), PathPoints(path) + count);
    SheetNetNode* a = NodeAt(net, nodes, points.front());
    SheetNetNode* b = NodeAt(net, nodes, points.back());
    if (!a || !b) return false;
    if (a == b) continue;
    a->stored.flags[0] &= uint8_t(~kNodeAsciiMark);
    b->stored.flags[0] &= uint8_t(~kNodeAsciiMark);
    if (!ConnectNodesWithWire(a, b, std::vector<Point>(points.begin() + 1, points.end() - 1))) return false;
  }
  // A node standing inside another wire of the net joins it there; the nodes
  // a split makes stand at wire ends and join the walk at the list's end.
  // The wires of the net, collected once and kept up to date as splits and
  // joins add wires (a net of thousands of paths is not walked per node),
  // and found for a node through their buckets.
  std::vector<SheetWire*> wires;
  WireBuckets buckets;
  auto push = [&](SheetWire* w) {
    wires.push_back(w);
    buckets.Add(wires.size() - 1, w->bounds);
  };
  auto collect = [&] {
    wires.clear();
    std::set<SheetWire*> seen;
    for (SheetNetNode* n = net->firstNode; n; n = n->next)
      for (SheetWire* w : n->wireSlots)
        if (w && !(IsPinNode(n) && w != n->wireSlots[0]) && seen.insert(w).second) wires.push_back(w);
    buckets.Reset(wires);
  };
  collect();
  for (SheetNetNode* node = net->firstNode; node; node = node->next) {
    Point p = node->stored.position;
    // The buckets change only on a split, after which the walk of the cell stops.
    for (uint32_t i : buckets.At(p)) {
      SheetWire* w = wires[i];
      ++gNetPathPointTests;
      if (w->startNode == node || w->endNode == node || SamePoint(w->start, p) || SamePoint(w->end, p)) continue;
      if (!PtInRect(p, &w->bounds)) continue;
      Point q = p;
      if (!HitTestSheetWire(w, true, &q, nullptr, nullptr, nullptr, false) || !SamePoint(q, p)) continue;
      bool ranShort = false;
      SheetNetNode* split = SplitSheetWire(w, p, &ranShort);
      if (ranShort) {
        gNetBuildStop = NumberStop(sheet);
        return false;
      }
      if (split) {
        buckets.Update(i, w->bounds);
        for (SheetWire* piece : split->wireSlots)
          if (piece && piece != w) push(piece);
        // The node is joined, as a path's end is.
        node->stored.flags[0] &= uint8_t(~kNodeAsciiMark);
        // A pin holds one wire, a junction four: a node that holds all it
        // can (a pin resting on a wire of its net, as the editor lets a drag
        // leave it and other programs write a daisy-chained pin) hands one
        // of its wires to the split's node and is tied to it there.
        if (IsPinNode(node) ? node->wireSlots[0] != nullptr : FindFreeSheetNetSlot(node) < 1) {
          SheetWire* tie = NewNumberedWire(sheet);
          if (!tie) return false;
          if (!TieThroughJunction(node, split, tie)) {
            ReleaseNumber(sheet->wireNumberSet, tie->number);
            DisposeSheetWire(tie);
            gNetBuildStop = NetBuildStop::kJunctionFull;
            return false;
          }
          push(tie);
          break;
        }
        SheetWire* joined = ConnectNodesWithWire(node, split, {});
        if (!joined) return false;
        // A full node gives up a point of another wire: then walk them all again.
        bool direct = (joined->startNode == node && joined->endNode == split) ||
                      (joined->startNode == split && joined->endNode == node);
        if (direct)
          push(joined);
        else
          collect();
        break;
      }
    }
  }
  GetSheetNetBounds(net);
  return true;
}

void FinishNetFromPaths(SheetNet** netRef, Handle bus, const std::vector<Point>& busPoints,
                        const std::vector<Point>& bridgePoints, std::vector<std::pair<Point, SheetText*>>* labels) {
  SheetNet* net = *netRef;
  SheetRecord* sheet = gCurrentSheet;
  if (!net || !sheet) return;
  if (bus) AddNetToBus(bus, net);
  // A path's end that no other wire meets is an open end (on a bus, a bridge
  // or loose), not a junction.
  Rect changed = kEmptySheetRect;
  SheetNetNode* previous = nullptr;
  for (SheetNetNode* node = net->firstNode; node;) {
    SheetNetNode* next = node->next;
    bool lone = !IsPinNode(node) && node->stored.wireCount == 1 && !(node->stored.flags[0] & kNodeFixedJunction);
    if (!(lone && TidyNetNode(net, node, previous, &changed))) previous = node;
    node = next;
  }
  // The net's wires by their numbers (then in the order the walk meets
  // them): which of two wires a label on both goes to must not hang on where
  // each wire happens to stand in memory.
  std::vector<SheetWire*> wires;
  {
    std::unordered_set<SheetWire*> seen;
    for (SheetNetNode* n = net->firstNode; n; n = n->next)
      for (SheetWire* w : n->wireSlots)
        if (w && !(IsPinNode(n) && w != n->wireSlots[0]) && seen.insert(w).second) wires.push_back(w);
    std::stable_sort(wires.begin(), wires.end(),
                     [](const SheetWire* a, const SheetWire* b) { return a->number < b->number; });
  }
  auto contains = [](const std::vector<Point>& points, Point p) {
    for (Point q : points)
      if (SamePoint(p, q)) return true;
    return false;
  };
  for (SheetWire* w : wires) {
    for (SheetNetNode* end : {w->startNode, w->endNode})
      if (end && IsNetSymbolPinNode(end)) {
        w->flags[0] |= kWireNetSymbolEnd;
        if (WireEndsAtOffPageSymbol(w)) net->stored.flags[0] |= kNetLinked;
      }
    if (w->startNode && w->endNode) continue;
    if (!w->startNode) ReverseSheetWire(w);
    Point open = w->end;
    Point before = w->vertexCount ? WireVertices(w)[w->vertexCount - 1] : w->start;
    if (bus && contains(busPoints, open) && std::abs(open.v - before.v) == std::abs(open.h - before.h)) {
      int16_t segment = 0;
      if (FindBusAtPoint(sheet, open, 0, &segment, false) == bus && segment >= 1) {
        w->flags[0] |= kWireBusEnd;
        w->busSegment = SegmentsOf(bus)[segment - 1].number;
        w->endSlot = 0;
        if (w->vertexCount == 0) InsertSheetWireVertex(w, 1, w->start);
      }
    } else if (w->vertexCount == 0 && contains(bridgePoints, open)) {
      w->flags[0] |= kWireBridge;
    }
  }
  if (labels && !labels->empty()) {
    // A label goes to the first wire, in that order, that it lies on; the
    // wires are found on a grid by their bounds, in that order.
    const std::vector<SheetWire*>& ordered = wires;
    WireBuckets buckets;
    buckets.Reset(ordered);
    size_t kept = 0;
    for (size_t k = 0; k < labels->size(); ++k) {
      std::pair<Point, SheetText*>& label = (*labels)[k];
      SheetWire* on = nullptr;
      for (uint32_t i : buckets.At(label.first)) {
        SheetWire* w = ordered[i];
        Point q = label.first;
        ++gNetPathPointTests;
        if (PtInRect(q, &w->bounds) && HitTestSheetWire(w, false, &q, nullptr, nullptr, nullptr, false)) {
          on = w;
          break;
        }
      }
      if (on && label.second)
        SetSheetTextOwnerNumber(label.second, on->number);
      else
        (*labels)[kept++] = label;
    }
    labels->resize(kept);
  }
  NormalizeSheetNet(netRef, false);
}

uint64_t NetPathPointTests() { return gNetPathPointTests; }

NetBuildStop LastNetBuildStop() { return gNetBuildStop; }
