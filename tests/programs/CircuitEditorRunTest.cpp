// Whole runs of the schematic editor under scripts: it starts with an
// untitled sheet (or the sheets of its command line), prints the sheets after
// "-p", opens a sheet through File > Open, shows its menus for the sheet in
// front, says which commands are not available yet, edits a text file in its
// text window, draws a small circuit with its tools, exchanges ECO
// files with the board editor's runs (tests/fixtures/eco), and quits, with
// its preferences only in the user's configuration folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/EcoContext.h"
#include "platform/core/Strings.h"
#include "platform/testing/Testing.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/files/SheetFile.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/project/ProjectFile.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/editor/eco/EcoImport.h"
#include "schematic/editor/eco/EcoJournal.h"
#include "schematic/editor/utilities/QuickConnect.h"
#include "tests/schematic/editor/editing/NetInvariants.h"
#include "tests/schematic/support/DesignSheets.h"
#include "tests/schematic/support/PackageFileFixtures.h"
#include "tests/schematic/support/SheetFixtures.h"
#include "tests/support/EcoFileBytes.h"
#include "tests/support/PdfTools.h"
#include "tests/support/ScriptedRun.h"

namespace {

using testing_platform::ScratchFolder;

// A sheet file in the scratch folder.
void WriteSheet(const ScratchFolder& scratch, const char* name) {
  sheet_fixture::SmallSheet small = sheet_fixture::BuildSmallSheet();
  FSSpec spec{};
  FSMakeFSSpec(scratch.Path(), name, &spec);
  ASSERT_TRUE(SafeSaveSchematic(small.sheet, &spec, false));
  DisposeSheetRecord(small.sheet);
}

// The preferences files under the folder.
std::vector<std::string> PreferencesFiles(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
    if (entry.path().filename() == "Dozuvevara 3.8 Preferences") found.push_back(entry.path());
  return found;
}

TEST(CircuitEditorRun, StartsOpensASheetShowsItsMenusAndQuits) {
  ScratchFolder scratch;
  WriteSheet(scratch, "Amp.SCM");
  const std::string script = R"(# the start opens an untitled sheet
expect-window 101 1
expect-title 101 "Untitled 1"
expect-item 203 enabled
file "Amp.SCM"
choose 202
expect-window 101 2
expect-title 101 "Amp"
expect-item-text 204 "Save Schematic"
expect-item 601 checked
choose 603
expect-item 603 checked
# Import ECO asks for its file first
file-cancel
choose 210
select 101
close 0
expect-window 101 1
quit
)";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch, script, {}, "ce");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
  const std::vector<std::string> prefs = PreferencesFiles(scratch.File("home"));
  ASSERT_EQ(prefs.size(), 1u);
  EXPECT_NE(prefs[0].find("/home/.config/"), std::string::npos) << prefs[0];
  EXPECT_TRUE(PreferencesFiles(scratch.Path() + "/Amp.SCM").empty());
}

TEST(CircuitEditorRun, OpensTheSheetsOfItsCommandLineAndRefusesToPrintALibrary) {
  ScratchFolder scratch;
  WriteSheet(scratch, "Filter.SCM");
  testing_platform::WriteWholeFile(scratch.File("Parts.SLB"), "not a library");
  const std::string script = R"(expect-window 101 1
expect-title 101 "Filter"
quit
)";
  auto [code, errors] =
      scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch, script, {"Filter.SCM", "-p", "Parts.SLB"}, "ce");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
}

// Files of its command line that it cannot open are each named in a message
// that says what is wrong: a text file is no longer only a beep, a damaged
// sheet is told with what was found, a library that is none says so.
TEST(CircuitEditorRun, NamesTheFilesOfItsCommandLineThatItCannotOpen) {
  ScratchFolder scratch;
  WriteSheet(scratch, "Whole.SCM");
  testing_platform::WriteWholeFile(scratch.File("Cut.SCM"),
                                   testing_platform::ReadWholeFile(scratch.File("Whole.SCM")).substr(0, 300));
  testing_platform::WriteWholeFile(scratch.File("notes.txt"), "a text, not a sheet");
  testing_platform::WriteWholeFile(scratch.File("Parts.SLB"), "not a library at all, not even close");
  const std::string script = R"(expect-message "notes.txt\" could not be opened. It is not a schematic sheet"
expect-message "Cut.SCM\" could not be opened. The file is damaged and cannot be read"
expect-message "Parts.SLB\" could not be opened. The selected file is not a recognizable symbol library."
expect-no-window 101
quit
)";
  auto [code, errors] =
      scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch, script, {"notes.txt", "Cut.SCM", "Parts.SLB"}, "ce");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
}

// An ASCII file of its command line that cannot be imported is named in the
// error dialog with the message and the line it was found on or before.
TEST(CircuitEditorRun, NamesAnAsciiFileItCannotImportInItsErrorDialog) {
  ScratchFolder scratch;
  testing_platform::WriteWholeFile(scratch.File("bad.ASC"),
                                   "*QUORL_VODEVAVORE\r\n*VERSION 03.60\r\n*UNITS 0\r\n*END\r\n");
  const std::string named = "\\\"" + scratch.File("bad.ASC") + "\\\" could not be imported. ";
  const std::string script =
      "dialog 1043\n  hit 1\nend\ndialog 1022\n  expect-text 3 \"" + named +
      "Value specified for UNITS is not allowed. Must be greater than zero.\"\n"
      "  expect-text 4 \"*UNITS 0\"\n  expect-text 5 \"Error encountered on or before line 3.\"\n"
      "  hit 1\nend\nexpect-no-window 101\nquit\n";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch, script, {"bad.ASC"}, "ce");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
}

// An ASCII file of its command line whose wire names a pin "" of a part with
// four pins without a pin number is imported, and the import's log window
// ("Quad.LOG") comes up behind the new sheet to say which pin it took;
// quitting asks only about the untitled sheet, which is not kept.
TEST(CircuitEditorRun, ShowsTheLogOfAnAsciiImportThatTookAPinItWasNotToldExactly) {
  ScratchFolder scratch;
  testing_platform::WriteWholeFile(
      scratch.File("Quad.ASC"),
      "*QUORL_VODEVAVORE\r\n*VERSION 03.60\r\n*PLATFORM WINDOWS\r\n*STYLE (1) \"Arial\"\r\n"
      "*DECAL (1) \"QUAD\" RECT [10,-5,40,35]\r\n"
      "  NODE [0,0] [10,0]\r\n  NODE [0,10] [10,10]\r\n  NODE [0,20] [10,20]\r\n  NODE [0,30] [10,30]\r\n"
      "*COMP \"U1\" DECAL=1 [100,100] INDEX=1\r\n"
      "*NET \"A\" JUNCTION (1) [50,130]\r\n  (J:1) (1:\"\")\r\n  (J:1) [50,180] (UNTERMINATED)\r\n"
      "*END\r\n");
  const std::string script =
      "dialog 1043\n  hit 1\nend\nexpect-front 101\nexpect-window 104 1\nexpect-title 104 \"Quad.LOG\"\n"
      "dialog 1042\n  hit 3\nend\nquit\n";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch, script, {"Quad.ASC"}, "ce");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
}

// "-p" before a sheet: the page set-up, then the print dialog, whose PDF file
// holds the sheet; the sheet loaded for it does not stay open.
TEST(CircuitEditorRun, PrintsTheSheetsAfterItsPrintOption) {
  ScratchFolder scratch;
  WriteSheet(scratch, "Filter.SCM");
  const std::string script = R"(page-setup
print "Filter.pdf"
expect-file "Filter.pdf"
expect-no-window 101
quit
)";
  auto [code, errors] =
      scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch, script, {"-p", "Filter.SCM"}, "ce");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
  if (!pdf_tools::HaveAll()) GTEST_FAIL() << pdf_tools::kMissing;
  EXPECT_EQ(pdf_tools::Pages(scratch.File("Filter.pdf")), 1);
}

// Text > Editor... opens the text window; typed text is saved (its name asked
// the first time) with carriage return and line feed pairs, and closing with
// a change asks to save it.
TEST(CircuitEditorRun, OpensATextWindowFromTheTextMenuTypesAndSavesIt) {
  ScratchFolder scratch;
  const std::string script = R"(expect-window 101 1
choose 554
expect-front 105
expect-title 105 "Untitled Text"
expect-item 554 disabled
key 105 "H"
key 105 "i"
key 105 return
key 105 "2"
file "notes.txt"
choose 204
expect-file "notes.txt"
expect-title 105 "notes.txt"
key 105 "!"
dialog 1042
  expect-text 5 "Save changes to \"notes.txt\" before closing?"
  hit 1
end
close 105
expect-no-window 105
quit
)";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch, script, {}, "ce");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch.File("notes.txt")), "Hi\r\n2!");
}

TEST(CircuitEditorRun, AsksACustomScaleShowsTheAboutBoxAndOpensALibraryFromTheLibsMenu) {
  ScratchFolder scratch;
  ASSERT_TRUE(sheet_fixture::WriteTestLibrary(scratch.File("Parts.SLB"), {"RES", "GATE"}));
  const std::string script = R"(expect-window 101 1
dialog 1041
  expect-text 4 "Scale view to"
  paste 3 "150"
  hit 1
end
choose 608
expect-item-text 607 "150% Custom"
expect-item 607 checked
dialog 1040
  hit 3
end
choose 32050
# the tool strip's Libs menu: Open, then the library's symbols in their menu
file "Parts.SLB"
command 1302
expect-item-text 1501 "RES"
expect-item-text 1502 "GATE"
quit
)";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch, script, {}, "ce");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
}

