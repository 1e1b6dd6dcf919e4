#include "board/editing/state/EditingHooks.h"

#include <cstring>

#include "board/database/files/DesignFile.h"
#include "board/editing/state/EditingState.h"
#include "board/shell/designs/LibraryChannels.h"
#include "platform/core/Files.h"

// ---- Program-wide values of the editing code ---------------------------------------------

DesignCounters gDesignCounters = {};
Rect gLastDrawnRect = {0, 0, 0, 0};
uint8_t gMaskDrawing = 0;
uint8_t gOutlinePads = 0;
// SelectHitObject sets this and gPatternedObject from an object's flags just before drawing it and
// returns both to 0, their resting value, afterwards.
uint8_t gHideFlaggedElements = 0;
uint8_t gPatternedObject = 0;
LayerDrawStyle gLayerDrawStyle = {kColourBlack, kColourWhite, 1, 1};
// SelectHitObject writes this same starting value before it redraws an object.
uint16_t gPenLayerState = 0xFFFF;
uint8_t gRubberBandFlag = 0;
uint8_t gDrawingDisabled = 0;
uint8_t gSurfaceMountTool = 0;
uint8_t gCrossHairShown = 0;
Point gCrossHairPoint = {0, 0};
int16_t gBendStyle = 0;
uint8_t gValidateRequested = 0;
uint8_t gRoutePending = 0;
uint8_t gRouterEngaged = 0;
uint8_t gTraceAvoidance = 0;
uint8_t gRelativeReadout = 0;
uint8_t gReadoutReset = 0;
uint32_t gFrameStepTick = 0;
uint32_t gFlashTick = 0;
uint32_t gDrcBlinkTick = 0;

uint8_t gDrcMarkAll = 0;
uint8_t gChannelPlacementArmed = 0;

namespace {

void NoDesignClick(DesignRecord*, const WindowMessage*) {}
void NoDesignKey(DesignRecord*, const WindowMessage*, int16_t) {}
void NoDesignProc(DesignRecord*) {}
void NoTrack(DesignRecord*, Point, bool) {}
// Draws nothing and only drops the flag, so code that tests gCrossHairShown, such as
// SelectAllVisible, does not go on to erase a cross hair.
void ForgetCrossHair(DesignRecord*) { gCrossHairShown = 0; }
void NoCoordinates(DesignRecord*, Point) {}
void NoVoid() {}
// Clears the pending flag although nothing is routed; otherwise the request would still stand
// after the call. NoValidation does the same for its own flag.
void NoRoute(DesignRecord*) { gRoutePending = 0; }
void NoValidation(DesignRecord*) { gValidateRequested = 0; }
void NoMenuBar(int16_t, int16_t, int16_t) {}
void NoMarkAll(DesignRecord*) {}
void EndNoReport(DesignRecord* design) {
  // Marks the report as closed, so the state does not keep it open when no handler is installed. A
  // null design is accepted.
  if (design) ViewState(design)->drcReportOpen = 0;
}
void NoCommand(WindowRef, int32_t) {}
void NoRotation(DesignRecord*, int16_t, int16_t, Point) {}
// Answers false and writes to neither pointer, so a caller must not read the angle or the point
// after false.
bool CancelRotation(int16_t*, Point*) { return false; }
void NoElements(DesignRecord*, const Rect*) {}
void NoSwitch(int16_t) {}
void NoPopUp(Point) {}
uint8_t NoLibraryCommand(uint16_t) { return 0; }

bool SaveToOwnFile(DesignRecord* design, int16_t, bool) {
  // The name is a Pascal string with its length in the first byte; 0 means the design has no file
  // name yet, and the save is refused with false. The other two arguments are ignored.
  if (!design || design->fileSpec.name[0] == 0) return false;
  return SafeSaveDesign(design, &design->fileSpec);
}

void ChannelFileName(unsigned char* fileName, unsigned char* footprintName) {
  // Both names become empty Pascal strings first, so the caller gets valid strings even without a
  // library. The footprint name stays empty in either case.
  fileName[0] = 0;
  footprintName[0] = 0;
  LibraryChannel* channel = WorkingLibraryChannel();
  if (ChannelHasLibrary(channel)) {
    const unsigned char* name = channel->fileSpec.name;
    // Copies the length byte along with the characters: a 3-letter name takes 4 bytes. The
    // caller's buffer needs room for up to 256.
    std::memcpy(fileName, name, size_t(name[0]) + 1);
  }
}

void NoEntry(void*) {}
void NoEntryActivate(void*, bool) {}
void NoEntryKey(void*, int16_t) {}
// False means no contents were delivered; the structure is left untouched.
bool NoEntryContents(void*, TextEntryContents*) { return false; }

}  // namespace

