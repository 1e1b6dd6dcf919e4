/*
 * Edits the via stacks of the current design through a working copy, and lets the user pick the
 * stack number a via refers to. ViaStackEditorDialog copies the design's stacks and bounds into a
 * ViaEditorRecord, ViaEditorProc changes that copy, and StoreStacks measures it and writes it back
 * on OK. The number of stacks is the exception: it is changed in the design at once. The reference
 * dialog can open the editor on top of itself, so it shows its figures again afterwards and checks
 * the chosen index against the count as it then stands.
 */
#include "board/editing/dialogs/ViaStackDialogs.h"

#include <cstring>
#include <memory>
#include <string>

#include "board/database/records/BoardPredicates.h"
#include "board/database/records/DesignServices.h"
#include "board/editing/dialogs/DialogDrawing.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/editing/state/EditingState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/dialogs/PreferenceDialogs.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"

namespace {

constexpr int16_t kLayers = 32;

// Pad parameters: outside diameter, drill, length, thermal gap.
enum : int { kOutside = 0, kDrill = 1, kLength = 2, kGap = 3 };

// The working state of dialog 710. Current indexes elements without a check, so stack must stay
// within the stacks in use and layer within 1 to 32.
struct ViaEditorRecord {
  DesignRecord* design;
  int16_t stack;   // 0-based
  int16_t layer;   // 1..32
  int16_t target;  // 0-based
  // Extent of each stack relative to its via's point; a stack that measures empty keeps the value
  // copied from the design.
  Rect bounds[kViaStackCount];
  DesignElement elements[kViaStackCount][kLayers];
  uint8_t ok;
};

DesignElement& Current(ViaEditorRecord* rec) { return rec->elements[rec->stack][rec->layer - 1]; }

// ---- Miniatures ---------------------------------------------------------------------

// A cell: the pad's kind at a fixed small size, not to scale, framed.
struct CellDrawing {
  const DesignElement* pad;
  int16_t layer;
  // Null without a design.
  const LayerDisplaySettings* table;
};

// The user data must be a CellDrawing. A layer without a pad gets the frame alone.
void DrawMiniature(const Rect& bounds, void* data) {
  const auto* cell = static_cast<const CellDrawing*>(data);
  const DesignElement& pad = *cell->pad;
  if (pad.kind != kNoElementKind) {
    // Used by the kinds that the switch does not name.
    int16_t width = 8, length = 16;
    switch (pad.kind) {
      case kSpokePadRoundKind:
      case kSpokePadSquareKind:
        width = length = 10;
        break;
      case kThermalRoundKind:
      case kThermalSquareKind:
        width = length = 14;
        break;
      case kSpokePadOvalKind:
      case kSpokePadRectKind:
      case kThermalOvalKind:
      case kThermalRectKind: {
        // Relies on the numbering of the kinds, the thermal oval and rectangle lying above their
        // spoke counterparts. A thermal oval with outside 60 and length 40 is drawn 12 by 8; with
        // 40 and 60 it is 8 by 12. Equal sides count as wide.
        const bool big = pad.kind >= kThermalOvalKind;
        const int16_t shortSide = big ? 8 : 6, longSide = big ? 12 : 10;
        const bool wide = pad.param[kOutside] >= pad.param[kLength];
        width = wide ? longSide : shortSide;
        length = wide ? shortSide : longSide;
        break;
      }
      default:
        break;
    }
    const int16_t gap = pad.kind >= kThermalRoundKind && pad.kind <= kThermalRectKind ? 2 : 0;  // a visible ring
    DrawCentredPad(bounds, pad.kind, width, length, gap, cell->layer, cell->table);
  }
  // Set after the pad, so the frame is black whatever colour the pad was drawn in.
  ForeColorPacked(kPackedBlack);
  FrameRect(&bounds);
}

// Layer 1 is drawn in item 60 and layer 32 in item 91.
void DrawCell(DialogRef dialog, const ViaEditorRecord* rec, int16_t layer) {
  CellDrawing cell{&rec->elements[rec->stack][layer - 1], layer,
                   rec->design ? &rec->design->layerDisplayTable : nullptr};
  DrawDialogItemPicture(dialog, int16_t(kViaFirstCell + layer - 1), DrawMiniature, &cell);
}

void DrawStack(DialogRef dialog, const ViaEditorRecord* rec) {
  for (int16_t layer = 1; layer <= kLayers; ++layer) DrawCell(dialog, rec, layer);
}

// Rewrites the fields from the record, so it must follow every change of stack or layer; otherwise
// the next edit would go to a pad other than the one shown.
void ShowFields(DialogRef dialog, ViaEditorRecord* rec) {
  const DesignElement& pad = Current(rec);
  SelectRadioItem(dialog, int16_t(kViaFirstLayerRadio + rec->layer - 1));
  SetDialogItemNumber(dialog, kViaKind, pad.kind);
  SetDialogItemNumber(dialog, kViaOutside, pad.param[kOutside]);
  SetDialogItemNumber(dialog, kViaLength, pad.param[kLength]);
  SetDialogItemNumber(dialog, kViaDrill, pad.param[kDrill]);
  SetDialogItemNumber(dialog, kViaGap, pad.param[kGap]);
  SetDialogItemNumber(dialog, kViaStackShown, rec->stack + 1);
  SetDialogItemNumber(dialog, kViaStackCountShown, rec->design->viaStackCount);
  EnableDialogItem(dialog, kViaNewStack, rec->design->viaStackCount < kViaStackCount);
}

// Copies the whole element, its layer number included, to all 32 layers. The copies carry the
// right layer numbers again only once MeasureViaStack has run in StoreStacks.
void CopyToStack(ViaEditorRecord* rec, int16_t stack) {
  const DesignElement pad = Current(rec);
  for (DesignElement& e : rec->elements[stack]) e = pad;
}

// The drill of the stack: made to fit the pad with the design's ring.
void ChangeDrill(DialogRef dialog, ViaEditorRecord* rec) {
  DesignElement& pad = Current(rec);
  int16_t drill = int16_t(GuardedDialogNumber(dialog, kViaDrill, 0, 500));
  const int16_t ring = rec->design->minimumAnnularRing;
  // Both sides of the pad are checked in turn, the second check starting from the drill the first
  // may have altered. The call stands left of the || so that it runs even when the first already
  // reported a change.
  bool changed = WarnPadIdModified(pad.param[kLength], &drill, ring);
  changed = WarnPadIdModified(pad.param[kOutside], &drill, ring) || changed;
  // The drill is common to the stack, so every layer gets it and not just the one shown.
  for (DesignElement& e : rec->elements[rec->stack]) e.param[kDrill] = drill;
  if (changed) {
    ShowFields(dialog, rec);
    DrawStack(dialog, rec);
  }
}

// Measuring comes before the copy because MeasureViaStack also sets the layer numbers and bounds
// inside the elements. An empty stack that is in use raises an alert but does not stop the store;
// unused ones are passed over silently.
void StoreStacks(DialogRef, ViaEditorRecord* rec) {
  DesignRecord* g = rec->design;
  for (int16_t s = 0; s < kViaStackCount; ++s) {
    Rect measured = MeasureViaStack(rec->elements[s]);
    if (EmptyRect(&measured)) {
      if (s < g->viaStackCount)
        ShowErrorAlert("Via Stack Index # " + std::to_string(s + 1) + " specfication errors. Please fix it.");
      continue;  // keeps its previous bounds
    }
    rec->bounds[s] = measured;
  }
  std::memcpy(g->viaStackRects, rec->bounds, sizeof rec->bounds);
  std::memcpy(g->viaStacks, rec->elements, sizeof rec->elements);
}

// Returns 0 for OK and item 2, and 1 for the other item hits, which are dealt with here.
int16_t ViaEditorProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<ViaEditorRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      ShowFields(dialog, rec);
      DrawStack(dialog, rec);
      return 0;
    case kDialogEnd:
      rec->ok = message->item == 1 ? 1 : 0;
      return 0;
    case kDialogItemHit:
      break;
    default:
      return 0;
  }
  const int16_t item = message->item;
  const int16_t count = rec->design->viaStackCount;
  // Bound to the pad shown when the hit arrived. Cases that move rec->stack go on to ShowFields,
  // which looks the pad up afresh.
  DesignElement& pad = Current(rec);
  if (item >= kViaFirstLayerRadio && item < kViaFirstLayerRadio + kLayers) {
    rec->layer = int16_t(item - kViaFirstLayerRadio + 1);
    ShowFields(dialog, rec);
    return 1;
  }
  switch (item) {
    case 1:
      StoreStacks(dialog, rec);
      return 0;
    case kViaKind: {
      const int16_t kind = int16_t(GetDialogItemNumber(dialog, item));
      // A refused kind leaves the pad unchanged. No kind at all is allowed and empties the layer.
      if (kind != kNoElementKind && !IsElementLayered(kind)) return 1;
      pad.kind = kind;
      if (IsRoundViaKind(kind)) {
        pad.param[kLength] = pad.param[kOutside];
        SetDialogItemNumber(dialog, kViaLength, pad.param[kLength]);
      }
      DrawCell(dialog, rec, rec->layer);
      return 1;
    }
    case kViaOutside:
    case kViaLength: {
      const int16_t value = int16_t(GuardedDialogNumber(dialog, item, 1, 1000));
      pad.param[item == kViaOutside ? kOutside : kLength] = value;
      // Typing 60 as the length of a round pad also makes its outside diameter 60, in the record
      // and in the other field.
      if (IsRoundViaKind(pad.kind)) {
        pad.param[kOutside] = pad.param[kLength] = value;
        SetDialogItemNumber(dialog, item == kViaOutside ? kViaLength : kViaOutside, value);
      }
      DrawCell(dialog, rec, rec->layer);
      return 1;
    }
    case kViaDrill:
      ChangeDrill(dialog, rec);
      return 1;
    case kViaGap:
      pad.param[kGap] = int16_t(GuardedDialogNumber(dialog, item, 0, 1000));
      return 1;
    case kViaPrevious:
    case kViaNext:
      // Also keeps the remainder below from dividing by zero.
      if (count < 1) return 1;
      // Wraps round at both ends: with 3 stacks, Previous from index 0 gives (0 + 3 - 1) % 3 = 2,
      // and Next from 2 gives 0.
      rec->stack = item == kViaNext ? int16_t((rec->stack + 1) % count) : int16_t((rec->stack + count - 1) % count);
      ShowFields(dialog, rec);
      DrawStack(dialog, rec);
      return 1;
    case kViaAllLayersSame:
      CopyToStack(rec, rec->stack);
      ShowFields(dialog, rec);
      DrawStack(dialog, rec);
      return 1;
    case kViaNewStack:
      if (count >= kViaStackCount) return 1;
      // The old count is the index of the new stack, which starts with whatever pads that slot of
      // the design held.
      rec->stack = count;
      rec->design->viaStackCount = int16_t(count + 1);  // counted at once, even on CANCEL
      ShowFields(dialog, rec);
      DrawStack(dialog, rec);
      return 1;
    case kViaCopyToStack:
      // The target is checked here and not when typed, since the count may grow in between.
      if (rec->target < 0 || rec->target >= count) {
        MessageBeep(0);
        return 1;
      }
      CopyToStack(rec, rec->target);
      ShowFields(dialog, rec);
      DrawStack(dialog, rec);
      return 1;
    case kViaCopyTarget:
      // Shown from 1, held from 0; a typed 0 becomes -1 and is refused when copying.
      rec->target = int16_t(GetDialogItemNumber(dialog, item) - 1);
      return 1;
    default:
      return item == 2 ? 0 : 1;
  }
}

