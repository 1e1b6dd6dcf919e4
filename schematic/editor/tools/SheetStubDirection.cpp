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

void TrackWireStubDirection(SheetRecord* sheet, Point point, SheetNet* net, SheetNetNode* node, bool arrow) {
  // Only the node's own slots are offered: a pin has one.
  bool free[kJunctionSlots + 1] = {};
  int16_t direction = 0;
  const int16_t slots = std::min<int16_t>(node->stored.slotCount, kJunctionSlots);
  for (int16_t d = slots; d >= 1; --d) {
    free[d] = node->wireSlots[d - 1] == nullptr;
    if (free[d]) direction = d;
  }
  if (direction == 0) return;
  WindowRef window = WindowOfSheet(sheet);
  auto stub = [&](int16_t d) {
    if (!FocusSheet(sheet)) return;
    PenNormal();
    PenMode(patXor);
    DrawWireStub(point, d);
    PenNormal();
  };
  stub(direction);
  const bool stayed = FollowMouse(sheet, [&](Point mouse) {
    const int32_t dh = mouse.h - point.h, dv = mouse.v - point.v;
    int16_t d = std::abs(dh) >= std::abs(dv) ? (dh < 0 ? 3 : 1) : (dv < 0 ? 2 : 4);
    if (d != direction && d <= slots && free[d]) {
      stub(direction);
      direction = d;
      stub(direction);
    }
  });
  if (window && !stayed) return;
  stub(direction);
  CreateSheetWire(point, net, node, direction, arrow);
  sheet->currentNet = net;
  sheet->currentWire = node->wireSlots[direction - 1];
  if (sheet->currentWire) InvalSheetRect(sheet, sheet->currentWire->bounds, 4);
}
