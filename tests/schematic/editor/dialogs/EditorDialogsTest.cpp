// The editor's dialogs driven headless as a person would: what each shows,
// what OK gives back, and that Cancel leaves the caller's record alone
// (except where a dialog empties the name it was asked for).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/FailureFrames.h"
#include "platform/core/Resources.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "platform/ui/Events.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/dialogs/ProgressDialogs.h"
#include "tests/support/DialogLayoutChecks.h"

using testing_platform::ScriptedPresenter;

namespace {

// Runs the schematic editor's dialogs from scripts and checks what comes back. A test queues its
// input and expectations on presenter_ first, then calls the dialog function, which plays the
// script while it runs; several scripts may be queued before the calls that use them. The return
// value, the caller's record and a few globals are then compared. The progress tests differ: the
// dialog is modeless, so the test opens it, runs the work loop itself and disposes of it at the
// end.
class EditorDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = ResourceProgram();
    SetResourceProgram("circuiteditor");
    // These globals outlive a dialog call. Left true by one test, they would let a later check for
    // true pass although that test never pressed Sheets or ticked the box.
    gSheetsRequested = false;
    gSearchAllLibraries = false;
    gLastSearchedSymbolName.clear();
  }
  void TearDown() override {
    // Script mismatches surface here, after the test body. EXPECT rather than ASSERT lets the next
    // line run on failure, so the resource program is put back either way.
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    SetResourceProgram(previous_);
  }
  ScriptedPresenter presenter_;
  std::string previous_;
};

TEST_F(EditorDialogs, LayoutsHoldTheItemsTheirProceduresUse) {
  using dialog_checks::ExpectLayoutItems;
  const DialogItemKind B = kButtonDialogItem, C = kCheckBoxDialogItem, R = kRadioDialogItem, E = kEditDialogItem,
                       S = kStaticDialogItem, L = kListDialogItem, G = kGroupDialogItem, U = kUserDialogItem,
                       I = kIconDialogItem;
  // Each entry is a dialog ID followed by pairs of item number and item kind. The scripts below
  // address items by these same numbers, so renumbering a layout means changing both.
  ExpectLayoutItems({1043, {{1, B}, {2, B}, {3, S}, {4, I}}});
  ExpectLayoutItems({1041, {{1, B}, {2, B}, {3, E}, {4, S}, {5, S}}});
  // Two radio groups with a gap at 9: items 3 to 8 and items 10 to 11.
  ExpectLayoutItems({1002, {{1, B}, {2, B}, {3, R}, {4, R}, {5, R}, {6, R}, {7, R}, {8, R}, {10, R}, {11, R}}});
  ExpectLayoutItems({1008, {{1, B}, {2, B}, {3, E}, {4, S}, {5, C}}});
  ExpectLayoutItems({1029, {{1, B}, {2, B}, {3, C}, {4, R}, {5, R}, {6, R}, {7, G}}});
  ExpectLayoutItems({1004, {{1, B}, {2, B}, {3, E}, {4, C}, {5, C}, {6, B}, {7, S}, {8, E}, {9, S}, {10, C}}});
  // Items 1 to 10 match dialog 1004 in number and kind; 1010 only adds 11, 12 and 111. Keep the
  // shared numbers in step.
  ExpectLayoutItems(
      {1010,
       {{1, B}, {2, B}, {3, E}, {4, C}, {5, C}, {6, B}, {7, S}, {8, E}, {9, S}, {10, C}, {11, E}, {12, C}, {111, S}}});
  ExpectLayoutItems({1014, {{1, B}, {2, B}, {3, L}, {4, E}, {5, C}, {6, S}, {107, S}}});
  ExpectLayoutItems({1015, {{1, B}, {2, B}, {3, L}, {4, L}, {103, S}, {104, S}}});
  ExpectLayoutItems({1016, {{1, B}, {2, B}, {3, L}, {4, S}}});
  ExpectLayoutItems({1013, {{1, U}, {2, B}, {3, S}, {4, S}}});
}

