#include "board/editing/selection/SelectionTool.h"

#include <vector>

#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/records/DesignRecords.h"
#include "board/editing/selection/Dragging.h"
#include "board/editing/selection/MoveSelection.h"
#include "board/editing/selection/Selection.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/state/Undo.h"
#include "kit/BitStrings.h"

namespace {

// What a move, rotation or side exchange of the selection takes: the selected
// objects, the selected texts and the vias marked to move with them, in list
// order (a pin's tie follows its object, so its mark is left out).
struct SelectedItems {
  std::vector<Handle> objects;
  std::vector<const TextRecord*> texts;
  std::vector<const TieRecord*> vias;
  bool operator==(const SelectedItems&) const = default;
};

SelectedItems SelectedIn(DesignRecord* design) {
  SelectedItems items;
  for (Handle h = design->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next)
    if (BitTst(HandleAs<DesignObject>(h)->flags, 0)) items.objects.push_back(h);
  for (TextRecord* t = design->textListHead; t; t = t->next)
    if (TextFlag(t, kTextSelected) || TextFlag(t, kTextSelected2)) items.texts.push_back(t);
  ForEachDesignTie(design, [&](TieRecord* tie) {
    if (tie->kind != kTiePin && BitTst(tie->viaFlags, kTieMovingBit)) items.vias.push_back(tie);
  });
  return items;
}

void ClickInOrder(DesignRecord* design, const SelectionClickOffers& offers, Point point) {
  if (EditState(design)->selectedCount > 1) {
    DragSelection(design, point);
    return;
  }
  if (offers.traceOrTie(design, point)) return;
  if (gClickCtrl && HitOrDragText(design, point, true)) return;
  DragSelection(design, point);
}

}  // namespace

void SelectionToolClick(DesignRecord* design, const WindowMessage* message, const SelectionClickOffers& offers) {
  if (!design || !message) return;
  const Point point = message->where;
  gAllLayersClick = (message->shiftDown || message->controlDown || message->optionDown) ? 1 : 0;
  gClickShift = message->shiftDown;
  gClickCtrl = message->controlDown;
  if (message->clickCount > 1 && offers.doubleClick(design, point)) return;
  SetScrapReferencePoint(point);
  NoteSelectionToolClick();
  // The way back replays on what is selected. A click that ends with the
  // selection it began with (a click on the part just moved, say) keeps it;
  // one that selects something else lets it go, as selecting does.
  const UndoRecordCopy undo = CopyUndoRecord(design);
  SelectedItems before;
  if (undo.kind != kUndoNone) before = SelectedIn(design);
  auto* window = static_cast<WindowRef>(design->window);
  ClickInOrder(design, offers, point);
  // A window closed during a drag took its design with it.
  if (window && !IsValidWindow(window)) return;
  if (undo.kind != kUndoNone && PendingUndoKind(design) == kUndoNone && SelectedIn(design) == before)
    RestoreUndoRecord(design, undo);
}
