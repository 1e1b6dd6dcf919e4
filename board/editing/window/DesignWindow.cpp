/*
 * Receives the kit's messages for a design window and turns them into drawing, editing and closing
 * of the design. DesignWindowProc finds the design through the window's root and dispatches;
 * DesignWindowIdle does the periodic work and passes an idle message on to the status bar and the
 * palette. The parts share gCurrentDesign and the global working counters, which are swapped in
 * and out as windows are activated or a step needs another design. Closing sets the edit state's
 * closing flag first, so that updates arriving during the disposal leave the design's content
 * alone. InstallEditingProcs connects these procedures to the shell and the connectivity engine.
 */
#include "board/editing/window/DesignWindow.h"

#include <algorithm>
#include <cstring>

#include "board/database/connectivity/ConnectivityHooks.h"
#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/NetDrawing.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/ShellHooks.h"
#include "board/editing/clicks/DesignClicks.h"
#include "board/editing/commands/FootprintValueMenus.h"
#include "board/editing/commands/SelectionCommands.h"
#include "board/editing/devices/PickUp.h"
#include "board/editing/dialogs/TextDialogs.h"
#include "board/editing/dialogs/ViaStackDialogs.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/editing/drawing/PlacementShadow.h"
#include "board/editing/drawing/TextDrawing.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/state/TextEntry.h"
#include "board/editing/state/Undo.h"
#include "board/editing/traces/TraceTools.h"
#include "board/editing/validation/DesignValidation.h"
#include "board/editing/window/StatusReadouts.h"
#include "board/editing/window/ToolPalette.h"
#include "board/shell/designs/DesignCreation.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/DesignWindows.h"
#include "board/shell/designs/LibraryChannels.h"
#include "board/shell/designs/Zoom.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/dialogs/PlacementOptionDialogs.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/menus/FileMenu.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/BitStrings.h"
#include "platform/core/Coordinates.h"
#include "platform/core/Ticks.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Windows.h"

namespace {

// The armed zoom tool: a rectangle dragged zooms to it, a click zooms in
// (out with Ctrl) about the point; then the tool is disarmed.
void ZoomToolClick(DesignRecord* design, const WindowMessage* message) {
  TrackZoomRect(design, message->where);
  CancelZoomTool(design);
}

}  // namespace

