/*
 * Answers the Edit menu's commands by passing them along a fixed chain of command functions, and
 * connects the editing code to the database and shell hooks. EditGroupHandler receives a menu
 * context and tries tooling, scrap, attributes and then DoSelectionCommand, stopping at the first
 * that reports the id as handled. DoSelectionCommand picks the operation from the window kind, the
 * tool mode and the selection held in the edit state, working on gCurrentDesign.
 * InstallSelectionCommands has to run before the menu reaches this code, since it registers the
 * handler and the hooks.
 */
#include "board/editing/commands/SelectionCommands.h"

#include "board/editing/commands/MenuRules.h"
#include "board/editing/commands/ScrapCommands.h"
#include "board/editing/commands/ViewCommands.h"
#include "board/editing/devices/PickUp.h"
#include "board/editing/scrap/Scrap.h"

#include "board/database/connectivity/ConnectivityHooks.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/DesignRunState.h"
#include "board/editing/dialogs/ToolingDialogs.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/selection/ElementHitTest.h"
#include "board/editing/selection/MoveSelection.h"
#include "board/editing/selection/Selection.h"
#include "board/editing/selection/SelectionTool.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/state/Undo.h"
#include "board/editing/texts/PadTexts.h"
#include "board/editing/transform/Rotation.h"
#include "board/editing/transform/SideExchange.h"
#include "board/editing/transform/UndoReplay.h"
#include "board/editing/validation/DesignValidation.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/app/MenuAdjust.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/LibraryChannels.h"
#include "board/shell/dialogs/RotationDialog.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "platform/ui/Events.h"

namespace {

constexpr uint16_t kEditGroup = 2300;

// "Rotate Selected" while a footprint is placed steps the placement rotation.
void StepPlacementRotation() {
  LibraryChannel* channel = WorkingLibraryChannel();
  if (!channel) return;
  // The rotation code runs 1 to 6 and wraps: 1 becomes 2, 5 becomes 6, and 6 becomes 1. A code
  // outside that range also restarts at 1.
  const int16_t code = channel->placementRotation;
  channel->placementRotation = int16_t(code >= 1 && code < 6 ? code + 1 : 1);
}

uint8_t EditGroupHandler(MenuCommandContext* context) {
  if (DoToolingCommand(context->kind, context->id, context->copy ? &context->copy->padGap : nullptr)) return 1;
  // Shift counts when either the command record carries it or the key is down now, so a command
  // without a record still sees the key.
  const bool shift = (context->record && context->record->shiftDown) || IsKeyDown(kVKShift);
  // The footprint editor's alignment, attribute and undo commands go through
  // the selection commands' editor hook, its Cut, Copy, Delete and Paste
  // through the scrap's; its other commands are its own handlers'.
  if (context->kind == kFootprintWindowKind)
    return DoSelectionCommand(context->kind, context->id, shift) ||
           DoScrapCommand(context->kind, context->id, shift, IsKeyDown(kVKControl));
  // The order decides who answers an id that several functions know; a later function sees only
  // what the earlier ones returned 0 for.
  if (DoScrapCommand(context->kind, context->id, shift, IsKeyDown(kVKControl))) return 1;
  if (DoAttributesCommand(context)) return 1;
  if (DoSelectionCommand(context->kind, context->id, shift)) return 1;
  // The menu's other items have nothing to act on; only the kit's own
  // editing commands of dialogs are left to its standard handling.
  switch (context->id) {
    case 2303:
    case 2310:
    case 2312:
    case 2313:
    case 2314:
    case 2315:
    case 2341:
    case 2342:
      return 1;
    default:
      return 0;
  }
}

// Adapts the editing hit test to the engine's hook signature. The last two arguments are not used,
// and without a current design the draw style is 0.
bool HitTestForEngine(const DesignElement* element, Point point, bool, int16_t) {
  DesignRecord* design = gCurrentDesign;
  return ElementHitTest(element, point, false, design ? design->elementDrawStyle : 0);
}

}  // namespace

// RotateSelection works on a local copy of the selection bounds, which is written back afterwards
// so the design's stored bounds follow the turn. The design stays the current one after the call.
void RotateSelectionForPalette(DesignRecord* design, int16_t step, int16_t angle, Point centre) {
  gCurrentDesign = design;
  Rect bounds = EditFields(design)->selectionBounds;
  RotateSelection(kDesignWindowKind, &bounds, step, angle, centre);
  EditFields(design)->selectionBounds = bounds;
}

