/*
 * Joins one object into another, moves artwork between layers and recentres stray element points.
 * MergeObjects renumbers the source's texts and pins before it appends the elements, and its
 * caller then runs RetargetPinTies with the target's element count from before the merge.
 * MoveElementsToLayer checks the layer numbers and sends the request either to the footprint
 * editor's elements and texts or to the design's devices, traces and texts. Layers run from 1 to
 * 32, and the layer sets of nets and texts hold layer n as bit n - 1, so they have to be updated
 * along with the records.
 */
#include "board/outputs/tooling/ObjectMerge.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/LinkConnect.h"
#include "board/database/connectivity/NetCheck.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/records/BoardPredicates.h"
#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignRecords.h"
#include "board/database/records/ShellHooks.h"
#include "board/database/records/TextRecord.h"
#include "board/footprints/editor/FootprintEditorRecord.h"
#include "board/footprints/editor/FootprintEditorWindow.h"
#include "board/outputs/tooling/ToolingInternal.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "kit/BitStrings.h"
#include "kit/ElementArray.h"
#include "platform/ui/Events.h"

namespace {

DesignElement* Elements(Handle object) { return HandleAs<DesignElement>(HandleAs<DesignObject>(object)->elements); }

// Gives a source text a pin number the target does not use yet.
class PinNumbers {
 public:
  void Mark(int32_t n) { used_[size_t(n)] = true; }
  bool Used(int32_t n) const { return used_[size_t(n)]; }
  // The next unused number above the last one given; kMergePinNumbers when
  // none is left.
  int32_t Next() {
    // The search only moves upward, so a number is not offered twice. Once it has run out, further
    // calls keep returning values of at least kMergePinNumbers, which is what the caller tests
    // for.
    do ++next_;
    while (next_ < kMergePinNumbers && used_[size_t(next_)]);
    return next_;
  }

 private:
  std::vector<bool> used_ = std::vector<bool>(kMergePinNumbers, false);
  int32_t next_ = -1;
};

// Marks the pin numbers held by the target's texts, then walks the same list again for the
// source's texts. A free number is kept; a taken one is replaced in both the text and the source
// element. Texts with a pin of kMergePinNumbers or more are left as they are.
void RenumberSourceTexts(DesignRecord* design, Handle target, Handle source) {
  const int16_t a = HandleAs<DesignObject>(target)->number;
  const int16_t b = HandleAs<DesignObject>(source)->number;
  PinNumbers pins;
  for (TextRecord* t = design->textListHead; t; t = t->next) {
    const int16_t pin = t->stored.pinNode;
    if (t->stored.objectIndex == a && pin >= 0 && pin < kMergePinNumbers) pins.Mark(pin);
  }
  const int32_t count = HandleAs<DesignObject>(source)->elementCount;
  for (TextRecord* t = design->textListHead; t; t = t->next) {
    if (t->stored.objectIndex != b) continue;
    const int16_t pin = t->stored.pinNode;
    // This text is not handed to the target, whose own one stays in force. It keeps the source's
    // object number and becomes free drawing text unless it is flagged kTextNodeAttrib.
    if (pin == kTextRefDes) {
      if (!TextFlag(t, kTextNodeAttrib)) t->stored.pinNode = kTextFreeDrawing;
    } else if (pin < 0) {
      t->stored.objectIndex = a;
    } else if (pin < kMergePinNumbers && !pins.Used(pin)) {
      t->stored.objectIndex = a;
      // Marked at once, so that a second source text with the same number is given a fresh one.
      pins.Mark(pin);
    } else if (pin < kMergePinNumbers) {
      const int32_t fresh = pins.Next();
      if (fresh >= kMergePinNumbers) continue;  // no number left: the text stays the source's
      // The element has to take the new number together with its text, or the two would no longer
      // match. Only the first match from the far end is changed.
      for (int32_t i = count; i-- > 0;) {
        if (Elements(source)[i].pinIndex != pin) continue;
        Elements(source)[i].pinIndex = int16_t(fresh);
        break;
      }
      pins.Mark(fresh);
      t->stored.pinNode = int16_t(fresh);
      t->stored.objectIndex = a;
    }
  }
}

bool ClearShape(const DesignElement& e) { return BitTst(e.flags, kElementClearBit); }

// The elements with flag bit 15 go first, by swaps from the far end.
void PartitionClearShapes(Handle object) {
  // Positions i and n count from 1 and close in on each other. With C for a flagged element, the
  // order - C - C becomes C C - -: the first and fourth are swapped, then i meets n at 3 and the
  // loop ends. The order within each group is not kept.
  int32_t i = 1, n = HandleAs<DesignObject>(object)->elementCount;
  auto at = [&](int32_t k) -> DesignElement& { return Elements(object)[k - 1]; };
  while (i <= n) {
    if (!ClearShape(at(i))) {
      while (n > i && !ClearShape(at(n))) --n;
      if (n > i) {
        std::swap(at(i), at(n));
        --n;
      } else {
        break;
      }
    }
    ++i;
  }
}

}  // namespace

