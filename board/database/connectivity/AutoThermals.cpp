#include "board/database/connectivity/AutoThermals.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "board/database/connectivity/ConnectivityHooks.h"
#include "board/database/connectivity/ConnectivityInternal.h"
#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetCheck.h"
#include "board/database/connectivity/NetIndex.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/BoardPredicates.h"
#include "board/database/records/DesignRecord.h"
#include "board/database/records/FabTools.h"
#include "board/database/records/ShellHooks.h"
#include "kit/BitStrings.h"
#include "platform/core/Strings.h"

// ---- The defaults ----------------------------------------------------------------------

namespace database_hook_defaults {

void FactoryThermalDefaults(ThermalDefaults* defaults) {
  defaults->connectPlanes = false;
  defaults->gap = 10;
  defaults->trackWidth = 15;
}

}  // namespace database_hook_defaults

namespace {

ThermalDefaults ReadThermalDefaults() {
  ThermalDefaults defaults;
  database_hook_defaults::FactoryThermalDefaults(&defaults);
  if (gDatabaseHooks.connectivity.thermalDefaults) gDatabaseHooks.connectivity.thermalDefaults(&defaults);
  return defaults;
}

}  // namespace

void ResetThermalDefaultsHook() {
  gDatabaseHooks.connectivity.thermalDefaults = DatabaseConnectivityHooks{}.thermalDefaults;
}

// ---- Helpers -----------------------------------------------------------------------------

namespace {

// Depth of the strips along a component's edges that tell where a
// surface-mount pad's via goes.
constexpr int32_t kEdgeStrip = 15;

std::vector<int32_t> UsedSlots(ElementArray array) {
  std::vector<int32_t> slots;
  int32_t index = 0;
  while (array && NextUsedElement(array, &index, nullptr)) slots.push_back(index);
  return slots;
}

// The placed objects of the design in list order, each once (a damaged list
// that loops ends at the first repeat).
std::vector<Handle> DesignObjects(DesignRecord* g) {
  std::vector<Handle> objects;
  std::unordered_set<Handle> seen;
  for (Handle h = g->objectListHead; IsValidHandle(h) && GetHandleSize(h) >= kObjectSize && seen.insert(h).second;
       h = HandleAs<DesignObject>(h)->next)
    objects.push_back(h);
  return objects;
}

// The elements an object really holds: its count, limited to its block.
int32_t ElementsHeld(Handle object) {
  const auto* o = HandleAs<DesignObject>(object);
  if (o->elementCount < 1 || !IsValidHandle(o->elements)) return 0;
  return std::min<int32_t>(o->elementCount, GetHandleSize(o->elements) / kElementSize);
}

void ShowStatus(const std::string& message) {
  if (!gDatabaseHooks.shell.showStatusNote) return;
  Str255 text;
  CToPStr(message.c_str(), text);
  gDatabaseHooks.shell.showStatusNote(text);
}

void HideStatus() {
  if (gDatabaseHooks.shell.showStatusNote) gDatabaseHooks.shell.showStatusNote(nullptr);
}

std::string NetName(const NetRecord* net) {
  return std::string(reinterpret_cast<const char*>(net->name + 1), size_t(NetNameLength(net)));
}

// Whether the object has a thermal element on the layer at the point.
bool HasThermalAt(Handle object, int16_t layer, Point point) {
  int32_t count = ElementsHeld(object);
  const auto* elements = HandleAs<DesignElement>(HandleAs<DesignObject>(object)->elements);
  for (int32_t k = 0; k < count; ++k)
    if (IsGapPadKind(elements[k].kind) && elements[k].layer == layer && SamePoint(elements[k].point, point))
      return true;
  return false;
}

// The first data layer of the type code; `fallback` when no layer has it
// (FindLayerSlot answers layer 1 then, which would put copper on whatever
// layer 1 is).
int16_t LayerOfCode(const DesignRecord* g, int16_t code, int16_t fallback) {
  int16_t slot = FindLayerSlot(g->layerAttributes, code, 1);
  return g->layerAttributes[slot - 1] == code ? slot : fallback;
}

void AddTieLayers(TieRecord* tie, uint32_t layers) {
  StoreLayerSet(tie->linkLayers, LoadLayerSet(tie->linkLayers) | layers);
}

void MarkThermalViaFlags(TieRecord* tie, int16_t stack) {
  tie->viaStack = stack;
  BitSet(tie->viaFlags, kTieThermalMadeBit);
  BitSet(tie->viaFlags, kTieThermalMarkBit);
}

}  // namespace

