#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/NetIndex.h"
#include "board/database/connectivity/NetMerge.h"
#include "board/database/connectivity/NetRejoin.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/records/BoardPredicates.h"
#include "board/database/records/FabTools.h"
#include "board/database/records/MasterReferenceTable.h"
#include "board/editing/drawing/DesignDrawing.h"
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
#include "platform/core/KeptPastReleases.h"

using namespace scrap_internal;

namespace {

constexpr uint8_t kGray[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};

// The design's share of a net after its cut: with removeTraces every tie
// inside the selection goes with its traces; without, such a tie becomes a
// via, and keeps the trace ends on it only when it is a pin with two or more
// traces. A pin outside the selection whose object was cut becomes a via.
// A tie that becomes a via loses its rat lines.
// The pins left stay in the net: where only what went joined them, rat
// lines join them again, and a net left with one pin keeps it.
void CutFromNet(DesignRecord* g, int32_t netIndex, bool removeTraces, const std::unordered_set<Handle>& cut,
                int16_t ratsLayer, std::vector<CutOrigin::Pin>* pinsOutside) {
  NetRecord* net = GetNet(g->netStore, netIndex);
  if (!net || !net->ties) return;
  std::vector<int32_t> ties;
  int32_t t = 0;
  while (NextUsedElement(net->ties, &t, nullptr)) ties.push_back(t);
  // The net's links by tie, kept up to date as ties and links go, so that
  // each tie's links are found without a walk of all the net's links. The
  // first tie whose traces go has the links walked whole once, which also
  // frees any link the net held already without ends; after that no link
  // without ends is left standing, and the links at each tie are all there
  // is to look at.
  std::optional<NetIndexKeeping> keeping(std::in_place);
  bool walkedWhole = false;
  std::vector<int32_t> atTie;
  CutNetBridges bridges;
  for (int32_t index : ties) {
    net = GetNet(g->netStore, netIndex);
    TieRecord* tie = GetNetTie(index, net);
    if (!tie) continue;
    const bool inside = BitTst(tie->viaFlags, kTieMovingBit);
    const bool pinOfCut = tie->kind == kTiePin && cut.count(Handle(tie->object));
    if (inside && removeTraces) {
      bridges.Note(net, index);
      DeleteTieAndLinks(net, index, true, true);
      continue;
    }
    if (!inside && !pinOfCut) continue;
    if (!inside)
      pinsOutside->push_back(
          CutOrigin::Pin{Handle(tie->object), int32_t(tie->element),
                         std::string(reinterpret_cast<const char*>(net->name + 1), NetNameLength(net))});
    // What stays of the tie is a via that keeps copper, not rat lines (a rat
    // line runs pin to pin): those go, and the pins they joined are joined
    // again from what is left.
    atTie.clear();
    if (net->links) LinksAtTie(net, index, &atTie);
    bool noted = false;
    for (int32_t l : atTie) {
      if (!LinkWorkMarked(GetNetLink(l, net))) continue;
      if (!noted) bridges.Note(net, index);
      noted = true;
      DeleteLink(net, l, 0);
    }
    tie = GetNetTie(index, net);
    const bool keepTraces = !inside || (tie->kind == kTiePin && tie->connectionCount > 1);
    if (!keepTraces && !noted) bridges.Note(net, index);
    if (tie->kind == kTiePin) {
      if (DesignElement* e = ObjectElement(Handle(tie->object), int32_t(tie->element))) {
        if (e->net == netIndex && e->tie == index) e->net = e->tie = 0;
      }
      tie->kind = kTieVia;
      tie->object = 0;
      tie->element = 0;
    }
    if (keepTraces) continue;
    if (!net->links) continue;
    atTie.clear();
    if (walkedWhole) {
      LinksAtTie(net, index, &atTie);
    } else {
      CountNetRecordsWalked(net->links);
      int32_t l = 0;
      while (NextUsedElement(net->links, &l, nullptr)) atTie.push_back(l);
      walkedWhole = true;
    }
    std::vector<int32_t> freed;
    for (int32_t l : atTie) {
      auto* link = static_cast<LinkRecord*>(ElementPointer(net->links, l));
      // The record is packed: its ends are reached by name, never by address.
      const uint32_t oldStart = link->startTie, oldEnd = link->endTie;
      const int ends = (int32_t(oldStart) == index) + (int32_t(oldEnd) == index);
      if (int32_t(oldStart) == index) link->startTie = 0;
      if (int32_t(oldEnd) == index) link->endTie = 0;
      if (ends) {
        NoteLinkEndsMoved(net, l, oldStart, oldEnd);
        tie = GetNetTie(index, net);
        tie->connectionCount = int16_t(std::max(0, tie->connectionCount - ends));
      }
      if (!link->startTie && !link->endTie) freed.push_back(l);
    }
    for (int32_t link : freed) DeleteLink(net, link, 0);
  }
  keeping.reset();
  SettleNetAfterCut(g->netStore, netIndex, bridges, ratsLayer);
}

// Takes the copied selection out of the design (the scrap holds its copy);
// true when anything of the design changed (a net, an object or a text).
// The pins of cut objects outside the selection are told with the nets
// they left (by their objects in the design).
bool RemoveCutSelection(DesignRecord* g, const CopyResult& copy, std::vector<CutOrigin::Pin>* pinsOutside) {
  DesignEditState* edit = EditState(g);
  Rect redraw = OutsetRect(EditFields(g)->selectionBounds, 5);
  std::unordered_set<Handle> cut(copy.objects.begin(), copy.objects.end());
  // Nets first, while the pins still name their objects.
  std::vector<int32_t> nets(copy.sourceNets);
  std::sort(nets.begin(), nets.end());
  nets.erase(std::unique(nets.begin(), nets.end()), nets.end());
  bool changed = !copy.objects.empty() || !copy.texts.empty();
  // Rat lines laid where the cut took the only connection go on the layer
  // the net-list import lays them on.
  const int16_t ratsLayer = FindLayerSlot(g->layerAttributes, kRatsNestLayerType, 1);
  for (int32_t net : nets)
    if (net > 0) {
      changed = true;
      IdleSpinCursor();
      CutFromNet(g, net, edit->cutRemovesTraces != 0, cut, ratsLayer, pinsOutside);
    }
  Handle previous = 0;
  for (Handle h = g->objectListHead; IsValidHandle(h);) {
    auto* o = HandleAs<DesignObject>(h);
    const Handle next = o->next;
    if (!cut.count(h)) {
      previous = h;
      h = next;
      continue;
    }
    IdleSpinCursor();
    if (o->number > 0) BitArrayClear(g->objectNumberPool, o->number - 1);
    if (o->serialIndex > 0) ReleaseMasterReference(g->masterReferenceTable, o->serialIndex);
    redraw = UnionBounds(redraw, OutsetRect(o->bounds, 11));
    if (previous)
      HandleAs<DesignObject>(previous)->next = next;
    else
      g->objectListHead = next;
    if (g->objectListTail == h) g->objectListTail = previous;
    if (o->elements) DisposeHandle(o->elements);
    DisposeHandle(h);
    CountRecordsOut(&DesignRecordCounts::objects);
    h = next;
  }
  // The copied texts go in one walk of the list (a search of it for each
  // would grow with the texts cut times the texts of the design).
  const std::unordered_set<const TextRecord*> copiedTexts(copy.texts.begin(), copy.texts.end());
  TextRecord* before = nullptr;
  for (TextRecord* t = copiedTexts.empty() ? nullptr : g->textListHead; t;) {
    TextRecord* next = t->next;
    if (copiedTexts.count(t)) {
      redraw = UnionBounds(redraw, OutsetRect(t->stored.bounds, 10));
      if (edit->currentText == t) edit->currentText = nullptr;
      DeleteTextRecord(t, &g->textListHead, &g->textListTail, before);
    } else {
      before = t;
    }
    t = next;
  }
  // Attribute, reference, pin and object-name texts selected without their
  // object are hidden.
  for (TextRecord* t = g->textListHead; t; t = t->next) {
    const int16_t type = t->stored.pinNode;
    if (TextFlag(t, kTextSelected2) && (type >= kTextAttribute || type == kTextObjectName)) {
      changed = changed || !TextFlag(t, kTextNotVisible);
      SetTextFlag(t, kTextNotVisible, true);
      redraw = UnionBounds(redraw, OutsetRect(t->stored.bounds, 10));
    }
  }
  edit->selectionFrameShown = 0;
  edit->framePhase = 0;
  std::memcpy(edit->framePattern, kGray, 8);
  edit->selectedCount = 0;
  edit->currentObject = 0;
  InvalidateDesignArea(g, redraw);
  ResetDesignEditState();
  return changed;
}

// The origins of the cuts the scrap documents hold, by scrap.
std::unordered_map<const ScrapDocument*, CutOrigin>& CutOrigins() {
  static auto& origins = KeptPastReleases<std::unordered_map<const ScrapDocument*, CutOrigin>>();
  return origins;
}

// A disposed design is no cut's origin: another design may come to stand at
// its address.
void ForgetCutsFromDesign(const DesignRecord* design) {
  auto& origins = CutOrigins();
  for (auto it = origins.begin(); it != origins.end();)
    it = it->second.design == design ? origins.erase(it) : std::next(it);
}

// The origin of a cut whose copy is in the scrap: the design, and the keys
// of each cut device (read before the cut releases them).
CutOrigin OriginOfCut(DesignRecord* g, const ScrapDocument* s) {
  CutOrigin origin;
  origin.design = g;
  for (Handle h = s->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
    const Handle source = Handle(HandleAs<DesignObject>(h)->clipReference);
    const int32_t entry = IsValidHandle(source) ? HandleAs<DesignObject>(source)->serialIndex : 0;
    if (entry < 1 || !g->masterReferenceTable) continue;
    const Handle pairs = GetMasterReferencePairs(g->masterReferenceTable, entry);
    if (!pairs) continue;
    const auto* words = HandleAs<uint32_t>(pairs);
    origin.keys[h].assign(words, words + GetHandleSize(pairs) / Size(sizeof(uint32_t)));
    DisposeHandle(pairs);
  }
  return origin;
}

}  // namespace

