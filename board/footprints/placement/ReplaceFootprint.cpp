#include "board/footprints/placement/ReplaceFootprint.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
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
#include "board/editing/transform/Rotation.h"
#include "board/editing/transform/SideExchange.h"
#include "board/footprints/creation/ToolObjects.h"
#include "board/footprints/library/FootprintChannels.h"
#include "board/footprints/library/PlacementBuffer.h"
#include "board/footprints/placement/FootprintPlacement.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/LibraryChannels.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/BitStrings.h"
#include "platform/core/Strings.h"
#include "platform/draw/Geometry.h"
#include "platform/ui/Windows.h"

namespace {

// A pin tie of an old device: where it is, and the name of its pin.
struct OldPin {
  int32_t net;
  int32_t tie;
  bool named;
  std::string name;  // upper-cased
};

// A device's pin names (upper-cased) by pin index, its reference text, and
// all its texts.
struct DeviceTexts {
  std::unordered_map<int16_t, std::string> pins;
  TextRecord* reference = nullptr;
  std::vector<TextRecord*> all;
};

// The pin-number texts and the reference-designator text (its kind -1 text
// that is no second reference text) of the devices of the numbers, in one
// walk of the texts; the first text of a pin counts.
std::unordered_map<int16_t, DeviceTexts> TextsOf(DesignRecord* g, const std::unordered_set<int16_t>& numbers) {
  std::unordered_map<int16_t, DeviceTexts> texts;
  for (TextRecord* t = g->textListHead; t; t = t->next) {
    if (!numbers.count(t->stored.objectIndex)) continue;
    DeviceTexts& of = texts[t->stored.objectIndex];
    of.all.push_back(t);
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

// ---- How a device stands -------------------------------------------------------------------

// How a device stands against its footprint as the placement makes it:
// mirrored left to right or not, then turned by a quarter-turn step (0 for
// none).
struct Stance {
  bool mirrored = false;
  int16_t turn = 0;
};

constexpr Point kOrigin{0, 0};

Point Stood(Point p, const Stance& stance) {
  if (stance.mirrored) RotatePointByStep(&p, kMirrorLeftRight, kOrigin, 0.0);
  if (stance.turn) RotatePointByStep(&p, stance.turn, kOrigin, 0.0);
  return p;
}

std::unordered_map<std::string, int32_t> PadsByName(Handle device, const DeviceTexts& texts);

// The first pad of each pin name of the device, where it lies from the point.
std::unordered_map<std::string, Point> NamedPadsFrom(Handle device, const DeviceTexts& texts, Point from) {
  std::unordered_map<std::string, Point> pads;
  for (const auto& [name, element] : PadsByName(device, texts)) {
    if (name == "!") continue;  // pads without a pin-number text
    const Point at = ObjectElement(device, element)->point;
    pads.emplace(name, Point{int16_t(at.v - from.v), int16_t(at.h - from.h)});
  }
  return pads;
}

// Whether the device stands on the bottom: more of its elements and texts
// lie on the bottom's pad and side layers than on the top's.
bool StandsOnBottom(const DesignRecord* g, Handle device, const DeviceTexts& texts) {
  int32_t balance = 0;
  auto count = [&](int16_t layer) {
    const int16_t role = layer >= 1 && layer <= 32 ? g->layerAttributes[layer - 1] : 0;
    if (role == kRoleBottomPads || role == kRoleBottomSide) ++balance;
    if (role == kRoleTopPads || role == kRoleTopSide) --balance;
  };
  const DesignObject* o = HandleAs<DesignObject>(device);
  const DesignElement* e = o->elements ? HandleAs<DesignElement>(o->elements) : nullptr;
  for (int16_t i = 0; e && i < o->elementCount; ++i) count(e[i].layer);
  for (const TextRecord* t : texts.all) count(t->stored.layer);
  return balance > 0;
}

// The stance, about the point, that brings the placed device's pads nearest
// to the old device's pads of the same names (the least sum of squared
// distances). Where several do alike (a part of two pins, whose pins a mirror
// and a turn put in the same places, or a part sharing no pin name with the
// old one), the one mirrored when the old device stands on the bottom (and
// not when on top) is taken, and of those the least turn. A part turned by a
// free angle gets the quarter turn nearest to it.
Stance StanceLike(Handle old, const DeviceTexts& oldTexts, Handle placed, const DeviceTexts& placedTexts, Point about,
                  bool onBottom) {
  const std::unordered_map<std::string, Point> was = NamedPadsFrom(old, oldTexts, about);
  std::vector<std::pair<Point, Point>> pairs;  // a new pad, and where its name was
  for (const auto& [name, at] : NamedPadsFrom(placed, placedTexts, about))
    if (auto found = was.find(name); found != was.end()) pairs.emplace_back(at, found->second);
  Stance best;
  best.mirrored = onBottom;
  int64_t least = INT64_MAX;
  for (const bool mirrored : {onBottom, !onBottom})
    for (const int16_t turn :
         {int16_t(0), int16_t(kRotateQuarter), int16_t(kRotateHalf), int16_t(kRotateQuarterBack)}) {
      const Stance stance{mirrored, turn};
      int64_t sum = 0;
      for (const auto& [at, target] : pairs) {
        const Point p = Stood(at, stance);
        const int64_t dh = int64_t(p.h) - target.h, dv = int64_t(p.v) - target.v;
        sum += dh * dh + dv * dv;
      }
      if (sum < least) {
        least = sum;
        best = stance;
      }
    }
  return best;
}

// The placed device and its texts go to the other side as the person's side
// exchange takes a device there: its pads on the pad layer of the side it is
// on go to the other side's pad layer, and its elements and texts on the two
// side layers exchange them. (The mirror is its stance's.)
void ExchangeSide(DesignRecord* g, Handle device, const DeviceTexts& texts, bool toBottom) {
  SideExchangeLayers layers;
  layers.target = LayerOfRoleIn(g->layerAttributes, toBottom ? kRoleBottomPads : kRoleTopPads);
  layers.a = LayerOfRoleIn(g->layerAttributes, kRoleTopSide);
  layers.b = LayerOfRoleIn(g->layerAttributes, kRoleBottomSide);
  const int16_t from = layers.target ? LayerOfRoleIn(g->layerAttributes, toBottom ? kRoleTopPads : kRoleBottomPads) : 0;
  DesignObject* o = HandleAs<DesignObject>(device);
  DesignElement* e = o->elements ? HandleAs<DesignElement>(o->elements) : nullptr;
  for (int16_t i = 0; e && i < o->elementCount; ++i)
    e[i].layer = from ? layers.ElementLayer(e[i].layer, from) : layers.TextLayer(e[i].layer);
  for (TextRecord* t : texts.all) t->stored.layer = layers.TextLayer(t->stored.layer);
  const uint32_t added = LayerBit(layers.a) | LayerBit(layers.b) | LayerBit(layers.target);
  StoreLayerSet(o->layers, LoadLayerSet(o->layers) | added);
  StoreLayerSet(g->textLayerSet, LoadLayerSet(g->textLayerSet) | added);
}

// The device and its texts turned into the stance about the point, as the
// person's own mirror and quarter turns turn them.
void Stand(Handle device, const DeviceTexts& texts, Point about, const Stance& stance) {
  if (!stance.mirrored && !stance.turn) return;
  const Point toOrigin{int16_t(-about.v), int16_t(-about.h)};
  OffsetObjectElements(toOrigin, device, nullptr, nullptr, nullptr);
  for (TextRecord* t : texts.all) OffsetRect(&t->stored.bounds, toOrigin.h, toOrigin.v);
  for (const int16_t step : {stance.mirrored ? int16_t(kMirrorLeftRight) : int16_t(0), stance.turn}) {
    if (!step) continue;
    RotateObject(device, step, kOrigin, 0.0);
    for (TextRecord* t : texts.all) RotateTextRecord(t, step, kOrigin, 0.0);
  }
  OffsetObjectElements(about, device, nullptr, nullptr, nullptr);
  for (TextRecord* t : texts.all) OffsetRect(&t->stored.bounds, about.h, about.v);
}

// The placed device, placed where the old one stands, stands as it does:
// on its side, mirrored and turned as the old device's pads show, about the
// placed device's datum (the old one's reference point, so that a first pad
// there stays).
void StandLikeOld(DesignRecord* g, Handle old, const DeviceTexts& oldTexts, Handle placed,
                  const DeviceTexts& placedTexts) {
  const bool onBottom = StandsOnBottom(g, old, oldTexts);
  if (onBottom != StandsOnBottom(g, placed, placedTexts)) ExchangeSide(g, placed, placedTexts, onBottom);
  const Point about = HandleAs<DesignObject>(placed)->datum;
  Stand(placed, placedTexts, about, StanceLike(old, oldTexts, placed, placedTexts, about, onBottom));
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
    auto was = texts.find(HandleAs<DesignObject>(x.old)->number);
    StandLikeOld(g, x.old, was == texts.end() ? kNone : was->second, x.placed, placedTexts);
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