// ---- Runs --------------------------------------------------------------------------------

bool AutoThermalsAfterImport(bool viaMode) {
  if (!ReadThermalDefaults().connectPlanes) return true;
  return DoAutoThermals(viaMode);
}

bool DoAutoThermals(bool viaMode) {
  DesignRecord* g = gCurrentDesign;
  if (!g || !g->netStore) return false;
  bool ok = true;
  for (int32_t n : UsedSlots(g->netStore)) {
    NetRecord* net = GetNet(g->netStore, n);
    int16_t layer = 0;
    if (!net || !FindPlaneLayerForNet(net, &layer)) continue;
    ShowStatus("Doing Therms on layer " + std::to_string(layer) + " with net " + NetName(net));
    ClearLayerThermals(layer);
    if (!PlaceNetThermals(g->netStore, n, layer, viaMode)) ok = false;
  }
  HideStatus();
  return ok;
}

bool AutoThermalsForNet(NetRecord* net, bool viaMode) {
  DesignRecord* g = gCurrentDesign;
  if (!g || !net) return false;
  int16_t layer = 0;
  if (!FindPlaneLayerForNet(net, &layer)) {
    ShowErrorAlertText("Automatic Thermal placement can not proceed. A Data layer with the name >> " + NetName(net) +
                       " << can not be found!");
    return false;
  }
  return PlaceNetThermals(g->netStore, NetIndexOf(g->netStore, net), layer, viaMode);
}

// ---- Per net -----------------------------------------------------------------------------

bool PlaceNetThermals(ElementArray netStore, int32_t netIndex, int16_t layer, bool viaMode) {
  NetRecord* net = GetNet(netStore, netIndex);
  if (!net || !gCurrentDesign || layer < 1 || layer > kDataLayerCount) return false;
  LockElementArray(netStore);
  bool ok = true;
  // The ties as they were: the vias made on the way need nothing more.
  for (int32_t t : UsedSlots(net->ties)) {
    net = GetNet(netStore, netIndex);
    const TieRecord* tie = GetNetTie(t, net);
    if (!tie) continue;
    if (tie->kind != kTiePin) {
      if (viaMode) MarkThermalVia(layer, netStore, netIndex, t);
      continue;
    }
    SpinBoardBusyCursor();
    if (tie->object == 0 || int32_t(tie->element) < 1) continue;
    const DesignElement* e = ObjectElement(Handle(tie->object), int32_t(tie->element));
    if (!e || !IsElementLayered(e->kind)) {
      ok = false;  // a broken reference, or a pin that is no pad
      continue;
    }
    if (IsGapPadKind(e->kind)) continue;  // the pin is a thermal itself
    bool throughHole = e->param[1] != 0 && e->param[1] != 1 && e->kind != kLinePadKind;
    if (throughHole) {
      if (!AddPinThermal(tie, layer)) ok = false;
    } else if (!viaMode) {
      if (!AddSmtThermalVia(netStore, netIndex, t, layer)) ok = false;
    }
  }
  if (gDatabaseHooks.connectivity.focusDesignWindow) gDatabaseHooks.connectivity.focusDesignWindow();
  ComputeNetBounds(netStore, netIndex);
  UnlockElementArray(netStore);
  return ok;
}

