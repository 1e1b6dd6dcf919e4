/*
 * Checks and repairs the records of a design in a fixed sequence of optional steps, then counts
 * what is left. The purge works by marking: bad elements lose their kind and are squeezed out,
 * objects and texts beyond repair get their selected flag, and one deletion removes whatever is
 * selected, so the selection doubles as the list of the doomed. Texts, devices, nets, old arcs and
 * shorts follow, each working on the records the earlier steps left. A pass runs only when one has
 * been requested, and it uses up the request.
 */
#include "board/editing/validation/DesignValidation.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string_view>
#include <vector>

#include "board/database/connectivity/AutoThermals.h"
#include "board/database/connectivity/NetCheck.h"
#include "board/database/connectivity/NetMerge.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/records/BoardPredicates.h"
#include "board/database/records/DesignServices.h"
#include "board/database/records/MasterReferenceTable.h"
#include "board/database/records/ShellHooks.h"
#include "board/database/records/ToolingObjects.h"
#include "board/editing/devices/DeviceReferences.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/drawing/TextDrawing.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/validation/ArcRecords.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/BitStrings.h"
#include "kit/StringPool.h"
#include "platform/core/BitArrays.h"
#include "platform/core/Ticks.h"
#include "platform/draw/Geometry.h"
#include "platform/ui/Alerts.h"