// A sheet with a resistor (pin at v 100, h 200, leaving right; the
// designator given, none when empty) and an IC (pins at h 400, v 200 and 260,
// leaving left), nothing wired.
void WriteUnwiredSheet(const ScratchFolder& scratch, const char* name, const char* resistor = "") {
  SheetRecord* sheet = NewSheetRecord();
  auto part = [&](int16_t id, const char* symbol, std::initializer_list<std::pair<Point, int16_t>> pins) {
    SheetComponent* c = sheet_fixture::AddComponent(sheet, id, pins.begin()->first, symbol);
    Rect bounds = kEmptySheetRect;
    for (auto [pin, away] : pins) {
      const Point body{pin.v, int16_t(pin.h - away * 10)};
      AppendSheetElement(NewNodeElement(pin, body, 1, 1, 0, 1, 0, false), &c->firstElement, &c->lastElement);
      bounds = Rect{std::min(bounds.top, int16_t(pin.v - 5)), std::min(bounds.left, std::min(pin.h, body.h)),
                    std::max(bounds.bottom, int16_t(pin.v + 5)), std::max(bounds.right, std::max(pin.h, body.h))};
    }
    SetSheetComponentBounds(c, bounds);
  };
  part(1, "RES", {{Point{100, 200}, 1}});
  part(2, "IC", {{Point{200, 400}, -1}, {Point{260, 400}, -1}});
  if (*resistor) sheet_fixture::AddText(sheet, kTextRefDes, resistor, 1);
  FSSpec spec{};
  FSMakeFSSpec(scratch.Path(), name, &spec);
  ASSERT_TRUE(SafeSaveSchematic(sheet, &spec, false));
  DisposeSheetRecord(sheet);
}

// The sheet a run saved in the scratch folder; none when it does not open.
SheetRecord* OpenSavedSheet(const ScratchFolder& scratch, const char* name) {
  FSSpec spec{};
  FSMakeFSSpec(scratch.Path(), name, &spec);
  SheetRecord* sheet = nullptr;
  return OpenSchematicFile(&spec, 0, &sheet) == noErr ? sheet : nullptr;
}

int32_t CountNets(const SheetRecord* sheet) {
  int32_t n = 0;
  for (SheetNet* net = sheet->firstNet; net; net = net->next) ++n;
  return n;
}

// A small circuit drawn as a person draws it: wired with the palette's
// tools, a junction dragged, a bus added, the resistor moved and turned with
// its wire, a wire that divides the net deleted, saved and opened again.
TEST(CircuitEditorRun, WiresAndABusDrawnWithTheToolsAreSaved) {
  ScratchFolder scratch;
  WriteUnwiredSheet(scratch, "Wires.SCM");
  // Content pixels: the palette's page 2 button at (16, 103), its wire
  // tools at (36, 14) and the bus tool at (14, 36); the drawing starts at
  // (50, 34), one pixel per point.
  const std::string script = R"(expect-title 101 "Wires"
click 101 16 103
click 101 36 14
click 101 250 134
click 101 450 234
# the IC's second pin joins that wire in a T
click 101 450 294
click 101 350 134
click 101 14 36
click 101 150 334
click 101 550 334
key 101 escape
# the T's junction dragged down: the three wires bend to follow it
drag 101 350 134 350 154
# the resistor dragged down with its wire, then turned by the tool strip
drag 101 242 131 242 175
click 101 376 17
# the wire to the IC's first pin divides the net when it goes
click 101 450 184
key 101 delete
command 204
close 101
expect-no-window 101
# reopened, it shows as it was saved
file "Wires.SCM"
choose 202
expect-title 101 "Wires"
quit
)";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch, script, {"Wires.SCM"}, "ce");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
  FSSpec spec{};
  FSMakeFSSpec(scratch.Path(), "Wires.SCM", &spec);
  SheetRecord* sheet = nullptr;
  ASSERT_EQ(OpenSchematicFile(&spec, 0, &sheet), noErr);
  // The resistor and the IC's second pin still share a net (the first pin
  // was divided off and, alone, left no net); the bus has one segment; the
  // resistor moved down and its pin turned upright.
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet), "");
  ASSERT_EQ(CountNets(sheet), 1);
  int32_t pins = 0;
  for (SheetNetNode* node = sheet->firstNet->firstNode; node; node = node->next) pins += IsPinNode(node) ? 1 : 0;
  EXPECT_EQ(pins, 2);
  SheetComponent* r = sheet->firstComponent;
  EXPECT_GT(r->stored.position.v, 100);
  // The wire from the resistor to the IC's second pin still turns where the
  // junction was dragged: below the wire's first row (v 100), on the T's column.
  bool throughJunction = false;
  for (SheetNetNode* node = sheet->firstNet->firstNode; node; node = node->next)
    for (SheetWire* w : node->wireSlots)
      for (int16_t i = 0; w && i < w->vertexCount; ++i)
        throughJunction |= WireVertices(w)[i].v > 100 && WireVertices(w)[i].h == 297;
  EXPECT_TRUE(throughJunction);
  EXPECT_EQ(r->firstElement->head.points[0].h, r->firstElement->head.points[1].h);
  ASSERT_NE(sheet->firstBus, 0u);
  EXPECT_EQ(BusOf(sheet->firstBus)->segmentCount, 1);
  DisposeSheetRecord(sheet);
}

// A hand's click on the resistor's body at (103, 194), beside two lines
// where the grid of 9 rounds, drifts a pixel down, a pixel left, or a
// pixel left and two up, each across such a line: nothing moves, so the
// sheet closes without asking to save, the resistor where it was. On the
// former code each drift moved the resistor a grid step and the close asked.
TEST(CircuitEditorRun, AClickWhoseHandDriftsMovesNothingAndTheSheetClosesWithoutAsking) {
  ScratchFolder scratch;
  WriteUnwiredSheet(scratch, "Steady.SCM");
  // Content pixels: the drawing starts at (50, 34), one pixel per point.
  const std::string script = R"(expect-title 101 "Steady"
drag 101 244 137 244 138
drag 101 244 137 243 137
drag 101 244 137 243 135
close 101
expect-no-window 101
quit
)";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch, script, {"Steady.SCM"}, "ce");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
  // Closing keeps the window's place in the file; the drawing is as it was.
  SheetRecord* sheet = OpenSavedSheet(scratch, "Steady.SCM");
  ASSERT_NE(sheet, nullptr);
  ASSERT_NE(sheet->firstComponent, nullptr);
  EXPECT_EQ(sheet->firstComponent->stored.position.v, 100);
  EXPECT_EQ(sheet->firstComponent->stored.position.h, 200);
  DisposeSheetRecord(sheet);
}

// A wire drawn from the resistor "R1" to the IC and then selected alone:
// Edit offers Cut and Copy, which leave it in place (the clipboard carries no
// wire without the parts it joins). Then the resistor and the IC are copied
// and pasted with it, as new preferences have it: the copy of R1 is R2, the
// original keeps R1, and the IC, which has no designator, stays without.
TEST(CircuitEditorRun, APastedPartTakesADesignatorOfItsOwnAndALoneWireStays) {
  ScratchFolder scratch;
  WriteUnwiredSheet(scratch, "Paste.SCM", "R1");
  const std::string script = R"(expect-title 101 "Paste"
click 101 16 103
click 101 36 14
click 101 250 134
click 101 450 234
key 101 escape
click 101 450 184
expect-item 302 enabled
expect-item 303 enabled
choose 303
choose 302
expect-item 302 enabled
click 101 242 131
click 101 457 294 shift
choose 303
choose 304
command 204
quit
)";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch, script, {"Paste.SCM"}, "ce");
  ASSERT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
  SheetRecord* sheet = OpenSavedSheet(scratch, "Paste.SCM");
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet), "");
  std::vector<std::string> designators;
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next) {
    SheetText* t = FindComponentRefDesText(sheet->firstText, c->stored.componentId);
    designators.push_back(PoolStringOf(c->stored.symbolName, sheet->namePool) + " " +
                          (t ? SheetTextString(t, sheet->namePool) : "-"));
  }
  EXPECT_EQ(designators, (std::vector<std::string>{"RES R1", "IC -", "RES R2", "IC -"}));
  // The drawn wire and its pasted copy, each joining a resistor to an IC.
  ASSERT_EQ(CountNets(sheet), 2);
  for (SheetNet* net = sheet->firstNet; net; net = net->next) {
    int32_t pins = 0;
    for (SheetNetNode* node = net->firstNode; node; node = node->next) pins += IsPinNode(node) ? 1 : 0;
    EXPECT_EQ(pins, 2);
  }
  DisposeSheetRecord(sheet);
}