namespace {

// The idle pass compares with greater-than: a text serial counter of 31501 is still left alone,
// and 31502 makes it run OptimizeTextRecords.
constexpr int32_t kTextSerialLimit = 31501;

// A display mode other than colour takes the black-and-white background.
PackedColor DesignBackground(DesignRecord* design) {
  const LayerDisplaySettings& t = design->layerDisplayTable;
  return PackedColor(t.displayMode == kDisplayColour ? t.colourBackground : t.bwBackground);
}

// Steps that draw in another pane or port leave that one current, so the idle pass calls this
// again before it goes on drawing in the design area.
void FocusMain(WindowRef window) {
  SetWindowPane(window, kMainPane);
  SetPortWindowPort(window);
}

// The right and bottom edges are outside, so a point on the border of two adjoining rectangles
// belongs to one of them.
bool InRect(Point p, const Rect& r) { return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom; }

// ---- Idle parts -------------------------------------------------------------------------

void TraceCrossHair(DesignRecord* design, Point mouse, const Rect& visible) {
  // The same call draws the cross-hair and takes it away again, so it has to run once at the old
  // point before gCrossHairPoint changes and once after. Both points are snapped before they are
  // compared; a mouse movement that snaps to the same point therefore causes no redraw.
  if (InRect(mouse, visible)) {
    SnapTracePoint(design, &mouse);
    Point shown = gCrossHairPoint;
    SnapTracePoint(design, &shown);
    gCrossHairPoint = shown;
    if (!gCrossHairShown) {
      gCrossHairPoint = mouse;
      DrawCursorCrossHair();
      gCrossHairShown = 1;
      gCrossHairDesign = design;
    } else if (mouse.h != gCrossHairPoint.h || mouse.v != gCrossHairPoint.v) {
      DrawCursorCrossHair();
      gCrossHairPoint = mouse;
      DrawCursorCrossHair();
      ResetPen();
    }
  } else if (gCrossHairShown) {
    // Clearing the flag along with the drawing makes the next entry into the area draw a fresh
    // cross-hair without first trying to remove an old one.
    DrawCursorCrossHair();
    gCrossHairShown = 0;
  }
}

// When another design owns the router, the function returns with gRoutePending still set, so the
// request waits for the idle pass of the owner's window. A request with no engaged router is
// dropped.
void RouterContinuation(DesignRecord* design) {
  if (!gRoutePending) return;
  bool autoTool = ToolMode(design) == kToolAutoTrace;
  // The router routes the design it was engaged for; the autorouter tool
  // engages it for its own design while it runs.
  if (!autoTool && gRouterEngaged && design != gRouterDesign) return;
  // The autorouter tool needs both switches on just for this call. They are saved first and put
  // back at the end, so the user's own settings survive the tool.
  uint8_t engaged = gRouterEngaged, avoidance = gTraceAvoidance;
  if (autoTool) gRouterEngaged = gTraceAvoidance = 1;
  if (!gRouterEngaged)
    gRoutePending = 0;
  else
    gBoardEditingHooks.runRouter(design);
  if (autoTool) {
    gRouterEngaged = engaged;
    gTraceAvoidance = avoidance;
  }
}

// Marking all problems takes precedence over blinking the single reported one. It repeats on each
// pass until more than 61 ticks have gone by since gDrcBlinkTick, then switches itself off.
void DrcDisplay(DesignRecord* design) {
  DesignViewState* view = ViewState(design);
  uint32_t now = TickCount();
  if (gDrcMarkAll) {
    gBoardEditingHooks.markAllDrcProblems(design);
    if (now - gDrcBlinkTick > 61) gDrcMarkAll = 0;
  } else if (view->drcReportOpen && now - gDrcBlinkTick > 21) {
    // Inverting the same rectangle twice restores the pixels, so nothing has to be redrawn after
    // the blink. The mark must not change between the two calls. The tick is read again
    // afterwards, so the pause of 21 ticks counts from the end of the blink and not from its
    // start.
    Rect mark = DrcMarkRect(design, view->drcArea);
    InvertRect(&mark);
    Delay(5);
    InvertRect(&mark);
    gDrcBlinkTick = TickCount();
  }
}

// Steps at most once in four ticks, since a difference of 3 or less returns early. A current
// object is flashed in preference to the current net, and the net is left alone while the steering
// tool is chosen.
void Flash(DesignRecord* design) {
  uint32_t now = TickCount();
  if (now - gFlashTick <= 3) return;
  StepRainbowAngle();
  gHighlightColour = RainbowColour(gRainbowAngle);
  DesignEditState* edit = EditState(design);
  const bool colourMode = design->layerDisplayTable.displayMode == kDisplayColour;
  PackedColor fore = GetForeColorPacked();
  if (!edit->currentObject) {
    if (NetState(design)->currentLink > 0 && ToolMode(design) != kToolSteer) {
      if (!colourMode) NextFramePattern(design);
      HighlightCurrentNet(true);
    }
  } else {
    if (colourMode) {
      ForeColorPacked(PackedColor(gHighlightColour));
      FlashSelection(design);
    } else {
      // The selection marches with the frame pattern while it flashes.
      NextFramePattern(design);
      // FlashSelection gets the marching pattern through the design's own selectionPattern, so the
      // eight bytes are swapped for the call and must be put back, or the design would keep the
      // pattern of one animation step.
      uint8_t saved[8];
      std::memcpy(saved, design->selectionPattern, 8);
      std::memcpy(design->selectionPattern, edit->framePattern, 8);
      FlashSelection(design);
      std::memcpy(design->selectionPattern, saved, 8);
    }
  }
  ForeColorPacked(fore);
  gFlashTick = now;
}

// ---- Keys ----------------------------------------------------------------------------------

void DesignKey(DesignRecord* design, WindowRef window, const WindowMessage* message) {
  // Keys pass through a fixed order: bend style, relative readout, Escape, problem report arrows,
  // then text entry or the general key command. A bend style key does not end the function, so Tab
  // and 0 to 2 still reach the key command as well.
  int16_t key = message->key;
  DesignEditState* edit = EditState(design);
  int16_t mode = ToolMode(design);
  if (mode == kToolTrace) {
    FocusMain(window);
    // The cross-hair is taken away with the old bend style and drawn again with the new one;
    // changing the style in between keeps the two drawings matched. Tab cycles 0, 1, 2 and back to
    // 0.
    bool shown = gCrossHairShown && edit->traceInProgress;
    if (shown) DrawCursorCrossHair();
    if (key == kTabKey)
      gBendStyle = int16_t((gBendStyle + 1) % 3);
    else if (key >= '0' && key <= '2')
      gBendStyle = int16_t(key - '0');
    if (shown) DrawCursorCrossHair();
  }
  if (key == kShiftTabKey) {
    ToggleRelativeReadout();
    return;
  }
  // Escape gives up one thing at a time: an armed channel placement is disarmed and a trace in
  // progress stays, and a second Escape ends the trace. In both cases the problem report ends and
  // the key command still sees the key.
  if (key == kEscapeKey) {
    if (gChannelPlacementArmed) {
      gChannelPlacementArmed = 0;
      ViewState(design)->palettePreviewStale = 1;
    } else {
      if (gCrossHairShown && edit->traceInProgress) {
        FocusMain(window);
        DrawCursorCrossHair();
        gCrossHairShown = 0;
      }
      edit->traceInProgress = 0;
    }
    gBoardEditingHooks.endDrcReport(design);
    gBoardEditingHooks.designKeyCommand(design, message, key);
    return;
  }
  // The arrows step through the report by menu command and are not used up here: they go on to the
  // text entry or the key command below.
  if (ViewState(design)->drcReportOpen) {
    if (key == kLeftArrowKey) DoMenuCommandId(window, 3738);
    if (key == kRightArrowKey) DoMenuCommandId(window, 3737);
  }
  // While tracing, keys go to the key command even if a text entry is open. Past this point an
  // entry is open, and Return is not handed to it.
  if (!edit->textEntry || mode == kToolTrace) {
    gBoardEditingHooks.designKeyCommand(design, message, key);
    return;
  }
  if (key == kReturnKey) return;
  TextEntryKey(edit->textEntry, key);
}

// ---- Closing ----------------------------------------------------------------------------------

void DisposeDesignOfWindow(DesignRecord* design, WindowRef window) {
  // Set before anything is released, because DesignWindowProc checks it on updates and then skips
  // the shadow and the content of a half-disposed design.
  EditState(design)->closing = 1;
  // A device still in the hand: its shadow copy and saved connections go.
  ReleasePickedDevice(design);
  ClearUndoRecord(design);  // its parameter block lives outside the design's pool
  // Noted before the window and the design are freed. After DisposeDesignWindow the design pointer
  // is just compared as an address and must not be followed.
  bool wasCurrent = gCurrentDesign == design;
  DisposeDesignStrips(design);
  ForgetRulerMarks(window);
  ForgetPlacementShadow(design);
  // The shell frees the window's slot, the design and the window.
  DisposeDesignWindow(window);
  if (gCurrentDesign == design) gCurrentDesign = nullptr;
  if (gRouterDesign == design) {  // the router goes with its design
    gRouterDesign = nullptr;
    gRouterEngaged = 0;
    gRoutePending = 0;
  }
  if (!wasCurrent) return;
  gCurrentDesign = nullptr;
  // Another open design becomes current, namely the first design window found that has a design.
  // With none left, gCurrentDesign stays null.
  for (WindowRef w = FindWindowOfKind(nullptr, kDesignWindowKind, 0); w;
       w = FindWindowOfKind(w, kDesignWindowKind, 0)) {
    if (DesignRecord* other = GetDesignOfWindow(w)) {
      gCurrentDesign = other;
      break;
    }
  }
}

}  // namespace