TEST_F(EditorDialogs, ConfirmationNamesItsButtons) {
  presenter_.ExpectDialog(kConfirmationDialogId)
      .ExpectText(3, "Are you sure you want to modify the Class ID?")
      .ExpectText(1, "Yes")
      .ExpectText(2, "Cancel")
      .Hit(1);
  EXPECT_TRUE(AskConfirmation("Are you sure you want to modify the Class ID?", "Yes"));
  // With no button text given, the OK button reads "Confirm". Escape counts as a refusal.
  presenter_.ExpectDialog(kConfirmationDialogId).ExpectText(1, "Confirm").Escape();
  EXPECT_FALSE(AskConfirmation("Really?"));
}

TEST_F(EditorDialogs, NumberQuestionKeepsItsRangeAndZeroDisablesOk) {
  int32_t grid = 9;
  // The limit is applied in the field itself, before OK: 40000 turns into 1000 as soon as it is
  // pasted. Zero is not corrected but disables OK until a usable number replaces it.
  presenter_.ExpectDialog(kAskNumberDialogId)
      .ExpectText(4, "Custom grid:")
      .ExpectText(5, "points")
      .ExpectText(3, "9")
      .Paste(3, "0")
      .ExpectEnabled(1, false)
      .Paste(3, "40000")
      .ExpectText(3, "1000")
      .ExpectEnabled(1, true)
      .Hit(1);
  EXPECT_TRUE(AskNumber("Custom grid:", "points", 1000, &grid));
  EXPECT_EQ(grid, 1000);
  // 12 would be a valid answer, so grid staying at 1000 shows that Cancel discards it.
  presenter_.ExpectDialog(kAskNumberDialogId).Paste(3, "12").Hit(2);
  EXPECT_FALSE(AskNumber("Custom grid:", "points", 1000, &grid));
  EXPECT_EQ(grid, 1000);
}

TEST_F(EditorDialogs, SymbolNameInSaveAndFindModes) {
  SymbolNameRequest save{"RES", "Save Symbol As:", false};
  // The name field holds 17 characters: of the 20 pasted letters A to T, those up to Q remain. An
  // empty name disables OK.
  presenter_.ExpectDialog(kSymbolNameDialogId)
      .ExpectText(4, "Save Symbol As:")
      .ExpectText(1, "Save")
      .ExpectVisible(5, false)
      .Erase(3)
      .ExpectEnabled(1, false)
      .Paste(3, "ABCDEFGHIJKLMNOPQRST")
      .ExpectText(3, "ABCDEFGHIJKLMNOPQ")
      .Hit(1);
  EXPECT_TRUE(AskSymbolName(save));
  EXPECT_EQ(save.name, "ABCDEFGHIJKLMNOPQ");
  SymbolNameRequest find{"CAP", "Find symbol:", true};
  presenter_.ExpectDialog(kSymbolNameDialogId).ExpectText(1, "Find").ExpectVisible(5, true).Toggle(5).Hit(1);
  EXPECT_TRUE(AskSymbolName(find));
  EXPECT_TRUE(gSearchAllLibraries);
  // Cancel returns an empty name.
  presenter_.ExpectDialog(kSymbolNameDialogId).Toggle(5).Hit(2);
  EXPECT_FALSE(AskSymbolName(find));
  EXPECT_EQ(find.name, "");
  // The box was toggled again before Cancel, so a flag that is still true shows that it is stored
  // on OK only.
  EXPECT_TRUE(gSearchAllLibraries);
}

TEST_F(EditorDialogs, MediaSizeOkStoresCancelKeeps) {
  int16_t media = 2, orientation = 0;
  // Radio items map to values by their offset: media 2 is item 5 (3 + 2) and orientation 0 is item
  // 10. Hitting 8 and 11 therefore means media 5 and orientation 1, which the second run stores.
  presenter_.ExpectDialog(kMediaSizeDialogId).ExpectValue(5, 1).ExpectValue(10, 1).Hit(8).Hit(11).Hit(2);
  EXPECT_FALSE(RunMediaSizeDialog(&media, &orientation));
  EXPECT_EQ(media, 2);
  EXPECT_EQ(orientation, 0);
  presenter_.ExpectDialog(kMediaSizeDialogId).Hit(8).Hit(11).Hit(1);
  EXPECT_TRUE(RunMediaSizeDialog(&media, &orientation));
  EXPECT_EQ(media, 5);
  EXPECT_EQ(orientation, 1);
}

