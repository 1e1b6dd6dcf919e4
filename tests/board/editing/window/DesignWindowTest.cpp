// The design window's procedure: creation, activation, frames, updates, the
// idle pass (backup question, router continuation, cursors), keys and closing.
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/DesignWindows.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/dialogs/PlacementOptionDialogs.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "platform/testing/Testing.h"
#include "tests/board/support/CadFixture.h"
#include "tests/board/support/EditingTestSupport.h"

namespace {

using namespace editing_test;

// Drives the design window's procedure and watches the globals, the hooks and the window's own
// state for what it did. Send builds one message and hands it straight to DesignWindowProc; other
// tests go through the simulated mouse, window selection or the close request, as a user would.
// Lambdas put into gBoardEditingHooks stand in for backups, the router and saving, and report
// through static members or local statics, because they capture nothing. Backup and flash tests
// hold the clock with FixedTicks, so that the tick limits can be met exactly. The installed
// procedures and hooks are globals, so a test that calls InstallEditingProcs must end with
// PutBackShellProcedures.
class DesignWindow : public EditingTest {
 protected:
  // After a test that installed the editing procedures: the shell's own again.
  static void PutBackShellProcedures() {
    // Both the window procedure and the palette and status bar procedures are put back; left in
    // place, they would be used for windows that later tests open through the shell.
    InstallDesignWindowProcs(ShellDesignWindowProc, nullptr, nullptr);
    gDesignToolPaletteProc = nullptr;
    gDesignStatusBarProc = nullptr;
    // A freshly made BoardShellHooks supplies the default for this one field, without touching the
    // others.
    gBoardShellHooks.closeDesignWindow = BoardShellHooks{}.closeDesignWindow;
    ResetConnectivityHooks();
    ResetShellHooks();
    ResetEditingHooks();
  }
  static uint8_t Send(DesignRecord* d, uint8_t kind, int16_t key = 0, uint8_t activating = 0) {
    WindowMessage m{};
    m.kind = kind;
    m.pane = kMainPane;
    m.key = key;
    m.activating = activating;
    WindowRef w = WindowOf(d);
    // The port is set first because the procedure is called directly here, and what it draws or
    // sets, such as the background colour, goes to the current port.
    SetPortWindowPort(w);
    return DesignWindowProc(w, &m);
  }
  static uint8_t Idle(DesignRecord* d) { return Send(d, kIdleMessage); }

