/*
 * Builds drill and outline templates as new objects from the artwork of one layer. Both makers
 * find the window's document, start a ToolingObject, ask about earlier templates, fill the object
 * by walking the object list, and then link it into the design or join it to the edited footprint.
 * Until that last step the new object is outside the design's list, so the walk does not meet its
 * own output. A null design means the footprint editor throughout. Returns that do not call
 * Discard leave the clean-up to the destructor of ToolingObject.
 */
#include "board/outputs/tooling/Templates.h"

#include <algorithm>

#include "board/database/records/BoardPredicates.h"
#include "board/database/records/DesignRecords.h"
#include "board/outputs/tooling/ToolingInternal.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/BitStrings.h"
#include "kit/ElementArray.h"

bool IsHoleElementKind(int16_t kind) { return IsFlashedPadKind(kind) || kind == kHoleKind; }

// Numbers follow the order in which sizes are first met: sizes 30, 45, 30 return 1, 2, 1 and leave
// counts of 2 and 1. The caller must start with a count of 0.
int16_t FindDrillSizeSlot(DrillSymbolSlot* table, int16_t* count, int16_t size) {
  for (int16_t i = 0; i < *count; ++i) {
    if (table[i].size != size) continue;
    ++table[i].count;
    return table[i].number;
  }
  if (*count >= kDrillSizeSlots) return 0;
  DrillSymbolSlot& slot = table[*count];
  ++*count;
  // The count has already been raised here, so the number is the slot's index plus 1 and 0 stays
  // free to mean that there was no room.
  slot = DrillSymbolSlot{size, 1, *count, 0};
  return slot.number;
}

void NumberDrillSymbols(Handle templateObject, DrillSymbolSlot* table, int16_t* count) {
  if (!IsValidHandle(templateObject)) return;
  DesignObject* o = HandleAs<DesignObject>(templateObject);
  if (!IsValidHandle(o->elements)) return;
  // Bounded by the real size of the block as well as by the stored count, so that a count that is
  // too high cannot run past the end.
  const int32_t n = std::min<int32_t>(o->elementCount, GetHandleSize(o->elements) / kElementSize);
  for (int32_t i = 0; i < n; ++i) {
    if (gPlotOutputFailed) return;
    DesignElement* e = HandleAs<DesignElement>(HandleAs<DesignObject>(templateObject)->elements) + i;
    // Symbols without a positive size are passed over and take up no slot in the table.
    if (e->kind == kMarkerKind && e->param[3] > 0) e->pinIndex = FindDrillSizeSlot(table, count, e->param[3]);
  }
}

namespace {

// The symbol is a square centred on the hole: with size 40, a hole at v 100, h 200 gets the bounds
// 80, 180, 120, 220. The hole size is passed twice, and NumberDrillSymbols reads it back from
// param[3].
DesignElement DrillSymbol(int16_t hole, int16_t layer, Point at) {
  DesignElement e;
  const int16_t half = kDrillSymbolSize / 2;
  SetElement(&e, kDrillSymbolSize, hole, 0, hole, 0, 0, kMarkerKind, layer, at,
             Rect{int16_t(at.v - half), int16_t(at.h - half), int16_t(at.v + half), int16_t(at.h + half)});
  return e;
}

// What the hole walk found.
struct HoleWalk {
  bool holes = false;
  bool vias = false;
  bool outOfMemory = false;
};

void CollectHoles(Handle objects, ToolingObject* t, int16_t source, int16_t destination, HoleWalk* walk) {
  for (Handle h = objects; IsValidHandle(h) && !walk->outOfMemory; h = HandleAs<DesignObject>(h)->next) {
    IdleSpinCursor();
    const DesignObject* o = HandleAs<DesignObject>(h);
    if (!IsValidHandle(o->elements)) continue;
    for (int32_t i = o->elementCount; i-- > 0;) {
      // Copied by value because adding a symbol allocates memory, which can move the block this
      // element lies in.
      const DesignElement e = HandleAs<DesignElement>(HandleAs<DesignObject>(h)->elements)[i];
      if (e.layer != source || !IsHoleElementKind(e.kind)) continue;
      // Records that an element of a hole kind lies on the source layer, even when its hole size
      // is 0 and no symbol is placed for it.
      walk->holes = true;
      if (e.param[1] == 0) continue;
      if (!t->Add(DrillSymbol(e.param[1], destination, e.point))) {
        walk->outOfMemory = true;
        return;
      }
    }
  }
}

void CollectVias(DesignRecord* design, ToolingObject* t, int16_t destination, HoleWalk* walk) {
  ForEachRecord<NetRecord>(design->netStore, [&](NetRecord* net, int32_t) {
    // The walk over the records is not broken off from inside, so after a failure the remaining
    // nets and ties are merely skipped.
    if (walk->outOfMemory) return;
    const ElementArray ties = net->ties;
    ForEachRecord<TieRecord>(ties, [&](TieRecord* tie, int32_t) {
      if (walk->outOfMemory || tie->kind != kTieVia) return;
      walk->vias = true;
      if (tie->connectionCount < 1 || !BitTst(tie->viaFlags, kViaDrilledBit)) return;
      const int16_t stack = tie->viaStack;
      // A stack index outside the table gives a hole of 0. The symbol is still placed, but
      // NumberDrillSymbols gives it no number.
      const int16_t hole = stack >= 0 && stack < kViaStackCount ? design->viaStacks[stack][1].param[1] : 0;
      if (!t->Add(DrillSymbol(hole, destination, tie->point))) walk->outOfMemory = true;
    });
  });
}

}  // namespace

