#include "schematic/editor/utilities/ReplaceSymbol.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "kit/StringPool.h"
#include "platform/core/Strings.h"
#include "platform/ui/Alerts.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/SheetLabelIndex.h"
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

// What a replacement of many components keeps from one to the next, so that
// each costs what its own component, texts and nets hold, not a walk of the
// sheet: the texts by owner with the one before each (to take a
// component's texts out of the list), the designator numbers taken (each new
// component's designator is made from them), the component before each one
// still to be replaced, and whether the moved marks are still to go.
struct ReplacePass {
  explicit ReplacePass(SheetRecord* sheet) : texts(sheet), designators(sheet) {}
  StringPoolIndexing interning;
  SheetLabelIndex texts;
  AutoSheetRefDes designators;
  std::unordered_map<SheetComponent*, SheetComponent*> before;  // none known: searched
  bool clearMarks = false;
};

// A component's own texts (not loose texts and labels that name it), in list
// order. The index keeps no texts of owner 0, which only a component read
// with id 0 would own: those are gathered from the list.
std::vector<SheetText*> OwnedTexts(SheetRecord* sheet, ReplacePass& pass, int16_t id) {
  std::vector<SheetText*> owned;
  auto take = [&](SheetText* t) {
    const int16_t kind = t->stored.textKind;
    if (kind != kTextLoose && kind != kTextNetLabel && kind != kTextBusLabel) owned.push_back(t);
  };
  if (id == 0) {
    for (SheetText* t = WalkSheetTexts(sheet); t; t = t->next)
      if (t->stored.ownerId == 0) take(t);
  } else {
    for (SheetText* t : pass.texts.Owned(id)) take(t);
  }
  return owned;
}

SheetOwnerTexts::Range RangeOf(const std::vector<SheetText*>& texts) {
  return SheetOwnerTexts::Range{texts.data(), texts.data() + texts.size()};
}

// Takes the texts out of the sheet's list, in order; the designators among
// them no longer hold their numbers.
SheetText* TakeOwnedTexts(SheetRecord* sheet, ReplacePass& pass, const std::vector<SheetText*>& owned) {
  SheetText* head = nullptr;
  SheetText* tail = nullptr;
  for (SheetText* t : owned) {
    UnlinkSheetText(t, SheetLabelIndex::PredecessorIn(t, &sheet->firstText), &sheet->firstText, &sheet->lastText);
    (tail ? tail->next : head) = t;
    tail = t;
    if (CountsAsSheetDesignator(t)) pass.designators.Removed(SheetTextString(t, sheet->namePool));
  }
  return head;
}

// The component before c in the sheet's list (none for the first), as the
// pass knows it, else searched; the one after c takes it over as c leaves.
// SearchPredecessor when c is not in the list.
SheetComponent* Predecessor(SheetRecord* sheet, ReplacePass& pass, SheetComponent* c) {
  SheetComponent* predecessor = SearchPredecessor<SheetComponent>();
  auto known = pass.before.find(c);
  if (known != pass.before.end() && (known->second ? known->second->next == c : sheet->firstComponent == c)) {
    predecessor = known->second;
  } else {
    SheetComponent* previous = nullptr;
    for (SheetComponent* at = WalkSheetComponents(sheet); at; previous = at, at = at->next)
      if (at == c) {
        predecessor = previous;
        break;
      }
  }
  if (predecessor != SearchPredecessor<SheetComponent>() && c->next) pass.before[c->next] = predecessor;
  return predecessor;
}

// The texts from `first` on hold their designators' numbers.
void TellDesignators(SheetRecord* sheet, ReplacePass& pass, SheetText* first) {
  for (SheetText* t = first; t; t = t->next)
    if (CountsAsSheetDesignator(t)) pass.designators.Placed(SheetTextString(t, sheet->namePool));
}

// Every wire's moved marks go.
void ClearMovedMarks(SheetRecord* sheet) {
  for (SheetNet* net = WalkSheetNets(sheet); net; net = net->next)
    for (SheetNetNode* node = net->firstNode; node; node = node->next)
      for (SheetWire* w : node->wireSlots)
        if (w) w->flags[0] &= uint8_t(~(kWireMovedWhole | kWireMovedEnd));
}

bool AutomaticRerouting() { return gSchematicPrefs && (gSchematicPrefs->drawingOptions & kAutoReroute); }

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