// The palette as a person uses it: the library's current symbol renamed by a
// double click on its name, a new symbol whose first Ctrl+S asks its name,
// and the net-name tool, whose click asks the name it then hangs on the
// resistor's pin as an arrow bridge.
TEST(CircuitEditorRun, ThePaletteRenamesTheSymbolAndTheNetNameToolNamesAPin) {
  ScratchFolder scratch;
  WriteUnwiredSheet(scratch, "Wires.SCM");
  ASSERT_TRUE(sheet_fixture::WriteTestLibrary(scratch.File("Parts.SLB"), {"RES", "GATE"}));
  // Content pixels: the palette's symbol name at (25, 180), its preview at
  // (25, 142), the second page's button at (16, 103) and its net-name tool at
  // (14, 80); the symbol editor's rectangle tool at (12, 50); both drawings
  // start at (50, 34), one pixel per point.
  const std::string script = R"(expect-title 101 "Wires"
file "Parts.SLB"
command 1302
expect-item-text 1501 "RES"
dialog 1008
  expect-text 4 "Rename symbol as:"
  expect-text 3 "RES"
  paste 3 "RESISTOR"
  hit 1
end
click 101 25 180 double
expect-item-text 1501 "RESISTOR"
click 101 25 142
choose 201
expect-front 102
click 102 12 50
drag 102 100 100 150 140
dialog 1008
  expect-text 4 "Save Symbol As:"
  paste 3 "AMP"
  hit 1
end
key 102 "S" ctrl
expect-title 102 "AMP"
expect-item-text 1503 "AMP"
select 101
click 101 16 103
dialog 1004
  expect-text 9 "Net Name"
  paste 3 "clk"
  toggle 10
  hit 1
end
click 101 14 80
click 101 250 134
command 204
quit
)";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch, script, {"Wires.SCM"}, "ce");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
  EXPECT_EQ(sheet_fixture::LibraryEntryNames(scratch.File("Parts.SLB")),
            (std::vector<std::string>{"RESISTOR", "GATE", "AMP"}));
  FSSpec spec{};
  FSMakeFSSpec(scratch.Path(), "Wires.SCM", &spec);
  SheetRecord* sheet = nullptr;
  ASSERT_EQ(OpenSchematicFile(&spec, 0, &sheet), noErr);
  ASSERT_EQ(CountNets(sheet), 1);
  SheetNet* net = sheet->firstNet;
  Str255 name;
  GetSheetNetName(net, sheet->namePool, name);
  EXPECT_EQ(PStrToString(name), "CLK");
  int32_t pins = 0, bridges = 0;
  for (SheetNetNode* node = net->firstNode; node; node = node->next) {
    if (!IsPinNode(node)) continue;
    ++pins;
    EXPECT_EQ(node->stored.position.v, 100);
    EXPECT_EQ(node->stored.position.h, 200);
    if (SheetWire* w = node->wireSlots[0]; w && (w->flags[0] & kWireBridge) && (w->flags[1] & kWireArrowBridge))
      ++bridges;
  }
  EXPECT_EQ(pins, 1);
  EXPECT_EQ(bridges, 1);
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet), "");
  DisposeSheetRecord(sheet);
}

// Free texts typed with the text tool: one committed by Escape and saved,
// one still being typed when the window closes, saved by the close's question.
TEST(CircuitEditorRun, TextsTypedWithTheTextToolAreSaved) {
  ScratchFolder scratch;
  WriteUnwiredSheet(scratch, "Notes.SCM");
  // Content pixels: the palette's first page button at (7, 103) and the
  // text tool beside the selection tool at (36, 14); the drawing starts at
  // (50, 34), one pixel per point.
  const std::string script = R"(expect-title 101 "Notes"
click 101 7 103
click 101 36 14
click 101 650 434
key 101 "G"
key 101 "A"
key 101 "I"
key 101 "N"
key 101 backspace
key 101 "N"
key 101 escape
command 204
click 101 36 14
click 101 350 434
key 101 "V"
key 101 "1"
dialog 1042
  hit 1
end
close 101
expect-no-window 101
quit
)";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch, script, {"Notes.SCM"}, "ce");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
  FSSpec spec{};
  FSMakeFSSpec(scratch.Path(), "Notes.SCM", &spec);
  SheetRecord* sheet = nullptr;
  ASSERT_EQ(OpenSchematicFile(&spec, 0, &sheet), noErr);
  std::vector<std::string> free;
  for (SheetText* t = sheet->firstText; t; t = t->next)
    if (t->stored.textKind == kTextLoose)
      free.push_back(SheetTextString(t, sheet->namePool) + "@" + std::to_string(t->stored.bounds.top) + "," +
                     std::to_string(t->stored.bounds.left));
  // Each at its click, (400, 600) and (400, 300), snapped to the 9-point grid.
  EXPECT_EQ(free, (std::vector<std::string>{"GAIN@396,603", "V1@396,297"}));
  DisposeSheetRecord(sheet);
}

TEST(CircuitEditorRun, HideShowTextShowsTheHiddenDesignatorsOfTheSheetAndSavesThem) {
  ScratchFolder scratch;
  WriteSheet(scratch, "Amp.SCM");
  const std::string script = R"(expect-item 553 enabled
dialog 1012
  expect-disabled 8
  expect-disabled 11
  toggle 2
  expect-enabled 11
  hit 11
end
choose 553
choose 204
quit
)";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch, script, {"Amp.SCM"}, "ce");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
  SheetRecord* sheet = OpenSavedSheet(scratch, "Amp.SCM");
  ASSERT_NE(sheet, nullptr);
  int designators = 0;
  for (const SheetText* t = sheet->firstText; t; t = t->next)
    if (t->stored.textKind == kTextRefDes && !(TextFlagsWord(t) & kTextFlagFree)) {
      ++designators;
      EXPECT_FALSE(TextFlagsWord(t) & kTextFlagHidden);  // the sheet's R1 was hidden
    }
  EXPECT_EQ(designators, 1);
  DisposeSheetRecord(sheet);
}

TEST(CircuitEditorRun, MakesAProjectOfTwoSheetsAndQuitsSavingTheSheetItChanged) {
  ScratchFolder scratch;
  WriteUnwiredSheet(scratch, "Wires.SCM");
  WriteSheet(scratch, "Amp.SCM");
  // The project window's first row lies 14 pixels down, below its header.
  const std::string script = R"(file "Board.SPR"
choose 401
expect-front 103
expect-title 103 "Board.SPR"
file "Wires.SCM" "Amp.SCM"
choose 408
click 103 60 21 double
expect-front 101
expect-title 101 "Wires"
expect-item-text 406 "Purge \"Wires\""
click 101 16 103
click 101 36 14
click 101 250 134
click 101 450 234
key 101 escape
dialog 1042
expect-text 5 "Save changes to \"Wires\" before quitting?"
hit 1
end
quit
)";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch, script, {}, "ce");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
  // The project lists both sheets; the changed sheet was saved with its wire.
  FSSpec project{};
  FSMakeFSSpec(scratch.Path(), "Board.SPR", &project);
  ASSERT_TRUE(OpenProject(&project, false));
  std::vector<std::string> names;
  for (int32_t s = 1; s <= ProjectSheetCount(); ++s) names.push_back(gProject.sheets[size_t(s)].name);
  CloseProjectState();
  EXPECT_EQ(names, (std::vector<std::string>{"Wires.SCM", "Amp.SCM"}));
  FSSpec spec{};
  FSMakeFSSpec(scratch.Path(), "Wires.SCM", &spec);
  SheetRecord* sheet = nullptr;
  ASSERT_EQ(OpenSchematicFile(&spec, 0, &sheet), noErr);
  EXPECT_GE(CountNets(sheet), 1);
  DisposeSheetRecord(sheet);
}

// Project > Add file... with a file of a name the project holds already
// says so, as Add Window does; the project keeps its one sheet.
TEST(CircuitEditorRun, AddFileWithANameInTheProjectSaysSo) {
  ScratchFolder scratch;
  WriteSheet(scratch, "Amp.SCM");
  const std::string script = R"(file "Board.SPR"
choose 401
file "Amp.SCM"
choose 408
expect-front 103
file "Amp.SCM"
choose 408
expect-message "There is already a file with that name in the project."
quit
)";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch, script, {}, "ce");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
  FSSpec project{};
  FSMakeFSSpec(scratch.Path(), "Board.SPR", &project);
  ASSERT_TRUE(OpenProject(&project, false));
  EXPECT_EQ(ProjectSheetCount(), 1);
  CloseProjectState();
}

// Runs the editor on the script with the arguments; it must end clean. Then
// opens the project Board.SPR the run left, in this process.
void RunCleanThenOpenBoardProject(const ScratchFolder& scratch, const std::string& script,
                                  const QStringList& arguments) {
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch, script, arguments, "ce");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
  FSSpec project{};
  FSMakeFSSpec(scratch.Path(), "Board.SPR", &project);
  EXPECT_TRUE(OpenProject(&project, false));
}

// The project window's File > Open (the dialog, or the sheet chosen in the
// list), Page Setup > Project and Edit > Project Settings, kept in the
// project file; then, with a sheet file moved away, the project opened from
// the command line asks for it by its name while it analyses its sheets.
TEST(CircuitEditorRun, TheProjectWindowsCommandsAndAMovedSheetAskedForByName) {
  ScratchFolder scratch;
  WriteSheet(scratch, "Amp.SCM");
  WriteSheet(scratch, "Filter.SCM");
  const std::string script = R"(file "Board.SPR"
choose 401
file "Amp.SCM" "Filter.SCM"
choose 408
expect-front 103
expect-item-text 202 "Open Schematic..."
file-cancel
choose 202
# the second row, below the header
click 103 60 36
expect-item-text 202 "Open \"Filter.SCM\""
choose 202
expect-front 101
expect-title 101 "Filter"
select 103
expect-item-text 231 "Project..."
page-setup
choose 231
expect-item-text 315 "Project Settings..."
dialog 1017
  expect-disabled 9
  paste 6 "pwr"
  hit 1
end
choose 315
# Filter took a drawing number of its own when it loaded
dialog 1042
  hit 3
end
quit
)";
  RunCleanThenOpenBoardProject(scratch, script, {});
  ASSERT_TRUE(gProject.open);
  EXPECT_EQ(PStrToString(gProject.documentPrefs), "PWR");
  int16_t scale = -1;
  Handle record = GetProjectPrintRecord(&scale);
  EXPECT_NE(record, Handle(0));
  if (record) DisposeHandle(record);
  CloseProjectState();

  std::filesystem::create_directory(scratch.File("moved"));
  std::filesystem::rename(scratch.File("Filter.SCM"), scratch.File("moved/Filter.SCM"));
  const std::string reopen = R"(file "moved/Filter.SCM" prompt "Please find \"Filter.SCM\""
