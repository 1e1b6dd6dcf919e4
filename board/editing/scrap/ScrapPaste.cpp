#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetCheck.h"
#include "board/database/connectivity/NetMerge.h"
#include "board/database/connectivity/NetRejoin.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/records/BoardPredicates.h"
#include "board/database/records/DesignServices.h"
#include "board/database/records/FabTools.h"
#include "board/database/records/MasterReferenceTable.h"
#include "board/editing/devices/DeviceReferences.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/editing/drawing/TextDrawing.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/scrap/Scrap.h"
#include "board/editing/scrap/ScrapInternal.h"
#include "board/editing/selection/MoveSelection.h"
#include "board/editing/selection/Selection.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/traces/TraceTools.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/settings/BuiltInTables.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/BitStrings.h"
#include "kit/StringPool.h"
#include "platform/core/BitArrays.h"
#include "platform/core/Strings.h"

using namespace scrap_internal;

namespace {

constexpr int16_t kPasteStep = 500;
constexpr int32_t kTextCounterLimit = 32000;
constexpr uint8_t kGray[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};

bool gPasteIndexes = true;
uint64_t gRelabelTextsWalked = 0;

struct PasteState {
  DesignRecord* g;
  ScrapDocument* s;
  Point base;
  const int16_t* map;  // none without the remapping
  bool asOutline;
  bool failed = false;
  std::unordered_map<Handle, Handle> objects;    // scrap object -> new object
  std::unordered_map<int32_t, int16_t> numbers;  // negated scrap number -> new number
  std::vector<Handle> added;
  std::vector<int32_t> nets;  // the new nets
  // The paste puts a cut back into the design it was cut from.
  std::optional<CutOrigin> origin;
  // Then: the design's nets that took pasted pieces back, each with the
  // pieces in the order pasted, and what was pasted into them.
  std::vector<std::pair<int32_t, std::vector<int32_t>>> rejoined;
  std::unordered_map<std::string, int32_t> netNamed;   // the design's net of each name, with the pieces made
  std::unordered_set<std::string> namedSince;          // names of nets the cut took whole, borne by nets come since
  std::vector<std::pair<int32_t, Point>> pinsPutBack;  // (net, point) of each pin outside the cut's selection
  PastedCopper copper;
  std::optional<std::unordered_set<uint64_t>> keysInUse;  // learnt at the first device that takes back its keys
};

// The key pairs (first, second) that the design's devices hold.
std::unordered_set<uint64_t> KeysInUse(ElementArray table) {
  std::unordered_set<uint64_t> keys;
  const Handle data = MasterReferencePairData(table);
  const int64_t size = data ? int64_t(GetHandleSize(data)) : 0;
  int32_t index = 0;
  void* p = nullptr;
  while (table && NextUsedElement(table, &index, &p)) {
    const MasterReference entry = *static_cast<const MasterReference*>(p);
    if (int64_t(entry.offset) + entry.length > size) continue;
    const uint8_t* bytes = HandleAs<uint8_t>(data) + entry.offset;
    for (int32_t k = 0; k + kMasterReferencePairSize <= entry.length; k += kMasterReferencePairSize) {
      uint32_t pair[2];
      std::memcpy(pair, bytes + k, sizeof pair);
      keys.insert((uint64_t(pair[0]) << 32) | pair[1]);
    }
  }
  return keys;
}

// A device put back where it was cut from takes back its keys, which the
// engineering changes pair it by, while no device holds them (an engineering
// change may have made the part anew meanwhile); true when it did.
bool TakeBackKeys(PasteState& p, Handle source, Handle object) {
  auto keys = p.origin->keys.find(source);
  ElementArray table = p.g->masterReferenceTable;
  if (keys == p.origin->keys.end() || !table) return false;
  const std::vector<uint32_t>& pairs = keys->second;
  if (!p.keysInUse) p.keysInUse = KeysInUse(table);
  for (size_t k = 0; k + 1 < pairs.size(); k += 2)
    if (p.keysInUse->count((uint64_t(pairs[k]) << 32) | pairs[k + 1])) return false;
  const int32_t entry = AddMasterReferencePairs(table, pairs.data(), int32_t(pairs.size() / 2));
  if (entry < 1) return false;
  HandleAs<DesignObject>(object)->serialIndex = entry;
  return true;
}

int16_t MapLayer(const PasteState& p, int16_t layer) {
  if (!p.map || layer < 1 || layer > 32 || p.map[layer - 1] < 1) return layer;
  return p.map[layer - 1];
}

// One scrap object as a new selected object of the design.
bool PasteObject(PasteState& p, Handle source) {
  DesignRecord* g = p.g;
  const int16_t number = TakeLowestScrapNumber(g->objectNumberPool);
  if (number < 1) return false;
  Handle h = CopyObjectInto(source, &g->objectListHead, &g->objectListTail, p.base);
  if (!h) {
    BitArrayClear(g->objectNumberPool, number - 1);
    return false;
  }
  auto* o = HandleAs<DesignObject>(h);
  o->number = number;
  o->clipReference = 0;
  o->serialIndex = 0;
  BitSet(o->flags, 0);
  for (int32_t e = 1; e <= o->elementCount; ++e) {
    DesignElement* element = ObjectElement(h, e);
    BitClr(element->flags, 0);
    element->layer = MapLayer(p, element->layer);
    element->net = element->tie = 0;
    if (p.asOutline && element->kind == kLineKind) element->kind = kTickedLineRightKind;
    if (p.asOutline && element->kind == kArcKind) element->kind = kTickedArcInKind;
  }
  if (!p.origin || !TakeBackKeys(p, source, h)) AssignMasterReference(h, &g->masterReferenceSerial);
  o = HandleAs<DesignObject>(h);
  NameEntry names[3] = {o->name, o->refDes, o->footprint};
  for (NameEntry& n : names) CopyNameEntry(&n, p.s->labelPool, g->labelPool);
  o = HandleAs<DesignObject>(h);
  o->name = names[0];
  o->refDes = names[1];
  o->footprint = names[2];
  const uint32_t layers = o->elements ? ElementLayerSet(HandleAs<DesignElement>(o->elements), o->elementCount) : 0;
  StoreLayerSet(o->layers, layers);
  StoreLayerSet(g->objectLayerSet, LoadLayerSet(g->objectLayerSet) | layers);
  p.objects[source] = h;
  p.numbers[HandleAs<DesignObject>(source)->number] = number;
  p.added.push_back(h);
  EditState(g)->currentObject = h;
  InvalidateDesignArea(g, OutsetRect(o->bounds, 11));
  return true;
}

void PasteTexts(PasteState& p) {
  DesignRecord* g = p.g;
  if (p.s->textSerialCount + ViewState(g)->textSerialCounter > kTextCounterLimit)
    OptimizeTextRecords(kDesignWindowKind);
  for (const TextRecord* t = p.s->textListHead; t; t = t->next) {
    IdleSpinCursor();
    TextStyle* style = t->style ? InternTextStyle(t->style, g->textStyles) : nullptr;
    if (t->style && !style) continue;
    TextRecord* copy = NewTextRecord(&g->textListHead, &g->textListTail);
    if (!copy) continue;
    copy->stored = t->stored;
    copy->style = style;
    copy->stored.layer = MapLayer(p, copy->stored.layer);
    Str255 string;
    GetTextString(t, p.s->labelPool, string);
    InternTextString(string, copy, g->labelPool);
    OffsetRect(&copy->stored.bounds, p.base.h, p.base.v);
    if (TextFlag(copy, kTextSelected)) SetScrapSelection(g, true);
    // A second reference text (the pad's pin-number form) becomes free text.
    if (copy->stored.pinNode == kTextRefDes && TextFlag(copy, kTextNodeAttrib)) {
      copy->stored.pinNode = kTextFreeDrawing;
      copy->stored.objectIndex = 0;
    }
    ViewState(g)->textSerialCounter += 1;
    if (!TextFlag(copy, kTextNotVisible)) InvalidateDesignArea(g, OutsetRect(copy->stored.bounds, 10));
  }
}

// The scrap's nets as new nets of the design: moved, their layers through the
// map, their links numbered anew from the design's pool, their pins on the
// new objects.
void PasteNets(PasteState& p) {
  DesignRecord* g = p.g;
  ScrapDocument* s = p.s;
  if (!s->netStore) return;
  if (!EnsureNetStore(&g->netStore)) {
    p.failed = true;
    return;
  }
  // A pasted net whose name is taken gets a generated one: the names in use
  // are learnt once (a copy pasted into its own board renames every net).
  std::optional<NetNameIndexKeeping> nameIndex;
  if (gPasteIndexes) nameIndex.emplace();
  std::unordered_set<std::string> names;
  // A cut put back: each piece goes back into the net of its name (the
  // design's, or the first piece of that name pasted), by its index there.
  std::unordered_map<std::string, int32_t>& netNamed = p.netNamed;
  std::unordered_map<int32_t, size_t> rejoinedAt;

  int32_t n = 0;
  void* q = nullptr;
  while (NextUsedElement(g->netStore, &n, &q)) {
    const auto* net = static_cast<const NetRecord*>(q);
    names.emplace(reinterpret_cast<const char*>(net->name + 1), NetNameLength(net));
  }
  n = 0;
  while (!p.failed && NextUsedElement(s->netStore, &n, &q)) {
    IdleSpinCursor();
    NetRecord copy;
    if (!DuplicateNetRecord(static_cast<const NetRecord*>(q), &copy)) {
      p.failed = true;
      break;
    }
    void* slot = nullptr;
    const int32_t index = AddElement(g->netStore, &slot);
    if (index < 1) {
      FreeNetContents(&copy);
      p.failed = true;
      break;
    }
    copy.ownIndex = uint32_t(index);
    copy.absoluteIndex = 0;
    std::memcpy(slot, &copy, sizeof copy);
    gRecordCounts.nets += 1;
    NetRecord* net = GetNet(g->netStore, index);
    OffsetWholeNet(net, p.base);
    int32_t l = 0;
    void* r = nullptr;
    while (net->links && NextUsedElement(net->links, &l, &r)) {
      auto* link = static_cast<LinkRecord*>(r);
      if (p.map) RemapLinkLayers(link);
      link->reference = TakeLinkNumber();
      BitPut(link->flags, kLinkUnnumberedBit, link->reference == 0);
      if (p.origin && link->reference != 0) p.copper.linkNumbers.insert(link->reference);
      InvalidateDesignArea(g, link->bounds);
    }
    int32_t t = 0;
    while (net->ties && NextUsedElement(net->ties, &t, &r)) {
      auto* tie = static_cast<TieRecord*>(r);
      BitClr(tie->viaFlags, kTieMovingBit);
      if (tie->kind != kTiePin) continue;
      auto found = p.objects.find(Handle(tie->object));
      DesignElement* element = found == p.objects.end() ? nullptr : ObjectElement(found->second, int32_t(tie->element));
      if (!element) {
        tie->kind = kTieVia;
        tie->object = tie->element = 0;
        continue;
      }
      tie->object = uint32_t(found->second);
      element->net = index;
      element->tie = t;
    }
    const std::string name(reinterpret_cast<const char*>(net->name + 1), NetNameLength(net));
    bool rejoins = false;
    if (p.origin) {
      BitClr(net->flags, kNetScrapPartBit);
      auto [named, first] = netNamed.try_emplace(name, index);
      rejoins = !first;
      if (rejoins) {
        // Merged into its net afterwards: with no name of its own, its
        // going gives back no number that net holds.
        net->name[0] = 0;
        auto [at, made] = rejoinedAt.try_emplace(named->second, p.rejoined.size());
        if (made) p.rejoined.emplace_back(named->second, std::vector<int32_t>{});
        p.rejoined[at->second].second.push_back(index);
      } else if (p.namedSince.count(name)) {
        // The cut took this net whole and another has taken its name
        // since: the piece comes back under a name of its own.
        AssignNetNumberName(net, false);
        net = GetNet(g->netStore, index);
        ComputeNetBoundsOf(net);
      } else {
        ReserveNetNumber(net);
        NoteNetNamed(g->netStore, index);
      }
    } else if (names.count(name) || BitTst(net->flags, kNetScrapPartBit)) {
      BitClr(net->flags, kNetScrapPartBit);
      AssignNetNumberName(net, false);
      net = GetNet(g->netStore, index);
      ComputeNetBoundsOf(net);
    } else {
      ReserveNetNumber(net);
      NoteNetNamed(g->netStore, index);
    }
    ComputeNetLayers(net);
    StoreLayerSet(g->netLayerSet, LoadLayerSet(g->netLayerSet) | LoadLayerSet(net->layers));
    if (rejoins) continue;
    p.nets.push_back(index);
    names.emplace(reinterpret_cast<const char*>(net->name + 1), NetNameLength(net));
  }
}

// A paste that puts a cut back learns the design's nets by name first.
void LearnNetNames(PasteState& p) {
  int32_t n = 0;
  void* q = nullptr;
  while (p.g->netStore && NextUsedElement(p.g->netStore, &n, &q)) {
    const auto* net = static_cast<const NetRecord*>(q);
    std::string name(reinterpret_cast<const char*>(net->name + 1), NetNameLength(net));
    // A net of the name of one the cut took whole came since: it is another.
    if (p.origin->netsTaken.count(name))
      p.namedSince.insert(std::move(name));
    else
      p.netNamed.emplace(std::move(name), n);
  }
}

// A paste that puts a cut back: the pins of the cut devices that lay outside
// the cut's selection, whose ties the copy did not hold, go back on the nets
// they left (made anew when gone).
void PutBackPinsOutside(PasteState& p) {
  DesignRecord* g = p.g;
  if (p.origin->pinsOutside.empty()) return;
  if (!EnsureNetStore(&g->netStore)) return;
  for (const CutOrigin::Pin& pin : p.origin->pinsOutside) {
    auto object = p.objects.find(pin.object);
    DesignElement* element = object == p.objects.end() ? nullptr : ObjectElement(object->second, pin.element);
    if (!element || element->net) continue;
    auto [named, made] = p.netNamed.try_emplace(pin.net, 0);
    if (made) {
      NetRecord* net = NewNet(g->netStore);
      if (!net) {
        p.netNamed.erase(named);
        continue;
      }
      named->second = int32_t(net->ownIndex);
      std::memcpy(net->name + 1, pin.net.data(), pin.net.size());
      net->name[0] = uint8_t(pin.net.size());
      // Another net bears the name now: this one takes a name of its own.
      if (p.namedSince.count(pin.net))
        AssignNetNumberName(net, false);
      else
        ReserveNetNumber(net);
    }
    NetRecord* net = GetNet(g->netStore, named->second);
    const int32_t tie = NewNetTie(net, element->point);
    TieRecord* t = GetNetTie(tie, net);
    if (!t) continue;
    t->kind = kTiePin;
    t->object = uint32_t(object->second);
    t->element = uint32_t(pin.element);
    element = ObjectElement(object->second, pin.element);
    element->net = named->second;
    element->tie = tie;
    p.pinsPutBack.emplace_back(named->second, element->point);
  }
}

// A paste that puts a cut back: each piece pasted of a net the design holds
// (or of which an earlier piece was pasted) is merged into it, and every net
// it touched is settled: what the pasted copper meets joins it, rat lines
// lie where the copper does not join, and each net keeps its pins.
void RejoinPastedNets(PasteState& p) {
  DesignRecord* g = p.g;
  for (Handle h : p.added) p.copper.objects.insert(uint32_t(h));
  // Each net to settle, with the area of what was pasted into it (a net
  // pasted whole is checked whole: an empty area).
  std::vector<std::pair<int32_t, Rect>> settle;
  std::unordered_map<int32_t, size_t> listed;
  auto note = [&](int32_t net, const Rect& area) {
    auto [at, made] = listed.try_emplace(net, settle.size());
    Rect& noted = made ? settle.emplace_back(net, area).second : settle[at->second].second;
    if (!made && !EmptyRect(&noted)) noted = EmptyRect(&area) ? area : UnionBounds(noted, area);
  };
  for (int32_t index : p.nets) note(index, kZeroRect);
  for (const auto& [net, at] : p.pinsPutBack) note(net, Rect{at.v, at.h, int16_t(at.v + 1), int16_t(at.h + 1)});
  for (auto& [target, pieces] : p.rejoined) {
    // One run per net: each merge appends only what it absorbs.
    NetMergeRun run;
    int32_t into = target;
    Rect area = kEmptyBounds;
    // The net keeps its name, whatever a merge makes of names (a "?" name
    // gives way to the other's; the pieces have none).
    unsigned char name[sizeof NetRecord::name];
    std::memcpy(name, GetNet(g->netStore, target)->name, sizeof name);
    for (int32_t piece : pieces) {
      IdleSpinCursor();
      const Rect bounds = GetNet(g->netStore, piece)->bounds;
      int32_t first = 0, base = 0;
      if (!MergeNets(g->netStore, into, piece, false, &first, &base)) {
        // Out of memory: kept as a net of its own, as a copy's piece is,
        // and the paste says it was not whole.
        p.failed = true;
        if (NetRecord* net = GetNet(g->netStore, piece)) {
          AssignNetNumberName(net, false);
          note(piece, kZeroRect);
        }
        continue;
      }
      area = UnionBounds(area, OutsetRect(bounds, 1));
      // A net without ties gives way to the piece.
      if (!GetNet(g->netStore, into)) into = piece;
      std::memcpy(GetNet(g->netStore, into)->name, name, sizeof name);
    }
    note(into, area.top <= area.bottom ? area : kZeroRect);
  }
  const int16_t ratsLayer = FindLayerSlot(g->layerAttributes, kRatsNestLayerType, 1);
  for (const auto& [index, area] : settle) {
    IdleSpinCursor();
    if (GetNet(g->netStore, index)) SettleNetAfterPasteBack(g->netStore, index, p.copper, area, ratsLayer);
  }
}

// The reference texts of the design's devices (pinNode -1, shown or hidden,
// without NODEATTRIB, which marks the pad's pin-number form) by their owners'
// numbers, each owner's in list order: learnt from one walk of the texts, or
// (the indexes off) from a walk of them all for each owner asked.
class ReferenceTexts {
 public:
  explicit ReferenceTexts(DesignRecord* g) : g_(g) {
    if (!gPasteIndexes) return;
    for (TextRecord* t = g->textListHead; t; t = t->next) {
      ++gRelabelTextsWalked;
      Add(t);
    }
  }
  std::vector<TextRecord*> Of(int16_t number) {
    if (gPasteIndexes) {
      auto found = owners_.find(number);
      if (found == owners_.end()) return {};
      gRelabelTextsWalked += found->second.size();
      return found->second;
    }
    std::vector<TextRecord*> texts;
    for (TextRecord* t = g_->textListHead; t; t = t->next) {
      ++gRelabelTextsWalked;
      if (IsReferenceText(t) && t->stored.objectIndex == number) texts.push_back(t);
    }
    return texts;
  }
  // A text appended to the design's list.
  void Add(TextRecord* t) {
    if (gPasteIndexes && IsReferenceText(t)) owners_[t->stored.objectIndex].push_back(t);
  }

