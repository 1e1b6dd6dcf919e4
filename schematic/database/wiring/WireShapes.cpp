/*
 * Holds the basic operations on wires: creating bridge stubs, splitting at a point, joining at a
 * node, simplifying and labelling. Each keeps the two sides of a connection in step, the wire's
 * end node and slot number and the node's slot and wire count. Labels are tied to wires by number,
 * so splits and joins also decide which wire keeps which number. Wires in the scrap belong to
 * gScrapSheet and cause no redrawing of their own, while the others belong to gCurrentSheet.
 * SplitSheetWire and JoinWiresAtNode are roughly each other's reverse, and InvalSheetWire tidies a
 * wire after a change of shape.
 */
#include "schematic/database/wiring/WireShapes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "kit/TextStyle.h"
#include "platform/core/Coordinates.h"
#include "platform/core/Strings.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/labels/SheetLabels.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/NumberSets.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/database/wiring/WiringHooks.h"

namespace {

bool InScrap(const SheetWire* wire) { return (wire->flags[0] & kWireInScrap) != 0; }

Rect Grown(Rect r, int16_t by) {
  return Rect{int16_t(r.top - by), int16_t(r.left - by), int16_t(r.bottom + by), int16_t(r.right + by)};
}

Rect AroundPoint(Point p, int16_t by) {
  return Rect{int16_t(p.v - by), int16_t(p.h - by), int16_t(p.v + by), int16_t(p.h + by)};
}

// A new wire number of the wire's document: 0 in the scrap.
int16_t NewWireNumber(const SheetWire* wire) {
  // For a wire outside the scrap the callers take 0 as a failure to get a number.
  if (InScrap(wire) || !gCurrentSheet) return 0;
  return int16_t(TakeLowestNumber(gCurrentSheet->wireNumberSet, kMaxSixteenBitNumber));
}

void ReleaseWireNumber(const SheetWire* wire) {
  if (SheetRecord* owner = SheetOfWire(wire)) ReleaseNumber(owner->wireNumberSet, wire->number);
}

// Puts the wire into the node's slot k (1-based), counting it.
void PutIntoSlot(SheetNetNode* node, int32_t k, SheetWire* wire) {
  // A pin has a single slot whatever direction is asked for.
  if (IsPinNode(node)) k = 1;
  if (k < 1 || k > kJunctionSlots) return;
  if (!node->wireSlots[k - 1]) node->stored.wireCount++;
  node->wireSlots[k - 1] = wire;
}

// The slot of direction d when it is free, else the highest free one.
int32_t SlotFor(const SheetNetNode* node, int32_t d) {
  if (IsPinNode(node)) return 1;
  if (d >= 1 && d <= kJunctionSlots && !node->wireSlots[d - 1]) return d;
  // The result is 0 when the junction is full, and PutIntoSlot ignores that value.
  return FindFreeSheetNetSlot(node);
}

// One wire takes over another's place, so the wire count stays the same. An open end passes a null
// node, which is accepted.
void ReplaceInSlots(SheetNetNode* node, const SheetWire* from, SheetWire* to) {
  if (!node) return;
  for (SheetWire*& slot : node->wireSlots)
    if (slot == from) slot = to;
}

void DeleteLabelOf(SheetWire* wire) {
  SheetRecord* owner = SheetOfWire(wire);
  if (!owner) return;
  if (SheetText* label = FindSheetWireLabelText(wire)) {
    // The area has to be read before the text is deleted along with its bounds.
    if (!InScrap(wire)) InvalWiringRect(label->stored.bounds);
    DeleteSheetText(label, &owner->firstText, &owner->lastText);
  }
}

}  // namespace

// Directions 1 to 4 are right, up, left and down, with v growing downwards: (v 100, h 100) moved
// 10 in direction 2 gives v 90. For other values the point comes back unchanged, which
// InvalSheetWire relies on.
Point MovedInDirection(Point p, int32_t d, int32_t distance) {
  switch (d) {
    case 1:
      p.h = int16_t(p.h + distance);
      break;
    case 2:
      p.v = int16_t(p.v - distance);
      break;
    case 3:
      p.h = int16_t(p.h - distance);
      break;
    case 4:
      p.v = int16_t(p.v + distance);
      break;
    default:
      break;
  }
  return p;
}