// Climbing to the root lets the palette and status bar windows lead to their design too. The kind
// is checked before the reference value is cast, since in another kind of window that value need
// not be a design.
DesignRecord* GetDesignOfWindow(WindowRef window) {
  if (!window || !IsValidWindow(window)) return nullptr;
  while (GetWindowParent(window)) window = GetWindowParent(window);
  if (GetWindowKind(window) != kDesignWindowKind) return nullptr;
  return static_cast<DesignRecord*>(GetWRefCon(window));
}

int16_t DesignAreaCursor(DesignRecord* design, bool controlHeld) {
  DesignViewState* view = ViewState(design);
  int16_t zoom = ZoomLevel(design);
  if (view->zoomToolActive) {
    // The limits lie one step apart for the two directions: at zoom 100 the plain cursor is 203
    // while Ctrl gives 201, and at zoom 2 the plain cursor is 200 while Ctrl gives 203.
    if (controlHeld) return (zoom < 3 || zoom > 100) ? 203 : 201;
    return (zoom < 2 || zoom > 99) ? 203 : 200;
  }
  int16_t mode = ToolMode(design), kind = ToolElementKind(design);
  switch (mode) {
    case kToolPlace:
      return kCrossCursor;
    case kToolTrace:
    case kToolDragSized:
    case kToolDraw:
      return (kind == kEdgeConnectorHKind || kind == kEdgeConnectorVKind || kind == kPadArrayKind) ? 1027
                                                                                                   : kCrossCursor;
    case kToolSteer: {
      const DesignNetState* nets = NetState(design);
      // Three stages of steering: 300 without a net, 301 with a net but no link and corner chosen,
      // 256 once both are there.
      if (nets->currentNet <= 0) return 300;
      if (nets->currentLink > 0 && nets->currentCorner > 0) return 256;
      return 301;
    }
    default:
      return kArrowCursor;
  }
}

