// Sheet windows: named "Untitled <n>" with a counter that only grows, opened
// once per file, bound to their sheets, and closed with the save question,
// whose Cancel keeps the window and stops a quit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/ui/Application.h"
#include "platform/ui/ViewSupport.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/editor/app/SchematicApp.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "schematic/editor/menus/SchematicCommands.h"
#include "schematic/editor/windows/SheetWindows.h"
#include "tests/schematic/editor/EditorTestSupport.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

// Drives sheet windows through opening, saving, closing, quitting, drawing and zooming, and checks
// the sheet record, the window and the file after each step. An answer to the save question is
// queued on presenter_ before the call that asks it, because the close or quit returns its result
// only after the answer. What must survive a close is checked by opening the file again and
// comparing it with values copied beforehand. The untitled counter, the preferences, the grid size
// and the editor hooks are shared by the whole program, so a test compares with an earlier value
// or sets its own.
class SheetWindowsTest : public EditorTest {};

// The dialog that asks whether to save. In these tests item 1 saves, item 2 cancels, item 3
// discards, and item 5 holds the text of the question.
constexpr int32_t kSaveQuestion = 1042;

TEST_F(SheetWindowsTest, NewSheetsAreNumberedByACounterThatOnlyGrows) {
  // Numbers are checked relative to this count, so the test does not depend on how many untitled
  // sheets were made before it.
  const int32_t before = UntitledSheetCount();
  SheetRecord* first = NewUntitledSheet();
  SheetRecord* second = NewUntitledSheet();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(SheetTitle(first), "Untitled " + std::to_string(before + 1));
  EXPECT_EQ(SheetTitle(second), "Untitled " + std::to_string(before + 2));
  // Closing the first sheet must not free its number. With a count of 4 before, the sheets are 5
  // and 6, and the next is 7 although 5 is no longer open.
  EXPECT_TRUE(RequestWindowClose(static_cast<WindowRef>(first->window)));
  SheetRecord* third = NewUntitledSheet();
  EXPECT_EQ(SheetTitle(third), "Untitled " + std::to_string(before + 3));
  // The window and its sheet point at each other; the front one is current.
  WindowRef window = static_cast<WindowRef>(third->window);
  EXPECT_EQ(SheetOfWindow(window), third);
  EXPECT_EQ(GetWindowKind(window), kSheetWindowKind);
  EXPECT_EQ(GetChildWindows(window).size(), 2u);
  EXPECT_EQ(gCurrentSheet, third);
  // An untitled sheet has no file to be saved to without asking.
  EXPECT_FALSE(SheetHasFile(third));
}

TEST_F(SheetWindowsTest, ASheetFileOpensOnceAndIsTitledWithoutItsExtension) {
  WriteSheetFile("Amplifier.SCM");
  const FSSpec spec = SpecOf("Amplifier.SCM");
  SheetRecord* sheet = OpenSheetDocumentInWindow(&spec);
  ASSERT_NE(sheet, nullptr);
  // Puts another window in front, so that the second open has to bring the file's window forward
  // again and make its sheet current, not just find it.
  NewUntitledSheet();
  EXPECT_EQ(OpenSheetDocumentInWindow(&spec), sheet);
  int windows = 0;
  // Each comparison adds 1 or 0. The total of 2 is the file's window and the untitled one, so the
  // second open added none.
  for (WindowRef w : GetWindowList()) windows += GetWindowKind(w) == kSheetWindowKind;
  EXPECT_EQ(windows, 2);
  EXPECT_EQ(GetWTitle(static_cast<WindowRef>(sheet->window)), "Amplifier");
  EXPECT_EQ(FrontWindow(), sheet->window);
  EXPECT_EQ(gCurrentSheet, sheet);
}