expect-status "Analyzing Sheets..."
expect-front 103
expect-title 103 "Board.SPR"
quit
)";
  RunCleanThenOpenBoardProject(scratch, reopen, {"Board.SPR"});
  ASSERT_TRUE(gProject.open);
  ASSERT_EQ(ProjectSheetCount(), 2);
  EXPECT_EQ(gProject.sheets[2].folder, scratch.File("moved"));
  CloseProjectState();
}

// What the items do that shows nothing, in the state the audits leave each
// window in.
const std::vector<scripted_run::QuietItem> kQuietInTheSheet = {
    {204, "Save Schematic writes the sheet to its file, and with no changes nothing on screen changes"},
    {8000, "the Font menu's Arial is the font the sheet's texts have already"},
    {550, "Plain sets the style the sheet's texts have already"},
};
const std::vector<scripted_run::QuietItem> kQuietInTheProjectWindow = {
    {404, "Load all sheets loads the sheets not in memory, and the project's one sheet is open already"},
};
const std::vector<scripted_run::QuietItem> kQuietInTheLibraryView = {
    {306, "Select All selects the sheet's contents, which the library view covers"},
    {812, "Compress Database tidies the sheet's nets, which the library view covers"},
    {813, "Compress library writes the library without unused blocks, and its symbols stay as they are"},
    {404, "Load all sheets loads the sheets not in memory, and the project's one sheet is open already"},
    {8000, "the Font menu's Arial is the font the sheet's texts have already"},
    {550, "Plain sets the style the sheet's texts have already"},
};
const std::vector<scripted_run::QuietItem> kQuietInTheSymbolEditor = {
    {304, "Paste places what Cut or Copy kept, and the Cut and Copy before it had nothing selected"},
    {404, "Load all sheets loads the sheets not in memory, and the project's one sheet is open already"},
    {8000, "the Font menu's Arial is the font the symbol's texts have already"},
    {550, "Plain sets the style the symbol's texts have already"},
};
const std::vector<scripted_run::QuietItem> kQuietInTheTextWindow = {};

// A package reference file of one gate package, and a sheet holding a
// package of two gates (U1.A at content pixel (90, 74), U1.B beside it) and
// a part of a class not yet packaged (X1, at (350, 234)): the packaging
// items' states.
void WritePackagingFiles(const ScratchFolder& scratch) {
  const auto reference = package_fixture::PackageFileBytes({{"7400\tU\tDIP", {{7, "1\t1"}, {7, "1\t4"}}, {}}},
                                                           package_fixture::IndexForm::kCurrent);
  testing_platform::WriteWholeFile(scratch.File("parts.QPK"), reference.bytes);
  SheetRecord* sheet = NewSheetRecord();
  sheet_fixture::AddPackagedGates(sheet, 2, 0);
  SheetComponent* x = sheet_fixture::AddComponent(sheet, 3, Point{200, 300}, "7400");
  SetSheetComponentBounds(x, Rect{190, 288, 210, 312});
  x->stored.classId = 7;
  sheet_fixture::AddText(sheet, kTextRefDes, "X1", 3);
  FSSpec spec{};
  FSMakeFSSpec(scratch.Path(), "Gates.SCM", &spec);
  ASSERT_TRUE(SafeSaveSchematic(sheet, &spec, false));
  DisposeSheetRecord(sheet);
}

// The packaging items with a reference file open: one part selected, then
// two sections.
const std::string kPackagingStates = R"(file "Gates.SCM"
choose 202
expect-title 101 "Gates"
file "parts.QPK"
choose 801
expect-item 802 enabled
click 101 350 234
expect-item 803 enabled
expect-item 804 enabled
expect-item 807 enabled
click 101 90 74
click 101 122 74 shift
expect-item 805 enabled
# the clicks that picked Gates' parts moved none of them: the quit asks nothing
)";
const std::vector<scripted_run::QuietItem> kQuietWithNoWindow = {};

// The menu audits of the whole program: with a sheet, the project window,
// the library view, a symbol editor and the text window in front in turn,
// then with no window open, every item the menus show enabled is chosen
// (what it asks cancelled); none answers that it is not available in this
// version, and each shows what it did but the quiet ones above. Close,
// Close project and Exit are left out: they end the window audited.
TEST(CircuitEditorRun, EveryEnabledItemOfItsWindowsActs) {
  ScratchFolder scratch;
  WriteSheet(scratch, "Amp.SCM");
  ASSERT_TRUE(sheet_fixture::WriteTestLibrary(scratch.File("Parts.SLB"), {"RES", "GATE"}));
  WritePackagingFiles(scratch);
  using scripted_run::AuditMenusStep;
  const std::string script = "expect-title 101 \"Amp\"\n" + AuditMenusStep(101, {203, 208}, kQuietInTheSheet) +
                             R"(# a new sheet with a custom scale and a custom text size
choose 201
dialog 1041
  paste 3 "150"
  hit 1
end
choose 608
dialog 1041
  paste 3 "20"
  hit 1
end
choose 523
expect-item-text 607 "150% Custom"
expect-item-text 522 "20 point custom"
close 101
file "Board.SPR"
choose 401
file "Amp.SCM"
choose 408
expect-front 103
click 103 60 36
)" + AuditMenusStep(103, {203, 208, 403}, kQuietInTheProjectWindow) +
                             R"(file "Parts.SLB"
command 1302
select 101
# the palette's preview: the library view
click 101 25 142
expect-item-text 201 "New Library Symbol"
)" + AuditMenusStep(101, {203, 208, 403}, kQuietInTheLibraryView) +
                             R"(choose 201
expect-front 102
)" + AuditMenusStep(102, {203, 208, 403}, kQuietInTheSymbolEditor) +
                             R"(close 102
select 101
click 101 25 142
choose 554
expect-front 105
)" + AuditMenusStep(105, {203, 208, 403}, kQuietInTheTextWindow) +
                             R"(# the audit's Select All marked the text window changed: not saved
dialog 1042
  hit 3
end
close 105
select 103
choose 403
# the windows the audits made (New, the library's symbols)
close 0
close 0
close 0
close 0
close 0
expect-no-window 0
)" + AuditMenusStep(0, {201, 554, 208}, kQuietWithNoWindow) +
                             kPackagingStates + scripted_run::EveryItemEnabledStep() + "quit\n";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch, script, {"Amp.SCM"}, "ce");
  EXPECT_EQ(code, 0) << errors;
  // What the items asked was cancelled, as the audit does (and tells); no
  // step failed.
  EXPECT_EQ(errors.find("run.script:"), std::string::npos) << errors;
}

// The run ends at once, its sheet still open with a text being typed in it:
// what the program keeps until exit is given back without touching freed
// memory (the sheet itself, which the quit hook would close, is left).
TEST(CircuitEditorRun, AStepThatFailsEndsTheRunWithItsLine) {
  ScratchFolder scratch;
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch, R"(click 101 7 103
click 101 36 14
click 101 650 434
key 101 "G"
expect-title 101 "Untitled 2"
quit
)",
                                                       {}, "ce");
  EXPECT_EQ(code, 1) << errors;
  EXPECT_NE(errors.find("run.script:5: the window is titled \"Untitled 1\""), std::string::npos) << errors;
  EXPECT_EQ(errors.find("AddressSanitizer: heap-use-after-free"), std::string::npos) << errors;
}

// The sheet saved under the name in the scratch folder (and disposed).
void SaveDesignSheetAs(const ScratchFolder& scratch, design_test::DesignSheet* sheet, const char* name) {
  FSSpec spec{};
  FSMakeFSSpec(scratch.Path(), name, &spec);
  ASSERT_TRUE(SafeSaveSchematic(sheet->sheet, &spec, false));
  sheet->Dispose();
}

// Script lines: the run's first report chooses the board editor's format the
// program ships (in "Formats" beside it; both kinds are offered) and writes
// the net list to the file.
std::string FirstNetList(const char* file) {
  const std::string shipped =
      (std::filesystem::path(QUORL_CIRCUITEDITOR).parent_path() / "Formats" / "Board.FRM").string();
  EXPECT_TRUE(std::filesystem::exists(shipped)) << "shipped beside the program";
  return "file \"" + shipped + R"("
dialog 1036
  expect-text 5 " none selected"
  hit 3
  expect-text 5 "Board"
  pick 4 0
  hit 1
end
file ")" +
         file + "\"\nchoose 222\n";
}