  static int gInitialBackups;
  static int gRotations;
  static int gRouterRuns;
  static uint8_t gEngagedDuringRun;
  static uint8_t gAvoidanceDuringRun;
};
int DesignWindow::gInitialBackups = 0;
int DesignWindow::gRotations = 0;
int DesignWindow::gRouterRuns = 0;
uint8_t DesignWindow::gEngagedDuringRun = 0;
uint8_t DesignWindow::gAvoidanceDuringRun = 0;

TEST_F(DesignWindow, AWindowWithoutADesignIsAnsweredZero) {
  Rect b = Box(10, 10, 200, 200);
  // The window has the design window's procedure but no design bound to it, so a key must be
  // answered with 0 and not looked up in a design that is not there.
  WindowRef w = NewDocumentWindow(&b, "Other", true, 300, 55, DesignWindowProc, nullptr);
  WindowMessage m{};
  m.kind = kKeyMessage;
  m.key = 'A';
  EXPECT_EQ(DesignWindowProc(w, &m), 0);
  EXPECT_EQ(GetDesignOfWindow(w), nullptr);
  DisposeWindow(w);
}

TEST_F(DesignWindow, CreationBindsTheWindowAndSetsTheBackground) {
  DesignRecord* d = NewDesignWindow(10);
  EXPECT_EQ(d->window, WindowOf(d));
  EXPECT_EQ(GetDesignOfWindow(PaletteOf(d)), d);  // a child window finds its design
  ASSERT_NE(ViewState(d)->toolPaletteStrip, nullptr);
  ASSERT_NE(ViewState(d)->statusBarStrip, nullptr);
  EXPECT_EQ(PalettePage(d), kPaletteMainPage);
  // The background of the colour mode.
  d->layerDisplayTable.colourBackground = 0x00102030;
  SetPortWindowPort(WindowOf(d));
  // The creation message is sent a second time, after the colour has been changed, so the
  // background read next must come from the design's display table.
  EXPECT_EQ(Send(d, kCreatedMessage), 0);
  EXPECT_EQ(GetBackColorPacked(), 0x00102030u);
}

TEST_F(DesignWindow, ActivationMakesTheDesignCurrentAndSwapsTheCounters) {
  DesignRecord* a = NewDesignWindow(10);
  DesignRecord* b = NewDesignWindow(10);
  EXPECT_EQ(gCurrentDesign, b);
  gDesignCounters.values[kCounterNets] = 7;
  // Deactivation stores the global counters with b (7) and activation loads those of a. The 3
  // written next must go to a in the same way, while b's 7 comes back.
  SelectWindow(WindowOf(a));  // b is deactivated, a activated
  Redraw();
  EXPECT_EQ(gCurrentDesign, a);
  EXPECT_EQ(ViewState(b)->savedCounters.values[kCounterNets], 7);
  gDesignCounters.values[kCounterNets] = 3;
  SelectWindow(WindowOf(b));
  Redraw();
  EXPECT_EQ(gCurrentDesign, b);
  EXPECT_EQ(gDesignCounters.values[kCounterNets], 7);
  EXPECT_EQ(ViewState(a)->savedCounters.values[kCounterNets], 3);
}

TEST_F(DesignWindow, AFrameChangeIsKeptInTheStoredFrame) {
  DesignRecord* d = NewDesignWindow(10);
  Rect frame = Box(80, 90, 700, 520);
  UserWindowFrame(WindowOf(d), &frame);
  Rect now;
  // The stored frame is compared with the bounds the window really has, not with the frame asked
  // for, which may have been adjusted.
  GetWindowBounds(WindowOf(d), &now);
  EXPECT_TRUE(EqualRect(&d->windowFrame, &now));
}

TEST_F(DesignWindow, WithTheStatusBarHiddenIdleTicksChangeNothing) {
  DesignRecord* d = NewDesignWindow(10);
  gBoardEditingHooks.makeInitialBackup = [](DesignRecord*) { return ++gInitialBackups > 0; };
  gBoardEditingHooks.rotateBackups = [](DesignRecord*) { return ++gRotations > 0; };
  gBoardEditingHooks.runRouter = [](DesignRecord*) { ++gRouterRuns; };
  gInitialBackups = gRouterRuns = 0;
  // Everything that would make the idle pass act is set up: a pending route with the router on, a
  // changed design and a backup long overdue. The hidden status bar alone must hold it back, and
  // the route stays pending instead of being dropped.
  gRoutePending = gRouterEngaged = 1;
  BitSet(d->designFlags, kDesignChangedBit);
  gDesignDefaults->autoBackup = 1;
  gDesignDefaults->backupInterval = 1;
  ViewState(d)->firstChangeTick = 1;
  ViewState(d)->statusBarStrip->shown = 0;
  EXPECT_EQ(Idle(d), 1);
  EXPECT_EQ(gRouterRuns, 0);
  EXPECT_TRUE(presenter_.Dialogs().empty());
  EXPECT_EQ(gRoutePending, 1);
  ViewState(d)->statusBarStrip->shown = 1;
  // The flag is global, and a route left pending would be picked up by the idle pass of a later
  // test.
  gRoutePending = 0;
}

TEST_F(DesignWindow, TheBackupQuestionComesBackAfterAnIntervalAndRotatesAfterTheFirstCopy) {
  testing_platform::FixedTicks ticks(10000);
  DesignRecord* d = NewDesignWindow(10);
  gBoardEditingHooks.makeInitialBackup = [](DesignRecord*) { return ++gInitialBackups > 0; };
  gBoardEditingHooks.rotateBackups = [](DesignRecord*) { return ++gRotations > 0; };
  gInitialBackups = gRotations = 0;
  gDesignDefaults->autoBackup = 1;
  gDesignDefaults->backupInterval = 600;
  gDesignDefaults->backupsToKeep = 2;
  BitSet(d->designFlags, kDesignChangedBit);
  Idle(d);  // the first change is stamped now
  EXPECT_EQ(ViewState(d)->firstChangeTick, 10000u);
  // At 10600 exactly 600 ticks have gone by, which is not yet more than the interval; the question
  // comes one tick later, at 10601.
  ticks.Advance(600);
  Idle(d);  // not yet past the interval
  EXPECT_TRUE(presenter_.Dialogs().empty());
  ticks.Advance(1);
  presenter_.ExpectDialog(303).Hit(2);  // NO
  Idle(d);
  ASSERT_EQ(presenter_.Dialogs().size(), 1u);
  EXPECT_EQ(gInitialBackups, 0);
  EXPECT_EQ(ViewState(d)->firstChangeTick, 10601u);  // postponed by one interval
  ticks.Advance(300);
  Idle(d);
  EXPECT_EQ(presenter_.Dialogs().size(), 1u);
  // "NO" moved the stamp to 10601. At 10901 only 300 ticks have passed, and at 11202 it is 601, so
  // the question returns.
  ticks.Advance(301);
  presenter_.ExpectDialog(303).Hit(1);  // BACKUP: the first copy
  Idle(d);
  EXPECT_EQ(gInitialBackups, 1);
  EXPECT_EQ(ViewState(d)->initialBackupDone, 1);
  // Since initialBackupDone is now set, the next "BACKUP", at 11803, calls rotateBackups and
  // leaves the initial copy alone.
  ticks.Advance(601);
  presenter_.ExpectDialog(303).Hit(1);  // BACKUP again: the numbered backups rotate
  Idle(d);
  EXPECT_EQ(gInitialBackups, 1);
  EXPECT_EQ(gRotations, 1);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  // The status note showed while the backups were made.
  bool noted = false;
  for (const auto& s : presenter_.StatusChanges()) noted |= s.text == "Performing Auto-Backup";
  EXPECT_TRUE(noted);
}

TEST_F(DesignWindow, WithoutBackupServicesNoBackupIsOffered) {
  testing_platform::FixedTicks ticks(10000);
  DesignRecord* d = NewDesignWindow(10);
  gDesignDefaults->autoBackup = 1;
  gDesignDefaults->backupInterval = 1;
  BitSet(d->designFlags, kDesignChangedBit);
  // The first pass only stamps the change. 100 ticks later the interval of 1 is well past, so it
  // is the lack of backup hooks that keeps the question away.
  Idle(d);
  ticks.Advance(100);
  Idle(d);
  EXPECT_TRUE(presenter_.Dialogs().empty());
}

TEST_F(DesignWindow, ThePointToPointToolRunsAPendingRouteWithTheRouterForcedOn) {
  DesignRecord* d = NewDesignWindow(10);
  gBoardEditingHooks.runRouter = [](DesignRecord*) {
    ++gRouterRuns;
    // Both switches are noted while the router runs, since they are put back right after it and
    // could not be seen from outside.
    gEngagedDuringRun = gRouterEngaged;
    gAvoidanceDuringRun = gTraceAvoidance;
    gRoutePending = 0;
  };
  gRouterRuns = 0;
  ToolMode(d) = kToolAutoTrace;
  gRoutePending = 1;
  gRouterEngaged = 0;
  gTraceAvoidance = 0;
  Idle(d);
  EXPECT_EQ(gRouterRuns, 1);
  EXPECT_EQ(gEngagedDuringRun, 1);
  EXPECT_EQ(gAvoidanceDuringRun, 1);
  EXPECT_EQ(gRouterEngaged, 0);  // both as before afterwards
  EXPECT_EQ(gTraceAvoidance, 0);
  // In another tool a pending route with the router off is dropped.
  ToolMode(d) = kToolSelect;
  gRoutePending = 1;
  Idle(d);
  EXPECT_EQ(gRouterRuns, 1);
  EXPECT_EQ(gRoutePending, 0);
}

TEST_F(DesignWindow, TabCyclesTheBendStyleOnlyInTheManualTraceTool) {
  DesignRecord* d = NewDesignWindow(10);
  ToolMode(d) = kToolTrace;
  gBendStyle = 0;
  std::vector<int16_t> seen;
  // Three styles in a circle: from 0, four tabs give 1, 2, 0 and 1. The digit keys below pick a
  // style directly.
  for (int i = 0; i < 4; ++i) {
    Send(d, kKeyMessage, kTabKey);
    seen.push_back(gBendStyle);
  }
  EXPECT_EQ(seen, (std::vector<int16_t>{1, 2, 0, 1}));
  Send(d, kKeyMessage, '2');
  EXPECT_EQ(gBendStyle, 2);
  Send(d, kKeyMessage, '0');
  EXPECT_EQ(gBendStyle, 0);
  // The style is 0 here, so a Tab that still worked in the select tool would show as 1. Shift-Tab
  // is not bound to the trace tool and acts in this one.
  ToolMode(d) = kToolSelect;
  Send(d, kKeyMessage, kTabKey);
  EXPECT_EQ(gBendStyle, 0);
  // Shift-Tab toggles the relative read-out and asks for a new reference.
  gRelativeReadout = 0;
  Send(d, kKeyMessage, kShiftTabKey);
  EXPECT_EQ(gRelativeReadout, 1);
  EXPECT_EQ(gReadoutReset, 1);
}

TEST_F(DesignWindow, EscapeDisarmsPlacementFirstThenEndsTheTrace) {
  DesignRecord* d = NewDesignWindow(10);
  static int keysPassed = 0;
  gBoardEditingHooks.designKeyCommand = [](DesignRecord*, const WindowMessage*, int16_t) { ++keysPassed; };
  // A local static keeps its value when the test is run again in the same process, so it is
  // cleared by hand.
  keysPassed = 0;
  ToolMode(d) = kToolTrace;
  EditState(d)->traceInProgress = 1;
  gChannelPlacementArmed = 1;
  // One Escape undoes one thing: with placement armed it only disarms, and the trace goes on until
  // the second. Both keys are still passed on to designKeyCommand.
  Send(d, kKeyMessage, kEscapeKey);
  EXPECT_EQ(gChannelPlacementArmed, 0);
  EXPECT_EQ(EditState(d)->traceInProgress, 1);
  Send(d, kKeyMessage, kEscapeKey);
  EXPECT_EQ(EditState(d)->traceInProgress, 0);
  EXPECT_EQ(keysPassed, 2);
}

TEST_F(DesignWindow, ClicksGoToTheToolsAndKeepTheCounters) {
  DesignRecord* d = NewDesignWindow(10);
  static int clicks = 0;
  // A tool of a library above takes every click, ahead of the editing code's.
  gDesignContentClicks.PutInFront("counting tool", [](DesignRecord*, const WindowMessage* m) {
    ++clicks;
    EXPECT_EQ(m->pane, kMainPane);
    return true;
  });
  clicks = 0;
  gDesignCounters.values[kCounterObjects] = 12;
  gChannelPlacementArmed = 1;
  Rect pane;
  GetWindowPaneRect(WindowOf(d), kMainPane, &pane);
  UserMouseDown(WindowOf(d), Pt(pane.top + 50, pane.left + 50), kPrimaryButton, 0, 1);
  UserMouseUp(Pt(0, 0), kPrimaryButton);
  EXPECT_EQ(clicks, 1);
  // A click in the design disarms placement even when another tool takes it, and the global
  // counters are stored with the view afterwards.
  EXPECT_EQ(gChannelPlacementArmed, 0);
  EXPECT_EQ(ViewState(d)->savedCounters.values[kCounterObjects], 12);
  gDesignContentClicks.Remove("counting tool");
}

TEST_F(DesignWindow, TheDesignAreaCursorFollowsTheTool) {
  DesignRecord* d = NewDesignWindow(10);
  struct Case {
    int16_t mode, kind;
    int16_t cursor;
  };
  for (Case c : {Case{kToolSelect, 0, 0}, Case{kToolPlace, 1, 2}, Case{kToolTrace, 0, 2}, Case{kToolDraw, 30, 1027},
                 Case{kToolDraw, 7, 2}, Case{kToolSteer, 0, 300}}) {
    ToolMode(d) = c.mode;
    ToolElementKind(d) = c.kind;
    EXPECT_EQ(DesignAreaCursor(d, false), c.cursor) << c.mode << "/" << c.kind;
  }
  // From here the states pile up on the steering tool left by the last case, and each outranks the
  // one before: a current net gives 301 instead of 300, a current corner 256, and the zoom tool
  // its own cursors whatever the tool is.
  NetState(d)->currentNet = 1;
  EXPECT_EQ(DesignAreaCursor(d, false), 301);
  NetState(d)->currentLink = 1;
  NetState(d)->currentCorner = 1;
  EXPECT_EQ(DesignAreaCursor(d, false), 256);
  ViewState(d)->zoomToolActive = 1;
  ZoomLevel(d) = 10;
  EXPECT_EQ(DesignAreaCursor(d, false), 200);
  EXPECT_EQ(DesignAreaCursor(d, true), 201);
  // At zoom 100 the cursor changes from 200 to 203, while the one for a true second argument stays
  // 201.
  ZoomLevel(d) = 100;
  EXPECT_EQ(DesignAreaCursor(d, false), 203);
  EXPECT_EQ(DesignAreaCursor(d, true), 201);
}

TEST_F(DesignWindow, ClosingAskesOnlyForChangesAndACancelKeepsTheWindow) {
  DesignRecord* clean = NewDesignWindow(10);
  WindowRef w = WindowOf(clean);
  EXPECT_TRUE(RequestWindowClose(w));  // no question
  EXPECT_FALSE(IsValidWindow(w));
  EXPECT_TRUE(presenter_.Dialogs().empty());

  DesignRecord* changed = NewDesignWindow(10);
  BitSet(changed->designFlags, kDesignChangedBit);
  presenter_.ExpectDialog(260).Hit(3);  // Cancel
  EXPECT_FALSE(RequestWindowClose(WindowOf(changed)));
  EXPECT_TRUE(IsValidWindow(WindowOf(changed)));
  EXPECT_EQ(gCurrentDesign, changed);

  static int saves = 0;
  // The save reports failure, and then the window must stay open even though the user agreed to
  // save, or the changes would be lost.
  gBoardEditingHooks.saveDesignCommand = [](DesignRecord*, int16_t, bool) {
    ++saves;
    return false;
  };
  presenter_.ExpectDialog(260).Hit(1);  // Yes, and the save fails
  EXPECT_FALSE(RequestWindowClose(WindowOf(changed)));
  EXPECT_EQ(saves, 1);
  EXPECT_TRUE(IsValidWindow(WindowOf(changed)));

  // The window is kept in a variable because the design goes with it, and WindowOf(changed) could
  // not be asked afterwards.
  WindowRef cw = WindowOf(changed);
  EXPECT_TRUE(CloseDesignWindow(cw, true));  // skipping the question neither asks nor saves
  EXPECT_EQ(saves, 1);
  EXPECT_FALSE(IsValidWindow(cw));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(DesignWindow, ClosingTheCurrentDesignMakesTheFrontmostRemainingOneCurrent) {
  DesignRecord* a = NewDesignWindow(10);
  DesignRecord* b = NewDesignWindow(10);
  DesignRecord* c = NewDesignWindow(10);
  SelectWindow(WindowOf(b));
  SelectWindow(WindowOf(c));  // front to back: c, b, a
  Redraw();
  EXPECT_EQ(gCurrentDesign, c);
  // With c gone, b is in front of a and has to become current, although a is the older of the two.
  CloseDesignWindow(WindowOf(c), true);
  EXPECT_EQ(gCurrentDesign, b);
  (void)a;
}

TEST_F(DesignWindow, IdleFlashesTheSelectionInTheRainbowColour) {
  testing_platform::FixedTicks ticks(1000);
  DesignRecord* d = NewDesignWindow(100);
  SetLayerColour(d, 2, kColourRed);
  d->layerDisplayTable.colourBackground = kColourWhite;
  // Without the grid and on a white background, the pixels counted around the pad come from the
  // pad.
  d->gridShown = 0;
  std::memset(d->visibleLayers, 0xFF, 4);
  Handle object = AddObject(d, {Element(4, Pt(60, 60), 40, 0, 0, 0, 1, 2)}, 1, 0x8000);
  EditState(d)->currentObject = object;
  RedrawAll(d);
  auto count = [&](uint32_t colour) {
    int n = 0;
    // The scan covers 36 by 36 points around the pad's centre at 60, just inside its width of 40.
    // More than 100 of these 1296 must match, not the full number, as the pad is filled with a
    // pattern.
    for (int v = 42; v < 78; ++v)
      for (int h = 42; h < 78; ++h) n += BoardPixel(d, Pt(v, h)) == colour;
    return n;
  };
  // With the last flash at 0 and the clock at 1000, the first idle pass is sure to take a step of
  // 10 degrees.
  gFlashTick = 0;
  int16_t angle = gRainbowAngle;
  Idle(d);
  FlushWindowDrawing();
  EXPECT_EQ(gRainbowAngle, (angle + 10) % 360);
  uint32_t flash = PackedColorToRGB(PackedColor(gHighlightColour));
  EXPECT_EQ(uint32_t(RainbowColour(gRainbowAngle)), flash);
  EXPECT_GT(count(flash), 100);  // the selected pad in the flash colour (its pattern's ink)
  ticks.Advance(2);              // not more than 3 ticks later: no step
  Idle(d);
  EXPECT_EQ(gRainbowAngle, (angle + 10) % 360);
  // Now 4 ticks have passed since the last step, which is more than 3, so the colour moves on by
  // another 10 degrees.
  ticks.Advance(2);
  Idle(d);
  EXPECT_EQ(gRainbowAngle, (angle + 20) % 360);
}

TEST_F(DesignWindow, TheRulersTickEveryInchAndTheCornerIsDrawn) {
  DesignRecord* d = NewDesignWindow(10);
  d->placeGridStep = 100;  // k = 500 / (100 x 10): 0, so 1 and grid ticks too
  ViewState(d)->rulerOrigin = Pt(0, 0);
  RedrawAll(d);
  const QImage* ruler = GetWindowPaneImage(WindowOf(d), kHorizontalBarPane);
  ASSERT_NE(ruler, nullptr);
  // The mask drops the alpha byte, so opaque black compares equal to 0.
  auto black = [&](int x, int y) { return (ruler->pixel(x, y) & 0xFFFFFF) == 0; };
  // The visible area starts at 0: inch 1 is pixel 100, inch 2 pixel 200.
  EXPECT_TRUE(black(100, 2));
  EXPECT_TRUE(black(200, 2));
  EXPECT_FALSE(black(150, 2));
  EXPECT_TRUE(black(150, 11));  // a grid tick (every 100 units)
  // At zoom 10 the grid ticks are 10 pixels apart, so pixel 155 lies between two of them and what
  // is black there is the base line.
  EXPECT_TRUE(black(155, 13));  // the base line
  const QImage* corner = GetWindowPaneImage(WindowOf(d), kCornerPane);
  ASSERT_NE(corner, nullptr);
  int ink = 0;
  for (int y = 0; y < corner->height(); ++y)
    for (int x = 0; x < corner->width(); ++x) ink += (corner->pixel(x, y) & 0xFFFFFF) == 0;
  EXPECT_GT(ink, 20);
}

TEST_F(DesignWindow, TheToolCursorsAreResources) {
  for (int16_t id : {200, 201, 203, 256, 300, 301, 400, 1027}) {
    CursorImage cursor;
    EXPECT_TRUE(LoadCursorResource(id, &cursor)) << id;
  }
  DesignRecord* d = NewDesignWindow(10);
  ToolMode(d) = kToolText;
  SetToolCursor(d);
  EXPECT_EQ(GetCursorID(), 400);
}

TEST_F(DesignWindow, TheShellsDesignWindowsUseTheEditingProcedures) {
  InstallEditingProcs();
  // The tool menu bar is replaced by an empty function, as choosing a tool calls for it and the
  // test has no menus to check.
  gBoardEditingHooks.installMenuBarForTool = [](int16_t, int16_t, int16_t) {};
  ASSERT_TRUE(NewUntitledDesign());
  DesignRecord* d = gCurrentDesign;
  ASSERT_NE(d, nullptr);
  Redraw();
  EXPECT_EQ(GetWindowProc(WindowOf(d)), DesignWindowProc);
  EXPECT_EQ(GetWindowProc(PaletteOf(d)), DesignToolPaletteProc);
  ASSERT_NE(ViewState(d)->toolPaletteStrip, nullptr);
  // The palette shows its first page: the arrow cell is lit (inverted).
  EXPECT_EQ(PalettePixel(d, 12, 2), 0x000000u);
  ClickCell(d, 3);
  EXPECT_EQ(ToolMode(d), kToolDraw);
  WindowRef w = WindowOf(d);
  // The design was not changed by choosing a tool, so it closes without a question; none is queued
  // here.
  EXPECT_TRUE(RequestWindowClose(w));
  EXPECT_FALSE(IsValidWindow(w));
  PutBackShellProcedures();
}

// "DELETE" in the duplicate-outline question of the placement dialogs takes
// every outline out of the design and leaves the devices.
TEST_F(DesignWindow, DeletingTheDuplicateOutlinesLeavesTheDevices) {
  InstallEditingProcs();
  gBoardEditingHooks.installMenuBarForTool = [](int16_t, int16_t, int16_t) {};
  ASSERT_TRUE(NewUntitledDesign());
  DesignRecord* d = gCurrentDesign;
  ASSERT_NE(d, nullptr);
  // Both objects must be taken for outlines: one has the plain name, the other has it in lower
  // case with more text around it.
  HandleAs<DesignObject>(cad_fixture::AddObject(d, 1, "OUTLINE", "", "", false))->bounds = Rect{1000, 1000, 5000, 5000};
  HandleAs<DesignObject>(cad_fixture::AddObject(d, 2, "pcb_outline_2", "", "", false))->bounds = Rect{0, 0, 8000, 8000};
  const Handle u1 = cad_fixture::AddObject(d, 3, "LM358", "U1", "DIP8", true);
  presenter_.ExpectDialog(kConfirmDialogId).ExpectText(1, "DELETE").Hit(1);
  Rect area{};
  EXPECT_EQ(FindBoardOutline(&area), 0);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  // After the deletion U1 is the head of the list and has no successor, so both outlines were
  // unlinked and the device kept. The result is 0 since no outline remains to measure.
  EXPECT_EQ(d->objectListHead, u1);
  EXPECT_EQ(HandleAs<DesignObject>(u1)->next, Handle(0));
  EXPECT_TRUE(IsDesignChanged());
  // PutBackShellProcedures names only closeDesignWindow among the shell hooks it restores itself,
  // so the deletion hook is cleared here.
  gBoardShellHooks.deleteObjects = nullptr;
  PutBackShellProcedures();
}

}  // namespace