TEST_F(EditorDialogs, NetSymbolShowsItsNameBit) {
  uint8_t value = 7;
  // A bit other than the name bit is set beforehand to show that it survives: toggling item 3 adds
  // bit 0 alone, 0x0100 becoming 0x0101.
  uint16_t flags = 0x0100;
  presenter_.ExpectDialog(kNetSymbolInfoDialogId)
      .ExpectValue(3, 0)
      .ExpectEnabled(4, false)
      .ExpectEnabled(7, false)
      .Toggle(3)
      .Hit(1);
  EXPECT_TRUE(RunNetSymbolInfoDialog(&value, &flags));
  EXPECT_EQ(flags, 0x0101);
  EXPECT_EQ(value, 7);
  presenter_.ExpectDialog(kNetSymbolInfoDialogId).ExpectValue(3, 1).Toggle(3).Hit(2);
  EXPECT_FALSE(RunNetSymbolInfoDialog(&value, &flags));
  EXPECT_EQ(flags, 0x0101);
}

TEST_F(EditorDialogs, SignalInformationForANet) {
  ItemNameRecord r;
  r.name = "CLK";
  r.priority = 5;
  r.showCancel = r.showVisible = r.showSheets = true;
  // The name is trimmed at both ends and put in capitals on the way out, while its inner spaces
  // stay. The priority is limited in the field, 40000 becoming 32000.
  presenter_.ExpectDialog(kItemNameDialogId)
      .ExpectText(9, "Net Name")
      .ExpectText(7, "Priority")
      .ExpectText(8, "5")
      .ExpectVisible(2, true)
      .ExpectVisible(5, false)
      .ExpectVisible(10, false)
      .Erase(3)
      .ExpectEnabled(1, false)
      .Paste(3, "  data bus 7 ")
      .Paste(8, "40000")
      .ExpectText(8, "32000")
      .Toggle(4)
      .Hit(1);
  EXPECT_TRUE(RunItemNameDialog(r));
  EXPECT_TRUE(r.confirmed);
  EXPECT_EQ(r.name, "DATA BUS 7");
  EXPECT_EQ(r.priority, 32000);
  EXPECT_TRUE(r.visible);
  // Cancel keeps the record; "Sheets" closes without confirming and asks for the sheet list.
  ItemNameRecord before = r;
  presenter_.ExpectDialog(kItemNameDialogId).Paste(3, "OTHER").Toggle(4).Hit(2);
  EXPECT_FALSE(RunItemNameDialog(r));
  EXPECT_EQ(r.name, before.name);
  EXPECT_EQ(r.visible, before.visible);
  presenter_.ExpectDialog(kItemNameDialogId).Paste(3, "OTHER").Hit(6);
  // Sheets returns false just as Cancel does, so the caller learns of the request from
  // gSheetsRequested. The typed name is dropped in both cases.
  EXPECT_FALSE(RunItemNameDialog(r));
  EXPECT_TRUE(gSheetsRequested);
  EXPECT_EQ(r.name, before.name);
}

TEST_F(EditorDialogs, SignalInformationForABusWithAttributes) {
  ItemNameRecord r;
  r.name = "ADDR";
  r.isBus = true;
  r.hasAttributes = true;
  r.showArrows = true;
  r.attributes = "SPEED=FAST";
  // hasAttributes selects the larger layout and isBus the "Bus Name" label. A bus has no priority,
  // so items 7 and 8 are hidden and the record ends with kNoPriority. The attribute text is cut at
  // 250 characters.
  presenter_.ExpectDialog(kItemNameAttributesDialogId)
      .ExpectText(9, "Bus Name")
      .ExpectVisible(7, false)
      .ExpectVisible(8, false)
      .ExpectVisible(2, false)
      .ExpectText(11, "SPEED=FAST")
      .Paste(11, std::string(300, 'x'))
      .ExpectText(11, std::string(250, 'x'))
      .Toggle(10)
      .Hit(1);
  EXPECT_TRUE(RunItemNameDialog(r));
  EXPECT_EQ(r.attributes, std::string(250, 'x'));
  EXPECT_TRUE(r.useArrows);
  EXPECT_EQ(r.priority, kNoPriority);
}