SheetRecord* SheetOfWire(const SheetWire* wire) { return InScrap(wire) ? gScrapSheet : gCurrentSheet; }

SheetText* AddSheetTextOfKind(SheetRecord* sheet, int16_t kind, const std::string& string) {
  // The text is created at the origin; placing it is left to the caller.
  SheetText* text = AddSheetText(sheet, Point{0, 0}, string);
  if (text) SetSheetTextKind(text, kind);
  return text;
}

SheetText* AddSheetWireLabel(SheetWire* wire, SheetNet* net) {
  SheetRecord* sheet = SheetOfWire(wire);
  if (!sheet) return nullptr;
  Str255 name;
  GetSheetNetName(net, sheet->namePool, name);
  SheetText* label = AddSheetTextOfKind(sheet, kTextNetLabel, PStrToString(name));
  if (!label) return nullptr;
  // The wire must have its number by now, since the label finds its owner through it.
  SetSheetTextOwnerNumber(label, wire->number);
  PositionSheetWireLabel(sheet, wire, label);
  return label;
}

// Creates a bridge: a labelled stub of kBridgeLength with an open end. Returns null when the node
// is full or memory runs out. A failed label does not undo the wire.
SheetWire* CreateSheetWire(Point point, SheetNet* net, SheetNetNode* node, int16_t d, bool arrow,
                           bool netBoundsCurrent) {
  // A junction whose slot d is taken gives the stub another free slot rather
  // than dropping the wire that holds it.
  int32_t slot = SlotFor(node, d);
  if (!slot) return nullptr;
  SheetWire* wire = NewSheetWire();
  if (!wire) return nullptr;
  wire->number = gCurrentSheet ? int16_t(TakeLowestNumber(gCurrentSheet->wireNumberSet, kMaxSixteenBitNumber)) : 0;
  wire->flags[0] = kWireBridge;
  if (arrow) wire->flags[1] = kWireArrowBridge;
  wire->startNode = node;
  wire->start = point;
  // The stub points in direction d even when the node had to give it another slot.
  wire->end = MovedInDirection(point, d, kBridgeLength);
  // At a pin the wire records its direction, since the slot number there says nothing.
  wire->startSlot = uint8_t(IsPinNode(node) ? d : slot);
  GetSheetWireBounds(wire);
  PutIntoSlot(node, slot, wire);
  // Growing by one wire is enough if the net's bounds are up to date; otherwise they are worked
  // out afresh.
  if (netBoundsCurrent)
    GrowSheetNetBounds(net, wire);
  else
    GetSheetNetBounds(net);
  if (SheetText* label = AddSheetWireLabel(wire, net)) {
    if (gSchematicDatabaseHooks.drawSheetWire) gSchematicDatabaseHooks.drawSheetWire(wire, false, false);
    if (gSchematicDatabaseHooks.addToDirtyBounds) gSchematicDatabaseHooks.addToDirtyBounds(&label->stored.bounds);
  }
  net->stored.flags[0] |= kNetTransparent | kNetHasBridge;
  return wire;
}

