#include "board/routing/eco/BoardEcoDesign.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <map>
#include <set>
#include <vector>

#include "board/database/connectivity/AutoThermals.h"
#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetIndex.h"
#include "board/database/connectivity/NetMerge.h"
#include "board/database/connectivity/NetRejoin.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/records/BoardPredicates.h"
#include "board/database/records/DesignRecord.h"
#include "board/database/records/FabTools.h"
#include "board/database/records/TextRecord.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/scrap/Scrap.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/texts/PadTexts.h"
#include "board/routing/eco/BoardEcoIndex.h"
#include "board/routing/eco/BoardEcoInternal.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/support/SessionLog.h"
#include "kit/BitStrings.h"
#include "kit/StringPool.h"
#include "platform/core/Coordinates.h"
#include "platform/core/Strings.h"
#include "platform/ui/Events.h"

int16_t gEcoLayerSlot = 1;

namespace {

constexpr int16_t kRatLineWidth = 10;

DesignObject* Object(Handle h) { return HandleAs<DesignObject>(h); }

std::string Text(ConstStringPtr s) { return s ? PStrToString(s) : std::string(); }

// The layer joins the net's layers and the design's net layers.
void AddNetLayer(NetRecord* net, int16_t layer) {
  StoreLayerSet(net->layers, LoadLayerSet(net->layers) | LayerBit(layer));
  DesignRecord* g = gCurrentDesign;
  StoreLayerSet(g->netLayerSet, LoadLayerSet(g->netLayerSet) | LayerBit(layer));
}

// While an EcoNetBoundsLater lives: the slots of the nets whose bounds are
// owed (in slot order when paid), and whether they are gathered at all.
std::set<int32_t> gBoundsOwed;
int32_t gBoundsLater = 0;

// The net's owed bounds computed now (before anything reads them or changes
// what they are computed from otherwise than by joining ties).
void PayNetBounds(int32_t slot) {
  if (gBoundsOwed.erase(slot)) ComputeNetBoundsOf(GetDesignNet(slot));
}

// While an EcoPinsTakenTogether lives: the pins taken off each net (by
// slot), settled when it ends. The ECO indexes of the nets that settling
// deleted (they were left with no pin), for the rest of the import.
std::map<int32_t, CutNetBridges> gPinsTaken;
int32_t gTakenLater = 0;
std::set<int32_t> gNetsLeftEmpty;

// What only the pins taken off the net joined is joined again; a net left
// with no pin goes.
void SettleNet(int32_t slot, const CutNetBridges& taken) {
  NetRecord* net = GetDesignNet(slot);
  if (!net) return;
  const int32_t ecoIndex = int32_t(net->absoluteIndex);
  if (SettleNetAfterCut(gCurrentDesign->netStore, slot, taken, gEcoLayerSlot, SettleCheck::kPlacesTaken) >= 0) return;
  gBoundsOwed.erase(slot);
  if (ecoIndex >= 0) gNetsLeftEmpty.insert(ecoIndex);
  EcoNetChanged(slot);
}

// The pin's tie leaves the net (TakePinOffNet), which is settled now or,
// while an EcoPinsTakenTogether lives, when it ends.
void TakeEcoPin(int32_t slot, int32_t tie) {
  NetRecord* net = GetDesignNet(slot);
  if (!net) return;
  if (gTakenLater > 0) return TakePinOffNet(net, tie, &gPinsTaken[slot]);
  CutNetBridges taken;
  TakePinOffNet(net, tie, &taken);
  SettleNet(slot, taken);
}

// A link of the width on the layer slot between two ties of the net; its
// bounds join the net's. The link's index, 0 when none could be made.
int32_t JoinTies(int32_t netIndex, int32_t a, int32_t b, int16_t width, bool ratLine) {
  uint8_t existed = 0;
  const int32_t link = AddLink(gCurrentDesign->netStore, netIndex, &existed, a, b, width, gEcoLayerSlot);
  NetRecord* net = GetDesignNet(netIndex);
  if (!link || !net) return 0;
  if (LinkRecord* l = GetNetLink(link, net); l && !existed) {
    if (ratLine) SetLinkWorkMark(l, true);
    ComputeLinkBounds(l);
  }
  AddNetLayer(net, gEcoLayerSlot);
  if (gBoundsLater > 0)
    gBoundsOwed.insert(netIndex);
  else
    ComputeNetBoundsOf(net);
  return link;
}

// The first tie of the net other than the tie, looking from two slots before it.
int32_t OtherTie(const NetRecord* net, int32_t tie) {
  int32_t index = std::max(0, tie - 3);
  void* p = nullptr;
  while (NextUsedElement(net->ties, &index, &p))
    if (index != tie) return index;
  index = 0;
  while (NextUsedElement(net->ties, &index, &p))
    if (index != tie) return index;
  return 0;
}

// The device's text of the type (reference texts without NODEATTRIB).
TextRecord* DeviceText(Handle device, int16_t type) {
  return FindEcoDeviceText(gCurrentDesign, Object(device)->number, [type](const TextRecord* t) {
    return t->stored.pinNode == type && !(type == kTextRefDes && TextFlag(t, kTextNodeAttrib));
  });
}

void SetDeviceText(ConstStringPtr name, Handle device, int16_t type, NameEntry DesignObject::*entry) {
  DesignRecord* g = gCurrentDesign;
  if (!g || !IsValidHandle(device)) return;
  if (TextRecord* t = DeviceText(device, type)) {
    const Point corner{t->stored.bounds.top, t->stored.bounds.left};
    UpdateTextRecord(t, g->labelPool, corner, name);
  } else if (name[0] > 0) {
    if (TextRecord* t = NewTextRecord(&g->textListHead, &g->textListTail)) {
      t->stored.pinNode = type;
      t->stored.layer = FindLayerSlot(g->layerAttributes, 1, 1);
      SetTextFlag(t, kTextNotVisible, true);
      InternTextString(name, t, g->labelPool);
      t->stored.bounds = Rect{0, 0, 0, 0};
      PlaceAttributeText(false, t, g->labelPool, Object(device)->number);
      // Its bottom-right corner 2 above and left of the device's top-left.
      const Rect d = Object(device)->bounds;
      const Rect b = t->stored.bounds;
      OffsetRect(&t->stored.bounds, int16_t(d.left - 2 - b.right), int16_t(d.top - 2 - b.bottom));
      EcoTextAppended(t);
    }
  }
  NameEntry stored{};
  InternNameEntry(name, &stored, g->labelPool);
  Object(device)->*entry = stored;
  EcoObjectChanged(device);
}

}  // namespace

