#include "schematic/database/wiring/NetPaths.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/core/Coordinates.h"
#include "platform/draw/Geometry.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/NumberSets.h"
#include "schematic/database/routing/GridCells.h"
#include "schematic/database/wiring/NetTidy.h"
#include "schematic/database/wiring/WireShapes.h"

namespace {

// A new wire with the sheet's lowest free number; none when memory is short
// or every number is taken (number 0 names no wire).
SheetWire* NewNumberedWire(SheetRecord* sheet) {
  const int32_t number = TakeLowestNumber(sheet->wireNumberSet, kMaxSixteenBitNumber);
  if (number < 1) return nullptr;
  SheetWire* wire = NewSheetWire();
  if (!wire) {
    ReleaseNumber(sheet->wireNumberSet, number);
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
  if (points.size() > 32767) return 0;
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
  if (!a || !b || !FreeSlotFor(a, da) || !FreeSlotFor(b, db)) return nullptr;
  SheetWire* wire = NewNumberedWire(sheet);
  if (!wire) return nullptr;
  wire->start = a->stored.position;
  wire->end = b->stored.position;
  for (Point p : corners)
    if (!InsertSheetWireVertex(wire, 0x7FFF, p)) {
      ReleaseNumber(sheet->wireNumberSet, wire->number);
      DisposeSheetWire(wire);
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

int32_t Distance(Point a, Point b) { return std::abs(a.h - b.h) + std::abs(a.v - b.v); }

// The nearest node of the net to the given one that passes the filter.
template <typename Filter>
SheetNetNode* NearestNode(SheetNet* net, const SheetNetNode* from, Filter filter) {
  SheetNetNode* best = nullptr;
  int32_t bestDistance = INT32_MAX;
  for (SheetNetNode* n = net->firstNode; n; n = n->next) {
    if (n == from || !filter(n)) continue;
    int32_t d = Distance(n->stored.position, from->stored.position);
    if (d < bestDistance) best = n, bestDistance = d;
  }
  return best;
}

constexpr int16_t kPinStubLength = 9;

}  // namespace

bool ConnectPinToNet(SheetNet** netRef, bool reconnect) {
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
    for (SheetNetNode* n = net->firstNode; n && ok; n = n->next) {
      if (!(n->stored.flags[0] & kNodeAsciiMark)) continue;
      n->stored.flags[0] &= uint8_t(~kNodeAsciiMark);
      SheetNetNode* other = NearestNode(net, n, [](const SheetNetNode*) { return true; });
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
  // Each pass joins the first group to its nearest other group, so a net of
  // k groups needs k - 1 passes.
  for (;;) {
    if (GroupNetNodes(net, nullptr)) return true;
    SheetNetNode* bestFrom = nullptr;
    SheetNetNode* bestTo = nullptr;
    int32_t bestDistance = INT32_MAX;
    int16_t first = 0;
    for (SheetNetNode* n = net->firstNode; n; n = n->next)
      if (n->stored.nodeIndex > 0) {
        first = n->stored.nodeIndex;
        break;
      }
    for (SheetNetNode* a = net->firstNode; a; a = a->next) {
      if (a->stored.nodeIndex != first) continue;
      for (SheetNetNode* b = net->firstNode; b; b = b->next) {
        if (b->stored.nodeIndex < 1 || b->stored.nodeIndex == first) continue;
        int32_t d = Distance(a->stored.position, b->stored.position);
        if (d < bestDistance) bestFrom = a, bestTo = b, bestDistance = d;
      }
    }
    if (!bestFrom || !bestTo) return true;
    // A pin holds one wire: a wired pin hands it to a junction on its point,
    // which takes the new wire too (else no pin of a group could be joined).
    if (IsPinNode(bestFrom) && bestFrom->wireSlots[0]) bestFrom = JunctionOnPin(bestFrom);
    if (IsPinNode(bestTo) && bestTo->wireSlots[0]) bestTo = JunctionOnPin(bestTo);
    if (!bestFrom || !bestTo || !ConnectNodesWithWire(bestFrom, bestTo, {})) return false;
  }
}

bool BuildNetFromPaths(Handle firstPath, SheetNet** netRef) {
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
      if (SheetNetNode* split = SplitSheetWire(w, p)) {
        buckets.Update(i, w->bounds);
        for (SheetWire* piece : split->wireSlots)
          if (piece && piece != w) push(piece);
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
  std::set<SheetWire*> wires;
  for (SheetNetNode* n = net->firstNode; n; n = n->next)
    for (SheetWire* w : n->wireSlots)
      if (w && !(IsPinNode(n) && w != n->wireSlots[0])) wires.insert(w);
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
  if (labels) {
    for (auto it = labels->begin(); it != labels->end();) {
      SheetWire* on = nullptr;
      for (SheetWire* w : wires) {
        Point q = it->first;
        if (PtInRect(q, &w->bounds) && HitTestSheetWire(w, false, &q, nullptr, nullptr, nullptr, false)) {
          on = w;
          break;
        }
      }
      if (on && it->second) {
        SetSheetTextOwnerNumber(it->second, on->number);
        it = labels->erase(it);
      } else {
        ++it;
      }
    }
  }
  NormalizeSheetNet(netRef, false);
}

uint64_t NetPathPointTests() { return gNetPathPointTests; }
