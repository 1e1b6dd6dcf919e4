#include <algorithm>
#include <cstring>
#include <numeric>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetCheck.h"
#include "board/database/connectivity/NetIndex.h"
#include "board/database/connectivity/NetMerge.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/records/BoardPredicates.h"
#include "board/database/records/MasterReferenceTable.h"
#include "board/database/records/ShellHooks.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/scrap/Scrap.h"
#include "board/editing/scrap/ScrapInternal.h"
#include "board/editing/selection/MoveSelection.h"
#include "board/editing/state/EditingState.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/BitStrings.h"
#include "platform/core/BitArrays.h"

using namespace scrap_internal;

namespace {

constexpr uint8_t kGray[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};

bool Contains(const Rect& r, Point p) { return p.h >= r.left && p.h <= r.right && p.v >= r.top && p.v <= r.bottom; }

bool ObjectSelected(Handle object) { return IsValidHandle(object) && BitTst(HandleAs<DesignObject>(object)->flags, 0); }

// The link ends on the ties (listed in slot order) are taken off them (each
// tie loses its connections); a link left with neither end tied is removed
// with its corners. One walk of the links does it: the links go in the order
// in which taking the ties off one after the other, each with a walk of the
// links, left them untied (by the tie that did, then by slot; one without a
// tied end goes with the first tie), so that the store's free slots come out
// as they did.
void DetachLinksFromTies(NetRecord* net, const std::vector<int32_t>& ties) {
  if (!net->links || ties.empty()) return;
  // Each listed tie's place in the list, from 1 (0: not listed).
  std::vector<int32_t> place;
  for (size_t k = 0; k < ties.size(); ++k) {
    if (place.size() <= size_t(ties[k])) place.resize(size_t(ties[k]) + 1, 0);
    place[size_t(ties[k])] = int32_t(k) + 1;
  }
  auto placeOf = [&](uint32_t tie) { return tie >= 1 && tie < place.size() ? place[tie] : 0; };
  auto untie = [&](uint32_t tie, int ends) {
    if (TieRecord* t = GetNetTie(int32_t(tie), net))
      t->connectionCount = int16_t(std::max(0, t->connectionCount - ends));
  };
  std::vector<std::pair<int32_t, int32_t>> removed;  // (place of the tie that untied it, link)
  CountNetRecordsWalked(net->links);
  int32_t l = 0;
  void* p = nullptr;
  while (NextUsedElement(net->links, &l, &p)) {
    auto* link = static_cast<LinkRecord*>(p);
    // The record is packed: its ends are reached by name, never by address.
    const uint32_t start = link->startTie, end = link->endTie;
    const int32_t atStart = placeOf(start), atEnd = placeOf(end);
    if (atStart && start == end) {
      untie(start, 2);
    } else {
      if (atStart) untie(start, 1);
      if (atEnd) untie(end, 1);
    }
    if (atStart) link->startTie = 0;
    if (atEnd) link->endTie = 0;
    if (link->startTie != 0 || link->endTie != 0) continue;
    const int32_t by = std::max({start ? atStart : 1, end ? atEnd : 1});
    removed.emplace_back(by, l);
  }
  std::stable_sort(removed.begin(), removed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [by, index] : removed) {
    auto* link = static_cast<LinkRecord*>(ElementPointer(net->links, index));
    if (link->corners) DisposeHandle(link->corners);
    link->corners = 0;
    CountRecordsOut(&DesignRecordCounts::links);
    DeleteElement(net->links, index);
  }
}

void MakeVia(TieRecord* tie) {
  tie->kind = kTieVia;
  tie->object = 0;
  tie->element = 0;
}

// The ties outside the selection that a cut of the selected objects leaves
// joined to no pin, by tie (1 for such a tie), the net's ties marked as
// inside or outside the selection: the check after the cut takes them with
// their traces, and a net left with no pin goes whole. Of what the cut
// leaves, a tie inside goes with its traces (removeTraces) or stays as a via
// that keeps them and loses its rat lines, and a selected object's pin
// becomes a via that loses its rat lines; each group of copper left that
// reaches no pin left (one outside, not a selected object's) is stranded.
std::vector<uint8_t> StrandedTies(const NetRecord* net, bool removeTraces) {
  int32_t most = 0, t = 0;
  void* q = nullptr;
  // Four walks of the ties and one of the links.
  for (int k = 0; k < 4; ++k) CountNetRecordsWalked(net->ties);
  CountNetRecordsWalked(net->links);
  while (NextUsedElement(net->ties, &t, nullptr)) most = t;
  const size_t n = size_t(most) + 1;
  std::vector<uint8_t> inside(n, 0), cutPin(n, 0), stays(n, 0), pinned(n, 0), stranded(n, 0);
  t = 0;
  while (NextUsedElement(net->ties, &t, &q)) {
    const auto* tie = static_cast<const TieRecord*>(q);
    inside[size_t(t)] = BitTst(tie->viaFlags, kTieMovingBit) ? 1 : 0;
    if (tie->kind != kTiePin) continue;
    const bool selected = ObjectSelected(Handle(tie->object));
    cutPin[size_t(t)] = selected;
    stays[size_t(t)] = !selected && !inside[size_t(t)];
  }
  std::vector<int32_t> parent(n);
  std::iota(parent.begin(), parent.end(), 0);
  auto root = [&](int32_t x) {
    while (parent[size_t(x)] != x) x = parent[size_t(x)] = parent[size_t(parent[size_t(x)])];
    return x;
  };
  int32_t l = 0;
  while (net->links && NextUsedElement(net->links, &l, &q)) {
    const auto* link = static_cast<const LinkRecord*>(q);
    const int32_t a = int32_t(link->startTie), b = int32_t(link->endTie);
    if (a < 1 || b < 1 || a > most || b > most || !GetNetTie(a, net) || !GetNetTie(b, net)) continue;
    const bool atInside = inside[size_t(a)] || inside[size_t(b)];
    if (removeTraces && atInside) continue;
    if (LinkWorkMarked(link) && (atInside || cutPin[size_t(a)] || cutPin[size_t(b)])) continue;
    parent[size_t(root(a))] = root(b);
  }
  t = 0;
  while (NextUsedElement(net->ties, &t, nullptr))
    if (stays[size_t(t)]) pinned[size_t(root(t))] = 1;
  t = 0;
  while (NextUsedElement(net->ties, &t, nullptr)) stranded[size_t(t)] = !inside[size_t(t)] && !pinned[size_t(root(t))];
  return stranded;
}

// Copies the nets that have a pin tie of a selected object into the scrap
// (each tie marked as inside or outside the selection bounds first): in the
// copy, pins of objects not copied and every tie outside the selection become
// vias, the latter without the trace ends on them; the copy is moved by
// minus the origin. Pin ties then name the scrap's objects. With
// takeStranded (a Cut, whose scrap a Paste may put back) the ties outside
// that the cut leaves joined to no pin count as inside: what the check
// after the cut takes of the design (vias, and traces that joined only the
// selected pins; a net left with no pin goes whole) the scrap keeps, joined
// to the selected pins' copper. False when memory ran out.
bool CopyNets(DesignRecord* g, ScrapDocument* s, Point origin, bool boundsTest, bool takeStranded,
              const std::unordered_map<Handle, Handle>& copied, std::vector<int32_t>* sourceNets) {
  if (!g->netStore) return true;
  const Rect area = EditFields(g)->selectionBounds;
  const bool removeTraces = EditState(g)->cutRemovesTraces != 0;
  const Point back{int16_t(-origin.v), int16_t(-origin.h)};
  int32_t n = 0;
  void* p = nullptr;
  std::vector<int32_t> nets;
  while (NextUsedElement(g->netStore, &n, &p)) nets.push_back(n);
  for (int32_t index : nets) {
    IdleSpinCursor();
    NetRecord* net = GetNet(g->netStore, index);
    if (!net || !net->ties) continue;
    if (boundsTest && !RectsMeet(net->bounds, area)) continue;
    bool hasSelectedPin = false;
    int32_t t = 0;
    void* q = nullptr;
    while (NextUsedElement(net->ties, &t, &q)) {
      auto* tie = static_cast<TieRecord*>(q);
      BitPut(tie->viaFlags, kTieMovingBit, Contains(area, tie->point));
      if (tie->kind == kTiePin && ObjectSelected(Handle(tie->object))) hasSelectedPin = true;
    }
    if (!hasSelectedPin) continue;
    const std::vector<uint8_t> stranded = takeStranded ? StrandedTies(net, removeTraces) : std::vector<uint8_t>{};
    if (!EnsureNetStore(&s->netStore)) return false;
    LockElementArray(g->netStore);
    NetRecord copy;
    const bool duplicated = DuplicateNetRecord(GetNet(g->netStore, index), &copy);
    UnlockElementArray(g->netStore);
    if (!duplicated) return false;
    void* slot = nullptr;
    const int32_t at = AddElement(s->netStore, &slot);
    if (at < 1) {
      FreeNetContents(&copy);
      return false;
    }
    copy.ownIndex = uint32_t(at);
    std::memcpy(slot, &copy, sizeof copy);
    gRecordCounts.nets += 1;
    sourceNets->resize(size_t(at) + 1, 0);
    (*sourceNets)[size_t(at)] = index;
    NetRecord* c = GetNet(s->netStore, at);
    std::vector<int32_t> outside;
    t = 0;
    while (NextUsedElement(c->ties, &t, &q)) {
      auto* tie = static_cast<TieRecord*>(q);
      if (tie->kind == kTiePin) {
        auto found = copied.find(Handle(tie->object));
        if (found == copied.end())
          MakeVia(tie);
        else
          tie->object = uint32_t(found->second);
      }
      if (!BitTst(tie->viaFlags, kTieMovingBit) && !(size_t(t) < stranded.size() && stranded[size_t(t)]))
        outside.push_back(t);
    }
    DetachLinksFromTies(c, outside);
    for (int32_t o : outside) MakeVia(GetNetTie(o, c));
    // The links of the copy hold no number of the design's pool.
    int32_t l = 0;
    while (c->links && NextUsedElement(c->links, &l, &q)) {
      auto* link = static_cast<LinkRecord*>(q);
      BitSet(link->flags, kLinkUnnumberedBit);
    }
    OffsetWholeNet(c, back);
  }
  return true;
}

// Every layered element of the scrap's objects names the scrap net and tie
// that pin it, and nothing else.
void PointPinsAtScrapNets(ScrapDocument* s) {
  for (Handle h = s->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
    auto* o = HandleAs<DesignObject>(h);
    for (int32_t e = 1; e <= o->elementCount; ++e)
      if (DesignElement* element = ObjectElement(h, e)) element->net = element->tie = 0;
  }
  if (!s->netStore) return;
  int32_t n = 0;
  void* p = nullptr;
  while (NextUsedElement(s->netStore, &n, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    int32_t t = 0;
    void* q = nullptr;
    while (net->ties && NextUsedElement(net->ties, &t, &q)) {
      auto* tie = static_cast<TieRecord*>(q);
      if (tie->kind != kTiePin) continue;
      DesignElement* element = ObjectElement(Handle(tie->object), int32_t(tie->element));
      if (element && IsElementLayered(element->kind)) {
        element->net = n;
        element->tie = t;
      }
    }
  }
}

// Each scrap net checked alone, or split into one net per connected group.
void CheckScrapNets(ScrapDocument* s) {
  if (!s->netStore) return;
  const ElementArray saved = gScrapNetStore;
  gScrapNetStore = s->netStore;
  std::vector<int32_t> nets;
  int32_t n = 0;
  while (NextUsedElement(s->netStore, &n, nullptr)) nets.push_back(n);
  for (int32_t index : nets) SplitNetIntoGroups(s->netStore, index, true);
  gScrapNetStore = saved;
}

// Copies a text into the scrap, moved by minus the origin, with its style in
// the scrap's list. The scrap's pool is a copy of the design's, so its token
// stands. False when memory is short.
bool CopyTextIntoScrap(ScrapDocument* s, const TextRecord* text, Point back) {
  TextStyle* style = nullptr;
  if (text->style) {
    style = InternTextStyle(text->style, s->textStyles);
    if (!style) return false;
  }
  TextRecord* copy = NewTextRecord(&s->textListHead, &s->textListTail);
  if (!copy) return false;
  copy->stored = text->stored;
  copy->style = style;
  OffsetRect(&copy->stored.bounds, back.h, back.v);
  return true;
}

// The texts that go with a copy: selected free texts, the texts of copied
// objects, selected net-name texts (Copy then clears their selection).
std::vector<TextRecord*> TextsToCopy(DesignRecord* g, ScrapDocument* s) {
  std::vector<TextRecord*> texts;
  for (TextRecord* t = g->textListHead; t; t = t->next) {
    const int16_t type = t->stored.pinNode;
    const bool selected = TextFlag(t, kTextSelected);
    if ((type == kTextFreeDrawing && selected) || (type == kTextNetName && selected) ||
        (t->stored.objectIndex > 0 && type != kTextFreeDrawing && type != kTextNetName &&
         BitArrayTest(s->copiedObjectNumbers, t->stored.objectIndex - 1)))
      texts.push_back(t);
  }
  return texts;
}

// Copy's step 3: the origin, the reference point, the bounds and the
// source's layer order.
Point BeginCopy(DesignRecord* g, ScrapDocument* s) {
  Point origin{EditFields(g)->selectionBounds.top, EditFields(g)->selectionBounds.left};
  if (EditFields(g)->selectionBounds.top > EditFields(g)->selectionBounds.bottom) origin = kZeroPoint;
  SnapToGrid(&origin, false);
  s->referencePoint = origin;
  s->bounds = EditFields(g)->selectionBounds;
  if (s->bounds.top <= s->bounds.bottom) OffsetRect(&s->bounds, int16_t(-origin.h), int16_t(-origin.v));
  s->hideThermalRats = g->hideThermalRats;
  std::memcpy(s->layerOrder, g->layerAttributes, sizeof s->layerOrder);
  return origin;
}

// Copy's step 4: the design's current trace, anchored at its left end.
bool CopyCurrentTrace(DesignRecord* g, ScrapDocument* s) {
  NetRecord* net = nullptr;
  LinkRecord* link = nullptr;
  if (NetState(g)->currentLink <= 0 || !GetCurrentNetTie(g, &net, &link) || !net || !link) return false;
  EditState(g)->traceInProgress = 0;
  MarkDesignChanged();
  s->layerSet |= LayerBit(link->end.layer);
  s->copiedTrace = *link;
  s->copiedTrace.corners = 0;
  if (IsValidHandle(link->corners)) {
    s->copiedTrace.corners = HandToHand(link->corners);
    if (!s->copiedTrace.corners) {
      s->copiedTrace = LinkRecord{};
      return true;  // failed: the caller sees no trace
    }
  }
  const Point a = s->copiedTrace.startPoint, b = s->copiedTrace.endPoint;
  const Point anchor = (a.h < b.h || (a.h == b.h && a.v <= b.v)) ? a : b;
  OffsetLink(&s->copiedTrace, Point{int16_t(-anchor.v), int16_t(-anchor.h)}, false);
  s->copiedTrace.startTie = s->copiedTrace.endTie = 0;
  s->hasTrace = 1;
  return true;
}

}  // namespace

// ---- Building the copy -------------------------------------------------------------------

namespace scrap_internal {

Handle CopyObjectInto(Handle source, Handle* head, Handle* tail, Point delta) {
  const auto* s = HandleAs<DesignObject>(source);
  Handle elements = 0;
  if (IsValidHandle(s->elements) && s->elementCount > 0) {
    elements = HandToHand(s->elements);
    if (!elements) return 0;
  }
  Handle copy = NewObjectHeader(head, tail);
  if (!copy) {
    if (elements) DisposeHandle(elements);
    return 0;
  }
  auto* c = HandleAs<DesignObject>(copy);
  s = HandleAs<DesignObject>(source);
  const Handle next = c->next;
  std::memcpy(c, s, sizeof(DesignObject));
  c->next = next;
  c->elements = elements;
  if (!elements) c->elementCount = 0;
  c->clipReference = int32_t(source);
  OffsetObjectAndElements(copy, delta);
  return copy;
}

bool EnsureNetStore(ElementArray* store) {
  if (*store) return true;
  *store = NewElementArray(nullptr, kNetRecordSize, 0, 0);
  if (!*store) return false;
  if (!NewNet(*store)) {
    DisposeElementArray(*store);
    *store = 0;
    return false;
  }
  return true;
}

bool RectsMeet(const Rect& a, const Rect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

CopyResult BuildScrapCopy(DesignRecord* g, ScrapDocument* s, bool withNets, bool forCut, bool pasteBack) {
  CopyResult result;
  FreeScrapContentsOf(s);
  s->clickedSinceCopy = 0;
  BitClr(s->scrapFlags, kScrapPastedIntoEditor);
  if (!g->labelPool && !(g->labelPool = NewStringPool(nullptr, 1024))) {
    ShowErrorAlert(kScrapNoMemoryMessage);
    return result;
  }
  const Point origin = BeginCopy(g, s);
  const uint8_t savedSnap = g->snapToGridFlag;
  g->snapToGridFlag = 0;
  result.origin = origin;
  DesignNetState* nets = NetState(g);
  if (nets->currentLink > 0 && nets->currentNet > 0 && CopyCurrentTrace(g, s)) {
    g->snapToGridFlag = savedSnap;
    result.trace = true;
    result.ok = s->hasTrace != 0;
    return result;
  }
  s->hasTrace = 0;
  BitClr(s->scrapFlags, kScrapFromFootprintEditor);
  BitClr(s->scrapFlags, kScrapWasCut);
  s->sourceWindow = g;
  s->labelPool = HandToHand(g->labelPool);
  s->textSerialCount = int16_t(ViewState(g)->textSerialCounter);
  bool ok = s->labelPool != 0 && s->textStyles != nullptr;
  const Point back{int16_t(-origin.v), int16_t(-origin.h)};
  std::unordered_map<Handle, Handle> copied;
  for (Handle h = g->objectListHead; ok && IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
    IdleSpinCursor();
    if (!ObjectSelected(h)) continue;
    Handle copy = CopyObjectInto(h, &s->objectListHead, &s->objectListTail, back);
    if (!copy) {
      ok = false;
      break;
    }
    copied[h] = copy;
    result.objects.push_back(h);
    ok = BitArraySet(s->copiedObjectNumbers, HandleAs<DesignObject>(h)->number - 1) ||
         HandleAs<DesignObject>(h)->number < 1;
  }
  if (ok && (forCut || withNets || EditState(g)->selectedCount >= 2)) {
    ok = CopyNets(g, s, origin, !forCut, forCut && pasteBack, copied, &result.sourceNets);
    if (ok) {
      PointPinsAtScrapNets(s);
      CheckScrapNets(s);
    }
  }
  // Copied pins refer to each other inside the scrap only.
  if (ok) {
    PointPinsAtScrapNets(s);
    ClearStalePinReferences(s->objectListHead, s->netStore);
  }
  if (ok) {
    for (TextRecord* t : TextsToCopy(g, s)) {
      IdleSpinCursor();
      if (!CopyTextIntoScrap(s, t, back)) {
        ok = false;
        break;
      }
      result.texts.push_back(t);
    }
  }
  g->snapToGridFlag = savedSnap;
  if (!ok) {
    ShowErrorAlert(kScrapNoMemoryMessage);
    FreeScrapContentsOf(s);
    return result;
  }
  // What Paste must renumber: object numbers, owners of texts, link numbers.
  for (Handle h = s->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
    auto* o = HandleAs<DesignObject>(h);
    o->number = int16_t(-o->number);
  }
  for (TextRecord* t = s->textListHead; t; t = t->next)
    if (t->stored.pinNode != kTextFreeDrawing && t->stored.pinNode != kTextNetName)
      t->stored.objectIndex = int16_t(-t->stored.objectIndex);
  int32_t n = 0;
  void* p = nullptr;
  while (s->netStore && NextUsedElement(s->netStore, &n, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    int32_t l = 0;
    void* q = nullptr;
    while (net->links && NextUsedElement(net->links, &l, &q)) {
      auto* link = static_cast<LinkRecord*>(q);
      link->reference = int16_t(-link->reference);
    }
  }
  DesignEditState* edit = EditState(g);
  s->selectedCount = edit->selectedCount;
  s->frameShown = edit->selectionFrameShown;
  s->framePhase = edit->framePhase;
  std::memcpy(s->framePattern, edit->framePattern, 8);
  s->layerSet = LoadLayerSet(g->visibleLayers);
  s->frame = edit->selectionFrame;
  if (s->frame.top <= s->frame.bottom) OffsetRect(&s->frame, back.h, back.v);
  result.ok = true;
  return result;
}

void FreeScrapContentsOf(ScrapDocument* s) {
  ForgetCutOrigin(s);
  for (Handle h = s->objectListHead; IsValidHandle(h);) {
    Handle next = HandleAs<DesignObject>(h)->next;
    if (HandleAs<DesignObject>(h)->elements) DisposeHandle(HandleAs<DesignObject>(h)->elements);
    DisposeHandle(h);
    CountRecordsOut(&DesignRecordCounts::objects);
    h = next;
  }
  s->objectListHead = s->objectListTail = 0;
  if (s->netStore) {
    int32_t n = -1;
    void* p = nullptr;
    while (NextUsedElement(s->netStore, &n, &p)) FreeNetContents(static_cast<NetRecord*>(p));
    DisposeElementArray(s->netStore);
    s->netStore = 0;
  }
  if (s->copiedTrace.corners) DisposeHandle(s->copiedTrace.corners);
  s->copiedTrace = LinkRecord{};
  FreeTextList(s->textListHead);
  s->textListHead = s->textListTail = nullptr;
  if (s->textStyles) DisposeTextStyleList(s->textStyles);
  s->textStyles = NewTextStyleList(nullptr);
  if (s->labelPool) DisposeStringPool(s->labelPool);
  s->labelPool = 0;
  for (Handle set : {s->copiedObjectNumbers, s->copiedNetNumbers, s->copiedPinNumbers})
    if (set) BitArrayClearAll(set);
  s->hasTrace = 0;
  s->sourceWindow = nullptr;
  s->textSerialCount = 0;
  s->selectedCount = 0;
  s->frameShown = 0;
  s->framePhase = 0;
  std::memcpy(s->framePattern, kGray, 8);
  s->bounds = s->frame = kEmptyBounds;
  s->layerSet = 0;
  std::memset(s->layerOrder, 0, sizeof s->layerOrder);
}

}  // namespace scrap_internal

// ---- The operations ---------------------------------------------------------------------------

ScrapDocument* ScrapOf(Handle scrap) {
  return scrap && IsValidHandle(scrap) ? HandleAs<ScrapDocument>(scrap) : nullptr;
}

void FreeScrapContents(Handle scrap) {
  if (ScrapDocument* s = ScrapOf(scrap)) FreeScrapContentsOf(s);
}

bool CopyBoardSelection(int16_t windowKind, bool withNets) {
  if (windowKind == kFootprintWindowKind)
    return gBoardEditingHooks.copyEditorSelection && gBoardEditingHooks.copyEditorSelection();
  DesignRecord* g = gCurrentDesign;
  ScrapDocument* s = ScrapOf(gScrapDocument);
  if (windowKind != kDesignWindowKind || !g || !s) return false;
  FocusDesignWindow();
  // Net-name texts go along only while selected; Copy takes their selection.
  CopyResult copy = BuildScrapCopy(g, s, withNets, false, false);
  if (!copy.ok) {
    ShowErrorAlert(kCopyFailedMessage);
    return false;
  }
  for (TextRecord* t : copy.texts)
    if (t->stored.pinNode == kTextNetName) SetTextFlag(t, kTextSelected, false);
  return true;
}

void OffsetObjectAndElements(Handle object, Point delta) {
  auto* o = HandleAs<DesignObject>(object);
  if (o->bounds.top <= o->bounds.bottom) OffsetRect(&o->bounds, delta.h, delta.v);
  o->datum.v = int16_t(o->datum.v + delta.v);
  o->datum.h = int16_t(o->datum.h + delta.h);
  for (int32_t e = 1; e <= o->elementCount; ++e) {
    DesignElement* element = ObjectElement(object, e);
    if (!element) break;
    element->point.v = int16_t(element->point.v + delta.v);
    element->point.h = int16_t(element->point.h + delta.h);
    OffsetRect(&element->bounds, delta.h, delta.v);
  }
}

void OffsetWholeNet(NetRecord* net, Point delta) {
  int32_t t = 0;
  void* q = nullptr;
  while (net->ties && NextUsedElement(net->ties, &t, &q)) {
    auto* tie = static_cast<TieRecord*>(q);
    tie->point.v = int16_t(tie->point.v + delta.v);
    tie->point.h = int16_t(tie->point.h + delta.h);
  }
  int32_t l = 0;
  while (net->links && NextUsedElement(net->links, &l, &q)) OffsetLink(static_cast<LinkRecord*>(q), delta, false);
  if (net->bounds.top <= net->bounds.bottom) OffsetRect(&net->bounds, delta.h, delta.v);
}

int16_t TakeLowestScrapNumber(Handle numberSet) { return int16_t(BitArrayTakeNumber(numberSet, 32767)); }

bool DuplicateNetRecord(const NetRecord* net, NetRecord* copy) { return DuplicateNet(net, copy); }

void FreeNetContents(NetRecord* net) {
  int32_t l = -1;
  void* p = nullptr;
  while (net->links && NextUsedElement(net->links, &l, &p)) {
    auto* link = static_cast<LinkRecord*>(p);
    if (link->corners) DisposeHandle(link->corners);
    link->corners = 0;
  }
  if (net->links) {
    CountRecordsOut(&DesignRecordCounts::links, std::max(0, CountElements(net->links)));
    DisposeElementArray(net->links);
  }
  if (net->ties) {
    CountRecordsOut(&DesignRecordCounts::ties, std::max(0, CountElements(net->ties)));
    DisposeElementArray(net->ties);
  }
  net->links = net->ties = 0;
}

void ClearStalePinReferences(Handle objectList, ElementArray netStore) {
  ValidateNetElementLinks(objectList, netStore);
}

void RemoveKindZeroElements(Handle object) {
  auto* o = HandleAs<DesignObject>(object);
  if (!IsValidHandle(o->elements)) return;
  auto* e = HandleAs<DesignElement>(o->elements);
  int32_t kept = 0;
  for (int32_t i = 0; i < o->elementCount; ++i)
    if (e[i].kind != kNoElementKind) e[kept++] = e[i];
  o->elementCount = int16_t(kept);
  if (kept == 0) {
    DisposeHandle(o->elements);
    o->elements = 0;
  } else {
    SetHandleSize(o->elements, kept * kElementSize);
  }
}