void CheckAutomaticBackup(DesignRecord* design) {
  DesignViewState* view = ViewState(design);
  // The change stamp: the first idle pass after a change takes the tick, and
  // a saved (clean) design has none.
  if (!BitTst(design->designFlags, kDesignChangedBit))
    view->firstChangeTick = 0;
  else if (view->firstChangeTick == 0)
    view->firstChangeTick = TickCount();
  // The change stamp above is kept up to date even when these conditions stop the check, so the
  // interval counts from the change and not from the moment a backup becomes possible.
  if (!gBoardEditingHooks.makeInitialBackup || !gBoardEditingHooks.rotateBackups || !gDesignDefaults) return;
  if (!BitTst(design->designFlags, kDesignChangedBit) || ToolMode(design) != kToolSelect) return;
  if (!gDesignDefaults->autoBackup || view->firstChangeTick == 0) return;
  // The sum is taken in 64 bits so that it cannot wrap. With an interval of 18000 and a change at
  // tick 5000, tick 23000 still returns and tick 23001 goes on.
  if (int64_t(gDesignDefaults->backupInterval) + view->firstChangeTick >= int64_t(TickCount())) return;
  // Every design window has idle passes: the question is only ever about the
  // design in front, while the person works in this program, so that it
  // stands before the window it is about (a design behind it, or another
  // program in front, waits for its turn).
  if (!IsProgramActive() || !design->window || FrontWindow() != static_cast<WindowRef>(design->window)) return;
  if (ConfirmAlert(std::string_view("A Backup needs to be performed. Do want to do it now?"), "BACKUP", "NO") == 1) {
    // From here the stamp times the status note, which stays at least 120 ticks: a backup that
    // took 45 ticks is followed by a delay of 75.
    view->firstChangeTick = TickCount();
    bool note = gDesignDefaults->backupsToKeep > 0 || view->initialBackupDone == 0;
    if (note) ShowStatusNote(std::string_view("Performing Auto-Backup"));
    // The flag is set on success alone, so a failed initial backup is tried again at the next
    // question instead of going over to rotation.
    if (view->initialBackupDone == 0) {
      if (gBoardEditingHooks.makeInitialBackup(design))
        view->initialBackupDone = 1;
      else
        ShowErrorAlert(std::string_view("Unable to do initial backup sequence. More hard disk space may be needed."));
    } else if (!gBoardEditingHooks.rotateBackups(design)) {
      ShowErrorAlert(std::string_view("Unable to do additional backups. More hard disk space may be needed."));
    }
    uint32_t until = view->firstChangeTick + 120;
    uint32_t now = TickCount();
    if (now < until) Delay(int32_t(until - now));
    if (note) HideStatusNote();
  }
  // Renewed after either answer. Without this a refused question would come back on the next idle
  // pass; now a full interval has to go by first.
  view->firstChangeTick = TickCount();
}

