/*
 * Connects the creation tools, the replace command and the editing hooks with placement. A click
 * in the main pane reaches FootprintToolContentClick, which by the tool mode places the buffer's
 * footprint, draws an object directly, or drags out the size of a generated footprint. Generated
 * footprints are built at the origin for the internal channel, and the buffer is then freed so
 * that the next preparation picks up the new one. These paths share the placement buffer, the
 * channel with its rotation, and the tool kind and mode kept in the design.
 * InstallFootprintCreation has to run before clicks and hooks arrive here.
 */
#include "board/footprints/placement/PlacementTools.h"

#include "board/database/files/FirstGenImport.h"
#include "board/database/records/DesignRunState.h"
#include "board/database/records/ShellHooks.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/editing/drawing/PlacementShadow.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/transform/Rotation.h"
#include "board/footprints/creation/CreateByTool.h"
#include "board/footprints/creation/DragPreviews.h"
#include "board/footprints/creation/FirstGenCreation.h"
#include "board/footprints/creation/InternalFootprint.h"
#include "board/footprints/creation/ToolObjects.h"
#include "board/footprints/generators/GeneratedPads.h"
#include "board/footprints/generators/GeneratorState.h"
#include "board/footprints/library/FootprintChannels.h"
#include "board/footprints/library/PlacementBuffer.h"
#include "board/footprints/placement/FootprintPlacement.h"
#include "board/footprints/placement/ReplaceFootprint.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/LibraryChannels.h"
#include "kit/BitStrings.h"
#include "kit/FailureFrames.h"
#include "platform/ui/Events.h"

namespace {

constexpr uint16_t kEditGroup = 2300;
constexpr uint16_t kReplaceFootprintCommand = 2315;
constexpr int32_t kDesignNeedsValidationBit = 5;

bool IsCreationMode(int16_t mode) {
  return mode == kToolPlace || mode == kToolDrawFlagged || mode == kToolDragSized || mode == kToolDraw;
}

// Drawing tools: the design window is the target; what they make is drawn
// and marked as the mode asks.
void DrawWithTool(DesignRecord* design, Point click, int16_t mode) {
  Point start = click, end{0, 0};
  if (!CreateByTool(&start, &end, kDesignWindowKind, false, true, false, true)) return;
  // The object just drawn is expected at the tail of the design's list.
  Handle last = design->objectListTail;
  const int16_t kind = ToolElementKind(design);
  if (IsValidHandle(last)) {
    uint8_t* flags = HandleAs<DesignObject>(last)->flags;
    if (mode == kToolDrawFlagged) BitSet(flags, kObjectFlaggedToolBit);
    if (mode == kToolDraw && (kind == kAreaRectKind || kind == kAreaOvalKind)) BitSet(flags, kObjectAreaBit);
    if (mode == kToolDraw && (kind == kLineFrameKind || kind == kArcFrameKind)) BitSet(flags, kObjectKeepInBit);
    UpdateObjectLayerSet(last);
    // Bits are only added: the design's set keeps the layers of its other objects.
    for (int i = 0; i < 4; ++i) design->objectLayerSet[i] |= HandleAs<DesignObject>(last)->layers[i];
  }
  MarkDesignChanged();
}

// The internal footprint of the design's current tool, built at the origin.
bool BuildInternalFootprint(DesignRecord* design) {
  if (ToolElementKind(design) == kNoElementKind) return false;
  // The design is made current just for the build, and the previous one is put back whether or not
  // something was built.
  DesignRecord* previous = gCurrentDesign;
  gCurrentDesign = design;
  Point origin{0, 0}, end{0, 0};
  const bool built = CreateByTool(&origin, &end, kDesignWindowKind, true, false, false, true);
  gCurrentDesign = previous;
  return built;
}

uint8_t EditCommands(MenuCommandContext* context) {
  if (context->id == kReplaceFootprintCommand) {
    // In another kind of window the command does nothing but still counts as handled.
    if (context->kind == kDesignWindowKind) ReplaceFootprint();
    return 1;
  }
  return 0;
}

}  // namespace

void SwitchToInternalChannel() {
  // Read before the switch and set again after it, so the footprint keeps its turn when the
  // channel changes.
  const int16_t rotation = ChannelRotationStep();
  if (gLibraryChannelIndex != kChannelInternal) SwitchLibraryChannel(kChannelInternal);
  SetChannelRotationStep(rotation);
  // A buffer that refers to the internal footprint is emptied too, because that footprint may just
  // have been rebuilt.
  if (gPlacementBuffer.internalFootprint || gPlacementBuffer.sourceChannel != kChannelInternal) FreePlacementBuffer();
  MarkLibraryListChanged();
}

void PlaceFootprintAtClick(DesignRecord* design, const WindowMessage* message) {
  if (gLibraryChannelIndex != kChannelInternal) {
    LibraryChannel* channel = WorkingLibraryChannel();
    if (!channel || !channel->selectedEntry) return;
  }
  SetCursorByID(kWatchCursor);
  Point p = message->where;
  SnapToGrid(&p, false);
  Handle placed = 0;
  const OSErr err = PlaceBufferAsDevice(p, true, true, &placed);
  SetCursorByID(kArrowCursor);
  // No error with no device means there was nothing to place, so the design is not marked as
  // changed.
  if (err || !placed) return;
  MarkDesignChanged();
  const int16_t layer = DrawFields(design)->currentLayer;
  // Layer n is bit n - 1, and the range test keeps the write inside the four-byte set.
  if (layer >= 1 && layer <= 32) BitSet(design->objectLayerSet, layer - 1);
  const DesignObject* o = HandleAs<DesignObject>(placed);
  for (int i = 0; i < 4; ++i) design->objectLayerSet[i] |= o->layers[i];
  gDesignCounters.values[kCounterElements] += o->elementCount;
}