TEST_F(EditorDialogs, BusMembersPickedTypedOrFromAllSheets) {
  // The first list holds the members shown at the start, the second those shown once item 5 is
  // ticked; the last field decides whether item 5 is visible.
  BusMembersRequest request{"ADDR", {"A0", "A1"}, {"A0", "A1", "A2"}, true};
  std::string name = "A9";
  // List and field work together: picking a row fills the field, and emptying the field clears the
  // selection and disables OK. Rows count from 0, so double-clicking row 2 of the longer list
  // gives "A2" and closes as OK.
  presenter_.ExpectDialog(kBusMembersDialogId)
      .ExpectText(6, "ADDR")
      .ExpectVisible(5, true)
      .PickRow(3, 1)
      .ExpectText(4, "A1")
      .ExpectEnabled(1, true)
      .Erase(4)
      .ExpectEnabled(1, false)
      .Inspect([](DialogRef d) { EXPECT_EQ(NextSelectedDialogListRow(d, 3, 0), -1); })
      .Toggle(5)
      .Inspect([](DialogRef d) { EXPECT_EQ(CountDialogListRows(d, 3), 3); })
      .DoubleClickRow(3, 2);
  EXPECT_TRUE(RunBusMembersDialog(request, &name));
  EXPECT_EQ(name, "A2");
  presenter_.ExpectDialog(kBusMembersDialogId).Paste(4, " a7 ").Hit(2);
  EXPECT_FALSE(RunBusMembersDialog(request, &name));
  EXPECT_EQ(name, "A2");
  // A typed name need not be in either list; " a7 " is trimmed and capitalised to "A7".
  presenter_.ExpectDialog(kBusMembersDialogId).Paste(4, " a7 ").Hit(1);
  EXPECT_TRUE(RunBusMembersDialog(request, &name));
  EXPECT_EQ(name, "A7");
  BusMembersRequest single{"ADDR", {"A0"}, {}, false};
  presenter_.ExpectDialog(kBusMembersDialogId).ExpectVisible(5, false).Hit(2);
  EXPECT_FALSE(RunBusMembersDialog(single, &name));
}

TEST_F(EditorDialogs, CrossSheetConnectionChoosesASheetThenANet) {
  std::vector<ExternalNetSheet> sheets = {{2, {"RESET", "CLK"}}, {3, {}}, {4, {"IRQ"}}};
  std::string name = "CLK";
  // The sheet holding the current name is chosen at the start. Picking another sheet refills the
  // net list with nothing selected, so OK stays disabled until a net is picked.
  presenter_.ExpectDialog(kCrossSheetDialogId)
      .Inspect([](DialogRef d) {
        ASSERT_EQ(CountDialogListRows(d, 3), 2);  // sheet 3 has none
        EXPECT_EQ(GetDialogListRowText(d, 3, 0), "2");
        EXPECT_EQ(GetDialogListRowText(d, 3, 1), "4");
        EXPECT_EQ(NextSelectedDialogListRow(d, 4, 0), 1);  // CLK chosen already
      })
      .ExpectEnabled(1, true)
      .PickRow(3, 1)
      .ExpectEnabled(1, false)
      .Inspect([](DialogRef d) { EXPECT_EQ(GetDialogListRowText(d, 4, 0), "IRQ"); })
      .DoubleClickRow(4, 0);
  RunCrossSheetDialog(sheets, &name);
  EXPECT_EQ(name, "IRQ");
  presenter_.ExpectDialog(kCrossSheetDialogId).Hit(2);
  RunCrossSheetDialog(sheets, &name);
  EXPECT_EQ(name, "") << "Cancel empties the name";
  name = "CLK";
  std::vector<ExternalNetSheet> none = {{2, {}}};
  // No script is queued because no dialog may open here: without nets on any sheet, a message
  // appears instead and the name is emptied.
  RunCrossSheetDialog(none, &name);
  EXPECT_EQ(name, "");
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(presenter_.Messages()[0].request.text, "There are no external nets on any other sheet.");
}