uint8_t DesignWindowIdle(DesignRecord* design, WindowRef window) {
  DesignViewState* view = ViewState(design);
  DesignEditState* edit = EditState(design);
  // Without a shown status bar the whole pass is skipped, including routing, backups and
  // validation.
  if (!view->statusBarStrip || !view->statusBarStrip->shown) return 1;
  int16_t pane = GetWindowPane(window);
  FocusMain(window);
  Rect visible;
  GetWindowVisibleRect(window, &visible);
  Point mouse;
  GetMouse(&mouse);
  const bool inside = InRect(mouse, visible);
  int16_t mode = ToolMode(design);
  // The backup question and the placement tracking run in the last branch, so they do not
  // interrupt text entry or a trace in progress.
  if (mode == kToolText) {
    if (edit->textEntry) TextEntryIdle(edit->textEntry);
  } else if ((mode == kToolTrace || mode == kToolSteer) && edit->traceInProgress) {
    TraceCrossHair(design, mouse, visible);
  } else {
    CheckAutomaticBackup(design);
    FocusMain(window);
    gBoardEditingHooks.preparePlacementFootprint(design);
    TrackToolCursor(design, mouse, false);
  }
  TrackRulerMarks();
  FocusMain(window);
  if (pane == kMainPane && view->locatorFlash) FlashLocatorCross(view->rulerOrigin, ZoomLevel(design));
  if (inside) ShowDesignCoordinates(design, mouse);
  RouterContinuation(design);
  if (view->textSerialCounter != view->storedTextSerial) BitSet(design->designFlags, kDesignTextCountersDifferBit);
  if (view->textSerialCounter > kTextSerialLimit) {
    // OptimizeTextRecords is given a window kind and no design, so the design of this window is
    // made current for the call and the former one restored.
    DesignRecord* saved = gCurrentDesign;
    gCurrentDesign = design;
    OptimizeTextRecords(kDesignWindowKind);
    gCurrentDesign = saved;
  }
  // The tool is asked for again here because the steps above may have changed it. An entry left
  // open under another tool is closed.
  if (edit->textEntry && ToolMode(design) != kToolText) CloseTextEntry(design);
  FocusMain(window);
  DrcDisplay(design);
  // The selection frame moves on after more than 5 ticks. A pass that does not step it erases it
  // if an erase is asked for.
  if (!edit->frameAnimationHeld) {
    if (edit->selectionFrameShown && TickCount() - gFrameStepTick > 5) {
      DrawSelectionFrame(design, true);
      gFrameStepTick = TickCount();
    } else if (edit->selectionFrameErase) {
      EraseSelectionFrame(design);
    }
  }
  Flash(design);
  // The palette runs last, so its value replaces the status bar's when both are shown. Each
  // procedure needs its own window's port set before the call.
  uint8_t result = 1;
  WindowMessage idle{};
  idle.kind = kIdleMessage;
  idle.pane = kMainPane;
  idle.when = TickCount();
  auto* status = static_cast<WindowRef>(design->statusBarWindow);
  auto* palette = static_cast<WindowRef>(design->toolPaletteWindow);
  if (status && IsValidWindow(status) && view->statusBarStrip->shown) {
    SetPortWindowPort(status);
    result = DesignStatusBarProc(status, &idle);
  }
  if (palette && IsValidWindow(palette) && view->toolPaletteStrip && view->toolPaletteStrip->shown) {
    SetPortWindowPort(palette);
    result = DesignToolPaletteProc(palette, &idle);
  }
  FocusMain(window);
  // Validation can delete and rebuild records, so it comes after the drawing and tracking steps of
  // this pass.
  if (gValidateRequested) ValidateDesignData(design);
  if (inside) SetCursorByID(DesignAreaCursor(design, IsKeyDown(kVKControl)));
  // The pane that was current on entry is put back, since the pass has worked in the main pane.
  SetWindowPane(window, pane);
  return result;
}