// Cuts the wire at the point and returns the new junction, or puts a junction on an open end. Null
// with *ranShort set means a lack of memory or numbers; null without it means the point is
// unsuitable. The wire may be reversed even when nothing is split.
SheetNetNode* SplitSheetWire(SheetWire* wire, Point point, bool* ranShort) {
  bool shortOfRoom = false;
  if (!ranShort) ranShort = &shortOfRoom;
  *ranShort = false;
  if (!wire->startNode) ReverseSheetWire(wire);
  Point hit = point;
  int16_t s = HitTestSheetWire(wire, true, &hit, nullptr, nullptr, nullptr, false);
  // A point merely near the wire is refused, because the two halves would no longer lie on the old
  // line.
  if (!s || !SamePoint(hit, point)) return nullptr;
  bool busEnd = (wire->flags[0] & kWireBusEnd) != 0;
  // The last segment of such a wire is its bus entry, which may not hold a junction.
  if (busEnd && s > wire->vertexCount) return nullptr;
  bool endCase = false;
  if (SamePoint(point, wire->end) && !wire->endNode) {
    if (wire->flags[0] & kWireBridge) return nullptr;
    endCase = true;
  } else if (SamePoint(point, wire->start) && !wire->startNode) {
    ReverseSheetWire(wire);
    // After the reversal the open end belongs to the last segment.
    s = int16_t(wire->vertexCount + 1);
    endCase = true;
  } else if (SamePoint(point, wire->start) || SamePoint(point, wire->end)) {
    // An end that rests in a node: the node is there already.
    return nullptr;
  }
  SheetNet* net = wire->startNode ? wire->startNode->net : wire->endNode ? wire->endNode->net : nullptr;
  if (!net) return nullptr;
  // Read before the vertices are divided, which changes what segment s means.
  int16_t segmentDirection = SheetWireSegmentDirection(wire, s, false);

  SheetWire* second = nullptr;
  // The second wire, its vertices and its number are obtained before the first is cut, so a
  // failure leaves the wire's shape intact.
  if (!endCase) {
    second = NewSheetWire();
    if (!second) {
      *ranShort = true;
      return nullptr;
    }
    int32_t count = wire->vertexCount;
    // With three vertices and a split in segment 2, the first vertex stays and the other two move.
    // A point takes four bytes.
    int32_t moved = count - (s - 1);
    if (moved > 0) {
      second->vertices = NewHandle(4 * moved);
      if (!second->vertices) {
        DisposeSheetWire(second);
        *ranShort = true;
        return nullptr;
      }
      std::memcpy(HandleData(second->vertices), WireVertices(wire) + (s - 1), size_t(4 * moved));
      second->vertexCount = int16_t(moved);
    }
    int16_t number = NewWireNumber(wire);
    if (!InScrap(wire) && !number) {
      DisposeSheetWire(second);
      *ranShort = true;
      return nullptr;
    }
    second->number = number;
  }
  SheetNetNode* node = NewSheetNetNode(&net->firstNode, &net->lastNode);
  if (!node) {
    if (second) {
      // The number was already taken from the set and would otherwise be lost.
      if (!InScrap(wire)) ReleaseNumber(gCurrentSheet->wireNumberSet, second->number);
      DisposeSheetWire(second);
    }
    *ranShort = true;
    return nullptr;
  }
  node->net = net;
  node->stored.position = point;

  if (second) {
    second->startNode = node;
    second->start = point;
    second->end = wire->end;
    second->endNode = wire->endNode;
    second->endSlot = wire->endSlot;
    second->flags[0] = wire->flags[0];
    second->flags[1] = wire->flags[1];
    // Both halves now carry the flag. The bridge belongs to the far half, and swapping the numbers
    // lets its label go along.
    if (wire->flags[0] & kWireBridge) {
      wire->flags[0] &= uint8_t(~kWireBridge);
      wire->flags[1] &= uint8_t(~kWireArrowBridge);
      std::swap(wire->number, second->number);
    }
    // The bus end also lies in the far half, which takes over number and bus segment.
    if (wire->flags[0] & kWireBusEnd) {
      wire->flags[0] &= uint8_t(~kWireBusEnd);
      std::swap(wire->number, second->number);
      second->busSegment = wire->busSegment;
      wire->busSegment = 0;
    }
    if (wire->flags[0] & kWireNetSymbolEnd) {
      // The mark stays on a half only if that half still reaches the symbol's pin.
      if (!(wire->startNode && IsNetSymbolPinNode(wire->startNode))) wire->flags[0] &= uint8_t(~kWireNetSymbolEnd);
      if (!(second->endNode && IsNetSymbolPinNode(second->endNode))) second->flags[0] &= uint8_t(~kWireNetSymbolEnd);
    }
    // The first half keeps the vertices before the split segment.
    int32_t keep = s - 1;
    // A handle of no size is not kept; zero vertices means no handle at all.
    if (keep == 0) {
      DisposeHandle(wire->vertices);
      wire->vertices = 0;
    } else if (keep < wire->vertexCount) {
      SetHandleSize(wire->vertices, 4 * keep);
    }
    wire->vertexCount = int16_t(keep);
    // The far node has to point to the second half from now on.
    ReplaceInSlots(wire->endNode, wire, second);
  }
  wire->end = point;
  wire->endNode = node;
  GetSheetWireBounds(wire);
  // Seen from the junction, the first half lies backwards: for a wire running right it takes the
  // left slot and the second half the right one.
  int32_t back = SlotFor(node, OppositeDirection(segmentDirection));
  PutIntoSlot(node, back, wire);
  wire->endSlot = uint8_t(back);
  if (second) {
    int32_t out = SlotFor(node, SheetWireSegmentDirection(second, 1, false));
    PutIntoSlot(node, out, second);
    second->startSlot = uint8_t(out);
    GetSheetWireBounds(second);
    InvalSheetWire(second);
  }
  return node;
}

