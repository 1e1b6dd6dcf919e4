// The dialog engine driven as a person drives it, through the scripted presenter.
#include <gtest/gtest.h>

#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Dialogs.h"
#include "tests/platform/ui/DialogProbe.h"

using testing_platform::ScriptedPresenter;

namespace {

// Reduces the probe's record to (kind, item) pairs for item hits and ends, leaving out clicks,
// keys and drawing. In the expected lists below, 17 is an item hit and 19 the end message.
std::vector<std::pair<int, int>> Hits(const DialogProbe& p) {
  std::vector<std::pair<int, int>> out;
  for (const auto& m : p.messages)
    if (m.kind == kDialogItemHit || m.kind == kDialogEnd) out.emplace_back(m.kind, m.item);
  return out;
}

// Each case gets a fresh presenter and probe, so no message or script carries over. Button 1 and
// Return end with 1 and set the probe's ok; button 2, Escape and the close box end with 2 and
// leave it 0.
TEST(DialogEngine, ButtonsOneAndTwoEndTheDialogWithTheirNumber) {
  struct Case {
    const char* what;
    std::function<void(testing_platform::DialogScript&)> script;
    int16_t end;
    uint8_t ok;
  } cases[] = {
      {"button 1", [](auto& s) { s.Hit(1); }, 1, 1},      {"button 2", [](auto& s) { s.Hit(2); }, 2, 0},
      {"Return", [](auto& s) { s.Return(); }, 1, 1},      {"Escape", [](auto& s) { s.Escape(); }, 2, 0},
      {"close box", [](auto& s) { s.CloseBox(); }, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPresenter presenter;
    c.script(presenter.ExpectDialog(9000));
    DialogProbe probe;
    EXPECT_EQ(RunModalDialog(9000, 2, ProbeProc, &probe), c.end);
    EXPECT_EQ(probe.ok, c.ok);
    EXPECT_TRUE(presenter.Clean()) << presenter.Report();
    // Init first, then shown (activate, update); the end message comes last.
    ASSERT_GE(probe.messages.size(), 4u);
    EXPECT_EQ(probe.messages[0].kind, kDialogInit);
    EXPECT_EQ(probe.messages[1].kind, kDialogActivate);
    EXPECT_EQ(probe.messages[2].kind, kDialogUpdate);
    EXPECT_EQ(probe.messages.back().kind, kDialogEnd);
    EXPECT_EQ(probe.messages.back().item, c.end);
    ASSERT_EQ(presenter.Dialogs().size(), 1u);
    EXPECT_EQ(presenter.Dialogs()[0].endItem, c.end);
    EXPECT_EQ(presenter.Dialogs()[0].title, "Dialog Engine Test");
  }
}

// The two scripts are used in the order they were added, one per run. Return arrives as a key
// message, then as a hit of item 1, then as the end. The close box sends its own message and goes
// on to the end with 2, without a hit of button 2.
TEST(DialogEngine, ReturnIsAHitOfButtonOneAndTheCloseBoxAMessageOfItsOwn) {
  ScriptedPresenter presenter;
  presenter.ExpectDialog(9000).Return();
  presenter.ExpectDialog(9000).CloseBox();
  DialogProbe a, b;
  RunModalDialog(9000, 2, ProbeProc, &a);
  RunModalDialog(9000, 2, ProbeProc, &b);
  EXPECT_EQ(Hits(a), (std::vector<std::pair<int, int>>{{17, 1}, {19, 1}}));
  ASSERT_EQ(a.OfKind(kDialogKey).size(), 1u);
  EXPECT_EQ(a.OfKind(kDialogKey)[0].key, kReturnKey);
  EXPECT_EQ(b.OfKind(kDialogCloseBox).size(), 1u);
  EXPECT_EQ(Hits(b), (std::vector<std::pair<int, int>>{{19, 2}}));
}

// The first Return must be swallowed: the dialog is still open after it, and the record holds a
// single hit of item 1, which comes from the second Return once the button is enabled again.
TEST(DialogEngine, ReturnDoesNothingWhileButtonOneIsDisabled) {
  ScriptedPresenter presenter;
  presenter.ExpectDialog(9000)
      .Inspect([](DialogRef d) { EnableDialogItem(d, 1, false); })
      .Return()
      .ExpectOpen()
      .Inspect([](DialogRef d) { EnableDialogItem(d, 1, true); })
      .Return();
  DialogProbe probe;
  EXPECT_EQ(RunModalDialog(9000, 2, ProbeProc, &probe), 1);
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
  EXPECT_EQ(Hits(probe), (std::vector<std::pair<int, int>>{{17, 1}, {19, 1}}));
}

// The hit message is sent before the value changes. Three toggles from 0 therefore show the
// procedure 0, 1, 0, while the box itself goes to 1, 0, 1, which is the value found at the end.
TEST(DialogEngine, CheckBoxTogglesAfterTheProcedureSawItsOldValue) {
  ScriptedPresenter presenter;
  presenter.ExpectDialog(9000).Toggle(6).ExpectValue(6, 1).Toggle(6).Toggle(6).Hit(1);
  DialogProbe probe;
  std::vector<int16_t> seen;
  int16_t atEnd = -1;
  probe.hook = [&](DialogRef d, const DialogMessage& m) -> int16_t {
    if (m.kind == kDialogItemHit && m.item == 6) seen.push_back(GetDialogItemValue(d, 6));
    if (m.kind == kDialogEnd) atEnd = GetDialogItemValue(d, 6);
    // A result of -1 leaves the usual handling in place, so the box still toggles after the hook
    // has looked at it.
    return -1;
  };
  EXPECT_EQ(RunModalDialog(9000, 2, ProbeProc, &probe), 1);
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
  EXPECT_EQ(seen, (std::vector<int16_t>{0, 1, 0}));
  EXPECT_EQ(atEnd, 1);
  EXPECT_EQ(presenter.Dialogs()[0].Value(6), 1);
}

// Here the hook answers 1 to the hit, which marks it as handled. The toggle that would follow is
// skipped, and the value is still 0 when the script looks.
TEST(DialogEngine, ACheckBoxHitHandledByTheProcedureIsNotToggled) {
  ScriptedPresenter presenter;
  presenter.ExpectDialog(9000).Toggle(6).ExpectValue(6, 0).Hit(2);
  DialogProbe probe;
  probe.hook = [](DialogRef, const DialogMessage& m) -> int16_t {
    return m.kind == kDialogItemHit && m.item == 6 ? 1 : -1;
  };
  RunModalDialog(9000, 2, ProbeProc, &probe);
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
}

// Items 8 and 14 start selected, in different groups. The hit on 9 clears 8, and the later hit on
// 13 clears 14 but leaves 9 on, which shows that clearing stops at the group's border.
TEST(DialogEngine, RadioButtonIsSelectedWithinItsGroupOnly) {
  ScriptedPresenter presenter;
  presenter.ExpectDialog(9000).ExpectValue(8, 1).ExpectValue(14, 1).Hit(9).Hit(13).Hit(1);
  DialogProbe probe;
  EXPECT_EQ(RunModalDialog(9000, 2, ProbeProc, &probe), 1);
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
  const auto& shown = presenter.Dialogs()[0];
  EXPECT_EQ(shown.Value(8), 0);
  EXPECT_EQ(shown.Value(9), 1);
  EXPECT_EQ(shown.Value(10), 0);
  EXPECT_EQ(shown.Value(13), 1);
  EXPECT_EQ(shown.Value(14), 0);
}

// Both refused clicks are recorded as failures and the script still goes on to its next step, so
// the dialog ends normally through button 1.
TEST(DialogEngine, DisabledAndHiddenItemsCannotBeHit) {
  ScriptedPresenter presenter;
  presenter.ExpectDialog(9000).Hit(10).Hit(106).Hit(1);
  DialogProbe probe;
  EXPECT_EQ(RunModalDialog(9000, 2, ProbeProc, &probe), 1);
  // A script that clicks what a person cannot click fails, and nothing reached the procedure.
  ASSERT_EQ(presenter.Failures().size(), 2u);
  EXPECT_NE(presenter.Failures()[0].find("item 10 is disabled"), std::string::npos);
  EXPECT_NE(presenter.Failures()[1].find("item 106 is hidden"), std::string::npos);
  EXPECT_EQ(Hits(probe), (std::vector<std::pair<int, int>>{{17, 1}, {19, 1}}));
  EXPECT_EQ(presenter.Dialogs()[0].Value(10), 0);
}

// Five items are clicked and five click messages arrive, but item hits come from the user area 12
// and button 1 alone. Item 5 is an edit item: a click there moves the keyboard to it and gives no
// hit, since its text has not changed.
TEST(DialogEngine, ClicksOnLabelsGiveNoItemHitButUserAreasDo) {
  ScriptedPresenter presenter;
  presenter.ExpectDialog(9000)
      .Hit(3)
      .Hit(7)
      .Hit(12)
      .Hit(5)
      .Inspect([](DialogRef d) {
        // A click into an edit item puts the caret there without selecting the text.
        int16_t first = 0, last = 0;
        // Equal ends mean a caret and no selected text; here it stands after the third character.
        GetDialogSelection(d, &first, &last);
        EXPECT_EQ(GetDialogKeyboardItem(d), 5);
        EXPECT_EQ(first, 3);
        EXPECT_EQ(last, 3);
      })
      .Hit(1);
  DialogProbe probe;
  EXPECT_EQ(RunModalDialog(9000, 2, ProbeProc, &probe), 1);
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
  std::vector<int> clicks;
  for (const auto& m : probe.OfKind(kDialogClick)) clicks.push_back(m.item);
  EXPECT_EQ(clicks, (std::vector<int>{3, 7, 12, 5, 1}));
  // The third click is the one on item 12. Its point is worked out from the item's left and top
  // edge plus half its width and height: 104 across and 230 down.
  EXPECT_EQ(probe.OfKind(kDialogClick)[2].where.h, 14 + 90);  // the user area's centre
  EXPECT_EQ(probe.OfKind(kDialogClick)[2].where.v, 210 + 20);
  EXPECT_EQ(Hits(probe), (std::vector<std::pair<int, int>>{{17, 12}, {17, 1}, {19, 1}}));
}

// The click message comes before the item hit. Answering it with 1 stops the rest, so check box 6
// keeps its 0 and the record holds nothing but the end.
TEST(DialogEngine, AClickHandledByTheProcedureGoesNoFurther) {
  // As the about box does: any click closes it.
  ScriptedPresenter presenter;
  presenter.ExpectDialog(9000).Hit(6);
  DialogProbe probe;
  probe.hook = [](DialogRef d, const DialogMessage& m) -> int16_t {
    if (m.kind != kDialogClick) return -1;
    // The item passed here becomes the dialog's result, so the run gives 1 although item 6 was
    // clicked.
    EndDialogWithItem(d, 1);
    return 1;
  };
  EXPECT_EQ(RunModalDialog(9000, 2, ProbeProc, &probe), 1);
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
  EXPECT_EQ(Hits(probe), (std::vector<std::pair<int, int>>{{19, 1}}));
  EXPECT_EQ(presenter.Dialogs()[0].Value(6), 0);
}

// Three runs take the three scripts in order. As the whole text of item 4 is selected at the
// start, typing replaces it, and "C7" is the complete text afterwards.
TEST(DialogEngine, FirstEditItemGetsTheKeyboardSelectionAtInit) {
  ScriptedPresenter presenter;
  presenter.ExpectDialog(9000).ExpectSelectedWhole(4).Type(4, "C7").ExpectText(4, "C7").Hit(1);
  // A procedure that chose the keyboard item itself keeps its choice.
  presenter.ExpectDialog(9000)
      .ExpectSelectedWhole(5)
      .Inspect([](DialogRef d) { EXPECT_EQ(GetDialogKeyboardItem(d), 5); })
      .Hit(2);
  // With the first edit item disabled, the next one gets it.
  presenter.ExpectDialog(9000).ExpectSelectedWhole(5).Hit(2);
  DialogProbe a, b, c;
  RunModalDialog(9000, 2, ProbeProc, &a);
  b.hook = [](DialogRef d, const DialogMessage& m) -> int16_t {
    // The end of the range lies far beyond the text and is accepted as "up to the end", so the
    // whole item counts as selected.
    if (m.kind == kDialogInit) SelectDialogItemText(d, 5, 0, 32767);
    return -1;
  };
  RunModalDialog(9000, 2, ProbeProc, &b);
  // The default keyboard item is chosen after the init message has been handled. Disabling item 4
  // here is therefore early enough to make item 5 the choice.
  c.hook = [](DialogRef d, const DialogMessage& m) -> int16_t {
    if (m.kind == kDialogInit) EnableDialogItem(d, 4, false);
    return -1;
  };
  RunModalDialog(9000, 2, ProbeProc, &c);
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
  EXPECT_EQ(presenter.Dialogs()[0].Text(4), "C7");
}

// Follows the text through the keys. U, 1, Backspace and 2 leave "U2". Tab selects item 5 whole,
// so 7 replaces its text, and after the left arrow the 3 goes in front: "37". The paste then
// replaces the whole of item 4.
TEST(DialogEngine, TypingSendsAKeyAndAHitPerCharacter) {
  ScriptedPresenter presenter;
  presenter.ExpectDialog(9000)
      .Type(4, "U1")
      .Key(kBackspaceKey)
      .Type(4, "2")
      .ExpectText(4, "U2")
      .Key(kTabKey)
      .ExpectSelectedWhole(5)
      .Type(5, "7")
      .Key(kLeftArrowKey)
      .Type(5, "3")
      .ExpectText(5, "37")
      .Paste(4, "LONG\xE9")
      .Hit(1);
  DialogProbe probe;
  EXPECT_EQ(RunModalDialog(9000, 2, ProbeProc, &probe), 1);
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
  std::vector<int16_t> keys;
  for (const auto& m : probe.OfKind(kDialogKey)) keys.push_back(m.key);
  // The paste sends no key message, so eight keys are recorded although nine inputs were made.
  EXPECT_EQ(keys, (std::vector<int16_t>{'U', '1', kBackspaceKey, '2', kTabKey, '7', kLeftArrowKey, '3'}));
  int hits4 = 0, hits5 = 0;
  for (const auto& m : probe.OfKind(kDialogItemHit)) {
    // A comparison adds 1 when true and 0 when false, so these lines count the hits for items 4
    // and 5.
    hits4 += m.item == 4;
    hits5 += m.item == 5;
  }
  EXPECT_EQ(hits4, 5);  // U, 1, Backspace, 2, the paste
  // The 7 and the 3 each give a hit. Tab and the left arrow change no text and give none.
  EXPECT_EQ(hits5, 2);
  EXPECT_EQ(presenter.Dialogs()[0].Text(4), "LONG\xE9");
}

// A dialog can end with a number other than 1 or 2. The procedure still gets an end message
// carrying 15, after the hit that caused it, and the probe's ok stays 0 because the end was not
// with item 1.
TEST(DialogEngine, EndDialogWithItemSendsTheEndMessage) {
  ScriptedPresenter presenter;
  presenter.ExpectDialog(9000).Hit(15);
  DialogProbe probe;
  probe.hook = [](DialogRef d, const DialogMessage& m) -> int16_t {
    if (m.kind == kDialogItemHit && m.item == 15) {
      EndDialogWithItem(d, 15);
      return 1;
    }
    return -1;
  };
  EXPECT_EQ(RunModalDialog(9000, 2, ProbeProc, &probe), 15);
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
  EXPECT_EQ(Hits(probe), (std::vector<std::pair<int, int>>{{17, 15}, {19, 15}}));
  EXPECT_EQ(probe.ok, 0);
}

// No script is set up for dialog 9002, yet the presenter stays clean: a dialog ended during init
// is not put on screen and so needs no answer. It is still recorded, with its end item, but
// without the activate message of a shown dialog.
TEST(DialogEngine, EndingDuringInitShowsNothing) {
  ScriptedPresenter presenter;
  DialogProbe probe;
  probe.hook = [](DialogRef d, const DialogMessage& m) -> int16_t {
    if (m.kind == kDialogInit) EndDialogWithItem(d, 3);
    return -1;
  };
  EXPECT_EQ(RunModalDialog(9002, 2, ProbeProc, &probe), 3);
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
  EXPECT_TRUE(probe.OfKind(kDialogActivate).empty());
  ASSERT_EQ(presenter.Dialogs().size(), 1u);
  EXPECT_EQ(presenter.Dialogs()[0].endItem, 3);
}

// Return takes the same path as a click on button 1, so the probe can refuse it as well.
TEST(DialogEngine, ProcedureReturningOneOnButtonOneKeepsTheDialogOpen) {
  ScriptedPresenter presenter;
  presenter.ExpectDialog(9000).Hit(1).ExpectOpen().Return().ExpectOpen().Hit(1);
  DialogProbe probe;
  // Two refusals cover the first click and the Return. The third attempt passes, which gives three
  // hits of item 1 but one end message.
  probe.refuseOk = 2;
  EXPECT_EQ(RunModalDialog(9000, 2, ProbeProc, &probe), 1);
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
  EXPECT_EQ(Hits(probe), (std::vector<std::pair<int, int>>{{17, 1}, {17, 1}, {17, 1}, {19, 1}}));
  EXPECT_EQ(probe.ok, 1);
}

// The refusal comes one step later than in the test above: the hit on button 1 goes through, and
// the end message it causes is turned down. Both end messages are in the record, and the result is
// that of the second, accepted one.
TEST(DialogEngine, ProcedureReturningOneOnTheEndKeepsTheDialogOpen) {
  ScriptedPresenter presenter;
  presenter.ExpectDialog(9000).Hit(1).ExpectOpen().Hit(2);
  DialogProbe probe;
  probe.refuseEnds = 1;
  EXPECT_EQ(RunModalDialog(9000, 2, ProbeProc, &probe), 2);
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
  EXPECT_EQ(Hits(probe), (std::vector<std::pair<int, int>>{{17, 1}, {19, 1}, {17, 2}, {19, 2}}));
}

// Button 1 ends the dialog with two steps left. One failure is recorded, naming the first step
// that could not run, and not one failure for each step left over.
TEST(DialogEngine, StepsAfterTheEndAreAFailure) {
  ScriptedPresenter presenter;
  presenter.ExpectDialog(9000).Hit(1).ExpectOpen().Hit(2);
  DialogProbe probe;
  EXPECT_EQ(RunModalDialog(9000, 2, ProbeProc, &probe), 1);
  ASSERT_EQ(presenter.Failures().size(), 1u);
  EXPECT_NE(presenter.Failures()[0].find("before the step \"expect open\""), std::string::npos);
  EXPECT_FALSE(presenter.Clean());
}

// Without a script the presenter cancels the dialog itself so that the test cannot hang. The
// procedure gets the end message with item 2 but no hit, because no button was clicked.
TEST(DialogEngine, UnexpectedDialogIsCancelledAndRecorded) {
  ScriptedPresenter presenter;
  DialogProbe probe;
  EXPECT_EQ(RunModalDialog(9001, 2, ProbeProc, &probe), 2);
  EXPECT_EQ(probe.ok, 0);
  EXPECT_EQ(Hits(probe), (std::vector<std::pair<int, int>>{{19, 2}}));
  ASSERT_EQ(presenter.Dialogs().size(), 1u);
  EXPECT_TRUE(presenter.Dialogs()[0].unexpected);
  EXPECT_FALSE(presenter.Clean());
  EXPECT_NE(presenter.Report().find("unexpected dialog 9001"), std::string::npos);
}

// The script runs out with the dialog still open, so the presenter cancels it. The cancel must win
// over a procedure that refuses to end, or the modal loop would not return. What was typed is
// still in the record.
TEST(DialogEngine, DialogLeftOpenByItsScriptIsCancelledEvenWhenTheEndIsRefused) {
  ScriptedPresenter presenter;
  presenter.ExpectDialog(9000).Type(4, "X");
  DialogProbe probe;
  probe.refuseEnds = 100;  // would keep it open for ever
  EXPECT_EQ(RunModalDialog(9000, 2, ProbeProc, &probe), 2);
  ASSERT_EQ(presenter.Failures().size(), 1u);
  EXPECT_NE(presenter.Failures()[0].find("still open after its script"), std::string::npos);
  EXPECT_EQ(presenter.Dialogs()[0].Text(4), "X");
}

// An unused script counts against the presenter as long as it waits. Once the second half of the
// test has used it, the same presenter is clean again.
TEST(DialogEngine, UnusedScriptsMakeTheRunUnclean) {
  ScriptedPresenter presenter;
  presenter.ExpectDialog(9003).Hit(1);
  EXPECT_FALSE(presenter.Clean());
  EXPECT_NE(presenter.Report().find("dialog 9003 was not used"), std::string::npos);
  DialogProbe probe;
  RunModalDialog(9003, 2, ProbeProc, &probe);
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
}

// The result 0 differs from the 1 and 2 of the buttons, so a caller can tell a missing layout from
// a cancel. Not even the init message is sent, and the presenter records no dialog.
TEST(DialogEngine, MissingLayoutGivesZeroAndNeverCallsTheProcedure) {
  ScriptedPresenter presenter;
  DialogProbe probe;
  EXPECT_EQ(RunModalDialog(8999, 2, ProbeProc, &probe), 0);
  EXPECT_TRUE(probe.messages.empty());
  EXPECT_TRUE(presenter.Dialogs().empty());
}

// The outer dialog's hook runs the inner dialog while the outer script still has steps left. Those
// steps wait until the inner dialog has ended. The records stand in order of opening, so 9000
// comes first although 9002 finishes before it.
TEST(DialogEngine, NestedDialogTakesItsOwnScriptAndTheRecordKeepsTheOrder) {
  ScriptedPresenter presenter;
  presenter.ExpectDialog(9000).Hit(15).ExpectText(4, "YES").Hit(1);
  presenter.ExpectDialog(9002).ExpectText(3, "Replace R12?").Hit(1);
  DialogProbe outer, inner;
  outer.hook = [&](DialogRef d, const DialogMessage& m) -> int16_t {
    if (m.kind == kDialogItemHit && m.item == 15) {
      inner.hook = [](DialogRef q, const DialogMessage& n) -> int16_t {
        if (n.kind == kDialogInit) SetDialogItemText(q, 3, "Replace R12?");
        return -1;
      };
      // This call returns once the inner dialog has ended, so the answer is in item 4 before the
      // outer script goes on to look for "YES".
      int16_t answer = RunModalDialog(9002, 2, ProbeProc, &inner);
      SetDialogItemText(d, 4, answer == 1 ? "YES" : "NO");
      return 1;
    }
    return -1;
  };
  EXPECT_EQ(RunModalDialog(9000, 2, ProbeProc, &outer), 1);
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
  ASSERT_EQ(presenter.Dialogs().size(), 2u);
  EXPECT_EQ(presenter.Dialogs()[0].id, 9000);
  EXPECT_EQ(presenter.Dialogs()[1].id, 9002);
  EXPECT_LT(presenter.Dialogs()[0].sequence, presenter.Dialogs()[1].sequence);
  EXPECT_EQ(presenter.Dialogs()[1].Text(3), "Replace R12?");
  EXPECT_EQ(presenter.LastDialog(9000)->Text(4), "YES");
}

// Fills a list as the tool dialogs do: drawing off, rows with check marks, drawing on.
void FillRows(DialogRef d, int16_t list, int count) {
  SetDialogListDrawing(d, list, false);
  DeleteDialogListRows(d, list, 0, 0);
  for (int r = 0; r < count; ++r) {
    SetDialogListRowText(d, list, r, "T" + std::to_string(r + 1) + ": tool");
    // Rows count from 0 but their texts from 1: row 2 reads "T3: tool". With five rows, 0, 2 and 4
    // start checked.
    SetDialogListRowFlag(d, list, r, r % 2 == 0);
  }
  SetDialogListDrawing(d, list, true);
}

// The list is filled during init, so the first script step already finds its rows. In this list a
// pick replaces the earlier selection, which is why the last row picked is the sole one selected
// at the end.
TEST(DialogEngine, ListRowsSelectionAndCheckMarks) {
  ScriptedPresenter presenter;
  presenter.ExpectDialog(9000)
      .Inspect([](DialogRef d) {
        EXPECT_EQ(CountDialogListRows(d, 11), 5);
        EXPECT_EQ(NextSelectedDialogListRow(d, 11, 0), -1);
      })
      .PickRow(11, 1)
      .PickRow(11, 3)
      .PickRow(11, 3)
      .Inspect([](DialogRef d) {
        // The search includes the row it starts from and gives -1 when it finds none: from 0 it
        // meets row 3, from 4 nothing.
        EXPECT_EQ(NextSelectedDialogListRow(d, 11, 0), 3);
        EXPECT_EQ(NextSelectedDialogListRow(d, 11, 4), -1);
      })
      .DoubleClickRow(11, 4);
  DialogProbe probe;
  std::vector<int32_t> picked;
  probe.hook = [&](DialogRef d, const DialogMessage& m) -> int16_t {
    if (m.kind == kDialogInit) FillRows(d, 11, 5);
    if (m.kind == kDialogItemHit && m.item == 11) {
      int32_t row = NextSelectedDialogListRow(d, 11, 0);
      picked.push_back(row);
      // A double click sends two hits. The first has a click count of 1 and flips row 4; the
      // second ends the dialog here, before the flip, so row 4 changes once and is listed twice in
      // the picks.
      if (m.clickCount == 2) {
        EndDialogWithItem(d, 1);
        return 1;
      }
      // Each click flips the row's check mark, as the output-selection dialogs do.
      SetDialogListRowFlag(d, 11, row, !GetDialogListRowFlag(d, 11, row));
      return 1;
    }
    return -1;
  };
  EXPECT_EQ(RunModalDialog(9000, 2, ProbeProc, &probe), 1);
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
  EXPECT_EQ(picked, (std::vector<int32_t>{1, 3, 3, 4, 4}));
  const auto* list = presenter.Dialogs()[0].Item(11);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->rows.size(), 5u);
  // Initially rows 0, 2, 4 checked; row 1 flipped on, row 3 twice, row 4 once.
  std::vector<bool> checks, selected;
  for (const auto& r : list->rows) {
    checks.push_back(r.checked);
    selected.push_back(r.selected);
  }
  EXPECT_EQ(checks, (std::vector<bool>{true, true, true, false, false}));
  EXPECT_EQ(selected, (std::vector<bool>{false, false, false, false, true}));
  EXPECT_EQ(list->rows[2].text, "T3: tool");
}

// With Control down a pick adds a row or takes it out again. The selection grows from 0 to 0, 2
// and then 0, 2, 3, and the second pick of row 2 leaves 0 and 3.
TEST(DialogEngine, MultipleSelectionListAndRowOperations) {
  ScriptedPresenter presenter;
  presenter.ExpectDialog(9003)
      .PickRow(3, 0)
      .PickRow(3, 2, kControlDown)
      .PickRow(3, 3, kControlDown)
      .PickRow(3, 2, kControlDown)
      .Inspect([](DialogRef d) {
        std::vector<int32_t> rows;
        // The search includes its starting row, so the loop must go on from r + 1; starting again
        // at r would find the same row for ever.
        for (int32_t r = NextSelectedDialogListRow(d, 3, 0); r >= 0; r = NextSelectedDialogListRow(d, 3, r + 1))
          rows.push_back(r);
        EXPECT_EQ(rows, (std::vector<int32_t>{0, 3}));
        DeleteDialogListRows(d, 3, 1, 2);  // rows 1 and 2 go; old row 3 is now row 1
        EXPECT_EQ(CountDialogListRows(d, 3), 3);
        EXPECT_EQ(GetDialogListRowText(d, 3, 1), "row 3");
        // The selection belongs to the row and not to its position: old row 3 was selected and
        // still is, now as row 1.
        EXPECT_EQ(NextSelectedDialogListRow(d, 3, 1), 1);
        SetDialogListOptions(d, 3, 0);  // single selection keeps the first selected row
        // Rows 0 and 1 were selected before the change. Row 0 is kept, so a search from row 1 on
        // finds nothing.
        EXPECT_EQ(NextSelectedDialogListRow(d, 3, 1), -1);
        SelectDialogListRow(d, 3, 2, true);
        EXPECT_EQ(NextSelectedDialogListRow(d, 3, 0), 2);
        // Row -1 with false clears the whole selection.
        SelectDialogListRow(d, 3, -1, false);
        EXPECT_EQ(NextSelectedDialogListRow(d, 3, 0), -1);
        SetDialogListRowText(d, 3, 99, "added");  // past the end: appended
        EXPECT_EQ(CountDialogListRows(d, 3), 4);
        EXPECT_EQ(GetDialogListRowText(d, 3, 3), "added");
      })
      .Hit(1);
  DialogProbe probe;
  probe.hook = [](DialogRef d, const DialogMessage& m) -> int16_t {
    if (m.kind == kDialogInit)
      for (int r = 0; r < 5; ++r) SetDialogListRowText(d, 3, r, "row " + std::to_string(r));
    return -1;
  };
  EXPECT_EQ(RunModalDialog(9003, 2, ProbeProc, &probe), 1);
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
}

// Works on a dialog made directly, without the modal loop or a script. The test owns it and must
// dispose of it; until then it is the front dialog.
TEST(DialogEngine, ItemOperations) {
  DialogProbe probe;
  DialogRef d = GetNewDialog(9000, 2, ProbeProc, &probe);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(GetDialogId(d), 9000);
  EXPECT_EQ(GetDialogFlags(d), 2u);
  EXPECT_EQ(FrontDialog(), d);
  EXPECT_EQ(GetDialogItemText(d, 3), "Name the part && choose its options:");
  // Leading blanks and a sign are accepted, and reading stops at the first character that is no
  // digit, so "12ab" gives 12. Text without a leading number gives 0, and values too large for 32
  // bits stop at the nearest limit.
  struct {
    const char* text;
    int32_t number;
  } numbers[] = {{"42", 42},
                 {"  -17", -17},
                 {"+8", 8},
                 {"12ab", 12},
                 {"", 0},
                 {"x5", 0},
                 {"-", 0},
                 {"99999999999", INT32_MAX},
                 {"-99999999999", INT32_MIN}};
  for (const auto& n : numbers) {
    SetDialogItemText(d, 5, n.text);
    EXPECT_EQ(GetDialogItemNumber(d, 5), n.number) << n.text;
  }
  SetDialogItemNumber(d, 5, -2500);
  EXPECT_EQ(GetDialogItemText(d, 5), "-2500");
  Rect r;
  GetDialogItemRect(d, 5, &r);
  EXPECT_EQ(r.left, 214);
  EXPECT_EQ(r.top, 36);
  EXPECT_EQ(r.right, 314);
  EXPECT_EQ(r.bottom, 58);
  EnableDialogItem(d, 6, false);
  EXPECT_FALSE(IsDialogItemEnabled(d, 6));
  // A simulated click reports false for a disabled item, so the caller can tell that it had no
  // effect.
  EXPECT_FALSE(DialogUserClickItem(d, 6));
  SetDialogItemVisible(d, 106, true);
  EXPECT_TRUE(IsDialogItemVisible(d, 106));
  SetCheckBoxItem(d, 9, 1);  // a radio button set on clears its group
  EXPECT_EQ(GetDialogItemValue(d, 8), 0);
  EXPECT_EQ(GetDialogItemValue(d, 9), 1);
  SelectDialogItemText(d, 4, 1, 2);
  int16_t first = -1, last = -1;
  GetDialogSelection(d, &first, &last);
  EXPECT_EQ(GetDialogKeyboardItem(d), 4);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 2);
  SetDialogItemText(d, 4, "");  // the selection follows a shorter text
  // Characters 1 to 2 were selected, which an empty text no longer has, so both ends move back to
  // 0.
  GetDialogSelection(d, &first, &last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 0);
  // Unknown items are ignored.
  SetDialogItemText(d, 77, "x");
  // Setting the text of an unknown item does not create it: reading it back gives an empty text.
  EXPECT_EQ(GetDialogItemText(d, 77), "");
  EXPECT_EQ(CountDialogListRows(d, 4), 0);  // not a list
  EXPECT_FALSE(DialogHasEnded(d));
  DisposeDialog(d);
  EXPECT_EQ(FrontDialog(), nullptr);
}

