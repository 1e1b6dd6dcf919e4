#include "board/footprints/placement/ReplaceFootprint.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetDrawing.h"
#include "board/database/connectivity/NetIndex.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/records/BoardPredicates.h"
#include "board/database/records/MasterReferenceTable.h"
#include "board/database/records/ShellHooks.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/texts/PadTexts.h"
#include "board/footprints/creation/ToolObjects.h"
#include "board/footprints/library/FootprintChannels.h"
#include "board/footprints/library/PlacementBuffer.h"
#include "board/footprints/placement/FootprintPlacement.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/LibraryChannels.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/BitStrings.h"
#include "platform/core/Strings.h"
#include "platform/ui/Windows.h"

namespace {

// A pin tie of an old device: where it is, and the name of its pin.
struct OldPin {
  int32_t net;
  int32_t tie;
  bool named;
  std::string name;  // upper-cased
};

// A device's pin names (upper-cased) by pin index, and its reference text.
struct DeviceTexts {
  std::unordered_map<int16_t, std::string> pins;
  TextRecord* reference = nullptr;
};

// The pin-number texts and the reference-designator text (its kind -1 text
// that is no second reference text) of the devices of the numbers, in one
// walk of the texts; the first text of a pin counts.
std::unordered_map<int16_t, DeviceTexts> TextsOf(DesignRecord* g, const std::unordered_set<int16_t>& numbers) {
  std::unordered_map<int16_t, DeviceTexts> texts;
  for (TextRecord* t = g->textListHead; t; t = t->next) {
    if (!numbers.count(t->stored.objectIndex)) continue;
    DeviceTexts& of = texts[t->stored.objectIndex];
    if (t->stored.pinNode >= 1 && TextFlag(t, kTextNodeAttrib)) {
      if (of.pins.count(t->stored.pinNode)) continue;
      Str255 s;
      GetTextString(t, g->labelPool, s);
      of.pins.emplace(t->stored.pinNode, UpperAscii(PStrToString(s)));
    } else if (!of.reference && t->stored.pinNode == kTextRefDes && !TextFlag(t, kTextNodeAttrib)) {
      of.reference = t;
    }
  }
  return texts;
}

// Every pin tie of each device in the design's nets, with its pin's name
// (the pad's pin-number text), in one walk of the nets.
std::unordered_map<Handle, std::vector<OldPin>> PinsOf(DesignRecord* g, const std::unordered_set<Handle>& devices,
                                                       const std::unordered_map<int16_t, DeviceTexts>& texts) {
  std::unordered_map<Handle, std::vector<OldPin>> pins;
  int32_t n = 0;
  void* p = nullptr;
  while (g->netStore && NextUsedElement(g->netStore, &n, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    int32_t t = 0;
    void* q = nullptr;
    while (net->ties && NextUsedElement(net->ties, &t, &q)) {
      const auto* tie = static_cast<const TieRecord*>(q);
      if (tie->kind != kTiePin || !devices.count(Handle(tie->object))) continue;
      const Handle device = Handle(tie->object);
      OldPin pin{n, t, false, {}};
      const DesignElement* pad = ObjectElement(device, int32_t(tie->element));
      auto of = texts.find(HandleAs<DesignObject>(device)->number);
      if (pad && pad->pinIndex >= 1 && of != texts.end()) {
        auto name = of->second.pins.find(pad->pinIndex);
        if (name != of->second.pins.end()) {
          pin.named = true;
          pin.name = name->second;
        }
      }
      pins[device].push_back(pin);
    }
  }
  return pins;
}

bool BufferHasPads() {
  const PlacementBuffer& b = gPlacementBuffer;
  const DesignElement* e = b.elements ? HandleAs<DesignElement>(b.elements) : nullptr;
  for (int32_t i = 0; e && i < b.elementCount; ++i)
    if (IsElementLayered(e[i].kind)) return true;
  return false;
}

// The pads of the new device by the upper-cased names of their pin-number
// texts; the first pad of a name is kept (a pad without a text is "!").
std::unordered_map<std::string, int32_t> PadsByName(Handle device, const DeviceTexts& texts) {
  std::unordered_map<std::string, int32_t> pads;
  const DesignObject* o = HandleAs<DesignObject>(device);
  const DesignElement* e = o->elements ? HandleAs<DesignElement>(o->elements) : nullptr;
  for (int16_t i = 0; e && i < o->elementCount; ++i) {
    if (!IsElementLayered(e[i].kind)) continue;
    auto found = texts.pins.find(e[i].pinIndex);
    pads.emplace(found == texts.pins.end() ? std::string("!") : found->second, i + 1);
  }
  return pads;
}

// The old device's pin ties go to the new device's pads of their names;
// the others stay as free ties where they are (listed in *dropped when
// given). The nets whose ties moved are noted.
void ReattachPins(DesignRecord* g, const std::vector<OldPin>& pins, Handle old, Handle device, const DeviceTexts& texts,
                  std::unordered_set<int32_t>* moved, std::vector<DroppedPin>* dropped) {
  const std::unordered_map<std::string, int32_t> pads = PadsByName(device, texts);
  std::vector<int32_t> links;
  for (const OldPin& pin : pins) {
    NetRecord* net = GetNet(g->netStore, pin.net);
    TieRecord* tie = net ? GetNetTie(pin.tie, net) : nullptr;
    if (!tie) continue;
    moved->insert(pin.net);
    auto found = pin.named ? pads.find(pin.name) : pads.end();
    if (found == pads.end()) {
      tie->kind = kTieVia;
      tie->object = 0;
      tie->element = 0;
      if (dropped) dropped->push_back(DroppedPin{old, pin.name, pin.net, pin.tie});
      continue;
    }
    DesignElement* pad = ObjectElement(device, found->second);
    tie->kind = kTiePin;
    tie->object = uint32_t(device);
    tie->element = uint32_t(found->second);
    tie->point = pad->point;
    pad->net = pin.net;
    pad->tie = pin.tie;
    // The links that end at the tie follow it.
    LinksAtTie(net, pin.tie, &links);
    for (int32_t index : links) {
      LinkRecord* l = GetNetLink(index, net);
      if (l->startTie == uint32_t(pin.tie)) l->startPoint = tie->point;
      if (l->endTie == uint32_t(pin.tie)) l->endPoint = tie->point;
    }
    UpdateTieConnections(net, pin.tie);
  }
}

void TellPlacementFailed(OSErr err) {
  if (err == kErrCancelled) return;  // told already, or cancelled by the person
  ShowErrorAlertText(err == kErrNoMemory
                         ? "Not enough Memory to perform the operation! The footprint was not replaced; the "
                           "design is as it was."
                         : "The footprint could not be replaced; the design is as it was.");
}

// The application option that asks for the attributes of a placed device,
// switched off for the life of the object.
class NoAttributesAsked {
 public:
  NoAttributesAsked() : saved_(gDesignDefaults ? gDesignDefaults->autoRefLabeling : 0) {
    if (gDesignDefaults) gDesignDefaults->autoRefLabeling = 0;
  }
  ~NoAttributesAsked() {
    if (gDesignDefaults) gDesignDefaults->autoRefLabeling = saved_;
  }
  NoAttributesAsked(const NoAttributesAsked&) = delete;
  NoAttributesAsked& operator=(const NoAttributesAsked&) = delete;

 private:
  uint8_t saved_;
};

}  // namespace

void WarnUnspecifiedFootprint() { ShowErrorAlertText("New footprint is Unspecified!"); }

Point DeviceReferencePoint(Handle device) {
  const DesignObject* o = HandleAs<DesignObject>(device);
  if (o->datum.h != 0 || o->datum.v != 0) return o->datum;
  Point p{32767, 32767};
  bool pads = false;
  Rect bounds = kEmptyBounds;
  const DesignElement* e = o->elements ? HandleAs<DesignElement>(o->elements) : nullptr;
  for (int16_t i = 0; e && i < o->elementCount; ++i) {
    UnionRect(&bounds, &e[i].bounds, &bounds);
    if (!IsElementLayered(e[i].kind)) continue;
    pads = true;
    if (e[i].point.h < p.h) p = e[i].point;
    if (e[i].point.v < p.v) p = e[i].point;
  }
  return pads ? p : Point{bounds.top, bounds.left};
}

void ExchangeDeviceFootprints(const std::vector<FootprintExchange>& exchanges, bool keepIdentity,
                              std::vector<DroppedPin>* dropped) {
  DesignRecord* g = gCurrentDesign;
  if (!g || exchanges.empty()) return;
  std::unordered_set<Handle> olds;
  std::unordered_set<int16_t> numbers;
  for (const FootprintExchange& x : exchanges) {
    olds.insert(x.old);
    numbers.insert(HandleAs<DesignObject>(x.old)->number);
    numbers.insert(HandleAs<DesignObject>(x.placed)->number);
  }
  const std::unordered_map<int16_t, DeviceTexts> texts = TextsOf(g, numbers);
  std::unordered_map<Handle, std::vector<OldPin>> pins = PinsOf(g, olds, texts);
  std::unordered_set<int32_t> moved;
  std::vector<Handle> discarded;
  for (const FootprintExchange& x : exchanges) {
    DesignObject* old = HandleAs<DesignObject>(x.old);
    const int32_t oldMaster = old->serialIndex;
    const int32_t fresh = HandleAs<DesignObject>(x.placed)->serialIndex;
    if (keepIdentity) {
      if (fresh > 0 && fresh != oldMaster) ReleaseMasterReference(g->masterReferenceTable, fresh);
      HandleAs<DesignObject>(x.placed)->serialIndex = oldMaster;
    } else if (oldMaster > 0) {
      ReleaseMasterReference(g->masterReferenceTable, oldMaster);
    }
    HandleAs<DesignObject>(x.old)->serialIndex = 0;
    static const DeviceTexts kNone;
    auto of = texts.find(HandleAs<DesignObject>(x.placed)->number);
    const DeviceTexts& placedTexts = of == texts.end() ? kNone : of->second;
    ReattachPins(g, pins[x.old], x.old, x.placed, placedTexts, &moved, dropped);
    Str255 reference;
    GetNameEntryPString(HandleAs<DesignObject>(x.old)->refDes, g->labelPool, reference);
    if (reference[0] && placedTexts.reference) {
      UpdateTextRecord(placedTexts.reference, g->labelPool, kKeepTextPoint, reference);
      NameEntry entry;
      InternNameEntry(reference, &entry, g->labelPool);
      HandleAs<DesignObject>(x.placed)->refDes = entry;
    }
    discarded.push_back(x.old);
  }
  for (int32_t net : moved) ComputeNetBounds(g->netStore, net);
  DiscardDesignObjects(g, discarded);
}

void ReplaceFootprint() {
  DesignRecord* g = gCurrentDesign;
  if (!g) return;
  DesignEditState* edit = EditState(g);
  const Handle old = edit->currentObject;
  if (!IsValidHandle(old)) return;
  Str255 newName;
  if (gLibraryChannelIndex == kChannelInternal) {
    PreparePlacementFootprint(g);
    if (PlacementBufferEmpty()) return WarnUnspecifiedFootprint();
    CToPStr("current internal library footprint", newName);
  } else {
    LibraryChannel* channel = WorkingLibraryChannel();
    if (!channel || !channel->selectedEntry) return WarnUnspecifiedFootprint();
    PStrCopy(newName, channel->selectedEntry->stored.name);
  }
  Str255 oldName, oldReference;
  GetNameEntryPString(HandleAs<DesignObject>(old)->name, g->labelPool, oldName);
  GetNameEntryPString(HandleAs<DesignObject>(old)->refDes, g->labelPool, oldReference);
  const std::string question = "Are you sure you want to replace item " + PStrToString(oldName) + "  (" +
                               PStrToString(oldReference) + ")  with " + PStrToString(newName) +
                               "?  If the pin numbers do not match, some nets may be deleted!";
  if (!ConfirmAlertText(question, "YES", "NO")) return;

  NoAttributesAsked quiet;
  if (g->window) HighlightCurrentNet(false);
  SetCurrentNetLink(0, 0);
  edit->currentTieIndex = 0;
  Point at = DeviceReferencePoint(old);
  PreparePlacementFootprint(g);
  if (!BufferHasPads()) {
    if (gPlacementBuffer.bounds.left < 0) at.h = int16_t(at.h - gPlacementBuffer.bounds.left);
    if (gPlacementBuffer.bounds.top < 0) at.v = int16_t(at.v - gPlacementBuffer.bounds.top);
  }
  Handle placed = 0;
  const OSErr err = PlaceBufferAsDevice(at, true, true, &placed);
  if (err || !placed) return TellPlacementFailed(err ? err : kErrInvalidParameter);

  const bool repair = ConfirmAlertText(
      "If this operation was to update or repair the original footprint select "
      "REPAIR otherwise select NEW. ",
      "Repair", "New");
  ExchangeDeviceFootprints({FootprintExchange{old, placed}}, repair);
  DeselectAllObjects(g);
  edit->currentObject = placed;
  edit->currentElement = 0;
  BitSet(HandleAs<DesignObject>(placed)->flags, kObjectSelectedBit);
  edit->selectedCount = 1;
  EditFields(g)->selectionBounds = HandleAs<DesignObject>(placed)->bounds;
  MarkDesignChanged();
  if (g->window) InvalWindowPane(static_cast<WindowRef>(g->window), kMainPane);
}
