#include "schematic/editor/tools/SheetStubDirection.h"

#include <algorithm>
#include <cstdlib>

#include "platform/draw/QuickDraw.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/wiring/WireConnect.h"
#include "schematic/database/wiring/WireShapes.h"
#include "schematic/editor/tools/ToolTracking.h"

using namespace tool_tracking;

void DrawWireStub(Point start, int16_t direction) {
  const Point end = MovedInDirection(start, direction, kBridgeLength);
  MoveTo(start.h, start.v);
  LineTo(end.h, end.v);
}

namespace {

// The direction the person turns a stub at the node to while the button is
// held, from `from`: into the node's free slots only (own, the slot of a stub
// being turned, counts as free), the larger of the mouse's moves from the
// point deciding. Its drawing follows in XOR and is taken away on release.
// With a press given, the stub turns only once the mouse leaves the press. 0
// when the window went away meanwhile.
int16_t FollowStubDirection(SheetRecord* sheet, Point point, const SheetNetNode* node, int16_t own, int16_t from,
                            const Point* press) {
  bool free[kJunctionSlots + 1] = {};
  const int16_t slots = std::min<int16_t>(node->stored.slotCount, kJunctionSlots);
  for (int16_t d = 1; d <= slots; ++d) free[d] = node->wireSlots[d - 1] == nullptr || d == own;
  int16_t direction = from;
  auto stub = [&](int16_t d) {
    if (!FocusSheet(sheet)) return;
    PenNormal();
    PenMode(patXor);
    DrawWireStub(point, d);
    PenNormal();
  };
  auto turn = [&](Point mouse) {
    const int32_t dh = mouse.h - point.h, dv = mouse.v - point.v;
    int16_t d = std::abs(dh) >= std::abs(dv) ? (dh < 0 ? 3 : 1) : (dv < 0 ? 2 : 4);
    if (d != direction && d <= slots && free[d]) {
      stub(direction);
      direction = d;
      stub(direction);
    }
  };
  WindowRef window = WindowOfSheet(sheet);
  stub(direction);
  const bool stayed = press ? TrackMouseFrom(
                                  sheet, *press, [](Point*) {}, turn)
                            : FollowMouse(sheet, turn);
  if (window && !stayed) return 0;
  stub(direction);
  return direction;
}

}  // namespace

void TrackWireStubDirection(SheetRecord* sheet, Point point, SheetNet* net, SheetNetNode* node, bool arrow) {
  // Only the node's own slots are offered: a pin has one.
  int16_t first = 0;
  const int16_t slots = std::min<int16_t>(node->stored.slotCount, kJunctionSlots);
  for (int16_t d = slots; d >= 1; --d)
    if (!node->wireSlots[d - 1]) first = d;
  if (first == 0) return;
  const int16_t direction = FollowStubDirection(sheet, point, node, 0, first, nullptr);
  if (direction == 0) return;
  CreateSheetWire(point, net, node, direction, arrow);
  sheet->currentNet = net;
  sheet->currentWire = node->wireSlots[direction - 1];
  if (sheet->currentWire) InvalSheetRect(sheet, sheet->currentWire->bounds, 4);
}

int16_t TrackStubTurn(SheetRecord* sheet, const SheetWire* stub, Point press) {
  const SheetNetNode* node = stub->startNode;
  if (!node) return 0;
  return FollowStubDirection(sheet, node->stored.position, node, stub->startSlot, stub->startSlot, &press);
}