bool AddPinThermal(const TieRecord* pinTie, int16_t layer) {
  if (!pinTie || pinTie->kind != kTiePin) return true;
  DesignRecord* g = gCurrentDesign;
  if (!g || layer < 1 || layer > kDataLayerCount) return false;
  Handle object = Handle(pinTie->object);
  const DesignElement* pad = ObjectElement(object, int32_t(pinTie->element));
  if (!pad || !IsElementLayered(pad->kind)) return false;
  DesignElement thermal = *pad;
  switch (pad->kind) {
    case kRoundPadKind:
      thermal.kind = kSpokePadRoundKind;
      break;
    case kOvalPadHKind:
      thermal.kind = kSpokePadOvalKind;
      std::swap(thermal.param[0], thermal.param[2]);
      break;
    case kOvalPadVKind:
      thermal.kind = kSpokePadOvalKind;
      break;
    case kSquarePadKind:
      thermal.kind = kSpokePadSquareKind;
      break;
    case kRectPadHKind:
      thermal.kind = kSpokePadRectKind;
      std::swap(thermal.param[0], thermal.param[2]);
      break;
    case kRectPadVKind:
      thermal.kind = kSpokePadRectKind;
      break;
    default:
      return false;  // not a pad that takes a thermal
  }
  thermal.param[1] = 0;
  thermal.param[3] = g->padGap;
  thermal.layer = layer;
  BitSet(thermal.flags, kElementThermalBit);
  thermal.net = 0;
  thermal.tie = 0;
  // A pin that already has its relief (a run for one net does not clear
  // the layer first) gets no second one.
  if (HasThermalAt(object, layer, thermal.point)) return true;
  if (!AppendElement(object, &thermal)) return false;
  auto* o = HandleAs<DesignObject>(object);
  StoreLayerSet(o->layers, LoadLayerSet(o->layers) | LayerBit(layer));
  return true;
}

bool AddSmtThermalVia(ElementArray netStore, int32_t netIndex, int32_t pinTie, int16_t layer) {
  DesignRecord* g = gCurrentDesign;
  NetRecord* net = GetNet(netStore, netIndex);
  const TieRecord* pin = GetNetTie(pinTie, net);
  if (!g || !pin || pin->kind != kTiePin || layer < 1 || layer > kDataLayerCount) return false;
  Handle object = Handle(pin->object);
  const DesignElement* element = ObjectElement(object, int32_t(pin->element));
  if (!element || element->layer < 1 || element->layer > kDataLayerCount) return false;
  const DesignElement pad = *element;
  const Rect body = HandleAs<DesignObject>(object)->bounds;
  const ThermalDefaults defaults = ReadThermalDefaults();

  // 1. The via stack with the thermal, the layer code of the pad's layer.
  int16_t stack = GetThermalViaStack(layer);
  int16_t code = g->layerAttributes[pad.layer - 1];

  // 2. The via sits its pad's half, the plane thermal's half and the gap
  // beyond the pad's centre.
  int32_t half =
      std::max((int32_t(pad.bounds.right) - pad.bounds.left) / 2, (int32_t(pad.bounds.bottom) - pad.bounds.top) / 2);
  int32_t distance = half + g->viaStacks[stack][layer - 1].param[2] / 2 + defaults.gap + 1;

  // 3. Outwards from the component edge the pad lies on: right, top, left,
  // bottom in that order; right when it lies on none.
  Rect right{body.top, Clamp16(body.right - kEdgeStrip), body.bottom, body.right};
  Rect top{body.top, body.left, Clamp16(body.top + kEdgeStrip), body.right};
  Rect left{body.top, body.left, body.bottom, Clamp16(body.left + kEdgeStrip)};
  Rect bottom{Clamp16(body.bottom - kEdgeStrip), body.left, body.bottom, body.right};
  int32_t dv = 0, dh = distance;
  if (RectsIntersect(pad.bounds, right)) {
    dh = distance;
  } else if (RectsIntersect(pad.bounds, top)) {
    dh = 0, dv = -distance;
  } else if (RectsIntersect(pad.bounds, left)) {
    dh = -distance;
  } else if (RectsIntersect(pad.bounds, bottom)) {
    dh = 0, dv = distance;
  }
  Point at{Clamp16(pad.point.v + dv), Clamp16(pad.point.h + dh)};

  // The trace leaves a top or bottom pad on the trace layer beside it.
  int16_t traceLayer = pad.layer;
  if (code == 4) traceLayer = LayerOfCode(g, 5, pad.layer);
  if (code == 21) traceLayer = LayerOfCode(g, 20, pad.layer);
  const uint32_t viaLayers = LayerBit(layer) | LayerBit(traceLayer);

  // 4. A via already there, or the one the pad's copper leads to: it only
  // becomes a thermal via. Copper that leads to a through-hole pin joins the
  // plane through that pin's own thermal.
  int32_t via = FindTieAtPoint(at, kTieVia, false, 0, true, net);
  if (!via) via = FindThermalSourceTie(net, pinTie, pad.layer);
  if (via) {
    TieRecord* found = GetNetTie(via, net);
    if (found->kind != kTiePin) {
      MarkThermalViaFlags(found, stack);
      AddTieLayers(found, viaLayers);
    }
    return true;
  }

  // 5. A new via.
  int32_t made = NewNetTie(net, at);
  if (!made) return false;
  TieRecord* tie = GetNetTie(made, net);
  tie->kind = kTieVia;
  tie->connectionCount = 0;
  tie->tempReference = 0;
  MarkThermalViaFlags(tie, stack);
  AddTieLayers(tie, viaLayers);

  // 6. Its trace to the pin. A via that cannot be joined to its pin would
  // connect nothing: it goes again and the pin counts as failed.
  uint8_t existed = 0;
  int16_t width = defaults.trackWidth >= 1 ? defaults.trackWidth : int16_t(15);
  int32_t link = AddLink(netStore, netIndex, &existed, made, pinTie, width, traceLayer);
  net = GetNet(netStore, netIndex);
  if (!link) {
    DeleteTieAndLinks(net, made, true, false);
    return false;
  }
  LinkRecord* l = GetNetLink(link, net);
  ComputeLinkBounds(l);
  InvalidateBoardRect(l->bounds);
  StoreLayerSet(net->layers, LoadLayerSet(net->layers) | LayerBit(traceLayer));
  return true;
}