// The net list and parts list the board editor imports, written by the
// program from a sheet with the format it ships (in "Formats" beside it),
// chosen in the Select Report Type dialog; the board editor's run imports the
// same files (tests/boardeditor, ListImportScriptTest), every part placed and
// every net joined.
TEST(CircuitEditorRun, WritesTheNetListAndPartsListOfASheetWithAChosenFormat) {
  ScratchFolder scratch;
  {
    design_test::DesignSheet sheet;
    SheetComponent* u1 = sheet.Part("U1", "74HC00", {1, 3, 7, 14});
    SheetComponent* u2 = sheet.Part("U2", "74HC04", {1, 7, 14});
    SheetComponent* r1 = sheet.Part("R1", "RESISTOR", {1, 2});
    sheet.Text(u1, kTextInterface, "SH{VDIP} PN{14} SP{300}", 0);
    sheet.Text(u2, kTextInterface, "SH{VSMDIP}", 0);
    sheet.Text(r1, kTextInterface, "SH{PADPR}", 0);
    sheet.Text(r1, kTextValue, "10K", 0);
    sheet.Net("VCC", {{u1, 14}, {u2, 14}}, true);
    sheet.Net("GND", {{u1, 7}, {u2, 7}}, true);
    sheet.Net("N3", {{u1, 1}, {r1, 1}, {u2, 1}});
    sheet.Net("N4", {{r1, 2}, {u1, 3}});
    SaveDesignSheetAs(scratch, &sheet, "DEMO.SCM");
  }
  const std::string script = R"(file "DEMO.SCM"
choose 202
expect-title 101 "DEMO"
)" + FirstNetList("DEMO.NET") +
                             R"(dialog 1036
  pick 4 1
  hit 1
end
file "DEMO.PRT"
choose 222
quit
)";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch, script, {}, "ce");
  ASSERT_EQ(code, 0) << errors;
  // The files the board editor's import test reads (tests/boardeditor).
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch.File("DEMO.NET")),
            testing_platform::ReadWholeFile(testing_platform::FixturePath("reports/DEMO.NET")));
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch.File("DEMO.PRT")),
            testing_platform::ReadWholeFile(testing_platform::FixturePath("reports/DEMO.PRT")));
}

// Two resistors wired pin to pin with the wire tool, as a new user wires
// them, and the net list written with the board editor's format: both nets
// arrive named (N:1, N:2), so every connection line names its net.
TEST(CircuitEditorRun, NetsWiredPinToPinReachTheNetListNamed) {
  ScratchFolder scratch;
  {
    design_test::DesignSheet sheet;
    // The prefix the preferences give a new sheet.
    StringToPStr("N:", sheet.sheet->stored.netNamePrefix);
    sheet.PartAt(Point{100, 200}, "R1", "RES", {1, 2});
    sheet.PartAt(Point{100, 400}, "R2", "RES", {1, 2});
    SaveDesignSheetAs(scratch, &sheet, "NETS.SCM");
  }
  // Opened from the command line, as in the wiring run above: the drawing
  // starts at content pixel (50, 34).
  const std::string script = R"(expect-title 101 "NETS"
click 101 16 103
click 101 36 14
click 101 250 144
click 101 450 144
click 101 250 154
click 101 450 154
)" + FirstNetList("NETS.NET") +
                             R"(command 204
quit
)";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch, script, {"NETS.SCM"}, "ce");
  ASSERT_EQ(code, 0) << errors;
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch.File("NETS.NET")),
            "NET LIST\tNETS.SCM\t1\t1\r\n"
            "N:1\tR1\t1\r\n"
            "\tR2\t1\r\n"
            "N:2\tR1\t2\r\n"
            "\tR2\t2\r\n"
            "/END.\r\n");
  // The saved sheet carries the same names.
  FSSpec spec{};
  FSMakeFSSpec(scratch.Path(), "NETS.SCM", &spec);
  SheetRecord* sheet = nullptr;
  ASSERT_EQ(OpenSchematicFile(&spec, 0, &sheet), noErr);
  std::vector<std::string> names;
  for (SheetNet* net = sheet->firstNet; net; net = net->next) {
    Str255 name;
    GetSheetNetName(net, sheet->namePool, name);
    names.push_back(PStrToString(name));
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"N:1", "N:2"}));
  DisposeSheetRecord(sheet);
}

// The saved sheet's parts as "designator symbol", in sheet order.
std::vector<std::string> SavedParts(const ScratchFolder& scratch, const char* name) {
  SheetRecord* sheet = OpenSavedSheet(scratch, name);
  if (!sheet) return {"unreadable"};
  std::vector<std::string> parts;
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next)
    parts.push_back(GetSheetComponentRefDes(c, sheet, false) + " " + GetSheetComponentSymbolName(c, sheet->namePool));
  DisposeSheetRecord(sheet);
  return parts;
}

// Edit > Replace Selection chosen from the menu: it waits for both a current
// library symbol and a selected part, then puts the library's current symbol
// (GATE, chosen in the Libs menu) in the place of each selected part, which
// keeps its designator. The item was never enabled before: nothing told the
// menus that the library had a current symbol.
TEST(CircuitEditorRun, ReplaceSelectionFromTheMenuPutsTheCurrentLibrarySymbolInThePlaceOfTheSelectedParts) {
  ScratchFolder scratch;
  {
    design_test::DesignSheet sheet;
    sheet.PartAt(Point{100, 200}, "R1", "RES", {1, 2});
    sheet.PartAt(Point{100, 400}, "U1", "IC", {1, 2});
    SaveDesignSheetAs(scratch, &sheet, "SWAP.SCM");
  }
  ASSERT_TRUE(sheet_fixture::WriteTestLibrary(scratch.File("Parts.SLB"), {"RES", "GATE"}));
  const std::string script = R"(expect-title 101 "SWAP"
expect-item 312 disabled
choose 306
# parts selected, no library open
expect-item 312 disabled
file "Parts.SLB"
command 1302
choose 1502
expect-item 312 enabled
choose 312
command 204
quit
)";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch, script, {"SWAP.SCM"}, "ce");
  ASSERT_EQ(code, 0) << errors;
  EXPECT_EQ(SavedParts(scratch, "SWAP.SCM"), (std::vector<std::string>{"R1 GATE", "U1 GATE"}));
}

// Utilities > Quick connect... chosen from the menu: off for a sheet without
// parts, on for one with them; the pin found by its label joins the named
// net, which the written net list then lists. The item was never enabled
// before: nothing told the menus that the sheet held parts. The first pin
// found, U3's, is refused (its stub would run across U4's free pin), and
// leaves the new name free: U1's Attach to it follows. The former code kept
// the net the refused Attach made, and refused U1's.
TEST(CircuitEditorRun, QuickConnectFromTheMenuJoinsTheFoundPinToTheNamedNet) {
  ScratchFolder scratch;
  {
    design_test::DesignSheet sheet;
    SheetComponent* u1 = sheet.PartAt(Point{100, 200}, "U1", "GATE", {1});
    SheetComponent* u2 = sheet.PartAt(Point{100, 400}, "U2", "GATE", {1});
    // U3's pin at (210, 200), its stub out right to (210, 228) across U4's pin at (210, 214).
    SheetComponent* u3 = sheet.PartAt(Point{200, 200}, "U3", "GATE", {1});
    sheet.PartAt(Point{200, 214}, "U4", "GATE", {1});
    sheet.PinText(u3, 1, "CLK", false);
    sheet.PinText(u1, 1, "CLK", false);
    sheet.PinText(u2, 1, "DATA", false);
    SaveDesignSheetAs(scratch, &sheet, "QC.SCM");
  }
  const std::string script = R"(expect-title 101 "QC"
choose 201
expect-title 101 "Untitled 1"
expect-item 811 disabled
close 101
expect-title 101 "QC"
expect-item 811 enabled
dialog 1007
  type 6 "CLK"
  type 7 "CLOCK"
  hit 1
  expect-text 9 "U3"
  hit 3
  expect-text 8 "** The stub would run across a pin, a junction or a wire it does not connect to **"
  hit 1
  expect-text 9 "U1"
  hit 3
  expect-text 8 ""
  hit 2
end
choose 811
)" + FirstNetList("QC.NET") +
                             R"(command 204
quit
)";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch, script, {"QC.SCM"}, "ce");
  ASSERT_EQ(code, 0) << errors;
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch.File("QC.NET")),
            "NET LIST\tQC.SCM\t1\t1\r\n"
            "CLOCK\tU1\t1\r\n"
            "/END.\r\n");
}