EcoNetBoundsLater::EcoNetBoundsLater() { ++gBoundsLater; }

EcoNetBoundsLater::~EcoNetBoundsLater() {
  if (--gBoundsLater > 0) return;
  while (!gBoundsOwed.empty()) PayNetBounds(*gBoundsOwed.begin());
}

void PayEcoNetBounds(int32_t slot) { PayNetBounds(slot); }

EcoPinsTakenTogether::EcoPinsTakenTogether() : unwinding_(std::uncaught_exceptions()) { ++gTakenLater; }

EcoPinsTakenTogether::~EcoPinsTakenTogether() {
  if (--gTakenLater > 0) return;
  std::map<int32_t, CutNetBridges> taken;
  taken.swap(gPinsTaken);
  // A failure unwinding through here leaves the nets as they are: the import
  // is incomplete, and settling could fail again on the way out.
  if (std::uncaught_exceptions() > unwinding_) return;
  for (const auto& [slot, bridges] : taken) SettleNet(slot, bridges);
}

void ForgetEcoNetsLeftEmpty() { gNetsLeftEmpty.clear(); }

bool EcoNetLeftEmpty(int32_t index) { return gNetsLeftEmpty.count(index) != 0; }

void TakeEcoPinTie(int32_t slot, int32_t tie) { TakeEcoPin(slot, tie); }

// ---- Indexes ------------------------------------------------------------------------------

void SetObjectEcoIndex(Handle object, int32_t index, bool all) {
  DesignRecord* g = gCurrentDesign;
  if (!all) {
    if (IsValidHandle(object)) {
      Object(object)->absoluteIndex = uint32_t(index);
      EcoObjectChanged(object);
    }
    return;
  }
  if (!g) return;
  for (Handle h = WalkDesignObjects(g); IsValidHandle(h); h = Object(h)->next)
    Object(h)->absoluteIndex = uint32_t(index);
  NoteEcoDesignChanged(kEcoObjects);
}

void SetNetEcoIndex(NetRecord* net, int32_t index, bool all) {
  DesignRecord* g = gCurrentDesign;
  if (!all) {
    if (net) {
      net->absoluteIndex = uint32_t(index);
      if (g) EcoNetChanged(NetIndexOf(g->netStore, net));
    }
    return;
  }
  if (!g) return;
  int32_t n = 0;
  void* p = nullptr;
  ElementArray nets = WalkDesignNets(g);
  while (nets && NextUsedElement(nets, &n, &p)) static_cast<NetRecord*>(p)->absoluteIndex = uint32_t(index);
  NoteEcoDesignChanged(kEcoNets);
}