namespace {

// How many numbers each number pool keeps free above its highest one, so
// that the repairs can take new numbers.
constexpr int32_t kNumberPoolRoom = 31;
constexpr int32_t kMaxRecomputedElements = 5999;
constexpr Rect kDesignExtent{0, 0, kBoardLimit, kBoardLimit};

// The kinds that need an extent in the second or third size word. The purge drops such an element
// when both are 0; a line with 0 and 50 stays.
bool IsExtentKind(int16_t kind) {
  switch (kind) {
    case kLineKind:
    case kRectFrameKind:
    case kOvalFrameKind:
    case kRectFilledKind:
    case kOvalFilledKind:
    case kTriangleFrameKind:
    case kTriangleFilledKind:
    case kLinePadKind:
    case kTickedLineKind:
    case kTickedLineRightKind:
    case kTickedLineLeftKind:
      return true;
    default:
      return false;
  }
}

// The stored count is held to what the handle has room for, so a count that is too high cannot
// lead a loop past the end of the block. No handle or a count of 0 or less gives 0.
int32_t UsableElements(const DesignObject* o) {
  if (!IsValidHandle(o->elements) || o->elementCount <= 0) return 0;
  return std::min<int32_t>(o->elementCount, GetHandleSize(o->elements) / kElementSize);
}

// The comparisons are strict, so rectangles that merely share an edge do not meet: a right side of
// 10 against a left side of 10 fails.
bool Meets(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The pool keeps kNumberPoolRoom clear numbers above its highest number.
void WidenNumberPool(Handle pool) {
  if (!IsValidHandle(pool)) return;
  const int32_t bits = BitArrayBits(pool);
  int32_t highest = -1;
  for (int32_t n = bits - 1; n >= 0 && highest < 0; --n)
    if (BitArrayTest(pool, n)) highest = n;
  // With 64 bits and the highest used bit at 40, 72 bits are needed: bit 71 is set and cleared
  // again, which only serves to lengthen the array and leaves the number free. An empty pool needs
  // 31.
  const int32_t needed = highest + 1 + kNumberPoolRoom;
  if (needed <= bits) return;
  if (BitArraySet(pool, needed - 1)) BitArrayClear(pool, needed - 1);
}

// The status note of a step, kept for at least 35 ticks.
class StepNote {
 public:
  explicit StepNote(std::string_view note) : start_(TickCount()) { ShowStatusNote(note); }
  ~StepNote() { WaitTicks35(start_); }

 private:
  uint32_t start_;
};

// The bit for all steps switches on each step, whatever its own bit says.
bool OptionSet(const uint8_t options[4], int32_t bit) { return BitTst(options, kValidateAll) || BitTst(options, bit); }

// Unlinks and frees an object of the design's list, previous being the one
// before it (0 at the head); its number goes back.
void RemoveObject(DesignRecord* design, Handle object, Handle previous) {
  // The link to the next object is read first, as the handle is gone at the end. The elements are
  // freed before the object because their handle is stored in it. The caller must already have
  // taken the object's pins off their nets.
  DesignObject* o = HandleAs<DesignObject>(object);
  const Handle next = o->next;
  if (previous)
    HandleAs<DesignObject>(previous)->next = next;
  else
    design->objectListHead = next;
  if (design->objectListTail == object) design->objectListTail = previous;
  // Object numbers start at 1 and pool bits at 0, so number 5 is given back by clearing bit 4.
  if (o->number > 0) BitArrayClear(design->objectNumberPool, o->number - 1);
  ReleaseMasterReference(design->masterReferenceTable, o->serialIndex);
  if (IsValidHandle(o->elements)) DisposeHandle(o->elements);
  DisposeHandle(object);
  CountRecordsOut(&DesignRecordCounts::objects);
}

// The number of the object each pin tie names, for the nets a deletion touches.
std::set<int32_t> NetsOfObject(Handle object) {
  // Gathers the net index of each element that has one; the set keeps an index once even when
  // several pins share the net.
  std::set<int32_t> nets;
  const DesignObject* o = HandleAs<DesignObject>(object);
  for (int32_t e = 0; e < UsableElements(o); ++e) {
    const int32_t net = HandleAs<DesignElement>(o->elements)[e].net;
    if (net > 0) nets.insert(net);
  }
  return nets;
}

void CountObjectRecords(DesignRecord* design, DesignCounters* c) {
  for (Handle h = design->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
    const DesignObject* o = HandleAs<DesignObject>(h);
    ++c->values[kCounterObjects];
    const int32_t count = UsableElements(o);
    c->values[kCounterElements] += count;
    for (int32_t e = 0; e < count; ++e) {
      const DesignElement& element = HandleAs<DesignElement>(o->elements)[e];
      if (!IsElementLayered(element.kind)) continue;
      ++c->values[kCounterPins];
      if (element.param[1] > 1) ++c->values[kCounterHoles];
    }
  }
}

void CountNetRecords(DesignRecord* design, DesignCounters* c) {
  int32_t n = 0;
  void* p = nullptr;
  while (design->netStore && NextUsedElement(design->netStore, &n, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    ++c->values[kCounterNets];
    int32_t t = 0;
    void* q = nullptr;
    while (net->ties && NextUsedElement(net->ties, &t, &q)) {
      const auto* tie = static_cast<const TieRecord*>(q);
      ++c->values[kCounterTies];
      // A via is a tie of a kind above the pin kind whose pad is shown, and it adds to the holes
      // as well as the vias.
      if (tie->kind > kTiePin && BitTst(tie->viaFlags, kTiePadShownBit)) {
        ++c->values[kCounterVias];
        ++c->values[kCounterHoles];
      }
    }
    if (net->links) c->values[kCounterLinks] += CountElements(net->links) - 1;  // less the dummy
  }
}

}  // namespace

// ---- Steps -----------------------------------------------------------------------------------

void WaitTicks35(uint32_t start) {
  // Only the rest of the 35 ticks is waited: a step begun at 100 and finished at 120 waits 15
  // more, and one finished at 140 waits none.
  const uint32_t now = TickCount();
  if (now < start + 35) Delay(int32_t(start + 35 - now));
}

// Closes the gaps left by elements without a kind, in place and in order, and keeps the nets in
// step. Ties name a pin by its one-based position in the object, so every pin that moves down
// needs its tie renumbered: when the second of three elements goes, the tie of the third changes
// from 3 to 2.
void CompactObjectElements(Handle object, ElementArray netStore, TextRecord*) {
  if (!IsValidHandle(object)) return;
  DesignObject* o = HandleAs<DesignObject>(object);
  const int32_t count = UsableElements(o);
  if (count == 0) return;
  auto* elements = HandleAs<DesignElement>(o->elements);
  int32_t kept = 0;
  for (int32_t e = 0; e < count; ++e) {
    DesignElement element = elements[e];
    TieRecord* tie = nullptr;
    if (element.net > 0 && element.tie > 0)
      if (NetRecord* net = GetNet(netStore, element.net)) tie = GetNetTie(element.tie, net);
    // The tie must name this object and this very position in return. An element whose net or tie
    // number leads to some other pin's tie must not change that tie.
    const bool pinOfThis =
        tie && tie->kind == kTiePin && Handle(tie->object) == object && tie->element == uint32_t(e + 1);
    if (element.kind == kNoElementKind) {
      // A removed pin leaves a junction where it was.
      if (pinOfThis) {
        tie->kind = kTieVia;
        tie->object = 0;
        tie->element = 0;
      }
      continue;
    }
    if (pinOfThis) tie->element = uint32_t(kept + 1);
    elements[kept++] = element;
  }
  if (kept == count) return;
  o->elementCount = int16_t(kept);
  if (kept == 0) {
    // An object with nothing left keeps no handle; the 0 stops later code from using the freed
    // one.
    DisposeHandle(o->elements);
    o->elements = 0;
  } else {
    SetHandleSize(o->elements, kept * kElementSize);
  }
}

void PurgeInvalidRecords(DesignRecord* design) {
  if (!design) return;
  const int16_t cursor = GetAppCursor();
  SetAppCursor(kWatchCursor);
  for (Handle h = design->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
    DesignObject* o = HandleAs<DesignObject>(h);
    const int32_t count = UsableElements(o);
    auto* elements = count ? HandleAs<DesignElement>(o->elements) : nullptr;
    // Empty bounds are rebuilt from the elements first, because elements are examined only in an
    // object whose bounds are not empty.
    if (EmptyRect(&o->bounds) && count >= 1 && count <= kMaxRecomputedElements) {
      Rect all = kEmptyBounds;
      for (int32_t e = 0; e < count; ++e) AddToBounds(&all, elements[e].bounds);
      o->bounds = all;
    }
    bool usable = false;
    bool zeroed = false;
    if (!EmptyRect(&o->bounds)) {
      for (int32_t e = 0; e < count; ++e) {
        DesignElement& element = elements[e];
        // An element is bad when its bounds are empty, its kind lies outside the known range, or a
        // kind that needs an extent has none.
        const bool invalid = EmptyRect(&element.bounds) || element.kind <= kNoElementKind ||
                             element.kind > kLastElementKind ||
                             (IsExtentKind(element.kind) && element.param[1] == 0 && element.param[2] == 0);
        if (invalid) {
          element.kind = kNoElementKind;
          zeroed = true;
        } else {
          usable = true;
        }
      }
    }
    // Squeezing waits until the loop is over, since it shifts the elements and may free the block
    // the loop reads.
    if (zeroed) CompactObjectElements(h, design->netStore, design->textListHead);
    // An object without one usable element, including one with no elements at all, is marked for
    // DeleteSelectedRecords.
    if (!usable) BitSet(HandleAs<DesignObject>(h)->flags, 0);
    IdleSpinCursor();
  }
  SetAppCursor(cursor);
}

void ValidateTextFlags(DesignRecord* design) {
  if (!design) return;
  for (TextRecord* t = design->textListHead; t; t = t->next) {
    if (t->stored.objectIndex < 0) SetTextFlag(t, kTextSelected, true);
    // This change comes before the visibility test below, so a reference text turned into free
    // drawing text is also marked for deletion if it is not visible.
    if (t->stored.pinNode == kTextRefDes && TextFlag(t, kTextNodeAttrib)) {
      t->stored.pinNode = kTextFreeDrawing;
      SetTextFlag(t, kTextNodeAttrib, false);
    }
    if (t->stored.pinNode == kTextFreeDrawing && TextFlag(t, kTextNotVisible)) SetTextFlag(t, kTextSelected, true);
    // A text lying wholly off the board gets its bounds computed afresh; it is not deleted for
    // that.
    if (!Meets(t->stored.bounds, kDesignExtent)) ComputeTextBounds(t, design->labelPool);
  }
}

void DeleteSelectedRecords(DesignRecord* design) {
  if (!design) return;
  std::vector<Handle> doomed;
  // Indexed by the 16-bit device number, so that texts can be matched to deleted objects in one
  // walk. Number 0 is left out, or each text with object index 0 would go too.
  std::vector<bool> numbers(65536, false);
  for (Handle h = design->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
    const DesignObject* o = HandleAs<DesignObject>(h);
    if (!BitTst(o->flags, 0)) continue;
    doomed.push_back(h);
    if (o->number != 0) numbers[uint16_t(o->number)] = true;
  }
  // The nets must be gathered now, while the objects and their elements still exist; they are
  // checked once the deletion is done.
  std::set<int32_t> touched;
  for (Handle h : doomed)
    for (int32_t net : NetsOfObject(h)) touched.insert(net);
  // One walk of the nets for all of them: their pins become vias that keep
  // the traces on them.
  DetachObjectsFromNets(doomed);
  // One walk of the list unlinks them all.
  Handle previous = 0;
  for (Handle h = design->objectListHead; IsValidHandle(h);) {
    const Handle next = HandleAs<DesignObject>(h)->next;
    if (BitTst(HandleAs<DesignObject>(h)->flags, 0))
      RemoveObject(design, h, previous);
    else
      previous = h;
    h = next;
  }
  // The text before the current one is handed to the deletion for unlinking, so it advances only
  // past texts that stay.
  TextRecord* before = nullptr;
  for (TextRecord* t = design->textListHead; t;) {
    TextRecord* next = t->next;
    if (IsTextSelected(t) || numbers[uint16_t(t->stored.objectIndex)])
      DeleteTextRecord(t, &design->textListHead, &design->textListTail, before);
    else
      before = t;
    t = next;
  }
  // Every pin left keeps its net, as after a Delete with Ctrl held: a net of
  // one pin keeps it under its name instead of being renamed a fragment.
  for (int32_t index : touched) {
    // Each net is looked up again by its index, and one that no longer exists is passed over.
    NetRecord* net = GetNet(design->netStore, index);
    if (net) CheckNetKeepingPins(&net, kZeroRect);
  }
  // The counts and current items could still refer to records just freed, so they are cleared
  // together.
  EditState(design)->selectedCount = 0;
  EditState(design)->selectedTextCount = 0;
  EditState(design)->currentObject = 0;
  EditState(design)->currentText = nullptr;
}

void CountDesignRecords(DesignRecord* design) {
  if (!design) return;
  DesignCounters c{};
  CountObjectRecords(design, &c);
  CountNetRecords(design, &c);
  int32_t texts = 0;
  for (TextRecord* t = design->textListHead; t; t = t->next) ++texts;
  c.values[kCounterTexts] = texts;
  c.values[kCounterDevices] = 0;
  if (design->labelPool) c.values[kCounterLabelCharacters] = PoolHeader(design->labelPool)->used;
  // The counters are built in a local copy and then stored both for the program and with the
  // design's view.
  gDesignCounters = c;
  ViewState(design)->savedCounters = c;
}

// ---- The pass --------------------------------------------------------------------------------

void ValidateDesignDataWith(DesignRecord* design, const uint8_t options[4]) {
  ResetReportOrLog();
  if (!gValidateRequested || !design) {
    ResetReportOrLog();
    return;
  }
  gCurrentDesign = design;
  ResetDesignEditState();
  // The pools are widened before any step runs, since the repairs may take new numbers.
  WidenNumberPool(design->objectNumberPool);
  WidenNumberPool(design->netNumberPool);
  WidenNumberPool(design->linkNumberPool);

  if (OptionSet(options, kValidatePurgeRecords)) {
    StepNote note("Purging Invalid database records.");
    // The order matters: the first two calls mark objects and texts, and the third removes what
    // they marked.
    PurgeInvalidRecords(design);
    ValidateTextFlags(design);
    DeleteSelectedRecords(design);
  }
  gValidateRequested = 0;
  if (OptionSet(options, kValidatePurgeTexts)) {
    StepNote note("Purging duplicate/surplus text records.");
    PurgeSurplusText(kDesignWindowKind);
  }
  if (OptionSet(options, kValidateOrganizeTexts)) {
    StepNote note("Organizing Text Records.");
    OptimizeTextRecords(kDesignWindowKind);
    CompactMasterReferenceTable(design->masterReferenceTable);
    RebuildTextLayerSet();
  }
  if (OptionSet(options, kValidateDevices)) {
    StepNote note("Verifying Device records.");
    uint32_t all = 0;
    for (Handle h = design->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
      DesignObject* o = HandleAs<DesignObject>(h);
      // The layer set is rebuilt from the elements. An object with no usable elements keeps its
      // stored set, which still counts towards the design's.
      if (const int32_t count = UsableElements(o))
        StoreLayerSet(o->layers, ElementLayerSet(HandleAs<DesignElement>(o->elements), count));
      all |= LoadLayerSet(HandleAs<DesignObject>(h)->layers);
    }
    StoreLayerSet(design->objectLayerSet, all);
    RepairMasterReferences(design);
    MarkToolingObjects(design);
  }
  // The purge's second half: with the records sound, the elements' points are
  // put back inside their bounds.
  if (OptionSet(options, kValidatePurgeRecords) && gBoardEditingHooks.repairElementPoints)
    gBoardEditingHooks.repairElementPoints();
  if (OptionSet(options, kValidateNets)) {
    StepNote note("Validating Net records.");
    CheckPinLayers();
    CheckAllNets();
    RebuildNetNumbers();
  }
  if (OptionSet(options, kValidateTextVisibility)) {
    StepNote note("Validating Text visibility records.");
    RebuildTextLayerSet();
  }
  if (OptionSet(options, kValidateOldArcs)) {
    StepNote note("Converting Old Format Arc records.");
    // Only versions 0x201 to 0x300 are offered the conversion. The version is then raised whatever
    // the user answers, so the next pass does not ask again.
    if (design->fileVersion > 0x200 && design->fileVersion < 0x301) {
      AdjustArcRecords(kDesignWindowKind);
      design->fileVersion = kDesignFileVersion;
    }
  }
  if (OptionSet(options, kValidateShorts)) {
    StepNote note("Checking for Shorting/Overlapping Net records.");
    CheckNetShorts(true);
  }
  BitClr(design->designFlags, kDesignNeedsCompressBit);
  HideStatusNote();
  MarkDesignChanged();
  // Counting comes last so that the counters show the repaired records.
  CountDesignRecords(design);
  ResetReportOrLog();
}

void ValidateDesignData(DesignRecord* design) {
  // Without a defaults record no step is chosen, but a requested pass still widens the pools and
  // counts the records.
  static const uint8_t kNone[4] = {};
  ValidateDesignDataWith(design, gDesignDefaults ? gDesignDefaults->validateOptions : kNone);
}