uint8_t DoSelectionCommand(int16_t windowKind, uint16_t id, bool shiftDown) {
  // The editor's hook sees every id first, even ids outside the list below, and what it declines
  // goes on to the checks that follow.
  if (windowKind == kFootprintWindowKind && gBoardEditingHooks.footprintEditCommand &&
      gBoardEditingHooks.footprintEditCommand(id))
    return 1;
  switch (id) {
    case kUndoCommand:
    case kSelectAllCommand:
    case kRotateSelectedCommand:
    case kOtherSideCommand:
    case kAlignDeviceToGridCommand:
    case kAlignDeviceToPointCommand:
    case kAlignAreaToGridCommand:
    case kAlignAreaToPointCommand:
    case kPinLabelsCommand:
      break;
    default:
      return 0;
  }
  if (windowKind == kFootprintWindowKind) {
    if (id == kSelectAllCommand) {
      const bool shift = shiftDown || IsKeyDown(kVKShift), ctrl = IsKeyDown(kVKControl);
      // Shift with Ctrl gives mode 0, Shift alone 2, and anything else 1, so Ctrl alone selects as
      // a plain command does.
      SelectAllVisible(windowKind, shift && ctrl ? 0 : shift ? 2 : 1);
      return 1;
    }
    if (id != kUndoCommand) return 0;
    UndoLastOperation(windowKind);
    return 1;
  }
  DesignRecord* design = gCurrentDesign;
  // The id is known to be one of ours here, so it counts as handled even when there is no design
  // to act on.
  if (windowKind != kDesignWindowKind || !design) return 1;
  DesignEditState* edit = EditState(design);
  gStatusRefresh = 1;
  switch (id) {
    case kUndoCommand:
      UndoLastOperation(windowKind);
      break;
    case kSelectAllCommand: {
      const bool shift = shiftDown || IsKeyDown(kVKShift), ctrl = IsKeyDown(kVKControl);
      SelectAllVisible(windowKind, shift && ctrl ? 0 : shift ? 2 : 1);
      break;
    }
    case kRotateSelectedCommand:
      if (ToolMode(design) == kToolPlace || ToolMode(design) == kToolPlaceDevice) {
        // While something is being placed, only the channel's rotation code changes; the selection
        // is left as it is.
        StepPlacementRotation();
        // The shadow of a picked-up device shows the new rotation.
        if (ToolMode(design) == kToolPlaceDevice) RestartPickUp(design);
      } else
        IncrementalRotateSelection(windowKind);
      break;
    case kOtherSideCommand:
      // Nothing is exchanged while a footprint is being placed, yet the command still counts as
      // handled.
      if (ToolMode(design) != kToolPlace) ExchangeSidesOfSelection(windowKind);
      break;
    case kAlignDeviceToGridCommand:
      // With no or one selected object the current object is aligned by itself; from two on the
      // whole selection is snapped.
      if (edit->selectedCount < 2)
        AlignDeviceToGrid(edit->currentObject);
      else
        SnapSelectionToGrid();
      break;
    case kAlignDeviceToPointCommand:
      AlignDeviceToPoint(edit->currentObject);
      break;
    case kAlignAreaToGridCommand:
      AlignAreaToGrid();
      break;
    case kAlignAreaToPointCommand:
      AlignAreaToPoint();
      break;
    case kPinLabelsCommand:
      // The pin dialog marks the design when it changes the pad's texts.
      if (IsValidHandle(edit->currentObject) && edit->currentElement > 0)
        RepairPinNumberText(edit->currentObject, edit->currentElement, windowKind);
      break;
  }
  return 1;
}

void InstallSelectionCommands() {
  gDatabaseHooks.connectivity.elementHitTest = HitTestForEngine;
  gBoardShellHooks.freeScrapContents = FreeScrapContents;
  InstallMenuRules();
  InstallViewCommands();
  // A handler already in the group stays in charge, and a second call of this function does not
  // add ours twice.
  if (MenuGroupHandlers(kEditGroup).Empty()) MenuGroupHandlers(kEditGroup).PutInFront("edit menu", EditGroupHandler);
}