void DragSizedFootprint(DesignRecord* design, Point click) {
  Point start = click, extent{0, 0};
  DrawGeneratorPreview(kRectFrameKind, &start, &extent, ClampToInt16(design->toolLineWidth), kDesignWindowKind);
  const int32_t step = design->placeGridStep;
  // One side of at least a grid step is enough: with a step of 50, a drag of 40 by 30 is ignored
  // and one of 60 by 30 goes on.
  if (extent.h < step && extent.v < step) return;
  const int16_t kind = ToolElementKind(design);
  {
    const int16_t rotation = ChannelRotationStep();
    // The step is kRotateFree for the build and also for filling the buffer at the end of the
    // block, which reads the same step. The turn in force before is kept in `rotation` for the
    // choice of connector kind.
    ScopedChannelRotation unturned(kRotateFree);
    if (kind == kEdgeConnectorHKind && (rotation == kRotateQuarter || rotation == kRotateQuarterBack))
      ToolElementKind(design) = kEdgeConnectorVKind;
    Point origin{0, 0};
    const bool built = CreateByTool(&origin, &extent, kDesignWindowKind, true, false, true, true);
    // The person's tool kind comes back before the result is tested, so a failed build does not
    // leave the vertical kind selected.
    ToolElementKind(design) = kind;
    if (!built) return;
    SwitchToInternalChannel();
    PreparePlacementFootprint(design);
  }
  // The next click then places the footprint just sized.
  ToolMode(design) = kToolPlace;
  RequestPlacementShadow();
}

bool FootprintToolContentClick(DesignRecord* design, const WindowMessage* message) {
  if (!design || !message) return false;
  const int16_t mode = ToolMode(design);
  // False leaves the click to other handlers; past this line the answer is true, even when the
  // tool does nothing.
  if (message->pane != kMainPane || !IsCreationMode(mode) || ViewState(design)->zoomToolActive) return false;
  gCurrentDesign = design;
  gRoutePending = 0;
  gGeneratorStep = design->placeGridStep;
  gChannelPlacementArmed = 0;
  if (BitTst(design->designFlags, kDesignNeedsValidationBit)) {
    ShowErrorAlertText(
        "You must run FULL *DATA VALIDATE* (in Utilities Menu) before editing is allowed. Then "
        "save under a new name.");
    return true;
  }
  // An open text entry is closed before the tool changes the design.
  if (EditState(design)->textEntry) CloseTextEntry(design);
  // The frame's code is not used: a failure raised by a tool ends that tool, and the click still
  // counts as taken.
  ArmFailureFrame([&] {
    switch (mode) {
      case kToolPlace:
        EraseToolCursor(design);
        PlaceFootprintAtClick(design, message);
        break;
      case kToolDrawFlagged:
      case kToolDraw:
        DrawWithTool(design, message->where, mode);
        break;
      case kToolDragSized:
        DragSizedFootprint(design, message->where);
        break;
      default:
        break;
    }
  });
  return true;
}

void RebuildToolFootprint(DesignRecord* design) {
  if (!design) return;
  if (gLibraryChannelIndex != kChannelInternal) {
    LoadChannelSymbol();
    RequestPlacementShadow();
    return;
  }
  // The buffer is freed only after a successful build; otherwise the footprint already prepared
  // stays.
  if (BuildInternalFootprint(design)) {
    FreePlacementBuffer();
    MarkLibraryListChanged();
  }
  RequestPlacementShadow();
}

void UseGeneratedFootprint(DesignRecord* design) {
  if (!design || !BuildInternalFootprint(design)) return;
  SwitchToInternalChannel();
  RequestPlacementShadow();
}

// The footprint the placement shadow follows the mouse with.
bool PlacementBufferFootprint(ShadowFootprint* footprint) {
  const PlacementBuffer& b = gPlacementBuffer;
  if (PlacementBufferEmpty() || !b.elements || b.elementCount <= 0) return false;
  // The handle is lent, not copied, so it holds only until the buffer is freed.
  footprint->elements = b.elements;
  footprint->count = b.elementCount;
  footprint->bounds = b.bounds;
  footprint->channel = b.internalFootprint ? int16_t(kChannelInternal) : b.sourceChannel;
  return true;
}

void InstallFootprintCreation() {
  InstallInternalFootprintTexts();
  gBoardEditingHooks.shadowFootprint = PlacementBufferFootprint;
  gDesignContentClicks.PutInFront("footprint tools", FootprintToolContentClick);
  gBoardEditingHooks.buildToolFootprint = RebuildToolFootprint;
  gBoardEditingHooks.useGeneratedFootprint = UseGeneratedFootprint;
  gBoardEditingHooks.preparePlacementFootprint = PreparePlacementFootprint;
  MenuGroupHandlers(kEditGroup).PutInFront("replace footprint", EditCommands);
  InstallFirstGenCreation();
}
