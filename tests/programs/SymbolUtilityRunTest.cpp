// Whole runs of the symbol-library utility under scripts: its start (the
// About box when no document is handed over), the menu rules with nothing in
// front, documents it leaves alone, and a clean quit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/Testing.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "tests/schematic/support/SheetFixtures.h"
#include "tests/support/ScriptedRun.h"
#include "tests/symbolutility/updaters/OldLibraryFixtures.h"
#include "tests/symbolutility/updaters/OldSheetFixtures.h"

namespace {

using testing_platform::ScratchFolder;
using testing_platform::WriteWholeFile;

// The names of a library's entries in directory order, as the editor reads them.
std::vector<std::string> UtilityRunLibraryNames(const std::string& path) {
  std::vector<std::string> names;
  FSSpec spec{};
  PlbHeader header{};
  std::vector<SymbolLibraryEntry> entries;
  if (FSMakeFSSpecFromPath(path, &spec) != noErr || ReadSymbolLibraryFile(&spec, &header, &entries) != noErr) {
    ADD_FAILURE() << path << " does not read as a symbol library";
    return names;
  }
  for (const SymbolLibraryEntry& e : entries)
    names.push_back(std::string(reinterpret_cast<const char*>(e.stored.name + 1), e.stored.name[0]));
  return names;
}

TEST(SymbolUtilityRun, StartsWithTheAboutBoxAndQuits) {
  ScratchFolder scratch;
  const std::string script = R"(# started without documents: the About box
dialog 1040
  expect-text 2 "symbolutility Utility"
  expect-text 3 "Version 3.8.10  for Windows"
  hit 1
end
idle
# nothing in front: every File command and Exit, no Edit command
expect-item 250 enabled
expect-item 251 enabled
expect-item 252 enabled
expect-item 253 enabled
expect-item 254 enabled
expect-item 255 enabled
expect-item 208 enabled
expect-item 301 disabled
expect-item 302 disabled
expect-item 305 disabled
expect-item-text 252 "Convert ASCII to Library..."
# a cancelled file dialog does nothing
file-cancel
choose 253
quit
)";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_SYMBOLUTILITY, scratch, script, {}, "su");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
}

TEST(SymbolUtilityRun, LeavesAProjectHandedOverAlone) {
  ScratchFolder scratch;
  WriteWholeFile(scratch.File("design.SPR"), "not looked at");
  auto [code, errors] =
      scripted_run::RunProgramScript(QUORL_SYMBOLUTILITY, scratch, "expect-no-window 0\nquit\n", {"design.SPR"}, "su");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
}

TEST(SymbolUtilityRun, ReportsPrintingAsUnsupported) {
  ScratchFolder scratch;
  WriteWholeFile(scratch.File("old.SCM"), "x");
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_SYMBOLUTILITY, scratch, "quit\n", {"-p", "old.SCM"}, "su");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
}

TEST(SymbolUtilityRun, UpdatesAnOldLibraryHandedOver) {
  ScratchFolder scratch;
  const std::vector<uint8_t> old = old_library::LibraryBytes(
      848, {old_library::TwoPinItem("NAND", 12, false), old_library::TwoPinItem("OR", 13, false)});
  const std::string oldBytes(old.begin(), old.end());
  WriteWholeFile(scratch.File("Parts.SLB"), oldBytes);
  const std::string script = R"(# the name offered for the new library is taken
file "Parts.v36.SLB"
idle
expect-file "Parts.v36.SLB"
quit
)";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_SYMBOLUTILITY, scratch, script, {"Parts.SLB"}, "su");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch.File("Parts.SLB")), oldBytes);
  // A library of today: version 864 and two items, in this machine's order.
  const std::string updated = testing_platform::ReadWholeFile(scratch.File("Parts.v36.SLB"));
  ASSERT_GT(updated.size(), 7714u);
  EXPECT_EQ(uint8_t(updated[0]) | uint8_t(updated[1]) << 8, 864);
  EXPECT_EQ(uint8_t(updated[16]) | uint8_t(updated[17]) << 8, 2);
}

TEST(SymbolUtilityRun, UpdatesAnOldSheetHandedOver) {
  ScratchFolder scratch;
  const std::vector<uint8_t> old = old_sheet::SheetBytes(old_sheet::SmallSheet(848));
  const std::string oldBytes(old.begin(), old.end());
  WriteWholeFile(scratch.File("Board.SCM"), oldBytes);
  const std::string script = R"(# the name offered for the new sheet is taken
file "Board.v36.SCM"
idle
expect-file "Board.v36.SCM"
quit
)";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_SYMBOLUTILITY, scratch, script, {"Board.SCM"}, "su");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch.File("Board.SCM")), oldBytes);
  // A sheet of today: the stored part after the file tag says version 864.
  const std::string updated = testing_platform::ReadWholeFile(scratch.File("Board.v36.SCM"));
  ASSERT_GT(updated.size(), 1024u);
  EXPECT_EQ(uint8_t(updated[32 + 22]) | uint8_t(updated[32 + 23]) << 8, 864);
}