// Utilities > Quick connect... joins U1's CLK pin to CLOCK by a stub whose
// label names the net; then the label is clicked and Delete pressed: the
// label stays with its stub, and the sheet saved holds the stub labelled
// CLOCK (without its label the stub would no longer show what it joins,
// though the net list keeps U1 on CLOCK). The former code deleted the label
// and saved the stub without it.
TEST(CircuitEditorRun, AQuickConnectStubKeepsItsLabelThroughADeleteOfTheLabel) {
  ScratchFolder scratch;
  {
    design_test::DesignSheet sheet;
    SheetComponent* u1 = sheet.PartAt(Point{100, 200}, "U1", "GATE", {1});
    sheet.PinText(u1, 1, "CLK", false);
    // The body left of the pin (110, 200), whose stub runs right: a click on
    // the stub's label meets the label alone.
    SetSheetComponentBounds(u1, Rect{100, 150, 120, 195});
    SaveDesignSheetAs(scratch, &sheet, "STUB.SCM");
  }
  // Where the stub's label will stand: the attach done here on the saved
  // sheet, as the program will do it.
  auto labelOf = [](SheetRecord* sheet) -> const SheetText* {
    CurrentSheetFor current(sheet);
    for (SheetNet* net = sheet->firstNet; net; net = net->next)
      for (SheetWire* w : SheetNetWires(net))
        if (w->flags[0] & kWireBridge) return FindSheetWireLabelText(w);
    return nullptr;
  };
  Point onLabel{};
  {
    SheetRecord* sheet = OpenSavedSheet(scratch, "STUB.SCM");
    ASSERT_NE(sheet, nullptr);
    {
      CurrentSheetFor current(sheet);
      QuickConnectSearch search{sheet};
      ASSERT_TRUE(FindNextQuickConnectPin(&search, "CLK", false));
      SheetNet* net = QuickConnectNet(sheet, "CLOCK");
      ASSERT_NE(net, nullptr);
      ASSERT_TRUE(AttachQuickConnectPin(&search, net));
    }
    const SheetText* label = labelOf(sheet);
    ASSERT_NE(label, nullptr);
    const Rect r = label->stored.bounds;
    onLabel = Point{int16_t((r.top + r.bottom) / 2), int16_t((r.left + r.right) / 2)};
    DisposeSheetRecord(sheet);
  }
  // A sheet point shows at the content pixel (h + 50, v + 34) in the window's first view.
  const std::string script =
      "dialog 1007\n  type 6 \"CLK\"\n  type 7 \"CLOCK\"\n  hit 1\n  hit 3\n  hit 2\nend\n"
      "choose 811\nclick 101 " +
      std::to_string(onLabel.h + 50) + " " + std::to_string(onLabel.v + 34) + "\nkey 101 delete\ncommand 204\nquit\n";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch, script, {"STUB.SCM"}, "ce");
  ASSERT_EQ(code, 0) << errors;
  SheetRecord* saved = OpenSavedSheet(scratch, "STUB.SCM");
  ASSERT_NE(saved, nullptr);
  const SheetText* label = labelOf(saved);
  ASSERT_NE(label, nullptr) << "the stub was saved without its label";
  EXPECT_EQ(SheetTextString(label, saved->namePool), "CLOCK");
  DisposeSheetRecord(saved);
}

// A drawn pin with its label, and everything else of the symbol, selected
// with Select All, cut, pasted back and pasted once more (36 points on)
// before the symbol is saved: each paste brings the pins with their texts,
// the second numbered afresh.
TEST(CircuitEditorRun, CutsAndPastesASymbolsPinsWithTheirTexts) {
  ScratchFolder scratch;
  ASSERT_TRUE(sheet_fixture::WriteTestLibrary(scratch.File("Parts.SLB"), {"BASE"}));
  const std::string script = R"(file "Parts.SLB"
command 1302
click 101 25 136 double
expect-window 102 1
click 102 24 110
dialog 1001
  paste 4 "IN"
  hit 1
end
drag 102 140 151 158 151
expect-item 306 disabled
click 102 11 10
choose 306
choose 302
expect-item 302 disabled
expect-item 304 enabled
choose 304
expect-item 302 enabled
choose 304
choose 204
close 102
expect-no-window 102
quit
)";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch, script, {}, "ce");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
  FSSpec library{};
  FSMakeFSSpec(scratch.Path(), "Parts.SLB", &library);
  ASSERT_EQ(OpenSymbolLibrary(&library), noErr);
  LibrarySymbolRecord symbol{};
  ASSERT_EQ(ReadLibrarySymbol(gOpenSymbolLibrary, 1, &symbol), noErr);
  std::vector<int16_t> pins;
  for (const SheetElement* e = symbol.firstElement; e; e = e->next)
    if (e->head.kind == kElementNode) pins.push_back(SheetElementData(e)[kNodePinNumber]);
  EXPECT_EQ(pins.size(), 4u) << "its own pin and the drawn one, twice";
  std::vector<int16_t> labelled;
  for (const SheetText* t = symbol.firstText; t; t = t->next)
    if (SheetTextString(t, symbol.namePool) == "IN") labelled.push_back(t->stored.textKind);
  ASSERT_EQ(labelled.size(), 2u) << "the label came with each paste";
  EXPECT_NE(labelled[0], labelled[1]);
  for (int16_t owner : labelled)
    EXPECT_NE(std::find(pins.begin(), pins.end(), owner), pins.end()) << "owned by a pin there";
  DisposeLibrarySymbol(&symbol);
  CloseSymbolLibrary();
}

// A library symbol edited in its own window as a person does it: opened
// from the palette's preview, a rectangle, a pin and a row of five pins
// drawn, the rectangle picked on its top edge (an outline is hit only on its
// line) and reshaped by its top-left handle (undone and redone),
// saved into the library, then placed on the sheet with the symbol tool and wired from its
// pin. Content pixels of the symbol window: its tool column (rectangle at
// (12, 50), pin at (24, 110), pointer at (11, 10)) and its drawing from
// (50, 34), one pixel per point, on a grid of 9.
TEST(CircuitEditorRun, EditsASymbolSavesItIntoTheLibraryPlacesAndWiresIt) {
  ScratchFolder scratch;
  ASSERT_TRUE(sheet_fixture::WriteTestLibrary(scratch.File("Parts.SLB"), {"BASE"}));
  const std::string script = R"(file "Parts.SLB"
command 1302
click 101 25 136 double
expect-window 102 1
expect-title 102 "BASE"
click 102 12 50
drag 102 160 144 220 194
click 102 24 110
dialog 1001
  expect-text 3 "2"
  paste 4 "IN"
  hit 1
end
drag 102 140 151 158 151
drag 102 167 214 203 196 alt
click 102 11 10
click 102 190 142
drag 102 158 142 149 133
expect-item-text 301 "Undo Reshape"
choose 301
expect-item-text 301 "Redo Reshape"
choose 301
expect-item-text 204 "Save Symbol"
choose 204
close 102
expect-no-window 102
# the symbol tool places it; the wire tool starts at its pin
click 101 14 58
click 101 350 250
click 101 16 103
click 101 14 14
click 101 347 250
click 101 347 340
key 101 escape
file "Out.SCM"
choose 205
quit
)";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch, script, {}, "ce");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
  // The library's symbol: its own pin and six drawn, its rectangle and the
  // drawn one, 108..171 by 108..162 before its top left went to (99, 99).
  FSSpec library{};
  FSMakeFSSpec(scratch.Path(), "Parts.SLB", &library);
  ASSERT_EQ(OpenSymbolLibrary(&library), noErr);
  ASSERT_EQ(gOpenSymbolLibrary.entries.size(), 1u);
  LibrarySymbolRecord symbol{};
  ASSERT_EQ(ReadLibrarySymbol(gOpenSymbolLibrary, 1, &symbol), noErr);
  int32_t pins = 0;
  bool reshaped = false;
  for (const SheetElement* e = symbol.firstElement; e; e = e->next) {
    pins += e->head.kind == kElementNode;
    reshaped |= e->head.kind == kElementRect && e->head.points[1].h - e->head.points[0].h == 171 - 99 &&
                e->head.points[1].v - e->head.points[0].v == 162 - 99;
  }
  EXPECT_EQ(pins, 7);
  EXPECT_TRUE(reshaped);
  std::vector<std::string> texts;
  for (const SheetText* t = symbol.firstText; t; t = t->next) texts.push_back(SheetTextString(t, symbol.namePool));
  EXPECT_NE(std::find(texts.begin(), texts.end(), "IN"), texts.end()) << "the drawn pin's label";
  DisposeLibrarySymbol(&symbol);
  CloseSymbolLibrary();
  // The sheet: the component with its seven pins, one of them on a net.
  FSSpec spec{};
  FSMakeFSSpec(scratch.Path(), "Out.SCM", &spec);
  SheetRecord* sheet = nullptr;
  ASSERT_EQ(OpenSchematicFile(&spec, 0, &sheet), noErr);
  ASSERT_NE(sheet->firstComponent, nullptr);
  int32_t placedPins = 0;
  for (const SheetElement* e = sheet->firstComponent->firstElement; e; e = e->next)
    placedPins += e->head.kind == kElementNode;
  EXPECT_EQ(placedPins, 7);
  int32_t wiredPins = 0;
  for (SheetNet* net = sheet->firstNet; net; net = net->next)
    for (SheetNetNode* node = net->firstNode; node; node = node->next) wiredPins += IsPinNode(node) ? 1 : 0;
  EXPECT_EQ(wiredPins, 1);
  DisposeSheetRecord(sheet);
}

// A sheet the ECO exchange accepts, saved under the name.
void WriteEcoSheet(const ScratchFolder& scratch, const char* name, const char* first, const char* second,
                   const char* net) {
  FSSpec spec{};
  FSMakeFSSpec(scratch.Path(), name, &spec);
  ASSERT_TRUE(design_test::SaveTwoResistorSheet(spec, first, second, net));
}

// The project of two sheets exported as an ECO file and imported back: the
// ECO log shows in front.
constexpr const char kEcoRoundTrip[] = R"(file "Board.SPR"
choose 401
file "In.SCM" "Out.SCM"
choose 408
expect-front 103
file "Board.ECO"
choose 221
expect-file "Board.ECO"
expect-no-window 104
file "Board.ECO"
dialog 1038
expect-value 4 1
expect-value 5 1
hit 1
end
dialog 303
hit 1
end
choose 210
expect-front 104
expect-title 104 "Board.LOG"
)";

