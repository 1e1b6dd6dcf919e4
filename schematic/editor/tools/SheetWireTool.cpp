#include "schematic/editor/tools/SheetWireTool.h"

#include <cstdint>
#include <string>

#include "platform/ui/Alerts.h"
#include "platform/ui/Events.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/wiring/NetNames.h"
#include "schematic/database/wiring/NetTidy.h"
#include "schematic/database/wiring/WireConnect.h"
#include "schematic/database/wiring/WireShapes.h"
#include "schematic/database/wiring/WiringHooks.h"
#include "schematic/editor/editing/NetMaintenance.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/tools/SheetNetSymbolTool.h"
#include "schematic/editor/tools/SheetToolFeedback.h"
#include "schematic/editor/tools/SheetTools.h"
#include "schematic/editor/tools/ToolTracking.h"

using namespace tool_tracking;

namespace tool_tracking {

// What a wire or bus edit forgets when it starts or ends (SheetBusTool's too).
void ClearWireFields(SheetRecord* sheet) {
  sheet->wireStartNode = sheet->wireEndNode = nullptr;
  sheet->wireStartComponent = sheet->wireEndComponent = nullptr;
  sheet->wireStartDirection = sheet->wireEndDirection = 0;
}

void EndEdit(SheetRecord* sheet) {
  SheetToolState& state = ToolStateOf(sheet);
  state.editInProgress = false;
  state.bus = 0;
}

}  // namespace tool_tracking

namespace {

// The net is still one of the sheet's (a refusal may have removed the net a
// pin node was made in).
bool NetIsOnSheet(const SheetRecord* sheet, const SheetNet* net) {
  for (const SheetNet* n = sheet->firstNet; n; n = n->next)
    if (n == net) return true;
  return false;
}

void SayNoRoomForWireEnd() {
  MessageBeep(0);
  ShowInfoMessage(kNoRoomForWireEndMessage);
}

// A stretch turning on a pin, a junction or another wire's open end, or
// running across one it does not join or along another net's wire, would
// look joined to it without being so: it turns the other way when that way is clear, else it is not drawn
// and the person is told where to click (joining what it met would wire up
// what was not clicked). False when it is refused.
bool StretchTouchesOnlyWhatItJoins(Point anchor, const WireTargetSpot& end, bool bus) {
  Point at{};
  const StretchBlock shown = FindStretchBlock(anchor, end, bus, &at);
  if (shown == StretchBlock::kNone) return true;
  // A bus entry has no other way.
  if (!bus) {
    gWireCornerChoice ^= 1;
    if (FindStretchBlock(anchor, end, bus, &at) == StretchBlock::kNone) return true;
    gWireCornerChoice ^= 1;
  }
  MessageBeep(0);
  ShowInfoMessage(StretchBlockMessage(shown));
  return false;
}

}  // namespace