bool MergeObjects(Handle target, Handle source) {
  DesignRecord* design = gCurrentDesign;
  if (!design || !IsValidHandle(target) || !IsValidHandle(source) || target == source) return false;
  DesignObject* a = HandleAs<DesignObject>(target);
  DesignObject* b = HandleAs<DesignObject>(source);
  if (!IsValidHandle(a->elements) || !IsValidHandle(b->elements)) return false;
  const int32_t countA = a->elementCount, countB = b->elementCount;
  // A sum of exactly 9500 is still accepted; 5000 + 4600 = 9600 is refused. The limit also keeps
  // the sum within the 16-bit elementCount.
  if (countA + countB > kMergeElementLimit) {
    ShowErrorAlert(kMergeCountMessage);
    LogSessionMessageC(std::to_string(countA + countB).c_str(), 0);
    return false;
  }
  // The target's block is grown before anything changes, so that a merge
  // that cannot have its memory leaves both objects as they were.
  const Handle elements = a->elements;
  SetHandleSize(elements, int32_t(countA + countB) * kElementSize);
  // Both the error code and the real size are checked, since the copy below writes up to the full
  // new size. On failure the block is set back to the target's own elements.
  if (MemError() != 0 || GetHandleSize(elements) != (countA + countB) * kElementSize) {
    SetHandleSize(elements, countA * kElementSize);
    ShowErrorAlert(kMergeMemoryMessage);
    return false;
  }
  // Must run before the copy: it changes pin numbers in the source's elements, and the copy has to
  // carry the new ones.
  RenumberSourceTexts(design, target, source);
  // Resizing a handle can move memory, so the object pointers are fetched again before they are
  // used.
  a = HandleAs<DesignObject>(target);
  b = HandleAs<DesignObject>(source);
  std::memcpy(HandleAs<DesignElement>(a->elements) + countA, HandleAs<DesignElement>(b->elements),
              size_t(countB) * kElementSize);
  // Only the target's count changes. The source keeps its elements and its count, and it is up to
  // the caller to remove it.
  a->elementCount = int16_t(countA + countB);
  for (int i = 0; i < 4; ++i) a->layers[i] |= b->layers[i];
  AddToBounds(&a->bounds, b->bounds);
  PartitionClearShapes(target);
  return true;
}

// Call it only after MergeObjects returned true, with the target's element count from before that
// call as offset. Ties of other kinds are left alone, even when they name the old object.
void RetargetPinTies(Handle oldObject, Handle newObject, int32_t offset) {
  DesignRecord* design = gCurrentDesign;
  if (!design) return;
  ForEachRecord<NetRecord>(design->netStore, [&](NetRecord* net, int32_t) {
    ForEachRecord<TieRecord>(net->ties, [&](TieRecord* tie, int32_t) {
      if (tie->kind != kTiePin || tie->object != uint32_t(oldObject)) return;
      tie->object = uint32_t(newObject);
      tie->element += uint32_t(offset);
    });
  });
}