 private:
  static bool IsReferenceText(const TextRecord* t) {
    return t->stored.pinNode == kTextRefDes && !TextFlag(t, kTextNodeAttrib);
  }
  DesignRecord* g_;
  std::unordered_map<int16_t, std::vector<TextRecord*>> owners_;
};

// A device whose reference designator an earlier device has takes "#" and
// its number, shown by its visible reference text, or by a new hidden one
// above its top-left corner.
void RelabelPastedObjects(PasteState& p) {
  DesignRecord* g = p.g;
  ReferenceTexts shownBy(g);
  std::unordered_set<std::string> earlier;
  std::unordered_set<Handle> pasted(p.added.begin(), p.added.end());
  for (Handle h = g->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
    auto* o = HandleAs<DesignObject>(h);
    Str255 reference;
    GetNameEntryPString(o->refDes, g->labelPool, reference);
    const std::string key = UpperAscii(PStrToString(reference));
    if (!pasted.count(h) || BitTst(o->flags, 3) || !earlier.count(key)) {
      earlier.insert(key);
      continue;
    }
    const std::string label = "#" + std::to_string(o->number);
    Str255 text;
    text[0] = uint8_t(label.size());
    std::memcpy(text + 1, label.data(), label.size());
    InternNameEntry(text, &HandleAs<DesignObject>(h)->refDes, g->labelPool);
    o = HandleAs<DesignObject>(h);
    bool shown = false;
    for (TextRecord* t : shownBy.Of(o->number)) {
      UpdateTextRecord(t, g->labelPool, kKeepTextPoint, text);
      shown = true;
    }
    if (!shown) {
      TextRecord* t = NewTextRecord(&g->textListHead, &g->textListTail);
      if (!t) continue;
      InternTextString(text, t, g->labelPool);
      t->style = g->defaultStyle;
      t->stored.pinNode = kTextRefDes;
      t->stored.objectIndex = o->number;
      t->stored.layer = DrawFields(g)->currentLayer;
      SetTextFlag(t, kTextNotVisible, true);
      ComputeTextBounds(t, g->labelPool);
      const Rect b = t->stored.bounds;
      OffsetRect(&t->stored.bounds, int16_t(o->bounds.left - 2 - b.right), int16_t(o->bounds.top - 2 - b.bottom));
      shownBy.Add(t);
    }
  }
}

void PasteIntoDesign(PasteState& p) {
  DesignRecord* g = p.g;
  ScrapDocument* s = p.s;
  // Every pasted object's three names, every text and every new reference
  // is interned into the design's label pool: through its index, not a
  // search of all the pool's bytes for each (a whole board pasted back after
  // a cut grew with the square of the board).
  StringPoolIndexing indexing;
  // Every pasted trace takes a number: each search goes on from the last
  // number taken, not from 1.
  std::optional<LinkNumberRun> numbers;
  if (gPasteIndexes) numbers.emplace();
  for (Handle h = s->objectListHead; IsValidHandle(h) && !p.failed; h = HandleAs<DesignObject>(h)->next) {
    IdleSpinCursor();
    SetScrapSelection(g, true);
    if (!PasteObject(p, h)) p.failed = true;
  }
  PasteTexts(p);
  if (p.origin) LearnNetNames(p);
  if (!p.failed) PasteNets(p);
  // The texts of the new objects take their numbers.
  for (TextRecord* t = g->textListHead; t; t = t->next) {
    if (t->stored.objectIndex >= 0) continue;
    auto found = p.numbers.find(t->stored.objectIndex);
    if (found != p.numbers.end()) t->stored.objectIndex = found->second;
  }
  if (p.origin) {
    if (!p.failed) PutBackPinsOutside(p);
    RejoinPastedNets(p);
  } else {
    // The new nets as the design's rules have them (a net with one pin and
    // traces is a fragment); a rat line to a pin not copied along ends
    // nowhere and goes first.
    for (int32_t index : p.nets)
      if (NetRecord* net = GetNet(g->netStore, index)) {
        DropLooseRatLines(net);
        CheckNet(&net, false, false, false, kZeroRect);
      }
  }
  if (gDesignDefaults && gDesignDefaults->relabelAfterPaste) RelabelPastedObjects(p);
  // Texts whose object did not come along become visible free texts.
  for (TextRecord* t = g->textListHead; t; t = t->next) {
    if (t->stored.objectIndex >= 0) continue;
    t->stored.objectIndex = 0;
    t->stored.pinNode = kTextFreeDrawing;
    SetTextFlag(t, kTextNotVisible, false);
  }
  DesignEditState* edit = EditState(g);
  Rect bounds = s->bounds;
  if (bounds.top <= bounds.bottom) OffsetRect(&bounds, p.base.h, p.base.v);
  Rect frame = s->frame;
  if (frame.top <= frame.bottom) OffsetRect(&frame, p.base.h, p.base.v);
  EditFields(g)->selectionBounds = bounds;
  edit->selectionFrame = frame;
  edit->bandBounds = bounds;
  edit->selectedCount = s->selectedCount;
  edit->framePhase = s->framePhase;
  std::memcpy(edit->framePattern, s->framePattern, 8);
  if (s->frameShown || s->selectedCount != 0) {
    edit->selectionFrameShown = 1;
    edit->framePhase = 1;
    std::memcpy(edit->framePattern, kGray, 8);
    DrawSelectionFrame(g, false);
  } else {
    edit->selectionFrameShown = 0;
    edit->framePhase = 0;
  }
  RebuildTextLayerSet();
  StoreLayerSet(g->visibleLayers, LoadLayerSet(g->visibleLayers) | s->layerSet);
}

}  // namespace

