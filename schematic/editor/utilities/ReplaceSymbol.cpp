#include "schematic/editor/utilities/ReplaceSymbol.h"

#include <algorithm>

#include "platform/core/Strings.h"
#include "platform/ui/Alerts.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/database/wiring/NetTidy.h"
#include "schematic/database/wiring/WireShapes.h"
#include "schematic/editor/settings/SchematicPrefs.h"

bool gReplaceKeepsRerouteMarks = false;

namespace {

// Wire marks of rerouting: moved whole, and moved at one end.
constexpr uint8_t kWireMovedWhole = 0x20;
constexpr uint8_t kWireMovedEnd = 0x40;

// A connected pin of the old component: its net, its node and its pin-number string.
struct PinSlot {
  SheetNet* net;
  SheetNetNode* node;
  std::string pin;
  bool used = false;
};

// Takes the texts the component owns out of the sheet's list, in order.
SheetText* TakeOwnedTexts(SheetRecord* sheet, int16_t id) {
  SheetText* head = nullptr;
  SheetText* tail = nullptr;
  SheetText* previous = nullptr;
  for (SheetText* t = sheet->firstText; t;) {
    SheetText* next = t->next;
    const int16_t kind = t->stored.textKind;
    if (t->stored.ownerId == id && kind != kTextLoose && kind != kTextNetLabel && kind != kTextBusLabel) {
      (previous ? previous->next : sheet->firstText) = next;
      if (sheet->lastText == t) sheet->lastText = previous;
      t->next = nullptr;
      (tail ? tail->next : head) = t;
      tail = t;
    } else {
      previous = t;
    }
    t = next;
  }
  return head;
}

void PutTextsBack(SheetRecord* sheet, SheetText* head) {
  if (!head) return;
  (sheet->lastText ? sheet->lastText->next : sheet->firstText) = head;
  while (head->next) head = head->next;
  sheet->lastText = head;
}

// The node's wire starts at the new pin: kept whole when it already leaves
// the pin in its direction, else its start moved there (a stub drawn again).
bool SettleWireAtPin(SheetNet* net, SheetNetNode* node, Point pinPoint, int16_t direction) {
  SheetWire* wire = node->wireSlots[0];
  if (!wire) return false;
  if (wire->startNode != node) ReverseSheetWire(wire);
  bool startsThere = wire->start.h == pinPoint.h && wire->start.v == pinPoint.v;
  if (startsThere && SheetWireSegmentDirection(wire, 1, false) == direction) {
    wire->flags[0] |= kWireMovedWhole;
    return false;
  }
  wire->flags[0] &= uint8_t(~kWireMovedWhole);
  InvalSheetWire(wire);
  if (wire->flags[0] & kWireBridge) {
    // A stub is drawn again from the pin, keeping its arrow.
    const bool arrow = (wire->flags[1] & kWireArrowBridge) != 0;
    DeleteSheetWire(wire, true);
    node->stored.position = pinPoint;
    CreateSheetWire(pinPoint, net, node, direction, arrow);
    return true;
  }
  wire->start = pinPoint;
  wire->startSlot = uint8_t(direction);
  GetSheetWireBounds(wire);
  InvalSheetWire(wire);
  return true;
}

}  // namespace