namespace {

// Puts both ends and each corner on the new layer, whatever layer they were on before.
void MoveLinkWhole(LinkRecord* link, int16_t to) {
  link->start.layer = to;
  link->end.layer = to;
  if (!IsValidHandle(link->corners)) return;
  // The smaller of the stored count and what the block can hold bounds the loop, so a count that
  // is too high does not lead past the end of the block.
  const int32_t corners = std::min<int32_t>(link->cornerCount, GetHandleSize(link->corners) / kCornerSize);
  for (int32_t k = 0; k < corners; ++k) HandleAs<TrackCorner>(link->corners)[k].track.layer = to;
}

// Unlike MoveLinkWhole, this changes only the ends and corners that lie on `from`, so a link that
// spans several layers keeps its other parts where they are.
void MoveLinkLayer(LinkRecord* link, int16_t from, int16_t to) {
  if (link->start.layer == from) link->start.layer = to;
  if (link->end.layer == from) link->end.layer = to;
  if (!IsValidHandle(link->corners)) return;
  const int32_t corners = std::min<int32_t>(link->cornerCount, GetHandleSize(link->corners) / kCornerSize);
  for (int32_t k = 0; k < corners; ++k) {
    TrackEnd& track = HandleAs<TrackCorner>(link->corners)[k].track;
    if (track.layer == from) track.layer = to;
  }
}

void MoveDevices(DesignRecord* design, int16_t to, int16_t from, int16_t mode) {
  for (Handle h = design->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
    DesignObject* o = HandleAs<DesignObject>(h);
    // An object without elements occupies no layer. Its set is cleared even when only selected
    // devices are to move.
    if (!IsValidHandle(o->elements) || o->elementCount == 0) {
      std::fill(std::begin(o->layers), std::end(o->layers), uint8_t(0));
      continue;
    }
    if (mode != kMoveAllFootprints && !BitTst(o->flags, kObjectSelectedBit)) continue;
    for (int32_t i = o->elementCount; i-- > 0;) {
      DesignElement& e = Elements(h)[i];
      if (e.layer == from) e.layer = to;
    }
    o = HandleAs<DesignObject>(h);
    // The set is worked out anew from all the elements, which drops `from` and adds `to` only
    // where an element really lies there.
    const uint32_t layers = ElementLayerSet(Elements(h), o->elementCount);
    StoreLayerSet(o->layers, layers);
  }
}

void MoveAllTraces(DesignRecord* design, int16_t to, int16_t from) {
  std::vector<int32_t> touched;
  ForEachRecord<NetRecord>(design->netStore, [&](NetRecord* net, int32_t index) {
    if (!BitTst(net->layers, from - 1)) return;
    ForEachRecord<LinkRecord>(net->links, [&](LinkRecord* link, int32_t) { MoveLinkLayer(link, from, to); });
    BitSet(net->layers, to - 1);
    touched.push_back(index);
  });
  // The nets are checked after the walk and fetched again by index, so that whatever CheckNet does
  // to a net cannot disturb the iteration over the store.
  for (int32_t index : touched) {
    NetRecord* net = GetNet(design->netStore, index);
    if (net) CheckNet(&net, false, false, false, kZeroRect);
  }
}

// Works on the net and link that are current in the design. Moving the entire net needs only the
// net; the other two modes also need a current link.
void MoveCurrentTrace(DesignRecord* design, int16_t to, int16_t from, int16_t mode) {
  NetRecord* net = nullptr;
  LinkRecord* link = nullptr;
  const bool both = GetCurrentNetTie(design, &net, &link);
  DesignNetState* state = NetState(design);
  if (!net || (mode != kMoveEntireNet && !both)) return;
  BitSet(net->layers, to - 1);
  if (mode == kMoveEntireNet) {
    if (BitTst(net->layers, from - 1))
      ForEachRecord<LinkRecord>(net->links, [&](LinkRecord* l, int32_t) {
        // The start layer alone decides whether a link goes, and it then goes whole, including
        // corners on other layers.
        if (l->start.layer == from) MoveLinkWhole(l, to);
      });
  } else if (mode == kMoveSelectedTrace) {
    // The picked trace moves whatever layer it is on; `from` plays no part in this mode or in the
    // segment mode below.
    MoveLinkWhole(link, to);
  } else if (link->cornerCount == 0) {
    link->start.layer = to;
    link->end.layer = to;
  } else {
    // The current segment goes onto a link of its own, which then moves.
    const int32_t segment = std::clamp<int32_t>(state->currentCorner, 1, link->cornerCount + 1);
    IsolateSegmentOnLayer(net, state->currentLink, segment, to);
    // Isolating the segment edits the net, so the pointers from before are not used again.
    net = GetNet(design->netStore, state->currentNet);
    LinkRecord* isolated = net ? static_cast<LinkRecord*>(ElementPointer(net->links, state->currentLink)) : nullptr;
    if (isolated) MoveLinkWhole(isolated, to);
  }
  const int32_t index = state->currentNet;
  net = GetNet(design->netStore, index);
  if (!net) return;
  BitSet(net->layers, to - 1);
  // When the check returns 0 or leaves no net, the current net and link are cleared so that the
  // state does not go on naming them.
  if (CheckNet(&net, false, false, false, kZeroRect) == 0 || !net) {
    state->currentNet = 0;
    state->currentLink = 0;
    return;
  }
  ComputeNetLayers(net);
}

}  // namespace