uint8_t DesignWindowProc(WindowRef window, const WindowMessage* message) {
  if (!message) return 0;
  DesignRecord* design = GetDesignOfWindow(window);
  if (!design) return 0;
  switch (message->kind) {
    case kCreatedMessage:
      // The lookup above already relies on the reference value being in place when the creation
      // message arrives; the design's link back to its window is made here.
      design->window = window;
      BackColorPacked(DesignBackground(design));
      BuildDesignStrips(design);
      return 0;
    case kCloseBoxMessage:
      // A refused close has to be reported to the kit, which would otherwise go on closing the
      // window.
      if (!CloseDesignWindow(window, false)) CancelWindowClose();
      return 1;
    case kIdleMessage:
      return DesignWindowIdle(design, window);
    case kActivateMessage: {
      DesignViewState* view = ViewState(design);
      DesignEditState* edit = EditState(design);
      gBoardEditingHooks.installMenuBarForTool(ToolMode(design), ToolElementKind(design), PalettePage(design));
      view->palettePreviewStale = 1;
      // The counters in use are global, and each design keeps its own copy while its window is
      // inactive. The window being left must therefore store them before the next one loads its
      // own, or one design would take over the counts of another.
      if (!message->activating) {
        view->savedCounters = gDesignCounters;
        EraseToolCursor(design);
        CloseTextEntry(design);
      } else {
        gCurrentDesign = design;
        gDesignCounters = view->savedCounters;
        if (edit->textEntry) TextEntryActivate(edit->textEntry, true);
      }
      return 0;
    }
    case kFrameChangedMessage: {
      Rect frame;
      GetWindowBounds(window, &frame);
      if (!EqualRect(&frame, &design->windowFrame)) design->windowFrame = frame;
      return 0;
    }
    case kUpdateMessage: {
      // The shadow is erased before the default procedure runs and the content is drawn after it.
      // The closing flag is tested again after the call for the drawing part.
      if (message->pane == kMainPane && !EditState(design)->closing) EraseShadowBeforeRedraw(design);
      uint8_t result = DefaultWindowProc(window, message);
      if (EditState(design)->closing) return result;
      switch (message->pane) {
        case kHorizontalBarPane:
        case kVerticalBarPane: {
          GrafPtr port = GetPort();
          EraseRect(&port->portRect);
          DrawRulers(window, message->pane);
          DrawRulerMarks(window, message->pane);
          break;
        }
        case kCornerPane:
          DrawRulerCorner(window);
          break;
        default:
          DrawDesignContent(design, message);
          break;
      }
      return result;
    }
    case kMouseDownMessage:
    case kDoubleClickMessage:
      if (gLibraryChannel) gChannelPlacementArmed = 0;
      // The tools of the libraries above first, then a device in the hand,
      // then the editing code's own tools.
      if (!gDesignContentClicks.Run(design, message) && !PutDownClick(design, message))
        DesignContentClick(design, message, ZoomToolClick);
      // A click can close the window and free its design. The window is checked first, then
      // whether it still has this design, before the view state is touched.
      if (IsValidWindow(window) && GetDesignOfWindow(window) == design)
        ViewState(design)->savedCounters = gDesignCounters;
      return 1;
    case kKeyMessage:
      DesignKey(design, window, message);
      return 1;
    case kCommandMessage: {
      // The status bar's library pop-up sends its commands here.
      auto* status = static_cast<WindowRef>(design->statusBarWindow);
      return status && IsValidWindow(status) ? DesignStatusBarProc(status, message) : 0;
    }
    case kScrollBarMessage:
    case kWheelMessage:
      BackColorPacked(DesignBackground(design));
      DefaultWindowProc(window, message);
      return 1;
    default:
      return 0;
  }
}

bool CloseDesignWindow(WindowRef window, bool skipSaveQuestion) {
  DesignRecord* design = GetDesignOfWindow(window);
  if (!design) return true;
  // The entry is closed before the changed flag is read, so a change made by closing it counts for
  // the save question.
  if (ToolMode(design) == kToolText) CloseTextEntry(design);
  gBoardEditingHooks.endDrcReport(design);
  if (BitTst(design->designFlags, kDesignChangedBit) && !skipSaveQuestion) {
    uint8_t save = 0;
    WindowRef shown = window;
    while (GetWindowParent(shown)) shown = GetWindowParent(shown);
    if (!AskSaveBeforeClose(&save, GetWTitle(shown))) return false;
    if (save) {
      // The save works on this design as the current one. The former design is put back before the
      // result is tested, so a failed save restores it too.
      DesignRecord* previous = gCurrentDesign;
      gCurrentDesign = design;
      bool saved = gBoardEditingHooks.saveDesignCommand(design, 1, design->fileSpec.name[0] == 0);
      gCurrentDesign = previous;
      if (!saved) return false;
      ViewState(design)->firstChangeTick = TickCount();
    }
  }
  while (GetWindowParent(window)) window = GetWindowParent(window);
  DisposeDesignOfWindow(design, window);
  return true;
}