// The clock is held at 1000 and the scripted presenter records a delay without waiting. The hook
// can thus show its message, delay and restore the text at once, while the record keeps what was
// on screen during the delay.
TEST(DialogEngine, TooLongFlashIsSeenDuringTheDelayAndDoesNotWait) {
  testing_platform::FixedTicks ticks(1000);
  ScriptedPresenter presenter;
  presenter.ExpectDialog(9000).Type(4, "ABCDEFG").Hit(1).ExpectOpen().ExpectText(4, "ABCDEFG").Hit(2);
  DialogProbe probe;
  uint32_t delayEnded = 0;
  probe.hook = [&](DialogRef d, const DialogMessage& m) -> int16_t {
    if (m.kind == kDialogItemHit && m.item == 1) {
      std::string typed = GetDialogItemText(d, 4);
      // "ABCDEFG" has 7 characters, more than the 5 allowed, so the warning below is shown.
      if (typed.size() <= 5) return 0;
      SetDialogItemText(d, 4, "Exceeds 5 Char.");
      delayEnded = Delay(70);
      // The typed text goes back after the delay, and the result 1 keeps the dialog open. The
      // script checks both before it cancels.
      SetDialogItemText(d, 4, typed);
      return 1;
    }
    return -1;
  };
  EXPECT_EQ(RunModalDialog(9000, 2, ProbeProc, &probe), 2);
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
  // Delay gives back the tick count at its end. With the clock held it is still 1000, not 1070.
  EXPECT_EQ(delayEnded, 1000u);
  ASSERT_EQ(presenter.Delays().size(), 1u);
  EXPECT_EQ(presenter.Delays()[0].ticks, 70);
  EXPECT_EQ(presenter.Delays()[0].dialogId, 9000);
  bool seen = false;
  for (const auto& item : presenter.Delays()[0].items)
    if (item.number == 4) seen = item.text == "Exceeds 5 Char.";
  EXPECT_TRUE(seen);
}

