/*
 * Settles wires that overlap or touch after a change. JoinCollinearWires handles both ends of a
 * wire by running SettleStart, reversing the wire and running it again. SettleStart looks for a
 * wire leaving the same junction in the same direction, has TraceSharedWirePath follow the shared
 * line, and then deletes the covered wire or moves the start to where the two part.
 * JoinWireEndAtPoint makes one junction out of two wires that meet at a point and settles the
 * moved ones the same way. Throughout, a node's slots, its wire count and the wires' end nodes
 * have to agree.
 */
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/core/Coordinates.h"
#include "platform/draw/Geometry.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/wiring/NetTidy.h"
#include "schematic/database/wiring/WireConnect.h"
#include "schematic/database/wiring/WireShapes.h"
#include "schematic/database/wiring/WiringHooks.h"

namespace {

// The list holds vertexCount + 2 points, so index 1 is the first vertex and the last entry is the
// end. It is a copy and does not follow later changes to the wire.
std::vector<Point> PointsOf(const SheetWire* w) {
  std::vector<Point> points{w->start};
  for (int32_t i = 0; i < w->vertexCount; ++i) points.push_back(WireVertices(w)[i]);
  points.push_back(w->end);
  return points;
}

// The direction from a to b along a row or column; 0 when they differ in both
// or are equal.
int16_t StraightDirection(Point a, Point b) {
  if (a.v == b.v && a.h != b.h) return b.h > a.h ? kDirRight : kDirLeft;
  if (a.h == b.h && a.v != b.v) return b.v > a.v ? kDirDown : kDirUp;
  return 0;
}

// For two points on one row or column this is the length of the line between them.
int32_t Distance(Point a, Point b) { return std::abs(a.v - b.v) + std::abs(a.h - b.h); }

// The node must be one of the wire's ends. Afterwards segment 1 is the one that leaves the node.
void TurnToStartAt(SheetWire* wire, const SheetNetNode* node) {
  if (wire->startNode != node) ReverseSheetWire(wire);
}

void TakeOutOfSlot(SheetNetNode* node, SheetWire* wire) {
  // A wire with both ends in this node holds two slots; both are cleared and counted down.
  for (SheetWire*& slot : node->wireSlots)
    if (slot == wire) {
      slot = nullptr;
      node->stored.wireCount--;
    }
}

void PutIntoSlot(SheetNetNode* node, int32_t k, SheetWire* wire) {
  // A slot outside the range is ignored, so a recorded slot of 0 leaves the wire unseated.
  if (k < 1 || k > kJunctionSlots) return;
  if (!node->wireSlots[k - 1]) node->stored.wireCount++;
  node->wireSlots[k - 1] = wire;
}

void RemoveFirstVertices(SheetWire* wire, int32_t k) {
  for (int32_t i = 0; i < k && wire->vertexCount > 0; ++i) {
    // The last vertex of a bus-ended wire is the corner of its bus entry and has to stay.
    if (wire->vertexCount == 1 && (wire->flags[0] & kWireBusEnd)) break;
    RemoveSheetWireVertex(wire, 1);
  }
}

// How a wire leaving a node runs along the wires already there.
enum TraceCode : int32_t {
  kNothingShared = 0,
  kLeavesPath = 1,
  // The new wire ends on the path of the others and adds nothing, so it can go.
  kLiesOnPath = -1,
  // The other wire's open end lies under the new one, so the other wire can go.
  kCoversOpenEnd = -2,
  // As before, but the covered wire was a bridge, which has to be put back on the wire that covers
  // it.
  kCoversBridge = -3,
};

struct Trace {
  int32_t code = kNothingShared;
  Point part{};
  SheetNetNode* node = nullptr;  // a node at the part point (1), where w continues (-2, -3)
  SheetWire* other = nullptr;    // the wire holding the part point (1), the covered wire (-2, -3)
  int32_t vertices = 0;          // w's vertices up to the part point (or the returned node)
};

// Follows w and the wire o (both leaving the same node) while they run on
// one line, through junctions into the wire that goes on in the same direction.
Trace TraceSharedWirePath(SheetWire* w, SheetWire* o) {
  // Walks both point lists from the common node, advancing to the nearer next point each time. If
  // w runs right for 100 while o turns down after 40, the position moves to 40, the directions
  // then differ, and the result is kLeavesPath at 40 with no vertices passed.
  Trace t;
  std::vector<Point> W = PointsOf(w);
  SheetWire* cur = o;
  std::vector<Point> O = PointsOf(cur);
  Point pos = W[0];
  // Indexes of the next points not yet reached on w and on the other wire.
  size_t iw = 1, jo = 1;
  // k counts the vertices of w already passed; kAtCur keeps that count from when the walk entered
  // the current wire.
  int32_t k = 0, kAtCur = 0;
  bool moved = false;
  // Wires may form a ring that the walk could circle, so the number of steps is bounded.
  for (int32_t guard = 0; guard < 100000; ++guard) {
    while (iw < W.size() && SamePoint(W[iw], pos)) {
      // The last point is the end and not a vertex, so reaching it does not count.
      if (iw + 1 < W.size()) ++k;
      ++iw;
    }
    while (jo < O.size() && SamePoint(O[jo], pos)) ++jo;
    // Tested before the other wire's end, so two wires ending at the same point count as w lying
    // on the path.
    if (iw == W.size()) {
      // w ends here, on the path.
      bool atSameNode = !w->endNode || (jo == O.size() && cur->endNode == w->endNode);
      t.code = atSameNode ? kLiesOnPath : kNothingShared;
      t.other = cur;
      return t;
    }
    if (jo == O.size()) {
      // The other wire ends here.
      if (!cur->endNode) {
        // A wire running into a bus is not to be swallowed, so nothing counts as shared.
        if (cur->flags[0] & kWireBusEnd) return Trace{};
        t.code = (cur->flags[0] & kWireBridge) ? kCoversBridge : kCoversOpenEnd;
        // Once the covered wire is deleted, w starts from this node, hence the vertex count taken
        // on entering the wire.
        t.node = cur->startNode;
        t.other = cur;
        t.vertices = kAtCur;
        return t;
      }
      SheetNetNode* at = cur->endNode;
      int16_t onward = StraightDirection(pos, W[iw]);
      SheetWire* next = nullptr;
      if (!IsPinNode(at) && onward) {
        for (SheetWire* candidate : at->wireSlots)
          if (candidate && candidate != cur && candidate != w) {
            // The candidate may touch the junction with either end. One with two vertices that
            // ends here is judged by segment 3, seen in reverse.
            bool fromHere = candidate->startNode == at;
            int32_t segment = fromHere ? 1 : candidate->vertexCount + 1;
            if (SheetWireSegmentDirection(candidate, segment, !fromHere) == onward &&
                IsSheetWireSegmentOrthogonal(candidate, segment))
              next = candidate;
          }
      }
      // Nothing goes on in this direction, so the wires part in the junction itself. A full
      // junction is passed on as null, and the caller then cannot move the start there.
      if (!next) {
        t.code = kLeavesPath;
        t.part = pos;
        t.node = FindFreeSheetNetSlot(at) ? at : nullptr;
        t.other = cur;
        t.vertices = k;
        return t;
      }
      TurnToStartAt(next, at);
      cur = next;
      O = PointsOf(cur);
      jo = 1;
      kAtCur = k;
      continue;
    }
    int16_t dw = StraightDirection(pos, W[iw]), dO = StraightDirection(pos, O[jo]);
    // A diagonal segment has direction 0 and shares nothing. Parting before the first step means
    // the wires have only the node in common.
    if (!dw || dw != dO) {
      if (!moved) return Trace{};
      t.code = kLeavesPath;
      t.part = pos;
      t.other = cur;
      t.vertices = k;
      if (SamePoint(pos, cur->start)) t.node = FindFreeSheetNetSlot(cur->startNode) ? cur->startNode : nullptr;
      return t;
    }
    moved = true;
    // Stepping to the nearer point avoids skipping a corner of either wire: with 100 and 40 left,
    // the step is 40.
    int32_t a = Distance(pos, W[iw]), b = Distance(pos, O[jo]);
    if (a <= b) {
      pos = W[iw];
    } else {
      pos = O[jo];
    }
  }
  return Trace{};
}

// The nodes a settling changes, as JoinCollinearWires tells them (none: not asked).
struct Touched {
  std::vector<SheetNetNode*>* nodes;
  void Add(SheetNetNode* node) const {
    if (nodes && node) nodes->push_back(node);
  }
  // The nodes at both ends of a wire about to be deleted or split.
  void AddEnds(const SheetWire* wire) const {
    Add(wire->startNode);
    Add(wire->endNode);
  }
};

// Settles the wire's start: returns whether something was merged; *gone when
// the wire was deleted, *bridgeAtEnd when a bridge is to be re-added, *met
// when a wire ran its way there or a bridge was put in its place (otherwise
// only the slots of the start's node changed).
bool SettleStart(SheetWire* wire, bool* gone, bool* bridgeAtEnd, bool* met, const Touched& touched) {
  // Takes the wire out of its junction, resolves what already runs in its direction, and seats it
  // again, perhaps at another node.
  SheetRecord* sheet = SheetOfWire(wire);
  int16_t d = SheetWireSegmentDirection(wire, 1, false);
  int32_t s = wire->startSlot;
  SheetNetNode* node = wire->startNode;
  touched.AddEnds(wire);
  // Pins hold one wire, diagonal segments have no slot direction, and selected nodes are left as
  // they are.
  if (!d || !IsSheetWireSegmentOrthogonal(wire, 1) || !node || IsPinNode(node) ||
      (node->stored.flags[0] & kNodeSelected))
    return false;
  // Read now because the wire may be deleted before its bridge is made anew.
  bool arrow = (wire->flags[1] & kWireArrowBridge) != 0;
  // With the wire still in its slot the search below could return the wire itself.
  TakeOutOfSlot(node, wire);
  SheetWire* o = FindWireInDirection(node, d, true);
  // Nothing runs in direction d, yet its slot is taken. The wire sitting there moves to the slot
  // just vacated, and its recorded slot must follow.
  if (!o && node->wireSlots[d - 1] && s >= 1 && s <= kJunctionSlots) {
    SheetWire* misplaced = node->wireSlots[d - 1];
    node->wireSlots[d - 1] = nullptr;
    node->wireSlots[s - 1] = misplaced;
    if (misplaced->startNode == node)
      misplaced->startSlot = uint8_t(s);
    else
      misplaced->endSlot = uint8_t(s);
  }
  bool merged = false;
  if (o) {
    *met = true;
    TurnToStartAt(o, node);
    if (o == wire) ReportSchematicError(-24101);
    if (o->flags[0] & kWireBridge) {
      // The bridge moves out of the way.
      bool oArrow = (o->flags[1] & kWireArrowBridge) != 0;
      touched.AddEnds(o);
      // The new bridge goes into the vacated slot s, leaving direction d to this wire.
      DeleteSheetWire(o, true);
      if (s >= 1 && s <= kJunctionSlots) CreateSheetWire(node->stored.position, node->net, node, int16_t(s), oArrow);
    } else if (SamePoint(o->start, o->vertexCount ? WireVertices(o)[0] : o->end)) {
      // The first segment of o has no length and so no real direction; it gives up the slot for s.
      TakeOutOfSlot(node, o);
      PutIntoSlot(node, s, o);
      o->startSlot = uint8_t(s);
    } else {
      Trace t = TraceSharedWirePath(wire, o);
      switch (t.code) {
        case kLiesOnPath: {
          touched.AddEnds(o);
          touched.AddEnds(wire);
          // The bridge has to be handed to the surviving wire before its carrier is deleted.
          if (wire->flags[0] & kWireBridge) AddBridgeAtWireMiddle(o, arrow);
          // Drawing goes on from the current wire, so the sheet must point to the one that
          // remains.
          if (sheet && sheet->currentWire == wire) sheet->currentWire = o;
          InvalWiringRect(wire->bounds);
          // The node's slot was emptied above, so the wire is detached before it is deleted.
          wire->startNode = nullptr;
          DeleteSheetWire(wire, true);
          *gone = true;
          return true;
        }
        case kCoversOpenEnd:
        case kCoversBridge: {
          touched.AddEnds(t.other);
          InvalWiringRect(t.other->bounds);
          DeleteSheetWire(t.other, true);
          SheetNetNode* from = t.node ? t.node : node;
          // The part up to the new start node is already drawn by other wires, so the vertices on
          // it are dropped.
          RemoveFirstVertices(wire, t.vertices);
          wire->start = from->stored.position;
          wire->startNode = from;
          InvalSheetWire(wire);
          if (sheet && sheet->wireStartNode == node) sheet->wireStartNode = from;
          node = from;
          // The start has moved, so its first segment may run differently from before.
          d = SheetWireSegmentDirection(wire, 1, false);
          // The bridge is added by JoinCollinearWires after both ends are settled, when the wire
          // has its final shape.
          if (t.code == kCoversBridge) *bridgeAtEnd = true;
          merged = true;
          break;
        }
        case kLeavesPath: {
          SheetNetNode* at = t.node;
          touched.AddEnds(t.other);
          // The wires part in the middle of the other wire, which needs a junction there first. If
          // that fails, the wire stays at its old node.
          if (!at) at = SplitSheetWire(t.other, t.part);
          if (!at) break;
          if (gSchematicDatabaseHooks.drawNetJunction) gSchematicDatabaseHooks.drawNetJunction(at, false, false);
          RemoveFirstVertices(wire, t.vertices);
          wire->start = t.part;
          wire->startNode = at;
          GetSheetWireBounds(wire);
          if (sheet && sheet->wireStartNode == node) sheet->wireStartNode = at;
          node = at;
          d = SheetWireSegmentDirection(wire, 1, false);
          // The rest of the wire may have no direction; the old slot number then serves as a wish.
          if (!d) d = int16_t(s);
          merged = true;
          break;
        }
        default:
          break;
      }
    }
  }
  // Placing: the slot of the wire's direction, or the highest free one.
  int32_t slot = (d >= 1 && d <= kJunctionSlots && !node->wireSlots[d - 1]) ? d : FindFreeSheetNetSlot(node);
  if (!slot) slot = s;
  PutIntoSlot(node, slot, wire);
  wire->startSlot = uint8_t(slot);
  touched.AddEnds(wire);
  if (wire->flags[0] & kWireBridge) {
    *met = true;
    // A bridge is replaced by a new stub in the slot it ended up with. Taking the old one out
    // first frees that slot for it.
    TakeOutOfSlot(node, wire);
    wire->startNode = nullptr;
    DeleteSheetWire(wire, true);
    CreateSheetWire(node->stored.position, node->net, node, int16_t(slot), arrow);
    *gone = true;
  }
  return merged;
}

}  // namespace