void scrap_internal::RememberCutOrigin(const ScrapDocument* scrap, CutOrigin origin) {
  static const bool registered = (RegisterDesignForget(ForgetCutsFromDesign), true);
  (void)registered;
  CutOrigins()[scrap] = std::move(origin);
}

std::optional<CutOrigin> scrap_internal::TakeCutOrigin(const ScrapDocument* scrap, const DesignRecord* design) {
  auto& origins = CutOrigins();
  auto found = origins.find(scrap);
  if (found == origins.end() || found->second.design != design) return std::nullopt;
  CutOrigin origin = std::move(found->second);
  origins.erase(found);
  return origin;
}

void scrap_internal::ForgetCutOrigin(const ScrapDocument* scrap) { CutOrigins().erase(scrap); }

Rect scrap_internal::UnionBounds(const Rect& a, const Rect& b) {
  if (a.top > a.bottom || a.left > a.right) return b;
  if (b.top > b.bottom || b.left > b.right) return a;
  return Rect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
              std::max(a.right, b.right)};
}

bool ClearBoardSelection(int16_t windowKind) {
  if (windowKind == kFootprintWindowKind)
    return gBoardEditingHooks.cutEditorSelection && gBoardEditingHooks.cutEditorSelection();
  DesignRecord* g = gCurrentDesign;
  ScrapDocument* s = ScrapOf(gScrapDocument);
  if (windowKind != kDesignWindowKind || !g || !s) return false;
  FocusDesignWindow();
  ClearFindState(g);
  // What a Delete takes into the spare scrap is freed at once: it has no
  // paste back to come.
  const bool intoClipboard = gScrapDocument != gWorkScrap;
  CopyResult copy = BuildScrapCopy(g, s, true, true, intoClipboard);
  if (!copy.ok) {
    ShowErrorAlert(kCutFailedMessage);
    return false;
  }
  BitSet(s->scrapFlags, kScrapWasCut);
  BitClr(s->scrapFlags, kScrapPasted);
  if (copy.trace) {
    MarkDesignChanged();
    DeleteTraceSplitNet(false);
    NetState(g)->currentLink = 0;
    NetState(g)->currentNet = 0;
    return true;
  }
  s->hasSelection = 0;
  EditState(g)->scrapSelection = 0;
  const bool pasteBackToCome = intoClipboard && s->objectListHead;
  CutOrigin origin = pasteBackToCome ? OriginOfCut(g, s) : CutOrigin{};
  std::vector<CutOrigin::Pin> pinsOutside;
  // The names of the nets the cut touched, to learn which it took whole.
  std::unordered_set<std::string> touched;
  if (pasteBackToCome)
    for (int32_t net : copy.sourceNets)
      if (const NetRecord* record = GetNet(g->netStore, net))
        touched.emplace(reinterpret_cast<const char*>(record->name + 1), NetNameLength(record));
  // A Cut with nothing selected takes nothing: the design is not marked, so
  // that closing it asks nothing for it.
  if (RemoveCutSelection(g, copy, &pinsOutside)) MarkDesignChanged();
  if (!pasteBackToCome) return true;
  int32_t n = 0;
  void* q = nullptr;
  while (!touched.empty() && g->netStore && NextUsedElement(g->netStore, &n, &q)) {
    const auto* net = static_cast<const NetRecord*>(q);
    touched.erase(std::string(reinterpret_cast<const char*>(net->name + 1), NetNameLength(net)));
  }
  origin.netsTaken = std::move(touched);
  std::unordered_map<Handle, Handle> scrapObjectOf;
  for (Handle h = s->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next)
    scrapObjectOf[Handle(HandleAs<DesignObject>(h)->clipReference)] = h;
  for (CutOrigin::Pin& pin : pinsOutside) {
    auto found = scrapObjectOf.find(pin.object);
    if (found == scrapObjectOf.end()) continue;
    pin.object = found->second;
    origin.pinsOutside.push_back(std::move(pin));
  }
  RememberCutOrigin(s, std::move(origin));
  return true;
}

void DeleteBoardSelection(int16_t windowKind, bool cutRemovesTraces) {
  DesignRecord* g = gCurrentDesign;
  if (windowKind == kFootprintWindowKind) {
    // The editor's cut marks the editor changed; the clipboard keeps its contents.
    const Handle kept = gScrapDocument;
    gScrapDocument = gWorkScrap;
    ClearBoardSelection(windowKind);
    FreeScrapContents(gWorkScrap);
    gScrapDocument = kept;
    if (ScrapDocument* s = ScrapOf(gScrapDocument)) s->hasSelection = 0;
    return;
  }
  if (windowKind != kDesignWindowKind || !g) return;
  if (NetState(g)->currentLink > 0 && NetState(g)->currentNet > 0) {
    DeleteTraceSplitNet(true);
    MarkDesignChanged();
    return;
  }
  const Handle kept = gScrapDocument;
  gScrapDocument = gWorkScrap;
  EditState(g)->cutRemovesTraces = cutRemovesTraces ? 1 : 0;
  ClearBoardSelection(windowKind);
  FreeScrapContents(gWorkScrap);
  gScrapDocument = kept;
  if (ScrapDocument* s = ScrapOf(gScrapDocument)) s->hasSelection = 0;
  MarkDesignChanged();
}