SheetWire* WireToHandOver(SheetNetNode* node) {
  if (IsPinNode(node)) return node->wireSlots[0];
  // A wire with both ends in this node makes both comparisons true and is passed over, since
  // handing over one end of it would be ambiguous.
  for (SheetWire* w : node->wireSlots)
    if (w && (w->startNode == node) != (w->endNode == node)) return w;
  return nullptr;
}

// Gives a junction at the node's own position. A suitable one at the far end of the held wire is
// reused; otherwise one is made and tied to the node by a wire of no length.
SheetNetNode* JunctionBeside(SheetNetNode* node) {
  SheetWire* held = WireToHandOver(node);
  SheetNet* net = node->net;
  if (!held || !net) return nullptr;
  const Point at = node->stored.position;
  SheetNetNode* far = held->startNode == node ? held->endNode : held->startNode;
  if (far && !IsPinNode(far) && SamePoint(far->stored.position, at) && FindFreeSheetNetSlot(far) > 0) return far;
  SheetWire* tie = NewSheetWire();
  if (!tie) return nullptr;
  tie->number = NewWireNumber(held);
  // A number of 0 is acceptable only in the scrap. On failure the tie has not been attached to
  // anything, so it can simply be disposed of.
  SheetNetNode* junction = tie->number || InScrap(held) ? TieThroughJunction(node, nullptr, tie) : nullptr;
  if (!junction) {
    if (tie->number) ReleaseWireNumber(tie);
    DisposeSheetWire(tie);
  }
  return junction;
}

// Changes node - held into node - tie - junction - held, all at one position. A junction passed in
// needs two free slots, one for each wire. On null the tie still belongs to the caller.
SheetNetNode* TieThroughJunction(SheetNetNode* node, SheetNetNode* into, SheetWire* tie) {
  SheetNet* net = node->net;
  SheetWire* held = WireToHandOver(node);
  if (!held || !net) return nullptr;
  const Point at = node->stored.position;
  SheetNetNode* junction = into ? into : NewSheetNetNode(&net->firstNode, &net->lastNode);
  if (!junction) return nullptr;
  tie->flags[0] = held->flags[0] & kWireInScrap;
  junction->net = net;
  junction->stored.position = at;
  if (held->startNode != node) ReverseSheetWire(held);
  // Kept for the tie, because the held wire's slot is overwritten below.
  const uint8_t nodeSlot = held->startSlot;
  // The tie takes over the held wire's place, so the node is never over-filled, not even a pin
  // with one slot.
  ReplaceInSlots(node, held, tie);
  const int32_t slot = SlotFor(junction, SheetWireSegmentDirection(held, 1, false));
  PutIntoSlot(junction, slot, held);
  held->startNode = junction;
  held->startSlot = uint8_t(slot);
  const int32_t tieSlot = FindFreeSheetNetSlot(junction);
  PutIntoSlot(junction, tieSlot, tie);
  tie->start = at;
  tie->end = at;
  tie->startNode = node;
  tie->startSlot = nodeSlot;
  tie->endNode = junction;
  tie->endSlot = uint8_t(tieSlot);
  // A net symbol's mark stays with the wire that reaches the symbol.
  if (IsNetSymbolPinNode(node)) tie->flags[0] |= kWireNetSymbolEnd;
  // The held wire no longer touches the node, so it keeps the mark only if its other end reaches a
  // symbol.
  if (!held->endNode || !IsNetSymbolPinNode(held->endNode)) held->flags[0] &= uint8_t(~kWireNetSymbolEnd);
  GetSheetWireBounds(tie);
  return junction;
}