TEST(SymbolUtilityRun, SortsALibraryHandedOverAndSavesItWhenQuitting) {
  ScratchFolder scratch;
  ASSERT_TRUE(sheet_fixture::WriteTestLibrary(scratch.File("Parts.SLB"), {"R10", "R9", "R100"}));
  const std::string script = R"(# a current library handed over opens in the Sorter, its Sort menu beside Help
expect-window 201 1
expect-title 201 "Parts.SLB"
expect-item 255 disabled
choose 1101
dialog 1042
  expect-text 5 "Save changes to \"Parts.SLB\" before quitting?"
  hit 1
end
quit
)";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_SYMBOLUTILITY, scratch, script, {"Parts.SLB"}, "su");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
  EXPECT_EQ(UtilityRunLibraryNames(scratch.File("Parts.SLB")), (std::vector<std::string>{"R9", "R10", "R100"}));
}

TEST(SymbolUtilityRun, AsksAboutADamagedItemByName) {
  ScratchFolder scratch;
  old_library::OldItem bad = old_library::TwoPinItem("BROKEN", 2, false);
  bad.texts[1].offset = 40;  // its name lies outside the pool
  const std::vector<uint8_t> old = old_library::LibraryBytes(848, {old_library::TwoPinItem("NAND", 1, false), bad});
  WriteWholeFile(scratch.File("Parts.SLB"), std::string(old.begin(), old.end()));
  const std::string script = R"(file "New.SLB"
dialog 1043
  expect-text 3 "The item named \"BROKEN\" is damaged.  Continue updating?"
  expect-text 1 "Continue"
  hit 1
end
idle
expect-file "New.SLB"
quit
)";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_SYMBOLUTILITY, scratch, script, {"Parts.SLB"}, "su");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
  const std::string updated = testing_platform::ReadWholeFile(scratch.File("New.SLB"));
  ASSERT_GT(updated.size(), 7714u);
  EXPECT_EQ(uint8_t(updated[16]) | uint8_t(updated[17]) << 8, 1);  // the damaged item has no entry
}

// An ASCII library handed over becomes a library; Convert Library to ASCII
// writes it back for the target chosen in the options dialog.
// An ASCII library handed over that cannot be converted is named in the
// error dialog with the message and the line.
TEST(SymbolUtilityRun, NamesAnAsciiLibraryItCannotConvert) {
  ScratchFolder scratch;
  WriteWholeFile(scratch.File("bad.ASC"), "*QUORL_VODEVAVORE\r\n*LIBRARY\r\n*VERSION 03.60\r\n*BOGUS\r\n*END\r\n");
  const std::string script = "dialog 1022\n  expect-text 3 \"\\\"" + scratch.File("bad.ASC") +
                             "\\\" could not be converted. Unrecognized word.\"\n  hit 1\nend\nidle\nquit\n";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_SYMBOLUTILITY, scratch, script, {"bad.ASC"}, "su");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
}

TEST(SymbolUtilityRun, ConvertsAnAsciiLibraryHandedOverAndWritesItBack) {
  ScratchFolder scratch;
  const std::string stars(52, '*');
  const std::string item = stars +
                           "\r\n\r\n*ITEM \"R\" CLASS=3\r\n       STYLE (1) \"Arial\" SIZE=10\r\n"
                           "       RECT [0,0,20,10]\r\n"
                           "       NODE [0,5] [-9,5]\r\n            PINNUMBER [-8,3] \"1\"\r\n\r\n";
  auto library = [&](const char* version, const char* platform) {
    return "*QUORL_VODEVAVORE\r\n*LIBRARY\r\n\r\n*VERSION        " + std::string(version) + "\r\n" + platform +
           "*UNITS          72\r\n\r\n" + item + stars + "\r\n\r\n*END\r\n";
  };
  WriteWholeFile(scratch.File("parts.ASC"), library("03.60", "*PLATFORM       WINDOWS\r\n"));
  const std::string script = R"(# the handed-over file asks where its library goes
file "parts.1.SLB"
idle
expect-file "parts.1.SLB"
# back to ASCII for release 3.4
file "parts.1.SLB"
dialog 1004
  pick 3 1
  hit 1
end
file "back.ASC"
choose 253
expect-file "back.ASC"
quit
)";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_SYMBOLUTILITY, scratch, script, {"parts.ASC"}, "su");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch.File("back.ASC")), library("03.40", ""));
}

