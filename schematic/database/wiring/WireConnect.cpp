#include "schematic/database/wiring/WireConnect.h"

#include <vector>

#include "platform/core/Coordinates.h"
#include "platform/draw/Geometry.h"
#include "schematic/database/connectivity/SheetLayoutIndex.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/wiring/WireShapes.h"
#include "schematic/database/wiring/WiringHooks.h"

namespace {

// The wire (other than skip) under the point, with the segment hit and its
// direction: the first in the sheet's net order, found among the nets near the point.
SheetWire* WireUnder(const SheetRecord* sheet, Point point, const SheetWire* skip, Point* hit, int16_t* direction) {
  std::vector<SheetNet*> nets;
  SheetNetsNear(sheet, point, &nets);
  for (SheetNet* net : nets) {
    if (!BoundsHold(net->stored.bounds, point)) continue;
    for (SheetNetNode* node = net->firstNode; node; node = node->next)
      for (SheetWire* wire : node->wireSlots) {
        if (!wire || wire == skip || !BoundsHold(wire->bounds, point)) continue;
        Point p = point;
        int16_t d = 0;
        if (!HitTestSheetWire(wire, false, &p, nullptr, nullptr, &d, false)) continue;
        *hit = p;
        *direction = d;
        return wire;
      }
  }
  return nullptr;
}

}  // namespace

const char* const kNoRoomForWireEndMessage =
    "A wire cannot be connected here. Click a pin, a junction with a free side, or a wire.";

int16_t FindWireTargetAtPoint(Point* point, WireTarget* target, bool setCorner) {
  *target = WireTarget{};
  SheetRecord* sheet = gCurrentSheet;
  if (!sheet) return 0;
  for (;;) {
    Point at = *point;
    SheetNetNode* node = FindSheetNetAtPointIndexed(sheet, &at, false, 0);
    if (node && FindFreeSheetNetSlot(node)) {
      target->node = node;
      *point = at;
      return 0;
    }
    if (node && IsPinNode(node)) {
      // A pin that holds a wire takes another at a junction on its point,
      // which leaves the pin as a free pin would (along it).
      target->node = JunctionOnPin(node);
      target->noRoom = !target->node;
      *point = at;
      if (target->node && setCorner && node->component) {
        Point pinAt = at;
        int16_t pinDirection = 0;
        FindPinNearComponent(sheet, node->component, &pinAt, true, &pinDirection);
        gWireCornerChoice = (pinDirection == 2 || pinDirection == 4) ? 1 : 0;
      }
      return 0;
    }
    Point pinAt = *point;
    int16_t pinDirection = 0;
    SheetComponent* pin = FindSymbolPinAtPointIndexed(sheet, &pinAt, false, nullptr, &pinDirection);
    if (pin) {
      Point exact = pinAt;
      if (FindSheetNetAtPointIndexed(sheet, &exact, true, -pin->stored.componentId)) pin = nullptr;
    }
    Point hit{};
    int16_t d = 0;
    if (SheetWire* wire = WireUnder(sheet, *point, sheet->currentWire, &hit, &d)) {
      Point snapped = *point;
      SnapWiringPoint(&snapped);
      if (setCorner) gWireCornerChoice = uint8_t(d & 1);
      Point split = (d == 1 || d == 3) ? Point{hit.v, snapped.h} : Point{snapped.v, hit.h};
      Point check = split;
      if (!HitTestSheetWire(wire, true, &check, nullptr, nullptr, nullptr, false) || !SamePoint(check, split))
        split = hit;
      SheetNetNode* made = SplitSheetWire(wire, split);
      // The grid put the point on the wire's end in a node that is full (a
      // short wire): the point clicked splits it instead.
      if (!made && !SamePoint(split, hit) && (made = SplitSheetWire(wire, hit))) split = hit;
      target->node = made;
      target->noRoom = !made;
      *point = split;
      if (made && made->stored.wireCount > 1 && gSchematicDatabaseHooks.drawNetJunction)
        gSchematicDatabaseHooks.drawNetJunction(made, false, false);
      return 0;
    }
    if (pin) {
      target->component = pin;
      *point = pinAt;
      return pinDirection;
    }
    // A junction with no free slot and no wire of its own under the point.
    if (node) {
      target->noRoom = true;
      return 0;
    }
    Point snapped = *point;
    SnapWiringPoint(&snapped);
    if (SamePoint(snapped, *point)) return 0;
    *point = snapped;
  }
}

SheetWire* AddBridgeAtWireMiddle(SheetWire* wire, bool arrow) {
  Point p;
  if (wire->vertexCount > 0) {
    p = WireVertices(wire)[0];
  } else {
    p.v = int16_t(wire->start.v + (wire->end.v - wire->start.v) / 2);
    p.h = int16_t(wire->start.h + (wire->end.h - wire->start.h) / 2);
  }
  SheetNetNode* node = SplitSheetWire(wire, p);
  if (!node) return nullptr;
  if (gSchematicDatabaseHooks.drawNetJunction) gSchematicDatabaseHooks.drawNetJunction(node, false, false);
  int16_t slot = 0;
  for (int16_t k = 1; k <= kJunctionSlots && !slot; ++k)
    if (!node->wireSlots[k - 1]) slot = k;
  if (!slot) return nullptr;
  return CreateSheetWire(node->stored.position, node->net, node, slot, arrow);
}

SheetWire* FindWireInDirection(const SheetNetNode* node, int16_t d, bool orthogonalOnly) {
  for (SheetWire* wire : node->wireSlots) {
    if (!wire) continue;
    bool fromStart = wire->startNode == node;
    int32_t segment = fromStart ? 1 : wire->vertexCount + 1;
    if (SheetWireSegmentDirection(wire, segment, !fromStart) != d) continue;
    if (orthogonalOnly && !IsSheetWireSegmentOrthogonal(wire, segment)) continue;
    return wire;
  }
  return nullptr;
}
