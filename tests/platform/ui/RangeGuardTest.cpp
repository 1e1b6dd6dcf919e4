// The live range guard of number fields, typed into as a person types.
#include <gtest/gtest.h>

#include "platform/testing/ScriptedPresenter.h"
#include "platform/ui/Dialogs.h"
#include "tests/platform/ui/DialogProbe.h"

using testing_platform::DialogScript;
using testing_platform::ScriptedPresenter;

namespace {

// One step of simulated input. The kind picks the script call, and text is read for typing and
// pasting but not for erasing.
struct Action {
  enum Kind { kType, kPaste, kErase } kind;
  const char* text = "";
};
Action TypeIt(const char* t) { return {Action::kType, t}; }
Action PasteIt(const char* t) { return {Action::kPaste, t}; }
Action EraseIt() { return {Action::kErase, ""}; }

// One row is one complete dialog run: the initial text goes in, the actions follow in order, and
// the last three fields describe the state after the final action.
struct GuardCase {
  const char* what;
  int32_t minimum, maximum;
  bool isSigned;
  const char* initial;
  std::vector<Action> actions;
  const char* text;    // the field afterwards
  bool selectedWhole;  // the whole field selected afterwards
  bool inRange;        // the guard's last answer (and so OK enabled)
};

// The first input replaces the initial text: "2" over "10" leaves "2", not "102". A second input
// is appended, giving "25", unless the guard has refilled the field and selected it whole; then
// "7" replaces the "0". Cutting comes before the range check: "-5" in an unsigned field is cut to
// nothing, so it counts as emptied and becomes the minimum, "1". "99999999999" is cut to
// 9999999999, which is still too large for int32_t, so the guard must compare it with the maximum
// without wrapping.
const GuardCase kCases[] = {
    {"5000 typed in 1..1000 is lowered", 1, 1000, false, "10", {TypeIt("5000")}, "1000", false, true},
    {"an emptied field gets the minimum, selected whole", 1, 1000, false, "10", {EraseIt()}, "1", true, true},
    {"2 on the way to 25 with minimum 20 is not forced up", 20, 100, false, "10", {TypeIt("2")}, "2", false, false},
    {"... and 25 is then accepted", 20, 100, false, "10", {TypeIt("2"), TypeIt("5")}, "25", false, true},
    {"below a minimum under 2 is raised", 1, 1000, false, "10", {PasteIt("0")}, "1", false, true},
    {"below a minimum of 2 or more is kept", 5, 10, false, "7", {PasteIt("3")}, "3", false, false},
    {"0 with minimum below 1 is refilled and selected whole", 0, 100, false, "10", {TypeIt("0")}, "0", true, true},
    {"... so the next digit replaces it", 0, 100, false, "10", {TypeIt("0"), TypeIt("7")}, "7", false, true},
    {"0 in a signed field with a negative minimum gives 0", -50, 50, true, "10", {TypeIt("0")}, "0", true, true},
    {"0 in an unsigned field with a negative minimum gives the minimum",
     -5,
     50,
     false,
     "10",
     {PasteIt("00")},
     "-5",
     true,
     true},
    {"an emptied signed field with a negative minimum gives 0", -100, 100, true, "10", {EraseIt()}, "0", true, true},
    {"an emptied signed field with a positive minimum gives the minimum",
     3,
     100,
     true,
     "10",
     {EraseIt()},
     "3",
     true,
     true},
    {"cut at the first character that is not a digit", 0, 100000, false, "10", {PasteIt("12a34")}, "12", false, true},
    {"a minus sign does not belong to an unsigned number", 1, 100, false, "10", {PasteIt("-5")}, "1", true, true},
    {"cut to 10 characters", 0, 2147483647, false, "10", {PasteIt("123456789012")}, "1234567890", false, true},
    {"cut to 11 characters with a minus sign",
     -2147483647,
     0,
     true,
     "10",
     {PasteIt("-123456789012")},
     "-1234567890",
     false,
     true},
    {"10 digits above the maximum are lowered",
     0,
     2000000000,
     false,
     "10",
     {PasteIt("99999999999")},
     "2000000000",
     false,
     true},
    {"a lone minus sign waits for its digits", -100, 100, true, "10", {TypeIt("-")}, "-", false, false},
    {"... which then make a negative number", -100, 100, true, "10", {TypeIt("-5")}, "-5", false, true},
    {"a negative value below the minimum is raised", -100, 100, true, "10", {TypeIt("-500")}, "-100", false, true},
    {"an in-range answer leaves the text alone", 1, 1000, false, "10", {TypeIt("500")}, "500", false, true},
    {"leading zeros of an unchanged value stay", 1, 1000, false, "10", {PasteIt("007")}, "007", false, true},
};

TEST(RangeGuard, TypedFields) {
  for (const GuardCase& c : kCases) {
    SCOPED_TRACE(c.what);
    ScriptedPresenter presenter;
    // The script has to be complete before RunModalDialog, which returns only once the dialog has
    // ended. Item 4 is the guarded field and item 1 is OK.
    DialogScript& script = presenter.ExpectDialog(9001);
    for (const Action& a : c.actions) {
      if (a.kind == Action::kType) script.Type(4, a.text);
      if (a.kind == Action::kPaste) script.Paste(4, a.text);
      if (a.kind == Action::kErase) script.Erase(4);
    }
    script.ExpectText(4, c.text).ExpectEnabled(1, c.inRange);
    if (c.selectedWhole) script.ExpectSelectedWhole(4);
    // Leaves through item 2 because rows with inRange false expect OK to be disabled; this way one
    // ending serves both kinds of row.
    script.Hit(2);

    DialogProbe probe;
    probe.guardItem = 4;
    probe.minimum = c.minimum;
    probe.maximum = c.maximum;
    probe.isSigned = c.isSigned;
    // Capturing c by reference is sound because the modal run ends within the same loop pass.
    probe.hook = [&c](DialogRef d, const DialogMessage& m) -> int16_t {
      if (m.kind == kDialogInit) SetDialogItemText(d, 4, c.initial);
      return -1;
    };
    EXPECT_EQ(RunModalDialog(9001, 2, ProbeProc, &probe), 2);
    EXPECT_TRUE(presenter.Clean()) << presenter.Report();
    // back() on an empty vector is undefined, so this has to be an ASSERT. If it fails, it leaves
    // the whole test and the remaining rows do not run.
    ASSERT_FALSE(probe.guardResults.empty());
    EXPECT_EQ(probe.guardResults.back(), c.inRange);
  }
}

TEST(RangeGuard, EveryKeystrokeIsGuarded) {
  // 1..1000: "5", "50", "500" pass; "5000" is lowered to "1000" on the fourth key.
  ScriptedPresenter presenter;
  presenter.ExpectDialog(9001).Type(4, "5000").Hit(1);
  DialogProbe probe;
  probe.guardItem = 4;
  probe.minimum = 1;
  probe.maximum = 1000;
  std::vector<std::string> seen;
  probe.hook = [&](DialogRef d, const DialogMessage& m) -> int16_t {
    // The text is read while the dialog is ending, since RunModalDialog hands back only the item
    // number and no dialog to query afterwards.
    if (m.kind == kDialogEnd && m.item == 1) seen.push_back(GetDialogItemText(d, 4));
    return -1;
  };
  EXPECT_EQ(RunModalDialog(9001, 2, ProbeProc, &probe), 1);
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
  // Comparing whole vectors also checks the count: four keys, four answers. The fourth is true
  // although "5000" was too large, because the guard answers for the corrected value.
  EXPECT_EQ(probe.guardResults, (std::vector<bool>{true, true, true, true}));
  EXPECT_EQ(seen, std::vector<std::string>{"1000"});
  EXPECT_EQ(probe.ok, 1);
}

TEST(RangeGuard, DirectCallsOnAFieldWithoutKeyboardSelection) {
  DialogProbe probe;
  // The dialog is given a pointer to probe, so probe must outlive it. No modal loop runs here; the
  // test calls the guard itself.
  DialogRef d = GetNewDialog(9000, 2, ProbeProc, &probe);
  ASSERT_NE(d, nullptr);
  SetDialogItemText(d, 5, "70000");
  EXPECT_TRUE(GetDialogItemNumberInRange(d, 5, 0, 32000, false));
  EXPECT_EQ(GetDialogItemText(d, 5), "32000");
  EXPECT_EQ(GetDialogKeyboardItem(d), 4);  // lowering does not move the keyboard selection
  SetDialogItemText(d, 5, "");
  // An empty field is filled with 0, which is also the minimum here, and counts as in range.
  EXPECT_TRUE(GetDialogItemNumberInRange(d, 5, 0, 32000, false));
  EXPECT_EQ(GetDialogItemText(d, 5), "0");
  EXPECT_EQ(GetDialogKeyboardItem(d), 5);                         // filling selects the field whole
  EXPECT_FALSE(GetDialogItemNumberInRange(d, 77, 0, 10, false));  // no such item
  // The checks after the null test are EXPECTs, so a failed one still reaches this disposal.
  DisposeDialog(d);
}

}  // namespace
