#include "board/editing/selection/SelectionTool.h"

#include "board/database/connectivity/ConnectivityState.h"
#include "board/editing/selection/Dragging.h"
#include "board/editing/selection/Selection.h"
#include "board/editing/state/EditingState.h"

void SelectionToolClick(DesignRecord* design, const WindowMessage* message, const SelectionClickOffers& offers) {
  if (!design || !message) return;
  const Point point = message->where;
  gAllLayersClick = (message->shiftDown || message->controlDown || message->optionDown) ? 1 : 0;
  gClickShift = message->shiftDown;
  gClickCtrl = message->controlDown;
  if (message->clickCount > 1 && offers.doubleClick(design, point)) return;
  SetScrapReferencePoint(point);
  NoteSelectionToolClick();
  if (EditState(design)->selectedCount > 1) {
    DragSelection(design, point);
    return;
  }
  if (offers.traceOrTie(design, point)) return;
  if (gClickCtrl && HitOrDragText(design, point, true)) return;
  DragSelection(design, point);
}
