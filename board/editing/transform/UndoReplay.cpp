/*
 * Takes back the last recorded operation by running its reverse through the ordinary move,
 * rotation or side exchange code. A footprint window is handed to a hook; for a design window the
 * pending record is copied out first, since the replay writes a new one, and its kind picks the
 * operation. A second undo therefore acts as a redo.
 */
#include "board/editing/transform/UndoReplay.h"

#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/selection/MoveSelection.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/state/Undo.h"
#include "board/editing/transform/Rotation.h"
#include "board/editing/transform/SideExchange.h"
#include "board/shell/designs/DesignState.h"
#include "platform/draw/Geometry.h"
#include "platform/ui/Windows.h"

void UndoLastOperation(int16_t windowKind) {
  if (windowKind == kFootprintWindowKind) {
    if (gBoardEditingHooks.undoEditorOperation) gBoardEditingHooks.undoEditorOperation();
    return;
  }
  DesignRecord* design = gCurrentDesign;
  if (windowKind != kDesignWindowKind || !design || !EditState(design)->undo.undoPending) return;
  if (auto* window = static_cast<WindowRef>(design->window); window && IsValidWindow(window)) SelectWindow(window);
  FocusDesignWindow();
  UndoParameters p{};
  GetUndoParameters(design, &p);
  switch (EditState(design)->undo.undoKind) {
    case kUndoMove: {
      Rect& bounds = EditFields(design)->selectionBounds;
      // The old place is invalidated before the bounds shift and the new one after, so that both
      // are redrawn.
      InvalidateDesignArea(design, bounds);
      Rect before = kEmptyBounds, after = kEmptyBounds;
      MoveSelectionByOffset(p.point, &before, &after);
      if (!EmptyRect(&bounds)) OffsetRect(&bounds, p.point.h, p.point.v);
      InvalidateDesignArea(design, bounds);
      InvalidateDesignArea(design, before);
      InvalidateDesignArea(design, after);
      MarkDesignChanged();
      break;
    }
    case kUndoRotation: {
      // A recorded step with angle 0 would be ignored if the channel's own code were 1.
      ScopedChannelRotation recorded(p.step);
      RepeatRecordedRotation(windowKind);
      MarkDesignChanged();
      break;
    }
    case kUndoSideExchange:
      RepeatSideExchange(windowKind, p.point);
      break;
    default:
      break;
  }
}
