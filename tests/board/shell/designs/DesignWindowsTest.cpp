// Design windows, the command dispatcher, the File menu's adjust rules and
// the Window menu, driven through the real dispatcher and adjust hook.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "board/shell/designs/Zoom.h"
#include "board/shell/dialogs/NamingDialogs.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/menus/FileMenu.h"
#include "board/shell/support/SessionLog.h"
#include "kit/BitStrings.h"
#include "tests/board/support/AppShellSupport.h"

namespace {

using DesignWindowsTest = AppShellTest;

// How many of the process's open files are this file.
int OpenDescriptorsOf(const std::string& path) {
  // Each entry of /proc/self/fd is a symbolic link to what that descriptor has open, so counting
  // the links that read as path counts the descriptors. The path must be spelled as the kernel
  // reports it, absolute and with links resolved, or nothing matches.
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  // -1 keeps an unreadable /proc apart from a true count of 0, so a check for 0 cannot pass by
  // accident.
  if (!dir) return -1;
  while (dirent* e = readdir(dir)) {
    char link[PATH_MAX + 1];
    std::string fd = std::string("/proc/self/fd/") + e->d_name;
    // readlink adds no terminating NUL, so the text is built from n. For "." and ".." it fails
    // with -1, and the n > 0 test skips them.
    ssize_t n = readlink(fd.c_str(), link, PATH_MAX);
    if (n > 0 && std::string(link, size_t(n)) == path) ++count;
  }
  closedir(dir);
  return count;
}

TEST_F(DesignWindowsTest, FourUntitledWindowsTheFifthRefusedAndSlotsFreedOnClose) {
  // The fifth New opens nothing but still answers 1: the result says the command was handled, not
  // that a window appeared.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(DoMenuCommandId(nullptr, 2201), 1);
  EXPECT_EQ(DesignTitles(), (std::vector<std::string>{"Untitled 1", "Untitled 2", "Untitled 3", "Untitled 4"}));
  EXPECT_EQ(gOpenDesignWindows, 4);
  EXPECT_EQ(GetMenuBarID(), kDesignMenuBar);
  EXPECT_FALSE(ItemEnabled(2201));  // New is disabled at the limit
  EXPECT_FALSE(ItemEnabled(2202));

  WindowRef second = nullptr;
  for (WindowRef w : DesignWindows())
    if (GetWTitle(w) == "Untitled 2") second = w;
  ASSERT_NE(second, nullptr);
  // Slots are filled in order from 0, so the second window sits in slot 1.
  EXPECT_EQ(gDesignWindows[1], second);
  EXPECT_TRUE(RequestWindowClose(second));  // unchanged: no question
  // Closing empties the slot without moving the later ones up: slot 1 is null while three windows
  // stay open, and the next New fills that gap.
  EXPECT_EQ(gDesignWindows[1], nullptr);
  EXPECT_EQ(gOpenDesignWindows, 3);

  EXPECT_EQ(DoMenuCommandId(nullptr, 2201), 1);
  EXPECT_EQ(GetWTitle(FrontWindow()), "Untitled 5");  // the number grows; the slot is reused
  EXPECT_EQ(gDesignWindows[1], FrontWindow());
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(DesignWindowsTest, OpeningAFileAtTheLimitShowsTheMessage) {
  // The file exists before the attempt, so the refusal comes from the window limit and not from a
  // missing file.
  SaveFixture("full.QBD");
  for (int i = 0; i < 4; ++i) DoMenuCommandId(nullptr, 2201);
  FSSpec spec = Spec("full.QBD");
  EXPECT_FALSE(OpenDesignWindow(&spec));
  EXPECT_TRUE(MessageShown("Too many windows open. Unable to open another."));
  EXPECT_EQ(gOpenDesignWindows, 4);
}

TEST_F(DesignWindowsTest, AnOpenedFileGetsItsWindowAndIsBroughtForwardTheSecondTime) {
  SaveFixture("one.QBD");
  FSSpec spec = Spec("one.QBD");
  ASSERT_TRUE(OpenDesignWindow(&spec));
  ASSERT_EQ(DesignWindows().size(), 1u);
  WindowRef w = DesignWindows()[0];
  EXPECT_EQ(GetWTitle(w), "one.QBD");
  EXPECT_EQ(DesignOfWindow(w), gCurrentDesign);
  // The new window covers one.QBD; without it the file's window would be in front anyway and the
  // last check would prove nothing.
  DoMenuCommandId(nullptr, 2201);
  // True means the file is now shown, whether it was opened or only brought forward. The count
  // stays at 2: one.QBD and the untitled window.
  EXPECT_TRUE(OpenDesignWindow(&spec));
  EXPECT_EQ(DesignWindows().size(), 2u);
  EXPECT_EQ(FrontWindow(), w);
}

TEST_F(DesignWindowsTest, AChangedDesignAsksBeforeClosingAndCancelKeepsIt) {
  DoMenuCommandId(nullptr, 2201);
  WindowRef w = FrontWindow();
  // Setting the bit directly stands in for an edit; it is what makes closing ask, where an
  // unchanged design closes without a question.
  BitSet(DesignOfWindow(w)->designFlags, kDesignChangedBit);
  // The answer is queued before the call because the dialog runs inside RequestWindowClose. Cancel
  // makes the request return false and leaves the window open.
  presenter_.ExpectDialog(kSaveBeforeCloseDialogId).Hit(3);  // Cancel
  EXPECT_FALSE(RequestWindowClose(w));
  EXPECT_TRUE(IsValidWindow(w));
  presenter_.ExpectDialog(kSaveBeforeCloseDialogId).Hit(2);  // No
  EXPECT_EQ(DoMenuCommandId(nullptr, 2203), 1);              // File > Close
  EXPECT_FALSE(IsValidWindow(w));
  EXPECT_EQ(gOpenDesignWindows, 0);
  EXPECT_EQ(GetMenuBarID(), kNoWindowMenuBar);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(DesignWindowsTest, ClosingASavedDesignReleasesItsLogFile) {
  DoMenuCommandId(nullptr, 2201);
  DesignRecord* design = gCurrentDesign;
  testing_platform::ScriptedFiles files(&presenter_);
  // Queues the answer for the file dialog that the Save command opens, as this design has no file
  // yet.
  files.SaveFile(scratch_.File("logged.QBD"));
  EXPECT_EQ(DoMenuCommandId(nullptr, 2205), 1);
  // After a save the title is the file name without .QBD, and the log's name is built on the same
  // stem: "logged" gives "logged_Log.txt".
  EXPECT_EQ(GetWTitle(FrontWindow()), "logged");
  WriteLogEntry("a line for the design", false);
  ASSERT_TRUE(design->logOpen);
  const std::string log = scratch_.File("logged_Log.txt");
  // One descriptor before the close is what gives the 0 afterwards its meaning; a wrongly spelled
  // path would give 0 both times.
  EXPECT_EQ(OpenDescriptorsOf(log), 1);
  EXPECT_EQ(DoMenuCommandId(nullptr, 2203), 1);
  EXPECT_EQ(OpenDescriptorsOf(log), 0);
  EXPECT_NE(testing_platform::ReadWholeFile(log).find("a line for the design"), std::string::npos);
  EXPECT_TRUE(files.Clean()) << files.Report();
}

// ---- The dispatcher ------------------------------------------------------------------

struct Seen {
  // Starts at -1 because 0 is a real value, the one expected with no window open; a handler that
  // was not called therefore fails the check.
  int16_t kind = -1;
  uint16_t id = 0;
  uint16_t recordCommand = 0;
  int calls = 0;
};
// Handlers are plain functions that get only the context, so they leave what they saw here. Tests
// reset it before sending a command, or counts and ids of an earlier one would remain.
Seen gSeen;

// Copies the fields out during the call instead of keeping the context pointer. The 1 it returns
// comes back from DoMenuCommand as "handled".
uint8_t RecordingHandler(MenuCommandContext* c) {
  gSeen.kind = c->kind;
  gSeen.id = c->id;
  gSeen.recordCommand = c->record->command;
  ++gSeen.calls;
  return 1;
}

// Writes only to the working copy, never to the design itself, so values found in the design
// afterwards must have been carried there by the dispatcher. The four fields land in differently
// named places: swapFlag, for one, becomes drawLayersMode.
uint8_t LayoutHandler(MenuCommandContext* c) {
  c->copy->settings.customPlaceGrid = 777;
  c->copy->visibleLayers[0] = 0x0F;
  c->copy->padGap = 33;
  c->copy->swapFlag = 1;
  return 1;
}

class DispatcherTest : public AppShellTest {
 protected:
  void TearDown() override {
    // These are the groups the tests below install handlers for; clearing them keeps a test
    // handler from answering commands sent by a later test.
    for (uint16_t g : {2200, 2300, 2500}) SetMenuGroupHandler(g, nullptr);
    AppShellTest::TearDown();
  }
};

TEST_F(DispatcherTest, GroupsAndRemapsReachTheFileHandler) {
  // One handler serves the whole group: 2201 and 2218 reach it directly, 307 and 208 after being
  // remapped to 2221 and 2218.
  SetMenuGroupHandler(2200, RecordingHandler);
  struct Case {
    uint16_t sent, id, recordCommand;
  } cases[] = {{2201, 2201, 2201}, {307, 2221, 307}, {2218, 2218, 208}, {208, 2218, 208}};
  // The context's id and the record's command can differ. Sending 307 gives id 2221 with 307 left
  // in the record, while sending 2218 keeps the id but puts 208 into the record.
  for (const Case& c : cases) {
    gSeen = Seen{};
    MenuCommandRecord record{};
    record.kind = kMenuCommandKind;
    record.command = c.sent;
    EXPECT_EQ(DoMenuCommand(nullptr, &record), 1) << c.sent;
    EXPECT_EQ(gSeen.kind, 0) << c.sent;  // no window open
    EXPECT_EQ(gSeen.id, c.id) << c.sent;
    EXPECT_EQ(gSeen.recordCommand, c.recordCommand) << c.sent;
  }
  // Groups without a handler are left to the kit.
  MenuCommandRecord record{};
  record.command = 4100;
  EXPECT_EQ(DoMenuCommand(nullptr, &record), 0);
  record.command = 5210;  // Gerber: handled, nothing done
  EXPECT_EQ(DoMenuCommand(nullptr, &record), 1);
}

TEST_F(DispatcherTest, TheWorkingCopyGoesBackIntoTheFrontDesign) {
  DoMenuCommandId(nullptr, 2201);
  // The pointer is kept so that the checks read the design itself and not the copy the handler
  // changed.
  DesignRecord* design = gCurrentDesign;
  SetMenuGroupHandler(2500, LayoutHandler);
  // 2501 belongs to group 2500, so it reaches LayoutHandler; the write-back happens before this
  // call returns.
  EXPECT_EQ(DoMenuCommandId(nullptr, 2501), 1);
  EXPECT_EQ(design->windowSettings.customPlaceGrid, 777);
  EXPECT_EQ(design->visibleLayers[0], 0x0F);
  EXPECT_EQ(design->padGap, 33);
  EXPECT_EQ(design->drawLayersMode, 1);
  // A command that closes the window leaves nothing to write back into.
  EXPECT_EQ(DoMenuCommandId(nullptr, 2203), 1);
  EXPECT_EQ(gOpenDesignWindows, 0);
}

TEST_F(DispatcherTest, TheCompressGateRefusesEditingButNotViewingClosingOrAbout) {
  DoMenuCommandId(nullptr, 2201);
  SetDesignNeedsCompress();
  SetMenuGroupHandler(2300, RecordingHandler);
  gSeen = Seen{};
  EXPECT_EQ(DoMenuCommandId(nullptr, 2305), 1);  // Edit > Delete
  // The gate stops the command ahead of the group's handler, yet the dispatcher still answers 1,
  // so the command counts as handled.
  EXPECT_EQ(gSeen.calls, 0);
  const std::string gate =
      "You must run FULL *DATA COMPRESS* (in Utilities Menu) before editing is allowed. Then "
      "save under a new name.";
  EXPECT_TRUE(MessageShown(gate));
  EXPECT_EQ(DoMenuCommandId(nullptr, 2711), 1);  // Scale > Zoom In
  // 20 is one zoom step up from 10, which shows that the view command really ran instead of being
  // swallowed by the gate.
  EXPECT_EQ(DrawFields(gCurrentDesign)->currentScale, 20);
  presenter_.ExpectDialog(kAboutBoxDialogId).Hit(3);
  // Counted here so that the messages About adds can be told from those already shown: exactly one
  // more, and then its dialog opens.
  size_t before = presenter_.Messages().size();
  EXPECT_EQ(DoMenuCommandId(nullptr, 32050), 1);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(presenter_.Messages().size(), before + 1);  // the gate's message first
  EXPECT_EQ(DoMenuCommandId(nullptr, 2203), 1);         // File > Close is allowed
  EXPECT_EQ(gOpenDesignWindows, 0);
}

TEST_F(DispatcherTest, TheWindowMenuListsWindowsInNaturalOrderAndBringsOneForward) {
  EXPECT_EQ(ItemText(6101), "None");
  EXPECT_FALSE(ItemEnabled(6101));
  // Made in an order that differs from the sorted one, so the list cannot come out right by
  // creation order alone. "a9" is made last and ends up in front.
  for (const char* title : {"B", "a10", "a9"}) {
    DoMenuCommandId(nullptr, 2201);
    SetWTitle(FrontWindow(), title);
  }
  // The titles were changed directly on the windows, so the menu is adjusted before its items are
  // read.
  AdjustMenuBar(false);
  MenuRef menu = GetMenuHandle(kWindowMenuId);
  ASSERT_EQ(CountMenuItems(menu), 3);
  // Digits compare as numbers and case is ignored: 9 comes before 10, and "B" after "a". A plain
  // byte comparison would give B, a10, a9.
  EXPECT_EQ(GetMenuItemText(menu, 1), "a9");
  EXPECT_EQ(GetMenuItemText(menu, 2), "a10");
  EXPECT_EQ(GetMenuItemText(menu, 3), "B");
  EXPECT_TRUE(IsMenuItemChecked(menu, 1));  // the front window, made last
  EXPECT_FALSE(IsMenuItemChecked(menu, 2));
  // The command is 6100 plus the item's position, so 6103 names the third row, "B", whatever the
  // order in which the windows were made.
  EXPECT_EQ(GetMenuItemCommandID(menu, 3), 6103);
  EXPECT_EQ(DoMenuCommandId(nullptr, 6103), 1);
  EXPECT_EQ(GetWTitle(FrontWindow()), "B");
}

// ---- The File menu's adjust rules --------------------------------------------------

TEST_F(DesignWindowsTest, FileMenuTextsAndStatesFollowTheFrontWindow) {
  // No window: the bar of no window.
  EXPECT_EQ(ItemText(2201), "New PCB Design ...");
  EXPECT_TRUE(ItemEnabled(2201));
  EXPECT_EQ(ItemText(2203), "Close");
  EXPECT_FALSE(ItemEnabled(2203));
  EXPECT_EQ(ItemText(2205), "&Save PCB File");  // the resource's text
  EXPECT_FALSE(ItemEnabled(2205));
  EXPECT_EQ(ItemText(2206), "Save PCB File &As...");
  EXPECT_FALSE(ItemEnabled(2206));
  EXPECT_FALSE(ItemEnabled(2213));
  EXPECT_TRUE(ItemEnabled(2218));

  DoMenuCommandId(nullptr, 2201);
  EXPECT_EQ(ItemText(2203), "Close PCB File");
  EXPECT_TRUE(ItemEnabled(2203));
  EXPECT_EQ(ItemText(2205), "Save PCB Design");
  EXPECT_FALSE(ItemEnabled(2205));  // nothing changed yet
  EXPECT_TRUE(ItemEnabled(2206));
  EXPECT_TRUE(ItemEnabled(2245));   // ASCII export with a design
  EXPECT_FALSE(ItemEnabled(2262));  // never
  EXPECT_FALSE(ItemEnabled(2256));  // a net-list import needs two objects
  EXPECT_TRUE(ItemEnabled(2255));
  BitSet(gCurrentDesign->designFlags, kDesignChangedBit);
  // Only the changed bit differs from the check before it, so Save follows that bit.
  EXPECT_TRUE(ItemEnabled(2205));

  // Three more windows make four, the limit; New, Open and the import at 2255, which was enabled
  // with one window, are then disabled together.
  for (int i = 0; i < 3; ++i) DoMenuCommandId(nullptr, 2201);
  EXPECT_FALSE(ItemEnabled(2201));
  EXPECT_FALSE(ItemEnabled(2202));
  EXPECT_FALSE(ItemEnabled(2255));
}

TEST_F(DesignWindowsTest, CommandsOfLaterWorkSayTheyAreNotAvailable) {
  DoMenuCommandId(nullptr, 2201);
  EXPECT_EQ(DoMenuCommandId(nullptr, 2231), 1);
  EXPECT_TRUE(
      MessageShown("\"Export ECO...\" is not available in this version of the board "
                   "editor."));
  EXPECT_EQ(DoMenuCommandId(nullptr, 2262), 1);  // Background Image: nothing at all
  // Still the one message from 2231, so 2262 was answered with 1 but told the user nothing.
  EXPECT_EQ(presenter_.Messages().size(), 1u);
}

TEST_F(DesignWindowsTest, SaveAsWritesTheFileUnderTheChosenNameInTheRememberedFolder) {
  DoMenuCommandId(nullptr, 2201);
  testing_platform::ScriptedFiles files(&presenter_);
  // ExpectName checks the name the dialog proposes for an untitled design; the file is written
  // under the scripted answer, first.QBD.
  files.SaveFile(scratch_.File("first.QBD")).ExpectPrompt("Save as:").ExpectName("Untitled.QBD");
  EXPECT_EQ(DoMenuCommandId(nullptr, 2206), 1);
  EXPECT_FALSE(testing_platform::ReadWholeFile(scratch_.File("first.QBD")).empty());
  // The next dialog of design files opens in the folder chosen last.
  files.OpenFile(scratch_.File("first.QBD"))
      .ExpectFolder(scratch_.Path())
      .ExpectFilters({"Lamina Files", "ASCII Files", "All Files"});
  EXPECT_EQ(DoMenuCommandId(nullptr, 2202), 1);  // already shown: brought forward
  // Saving tied the window to first.QBD, so choosing that file again finds the window and the
  // count stays at 1.
  EXPECT_EQ(DesignWindows().size(), 1u);
  EXPECT_TRUE(files.Clean()) << files.Report();
}

// ---- Zoom ------------------------------------------------------------------------------

TEST(ZoomSteps, ZoomInAndOutStepByTensAboveTenAndStayInRange) {
  // Zooming in adds 1 below 10 and 10 from there on, capped at 100, so 95 gives 100. Zooming out
  // takes 10 off 20 but only 1 off 12, and stops at 2.
  struct Case {
    int16_t from, in, out;
  } cases[] = {{9, 10, 8}, {10, 20, 9}, {12, 22, 11}, {20, 30, 10}, {95, 100, 85}, {2, 3, 2}, {100, 100, 90}};
  for (const Case& c : cases) {
    EXPECT_EQ(ZoomInScale(c.from), c.in) << c.from;
    EXPECT_EQ(ZoomOutScale(c.from), c.out) << c.from;
  }
}

TEST_F(DesignWindowsTest, ZoomToARectangleClampsTheScaleAndPreviousViewSwapsBack) {
  DoMenuCommandId(nullptr, 2201);
  DesignRecord* design = gCurrentDesign;
  WindowRef w = FrontWindow();
  int16_t scale = 10;
  // A rectangle one unit on a side asks for far more magnification than is allowed, so the scale
  // ends at the maximum.
  Rect tiny{100, 100, 101, 101};
  EXPECT_TRUE(ZoomDesignToRect(w, nullptr, &tiny, &scale, nullptr, false));
  EXPECT_EQ(scale, kMaxDesignScale);
  // Copied after the first call, so it holds whatever that call left in tiny. Asking for the view
  // already shown returns false.
  Rect again = tiny;
  EXPECT_FALSE(ZoomDesignToRect(w, nullptr, &again, &scale, nullptr, false));  // unchanged
  // Close to the largest 16-bit coordinate, 32767. The scale chosen must not only reach the
  // minimum but also pass ViewFitsAtScale.
  Rect huge{0, 0, 32000, 32000};
  EXPECT_TRUE(ZoomDesignToRect(w, nullptr, &huge, &scale, nullptr, false));
  EXPECT_GE(scale, kMinDesignScale);
  EXPECT_TRUE(ViewFitsAtScale(scale));

  // The window and the design's draw fields both hold the scale, so both are set to 10 before the
  // swap; viewScale holds the other view's 40.
  SetWindowScale(w, 10, 10);
  DrawFields(design)->currentScale = 10;
  design->viewScale = 40;
  ApplyDesignZoom(design);
  EXPECT_EQ(DrawFields(design)->currentScale, 40);
  EXPECT_EQ(design->viewScale, 10);
  // The first call turned 10 and 40 into 40 and 10; a second one restores them, so the command
  // toggles between two views. The design still counts as changed afterwards.
  ApplyDesignZoom(design);
  EXPECT_EQ(DrawFields(design)->currentScale, 10);
  EXPECT_EQ(design->viewScale, 40);
  EXPECT_TRUE(BitTst(design->designFlags, kDesignChangedBit));
}

TEST(MenuAdjustText, Thousandths) {
  // The value is split into whole units and three padded decimals, and a whole part of zero is
  // dropped: 5 gives ".005", 1250 gives "1.250".
  EXPECT_EQ(FormatThousandths(5), ".005");
  EXPECT_EQ(FormatThousandths(50), ".050");
  EXPECT_EQ(FormatThousandths(1250), "1.250");
  EXPECT_EQ(FormatThousandths(2000), "2.000");
}

}  // namespace