// Removes vertices that do not change the wire's course and collects in *changed the area they
// covered. The result tells whether a vertex on a straight line went; dropping doubled end points
// does not count.
bool SimplifySheetWire(SheetWire* wire, Rect* changed) {
  *changed = kEmptySheetRect;
  if (!wire->startNode) ReverseSheetWire(wire);
  if (!wire->startNode) ReportSchematicError(-24101);
  bool busEnd = (wire->flags[0] & kWireBusEnd) != 0;
  if (wire->vertexCount >= 1) {
    // A bus-ended wire must keep its last vertex, the corner of the bus entry, even if it falls on
    // the start.
    if (SamePoint(WireVertices(wire)[0], wire->start) && !(busEnd && wire->vertexCount == 1))
      RemoveSheetWireVertex(wire, 1);
    if (wire->vertexCount >= 1 && SamePoint(WireVertices(wire)[wire->vertexCount - 1], wire->end))
      RemoveSheetWireVertex(wire, wire->vertexCount);
    if (busEnd && wire->vertexCount >= 2 &&
        SamePoint(WireVertices(wire)[wire->vertexCount - 1], WireVertices(wire)[wire->vertexCount - 2]))
      RemoveSheetWireVertex(wire, wire->vertexCount);
  }
  bool removed = false;
  // A removal gives the neighbours new partners, so the passes repeat until one finds nothing.
  for (bool again = true; again;) {
    again = false;
    // Leaves the bus corner out of the candidates, though it still serves as the next point of the
    // one before it.
    int32_t n = wire->vertexCount - (busEnd ? 1 : 0);
    for (int32_t i = 0; i < n;) {
      // Fetched on every round, since a removal may change the vertex storage.
      const Point* v = WireVertices(wire);
      Point prev = i == 0 ? wire->start : v[i - 1];
      Point cur = v[i];
      Point next = i + 1 == n ? (busEnd ? v[i + 1] : wire->end) : v[i + 1];
      // With v equal throughout, h 0, 20, 50 loses the 20. A path that doubles back, h 0, 50, 30,
      // loses the 50 as well, which is why the stretch from prev to cur has to be redrawn.
      if ((prev.h == cur.h && cur.h == next.h) || (prev.v == cur.v && cur.v == next.v)) {
        RemoveSheetWireVertex(wire, i + 1);
        Rect r{std::min(prev.v, cur.v), std::min(prev.h, cur.h), std::max(prev.v, cur.v), std::max(prev.h, cur.h)};
        UniteChanged(changed, Grown(r, 1));
        --n;
        removed = again = true;
      } else {
        ++i;
      }
    }
  }
  return removed;
}

