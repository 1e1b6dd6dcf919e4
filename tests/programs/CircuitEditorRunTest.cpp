// Whole runs of the schematic editor under scripts: it starts with an
// untitled sheet (or the sheets of its command line), opens a sheet through
// File > Open, shows its menus for the sheet in front, says which commands are
// not available yet, and quits, with its preferences only in the user's
// configuration folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/testing/Testing.h"
#include "schematic/database/files/SheetDocuments.h"
#include "tests/schematic/support/DesignSheets.h"
#include "tests/schematic/support/SheetFixtures.h"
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
# a command whose code is still to come says so in a message box
choose 401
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
  auto [code, errors] = scripted_run::RunProgramScript(
      QUORL_CIRCUITEDITOR, scratch, script, {"Filter.SCM", "-p", "Parts.SLB"}, "ce");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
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

TEST(CircuitEditorRun, AStepThatFailsEndsTheRunWithItsLine) {
  ScratchFolder scratch;
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch,
                                                       "expect-title 101 \"Untitled 2\"\nquit\n",
                                                       {}, "ce");
  EXPECT_EQ(code, 1);
  EXPECT_NE(errors.find("run.script:1: the window is titled \"Untitled 1\""), std::string::npos)
      << errors;
}

// The net list and parts list the board editor imports, written by the
// program from a sheet with a format chosen in the Select Report Type dialog;
// the board editor's run imports the same files (tests/boardeditor,
// ListImportScriptTest), every part placed and every net joined.
TEST(CircuitEditorRun, WritesTheNetListAndPartsListOfASheetWithAChosenFormat) {
  ScratchFolder scratch;
  {
    design_test::DesignSheet sheet;
    SheetComponent* u1 = sheet.Part("U1", "74HC00", {1, 3, 7, 14});
    SheetComponent* u2 = sheet.Part("U2", "74HC04", {1, 7, 14});
    SheetComponent* r1 = sheet.Part("R1", "RESISTOR", {1, 2});
    sheet.Text(u1, kTextInterface, "SH{VDIP}", 0);
    sheet.Text(u2, kTextInterface, "SH{VSMDIP}", 0);
    sheet.Text(r1, kTextInterface, "SH{PADPR}", 0);
    sheet.Text(r1, kTextValue, "10K", 0);
    sheet.Net("VCC", {{u1, 14}, {u2, 14}}, true);
    sheet.Net("GND", {{u1, 7}, {u2, 7}}, true);
    sheet.Net("N3", {{u1, 1}, {r1, 1}, {u2, 1}});
    sheet.Net("N4", {{r1, 2}, {u1, 3}});
    FSSpec spec{};
    FSMakeFSSpec(scratch.Path(), "DEMO.SCM", &spec);
    ASSERT_TRUE(SafeSaveSchematic(sheet.sheet, &spec, false));
    sheet.Dispose();
  }
  testing_platform::WriteWholeFile(scratch.File("BOARD.FRM"),
                                   testing_platform::ReadWholeFile(testing_platform::FixturePath("reports/BOARD.FRM")));
  const std::string script = R"(file "DEMO.SCM"
choose 202
expect-title 101 "DEMO"
# the first report chooses the format: both kinds are offered
file "BOARD.FRM"
dialog 1036
  hit 3
  pick 4 0
  hit 1
end
file "DEMO.NET"
choose 222
dialog 1036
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

}  // namespace
