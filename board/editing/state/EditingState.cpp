/*
 * Gives the program-wide values of the editing code their storage and starting state, and holds
 * small functions that work on them or on a design's view state. The values are plain globals, so
 * a change is seen at once by whatever reads them next. ResetEditingHooks replaces the hook table
 * alone and leaves these values as they are.
 */
#include "board/editing/state/EditingState.h"

#include <cstring>

#include "board/database/files/DesignFile.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/shell/designs/LibraryChannels.h"
#include "platform/core/Files.h"

// ---- Program-wide values of the editing code ---------------------------------------------

DesignCounters gDesignCounters = {};
Rect gLastDrawnRect = {0, 0, 0, 0};
uint8_t gMaskDrawing = 0;
uint8_t gOutlinePads = 0;
uint8_t gHideFlaggedElements = 0;
uint8_t gPatternedObject = 0;
LayerDrawStyle gLayerDrawStyle = {kColourBlack, kColourWhite, 1, 1};
uint16_t gPenLayerState = 0xFFFF;
uint8_t gRubberBandFlag = 0;
uint8_t gDrawingDisabled = 0;
uint8_t gSurfaceMountTool = 0;
uint8_t gCrossHairShown = 0;
Point gCrossHairPoint = {0, 0};
DesignRecord* gCrossHairDesign = nullptr;
int16_t gBendStyle = 0;
uint8_t gValidateRequested = 0;
uint8_t gRoutePending = 0;
uint8_t gRouterEngaged = 0;
DesignRecord* gRouterDesign = nullptr;
uint8_t gTraceAvoidance = 0;
uint8_t gRelativeReadout = 0;
uint8_t gReadoutReset = 0;
uint32_t gFrameStepTick = 0;
uint32_t gFlashTick = 0;
uint32_t gDrcBlinkTick = 0;

uint8_t gDrcMarkAll = 0;
uint8_t gChannelPlacementArmed = 0;

// ---- The hook defaults that work on the editing state ---------------------------------------

void DropPendingRoute(DesignRecord*) { gRoutePending = 0; }

// The null test matters because gRouterDesign itself starts as null, which a null design would
// match while the router is engaged.
bool RouterEngagedFor(const DesignRecord* design) { return design && gRouterEngaged && gRouterDesign == design; }
void CloseNoDrcReport(DesignRecord* design) {
  if (design) ViewState(design)->drcReportOpen = 0;
}

void ChannelPreviewNames(unsigned char* fileName, unsigned char* footprintName) {
  fileName[0] = 0;
  footprintName[0] = 0;
  LibraryChannel* channel = WorkingLibraryChannel();
  if (ChannelHasLibrary(channel)) {
    const unsigned char* name = channel->fileSpec.name;
    // The first byte of the name is its length, so a name of 5 characters copies 6 bytes.
    std::memcpy(fileName, name, size_t(name[0]) + 1);
  }
}

void ResetEditingHooks() { gBoardEditingHooks = BoardEditingHooks{}; }