void SetPasteIndexesEnabled(bool enabled) { gPasteIndexes = enabled; }

uint64_t RelabelTextRecordsWalked() { return gRelabelTextsWalked; }

void CopyNameEntry(NameEntry* entry, StringPool from, StringPool to) {
  if (entry->length == 0) return;
  Str255 name;
  GetNameEntryPString(*entry, from, name);
  InternNameEntry(name, entry, to);
}

Point NextPasteBase(ScrapDocument* s) {
  const bool firstAfterCut = BitTst(s->scrapFlags, kScrapWasCut) && !BitTst(s->scrapFlags, kScrapPasted);
  if (!s->clickedSinceCopy && !firstAfterCut) {
    // A step past the last coordinate stops there (it would come round to
    // the far negative side): the paste then finds that it does not fit.
    s->referencePoint.v = int16_t(std::min<int32_t>(s->referencePoint.v + kPasteStep, INT16_MAX));
    s->referencePoint.h = int16_t(std::min<int32_t>(s->referencePoint.h + kPasteStep, INT16_MAX));
  }
  s->clickedSinceCopy = 0;
  Point base = s->referencePoint;
  SnapToGrid(&base, false);
  return base;
}

bool ScrapFitsAt(const ScrapDocument* s, Point base) {
  // Where the contents reach from the origin: the selection copied, and
  // every object, text and net (a cut takes copper beyond the selection).
  int32_t top = INT32_MAX, left = INT32_MAX, bottom = INT32_MIN, right = INT32_MIN;
  auto reach = [&](const Rect& r) {
    if (r.top > r.bottom || r.left > r.right) return;
    top = std::min<int32_t>(top, r.top);
    left = std::min<int32_t>(left, r.left);
    bottom = std::max<int32_t>(bottom, r.bottom);
    right = std::max<int32_t>(right, r.right);
  };
  reach(s->bounds);
  if (s->hasTrace) reach(s->copiedTrace.bounds);
  for (Handle h = s->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next)
    reach(HandleAs<DesignObject>(h)->bounds);
  for (const TextRecord* t = s->textListHead; t; t = t->next) reach(t->stored.bounds);
  int32_t n = 0;
  void* q = nullptr;
  while (s->netStore && NextUsedElement(s->netStore, &n, &q)) reach(static_cast<const NetRecord*>(q)->bounds);
  if (top > bottom) return true;
  return top + base.v >= -INT16_MAX && left + base.h >= -INT16_MAX && bottom + base.v <= INT16_MAX &&
         right + base.h <= INT16_MAX;
}