void TrackSheetWire(SheetRecord* sheet, Point click, bool option) {
  SheetToolState& state = ToolStateOf(sheet);
  const int16_t tool = sheet->currentTool;
  const bool netSymbol = IsNetSymbolWireTool(tool);
  CurrentSheetFor acting(sheet);
  WireTarget target;
  Point p = click;
  if (!state.editInProgress) {
    ClearWireFields(sheet);
    sheet->currentNet = nullptr;
    sheet->currentWire = nullptr;
    // The net symbol's image followed the mouse here: its placement is pending.
    if (netSymbol) {
      if (!NetSymbolPlacement()) {
        MessageBeep(0);
        return;
      }
      sheet->placingNetSymbol = 1;
    }
    const int16_t pinDirection = FindWireTargetAtPoint(&p, &target, true);
    if (target.noRoom) {
      SayNoRoomForWireEnd();
      return;
    }
    if (!target.node && !target.component) {
      // A plain wire cannot start in empty space; a net symbol's wire starts at the symbol.
      if (!netSymbol) return;
      EraseToolFeedback(sheet);
      SnapSheetPoint(&p);
      SheetComponent* symbol = PlaceNetSymbolComponent(p);
      if (!symbol) {
        sheet->placingNetSymbol = 0;
        return;
      }
      MarkSheetModified(sheet, true, true);
      sheet->placingNetSymbol = 0;
      SheetElement* pin = FindSheetComponentPin(sheet, symbol, 1, std::string());
      if (pin) p = pin->head.points[0];
      sheet->wireStartComponent = symbol;
      sheet->wireStartDirection = pin ? GetSymbolPinDirection(pin) : int16_t(0);
      state.anchor = p;
      state.editInProgress = true;
      InvalSheetRect(sheet, ComponentExtent(symbol), 4);
      return;
    }
    if (netSymbol && !RenameSheetNetOrCombine(target, pinDirection)) {
      sheet->placingNetSymbol = 0;
      return;
    }
    if (!netSymbol) BeepIfWarningsOn();
    state.anchor = p;
    if (target.node) {
      sheet->wireStartNode = target.node;
    } else {
      sheet->wireStartComponent = target.component;
      sheet->wireStartDirection = pinDirection;
      // A wire leaves a pin along it: horizontally from a horizontal pin.
      gWireCornerChoice = (pinDirection == 2 || pinDirection == 4) ? 1 : 0;
    }
    state.editInProgress = true;
    return;
  }
  if (netSymbol && sheet->placingNetSymbol) {
    // The symbol goes at the wire's free end, which ends the wire; refused
    // (at the stretch's start), the placement stays pending.
    sheet->wireStartPoint = state.anchor;
    WireTargetSpot symbolEnd;
    symbolEnd.at = p;
    SnapWiringPoint(&symbolEnd.at);
    if (!StretchTouchesOnlyWhatItJoins(state.anchor, symbolEnd, false)) return;
    if (!PlaceNetSymbolAtWireEnd(p)) return;
    EraseToolFeedback(sheet);
    if (sheet->currentWire) InvalSheetRect(sheet, sheet->currentWire->bounds, 4);
    if (sheet->lastComponent) InvalSheetRect(sheet, ComponentExtent(sheet->lastComponent), 4);
    EndEdit(sheet);
    sheet->placingNetSymbol = 0;
    sheet->currentNet = nullptr;
    sheet->currentWire = nullptr;
    ClearWireFields(sheet);
    return;
  }
  Handle bus = 0;
  int16_t segmentIndex = 0;
  int16_t pinDirection = 0;
  Point elbow = state.anchor;
  if (tool == kBusBreakOutTool) bus = FindBusAtPoint(sheet, p, 0, &segmentIndex, false);
  if (bus) {
    const BusSegment segment = SegmentsOf(bus)[segmentIndex - 1];
    if (segment.flags[0] & kSegmentDiagonal) return;
    sheet->currentBus = bus;
    sheet->currentSegment = segmentIndex;
    // Onto the bar's line, then the 45-degree entry with the grid let go.
    if (segment.rect.right - segment.rect.left < 5)
      p.h = segment.rect.left;
    else
      p.v = segment.rect.top;
    BusEntryPoint(state.anchor, &p, &elbow, false);
    if (SamePoint(p, state.anchor)) return;
    gBusEntryCorner = elbow;
    WireTargetSpot entryEnd;
    entryEnd.at = p;
    if (!StretchTouchesOnlyWhatItJoins(state.anchor, entryEnd, true)) {
      sheet->currentBus = 0;
      sheet->currentSegment = 0;
      return;
    }
  } else {
    sheet->currentBus = 0;
    sheet->currentSegment = 0;
    if (tool == kBusBreakOutTool) {
      Point end = p;
      BusEntryPoint(state.anchor, &end, &p, true);
    }
    const WireTargetSpot spot = LocateWireTarget(p);
    if (spot.kind != WireTargetSpot::kFull && !StretchTouchesOnlyWhatItJoins(state.anchor, spot, false)) return;
    pinDirection = TakeWireTarget(spot, &p, &target, false);
    // A click on a junction or wire that can take no end is not free space:
    // the wire stays open and the person is told.
    if (target.noRoom) {
      SayNoRoomForWireEnd();
      return;
    }
    if (SamePoint(p, state.anchor)) return;
  }
  const bool landed = bus || target.node || target.component;
  // Landing on a net, a net symbol's wire offers that net the symbol's name.
  if (netSymbol && landed && !RenameSheetNetOrCombine(target, pinDirection)) return;
  MarkSheetModified(sheet, true, true);
  if (tool != kWireTool) EraseToolFeedback(sheet);
  if (!netSymbol && landed) BeepIfWarningsOn();
  sheet->wireStartPoint = state.anchor;
  sheet->wireEndPoint = p;
  sheet->wireEndNode = target.node;
  sheet->wireEndComponent = target.component;
  sheet->wireEndDirection = bus ? int16_t(-1) : target.component ? pinDirection : int16_t(0);
  // The nets whose wires the stretch's ends may have split (at a click on a
  // wire's middle), for a refusal to make whole again.
  SheetNet* const tapped[2] = {sheet->wireStartNode ? sheet->wireStartNode->net : nullptr,
                               target.node ? target.node->net : nullptr};
  const bool made = FinishWireConnection(option);
  SheetWire* wire = made ? sheet->currentWire : nullptr;
  // Where the edit goes on from: the new end's node, which the settling
  // below keeps up to date in wireStartNode (the wire itself may be merged
  // away into the one it runs along).
  SheetNetNode* continueFrom = nullptr;
  if (wire) {
    const bool ended = landed;
    Rect area = wire->bounds;
    if (!ended) {
      // The edit goes on from the new end.
      state.anchor = p;
      sheet->wireStartNode = wire->endNode;
      sheet->wireStartComponent = nullptr;
      sheet->wireStartDirection = 0;
      if (netSymbol && sheet->currentNet) {
        sheet->currentNet->stored.flags[0] |= kNetTransparent | kNetHasNetSymbolEnd;
        wire->flags[0] |= kWireNetSymbolEnd;
      }
    } else if (netSymbol && sheet->currentNet) {
      // The net takes the symbol's name when it has none, and holds the symbol.
      NameNetFromNetSymbol(sheet->currentNet);
      AttachNetSymbolToNet(sheet->currentNet);
    }
    // A net drawn to its end has a name: a wire from pin to pin joins no
    // named net, so it takes the next automatic name (or, with automatic
    // names off, the one the person gives).
    if (ended && sheet->currentNet && IsSheetNetUnnamed(sheet->currentNet)) EditSheetNetInfo(sheet->currentNet, true);
    SheetNet* net = sheet->currentNet;
    JoinCollinearWires(wire);
    if (net) NormalizeSheetNet(&net, false);
    if (ended) {
      EndEdit(sheet);
      sheet->currentNet = nullptr;
      sheet->currentWire = nullptr;
    }
    InvalSheetRect(sheet, area, 4);
    continueFrom = sheet->wireStartNode;
  } else {
    EndEdit(sheet);
    sheet->currentNet = nullptr;
    sheet->currentWire = nullptr;
    // Refused (Cancel in the question which name survives, say): the wires
    // split for the stretch's ends run through again, as two wires through
    // a plain point are one, and the dots drawn there while the question was
    // up are drawn away with their nodes.
    for (SheetNet* net : tapped)
      if (net && NetIsOnSheet(sheet, net)) NormalizeSheetNet(&net, false);
  }
  sheet->currentBus = 0;
  sheet->currentSegment = 0;
  ClearWireFields(sheet);
  if (state.editInProgress) sheet->wireStartNode = continueFrom;
}