// ---- Via Stack Reference # (215) ------------------------------------------------------

struct ViaReferenceRecord {
  DesignRecord* design;
  // 0-based; -1 stands for an index that must not be stored.
  int16_t index;
  uint8_t ok;
};

void ShowReference(DialogRef dialog, const ViaReferenceRecord* rec) {
  const DesignRecord* g = rec->design;
  SetDialogItemNumber(dialog, kViaRefIndex, rec->index + 1);
  // The index comes straight from the typed number, so it is checked before it reaches the array.
  const Rect* r = (rec->index >= 0 && rec->index < kViaStackCount) ? &g->viaStackRects[rec->index] : nullptr;
  if (r && !EmptyRect(r))
    SetDialogItemNumber(dialog, kViaRefDiameter, r->right - r->left);
  else
    SetDialogItemText(dialog, kViaRefDiameter, "??");
  SetDialogItemText(dialog, kViaRefRange, "Via Indexes from 1 thru " + std::to_string(g->viaStackCount));
}

int16_t ViaReferenceProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<ViaReferenceRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      ShowReference(dialog, rec);
      SelectDialogItemText(dialog, kViaRefIndex, 0, 32767);
      return 0;
    case kDialogItemHit:
      if (message->item == kViaRefEdit) {
        // The editor may change the number of stacks and their bounds, so both are shown again.
        ViaStackEditorDialog();
        ShowReference(dialog, rec);
        return 1;
      }
      if (message->item == kViaRefIndex) {
        rec->index = int16_t(GetDialogItemNumber(dialog, kViaRefIndex) - 1);
        return 1;
      }
      if (message->item == 1 && (rec->index < 0 || rec->index >= rec->design->viaStackCount)) {
        MessageBeep(0);
        // With -1 the range test in ViaStackReferenceDialog fails and the via keeps its old stack.
        rec->index = -1;  // not stored
      }
      return 0;
    case kDialogEnd:
      rec->ok = message->item == 1 ? 1 : 0;
      return 0;
    default:
      return 0;
  }
}

}  // namespace