// With no presenter set, a modal dialog must still return and not wait for input. It ends with 2
// and the procedure gets its end message, while an information message gives 1, the number of its
// one button.
TEST(DialogEngine, WithoutAPresenterDialogsAreCancelled) {
  DialogProbe probe;
  EXPECT_EQ(RunModalDialog(9000, 2, ProbeProc, &probe), 2);
  EXPECT_EQ(probe.ok, 0);
  EXPECT_EQ(probe.messages.back().kind, kDialogEnd);
  EXPECT_EQ(ShowInfoMessage("nobody sees this"), 1);
}

// The application name outlives the call, so it is emptied again straight after the message. The
// request has kept the title it was made with.
TEST(Alerts, InfoMessageIsTitledWithTheApplicationName) {
  ScriptedPresenter presenter;
  SetApplicationName("Quorl Test");
  EXPECT_EQ(ShowInfoMessage("Not enough Memory to perform the operation!"), 1);
  SetApplicationName("");
  ASSERT_EQ(presenter.Messages().size(), 1u);
  const auto& m = presenter.Messages()[0];
  EXPECT_EQ(m.request.title, "Quorl Test");
  EXPECT_EQ(m.request.text, "Not enough Memory to perform the operation!");
  EXPECT_EQ(m.request.icon, kInfoMessageIcon);
  EXPECT_EQ(m.request.buttons, std::vector<std::string>{"OK"});
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
}