// Simplifies the wire, keeps an open one visible, asks for redrawing outside the scrap and renews
// the bounds.
void InvalSheetWire(SheetWire* wire) {
  Rect changed;
  SimplifySheetWire(wire, &changed);
  if (wire->vertexCount == 0 && SamePoint(wire->start, wire->end)) {
    if (!wire->startNode) ReverseSheetWire(wire);
    // A wire of no length between two nodes is a tie and stays so; one with an open end is drawn
    // out to a stub in the direction of its start slot.
    if (!wire->endNode) {
      Point moved = MovedInDirection(wire->end, wire->startSlot, kStubLength);
      if (!SamePoint(moved, wire->end)) {
        wire->end = moved;
        GetSheetWireBounds(wire);
        UniteChanged(&changed, wire->bounds);
      }
    }
  }
  if (wire == gHighlightedWire) {
    // The highlight reaches beyond the wire, so a wider area is redrawn when it is dropped.
    UniteChanged(&changed, Grown(wire->bounds, 7));
    gHighlightedWire = nullptr;
  }
  if (!InScrap(wire)) InvalWiringRect(changed);
  GetSheetWireBounds(wire);
}

// Merges two wires that meet in the node into one and disposes of the other. The node's own slots
// are not cleared, so it must not be used as it stands afterwards.
void JoinWiresAtNode(SheetWire* a, SheetWire* b, SheetNetNode* node) {
  // Read at the start because merging does not carry the bridge flag over.
  bool bridge = ((a->flags[0] | b->flags[0]) & kWireBridge) != 0;
  bool arrow = (((a->flags[0] & kWireBridge) && (a->flags[1] & kWireArrowBridge)) ||
                ((b->flags[0] & kWireBridge) && (b->flags[1] & kWireArrowBridge)));
  // After this a ends in the node and b starts there, which the rest depends on.
  if (a->startNode == node && b->startNode == node) {
    ReverseSheetWire(a);
  } else if (a->endNode == node && b->endNode == node) {
    ReverseSheetWire(b);
  } else if (a->startNode == node && b->endNode == node) {
    std::swap(a, b);
  }
  bool scrap = InScrap(a);
  SheetRecord* sheet = SheetOfWire(a);

  // Two wires between the same two nodes would make a loop: both are left open here.
  if (a->startNode && a->startNode == b->endNode) {
    a->endNode = nullptr;
    b->startNode = nullptr;
    b->start = MovedInDirection(b->start, SheetWireSegmentDirection(b, 1, false), kStubLength);
    if (!scrap) InvalWiringRect(AroundPoint(b->start, 12));
    InvalSheetWire(b);
    return;
  }
  if (sheet && !scrap) {
    // The sheet's pointers are moved off b and off the node before either disappears.
    if (sheet->currentWire == b) {
      sheet->currentWire = a;
      if (gSchematicDatabaseHooks.drawCurrentWire) gSchematicDatabaseHooks.drawCurrentWire(true);
    }
    if (sheet->wireStartNode == node) sheet->wireStartNode = a->startNode;
  }
  constexpr uint8_t kNamedEnd = kWireBridge | kWireNetSymbolEnd;
  // Two named ends cannot share one wire. The bridge gives way to the symbol and the other wire is
  // left open; two symbol ends pass on and are merged.
  if ((a->flags[0] & kNamedEnd) && (b->flags[0] & kNamedEnd)) {
    if (!(a->flags[0] & kWireNetSymbolEnd)) {
      a->endNode = nullptr;
      DeleteSheetWire(a, true);
      b->startNode = nullptr;
      if (!b->endNode) DeleteSheetWire(b, true);
      return;
    }
    if (!(b->flags[0] & kWireNetSymbolEnd)) {
      b->startNode = nullptr;
      DeleteSheetWire(b, true);
      a->endNode = nullptr;
      return;
    }
  }
  a->flags[0] |= uint8_t(b->flags[0] & (kWireNetSymbolEnd | kWireBusEnd));
  a->flags[1] |= uint8_t(b->flags[1] & kWireEcoMark);
  if (b->flags[0] & kWireBusEnd) a->busSegment = b->busSegment;

  SheetText* labelA = FindSheetWireLabelText(a);
  SheetText* labelB = FindSheetWireLabelText(b);
  // The joined wire keeps at most one label: its own, or else the one of b, which is tied to the
  // number of a. With a symbol end the label of b is deleted.
  if (!labelA && labelB && !(a->flags[0] & kWireNetSymbolEnd)) {
    SetSheetTextOwnerNumber(labelB, int16_t(std::abs(a->number)));
  } else if (labelB) {
    DeleteLabelOf(b);
  }

  a->endNode = b->endNode;
  a->endSlot = b->endSlot;
  a->end = b->end;
  // The meeting point becomes a vertex, followed by those of b. If the wire runs straight through
  // it, InvalSheetWire removes it again.
  bool appended = InsertSheetWireVertex(a, 0x7FFF, b->start);
  for (int32_t i = 0; appended && i < b->vertexCount; ++i)
    appended = InsertSheetWireVertex(a, 0x7FFF, WireVertices(b)[i]);
  ReplaceInSlots(b->endNode, b, a);
  // The number is needed to find the label of b, so it is given back only after the labels are
  // dealt with.
  if (!scrap) ReleaseWireNumber(b);
  Rect changed = a->bounds;
  UniteChanged(&changed, b->bounds);
  DisposeSheetWire(b);
  GetSheetWireBounds(a);

  // A wire without a node at either end belongs to no net and cannot be kept.
  if (!a->startNode && !a->endNode) {
    if (!scrap) InvalWiringRect(changed);
    DeleteSheetWire(a, true);
    return;
  }
  if (!scrap) InvalWiringRect(changed);
  InvalSheetWire(a);
  // Two reversals treat each end as the start in turn and leave the wire oriented as before.
  for (int32_t end = 0; end < 2; ++end) {
    ReverseSheetWire(a);
    SheetNetNode* at = a->startNode;
    if (!at || IsPinNode(at)) continue;
    int16_t d = SheetWireSegmentDirection(a, 1, false);
    // The merged shape may leave the junction in another direction, so the wire moves to the
    // matching slot if that is free. It moves within the node, so the count stays.
    if (d >= 1 && d != a->startSlot && !at->wireSlots[d - 1]) {
      for (SheetWire*& slot : at->wireSlots)
        if (slot == a) slot = nullptr;
      at->wireSlots[d - 1] = a;
      a->startSlot = uint8_t(d);
    }
  }
  // The joined wire is replaced by a standard stub at its remaining node. All that is needed for
  // it is read before the deletion.
  if (bridge) {
    if (!a->startNode) ReverseSheetWire(a);
    SheetNetNode* from = a->startNode;
    int16_t slot = a->startSlot;
    Point at = a->start;
    SheetNet* net = from->net;
    DeleteSheetWire(a, true);
    CreateSheetWire(at, net, from, slot, arrow);
  }
}

