#include "board/editing/commands/SelectionCommands.h"

#include "board/editing/commands/ScrapCommands.h"
#include "board/editing/devices/PickUp.h"
#include "board/editing/scrap/Scrap.h"

#include "board/database/connectivity/ConnectivityHooks.h"
#include "board/database/records/DesignRunState.h"
#include "board/editing/dialogs/ToolingDialogs.h"
#include "board/editing/selection/ElementHitTest.h"
#include "board/editing/selection/MoveSelection.h"
#include "board/editing/selection/Selection.h"
#include "board/editing/selection/SelectionTool.h"
#include "board/editing/texts/PadTexts.h"
#include "board/editing/transform/Rotation.h"
#include "board/editing/transform/SideExchange.h"
#include "board/editing/transform/Undo.h"
#include "board/editing/validation/DesignValidation.h"
#include "board/editing/window/EditingHooks.h"
#include "board/editing/window/EditingState.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/app/MenuAdjust.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/LibraryChannels.h"
#include "board/shell/dialogs/RotationDialog.h"
#include "platform/ui/Events.h"

namespace {

constexpr uint16_t kEditGroup = 2300;

// "Rotate Selected" while a footprint is placed steps the placement rotation.
void StepPlacementRotation() {
  LibraryChannel* channel = WorkingLibraryChannel();
  if (!channel) return;
  const int16_t code = channel->placementRotation;
  channel->placementRotation = int16_t(code >= 1 && code < 6 ? code + 1 : 1);
}

uint8_t EditGroupHandler(MenuCommandContext* context) {
  if (DoToolingCommand(context->kind, context->id, context->copy ? &context->copy->padGap : nullptr))
    return 1;
  const bool shift = (context->record && context->record->shiftDown) || IsKeyDown(kVKShift);
  if (DoScrapCommand(context->kind, context->id, shift, IsKeyDown(kVKControl))) return 1;
  return DoSelectionCommand(context->kind, context->id, shift);
}

bool HitTestForEngine(const DesignElement* element, Point point, bool, int16_t) {
  DesignRecord* design = gCurrentDesign;
  return ElementHitTest(element, point, false, design ? design->elementDrawStyle : 0);
}

void RotateForPalette(DesignRecord* design, int16_t step, int16_t angle, Point centre) {
  gCurrentDesign = design;
  Rect bounds = EditFields(design)->selectionBounds;
  RotateSelection(kDesignWindowKind, &bounds, step, angle, centre);
  EditFields(design)->selectionBounds = bounds;
}

bool AskRotationOfSelection(int16_t* angle, Point* centre) {
  DesignRecord* design = gCurrentDesign;
  if (!design) return false;
  return AskIncrementalRotation(&EditFields(design)->selectionBounds, angle, centre);
}

}  // namespace

uint8_t DoSelectionCommand(int16_t windowKind, uint16_t id, bool shiftDown) {
  switch (id) {
    case kUndoCommand: case kSelectAllCommand: case kRotateSelectedCommand: case kOtherSideCommand:
    case kAlignDeviceToGridCommand: case kAlignDeviceToPointCommand: case kAlignAreaToGridCommand:
    case kAlignAreaToPointCommand: case kPinLabelsCommand:
      break;
    default:
      return 0;
  }
  if (windowKind == kFootprintWindowKind && id == kUndoCommand) {
    UndoLastOperation(windowKind);
    return 1;
  }
  DesignRecord* design = gCurrentDesign;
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
        StepPlacementRotation();
        // The shadow of a picked-up device shows the new rotation.
        if (ToolMode(design) == kToolPlaceDevice) RestartPickUp(design);
      } else
        IncrementalRotateSelection(windowKind);
      break;
    case kOtherSideCommand:
      if (ToolMode(design) != kToolPlace) ExchangeSidesOfSelection(windowKind);
      break;
    case kAlignDeviceToGridCommand:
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
      if (IsValidHandle(edit->currentObject) && edit->currentElement > 0) {
        MarkDesignChanged();
        RepairPinNumberText(edit->currentObject, edit->currentElement, windowKind);
      }
      break;
  }
  return 1;
}

void InstallSelectionCommands() {
  gDesignContentClickHook = SelectionToolContentClick;
  gElementHitTestHook = HitTestForEngine;
  gRotateSelectionHook = RotateForPalette;
  gAskIncrementalRotationHook = AskRotationOfSelection;
  gValidateDesignDataHook = ValidateDesignData;
  gFreeScrapContentsHook = FreeScrapContents;
  SetMenuAdjustRoutine(2300, AdjustScrapMenuItems);
  if (!GetMenuGroupHandler(kEditGroup)) SetMenuGroupHandler(kEditGroup, EditGroupHandler);
}