TEST_F(SheetWindowsTest, ClosingAsksOnlyForAModifiedSheetAndCancelKeepsIt) {
  SheetRecord* plain = NewUntitledSheet();
  EXPECT_TRUE(RequestWindowClose(static_cast<WindowRef>(plain->window)));
  EXPECT_TRUE(presenter_.Dialogs().empty());

  SheetRecord* sheet = NewUntitledSheet();
  const std::string title = SheetTitle(sheet);
  MarkSheetModified(sheet);
  // Cancel makes the close return false and leaves the window valid, with the sheet still
  // modified.
  presenter_.ExpectDialog(kSaveQuestion).ExpectText(5, "Save changes to \"" + title + "\" before closing?").Hit(2);
  WindowRef window = static_cast<WindowRef>(sheet->window);
  EXPECT_FALSE(RequestWindowClose(window));
  EXPECT_TRUE(IsValidWindow(window));
  // The sheet is still marked modified after the cancel, so the second close asks again. This time
  // the answer discards the changes and the window goes.
  presenter_.ExpectDialog(kSaveQuestion).Hit(3);
  EXPECT_TRUE(RequestWindowClose(window));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(SheetWindowsTest, SavingOnCloseWritesTheSheetToItsFile) {
  const std::string path = WriteSheetFile("Saved.SCM");
  const FSSpec spec = SpecOf("Saved.SCM");
  SheetRecord* sheet = OpenSheetDocumentInWindow(&spec);
  ASSERT_NE(sheet, nullptr);
  // Copied before the close, because the comparison below is with a record read anew from the
  // file. A count one higher there shows that the save reached the file.
  const uint32_t saves = sheet->stored.saveCount;
  MarkSheetModified(sheet);
  presenter_.ExpectDialog(kSaveQuestion).ExpectText(5, "Save changes to \"Saved\" before closing?").Hit(1);
  EXPECT_TRUE(RequestWindowClose(static_cast<WindowRef>(sheet->window)));
  SheetRecord* again = OpenSheetDocumentInWindow(&spec);
  ASSERT_NE(again, nullptr);
  const uint32_t savesNow = again->stored.saveCount;  // a copy: the field is packed
  EXPECT_EQ(savesNow, saves + 1);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(SheetWindowsTest, ASheetOpensAgainInTheFrameAndAtTheScrollPositionItWasLeftIn) {
  const std::string path = WriteSheetFile("Placed.SCM");
  const FSSpec spec = SpecOf("Placed.SCM");
  SheetRecord* sheet = OpenSheetDocumentInWindow(&spec);
  ASSERT_NE(sheet, nullptr);
  WindowRef window = static_cast<WindowRef>(sheet->window);
  Rect frame{};
  GetWindowBounds(window, &frame);
  // Moves the frame by 30 across and 20 down, and the next line takes 40 off its height. Position
  // and size both differ from the frame the window opened in, so restoring only one of them would
  // fail the checks below.
  OffsetRect(&frame, 30, 20);
  frame.bottom = int16_t(frame.bottom - 40);
  SetWindowBounds(window, &frame);
  ASSERT_TRUE(ScrollWindowTo(window, 300, 200));
  Rect visible{};
  // Taken after scrolling, so the reopened window is compared with the position really reached and
  // not with the numbers asked for.
  GetWindowVisibleRect(window, &visible);
  const std::string before = testing_platform::ReadWholeFile(path);
  // Unmodified: closing asks nothing and writes only the page setup.
  EXPECT_TRUE(RequestWindowClose(window));
  EXPECT_TRUE(presenter_.Dialogs().empty());
  const std::string after = testing_platform::ReadWholeFile(path);
  // Only the first 1,024 bytes have to stay the same. What follows them may differ, since the
  // close records the new frame and scroll position in the file.
  EXPECT_EQ(after.substr(0, 1024), before.substr(0, 1024));
  SheetRecord* again = OpenSheetDocumentInWindow(&spec);
  ASSERT_NE(again, nullptr);
  Rect shown{}, visibleAgain{};
  GetWindowBounds(static_cast<WindowRef>(again->window), &shown);
  GetWindowVisibleRect(static_cast<WindowRef>(again->window), &visibleAgain);
  EXPECT_EQ(shown.top, frame.top);
  EXPECT_EQ(shown.left, frame.left);
  EXPECT_EQ(shown.bottom, frame.bottom);
  EXPECT_EQ(shown.right, frame.right);
  EXPECT_EQ(visibleAgain.top, visible.top);
  EXPECT_EQ(visibleAgain.left, visible.left);
  // Putting the window back where it was must not itself count as a change, so neither flag may be
  // set right after opening.
  EXPECT_FALSE(again->printBlock.flags & (kPrintBlockMustWrite | kPrintBlockWindowChanged));
}

TEST_F(SheetWindowsTest, ACancelledQuestionWhileQuittingKeepsEveryWindowAndThePreferences) {
  SheetRecord* kept = NewUntitledSheet();
  SheetRecord* modified = NewUntitledSheet();
  MarkSheetModified(modified);
  gSchematicPrefs->tabSize = 9;
  // The dirty mark shows when the preferences are written: it must survive the cancelled quit and
  // be zero after the completed one.
  MarkPreferencesDirty(kPrefsRecordBit);
  presenter_.ExpectDialog(kSaveQuestion)
      .ExpectText(5, "Save changes to \"" + SheetTitle(modified) + "\" before quitting?")
      .Hit(2);
  EXPECT_FALSE(QuitSchematicApp(true));
  EXPECT_TRUE(IsValidWindow(static_cast<WindowRef>(kept->window)));
  EXPECT_TRUE(IsValidWindow(static_cast<WindowRef>(modified->window)));
  EXPECT_NE(gPrefsDirty, 0);
  // Discard quits without writing the sheet, and the preferences are saved.
  presenter_.ExpectDialog(kSaveQuestion).Hit(3);
  EXPECT_TRUE(QuitSchematicApp(true));
  EXPECT_TRUE(OpenSheets().empty());
  EXPECT_EQ(gPrefsDirty, 0);
  // Reads the preferences back from where they were saved, so the 9 below is not merely the value
  // still in memory.
  LoadSchematicPreferences();
  EXPECT_EQ(gSchematicPrefs->tabSize, 9);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(SheetWindowsTest, AProjectSheetsWindowClosesUnaskedAndTheSheetStaysLoaded) {
  SheetRecord* sheet = NewUntitledSheet();
  // A nonzero project number makes this a project's sheet. It is also marked modified, so a close
  // without a question can only be due to the project number.
  sheet->projectSheetNumber = 2;
  MarkSheetModified(sheet);
  // Something selected and a text being typed when the window closes.
  SheetComponent* part = sheet_fixture::AddComponent(sheet, 1, Point{100, 100}, "PART");
  // A selection is held in three places: the component's flag, the sheet's count and the
  // single-component pointer. All three are set here so that the close meets a consistent
  // selection.
  part->stored.componentFlags[0] |= kComponentSelected;
  sheet->selectedComponentCount = 1;
  sheet->singleSelectedComponent = part;
  // Static, so that the lambda below can return its address without capturing anything.
  static SheetTextEditState typing;
  typing = SheetTextEditState{true, "TYPED", Rect{200, 200, 212, 260}, nullptr};
  HandTextsBeingTyped([](SheetRecord*) { return &typing; });
  EXPECT_TRUE(RequestWindowClose(static_cast<WindowRef>(sheet->window)));
  // Withdraws the handler so that later tests do not find this text still being typed.
  HandTextsBeingTyped(nullptr);
  EXPECT_TRUE(presenter_.Dialogs().empty());
  ASSERT_EQ(OpenSheets().size(), 1u);
  EXPECT_EQ(OpenSheets().front(), sheet);
  EXPECT_EQ(sheet->window, nullptr);
  EXPECT_EQ(sheet->selectedComponentCount, 0);
  EXPECT_FALSE(part->stored.componentFlags[0] & kComponentSelected);
  // The text being typed is not lost with the window: the close adds it to the sheet, where it is
  // the last text.
  ASSERT_NE(sheet->lastText, nullptr);
  EXPECT_EQ(SheetTextString(sheet->lastText, sheet->namePool), "TYPED");
  ClearSheetModified(sheet);
  sheet->projectSheetNumber = 0;
  // The sheet outlives its window, so the test has to dispose of it itself.
  DisposeSheetRecord(sheet);
}

// Kept outside the test so that a hook without captures can count into it. The test sets it to 0
// before use.
int gLibrariesClosed = 0;

TEST_F(SheetWindowsTest, AProjectThatStaysOpenStopsTheQuitBeforeAnyWindowCloses) {
  SheetRecord* sheet = NewUntitledSheet();
  gLibrariesClosed = 0;
  gSchematicEditorHooks.closeLibraries = [] { ++gLibrariesClosed; };
  // The project is asked before anything else closes. When it refuses, the quit returns false with
  // the window still valid and no library closed.
  gSchematicEditorHooks.closeProject = [] { return false; };
  EXPECT_FALSE(QuitSchematicApp(true));
  EXPECT_TRUE(IsValidWindow(static_cast<WindowRef>(sheet->window)));
  EXPECT_EQ(gLibrariesClosed, 0);
  gSchematicEditorHooks.closeProject = [] { return true; };
  EXPECT_TRUE(QuitSchematicApp(true));
  // One call after two quits: the refused attempt contributed none.
  EXPECT_EQ(gLibrariesClosed, 1);
  EXPECT_TRUE(OpenSheets().empty());
}

TEST_F(SheetWindowsTest, NewSheetsTakeTheDocumentSettingsAndTheLastGrid) {
  // The prefix is a length byte followed by its characters, so 3 goes into byte 0 and the letters
  // start at byte 1.
  gSchematicPrefs->documentSettings.netNamePrefix[0] = 3;
  std::memcpy(gSchematicPrefs->documentSettings.netNamePrefix + 1, "SIG", 3);
  SetGridSize(18, 0);
  SheetRecord* sheet = NewUntitledSheet();
  EXPECT_EQ(std::string(reinterpret_cast<char*>(sheet->stored.netNamePrefix + 1), 3), "SIG");
  EXPECT_EQ(sheet->stored.gridStep, 18);
  // The grid size outlives the sheet and is handed to new ones, so 18 must not be left behind for
  // later tests.
  SetGridSize(9, 0);
}

TEST_F(SheetWindowsTest, RulersAreShownAndHiddenWithTheSheetsFlag) {
  SheetRecord* sheet = NewUntitledSheet();
  WindowRef window = static_cast<WindowRef>(sheet->window);
  SetWindowRulers(window, true);
  Rect bar{};
  GetWindowPaneRect(window, kHorizontalBarPane, &bar);
  EXPECT_EQ(bar.bottom - bar.top, kRulerSize);
  EXPECT_EQ(sheet->stored.showRulers, 1);
  SetWindowRulers(window, false);
  // Hidden rulers keep their pane, but its height shrinks to zero.
  GetWindowPaneRect(window, kHorizontalBarPane, &bar);
  EXPECT_EQ(bar.bottom - bar.top, 0);
  EXPECT_EQ(sheet->stored.showRulers, 0);
}

// The window draws its sheet in the colours of the preferences: the
// component's line in the Symbols colour on the preferences' background, and
// the rulers with their corner when they are shown.
TEST_F(SheetWindowsTest, TheWindowDrawsItsSheetInThePreferencesColours) {
  // Restores the drawing settings from its destructor, so they are put back even when a failed
  // ASSERT leaves the test early.
  struct KeepDrawingSettings {
    SheetDrawingSettings saved = gSheetDrawingSettings;
    ~KeepDrawingSettings() { gSheetDrawingSettings = saved; }
  } keep;
  EXPECT_NE(SheetWindowHandlersInUse().content, nullptr);  // start-up handed the window's handler down
  gSchematicPrefs->colors[kSheetColorBackground] = 0x00FFF0C0;
  // Carries the changed colour from the preferences to the drawing settings. Without it the
  // background would still be drawn in the earlier colour.
  ApplyDrawingPreferences();
  WriteSheetFile("Amp.SCM");
  const FSSpec spec = SpecOf("Amp.SCM");
  SheetRecord* sheet = OpenSheetDocumentInWindow(&spec);
  ASSERT_NE(sheet, nullptr);
  WindowRef window = static_cast<WindowRef>(sheet->window);
  // With the grid off, no grid mark can fall on the pixels probed below.
  sheet->stored.showGrid = 0;
  SetWindowRulers(window, true);
  // At scale 100 and scrolled to the origin, a pixel's position in the pane equals its sheet
  // coordinate, which the probes below rely on.
  SetWindowScale(window, 100, 100);
  ScrollWindowTo(window, 0, 0);
  InvalWindowPane(window, kAllPanes);
  UpdateWindows();
  FlushWindowDrawing();
  const QImage* pane = GetWindowPaneImage(window, kMainPane);
  ASSERT_NE(pane, nullptr);
  // The probes reach x = 207 and y = 118, so the image has to be larger than that before any pixel
  // is read.
  ASSERT_GT(pane->width(), 220);
  ASSERT_GT(pane->height(), 130);
  auto rgb = [&](int x, int y) { return uint32_t(pane->pixel(x, y)) & 0xFFFFFFu; };
  EXPECT_EQ(rgb(150, 80), 0xFFF0C0u);
  // The component's line runs down x = 205 from 100 to 120.
  int symbolInk = 0;
  // Looks two pixels to either side of the line and leaves out its ends. A line one pixel wide
  // gives 17 matches over these rows, so asking for 10 allows for small differences in drawing.
  for (int y = 102; y <= 118; ++y)
    for (int x = 203; x <= 207; ++x) symbolInk += rgb(x, y) == 0x00FF00u;
  EXPECT_GE(symbolInk, 10);
  const QImage* corner = GetWindowPaneImage(window, kCornerPane);
  ASSERT_NE(corner, nullptr);
  int cornerInk = 0;
  for (int y = 0; y < corner->height(); ++y)
    for (int x = 0; x < corner->width(); ++x) cornerInk += (uint32_t(corner->pixel(x, y)) & 0xFFFFFFu) == 0;
  EXPECT_GT(cornerInk, 10);
}

}  // namespace

namespace {

TEST_F(SheetWindowsTest, ZoomingToARectangleFitsItUpToTheLimitAndKeepsItsCentre) {
  SheetRecord* sheet = NewUntitledSheet();
  WindowRef window = static_cast<WindowRef>(sheet->window);
  ASSERT_NE(SheetHilite(sheet), nullptr);
  int16_t scale = 0;
  // A rectangle of 2 by 2 would need a far larger scale to fill the pane, so the result is the
  // limit, 950.
  EXPECT_TRUE(ZoomWindowToRect(window, nullptr, Rect{1000, 1000, 1002, 1002}, &scale));
  EXPECT_EQ(scale, 950);
  EXPECT_EQ(sheet->viewScale, 950);
  // The same rectangle again changes nothing.
  EXPECT_FALSE(ZoomWindowToRect(window, nullptr, Rect{1000, 1000, 1002, 1002}, &scale));
  Rect content{};
  GetWindowPaneRect(window, kMainPane, &content);
  // Twice the pane's height and width, so it fits at exactly half size. A pane 400 high and 600
  // wide gives a rectangle of 800 by 1,200 and a scale of 50.
  const Rect half{0, 0, int16_t((content.bottom - content.top) * 2), int16_t((content.right - content.left) * 2)};
  EXPECT_TRUE(ZoomWindowToRect(window, nullptr, half, &scale));
  EXPECT_EQ(scale, 50);
}

}  // namespace
