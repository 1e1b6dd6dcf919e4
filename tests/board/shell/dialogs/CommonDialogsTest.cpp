// The board editor's own alerts and small dialogs, driven through the
// scripted presenter as a person would drive them; error alerts logged in
// the session log.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "board/shell/dialogs/CommonDialogs.h"
#include "kit/StringPool.h"
#include "platform/core/Memory.h"
#include "platform/core/Strings.h"
#include "platform/testing/ScriptedPresenter.h"
#include "tests/board/support/ShellTestSupport.h"
#include "tests/support/DialogLayoutChecks.h"

using testing_platform::DialogScript;
using testing_platform::ScriptedPresenter;

namespace {

using Script = std::function<void(DialogScript&)>;

// Turns a length-prefixed string into a std::string, so that comparisons look at the text and
// failures print it.
std::string P(const unsigned char* s) { return PStrToString(s); }

// Gives the suite its name and serves as the base of the LayerLabel and FabToolLists fixtures,
// which add their own state to it.
class CommonDialogs : public ShellTest {};

// ---- ShowErrorAlert -----------------------------------------------------------------

TEST_F(CommonDialogs, ShowErrorAlertLogsHidesTheNoteAndShowsTheMessage) {
  ScriptedPresenter presenter;
  // The note is put up first so that finding it gone afterwards shows that the alert took it down.
  ShowStatusNote("Importing...");
  EXPECT_EQ(ShowErrorAlert("The COPY was not successful!"), 1);
  ASSERT_EQ(presenter.Messages().size(), 1u);
  EXPECT_EQ(presenter.Messages()[0].request.title, kBoardEditorName);
  EXPECT_EQ(presenter.Messages()[0].request.text, "The COPY was not successful!");
  EXPECT_EQ(presenter.Messages()[0].request.buttons.size(), 1u);
  EXPECT_FALSE(GetStatusMessageState().shown);
  // The alert's text is logged as a whole line ended by CR LF, besides being shown.
  EXPECT_NE(ApplicationLogText().find("The COPY was not successful!\r\n"), std::string::npos);
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
}

// ---- ReportOrLogMessage ---------------------------------------------------------------

TEST_F(CommonDialogs, BalanceToLogSendsTheRestOfTheBatchToTheLog) {
  ScriptedPresenter presenter;
  // Queues one expected question and the button that answers it. A message reported without a
  // matching call here must therefore not open a dialog.
  auto ask = [&](const char* text, int16_t button) {
    presenter.ExpectDialog(kConfirmDialogId)
        .ExpectText(1, "Bal. To Log")
        .ExpectText(2, "OK")
        .ExpectText(3, text)
        .Hit(button);
  };
  // The choice to send the rest to the log outlives a single call, so a batch begins by clearing
  // it; otherwise the first message might not be asked about.
  ResetReportOrLog();
  ask("Net N:1 has one node", 2);
  EXPECT_FALSE(ReportOrLogMessage("Net N:1 has one node"));
  ask("Net N:2 has one node", 1);
  // Button 1 makes this call return true and also settles the messages that follow, which return
  // true without a question until the next reset.
  EXPECT_TRUE(ReportOrLogMessage("Net N:2 has one node"));
  EXPECT_TRUE(ReportOrLogMessage("Net N:3 has one node"));  // log only, no question
  EXPECT_TRUE(ReportOrLogMessage("Net N:4 has one node"));
  ResetReportOrLog();
  ask("Net N:5 has one node", 2);
  EXPECT_FALSE(ReportOrLogMessage("Net N:5 has one node"));
  // Messages 1, 2 and 5 were asked about; 3 and 4 went to the log only.
  EXPECT_EQ(presenter.Dialogs().size(), 3u);
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();

  std::string log = ApplicationLogText();
  // Each search starts behind the previous hit, so the five lines must stand in the log in the
  // order reported. Messages answered with OK are logged too.
  size_t at = 0;
  for (int n = 1; n <= 5; ++n) {
    std::string line = "Net N:" + std::to_string(n) + " has one node\r\n";
    size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << line;
    at = found + line.size();
  }
}

// ---- AskFootprintName / FindFootprintDialog -------------------------------------------

TEST_F(CommonDialogs, FootprintNameIsEmptiedByAPastedLineFeed) {
  ScriptedPresenter presenter;
  // A paste containing a line break clears the field instead of keeping its first line, and the
  // empty field disables OK. Typing a name enables it again.
  presenter.ExpectDialog(kFootprintNameDialogId)
      .ExpectText(1, "Save As")
      .ExpectText(4, "Save Footprint As:")
      .ExpectText(3, "DIP14")
      .ExpectEnabled(1, true)
      .Paste(3, "SO8\nSO16")
      .ExpectText(3, "")
      .ExpectEnabled(1, false)
      .Type(3, "  SOIC8 ")
      .ExpectEnabled(1, true)
      .Hit(1);
  Str255 name;
  StringToPStr("DIP14", name);
  EXPECT_TRUE(AskFootprintName("Save Footprint As:", name, 16, "Save As"));
  // Blanks around the typed "  SOIC8 " are trimmed before the name is handed back.
  EXPECT_EQ(P(name), "SOIC8");
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
}

TEST_F(CommonDialogs, FootprintNameCases) {
  struct Case {
    const char* what;
    const char* start;  // "\0x" stands for a name whose first character is NUL
    // The longest name accepted, in characters: with 5, typing six letters disables OK, and
    // deleting one enables it again.
    int16_t maximum;
    Script answer;
    bool ok;
    // What the name buffer holds afterwards. The buffer is both input and output, so on Cancel it
    // must still hold the starting name.
    const char* result;
  } cases[] = {
      {"too long for the maximum: OK disabled", "R1", 5,
       [](auto& s) {
         s.Type(3, "ABCDEF").ExpectEnabled(1, false).Key(kBackspaceKey).ExpectEnabled(1, true);
         s.Hit(1);
       },
       true, "ABCDE"},
      {"Cancel keeps the name", "R1", 16, [](auto& s) { s.Type(3, "X").Hit(2); }, false, "R1"},
      {"a name starting with NUL counts as empty", "\0x", 16,
       [](auto& s) { s.ExpectText(3, "").ExpectEnabled(1, false).Hit(2); }, false, "\0x"},
      {"blanks only: OK is confirmed, the name stays", "R1", 16,
       [](auto& s) { s.Type(3, "   ").ExpectEnabled(1, true).Hit(1); }, true, "R1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPresenter presenter;
    // The script is filled in before AskFootprintName runs, since the dialog is opened and
    // answered inside that call.
    c.answer(presenter.ExpectDialog(kFootprintNameDialogId));
    Str255 name;
    // Read as a C string, "\0x" ends at once and would look empty. A first character of NUL
    // therefore selects the form with an explicit length of 2, which keeps both characters.
    std::string start = c.start[0] ? std::string(c.start) : std::string("\0x", 2);
    StringToPStr(start, name);
    EXPECT_EQ(AskFootprintName("Name:", name, c.maximum, "OK"), c.ok);
    std::string expected = c.result[0] ? std::string(c.result) : std::string("\0x", 2);
    EXPECT_EQ(P(name), expected);
    EXPECT_TRUE(presenter.Clean()) << presenter.Report();
  }
}

TEST_F(CommonDialogs, FindFootprintReturnsThePartialMatchFlag) {
  {
    ScriptedPresenter presenter;
    presenter.ExpectDialog(kFindFootprintDialogId)
        .ExpectText(1, "Find")
        .ExpectValue(5, 0)
        .Type(3, "DIP")
        .Toggle(5)
        .Hit(1);
    Str255 name;
    StringToPStr("", name);
    // The flag goes in as the check box's first state and comes out as its last: 0 shows an
    // unchecked box, and one toggle returns 1.
    uint8_t partial = 0;
    EXPECT_TRUE(FindFootprintDialog("Find Footprint:", name, 31, "Find", &partial));
    EXPECT_EQ(P(name), "DIP");
    EXPECT_EQ(partial, 1);
    EXPECT_TRUE(presenter.Clean()) << presenter.Report();
  }
  {
    ScriptedPresenter presenter;
    // The box starts checked because partial is 1. It is toggled off before Cancel, so the 1 found
    // afterwards shows that the dialog's state was dropped.
    presenter.ExpectDialog(kFindFootprintDialogId).ExpectValue(5, 1).Toggle(5).Hit(2);
    Str255 name;
    StringToPStr("DIP", name);
    uint8_t partial = 1;
    EXPECT_FALSE(FindFootprintDialog("Find Footprint:", name, 31, "Find", &partial));
    EXPECT_EQ(partial, 1);  // unchanged on Cancel
    EXPECT_TRUE(presenter.Clean()) << presenter.Report();
  }
}

// ---- EditLayerLabel --------------------------------------------------------------------

class LayerLabel : public CommonDialogs {
 protected:
  void SetUp() override {
    CommonDialogs::SetUp();
    pool_ = NewStringPool(gApplicationZone, 64);
    ASSERT_NE(pool_, 0u);
    Str255 gnd;
    StringToPStr("GND", gnd);
    // Puts the text into the pool and its place into the entry. Index 4 is layer 5, as layers
    // count from 1.
    InternNameEntry(gnd, &names_[4], pool_);
  }
  void TearDown() override {
    // The pool is released before the base fixture is torn down, the reverse of the order in
    // SetUp.
    DisposeStringPool(pool_);
    CommonDialogs::TearDown();
  }
  // Takes the layer number as the user sees it, 1 to 32, and reads the label back through the
  // pool.
  std::string Label(int layer) {
    Str255 s;
    GetNameEntryPString(names_[layer - 1], pool_, s);
    return P(s);
  }
  StringPool pool_ = 0;
  // An entry of zeros reads back as an empty label, which is what the untouched layers are
  // expected to show.
  NameEntry names_[32] = {};
};

TEST_F(LayerLabel, TooLongLabelFlashesAndStaysOpenThenTwentyFiveAreStored) {
  // One character over the limit of 25, while the next string is exactly at it: 12 characters of
  // "POWER PLANE " plus 13 of B.
  const std::string tooLong(26, 'A');
  const std::string fits = "POWER PLANE " + std::string(13, 'B');  // 25 characters
  ASSERT_EQ(fits.size(), 25u);
  ScriptedPresenter presenter;
  // The first OK is refused: the dialog stays open with the long text back in its field. The
  // second succeeds, because the blanks around the label are trimmed and do not count towards the
  // 25.
  presenter.ExpectDialog(kLayerLabelDialogId)
      .ExpectText(3, "Label for #5")
      .ExpectText(4, "GND")
      .ExpectSelectedWhole(4)
      .Type(4, tooLong)
      .Hit(1)
      .ExpectOpen()
      .ExpectText(4, tooLong)
      .Type(4, "  " + fits + " ")
      .Hit(1);
  EXPECT_TRUE(EditLayerLabel(5, names_, pool_));
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
  ASSERT_EQ(presenter.Delays().size(), 1u);
  // The warning is visible only during the delay, so it is read from the items recorded with that
  // delay; by the next scripted step the field shows the typed text again.
  const auto& flash = presenter.Delays()[0];
  EXPECT_EQ(flash.ticks, 70);
  EXPECT_EQ(flash.dialogId, kLayerLabelDialogId);
  std::string shown;
  for (const auto& item : flash.items)
    if (item.number == 4) shown = item.text;
  EXPECT_EQ(shown, "Exceeds 25 Char.");
  EXPECT_EQ(Label(5), fits);
  EXPECT_EQ(Label(4), "");  // other layers untouched
}

TEST_F(LayerLabel, CancelLeavesTheEntryAndOutOfRangeLayersAreRefused) {
  ScriptedPresenter presenter;
  presenter.ExpectDialog(kLayerLabelDialogId).Type(4, "VCC").Hit(2);
  // The entry is compared by offset and length, so even storing the same text at another place in
  // the pool would be noticed.
  NameEntry before = names_[4];
  EXPECT_FALSE(EditLayerLabel(5, names_, pool_));
  EXPECT_EQ(names_[4].offset, before.offset);
  EXPECT_EQ(names_[4].length, before.length);
  // 0 and 33 lie just outside the 32 layers. They are refused before a dialog opens, so the count
  // of dialogs below stays at 1.
  EXPECT_FALSE(EditLayerLabel(0, names_, pool_));
  EXPECT_FALSE(EditLayerLabel(33, names_, pool_));
  EXPECT_EQ(presenter.Dialogs().size(), 1u);
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
}

// ---- AskLibraryPrintFormat ---------------------------------------------------------------

TEST_F(CommonDialogs, LibraryPrintFormatReturnsTheButton) {
  struct Case {
    const char* what;
    Script answer;
    // The result is the number of the button hit; Escape and the close box give 3 as well, so a
    // caller has one value to test for Cancel.
    int16_t result;
  } cases[] = {
      {"Names Only", [](auto& s) { s.Hit(1); }, 1},
      {"Entire Library", [](auto& s) { s.Hit(2); }, 2},
      {"Cancel", [](auto& s) { s.Hit(3); }, 3},
      {"Escape is Cancel", [](auto& s) { s.Escape(); }, 3},
      {"the close box is Cancel", [](auto& s) { s.CloseBox(); }, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPresenter presenter;
    c.answer(presenter.ExpectDialog(kLibraryPrintFormatDialogId).ExpectText(4, "Library: PARTS.LIB (120 footprints)"));
    EXPECT_EQ(AskLibraryPrintFormat("Library: PARTS.LIB (120 footprints)"), c.result);
    EXPECT_TRUE(presenter.Clean()) << presenter.Report();
    ASSERT_EQ(presenter.Dialogs().size(), 1u);
    EXPECT_EQ(presenter.Dialogs()[0].title, "Library Print Out Format Options");
  }
}

TEST_F(CommonDialogs, EveryLayoutLoadsWithTheItemsItsProcedureUses) {
  // Dialog code addresses items by number, so a renumbered layout could still load and yet act on
  // the wrong item. The table pins number and kind together for each layout.
  const dialog_checks::LayoutItems cases[] = {
      {136, {{1, kButtonDialogItem}, {2, kButtonDialogItem}, {3, kEditDialogItem}, {4, kStaticDialogItem}}},
      {139,
       {{1, kButtonDialogItem},
        {2, kButtonDialogItem},
        {3, kEditDialogItem},
        {4, kStaticDialogItem},
        {5, kCheckBoxDialogItem}}},
      {515, {{1, kButtonDialogItem}, {2, kButtonDialogItem}, {3, kStaticDialogItem}, {4, kEditDialogItem}}},
      {310, {{1, kButtonDialogItem}, {2, kButtonDialogItem}, {3, kButtonDialogItem}, {4, kStaticDialogItem}}},

  };
  for (const auto& c : cases) dialog_checks::ExpectLayoutItems(c);
}

// ---- Fabrication-tool list fillers -------------------------------------------------------

class FabToolLists : public CommonDialogs {
 protected:
  void SetUp() override {
    CommonDialogs::SetUp();
    // The dialog is built in memory with just the items these tests need. The numbers have gaps,
    // so an item's number is not its index in layout.items.
    DialogLayout layout;
    layout.id = 9100;
    layout.width = 400;
    layout.height = 300;
    auto add = [&](int16_t number, DialogItemKind kind) {
      DialogItem item;
      item.number = number;
      item.kind = kind;
      // The top edge is ten times the number and the height is 8, so items do not overlap: item 7
      // spans 70 to 78.
      item.rect = Rect{int16_t(number * 10), 10, int16_t(number * 10 + 8), 90};
      layout.items.push_back(item);
    };
    add(1, kButtonDialogItem);
    add(2, kButtonDialogItem);
    add(4, kButtonDialogItem);
    add(5, kButtonDialogItem);
    add(7, kListDialogItem);
    add(8, kListDialogItem);
    add(10, kButtonDialogItem);
    dialog_ = NewDialogFromLayout(layout, kBoardDialogFlags, nullptr, nullptr);
    ASSERT_NE(dialog_, nullptr);

    pool_ = NewStringPool(gApplicationZone, 64);
    // The name entries below only point into a pool, so the record must carry the same pool they
    // are interned in.
    rec_.nameText = pool_;
    auto name = [&](const char* text, NameEntry* entry) {
      Str255 s;
      StringToPStr(text, s);
      InternNameEntry(s, entry, pool_);
    };
    // Arrays count from 0 and the shown numbers from 1: index 1 is layer 2 and index 4 layer 5,
    // while tool index 29 is T30, the last.
    name("TOP", &rec_.layerNames[1]);
    name("INNER", &rec_.layerNames[4]);
    name("DRILL", &rec_.toolNames[0]);
    name("ROUTER", &rec_.toolNames[29]);
    // Tool 3: layers 2 and 5 (layer n is bit n - 1).
    rec_.toolLayers[2][0] = 0x40 | 0x08;
  }
  void TearDown() override {
    DisposeDialog(dialog_);
    DisposeStringPool(pool_);
    CommonDialogs::TearDown();
  }
  std::vector<std::string> Rows(int16_t item) {
    std::vector<std::string> out;
    // Joins a row's text and its check mark into one string, so that a single comparison covers
    // both.
    for (int32_t r = 0; r < CountDialogListRows(dialog_, item); ++r)
      out.push_back(GetDialogListRowText(dialog_, item, r) + (GetDialogListRowFlag(dialog_, item, r) ? " [x]" : ""));
    return out;
  }
  DialogRef dialog_ = nullptr;
  StringPool pool_ = 0;
  FabToolListRecord rec_{};
};

TEST_F(FabToolLists, LayerListShowsTheToolsLayersOrAllWithChecks) {
  rec_.ownLayersOnly = 1;
  // Tool 3 is toolLayers[2], whose bits count from the high end: 0x40 is bit 1, layer 2, and 0x08
  // is bit 4, layer 5. The row text itself ends in a blank, hence two blanks before "[x]".
  FillToolLayerList(dialog_, &rec_, 3);
  EXPECT_EQ(Rows(8), (std::vector<std::string>{"L2: TOP  [x]", "L5: INNER  [x]"}));

  // With the flag off the 32 layers are listed, and the tool's own are told apart only by their
  // check marks.
  rec_.ownLayersOnly = 0;
  FillToolLayerList(dialog_, &rec_, 3);
  auto all = Rows(8);
  ASSERT_EQ(all.size(), 32u);
  EXPECT_EQ(all[0], "L1:  ");
  EXPECT_EQ(all[1], "L2: TOP  [x]");
  EXPECT_EQ(all[4], "L5: INNER  [x]");
  EXPECT_EQ(all[31], "L32:  ");

  rec_.ownLayersOnly = 1;
  FillToolLayerList(dialog_, &rec_, 7);  // a tool without layers
  EXPECT_EQ(Rows(8), (std::vector<std::string>{"EMPTY"}));

  FillToolLayerList(dialog_, &rec_, 0);  // no tool: the list stays empty
  EXPECT_TRUE(Rows(8).empty());
  // Index 5 is item 8, the sixth one added. Drawing of the list must be on again even when the
  // fill ends early with no tool.
  EXPECT_TRUE(GetDialogLayout(dialog_).items[5].listDrawing);
}

TEST_F(FabToolLists, ToolListHasThirtyNamedRows) {
  FillToolList(dialog_, &rec_);
  FillToolList(dialog_, &rec_);  // refilling does not add rows
  auto rows = Rows(7);
  ASSERT_EQ(rows.size(), 30u);
  EXPECT_EQ(rows[0], "T1: DRILL");
  EXPECT_EQ(rows[1], "T2: ");
  EXPECT_EQ(rows[29], "T30: ROUTER");
}

TEST_F(FabToolLists, ToolButtonsFollowTheCurrentToolAndLayer) {
  struct Case {
    int16_t tool, layer;
    bool busy;
    // toolButtons is the state expected of items 4 and 5, layerButton that of item 10. They depend
    // on the tool and the layer separately, and busy disables them whatever is selected.
    bool toolButtons, layerButton;
  } cases[] = {
      {0, 0, false, false, false}, {3, 0, false, true, false}, {0, 2, false, false, true},
      {3, 2, false, true, true},   {3, 2, true, false, false},
  };
  // The cases share one dialog, so buttons enabled by one case must be actively disabled by the
  // next, as the busy case does after 3/2.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.tool) + "/" + std::to_string(c.layer) + (c.busy ? " busy" : ""));
    rec_.currentTool = c.tool;
    rec_.currentLayer = c.layer;
    EnableToolButtons(dialog_, &rec_, c.busy);
    EXPECT_EQ(IsDialogItemEnabled(dialog_, 4), c.toolButtons);
    EXPECT_EQ(IsDialogItemEnabled(dialog_, 5), c.toolButtons);
    EXPECT_EQ(IsDialogItemEnabled(dialog_, 10), c.layerButton);
  }
}

}  // namespace