bool MarkThermalVia(int16_t layer, ElementArray netStore, int32_t netIndex, int32_t tie) {
  TieRecord* t = GetNetTie(tie, GetNet(netStore, netIndex));
  if (!t || t->kind == kTiePin || !BitTst(t->viaFlags, kTieThermalMarkBit)) return true;
  MarkThermalViaFlags(t, GetThermalViaStack(layer));
  return true;
}

// ---- Via stacks --------------------------------------------------------------------------

int16_t GetThermalViaStack(int16_t layer) {
  DesignRecord* g = gCurrentDesign;
  if (!g || layer < 1 || layer > kDataLayerCount) return 0;
  // Stack 0 is the template and always counts as in use.
  int16_t inUse = std::clamp<int16_t>(g->viaStackCount, 1, kViaStackCount);
  for (int16_t s = 0; s < inUse; ++s)
    if (IsGapPadKind(g->viaStacks[s][layer - 1].kind)) return s;
  if (inUse >= kViaStackCount) return 0;
  CopyViaStack(0, inUse);
  DesignElement& slot = g->viaStacks[inUse][layer - 1];
  slot.kind = kSpokePadRoundKind;
  slot.layer = layer;
  slot.param[3] = g->padGap;
  g->viaStackCount = int16_t(inUse + 1);
  return inUse;
}

bool CopyViaStack(int16_t from, int16_t to) {
  DesignRecord* g = gCurrentDesign;
  if (!g || from < 0 || from >= kViaStackCount || to < 0 || to >= kViaStackCount) return false;
  if (from == to) return true;
  std::memcpy(g->viaStacks[to], g->viaStacks[from], sizeof g->viaStacks[from]);
  g->viaStackRects[to] = g->viaStackRects[from];
  return true;
}

void SetNetTieLayers(NetRecord* net, int16_t stack) {
  // Stack numbers index the design's 16 stacks; a 17th would be read past them.
  if (!net || !net->ties || stack < 0 || stack >= kViaStackCount) return;
  int32_t index = 0;
  void* p = nullptr;
  while (NextUsedElement(net->ties, &index, &p)) {
    auto* tie = static_cast<TieRecord*>(p);
    if (tie->kind != kTiePin) tie->viaStack = stack;
  }
}

// ---- Clearing ----------------------------------------------------------------------------

