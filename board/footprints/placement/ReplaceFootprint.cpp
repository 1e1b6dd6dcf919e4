#include "board/footprints/placement/ReplaceFootprint.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetDrawing.h"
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

// A pin tie of the old device: where it is, and the name of its pin.
struct OldPin {
  int32_t net;
  int32_t tie;
  bool named;
  std::string name;  // upper-cased
};

// Every pin tie of the device in the design's nets, with its pin's name (the
// pad's pin-number text).
std::vector<OldPin> PinsOf(DesignRecord* g, Handle device) {
  std::vector<OldPin> pins;
  const int16_t number = HandleAs<DesignObject>(device)->number;
  int32_t n = 0;
  void* p = nullptr;
  while (g->netStore && NextUsedElement(g->netStore, &n, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    int32_t t = 0;
    void* q = nullptr;
    while (net->ties && NextUsedElement(net->ties, &t, &q)) {
      const auto* tie = static_cast<const TieRecord*>(q);
      if (tie->kind != kTiePin || Handle(tie->object) != device) continue;
      OldPin pin{n, t, false, {}};
      const DesignElement* pad = ObjectElement(device, int32_t(tie->element));
      Str255 name;
      if (pad && pad->pinIndex >= 1 && FindNodeText(g->textListHead, g->labelPool, number, pad->pinIndex, name)) {
        pin.named = true;
        pin.name = UpperAscii(PStrToString(name));
      }
      pins.push_back(pin);
    }
  }
  return pins;
}

// Where the new footprint goes: the old device's datum, or when it has none
// the point its pads reach to the left and top (the top-left corner of its
// bounds without pads).
Point ReferencePointOf(Handle device) {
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

bool BufferHasPads() {
  const PlacementBuffer& b = gPlacementBuffer;
  const DesignElement* e = b.elements ? HandleAs<DesignElement>(b.elements) : nullptr;
  for (int32_t i = 0; e && i < b.elementCount; ++i)
    if (IsElementLayered(e[i].kind)) return true;
  return false;
}

// The pads of the new device by the upper-cased names of their pin-number
// texts; the first pad of a name is kept (a pad without a text is "!").
std::unordered_map<std::string, int32_t> PadsByName(DesignRecord* g, Handle device) {
  std::unordered_map<int16_t, std::string> textOfPin;
  const int16_t number = HandleAs<DesignObject>(device)->number;
  for (const TextRecord* t = g->textListHead; t; t = t->next) {
    if (t->stored.objectIndex != number || t->stored.pinNode < 1 || !TextFlag(t, kTextNodeAttrib)) continue;
    Str255 s;
    GetTextString(t, g->labelPool, s);
    textOfPin.emplace(t->stored.pinNode, UpperAscii(PStrToString(s)));
  }
  std::unordered_map<std::string, int32_t> pads;
  const DesignObject* o = HandleAs<DesignObject>(device);
  const DesignElement* e = o->elements ? HandleAs<DesignElement>(o->elements) : nullptr;
  for (int16_t i = 0; e && i < o->elementCount; ++i) {
    if (!IsElementLayered(e[i].kind)) continue;
    auto found = textOfPin.find(e[i].pinIndex);
    pads.emplace(found == textOfPin.end() ? std::string("!") : found->second, i + 1);
  }
  return pads;
}

// The old device's pin ties go to the new device's pads of their names;
// the others stay as free ties where they are.
void ReattachPins(DesignRecord* g, const std::vector<OldPin>& pins, Handle device) {
  const std::unordered_map<std::string, int32_t> pads = PadsByName(g, device);
  for (const OldPin& pin : pins) {
    NetRecord* net = GetNet(g->netStore, pin.net);
    TieRecord* tie = net ? GetNetTie(pin.tie, net) : nullptr;
    if (!tie) continue;
    auto found = pin.named ? pads.find(pin.name) : pads.end();
    if (found == pads.end()) {
      tie->kind = kTieVia;
      tie->object = 0;
      tie->element = 0;
      continue;
    }
    DesignElement* pad = ObjectElement(device, found->second);
    tie->kind = kTiePin;
    tie->object = uint32_t(device);
    tie->element = uint32_t(found->second);
    tie->point = pad->point;
    pad->net = pin.net;
    pad->tie = pin.tie;
    MoveTieLinkEnds(net->links, tie->point, pin.tie);
    UpdateTieConnections(net, pin.tie);
  }
  for (const OldPin& pin : pins) ComputeNetBounds(g->netStore, pin.net);
}

// The reference-designator text of the device (its kind -1 text that is no
// second reference text).
TextRecord* ReferenceTextOf(DesignRecord* g, int16_t number) {
  for (TextRecord* t = g->textListHead; t; t = t->next)
    if (t->stored.objectIndex == number && t->stored.pinNode == kTextRefDes && !TextFlag(t, kTextNodeAttrib)) return t;
  return nullptr;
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
  const int32_t oldMaster = HandleAs<DesignObject>(old)->serialIndex;
  if (g->window) HighlightCurrentNet(false);
  SetCurrentNetLink(0, 0);
  edit->currentTieIndex = 0;
  const std::vector<OldPin> pins = PinsOf(g, old);
  Point at = ReferencePointOf(old);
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
  const int32_t fresh = HandleAs<DesignObject>(placed)->serialIndex;
  if (repair) {
    if (fresh > 0) ReleaseMasterReference(g->masterReferenceTable, fresh);
    HandleAs<DesignObject>(placed)->serialIndex = oldMaster;
  } else if (oldMaster > 0) {
    ReleaseMasterReference(g->masterReferenceTable, oldMaster);
  }
  HandleAs<DesignObject>(old)->serialIndex = 0;

  ReattachPins(g, pins, placed);
  const int16_t newNumber = HandleAs<DesignObject>(placed)->number;
  TextRecord* reference = oldReference[0] ? ReferenceTextOf(g, newNumber) : nullptr;
  if (reference) {
    UpdateTextRecord(reference, g->labelPool, kKeepTextPoint, oldReference);
    NameEntry entry;
    InternNameEntry(oldReference, &entry, g->labelPool);
    HandleAs<DesignObject>(placed)->refDes = entry;
  }
  DiscardDesignObject(g, old);
  DeselectAllObjects(g);
  edit->currentObject = placed;
  edit->currentElement = 0;
  BitSet(HandleAs<DesignObject>(placed)->flags, kObjectSelectedBit);
  edit->selectedCount = 1;
  EditFields(g)->selectionBounds = HandleAs<DesignObject>(placed)->bounds;
  MarkDesignChanged();
  if (g->window) InvalWindowPane(static_cast<WindowRef>(g->window), kMainPane);
}