bool MakeDrillTemplate(int16_t windowKind, int16_t sourceLayer, int16_t destinationLayer) {
  ToolingWindow w;
  if (!ToolingWindowOf(windowKind, &w)) return false;
  DesignRecord* design = w.design;
  ToolingObject t(design);
  if (!t.Begin()) return false;
  // The footprint editor has no vias and no templates of its own to delete:
  // its symbols join the footprint.
  const bool addVias = design && ConfirmAlert(kAddViasQuestion, "ADD", "NO") == 1;
  t.TakeNumber();
  if (design && ConfirmAlert(kKeepDrillQuestion, "Delete", "Keep") == 1) {
    DeleteObjectsNamed(design, kDrillTemplateName);
    // The old head may have been one of the deleted templates, so it is read again before the
    // walk.
    w.objects = design->objectListHead;
  }
  if (!w.objects) {
    ShowErrorAlert(kNoDevicesMessage);
    return false;
  }
  HoleWalk walk;
  CollectHoles(w.objects, &t, sourceLayer, destinationLayer, &walk);
  if (addVias && !walk.outOfMemory) CollectVias(design, &t, destinationLayer, &walk);
  if (walk.outOfMemory) {
    // A template missing holes would reach the driller as if it were whole.
    t.Discard();
    ShowErrorAlert(kTemplateMemoryMessage);
    return false;
  }
  if (!walk.holes && !walk.vias) {
    t.Discard();
    ShowErrorAlert(kNoHolesMessage);
    return false;
  }
  DrillSymbolSlot table[kDrillSizeSlots] = {};
  int16_t count = 0;
  // Numbering waits until all symbols are in, so pads and vias share one table and equal sizes get
  // the same number.
  NumberDrillSymbols(t.object(), table, &count);
  if (walk.vias) ShowNoteAlert(kViasAddedMessage);
  if (!design) return JoinEditorTooling(&t, kTemplateMemoryMessage);
  t.Fill(kDrillTemplateName, destinationLayer, {kObjectNotPartBit});
  if (destinationLayer >= 1 && destinationLayer <= 32) BitSet(design->textLayerSet, destinationLayer - 1);
  t.LinkAtEnd();
  return true;
}

bool MakeOutlineTemplate(int16_t windowKind, int16_t sourceLayer, int16_t destinationLayer) {
  ToolingWindow w;
  if (!ToolingWindowOf(windowKind, &w)) return false;
  DesignRecord* design = w.design;
  ToolingObject t(design);
  if (!t.Begin()) return false;
  t.TakeNumber();
  // Whether to keep the previous outline templates is a question only when
  // there are some; the OUTLINE areas they are made from are no templates and
  // are never deleted here.
  if (design && HasObjectsNamed(design, kOutlineTemplateName, true) &&
      ConfirmAlert(kKeepOutlineQuestion, "Delete", "Keep") == 1) {
    DeleteObjectsNamed(design, kOutlineTemplateName, true);
    w.objects = design->objectListHead;
  }
  // In the footprint editor the perimeter is the footprint's own elements.
  for (Handle h = w.objects; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
    DesignObject* o = HandleAs<DesignObject>(h);
    // In a design only area objects supply the perimeter. The footprint editor has no such
    // condition, and all its elements on the source layer are taken.
    if ((design && !BitTst(o->flags, kObjectAreaBit)) || !IsValidHandle(o->elements)) continue;
    for (int32_t i = o->elementCount; i-- > 0;) {
      DesignElement e = HandleAs<DesignElement>(HandleAs<DesignObject>(h)->elements)[i];
      if (e.layer != sourceLayer) continue;
      e.layer = destinationLayer;
      // The copy is artwork only: it drops the net and tie of the original so that it does not
      // claim a connection.
      e.net = 0;
      e.tie = 0;
      BitClr(e.flags, kElementSelectedBit);
      if (!t.Add(e)) {
        t.Discard();
        ShowErrorAlert(kTemplateMemoryMessage);
        return false;
      }
      if (design) BitClr(HandleAs<DesignObject>(h)->flags, kObjectSelectedBit);
    }
  }
  const int16_t copied = t.elementCount();
  // Fewer than four elements are refused: a rectangle drawn as four lines passes and three lines
  // do not. A count of 0 gets its own message.
  if (copied <= 3) {
    t.Discard();
    ShowErrorAlert(copied == 0 ? kNoPerimeterMessage : kImproperPerimeterMessage);
    return false;
  }
  if (!design) return JoinEditorTooling(&t, kTemplateMemoryMessage);
  t.Fill(kOutlineTemplateName, destinationLayer, {kObjectOutlineBit, kObjectNotPartBit});
  t.LinkAtFront();
  return true;
}