bool ClearLayerThermals(int16_t layer) {
  DesignRecord* g = gCurrentDesign;
  if (!g) return true;

  // Elements that pin ties refer to stay, whatever their kind: a connected
  // thermal pin is part of its footprint, not a relief made here.
  std::set<std::pair<Handle, int32_t>> pins;
  std::vector<int32_t> nets = UsedSlots(g->netStore);
  for (int32_t n : nets) {
    NetRecord* net = GetNet(g->netStore, n);
    int32_t t = 0;
    void* p = nullptr;
    while (net && net->ties && NextUsedElement(net->ties, &t, &p)) {
      const auto* tie = static_cast<const TieRecord*>(p);
      if (tie->kind == kTiePin && tie->object) pins.emplace(Handle(tie->object), int32_t(tie->element));
    }
  }

  // New element indices (1-based, 0 for removed) of the objects that changed.
  std::map<Handle, std::vector<int32_t>> moved;
  for (Handle h : DesignObjects(g)) {
    int32_t count = ElementsHeld(h);
    if (count < 1) continue;
    auto* o = HandleAs<DesignObject>(h);
    auto* elements = HandleAs<DesignElement>(o->elements);
    std::vector<int32_t> newIndex(size_t(count) + 1, 0);
    int32_t kept = 0;
    bool layerStillUsed = false;
    for (int32_t k = 1; k <= count; ++k) {
      const DesignElement& e = elements[k - 1];
      bool remove = e.layer == layer && IsGapPadKind(e.kind) && !pins.count({h, k});
      if (remove) continue;
      if (e.layer == layer) layerStillUsed = true;
      newIndex[size_t(k)] = ++kept;
      if (kept != k) elements[kept - 1] = e;
    }
    if (kept == count) continue;
    if (kept == 0) {
      DisposeHandle(o->elements);
      o->elements = 0;
    } else {
      SetHandleSize(o->elements, kept * kElementSize);  // shrinking
    }
    o = HandleAs<DesignObject>(h);
    o->elementCount = int16_t(kept);
    if (!layerStillUsed) StoreLayerSet(o->layers, LoadLayerSet(o->layers) & ~LayerBit(layer));
    moved.emplace(h, std::move(newIndex));
  }
  if (moved.empty()) return true;

  // Pin ties follow their elements.
  for (int32_t n : nets) {
    NetRecord* net = GetNet(g->netStore, n);
    int32_t t = 0;
    void* p = nullptr;
    while (net && net->ties && NextUsedElement(net->ties, &t, &p)) {
      auto* tie = static_cast<TieRecord*>(p);
      if (tie->kind != kTiePin) continue;
      auto found = moved.find(Handle(tie->object));
      if (found == moved.end()) continue;
      int32_t k = int32_t(tie->element);
      if (k >= 1 && size_t(k) < found->second.size()) tie->element = uint32_t(found->second[k]);
    }
  }
  return true;
}

void ClearPlaneNetThermals() {
  DesignRecord* g = gCurrentDesign;
  if (!g || !g->netStore) return;
  for (int32_t n : UsedSlots(g->netStore)) {
    SpinBoardBusyCursor();
    NetRecord* net = GetNet(g->netStore, n);
    if (!net) continue;
    int16_t layer = 0;
    if (FindPlaneLayerForNet(net, &layer)) ClearLayerThermals(layer);
    net = GetNet(g->netStore, n);
    DeleteNet(g->netStore, &net, false);
  }
  for (Handle h : DesignObjects(g)) {
    int32_t count = ElementsHeld(h);
    auto* elements = count > 0 ? HandleAs<DesignElement>(HandleAs<DesignObject>(h)->elements) : nullptr;
    for (int32_t k = 0; k < count; ++k)
      if (IsElementLayered(elements[k].kind)) elements[k].net = elements[k].tie = 0;
  }
  // The design's references to nets name none of the old ones any more.
  SetCurrentNetLink(0, 0);
  NetState(g)->disperseNet = 0;
}

bool DetachObjectFromNets(Handle object) { return object != 0 && DetachObjectsFromNets({object}); }

bool DetachObjectsFromNets(const std::vector<Handle>& objects) {
  DesignRecord* g = gCurrentDesign;
  std::unordered_set<Handle> detached(objects.begin(), objects.end());
  detached.erase(0);
  if (!g || !g->netStore || detached.empty()) return false;
  bool changed = false;
  for (int32_t n : UsedSlots(WalkDesignNets(g))) {
    NetRecord* net = GetNet(g->netStore, n);
    int32_t t = 0;
    void* p = nullptr;
    while (net && net->ties && NextUsedElement(net->ties, &t, &p)) {
      auto* tie = static_cast<TieRecord*>(p);
      if (tie->kind != kTiePin || !detached.count(Handle(tie->object))) continue;
      if (DesignElement* e = ObjectElement(Handle(tie->object), int32_t(tie->element))) e->net = e->tie = 0;
      tie->kind = kTieVia;
      tie->object = 0;
      tie->element = 0;
      changed = true;
    }
  }
  if (changed) NoteNetChange();
  return changed;
}