// ---- Start-up --------------------------------------------------------------------------------

namespace {

// The engine's hook carries no design, so the current one supplies the spoke setting and the layer
// table. Without one, the element is drawn with 0 and no table.
void DrawElementForEngine(uint8_t, const DesignElement* element, uint8_t highlight, int16_t) {
  DesignRecord* design = gCurrentDesign;
  DrawBoardElement(design ? design->diagonalSpokes : 0, element, 0, highlight, 0, 0,
                   design ? &design->layerDisplayTable : nullptr);
}

void SnapForEngine(Point* point, int16_t flag) { SnapToGrid(point, flag != 0); }

void EndTextEntryBeforeSave(DesignRecord* design) { CloseTextEntry(design); }

bool CloseForShell(WindowRef window, int16_t flag) { return CloseDesignWindow(window, flag != 0); }

}  // namespace

void InstallEditingProcs() {
  gDatabaseHooks.connectivity.drawBoardElement = DrawElementForEngine;
  gDatabaseHooks.connectivity.snapToGrid = SnapForEngine;
  gDatabaseHooks.connectivity.focusDesignWindow = FocusDesignWindow;
  gDatabaseHooks.shell.endDesignTextEntry = EndTextEntryBeforeSave;
  gDatabaseHooks.shell.resetDesignEditState = ResetDesignEditState;
  InstallDesignWindowProcs(DesignWindowProc, DesignToolPaletteProc, DesignStatusBarProc);
  gBoardShellHooks.closeDesignWindow = CloseForShell;
  // "DELETE" in the placement dialogs' duplicate-outline question: the
  // outlines become the selection and are deleted (the clipboard keeps what
  // it holds).
  gBoardShellHooks.deleteObjects = [](const Handle* objects, int32_t count) {
    // DeleteSelectedRecords takes whatever is selected, so everything else, texts included, is
    // deselected first; otherwise it would be deleted with the outlines. Handles that are no
    // longer valid are passed over.
    DesignRecord* design = gCurrentDesign;
    if (!design || !objects || count <= 0) return;
    DeselectAllObjects(design);
    DeselectAllTexts(design, nullptr);
    for (int32_t i = 0; i < count; ++i)
      if (IsValidHandle(objects[i])) BitSet(HandleAs<DesignObject>(objects[i])->flags, 0);  // selected
    DeleteSelectedRecords(design);
    MarkDesignChanged();
    if (design->window) InvalWindowPane(static_cast<WindowRef>(design->window), kAllPanes);
  };
  InitDefaultTextStyle();
  InstallSelectionCommands();
  InstallFootprintValueMenus();
  InstallViaStackEditor();
  InstallPlacementShadow();
}

Rect DrcMarkRect(DesignRecord* design, const Rect& area) {
  if (!design || !design->window || EmptyRect(&area)) return area;
  int16_t scaleH = 100, scaleV = 100;
  GetWindowScale(static_cast<WindowRef>(design->window), &scaleH, &scaleV);
  // The scale is pixels per 100 units.
  auto grow = [](int32_t low, int32_t high, int16_t scale, int16_t* outLow, int16_t* outHigh) {
    // At scale 5 the 16 pixels need 320 units. An area from 10 to 14 has its middle at 12 and
    // grows to -148 up to 172. A side that is already long enough stays as it is, and a scale
    // below 1 counts as 1.
    const int32_t least = int32_t(kDrcMarkPixels) * 100 / std::max<int16_t>(scale, 1);
    if (high - low < least) {
      const int32_t middle = (low + high) / 2;
      low = middle - least / 2;
      high = low + least;
    }
    *outLow = Clamp16(low);
    *outHigh = Clamp16(high);
  };
  Rect mark;
  grow(area.left, area.right, scaleH, &mark.left, &mark.right);
  grow(area.top, area.bottom, scaleV, &mark.top, &mark.bottom);
  return mark;
}