// The request goes straight to the current presenter. The first call uses up the one answer
// prepared, and the second has none left: it gets 2, the last of the two buttons, and makes the
// presenter unclean.
TEST(Alerts, MessageBoxesWithSeveralButtonsNeedAnAnswer) {
  ScriptedPresenter presenter;
  MessageBoxRequest request;
  request.text = "Proceed?";
  request.buttons = {"Proceed", "Cancel"};
  presenter.AnswerMessage(1);
  EXPECT_EQ(GetPresenter()->ShowMessageBox(request), 1);
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
  EXPECT_EQ(GetPresenter()->ShowMessageBox(request), 2);  // unexpected: the last button
  EXPECT_TRUE(presenter.Messages()[1].unexpected);
  EXPECT_FALSE(presenter.Clean());
}

// Three changes are recorded for four calls, because the first, empty text finds nothing to close.
// A second text replaces the first without a close in between, and the last change is the closing
// one.
TEST(Alerts, StatusMessageShowsAndEmptyTextCloses) {
  ScriptedPresenter presenter;
  ShowStatusMessage(1, "");  // nothing shown: nothing to close
  ShowStatusMessage(1, "Routing net GND...");
  EXPECT_TRUE(GetStatusMessageState().shown);
  ShowStatusMessage(1, "Routing net VCC...");
  ShowStatusMessage(1, "");
  EXPECT_FALSE(GetStatusMessageState().shown);
  const auto& changes = presenter.StatusChanges();
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0].text, "Routing net GND...");
  EXPECT_EQ(changes[0].position, 1);
  EXPECT_EQ(changes[1].text, "Routing net VCC...");
  EXPECT_FALSE(changes[2].shown);
}

}  // namespace
