// The plotter's dialogs driven as a person would (Plotter Setup, Pens,
// Pen Plotter Output), the plotter mark of a sheet set by Page Setup >
// Plotter and cleared by Page Setup > Schematic, and File > Print of a
// marked sheet writing a plot file instead of printing.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "platform/ui/Menus.h"
#include "schematic/database/files/SheetFile.h"
#include "schematic/editor/menus/MenuTables.h"
#include "schematic/editor/menus/SchematicCommands.h"
#include "schematic/editor/outputs/SheetPlotterDialogs.h"
#include "schematic/editor/windows/SheetWindows.h"
#include "suite/settings/PreferencesFile.h"
#include "tests/schematic/editor/EditorTestSupport.h"

namespace {

// Queues scripted item hits, typed text and file choices, then calls the dialog functions or menu
// commands and checks what they return, store and say. The answers are queued before the call that
// uses them, because a dialog runs to its end inside that call. The first tests work on loose
// settings and offsets. The last two carry such values into a sheet, one through menu commands to
// a plot file, the other through a save and a reopen.
class SheetPlotterDialogsTest : public EditorTest {
 protected:
  SheetPlotterSettings Defaults() {
    SheetPlotterSettings s;
    DefaultPlotterSettings(&s);
    return s;
  }
  // The File menu's item that opens the Print submenu.
  std::string PrintItemText() {
    // The menus are brought up to date first, so the text read is the one for the sheet's present
    // plotter mark.
    AdjustMenuBar(false);
    MenuRef file = GetMenuHandle(200);
    // Menu items count from 1. The item is found by its submenu, 240, because its text is the very
    // thing that changes. A missing menu or item gives an empty string, which fails the caller's
    // comparison.
    for (int16_t i = 1; file && i <= CountMenuItems(file); ++i)
      if (GetMenuItemSubmenu(file, i) == 240) return GetMenuItemText(file, i);
    return std::string();
  }
  // Read in binary so that the escape at the head of a plot and the carriage return at its end
  // compare byte for byte.
  std::string ReadFile(const FSSpec& spec) {
    std::ifstream in(FSSpecPath(spec), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

TEST_F(SheetPlotterDialogsTest, PlotterSetupTakesTheChoicesOfItsItems) {
  // The script drives the dialog and expect edits a copy of the defaults, so a case names just the
  // fields it changes. In the first case item 5 picks model 2 and item 6 then replaces it with
  // model 3, item 9 gives paper 1 and item 22 speed 2.
  struct Case {
    const char* what;
    std::function<void(testing_platform::DialogScript&)> script;
    std::function<void(SheetPlotterSettings&)> expect;  // applied to the defaults
  } cases[] = {
      {"a DM/PL model enables the margin; model 2 disables the speeds",
       [](auto& s) {
         s.ExpectEnabled(26, false).ExpectEnabled(27, false).Hit(5).ExpectEnabled(26, true).ExpectEnabled(20, false);
         s.Hit(6).ExpectEnabled(20, true).Hit(9).Hit(22).Type(26, "500").Hit(1);
       },
       [](auto& e) { e.model = 3, e.paper = 1, e.speed = 2, e.yMargin = 500; }},
      {"typing a scale chooses percent and keeps it to 100",
       [](auto& s) { s.Hit(16).Type(14, "150").ExpectText(14, "100").ExpectValue(15, 1).Hit(1); },
       [](auto& e) { e.scale = 100; }},
      {"200% keeps the percentage", [](auto& s) { s.Hit(16).Hit(3).Hit(8).Hit(23).Hit(1); },
       [](auto& e) { e.scaleMode = 1, e.model = 0, e.paper = 0, e.speed = 3; }},
      {"the margin field holds at most 999999",
       [](auto& s) { s.Hit(5).Type(26, "-5000000").ExpectText(26, "-999999").Hit(1); },
       [](auto& e) { e.model = 2, e.yMargin = -999999; }},
  };
  for (const Case& c : cases) {
    SheetPlotterSettings settings = Defaults(), expected = Defaults();
    c.script(presenter_.ExpectDialog(kPlotterSetupDialogId));
    c.expect(expected);
    EXPECT_TRUE(SheetPlotterSetupDialog(&settings)) << c.what;
    // Comparing the whole structure also catches a field that the dialog changed without being
    // asked to.
    EXPECT_EQ(std::memcmp(&settings, &expected, sizeof settings), 0) << c.what;
  }
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  // Values beyond a limit, such as the scale 150 or the margin -5000000, are cut down in the field
  // itself without a message. A scale that is too small is treated differently, as the next test
  // shows.
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(SheetPlotterDialogsTest, AScaleBelow25IsRefusedAndTheDialogStaysOpen) {
  SheetPlotterSettings settings = Defaults();
  // 24 and 25 stand on either side of the limit: OK refuses the first and leaves the dialog open,
  // then takes the second.
  presenter_.ExpectDialog(kPlotterSetupDialogId).Type(14, "24").Hit(1).ExpectOpen().Erase(14).Type(14, "25").Hit(1);
  ASSERT_TRUE(SheetPlotterSetupDialog(&settings));
  EXPECT_EQ(settings.scale, 25);
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{kMinimumPlotScaleMessage}));
  // Cancel leaves the settings as they were.
  presenter_.ExpectDialog(kPlotterSetupDialogId).Hit(5).Erase(14).Type(14, "30").Hit(2);
  // Item 5 would have made the model 2 and the field would have given 30. Neither may reach the
  // caller's settings before OK, so the 25 accepted above must still be there.
  EXPECT_FALSE(SheetPlotterSetupDialog(&settings));
  EXPECT_EQ(settings.scale, 25);
  EXPECT_EQ(settings.model, Defaults().model);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(SheetPlotterDialogsTest, PensAreChosenFromTheirPopUps) {
  SheetPlotterSettings settings = Defaults();
  // Item 25 opens the pen dialog from inside the setup dialog, so the two scripts are queued in
  // the order the dialogs open. The pens reach the caller's settings through the OK of both.
  presenter_.ExpectDialog(kPlotterSetupDialogId).Hit(25).Hit(1);
  presenter_.ExpectDialog(kPenAssignmentDialogId)
      .ExpectText(3, "Pen 1")
      .ExpectValue(12, 1)
      .Hit(3)
      .Hit(5)
      .Hit(6)
      .ExpectText(3, "Pen 4")
      .ExpectText(6, "None")
      .Toggle(12)
      .Hit(1);
  // The choices answer the pop-ups in the order they are hit: items 3, 5 and 6. None is the first
  // entry, so Pen n is entry n + 1, and None is stored as 0.
  presenter_.ChoosePopUp(5);  // Pen 4
  presenter_.ChoosePopUp(9);  // Pen 8
  presenter_.ChoosePopUp(1);  // None
  ASSERT_TRUE(SheetPlotterSetupDialog(&settings));
  EXPECT_EQ(settings.pens[0], 4);
  // Item 4 was not hit, so the second pen keeps its default.
  EXPECT_EQ(settings.pens[1], 1);
  EXPECT_EQ(settings.pens[2], 8);
  EXPECT_EQ(settings.pens[3], 0);
  // The box, item 12, starts on and is toggled off, and off is stored as 1: the stored value runs
  // opposite to the box.
  EXPECT_EQ(settings.penChanges, 1) << "the plot selects pens itself";
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(SheetPlotterDialogsTest, PenPlotterOutputKeepsItsValuesToWhatTheSheetStores) {
  // The fields are typed X first while the structure holds Y first, so "120", "-40" is expected as
  // {-40, 120, ...}. In the second case the offsets are the largest accepted and stay as typed,
  // while the alignments 150 and -150 are cut to 99 and -99.
  struct Case {
    int16_t model;
    const char *x, *y, *ax, *ay;
    SheetPlotOffsets expected;  // offsetY, offsetX, alignX, alignY
  } cases[] = {
      {1, "120", "-40", "5", "-7", {-40, 120, 5, -7}},
      {1, "32767", "-32767", "150", "-150", {-32767, 32767, 99, -99}},
  };
  for (const Case& c : cases) {
    SheetPlotOffsets offsets{};
    presenter_.ExpectDialog(kPenPlotterOutputDialogId).Type(3, c.x).Type(4, c.y).Type(8, c.ax).Type(9, c.ay).Hit(1);
    ASSERT_TRUE(PenPlotterOutputDialog(c.model, &offsets));
    EXPECT_EQ(offsets.offsetX, c.expected.offsetX) << c.x;
    EXPECT_EQ(offsets.offsetY, c.expected.offsetY) << c.y;
    EXPECT_EQ(offsets.alignX, c.expected.alignX) << c.ax;
    EXPECT_EQ(offsets.alignY, c.expected.alignY) << c.ay;
  }
  // DM/PL plotters have no alignment compensation.
  SheetPlotOffsets offsets{};
  presenter_.ExpectDialog(kPenPlotterOutputDialogId).ExpectEnabled(8, false).ExpectEnabled(9, false).Hit(2);
  EXPECT_FALSE(PenPlotterOutputDialog(2, &offsets));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// An offset the sheet cannot keep in 16 bits is refused on OK with a word,
// the dialog staying open, never stored as the nearest value it can keep;
// the field takes no more than 50000 as typed.
TEST_F(SheetPlotterDialogsTest, AnOffsetBeyond32767IsRefusedAndTheDialogStaysOpen) {
  // In the last row the field itself lowers 60000 to 50000, which is still beyond 32767, so OK
  // refuses it like the others.
  const struct {
    int16_t item;
    const char* typed;
    const char* shown;
  } rows[] = {{3, "40000", "40000"}, {4, "-40000", "-40000"}, {3, "60000", "50000"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    // Messages pile up over the rows, so each row counts from where the one before it stopped.
    const size_t before = MessageTexts().size();
    SheetPlotOffsets offsets{};
    presenter_.ExpectDialog(kPenPlotterOutputDialogId)
        .Type(row.item, row.typed)
        .ExpectText(row.item, row.shown)
        .Hit(1)
        .ExpectOpen()
        .Erase(row.item)
        .Type(row.item, "32767")
        .Hit(1);
    ASSERT_TRUE(PenPlotterOutputDialog(1, &offsets));
    EXPECT_EQ(row.item == 3 ? offsets.offsetX : offsets.offsetY, 32767);
    // An assertion rather than an expectation, since back() on the next line needs at least one
    // message.
    ASSERT_EQ(MessageTexts().size(), before + 1);
    EXPECT_EQ(MessageTexts().back(), kPlotOffsetRangeMessage);
  }
  // Refused, then cancelled: the offsets are as they were.
  SheetPlotOffsets offsets{-12, 345, 6, -7};
  presenter_.ExpectDialog(kPenPlotterOutputDialogId).Erase(3).Type(3, "40000").Hit(1).ExpectOpen().Hit(2);
  EXPECT_FALSE(PenPlotterOutputDialog(1, &offsets));
  // 40000 was typed over this offset and refused, and the cancel then left the caller's 345 in
  // place.
  EXPECT_EQ(offsets.offsetX, 345);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(SheetPlotterDialogsTest, AMarkedSheetPlotsToAFileAndPrintsNothing) {
  RegisterSheetFileTypes();
  const std::string path = WriteSheetFile("BOARD.SCM");
  FSSpec sheetSpec{};
  FSMakeFSSpecFromPath(path, &sheetSpec);
  SheetRecord* sheet = OpenSheetDocumentInWindow(&sheetSpec);
  ASSERT_NE(sheet, nullptr);
  // Cleared so that the plotter bit tested below can only have been set by the setup command.
  gPrefsDirty = 0;
  presenter_.ExpectDialog(kPlotterSetupDialogId).Hit(4).Hit(1);
  EXPECT_EQ(DoMenuCommandId(nullptr, kPlotterSetupCommand), 1);
  // OK in Plotter Setup does two things: it marks the sheet, and it flags the plotter settings as
  // changed in the preferences.
  EXPECT_EQ(sheet->stored.plotterMode, 1);
  EXPECT_TRUE(gPrefsDirty & kPrefsPlotterBit);
  EXPECT_EQ(PrintItemText(), "Print (Plot)");

  // A cancelled plot writes nothing and keeps the sheet's values.
  presenter_.ExpectDialog(kPenPlotterOutputDialogId).Type(3, "700").Hit(2);
  DoMenuCommandId(nullptr, kPrintArtworkCommand);
  // 700 was typed but the dialog was cancelled, so the sheet keeps the 0 it had.
  EXPECT_EQ(sheet->stored.plotOffsetX, 0);

  presenter_.ExpectDialog(kPenPlotterOutputDialogId).Type(3, "700").Hit(1);
  files_.SaveFile(scratch_.File("BOARD.PLT")).ExpectPrompt(kPlotFilePrompt);
  DoMenuCommandId(nullptr, kPrintArtworkCommand);
  // The name offered for the plot is the sheet's own, BOARD.SCM, with the extension changed.
  EXPECT_EQ(files_.FileDialogs().back().request.name, "BOARD.PLT");
  EXPECT_EQ(sheet->stored.plotOffsetX, 700) << "OK stores the values into the sheet";
  FSSpec plot{};
  FSMakeFSSpecFromPath(scratch_.File("BOARD.PLT"), &plot);
  const std::string text = ReadFile(plot);
  EXPECT_EQ(text.rfind("\x1b.Y;IN;", 0), 0u) << text;
  EXPECT_EQ(text.substr(text.size() - 4), "SP;\r");
  EXPECT_TRUE(files_.PrintDialogs().empty()) << "a plotted sheet is not printed";

  // Page Setup > Schematic puts the sheet back on the printer.
  files_.ConfirmPageSetup();
  DoMenuCommandId(nullptr, kSchematicPageSetupCommand);
  EXPECT_EQ(sheet->stored.plotterMode, 0);
  EXPECT_EQ(PrintItemText(), "Print");
  EXPECT_TRUE(files_.Clean()) << files_.Report();
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(SheetPlotterDialogsTest, ThePlotterMarkAndValuesAreSavedWithTheSheet) {
  sheet_fixture::SmallSheet small = sheet_fixture::BuildSmallSheet();
  small.sheet->stored.plotterMode = 1;
  // The four values all differ and two are negative, so a swapped pair or a lost sign shows up
  // after the reload.
  StoreSheetPlotOffsets(small.sheet, SheetPlotOffsets{-12, 345, 6, -7});
  FSSpec spec = SpecOf("MARKED.SCM");
  ASSERT_TRUE(SafeSaveSchematic(small.sheet, &spec, false));
  // Disposed of before the file is opened, so the values checked below come from the file and not
  // from this record.
  DisposeSheetRecord(small.sheet);
  SheetRecord* read = nullptr;
  ASSERT_EQ(OpenSchematicFile(&spec, 0, &read), 0);
  EXPECT_EQ(read->stored.plotterMode, 1);
  const SheetPlotOffsets o = SheetPlotOffsetsOf(read);
  EXPECT_EQ(o.offsetY, -12);
  EXPECT_EQ(o.offsetX, 345);
  EXPECT_EQ(o.alignX, 6);
  EXPECT_EQ(o.alignY, -7);
  DisposeSheetRecord(read);
}

}  // namespace