TEST(CircuitEditorRun, ExportsAProjectAsEcoAndAnUnchangedImportNeedsNoChanges) {
  ScratchFolder scratch;
  WriteEcoSheet(scratch, "In.SCM", "R1", "R2", "IN");
  WriteEcoSheet(scratch, "Out.SCM", "R3", "R4", "OUT");
  const std::string script = std::string(kEcoRoundTrip) + R"(expect-no-file "ZQ_ECOBK.001"
expect-no-file "ZQ_ECOBK.002"
file "Import.TXT"
choose 205
quit
)";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch, script, {}, "ce");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");

  // The file read with the ECO reader the board editor uses.
  FSSpec spec{};
  FSMakeFSSpec(scratch.Path(), "Board.ECO", &spec);
  EcoContext state{};
  ASSERT_EQ(ReadEcoFile(&spec, &state, false), noErr);
  EXPECT_EQ(EcoPoolText(&state, state.sourceName), "Board");
  EXPECT_EQ(state.sourceKind, kEcoSourceSchematic);
  const std::vector<std::string> parts = design_test::EcoStateParts(state);
  DisposeEcoContext(&state);
  EXPECT_EQ(parts, (std::vector<std::string>{"R1 IN:1", "R2 IN:2", "R3 OUT:1", "R4 OUT:2"}));
  const std::string log = testing_platform::ReadWholeFile(scratch.File("Import.TXT"));
  EXPECT_NE(log.find("No changes necessary!\r\n\r\nDone.\r\n"), std::string::npos) << log;
}

// The import's record of its backups cannot be written (a link stands under
// its name): the message names that file and says it is the import's, not
// the ECO file, and the import stops with every sheet as it was.
TEST(CircuitEditorRun, AnEcoImportWhoseBackupRecordCannotBeWrittenNamesIt) {
  ScratchFolder scratch;
  WriteEcoSheet(scratch, "In.SCM", "R1", "R2", "IN");
  WriteEcoSheet(scratch, "Out.SCM", "R3", "R4", "OUT");
  const std::string in = testing_platform::ReadWholeFile(scratch.File("In.SCM"));
  ASSERT_EQ(::symlink(scratch.File("elsewhere").c_str(), scratch.File("ZQ_ECOBK.Board.SPR").c_str()), 0);
  const std::string script =
      std::string(kEcoRoundTrip) + R"(expect-message "ZQ_ECOBK.Board.SPR\" could not be written. "
expect-message "It is the ECO import's record of its backups."
expect-no-file "ZQ_ECOBK.001"
expect-no-file "elsewhere"
# the log is not kept
dialog 1042
  hit 3
end
quit
)";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch, script, {}, "ce");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch.File("In.SCM")), in);
}

// The ECO log's window audited as the other windows are (see
// EveryEnabledItemOfItsWindowsActs): each of its enabled items shows what it
// did.
TEST(CircuitEditorRun, EveryEnabledItemOfTheEcoLogActs) {
  ScratchFolder scratch;
  WriteEcoSheet(scratch, "In.SCM", "R1", "R2", "IN");
  WriteEcoSheet(scratch, "Out.SCM", "R3", "R4", "OUT");
  const std::string script = kEcoRoundTrip + scripted_run::AuditMenusStep(104, {203, 208, 403}) +
                             "# what the audit changed is not saved\ndialog 1042\n  hit 3\nend\nquit\n";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch, script, {}, "ce");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors.find("run.script:"), std::string::npos) << errors;
}

// Out.SCM opened on its own, its line width changed, and saved.
void SaveOutChanged(const ScratchFolder& scratch) {
  FSSpec out{};
  FSMakeFSSpec(scratch.Path(), "Out.SCM", &out);
  SheetRecord* changed = nullptr;
  ASSERT_EQ(OpenSchematicFile(&out, 0, &changed), noErr);
  changed->stored.lineWidth = uint16_t(changed->stored.lineWidth + 1);
  ASSERT_TRUE(SafeSaveSchematic(changed, &out, false));
  DisposeSheetRecord(changed);
}

// What an import killed between the saves of the project's two sheets left:
// Out.SCM changed (the import's save noted in its record), its copy from
// before beside it, the import's record naming the copy and the temporary
// file of a save cut short. Out.SCM's bytes before the import come back.
std::string LeaveEcoImportCutShort(const ScratchFolder& scratch) {
  WriteEcoSheet(scratch, "In.SCM", "R1", "R2", "IN");
  WriteEcoSheet(scratch, "Out.SCM", "R3", "R4", "OUT");
  FSSpec project{};
  FSMakeFSSpec(scratch.Path(), "Board.SPR", &project);
  EXPECT_TRUE(CreateProject(&project));
  for (const char* name : {"In.SCM", "Out.SCM"}) {
    FSSpec sheet{};
    FSMakeFSSpec(scratch.Path(), name, &sheet);
    int32_t s = 0;
    EXPECT_EQ(AddSheetToProject(&sheet, nullptr, &s), noErr);
  }
  EXPECT_EQ(UpdateProjectFile(), noErr);
  CloseProject();
  const std::string before = testing_platform::ReadWholeFile(scratch.File("Out.SCM"));
  testing_platform::WriteWholeFile(scratch.File("ZQ_ECOBK.002"), before);
  EcoJournal record{EcoJournalStage::kReady, {EcoJournalCopy{2, "ZQ_ECOBK.002"}}, {EcoJournalSave{2}}};
  FSSpec copy{};
  FSMakeFSSpec(scratch.Path(), "ZQ_ECOBK.002", &copy);
  EXPECT_EQ(EcoFileDigest(copy, &record.copies[0].size, &record.copies[0].digest), noErr);
  testing_platform::WriteWholeFile(scratch.File(".In.SCM.0badf00d.tmp"), "a save cut short");
  SaveOutChanged(scratch);
  EXPECT_NE(testing_platform::ReadWholeFile(scratch.File("Out.SCM")), before);
  // The import noted its save before it took the sheet's name.
  FSSpec out{};
  FSMakeFSSpec(scratch.Path(), "Out.SCM", &out);
  EXPECT_EQ(EcoFileDigest(out, &record.saves[0].size, &record.saves[0].digest), noErr);
  EXPECT_EQ(WriteEcoJournal(EcoJournalSpec(project), record), noErr);
  return before;
}

// The script's answer to what the cut left: Restore.
std::string RestoreAnswered() {
  return std::string("dialog 303\n  expect-text 3 \"") + kEcoLeftBackupsQuestion + "\"\n  hit 1\nend\n";
}

// The project opened from the command line says what the cut left, and
// Restore puts the sheet back; the copy, the record and the temporary file go.
TEST(CircuitEditorRun, OpeningAProjectOffersToRestoreTheSheetsOfAnEcoImportCutShort) {
  ScratchFolder scratch;
  const std::string before = LeaveEcoImportCutShort(scratch);
  ASSERT_FALSE(testing::Test::HasFailure());
  const std::string script = RestoreAnswered() + R"(expect-front 103
expect-no-file "ZQ_ECOBK.002"
expect-no-file "ZQ_ECOBK.Board.SPR"
expect-no-file ".In.SCM.0badf00d.tmp"
quit
)";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch, script, {"Board.SPR"}, "ce");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch.File("Out.SCM")), before);
}

// After the cut the person opened Out.SCM on its own, changed and saved it:
// Restore keeps that save and says so, naming the sheet and its copy from
// before the import, which is kept too.
TEST(CircuitEditorRun, RestoringAnEcoImportCutShortKeepsASheetSavedSince) {
  ScratchFolder scratch;
  const std::string before = LeaveEcoImportCutShort(scratch);
  ASSERT_FALSE(testing::Test::HasFailure());
  SaveOutChanged(scratch);
  const std::string edited = testing_platform::ReadWholeFile(scratch.File("Out.SCM"));
  const std::string script = RestoreAnswered() + R"(expect-message "Kept )" + scratch.File("Out.SCM") +
                             R"( as it was saved after the ECO import. Its copy from before the import is kept as )" +
                             scratch.File("ZQ_ECOBK.002") + R"(."
expect-front 103
expect-file "ZQ_ECOBK.002"
expect-no-file "ZQ_ECOBK.Board.SPR"
quit
)";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch, script, {"Board.SPR"}, "ce");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch.File("Out.SCM")), edited);
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch.File("ZQ_ECOBK.002")), before);
}

// The import's record left by the cut is itself cut short (in the name of
// its copy): opening the project says so, naming the record and the copy
// kept, and asks nothing; the record, the copy and the changed sheet stay.
TEST(CircuitEditorRun, OpeningAProjectWhoseEcoImportRecordDoesNotReadSaysSoAndKeepsTheCopies) {
  ScratchFolder scratch;
  const std::string before = LeaveEcoImportCutShort(scratch);
  ASSERT_FALSE(testing::Test::HasFailure());
  const std::string record = testing_platform::ReadWholeFile(scratch.File("ZQ_ECOBK.Board.SPR"));
  testing_platform::WriteWholeFile(scratch.File("ZQ_ECOBK.Board.SPR"),
                                   record.substr(0, record.find("ZQ_ECOBK.002") + 4));
  const std::string changed = testing_platform::ReadWholeFile(scratch.File("Out.SCM"));
  const std::string script = R"(expect-message "its record \")" + scratch.File("ZQ_ECOBK.Board.SPR") +
                             R"(\" cannot be read. It is damaged or cut short."
expect-message "kept as )" + scratch.File("ZQ_ECOBK.002") +
                             R"(: put them back by hand."
expect-front 103
expect-file "ZQ_ECOBK.002"
expect-file "ZQ_ECOBK.Board.SPR"
quit
)";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch, script, {"Board.SPR"}, "ce");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch.File("Out.SCM")), changed);
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch.File("ZQ_ECOBK.002")), before);
}