// Settles both ends. The wire may be deleted on the way, so a caller must not rely on its pointer
// afterwards. *alone tells that no other wire was met and no bridge remade.
bool JoinCollinearWires(SheetWire* wire, bool* alone, std::vector<SheetNetNode*>* touchedNodes) {
  const Touched touched{touchedNodes};
  bool gone = false, bridgeAtEnd = false, met = false;
  bool merged = SettleStart(wire, &gone, &bridgeAtEnd, &met, touched);
  if (!gone) {
    ReverseSheetWire(wire);
    // SettleStart stands before the || so that the second end is settled even when the first one
    // merged something.
    merged = SettleStart(wire, &gone, &bridgeAtEnd, &met, touched) || merged;
    // The second reversal gives a surviving wire its old orientation back.
    if (!gone) ReverseSheetWire(wire);
  }
  if (!gone) touched.AddEnds(wire);
  if (!gone && bridgeAtEnd) AddBridgeAtWireMiddle(wire, false);
  if (alone) *alone = !met;
  return merged;
}

void JoinWireEndAtPoint(Point p) {
  SheetRecord* sheet = gCurrentSheet;
  if (!sheet) return;
  // The search gets a copy, so p keeps the place that was asked for.
  Point near = p;
  if (FindSheetNetAtPoint(sheet, &near, false, 0)) return;
  SheetWire* first = nullptr;
  SheetWire* second = nullptr;
  Rect firstSegment{}, secondSegment{};
  for (SheetNet* net = WalkSheetNets(sheet); net && !second; net = net->next) {
    if (!PtInRect(p, &net->stored.bounds)) continue;
    for (SheetNetNode* node = net->firstNode; node && !second; node = node->next)
      for (SheetWire* w : node->wireSlots) {
        // A wire between two nodes turns up in the slots of both, so the first one found must not
        // count as the second.
        if (!w || w == first || (w->flags[0] & kWireBridge) || !PtInRect(p, &w->bounds)) continue;
        Point q = p, a{}, b{};
        if (!HitTestSheetWire(w, false, &q, &a, &b, nullptr, false)) continue;
        // The lower and right edges are exclusive. A segment at v 20 from h 10 to h 50 becomes
        // (20, 10, 21, 51); without the + 1 it would be empty and could not intersect anything.
        Rect r{std::min(a.v, b.v), std::min(a.h, b.h), int16_t(std::max(a.v, b.v) + 1),
               int16_t(std::max(a.h, b.h) + 1)};
        if (!first) {
          first = w;
          firstSegment = r;
        } else {
          second = w;
          secondSegment = r;
          break;
        }
      }
  }
  if (!second) return;
  Rect both{};
  if (!SectRect(&firstSegment, &secondSegment, &both)) return;
  // The hit test accepts points near a wire, but splitting needs one exactly on it. If the
  // segments overlap in (20, 30, 21, 31), a point (21, 31) is pulled to (20, 30).
  p.v = std::clamp<int16_t>(p.v, both.top, int16_t(both.bottom - 1));
  p.h = std::clamp<int16_t>(p.h, both.left, int16_t(both.right - 1));
  // Both wires were found through a node's slot, so at least one end has a node.
  SheetNet* netA = (first->startNode ? first->startNode : first->endNode)->net;
  SheetNet* netB = (second->startNode ? second->startNode : second->endNode)->net;
  // The nets are joined before splitting, so that both junctions belong to the same net.
  if (netA != netB && !CombineSheetNets(netA, netB, true)) return;
  MarkSheetModified(sheet);
  SheetNetNode* a = SplitSheetWire(first, p);
  if (!a) return;
  SheetNetNode* b = SplitSheetWire(second, p);
  SheetNet* net = a->net;
  if (!b) {
    NormalizeSheetNet(&net, false);
    return;
  }
  // An open end brings one wire into b; a wire split in its middle brings two, and the other half
  // is the follower.
  SheetWire* follower = nullptr;
  if (b->stored.wireCount == 2)
    for (SheetWire* w : b->wireSlots)
      if (w && w != second) follower = w;
  for (SheetWire* moving : {second, follower}) {
    if (!moving) continue;
    int32_t slot = FindFreeSheetNetSlot(a);
    if (!slot) break;
    // Slots and end nodes change together here; JoinCollinearWires relies on both being right.
    TakeOutOfSlot(b, moving);
    if (moving->startNode == b) {
      moving->startNode = a;
      moving->startSlot = uint8_t(slot);
    } else {
      moving->endNode = a;
      moving->endSlot = uint8_t(slot);
    }
    PutIntoSlot(a, slot, moving);
    JoinCollinearWires(moving);
  }
  // Junction b is left without wires for NormalizeSheetNet to clear away.
  for (SheetWire*& slot : b->wireSlots) slot = nullptr;
  b->stored.wireCount = 0;
  NormalizeSheetNet(&net, false);
  if (net && gSchematicDatabaseHooks.drawNetJunction) gSchematicDatabaseHooks.drawNetJunction(a, false, false);
}