// Square kinds belong here too: what counts is equal sides, not the shape.
bool IsRoundViaKind(int16_t kind) {
  return kind == kRoundPadKind || kind == kSquarePadKind || kind == kSpokePadRoundKind || kind == kSpokePadSquareKind ||
         kind == kThermalRoundKind || kind == kThermalSquareKind;
}

Rect MeasureViaStack(DesignElement* layers) {
  Rect total{0, 0, 0, 0};
  bool any = false;
  for (int16_t n = 1; n <= kLayers; ++n) {
    DesignElement& e = layers[n - 1];
    // Numbered before the kind is tested, so that layers without a pad are numbered as well.
    e.layer = n;
    if (e.kind == kNoElementKind) continue;
    e.bounds = MeasureElementArea(e);
    if (EmptyRect(&e.bounds)) continue;
    // The first area is copied, so the result does not depend on how UnionRect treats the empty
    // starting rectangle.
    if (any)
      UnionRect(&total, &e.bounds, &total);
    else
      total = e.bounds;
    any = true;
  }
  return total;
}

int16_t ViaStackEditorDialog() {
  DesignRecord* g = gCurrentDesign;
  if (!g) return 0;
  // make_unique zeroes the record, so the first stack is shown and is also the first copy target.
  auto rec = std::make_unique<ViaEditorRecord>();
  rec->design = g;
  rec->layer = 1;
  // The count is brought into 1 to kViaStackCount in the design itself, which holds even if the
  // dialog is cancelled.
  if (g->viaStackCount < 1) g->viaStackCount = 1;
  if (g->viaStackCount > kViaStackCount) g->viaStackCount = kViaStackCount;
  std::memcpy(rec->bounds, g->viaStackRects, sizeof rec->bounds);
  std::memcpy(rec->elements, g->viaStacks, sizeof rec->elements);
  return RunModalDialog(kViaStackEditorDialogId, kBoardDialogFlags, ViaEditorProc, rec.get());
}

bool ViaStackReferenceDialog(int16_t* record) {
  DesignRecord* g = gCurrentDesign;
  if (!record || !g) return false;
  ViaReferenceRecord rec{g, record[1], 0};
  RunModalDialog(kViaStackReferenceDialogId, kBoardDialogFlags, ViaReferenceProc, &rec);
  // Uses the count after the dialog, which the editor opened from it may have raised.
  if (rec.ok && rec.index >= 0 && rec.index < g->viaStackCount) record[1] = rec.index;
  return rec.ok != 0;
}

void InstallViaStackEditor() { gBoardShellHooks.viaStackEditor = ViaStackEditorDialog; }