SheetComponent* ReplaceComponent(SheetRecord* sheet, SheetComponent* c, const LibrarySymbolRecord& symbol) {
  const int16_t id = c->stored.componentId;
  const Point position = c->stored.position;
  // The connected pins, by their number strings.
  std::vector<PinSlot> slots;
  for (SheetNet* net = sheet->firstNet; net; net = net->next)
    for (SheetNetNode* node = net->firstNode; node; node = node->next) {
      if (!IsPinNode(node) || node->component != c) continue;
      SheetElement* pin =
          FindSymbolPinElement(ComponentPins(sheet, c), 0, std::string(), node->stored.position, true, nullptr);
      int16_t number = pin ? SheetElementData(pin)[kNodePinNumber] : 0;
      slots.push_back({net, node, UpperAscii(GetOwnerTextString(sheet->firstText, sheet->namePool, id, number))});
    }
  // The designator and whether it shows.
  std::string designator;
  bool hidden = false;
  if (SheetText* t = FindComponentRefDesText(sheet->firstText, id)) {
    designator = SheetTextString(t, sheet->namePool);
    hidden = (TextFlagsWord(t) & kTextFlagHidden) != 0;
  }
  // The old component and its texts leave; the symbol is placed where it stood.
  RemoveComponentFromSheet(sheet, c);
  SheetText* oldTexts = TakeOwnedTexts(sheet, id);
  SheetComponent* made = PlaceSymbolOnSheet(sheet, &symbol, position, PlacementOptions{true, true});
  if (!made) {
    AddComponentToSheet(sheet, c);
    PutTextsBack(sheet, oldTexts);
    return nullptr;
  }
  DisposeTextList(oldTexts);
  for (PinSlot& s : slots) s.node->component = nullptr;
  DisposeSheetComponent(c);

  // Each connected pin finds its namesake on the new symbol, or leaves its net.
  bool moved = false;
  for (PinSlot& s : slots) {
    SheetElement* pin = FindSheetComponentPin(sheet, made, 0, s.pin);
    if (!pin) {
      for (SheetWire* w : s.node->wireSlots)
        if (w) InvalSheetWire(w);
      MergeNetNodes(s.net, s.node, SearchPredecessor<SheetNetNode>());
      continue;
    }
    const Point at = pin->head.points[0];
    s.node->component = made;
    s.node->componentId = made->stored.componentId;
    moved |= SettleWireAtPin(s.net, s.node, at, GetSymbolPinDirection(pin));
    s.node->stored.position = at;
  }
  std::vector<SheetNet*> nets;
  for (const PinSlot& s : slots)
    if (std::find(nets.begin(), nets.end(), s.net) == nets.end()) nets.push_back(s.net);
  for (SheetNet* net : nets) {
    SheetNet* n = net;
    NormalizeSheetNet(&n, false);
  }

  // The designator carries over, at the same top left.
  if (SheetText* t = FindComponentRefDesText(sheet->firstText, made->stored.componentId); t && !designator.empty()) {
    const Point topLeft{t->stored.bounds.top, t->stored.bounds.left};
    SetSheetTextString(t, sheet->namePool, designator);
    OffsetRect(&t->stored.bounds, int16_t(topLeft.h - t->stored.bounds.left),
               int16_t(topLeft.v - t->stored.bounds.top));
    uint16_t flags = TextFlagsWord(t);
    SetTextFlagsWord(t, hidden ? uint16_t(flags | kTextFlagHidden) : uint16_t(flags & ~kTextFlagHidden));
  }

  // Without automatic rerouting the moved marks go again.
  if (moved) gReplaceKeepsRerouteMarks = gSchematicPrefs && (gSchematicPrefs->drawingOptions & kAutoReroute);
  if (!gReplaceKeepsRerouteMarks)
    for (SheetNet* net = sheet->firstNet; net; net = net->next)
      for (SheetNetNode* node = net->firstNode; node; node = node->next)
        for (SheetWire* w : node->wireSlots)
          if (w) w->flags[0] &= uint8_t(~(kWireMovedWhole | kWireMovedEnd));
  MarkSheetModified(sheet);
  return made;
}

std::vector<std::string> ReplaceSelectedSymbols(SheetRecord* sheet, const LibrarySymbolRecord& symbol) {
  bool packaged = false, netSymbols = false;
  std::vector<SheetComponent*> chosen;
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next) {
    if (!(c->stored.componentFlags[0] & kComponentSelected)) continue;
    if (c->stored.componentFlags[0] & kComponentPackaged)
      packaged = true;
    else if (c->stored.componentFlags[0] & kComponentNetSymbol)
      netSymbols = true;
    else
      chosen.push_back(c);
  }
  for (SheetComponent* c : chosen)
    if (SheetComponent* made = ReplaceComponent(sheet, c, symbol)) made->stored.componentFlags[0] |= kComponentSelected;
  std::vector<std::string> told;
  if (packaged) told.push_back(kReplacePackagedMessage);
  if (netSymbols) told.push_back(kReplaceNetSymbolMessage);
  return told;
}

void ReplaceSelectionCommand(SheetRecord* sheet) {
  if (!sheet || !gOpenSymbolLibrary.open || gOpenSymbolLibrary.currentOrdinal < 1) return;
  LibrarySymbolRecord symbol{};
  if (ReadLibrarySymbol(gOpenSymbolLibrary, gOpenSymbolLibrary.currentOrdinal, &symbol) != noErr) return;
  std::vector<std::string> told = ReplaceSelectedSymbols(sheet, symbol);
  DisposeLibrarySymbol(&symbol);
  for (const std::string& message : told) ShowAlertMessage(kCautionAlert, message);
}