// The project of the round trip through the board editor (tests/boardeditor,
// EcoScriptTest): In.SCM holds R1 and R2 on the nets IN and MID, Out.SCM R3
// and R4 on OUT and RET; every part is a pad pair on the board ("SH{PADPR}").
// The sheets' drawing numbers, which the ECO file's pin keys carry, are fixed
// (a new sheet takes one from the clock).
void WriteRoundTripProject(const ScratchFolder& scratch) {
  const struct {
    const char* file;
    uint32_t drawingNumber;
    const char* parts[2];
    const char* nets[2];
  } sheets[] = {{"In.SCM", 1001, {"R1", "R2"}, {"IN", "MID"}}, {"Out.SCM", 1002, {"R3", "R4"}, {"OUT", "RET"}}};
  for (const auto& s : sheets) {
    design_test::DesignSheet sheet;
    sheet.sheet->stored.drawingNumber = s.drawingNumber;
    SheetComponent* a = sheet.Part(s.parts[0], "RES", {1, 2});
    SheetComponent* b = sheet.Part(s.parts[1], "RES", {1, 2});
    sheet.Text(a, kTextInterface, "SH{PADPR}", 0);
    sheet.Text(b, kTextInterface, "SH{PADPR}", 0);
    sheet.Net(s.nets[0], {{a, 1}, {b, 1}});
    sheet.Net(s.nets[1], {{a, 2}, {b, 2}});
    FSSpec spec{};
    FSMakeFSSpec(scratch.Path(), s.file, &spec);
    ASSERT_TRUE(SafeSaveSchematic(sheet.sheet, &spec, false));
    sheet.Dispose();
  }
}

// The script lines that make the project Board.SPR of In.SCM and Out.SCM.
constexpr const char* kRoundTripProjectScript = R"(file "Board.SPR"
choose 401
file "In.SCM" "Out.SCM"
choose 408
expect-front 103
)";

// The first leg of the round trip: the project's ECO file is the one the
// board editor's run imports (tests/fixtures/eco/PROJECT.ECO).
TEST(CircuitEditorRun, ExportsTheRoundTripProjectAsTheBoardEditorsEcoFixture) {
  ScratchFolder scratch;
  WriteRoundTripProject(scratch);
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch,
                                                       std::string(kRoundTripProjectScript) +
                                                           "file \"PROJECT.ECO\"\n"
                                                           "choose 221\n"
                                                           "expect-file \"PROJECT.ECO\"\n"
                                                           "quit\n",
                                                       {}, "ce");
  ASSERT_EQ(code, 0) << errors;
  EXPECT_EQ(eco_bytes::WithoutTime(testing_platform::ReadWholeFile(scratch.File("PROJECT.ECO"))),
            testing_platform::ReadWholeFile(testing_platform::FixturePath("eco/PROJECT.ECO")));
}

// The parts of an ECO file with their connections, sorted.
std::vector<std::string> RoundTripEcoParts(const ScratchFolder& scratch, const char* name) {
  FSSpec spec{};
  FSMakeFSSpec(scratch.Path(), name, &spec);
  EcoContext state{};
  if (ReadEcoFile(&spec, &state, false) != noErr) return {"unreadable"};
  std::vector<std::string> parts = design_test::EcoStateParts(state);
  DisposeEcoContext(&state);
  return parts;
}

// The lines of a saved ECO log after "Comparing design states..." up to
// "Done.".
std::vector<std::string> RoundTripLogBody(const std::string& log) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < log.size()) {
    const size_t end = log.find("\r\n", at);
    lines.push_back(log.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 2;
  }
  const auto compared = std::find(lines.begin(), lines.end(), "Comparing design states...");
  const auto done = std::find(lines.begin(), lines.end(), "Done.");
  if (compared == lines.end() || done == lines.end() || done < compared) return lines;
  return std::vector<std::string>(compared + 1, done + 1);
}

// The last leg of the round trip: the board editor's export after a part was
// relabelled and a net renamed there (tests/fixtures/eco/BOARD.ECO, written by
// tests/boardeditor EcoScriptTest) imported into the project that made
// PROJECT.ECO. The project's own file back says no change is needed; the
// preview lists exactly the relabel and the rename; the import applies them
// to the sheet files, and the project then exports as the board's state.
TEST(CircuitEditorRun, ImportsTheBoardsChangedEcoFixtureIntoTheProjectWithPreview) {
  ScratchFolder scratch;
  WriteRoundTripProject(scratch);
  for (const char* name : {"PROJECT.ECO", "BOARD.ECO"})
    testing_platform::WriteWholeFile(
        scratch.File(name), testing_platform::ReadWholeFile(testing_platform::FixturePath(std::string("eco/") + name)));
  const std::string in = testing_platform::ReadWholeFile(scratch.File("In.SCM"));
  const std::string out = testing_platform::ReadWholeFile(scratch.File("Out.SCM"));
  const std::string script = std::string(kRoundTripProjectScript) + R"(# the project's own file back
file "PROJECT.ECO"
dialog 1038
  hit 1
end
dialog 303
  hit 1
end
choose 210
file "Same.TXT"
choose 205
expect-no-file "ZQ_ECOBK.001"
# the board's changes, previewed
select 103
file "BOARD.ECO"
dialog 1038
  hit 3
end
choose 210
file "Preview.TXT"
choose 205
# and imported
select 103
file "BOARD.ECO"
dialog 1038
  expect-value 4 1
  expect-value 5 1
  hit 1
end
dialog 303
  hit 1
end
choose 210
file "Import.TXT"
choose 205
expect-no-file "ZQ_ECOBK.001"
expect-no-file "ZQ_ECOBK.002"
select 103
file "AGAIN.ECO"
choose 221
expect-file "AGAIN.ECO"
quit
)";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch, script, {}, "ce");
  ASSERT_EQ(code, 0) << errors;

  EXPECT_EQ(RoundTripLogBody(testing_platform::ReadWholeFile(scratch.File("Same.TXT"))),
            (std::vector<std::string>{"Creating Backup Files...", "Processing sheet 1", "", "No changes necessary!", "",
                                      "Done."}))
      << testing_platform::ReadWholeFile(scratch.File("Same.TXT"));
  EXPECT_EQ(
      RoundTripLogBody(testing_platform::ReadWholeFile(scratch.File("Preview.TXT"))),
      (std::vector<std::string>{"", "Components to be Relabeled:", "    R2                  -->  R9", "",
                                "Nets to be Renamed:", "    OUT                 -->  OUTPUT", "", "", "", "Done."}))
      << testing_platform::ReadWholeFile(scratch.File("Preview.TXT"));
  // The import says what it changed on each sheet, as the preview listed it.
  const std::string imported = testing_platform::ReadWholeFile(scratch.File("Import.TXT"));
  EXPECT_EQ(RoundTripLogBody(imported),
            (std::vector<std::string>{"Creating Backup Files...", "Processing sheet 1",
                                      "Components Relabeled:", "    R2                  -->  R9", "",
                                      "Processing sheet 2", "Nets Renamed:", "    OUT                 -->  OUTPUT", "",
                                      "", "ECO completed successfully!", "", "Done."}))
      << imported;

  // The sheet files: R2 is R9 on In.SCM, OUT is OUTPUT on Out.SCM, and
  // nothing else changed in the parts or nets.
  std::vector<std::string> seen;
  for (const char* name : {"In.SCM", "Out.SCM"}) {
    FSSpec spec{};
    FSMakeFSSpec(scratch.Path(), name, &spec);
    SheetRecord* sheet = nullptr;
    ASSERT_EQ(OpenSchematicFile(&spec, 0, &sheet), noErr) << name;
    std::string line = name;
    for (const SheetComponent* c = sheet->firstComponent; c; c = c->next)
      line += " " + GetSheetComponentRefDes(c, sheet, false);
    for (SheetNet* net = sheet->firstNet; net; net = net->next) {
      Str255 netName;
      GetSheetNetName(net, sheet->namePool, netName);
      line += " " + PStrToString(netName);
    }
    seen.push_back(line);
    DisposeSheetRecord(sheet);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"In.SCM R1 R9 IN MID", "Out.SCM R3 R4 OUTPUT RET"}));
  EXPECT_NE(testing_platform::ReadWholeFile(scratch.File("In.SCM")), in);
  EXPECT_NE(testing_platform::ReadWholeFile(scratch.File("Out.SCM")), out);
  EXPECT_EQ(RoundTripEcoParts(scratch, "AGAIN.ECO"), RoundTripEcoParts(scratch, "BOARD.ECO"));
  EXPECT_EQ(RoundTripEcoParts(scratch, "BOARD.ECO"),
            (std::vector<std::string>{"R1 IN:1 MID:2", "R3 OUTPUT:1 RET:2", "R4 OUTPUT:1 RET:2", "R9 IN:1 MID:2"}));
}

}  // namespace