TEST(SymbolUtilityRun, TheDeviceMoverStaysOpenBesideTheMenus) {
  ScratchFolder scratch;
  ASSERT_TRUE(sheet_fixture::WriteTestLibrary(scratch.File("Left.SLB"), {"NAND", "NOR"}));
  ASSERT_TRUE(sheet_fixture::WriteTestLibrary(scratch.File("Right.SLB"), {"RES"}));
  const std::string script = R"(# the About box of a start without documents
dialog 1040
  hit 1
end
# File > Device Mover...: the command is over with the Mover open; the File
# menu rests while it is in front, and what the person does reaches it while
# the program idles
file "Left.SLB"
file "Right.SLB"
dialog 1001
  hit 4
  expect-text 2 "Left"
  wait
  hit 9
  pick 1 0
  hit 11
  expect-text 11 ">> Copy >>"
  wait
  hit 13
end
choose 254
expect-window 1 1
expect-item 250 disabled
expect-item 254 disabled
expect-item 302 enabled
idle
expect-window 1 1
idle 3
expect-no-window 1
expect-item 254 enabled
quit
)";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_SYMBOLUTILITY, scratch, script, {}, "su");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
  EXPECT_EQ(UtilityRunLibraryNames(scratch.File("Right.SLB")), (std::vector<std::string>{"RES", "NAND"}));
}

// While the Device Mover holds a library, the Sorter does not open it and an
// update does not write over it; the Mover stays open beside the menus for as
// long as the person leaves it there, its script long done, and another
// library still opens in the Sorter.
TEST(SymbolUtilityRun, ALibraryTheMoverHoldsIsLeftToIt) {
  ScratchFolder scratch;
  ASSERT_TRUE(sheet_fixture::WriteTestLibrary(scratch.File("Parts.SLB"), {"NAND", "NOR"}));
  ASSERT_TRUE(sheet_fixture::WriteTestLibrary(scratch.File("Other.SLB"), {"RES"}));
  const std::vector<uint8_t> old = old_library::LibraryBytes(848, {old_library::TwoPinItem("A", 1, false)});
  WriteWholeFile(scratch.File("Old.SLB"), std::string(old.begin(), old.end()));
  const std::string parts = testing_platform::ReadWholeFile(scratch.File("Parts.SLB"));
  const std::string script = R"(dialog 1040
  hit 1
end
file "Parts.SLB"
dialog 1001
  hit 4
  expect-text 2 "Parts"
end
choose 254
idle
expect-window 1 1
# the command's road (its menu item rests while the Mover is in front)
file "Parts.SLB"
command 255
expect-no-window 201
file "Old.SLB"
file "Parts.SLB"
command 251
idle 10001
expect-window 1 1
file "Other.SLB"
command 255
expect-window 201 1
expect-title 201 "Other.SLB"
quit
)";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_SYMBOLUTILITY, scratch, script, {}, "su");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
  EXPECT_TRUE(testing_platform::ReadWholeFile(scratch.File("Parts.SLB")) == parts) << "Parts.SLB was changed";
}

// What the Edit items do with the Device Mover in front that shows nothing.
const std::vector<scripted_run::QuietItem> kQuietWithTheMover = {
    {304, "Paste works in the text field of the dialog in front, and the Device Mover has none"},
    {305, "Delete works in the text field of the dialog in front, and the Device Mover has none"},
};

// The items no state of the utility enables, and why.
const std::vector<scripted_run::NeverEnabledItem> kNeverEnabledInTheUtility = {
    {301, "Undo: the utility keeps no undo; no handler takes it"},
};

// The menu audits of the whole program: with the Sorter of a library in
// front, with no window open (the main frame alone), and with the Device
// Mover in front (beside the menus), every item the
// menus show enabled is chosen (what it asks cancelled); none answers that
// it is not available in this version, and each shows what it did. Exit is
// left out: it ends the window audited (and the Device Mover with no window:
// it opens one).
TEST(SymbolUtilityRun, EveryEnabledItemActsWithTheSorterAndWithout) {
  ScratchFolder scratch;
  ASSERT_TRUE(sheet_fixture::WriteTestLibrary(scratch.File("Parts.SLB"), {"R10", "R9", "R100"}));
  const std::string script = "expect-window 201 1\n" + scripted_run::AuditMenusStep(201, {208}) +
                             "dialog 1042\n  hit 3\nend\nclose 201\nexpect-no-window 0\n" +
                             scripted_run::AuditMenusStep(0, {208, 254}) + "choose 254\nexpect-window 1 1\n" +
                             scripted_run::AuditMenusStep(1, {208}, kQuietWithTheMover) +
                             scripted_run::EveryItemEnabledStep(kNeverEnabledInTheUtility) + "quit\n";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_SYMBOLUTILITY, scratch, script, {"Parts.SLB"}, "su");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors.find("run.script:"), std::string::npos) << errors;
}

}  // namespace