namespace {

// The footprint editor's branch: its footprint's elements (mode 2: only the
// selected ones) and its texts; true when something moved.
bool MoveEditorElementsToLayer(FootprintEditorRecord* editor, int16_t to, int16_t from, int16_t deviceMode,
                               int16_t textMode) {
  bool moved = false;
  int16_t count = 0;
  // With no device mode chosen the count stays 0, so the loop below does nothing.
  DesignElement* elements = deviceMode > kMoveNoFootprints ? EditorElements(editor, &count) : nullptr;
  for (int32_t i = count; i-- > 0;) {
    DesignElement& e = elements[i];
    if (e.layer != from) continue;
    if (deviceMode != kMoveAllFootprints && !BitTst(e.flags, kElementSelectedBit)) continue;
    e.layer = to;
    moved = true;
  }
  if (moved) StoreLayerSet(HandleAs<DesignObject>(editor->footprintObject)->layers, ElementLayerSet(elements, count));
  bool textMoved = false;
  for (TextRecord* t = textMode > kMoveNoText ? editor->textListHead : nullptr; t; t = t->next) {
    if (TextFlag(t, kTextNotVisible) || t->stored.layer != from) continue;
    // The mode numbers run differently for texts and footprints: 1 means all footprints but only
    // selected texts, while 2 means selected footprints but all texts.
    if (textMode != kMoveAllText && !IsTextSelected(t)) continue;
    t->stored.layer = to;
    textMoved = true;
  }
  // The bit for `from` stays set, since texts that were passed over may still lie there.
  if (textMoved) BitSet(editor->textLayerSet, to - 1);
  if ((moved || textMoved) && editor->window) InvalWindowPane(editor->window, kAllPanes);
  return moved || textMoved;
}

}  // namespace

bool MoveElementsToLayer(int16_t windowKind, int16_t to, int16_t from, int16_t deviceMode, int16_t netMode,
                         int16_t textMode) {
  // Rejected before anything is touched, because a layer number becomes a bit index by subtracting
  // 1, and 0 or 33 would fall outside the 32-bit sets.
  if (to < 1 || to > 32 || from < 1 || from > 32) return false;
  if (windowKind == kFootprintWindowKind && gFootprintEditor)
    return MoveEditorElementsToLayer(gFootprintEditor, to, from, deviceMode, textMode);
  DesignRecord* design = gCurrentDesign;
  if (windowKind != kDesignWindowKind || !design) return false;
  if (deviceMode > kMoveNoFootprints) MoveDevices(design, to, from, deviceMode);
  if (netMode == kMoveAllTraces) MoveAllTraces(design, to, from);
  // Modes 2 to 4 all act on the current net or link; only mode 1 goes through the whole net store.
  if (netMode >= kMoveSelectedTrace && netMode <= kMoveEntireNet) MoveCurrentTrace(design, to, from, netMode);
  if (textMode > kMoveNoText) {
    for (TextRecord* t = design->textListHead; t; t = t->next) {
      if (TextFlag(t, kTextNotVisible) || t->stored.layer != from) continue;
      if (textMode == kMoveAllText || TextFlag(t, kTextSelected2)) t->stored.layer = to;
    }
    BitSet(design->textLayerSet, to - 1);
  }
  // A request on the design marks it changed and returns true without counting what moved, whereas
  // the editor's branch reports whether something did.
  BitSet(design->designFlags, kDesignChangedBit);
  return true;
}

void RepairElementPoints() {
  DesignRecord* design = gCurrentDesign;
  if (!design) return;
  for (Handle h = design->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
    const DesignObject* o = HandleAs<DesignObject>(h);
    if (!IsValidHandle(o->elements)) continue;
    bool repaired = false;
    for (int32_t i = 0; i < o->elementCount; ++i) {
      DesignElement& e = Elements(h)[i];
      if (!IsElementLayered(e.kind)) continue;
      const Rect& r = e.bounds;
      // Right and bottom edges count as outside. For bounds with top 10, left 0, bottom 20 and
      // right 40, a point at h 40 is replaced by v 15, h 20.
      if (e.point.h >= r.left && e.point.h < r.right && e.point.v >= r.top && e.point.v < r.bottom) continue;
      e.point = Point{int16_t(r.top + (r.bottom - r.top) / 2), int16_t(r.left + (r.right - r.left) / 2)};
      repaired = true;
    }
    if (repaired) MessageBeep(0);
  }
}