Handle FindObjectByEcoIndex(int32_t index) {
  DesignRecord* g = gCurrentDesign;
  if (Handle found = 0; eco_index::FindObjectByEcoIndex(index, &found)) return found;
  if (!g || index < 0) return 0;
  for (Handle h = WalkDesignObjects(g); IsValidHandle(h); h = Object(h)->next)
    if (IsObjectFlag2Clear(h) && int32_t(Object(h)->absoluteIndex) == index) return h;
  return 0;
}

NetRecord* FindNetByEcoIndex(int32_t index, int32_t* netIndex) {
  DesignRecord* g = gCurrentDesign;
  if (netIndex) *netIndex = 0;
  NetRecord* found = nullptr;
  if (int32_t slot = 0; eco_index::FindNetByEcoIndex(index, &found, &slot)) {
    if (netIndex) *netIndex = slot;
    return found;
  }
  if (!g || index < 0) return nullptr;
  int32_t n = 0;
  void* p = nullptr;
  ElementArray nets = WalkDesignNets(g);
  while (nets && NextUsedElement(nets, &n, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    if (int32_t(net->absoluteIndex) != index) continue;
    if (netIndex) *netIndex = n;
    return net;
  }
  return nullptr;
}

// ---- Nets ---------------------------------------------------------------------------------

bool DeleteNetByEcoIndex(int32_t index) {
  int32_t slot = 0;
  NetRecord* net = FindNetByEcoIndex(index, &slot);
  if (!net) return false;
  gBoundsOwed.erase(slot);
  DeleteNet(gCurrentDesign->netStore, &net, false);
  EcoNetChanged(slot);
  return true;
}

bool RenameNetByEcoIndex(int32_t index, ConstStringPtr name) {
  int32_t slot = 0;
  NetRecord* net = FindNetByEcoIndex(index, &slot);
  if (!net || name[0] == 0) return false;
  ReleaseNetNumber(net);
  const uint8_t length = std::min<uint8_t>(name[0], kNetNameMax);
  std::memcpy(net->name + 1, name + 1, length);
  net->name[0] = length;
  ReserveNetNumber(net);
  EcoNetChanged(slot);
  return true;
}

int32_t NewNamedNet(ConstStringPtr name) {
  DesignRecord* g = gCurrentDesign;
  NetRecord* net = g ? NewNet(g->netStore) : nullptr;
  if (!net) return 0;
  const uint8_t length = std::min<uint8_t>(name[0], kNetNameMax);
  std::memcpy(net->name + 1, name + 1, length);
  net->name[0] = length;
  std::memset(net->flags, 0, sizeof net->flags);
  StoreLayerSet(net->layers, 0xFFFFFFFFu);
  net->bounds = kEmptyBounds;
  gBoundsOwed.erase(int32_t(net->ownIndex));
  net->absoluteIndex = uint32_t(kNoEcoIndex);
  ReserveNetNumber(net);
  EcoNetChanged(int32_t(net->ownIndex));
  return int32_t(net->ownIndex);
}

int32_t MergeNetsJoined(int32_t keepIndex, int32_t otherIndex, NetMergeRun* run) {
  DesignRecord* g = gCurrentDesign;
  // A pin of the absorbed net, found again after the merge renumbered its ties.
  Handle pinObject = 0;
  int32_t pinElement = 0;
  Point pinPoint{};
  if (NetRecord* other = GetDesignNet(otherIndex)) {
    int32_t t = 0;
    void* p = nullptr;
    while (other->ties && NextUsedElement(other->ties, &t, &p)) {
      auto* tie = static_cast<TieRecord*>(p);
      if (tie->kind != kTiePin) continue;
      pinObject = Handle(tie->object);
      pinElement = int32_t(tie->element);
      pinPoint = tie->point;
      break;
    }
  }
  int32_t firstTie = 0, appendBase = 0;
  // The merge unites the two nets' bounds: the absorbed net's owed ones are
  // paid first, and the kept net's too unless a tie of each will be joined
  // afterwards (which computes the merged net's bounds whole): when the kept
  // net has no ties of its own or its first tie is the absorbed pin's.
  PayNetBounds(otherIndex);
  if (NetRecord* keep = GetDesignNet(keepIndex); !pinObject || !keep || !keep->ties || CountElements(keep->ties) <= 1) {
    PayNetBounds(keepIndex);
  } else {
    int32_t first = 0;
    void* p = nullptr;
    const auto* tie = NextUsedElement(keep->ties, &first, &p) ? static_cast<const TieRecord*>(p) : nullptr;
    if (tie && tie->kind == kTiePin && Handle(tie->object) == pinObject && int32_t(tie->element) == pinElement &&
        SamePoint(tie->point, pinPoint))
      PayNetBounds(keepIndex);
  }
  const bool merged = MergeNets(g->netStore, keepIndex, otherIndex, false, &firstTie, &appendBase);
  // Either net may have changed its name or gone.
  EcoNetChanged(keepIndex);
  EcoNetChanged(otherIndex);
  if (!merged) return 0;
  // With an empty kept net the absorbed one carries on in its slot.
  const int32_t survivor = GetDesignNet(keepIndex) ? keepIndex : otherIndex;
  NetRecord* net = GetDesignNet(survivor);
  if (!net) return 0;
  const int32_t joined = pinObject ? FindPinTie(pinPoint, pinElement, pinObject, net) : 0;
  if (firstTie > 0 && joined > 0 && firstTie != joined) {
    // Still to be routed: a rat line, like every other new connection.
    JoinTies(survivor, firstTie, joined, int16_t(ToolState(g)->traceWidth), true);
    net = GetDesignNet(survivor);
    for (int32_t t : {firstTie, joined})
      if (TieRecord* tie = GetNetTie(t, net))
        StoreLayerSet(tie->linkLayers, LoadLayerSet(tie->linkLayers) | LayerBit(gEcoLayerSlot));
  }
  // The rat line joins two of the kept net's ties: nothing the next merge
  // into it needs to number or point again.
  if (run) run->Settle();
  return survivor;
}

bool MergeNetsByName(ConstStringPtr finalName, ConstStringPtr otherName, NetMergeRun* run) {
  NetRecord* final = FindEcoNetByName(finalName);
  NetRecord* other = FindEcoNetByName(otherName);
  const int32_t keep = final ? NetIndexOf(gCurrentDesign->netStore, final) : 0;
  const int32_t absorbed = other ? NetIndexOf(gCurrentDesign->netStore, other) : 0;
  if (keep < 1 || absorbed < 1 || MergeNetsJoined(keep, absorbed, run) == 0) {
    ReportOrLogMessage("Unable to combine " + Text(otherName) + " into " + Text(finalName) + ".");
    return false;
  }
  return true;
}

// ---- Devices ------------------------------------------------------------------------------

Handle SelectComponentByEcoIndex(int32_t index) {
  Handle device = FindObjectByEcoIndex(index);
  if (!device) return 0;
  if (!BitTst(Object(device)->flags, 0)) {
    BitSet(Object(device)->flags, 0);
    ++EditState(gCurrentDesign)->selectedCount;
  }
  return device;
}

bool RelabelDevice(ConstStringPtr name, int32_t index, ConstStringPtr reference) {
  Handle device = index >= 0 ? FindObjectByEcoIndex(index) : (reference ? FindEcoDevice(reference) : 0);
  if (!device) return false;
  SetDeviceReference(name, device);
  return true;
}

void SetDeviceReference(ConstStringPtr name, Handle device) {
  SetDeviceText(name, device, kTextRefDes, &DesignObject::refDes);
}

void SetDeviceName(ConstStringPtr name, Handle device) {
  SetDeviceText(name, device, kTextObjectName, &DesignObject::name);
}

// ---- Pins ---------------------------------------------------------------------------------

int32_t FindDevicePinElement(Handle device, ConstStringPtr pin) {
  DesignRecord* g = gCurrentDesign;
  if (!g || !IsValidHandle(device)) return 0;
  // The pin index of the pin-number text that reads the name, byte for byte.
  Str255 text;
  const TextRecord* named = FindEcoDeviceText(g, Object(device)->number, [&](const TextRecord* t) {
    if (t->stored.pinNode < 0 || !TextFlag(t, kTextNodeAttrib)) return false;
    GetTextString(t, g->labelPool, text);
    return text[0] == pin[0] && std::memcmp(text + 1, pin + 1, pin[0]) == 0;
  });
  if (!named) return 0;
  const int16_t pinIndex = named->stored.pinNode;
  for (int32_t k = 1; k <= Object(device)->elementCount; ++k) {
    const DesignElement* e = ObjectElement(device, k);
    if (e && IsElementLayered(e->kind) && e->pinIndex == pinIndex) return k;
  }
  return 0;
}

int32_t FindNetPinTie(const NetRecord* net, Handle device, int32_t element) {
  const DesignElement* e = ObjectElement(device, element);
  if (!net || !e || !net->ties) return 0;
  // The first pin tie in slot order at the element's point or inside its
  // bounds (edges included): only ties found by their points can be it.
  std::vector<int32_t> ties, inside;
  TiesAtPoint(net, e->point, &ties);
  const Rect& b = e->bounds;
  if (b.bottom < INT16_MAX && b.right < INT16_MAX) {
    TiesInRect(net, Rect{b.top, b.left, int16_t(b.bottom + 1), int16_t(b.right + 1)}, &inside);
  } else {
    int32_t t = 0;
    void* p = nullptr;
    CountNetRecordsWalked(net->ties);
    while (NextUsedElement(net->ties, &t, &p)) {
      const Point at = static_cast<const TieRecord*>(p)->point;
      if (at.v >= b.top && at.v <= b.bottom && at.h >= b.left && at.h <= b.right) inside.push_back(t);
    }
  }
  ties.insert(ties.end(), inside.begin(), inside.end());
  std::sort(ties.begin(), ties.end());
  for (int32_t t : ties) {
    const TieRecord* tie = GetNetTie(t, net);
    if (tie->kind == kTiePin && Handle(tie->object) == device && int32_t(tie->element) == element) return t;
  }
  return 0;
}

bool AddPinToNet(int32_t netIndex, ConstStringPtr reference, ConstStringPtr pin) {
  NetRecord* net = GetDesignNet(netIndex);
  Handle device = FindEcoDevice(reference);
  const int32_t k = device ? FindDevicePinElement(device, pin) : 0;
  if (!net || !k) return false;
  if (FindNetPinTie(net, device, k)) return true;
  NetRecord* current = nullptr;
  // The check may make a via of the pad's net its pin, which counts in that
  // net's bounds.
  if (const DesignElement* pad = ObjectElement(device, k)) PayNetBounds(pad->net);
  GetElementTie(device, k, &current);  // stale references are cleared
  net = GetDesignNet(netIndex);
  DesignElement* e = ObjectElement(device, k);
  const std::string name = eco_internal::NetNameText(net);
  if (e->net != 0 && e->net != netIndex) {
    WriteLogEntry("A different net other than " + name + " appears to connected to pin " + Text(pin) + " on device " +
                      Text(reference) + " .",
                  false);
    return false;
  }
  if (e->net == netIndex && e->tie != 0) {
    WriteLogEntry("Pin " + Text(pin) + " on device " + Text(reference) + " may be connected to different signal.",
                  false);
    return false;
  }
  const Point at = e->point;
  const int32_t tie = NewNetTie(net, at);
  net = GetDesignNet(netIndex);
  TieRecord* t = GetNetTie(tie, net);
  if (!t) return false;
  t->kind = kTiePin;
  t->object = uint32_t(device);
  t->element = uint32_t(k);
  e = ObjectElement(device, k);
  e->net = netIndex;
  e->tie = tie;
  if (const int32_t other = OtherTie(net, tie)) JoinTies(netIndex, other, tie, kRatLineWidth, true);
  return true;
}

bool RemovePinFromNet(ConstStringPtr reference, ConstStringPtr pin, ConstStringPtr netName, int32_t netEcoIndex) {
  Handle device = FindEcoDevice(reference);
  const int32_t k = device ? FindDevicePinElement(device, pin) : 0;
  NetRecord* net = netEcoIndex >= 1 ? FindNetByEcoIndex(netEcoIndex) : FindEcoNetByName(netName);
  if (!k || !net) return false;
  const DesignElement* e = ObjectElement(device, k);
  const int32_t tie = FindPinTie(e->point, k, device, net);
  if (!tie) return false;
  TakeEcoPin(NetIndexOf(gCurrentDesign->netStore, net), tie);
  return true;
}

bool TransferPin(Handle device, ConstStringPtr pin, int32_t fromNet, int32_t toNet) {
  const int32_t k = FindDevicePinElement(device, pin);
  NetRecord* from = GetDesignNet(fromNet);
  const int32_t tie = k ? FindNetPinTie(from, device, k) : 0;
  if (!tie) return false;
  // The pad leaves its old net first, so that the new net may take it.
  TakeEcoPin(fromNet, tie);
  Str255 reference;
  GetNameEntryPString(Object(device)->refDes, gCurrentDesign->labelPool, reference);
  return AddPinToNet(toNet, reference, pin);
}