TEST_F(EditorDialogs, SheetListsLocateAndChoose) {
  std::vector<ProjectSheetRow> rows = {{1, "MAIN.SCM"}, {2, "POWER.SCM"}, {12, "IO.SCM"}};
  presenter_.ExpectDialog(kSheetListDialogId)
      .ExpectText(4, "Sheets containing net \"CLK\":")
      .ExpectText(1, "Locate")
      .ExpectEnabled(1, false)
      .Inspect([](DialogRef d) {
        // Sheet numbers are padded to two places, so 1 and 12 line up.
        EXPECT_EQ(GetDialogListRowText(d, 3, 0), " 1 - MAIN.SCM");
        EXPECT_EQ(GetDialogListRowText(d, 3, 2), "12 - IO.SCM");
      })
      .DoubleClickRow(3, 2);
  // The result is the sheet number, 12, not the row index, 2. Zero stands for Cancel, as the next
  // call shows.
  EXPECT_EQ(LocateOnSheetsDialog("CLK", false, rows), 12);
  presenter_.ExpectDialog(kSheetListDialogId)
      .ExpectText(4, "Select a sheet:")
      .ExpectText(1, "Select")
      .Inspect([](DialogRef d) { EXPECT_EQ(NextSelectedDialogListRow(d, 3, 0), 1); })
      .Hit(2);
  EXPECT_EQ(ChooseProjectSheetDialog(2, rows), 0);
  presenter_.ExpectDialog(kSheetListDialogId).ExpectText(4, "Sheets containing bus \"ADDR\":").PickRow(3, 0).Hit(1);
  EXPECT_EQ(LocateOnSheetsDialog("ADDR", true, rows), 1);
}

// The dialog is looked at from the first poll of its work, whatever the
// last poll of earlier work left behind: here a poll at tick 1010 (as the
// real clock left it in a run of many tests, the fixed clock then set back).
TEST_F(EditorDialogs, ProgressCancelStopsTheWorkAtTheNextPoll) {
  // The two polls before the work lie half the 32-bit tick range apart, and the clock then goes
  // back to 1000. The loop's first poll comes at 1020, just ten ticks after the one at 1010, and
  // must still look at the dialog.
  testing_platform::FixedTicks ticks(1010u + 0x80000000u);
  PollProgressCancel(false, false);
  ticks.Set(1010);
  PollProgressCancel(false, false);
  ticks.Set(1000);
  ProgressRecord progress{"Creating ECO File.", 10};
  // The first two passes each use up a Wait and the third takes the hit on Cancel, which is why
  // steps ends at 3.
  presenter_.ExpectDialog(kProgressDialogId).ExpectText(3, "Creating ECO File.").Wait().Wait().Hit(2).Wait();
  DialogRef dialog = GetNewDialog(kProgressDialogId, 2, ProgressDialogEvent, &progress);
  ASSERT_NE(dialog, nullptr);
  ShowModelessDialog(dialog);
  int32_t steps = 0;
  // PollProgressCancel does not return once it sees the Cancel: it leaves the loop through the
  // failure frame, and the frame hands back the error code.
  OSErr code = ArmFailureFrame([&] {
    for (int i = 0; i < 10; ++i) {
      ++steps;
      AdvanceProgress(1);
      ticks.Advance(20);
      PollProgressCancel(true, false);
    }
  });
  EXPECT_EQ(code, kErrCancelled);
  EXPECT_EQ(steps, 3) << "the third pass saw the Cancel";
  EXPECT_EQ(GetDialogItemText(dialog, 4), "Cancelling...");
  // Only three of ten steps were made, yet cancelling fills the bar to its total.
  EXPECT_EQ(progress.done, progress.total);
  DisposeProgressDialog(dialog);
  EXPECT_EQ(CurrentProgressDialog(), nullptr);
}

TEST_F(EditorDialogs, ProgressRunsToItsEndWithoutCancel) {
  testing_platform::FixedTicks ticks(1000);
  ProgressRecord progress{"Generating report.", 4};
  presenter_.ExpectDialog(kProgressDialogId);
  DialogRef dialog = GetNewDialog(kProgressDialogId, 2, ProgressDialogEvent, &progress);
  ShowModelessDialog(dialog);
  OSErr code = ArmFailureFrame([&] {
    for (int i = 0; i < 3; ++i) {
      AdvanceProgress(1);
      ticks.Advance(20);
      PollProgressCancel(true, false);
    }
    // The closing poll passes true as its second argument and completes the bar: three steps were
    // advanced, and done goes on to 4.
    PollProgressCancel(true, true);
  });
  EXPECT_EQ(code, noErr);
  EXPECT_EQ(progress.done, 4);
  EXPECT_FALSE(progress.cancel);
  DisposeProgressDialog(dialog);
}

}  // namespace