DesignClickHook gDesignContentClickHook = NoDesignClick;
DesignKeyHook gDesignKeyCommandHook = NoDesignKey;
DesignProcHook gPreparePlacementFootprintHook = NoDesignProc;
TrackToolCursorHook gTrackToolCursorHook = NoTrack;
DesignProcHook gEraseCursorCrossHairHook = ForgetCrossHair;
ShowCoordinatesHook gShowCursorCoordinatesHook = NoCoordinates;
VoidHook gRequestPlacementShadowHook = NoVoid;
DesignProcHook gRunRouterHook = NoRoute;
DesignProcHook gValidateDesignDataHook = NoValidation;
DesignQueryHook gMakeInitialBackupHook = nullptr;
DesignQueryHook gRotateBackupsHook = nullptr;
SaveDesignHook gSaveDesignCommandHook = SaveToOwnFile;
MenuBarHook gInstallMenuBarForToolHook = NoMenuBar;
DesignProcHook gMarkAllDrcProblemsHook = NoMarkAll;
DesignProcHook gEndDrcReportHook = EndNoReport;
MenuCommandHook gDoMenuCommandIdHook = NoCommand;
DesignProcHook gBuildToolFootprintHook = NoDesignProc;
DesignProcHook gUseGeneratedFootprintHook = NoDesignProc;
RotateSelectionHook gRotateSelectionHook = NoRotation;
AskRotationHook gAskIncrementalRotationHook = CancelRotation;
VoidHook gOpenFootprintEditorForPlacementHook = NoVoid;
VoidHook gRenameLibrarySymbolHook = NoVoid;
PreviewNamesHook gPreviewNamesHook = ChannelFileName;
PreviewElementsHook gDrawPreviewElementsHook = NoElements;
SwitchChannelHook gSwitchLibraryChannelHook = NoSwitch;
LibraryPopUpHook gShowLibraryPopUpHook = NoPopUp;
LibraryCommandHook gLibraryCommandHook = NoLibraryCommand;
TextEntryHook gTextEntryIdleHook = NoEntry;
TextEntryActivateHook gTextEntryActivateHook = NoEntryActivate;
TextEntryKeyHook gTextEntryKeyHook = NoEntryKey;
TextEntryHook gTextEntryDrawHook = NoEntry;
TextEntryContentsHook gTextEntryContentsHook = NoEntryContents;
TextEntryHook gDisposeTextEntryHook = NoEntry;

// Any installed handler is replaced. The list repeats the initial values above, so a new hook or a
// changed default has to be entered in both places, or a reset would leave the hook in a different
// state from a fresh start.
void ResetEditingHooks() {
  gDesignContentClickHook = NoDesignClick;
  gDesignKeyCommandHook = NoDesignKey;
  gPreparePlacementFootprintHook = NoDesignProc;
  gTrackToolCursorHook = NoTrack;
  gEraseCursorCrossHairHook = ForgetCrossHair;
  gShowCursorCoordinatesHook = NoCoordinates;
  gRequestPlacementShadowHook = NoVoid;
  gRunRouterHook = NoRoute;
  gValidateDesignDataHook = NoValidation;
  gMakeInitialBackupHook = nullptr;
  gRotateBackupsHook = nullptr;
  gSaveDesignCommandHook = SaveToOwnFile;
  gInstallMenuBarForToolHook = NoMenuBar;
  gMarkAllDrcProblemsHook = NoMarkAll;
  gEndDrcReportHook = EndNoReport;
  gDoMenuCommandIdHook = NoCommand;
  gBuildToolFootprintHook = NoDesignProc;
  gUseGeneratedFootprintHook = NoDesignProc;
  gRotateSelectionHook = NoRotation;
  gAskIncrementalRotationHook = CancelRotation;
  gOpenFootprintEditorForPlacementHook = NoVoid;
  gRenameLibrarySymbolHook = NoVoid;
  gPreviewNamesHook = ChannelFileName;
  gDrawPreviewElementsHook = NoElements;
  gSwitchLibraryChannelHook = NoSwitch;
  gShowLibraryPopUpHook = NoPopUp;
  gLibraryCommandHook = NoLibraryCommand;
  gTextEntryIdleHook = NoEntry;
  gTextEntryActivateHook = NoEntryActivate;
  gTextEntryKeyHook = NoEntryKey;
  gTextEntryDrawHook = NoEntry;
  gTextEntryContentsHook = NoEntryContents;
  gDisposeTextEntryHook = NoEntry;
}