// Replaces the component; the moved marks that are to go are left to the
// pass (FinishPass), unless the next replacement could keep marks it makes.
SheetComponent* ReplaceInPass(ReplacePass& pass, SheetRecord* sheet, SheetComponent* c,
                              const LibrarySymbolRecord& symbol) {
  const int16_t id = c->stored.componentId;
  const Point position = c->stored.position;
  const std::vector<SheetText*> owned = OwnedTexts(sheet, pass, id);
  const SheetOwnerTexts::Range ownedRange = RangeOf(owned);
  // The connected pins, by their number strings.
  std::vector<PinSlot> slots;
  for (SheetNet* net = sheet->firstNet; net; net = net->next)
    for (SheetNetNode* node = WalkNetNodesForPins(net); node; node = node->next) {
      if (!IsPinNode(node) || node->component != c) continue;
      PinSource pins = ComponentPins(sheet, c);
      pins.ownerTexts = &ownedRange;
      SheetElement* pin = FindSymbolPinElement(pins, 0, std::string(), node->stored.position, true, nullptr);
      int16_t number = pin ? SheetElementData(pin)[kNodePinNumber] : 0;
      slots.push_back({net, node, UpperAscii(GetOwnerTextString(ownedRange, sheet->namePool, id, number))});
    }
  // The designator and whether it shows.
  std::string designator;
  bool hidden = false;
  if (SheetText* t = FindComponentRefDesText(ownedRange, id)) {
    designator = SheetTextString(t, sheet->namePool);
    hidden = (TextFlagsWord(t) & kTextFlagHidden) != 0;
  }
  // The old component and its texts leave; the symbol is placed where it stood.
  RemoveComponentFromSheet(sheet, c, Predecessor(sheet, pass, c));
  SheetText* oldTexts = TakeOwnedTexts(sheet, pass, owned);
  SheetText* lastKept = sheet->lastText;
  SheetComponent* made =
      PlaceSymbolOnSheet(sheet, &symbol, position, PlacementOptions{true, true, &pass.designators});
  if (!made) {
    pass.before[c] = sheet->lastComponent;
    AddComponentToSheet(sheet, c);
    PutTextsBack(sheet, oldTexts);
    TellDesignators(sheet, pass, oldTexts);
    return nullptr;
  }
  TellDesignators(sheet, pass, lastKept ? lastKept->next : sheet->firstText);
  DisposeTextList(oldTexts);
  for (PinSlot& s : slots) s.node->component = nullptr;
  pass.before.erase(c);
  DisposeSheetComponent(c);

  // Marks an earlier replacement left are gone before this one makes its
  // own, when this one may keep them (it moves a wire with rerouting on).
  if (pass.clearMarks && !slots.empty() && AutomaticRerouting()) {
    ClearMovedMarks(sheet);
    pass.clearMarks = false;
  }
  // Each connected pin finds its namesake on the new symbol, or leaves its net.
  const std::vector<SheetText*> madeTexts = OwnedTexts(sheet, pass, made->stored.componentId);
  const SheetOwnerTexts::Range madeRange = RangeOf(madeTexts);
  PinSource madePins = ComponentPins(sheet, made);
  madePins.ownerTexts = &madeRange;
  bool moved = false;
  for (PinSlot& s : slots) {
    SheetElement* pin = FindSymbolPinElement(madePins, 0, s.pin, Point{0, 0}, true, nullptr);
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
  if (SheetText* t = FindComponentRefDesText(madeRange, made->stored.componentId); t && !designator.empty()) {
    const Point topLeft{t->stored.bounds.top, t->stored.bounds.left};
    pass.designators.Removed(SheetTextString(t, sheet->namePool));
    SetSheetTextString(t, sheet->namePool, designator);
    pass.designators.Placed(SheetTextString(t, sheet->namePool));
    OffsetRect(&t->stored.bounds, int16_t(topLeft.h - t->stored.bounds.left),
               int16_t(topLeft.v - t->stored.bounds.top));
    uint16_t flags = TextFlagsWord(t);
    SetTextFlagsWord(t, hidden ? uint16_t(flags | kTextFlagHidden) : uint16_t(flags & ~kTextFlagHidden));
  }

  // Without automatic rerouting the moved marks go again.
  if (moved) gReplaceKeepsRerouteMarks = AutomaticRerouting();
  if (!gReplaceKeepsRerouteMarks) pass.clearMarks = true;
  MarkSheetModified(sheet);
  return made;
}

// The moved marks still to go, go.
void FinishPass(SheetRecord* sheet, ReplacePass& pass) {
  if (pass.clearMarks) ClearMovedMarks(sheet);
  pass.clearMarks = false;
}

}  // namespace

SheetComponent* ReplaceComponent(SheetRecord* sheet, SheetComponent* c, const LibrarySymbolRecord& symbol) {
  ReplacePass pass(sheet);
  SheetComponent* made = ReplaceInPass(pass, sheet, c, symbol);
  FinishPass(sheet, pass);
  return made;
}

std::vector<std::string> ReplaceSelectedSymbols(SheetRecord* sheet, const LibrarySymbolRecord& symbol) {
  bool packaged = false, netSymbols = false;
  std::vector<SheetComponent*> chosen;
  ReplacePass pass(sheet);
  SheetComponent* previous = nullptr;
  for (SheetComponent* c = WalkSheetComponents(sheet); c; previous = c, c = c->next) {
    pass.before[c] = previous;
    if (!(c->stored.componentFlags[0] & kComponentSelected)) continue;
    if (c->stored.componentFlags[0] & kComponentPackaged)
      packaged = true;
    else if (c->stored.componentFlags[0] & kComponentNetSymbol)
      netSymbols = true;
    else
      chosen.push_back(c);
  }
  for (SheetComponent* c : chosen)
    if (SheetComponent* made = ReplaceInPass(pass, sheet, c, symbol))
      made->stored.componentFlags[0] |= kComponentSelected;
  FinishPass(sheet, pass);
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