// Draws the open end of a symbol's wire out from the pin by kStubLength. Nothing changes if the
// far end has a node or the pin cannot be found.
void ExtendNetSymbolStub(SheetWire* wire, SheetNetNode* node) {
  if (!node) return;
  if (wire->startNode != node) ReverseSheetWire(wire);
  if (wire->endNode || !IsPinNode(node) || !node->component) return;
  SheetRecord* sheet = SheetOfWire(wire);
  if (!sheet) return;
  int16_t direction = 0;
  if (!FindSymbolPinElement(ComponentPins(sheet, node->component), 0, std::string(), node->stored.position, false,
                            &direction))
    return;
  Point p = wire->start;
  switch (direction) {
    case 1:
      p.h = int16_t(p.h + kStubLength);
      break;
    case 2:
      p.v = int16_t(p.v - kStubLength);
      break;
    case 3:
      p.h = int16_t(p.h - kStubLength);
      break;
    // Direction 4 and any unexpected value go down, unlike MovedInDirection, which would leave the
    // point in place.
    default:
      p.v = int16_t(p.v + kStubLength);
      break;
  }
  wire->end = p;
  InvalSheetWire(wire);
  if (!InScrap(wire)) InvalWiringRect(wire->bounds);
}

// Simplifies without the redrawing, the stub lengthening and the highlight reset that
// InvalSheetWire would bring.
void SimplifyCopiedWire(SheetWire* wire) {
  Rect changed;
  SimplifySheetWire(wire, &changed);
}
