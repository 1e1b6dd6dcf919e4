// The number fields that several dialogs share their handling of, driven as a
// person would: a number refused on OK (the dialog's message, the field
// selected for retyping, nothing taken), a number replaced by its fallback,
// and a number held to its field's range and taken as the field shows it;
// and Escape in a dialog whose item 2 goes on rather than cancels.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/dialogs/LayerDialogs.h"
#include "board/shell/dialogs/OutputOptionDialogs.h"
#include "board/shell/dialogs/PlacementOptionDialogs.h"
#include "board/shell/dialogs/PreferenceDialogs.h"
#include "board/shell/dialogs/PrintPlotDialogs.h"
#include "board/shell/dialogs/RotationDialog.h"
#include "tests/board/support/AppShellSupport.h"

namespace {

using testing_platform::DialogScript;

class DialogFields : public AppShellTest {
 protected:
  void SetUp() override {
    AppShellTest::SetUp();
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can count on an open
    // design.
    ASSERT_EQ(DoMenuCommandId(nullptr, 2201), 1);
    ASSERT_NE(gCurrentDesign, nullptr);
  }
  // The texts of the message boxes shown from the first'th on.
  std::vector<std::string> AlertsFrom(size_t first) const {
    // The presenter keeps its messages for the whole test, so a caller notes the count before a
    // step and passes it here to get only that step's alerts.
    std::vector<std::string> texts;
    for (size_t i = first; i < presenter_.Messages().size(); ++i)
      texts.push_back(presenter_.Messages()[i].request.text);
    return texts;
  }
};

TEST_F(DialogFields, ANumberOutOfRangeAtOkIsRefusedWithTheDialogsMessageAndItsFieldSelected) {
  struct Case {
    const char* what;
    int32_t dialogId;
    // Gets the whole script, not just a value, because a case may need another item first: the
    // layer case turns on kNetListOneLayer before pasting 40.
    std::function<void(DialogScript&)> typeBadValue;
    int16_t field;
    std::string message;
    // Runs the dialog (closed after the refusal); true when nothing reached the caller.
    std::function<bool()> runLeavesValues;
  };
  // Starts from known values and checks that they survive, including oneLayer, which the first
  // case switches on inside the dialog.
  auto netList = [] {
    NetListImportChoices options{0, 0, {}, 3, 15};
    const bool ok = NetListImportOptionsDialog(&options);
    return !ok && options.oneLayer == 0 && options.layer == 3 && options.width == 15;
  };
  // Starts from the identity table, layer n to n. The close box must give 2, and no entry may have
  // moved.
  auto remap = [] {
    int16_t table[32];
    for (int16_t n = 0; n < 32; ++n) table[n] = int16_t(n + 1);
    if (LayerRemapDialog(table) != 2) return false;
    for (int16_t n = 0; n < 32; ++n)
      if (table[n] != n + 1) return false;
    return true;
  };
  // Widths 1001 and 0 lie just outside the two ends of 1..1000. The remap message puts the source
  // layer's number directly before its text: field kRemapFirstField + 11 is layer 12, hence "12The
  // Layer".
  const std::vector<Case> cases = {
      {"net list layer above 32", kNetListImportDialogId,
       [](DialogScript& s) { s.Hit(kNetListOneLayer).Paste(kNetListLayer, "40"); }, kNetListLayer,
       "Layer out of range.", netList},
      {"net list width above 1000", kNetListImportDialogId, [](DialogScript& s) { s.Paste(kNetListWidth, "1001"); },
       kNetListWidth, "Specified width not in 1..1000 range.", netList},
      {"net list width of 0", kNetListImportDialogId, [](DialogScript& s) { s.Paste(kNetListWidth, "0"); },
       kNetListWidth, "Specified width not in 1..1000 range.", netList},
      {"remapped layer 12 to none", kLayerRemapDialogId, [](DialogScript& s) { s.Erase(kRemapFirstField + 11); },
       int16_t(kRemapFirstField + 11), "12The Layer destination is out of range!", remap},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken before the dialog runs, so alerts of earlier cases are left out of the comparison
    // below.
    const size_t alertsBefore = presenter_.Messages().size();
    // The script must be queued before runLeavesValues, which opens the dialog.
    DialogScript& script = presenter_.ExpectDialog(c.dialogId);
    c.typeBadValue(script);
    // OK is refused, so the dialog is still open with the bad field selected, and the close box is
    // what ends it.
    script.Hit(1).ExpectOpen().ExpectSelectedWhole(c.field).CloseBox();
    EXPECT_TRUE(c.runLeavesValues());
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    // Comparing the whole list also proves that the refusal gave one alert and no more.
    EXPECT_EQ(AlertsFrom(alertsBefore), std::vector<std::string>{c.message});
  }
}

TEST_F(DialogFields, APenNumberOrLayerOutOfRangeIsReplacedByOneAndSelected) {
  struct Case {
    const char* what;
    int16_t field;
    const char* typed;
    const char* shown;
    // A bad pen number turns into pen 1 and overwrites the 3 set below; a bad layer number only
    // changes which layer is shown, so layer 1 keeps pen 3.
    int16_t penOfLayer1;  // what the single-pen table then holds for layer 1
  };
  const std::vector<Case> cases = {
      {"pen 9", kPenNumber, "9", "1", 1},
      {"pen -3", kPenNumber, "-3", "1", 1},
      {"layer 40", kPenLayer, "40", "1", 3},
      {"layer 0", kPenLayer, "0", "1", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PenTableEntry single[32] = {}, multiple[32] = {};
    // Index 0 is layer 1. Its pen is 3 so that a replacement by 1 can be told from no change.
    single[0] = {3, 14};
    int16_t last = 0;
    // The text and selection are checked right after pasting, without OK: the fallback happens as
    // the number is entered. The layer field must read 1 in every case, including those that typed
    // a layer.
    presenter_.ExpectDialog(kPenAssignmentDialogId)
        .Paste(c.field, c.typed)
        .ExpectText(c.field, c.shown)
        .ExpectSelectedWhole(c.field)
        .ExpectText(kPenLayer, "1")
        .Escape();
    EditPenAssignmentDialog(kDesignWindowKind, single, multiple, &last);
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    // The dialog ended with Escape, yet pen 1 is in the table: this dialog writes its table as it
    // goes.
    EXPECT_EQ(single[0].pen, c.penOfLayer1);
  }
}

TEST_F(DialogFields, ATypedNumberIsHeldToItsFieldsRangeAndTakenAsShown) {
  struct Case {
    const char* what;
    int32_t dialogId;
    int16_t field;
    const char* typed;
    const char* shown;
    int16_t endItem;
    // Where the dialog reports acceptance, a refusal is turned into -1, which no case expects. The
    // drill cases read back the size, whose starting 40 differs from both 1000 and 1.
    std::function<int32_t()> run;  // runs the dialog; the value it gave back
    int32_t expected;
  };
  // Numbers go to the nearest end of the range: 5000 to 1000, 0 to 1, 999 to 400, 99 to 50 and 77
  // to 32. This differs from the pen dialog, where 40 becomes 1.
  const std::vector<Case> cases = {
      {"drill symbol size above 1000", kDrillSymbolSizeDialogId, kDrillSize, "5000", "1000", 1,
       [] {
         int16_t mode = 1, size = 40;
         DrillSymbolSizeDialog(&mode, &size);
         return int32_t(size);
       },
       1000},
      {"drill symbol size of 0", kDrillSymbolSizeDialogId, kDrillSize, "0", "1", 1,
       [] {
         int16_t mode = 1, size = 40;
         DrillSymbolSizeDialog(&mode, &size);
         return int32_t(size);
       },
       1},
      {"output scale above its maximum", kOutputScaleDialogId, 3, "999", "400", 1,
       [] {
         int16_t value = 100;
         return AskOutputScale("Scale", "%", 400, &value) ? int32_t(value) : -1;
       },
       400},
      {"limited number above its maximum", kLimitedNumberDialogId, 4, "99", "50", 1,
       [] {
         int32_t value = 20;
         return AskLimitedNumber(10, 50, &value, "") ? value : -1;
       },
       50},
      {"remapped layer above 32", kLayerRemapDialogId, kRemapFirstField, "77", "32", 1,
       [] {
         int16_t table[32];
         for (int16_t n = 0; n < 32; ++n) table[n] = int16_t(n + 1);
         return LayerRemapDialog(table) == 1 ? int32_t(table[0]) : -1;
       },
       32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The shown text is checked before OK is pressed, so the limit must already be applied while
    // typing; the run then has to return that same number.
    presenter_.ExpectDialog(c.dialogId).Paste(c.field, c.typed).ExpectText(c.field, c.shown).Hit(c.endItem);
    EXPECT_EQ(c.run(), c.expected);
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  }
}

TEST_F(DialogFields, EscapeInTheRotationDialogCancelsRatherThanContinuing) {
  const Rect selection{0, 0, 100, 100};
  int16_t angle = 30;
  Point centre{5, 6};
  // Item 10 is given 90 first, so that an Escape treated as going on would show up as a changed
  // angle.
  presenter_.ExpectDialog(kIncrementalRotationDialogId).Paste(10, "90").Escape();
  EXPECT_FALSE(AskIncrementalRotation(&selection, &angle, &centre));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(angle, 30);
  // Point lists v before h, so {5, 6} is v 5 and h 6.
  EXPECT_EQ(centre.v, 5);
  EXPECT_EQ(centre.h, 6);
}

}  // namespace