bool ScrapHoldsNothing(const ScrapDocument* s) {
  return !s || (!s->hasTrace && !s->objectListHead && !s->textListHead && !s->netStore);
}

void PasteBoardScrap(int16_t windowKind, bool remapLayers, bool asOutline) {
  if (windowKind == kFootprintWindowKind) {
    // Outlines are a design's: in the editor that paste is a plain one.
    if (gBoardEditingHooks.pasteIntoEditor) gBoardEditingHooks.pasteIntoEditor(remapLayers);
    return;
  }
  DesignRecord* g = gCurrentDesign;
  ScrapDocument* s = ScrapOf(gScrapDocument);
  if (windowKind != kDesignWindowKind || !g || ScrapHoldsNothing(s)) return;
  int16_t* map = ToolState(g)->layerRemap;
  InitLayerOrderIdentity(map);
  const Point base = NextPasteBase(s);
  if (BitTst(s->scrapFlags, kScrapPastedIntoEditor)) {
    ShowErrorAlert(kEditorOnlyPasteMessage);
    return;
  }
  // Coordinates past the last one would come round to the far side, the
  // pasted copper torn across the design.
  if (!ScrapFitsAt(s, base)) {
    ShowErrorAlert(kPasteBeyondEdgeMessage);
    return;
  }
  if (!g->labelPool && !(g->labelPool = NewStringPool(nullptr, 1024))) {
    ShowErrorAlert(kPasteFailedMessage);
    return;
  }
  ViewState(g)->zoomToolActive = 0;
  MarkDesignChanged();
  const bool remap = remapLayers && !asOutline;
  if (remap) RemapPasteLayers(s->layerOrder, g->layerAttributes, 0xFFFFFFFFu, map);
  ResetDesignEditState();
  BitSet(s->scrapFlags, kScrapPasted);
  EditState(g)->currentObject = 0;
  PasteState p{g, s, base, remap ? map : nullptr, asOutline};
  if (s->hasTrace) {
    PasteTracePath(g, s, base, remap ? map : nullptr);
    return;
  }
  p.origin = TakeCutOrigin(s, g);
  PasteIntoDesign(p);
  if (p.failed) ShowErrorAlert(kPasteFailedMessage);
}

void scrap_internal::PasteTracePath(DesignRecord* g, ScrapDocument* s, Point base, const int16_t* map) {
  LinkRecord trace = s->copiedTrace;
  trace.corners = 0;
  if (IsValidHandle(s->copiedTrace.corners) && !(trace.corners = HandToHand(s->copiedTrace.corners))) {
    ShowErrorAlert(kPasteFailedMessage);
    return;
  }
  OffsetLink(&trace, base, false);
  if (trace.startPoint.v != base.v || trace.startPoint.h != base.h) ReverseLink(&trace);
  if (map) RemapLinkLayers(&trace);
  const TracePaste result = PasteTraceTemplate(g, trace);
  if (trace.corners) DisposeHandle(trace.corners);
  if (result == TracePaste::failed)
    ShowErrorAlert(kPasteFailedMessage);
  else if (result == TracePaste::noStart)
    ShowErrorAlert(std::to_string(base.h) + "H " + std::to_string(base.v) +
                   "V :  This is not a valid start point for the trace! Operation can not be "
                   "completed.");
}
