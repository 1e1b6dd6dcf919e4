// The road from a schematic to a board and back, walked with the real
// programs as a new user walks it, on the shipped example (examples/), step by
// step as examples/README.md tells it, through the menus as they show: the
// packager makes the packaging file of its text and the symbol utility the
// library of its ASCII form (each under a name of the guide's, not the one it
// proposes); the schematic editor opens the ASCII sheet, packages it with that
// file and writes the net list and the parts list with the format it ships;
// the board editor takes both into a new board, routes it with a trace tool's
// Route menu, checks it, makes its drill template and Excellon drill file; the
// photoplotter writes its copper films, which gerbv reads; the board's nets
// are the sheet's. Then an engineering change each way: a net renamed on the
// sheet reaches the board, and a part relabelled on the board comes back to
// the sheet, whose log says so; after each, the other side's state brought
// back needs no change. And the footprint of an unpackaged part, typed into
// its Interface text, reaches the parts list; and the sheet saved with its
// parts selected opens with nothing selected, where a double click on a part
// for its Item Information, cancelled, changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "platform/testing/Testing.h"
#include "schematic/database/files/SheetFile.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/texts/SheetTexts.h"
#include "tests/programs/RoadEcoFiles.h"
#include "tests/support/ScriptedRun.h"
#include "tests/support/ToolRun.h"

namespace {

using testing_platform::ReadWholeFile;
using testing_platform::ScratchFolder;

class RoadRun : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"AMP.ASC", "AMP.TXT", "AMPLIB.ASC"})
      testing_platform::WriteWholeFile(scratch_.File(name),
                                       ReadWholeFile(std::string(QUORL_SOURCE_DIR "/examples/") + name));
  }
  // Runs the program on the script; true when the run ended clean (the road
  // goes no further otherwise).
  bool Run(const char* program, const std::string& script, const QStringList& arguments = {}) {
    auto [code, errors] = scripted_run::RunProgramScript(program, scratch_, script, arguments, "road");
    EXPECT_EQ(code, 0) << program << ":\n" << errors;
    EXPECT_EQ(errors, "") << program;
    return code == 0;
  }
  // The symbol library, converted from its ASCII form by the symbol utility
  // (started with the file, as the guide has it); the name it proposes is
  // changed.
  bool ConvertLibrary() {
    return Run(QUORL_SYMBOLUTILITY,
               "file \"AMPLIB.SLB\" prompt \"Save library as:\" name \"AMPLIB.1.SLB\"\n"
               "idle\n"
               "expect-file \"AMPLIB.SLB\"\n"
               "quit\n",
               {"AMPLIB.ASC"});
  }
  // The sheet's state against the board's file: the sheet imports it and its
  // log is saved.
  std::vector<std::string> SheetImports(const char* eco, const char* log) {
    const bool ran = Run(QUORL_CIRCUITEDITOR,
                         std::string("expect-title 101 \"AMP\"\n"
                                     "file \"") +
                             eco +
                             "\"\n"
                             "dialog 1038\n  expect-text 1 \"Import\"\n  hit 1\nend\n"
                             "expect-item-text 210 \"&Import ECO...\"\n"
                             "choose 210\n"
                             "file \"" +
                             log +
                             "\"\n"
                             "choose 205\n"
                             "select 101\n"
                             "command 204\n"
                             "quit\n",
                         {"AMP.SCM"});
    return ran ? RoadEcoVerdict(scratch_, log) : std::vector<std::string>{"the run failed"};
  }

  ScratchFolder scratch_;
};

// The board editor's Select Tools for Output: the top and the bottom copper
// (rows 2 and 5 of a new design's fabrication tools) alone.
constexpr const char* kCopperTools =
    "dialog 506\n"
    "  hit 4\n"
    "  pick 7 2\n"
    "  pick 7 5\n"
    "  hit 1\n"
    "end\n";

TEST_F(RoadRun, TheExampleBecomesABoardAndChangesGoEachWay) {
  // The packaging file, converted from its text by the packager: File >
  // Open... with the "Text Files" filter; the name it proposes is changed.
  ASSERT_TRUE(Run(QUORL_PACKAGER,
                  "file \"AMP.TXT\" filter 2\n"
                  "file \"AMP.QPK\" prompt \"Convert to package file:\" name \"AMP.qpk\"\n"
                  "expect-item-text 202 \"Open...\"\n"
                  "choose 202\n"
                  "expect-file \"AMP.QPK\"\n"
                  "quit\n"));

  ASSERT_TRUE(ConvertLibrary());
  {
    FSSpec spec{};
    PlbHeader header{};
    std::vector<SymbolLibraryEntry> entries;
    ASSERT_EQ(FSMakeFSSpec(scratch_.Path(), "AMPLIB.SLB", &spec), noErr);
    ASSERT_EQ(ReadSymbolLibraryFile(&spec, &header, &entries), noErr);
    std::vector<std::string> names;
    for (const SymbolLibraryEntry& e : entries)
      names.push_back(std::string(reinterpret_cast<const char*>(e.stored.name + 1), e.stored.name[0]));
    EXPECT_EQ(names, (std::vector<std::string>{"RES", "OPAMP"}));
  }

  // The sheet: opened from its ASCII form (a new untitled sheet, its symbols
  // read from the library beside it), saved, packaged with the packaging
  // file, and its two lists written with the format shipped beside the
  // program, chosen once in the report dialog.
  // First the quick reference, which tells this road (its page, shipped
  // beside the program, goes to the desktop's viewer).
  const std::filesystem::path program = std::filesystem::path(QUORL_CIRCUITEDITOR).parent_path();
  EXPECT_TRUE(std::filesystem::exists(program / "Help" / "QuickRef.htm"));
  const std::string format = (program / "Formats" / "Board.FRM").string();
  ASSERT_TRUE(Run(QUORL_CIRCUITEDITOR,
                  "expect-item 1802 enabled\n"
                  "choose 1802\n"
                  "file \"AMP.ASC\" filter 2\n"
                  "dialog 1043\n  expect-text 1 \"Proceed\"\n  hit 1\nend\n"
                  "expect-item-text 202 \"Open Schematic...\"\n"
                  "choose 202\n"
                  "expect-window 101 2\n"
                  "expect-title 0 \"Untitled\"\n"
                  "# the watch of the import gives way to the arrow once it is done\n"
                  "expect-cursor watch\n"
                  "idle\n"
                  "expect-cursor arrow\n"
                  "file \"AMP.SCM\" name \"Untitled\"\n"
                  "expect-item-text 205 \"Save Schematic As...\"\n"
                  "choose 205\n"
                  "expect-title 101 \"AMP\"\n"
                  "file \"AMP.QPK\" prompt \"Open Package File\"\n"
                  "expect-item-text 801 \"Select package reference...\"\n"
                  "choose 801\n"
                  "expect-item-text 306 \"Select All\"\n"
                  "choose 306\n"
                  "expect-item-text 807 \"Auto Package\"\n"
                  "choose 807\n"
                  "idle\n"
                  "expect-cursor arrow\n"
                  "expect-item-text 204 \"Save Schematic\"\n"
                  "choose 204\n"
                  "file \"" +
                      format +
                      "\"\n"
                      "dialog 1036\n"
                      "  expect-text 5 \" none selected\"\n"
                      "  hit 3\n"
                      "  expect-text 5 \"Board\"\n"
                      "  pick 4 1\n"
                      "  hit 1\n"
                      "end\n"
                      "file \"AMP.PRT\" name \"AMP.PRT\"\n"
                      "expect-item-text 222 \"Report...\"\n"
                      "choose 222\n"
                      "dialog 1036\n  pick 4 0\n  hit 1\nend\n"
                      "file \"AMP.NET\" name \"AMP.NET\"\n"
                      "choose 222\n"
                      "file \"AMP.ECO\" name \"AMP.ECO\"\n"
                      "expect-item-text 221 \"ECO...\"\n"
                      "choose 221\n"
                      "# the exported sheet stays in front\n"
                      "expect-title 0 \"AMP\"\n"
                      "quit\n"));
  // Packaged, the op-amp's designator U1.A still ends left of the part, clear
  // of its name LM358 beside it.
  {
    FSSpec spec{};
    ASSERT_EQ(FSMakeFSSpec(scratch_.Path(), "AMP.SCM", &spec), noErr);
    SheetRecord* sheet = nullptr;
    ASSERT_EQ(OpenSchematicFile(&spec, 0, &sheet), noErr);
    SheetComponent* u1 = sheet->firstComponent;
    while (u1 && GetSheetComponentRefDes(u1, sheet, false) != "U1.A") u1 = u1->next;
    ASSERT_NE(u1, nullptr);
    const SheetText* refDes = FindComponentRefDesText(sheet->firstText, u1->stored.componentId);
    const SheetText* name = FindComponentNameText(u1, sheet->firstText);
    ASSERT_TRUE(refDes && name);
    EXPECT_EQ(SheetTextString(name, sheet->namePool), "LM358");
    EXPECT_LE(refDes->stored.bounds.right, name->stored.bounds.left);
    DisposeSheetRecord(sheet);
  }
  // Packaged: the op-amp is an LM358 in a dual-in-line package of 8 pins
  // whose hidden power pins joined +5V and GND, the resistors pad pairs. The
  // follower's wire, drawn from pin to pin without a name, has the first
  // automatic name.
  EXPECT_EQ(ReadWholeFile(scratch_.File("AMP.PRT")),
            "PART LIST\tAMP.SCM\t1\t1\r\n"
            "RES\tR1\t\t\tPADPR\t60\t35\t400\r\n"
            "RES\tR2\t\t\tPADPR\t60\t35\t400\r\n"
            "LM358\tU1\t\t\tVDIP\t8\t300\t\r\n"
            "/END.\r\n");
  EXPECT_EQ(ReadWholeFile(scratch_.File("AMP.NET")),
            "NET LIST\tAMP.SCM\t1\t1\r\n"
            "+5V\tR1\t1\r\n\tU1\t8\r\n"
            "GND\tR2\t2\r\n\tU1\t4\r\n"
            "MID\tR1\t2\r\n\tR2\t1\r\n\tU1\t3\r\n"
            "N:1\tU1\t1\r\n\tU1\t2\r\n"
            "/END.\r\n");

  // The board: both lists into the new design the board editor starts with,
  // saved, routed, checked (its copper) and its state exported.
  ASSERT_TRUE(Run(QUORL_BOARDEDITOR,
                  "expect-title 264 \"Untitled 1\"\n"
                  "expect-item-text 2201 \"New PCB Design ...\"\n"
                  "dialog 605\n  hit 8\n  hit 2\nend\n"
                  "file \"AMP.PRT\"\n"
                  "expect-item-text 2255 \"New Parts List...\"\n"
                  "choose 2255\n"
                  "file \"AMP.NET\"\n"
                  "dialog 606\n  hit 1\nend\n"
                  "expect-item-text 2256 \"Netlist...\"\n"
                  "choose 2256\n"
                  "file \"AMP.QBD\" name \"Untitled.QBD\"\n"
                  "expect-item-text 2205 \"Save PCB Design\"\n"
                  "choose 2205\n"
                  "# the palette's trace page and its first trace tool: the Route menu\n"
                  "click 264 13 72\n"
                  "click 264 24 37\n"
                  "expect-item-text 3603 \"Route\"\n"
                  "expect-item 3603 disabled\n"
                  "expect-item-text 3601 \"Engage Router\"\n"
                  "choose 3601\n"
                  "expect-item 3601 checked\n"
                  "expect-item-text 2307 \"Select All Visible\"\n"
                  "choose 2307\n"
                  "expect-item-text 3603 \"Route Selected Area\"\n"
                  "choose 3603\n"
                  "idle 3\n"
                  "# back to the palette's first page: the Utilities menu\n"
                  "click 264 37 11\n"
                  "dialog 303\n"
                  "  expect-text 3 \"This PCB Design Rule Check is a long procedure. Do you wish to proceed?\"\n"
                  "  hit 1\n"
                  "end\n" +
                      std::string(kCopperTools) +
                      "expect-item-text 3731 \"Full DRC Check...\"\n"
                      "choose 3731\n"
                      "expect-message \"Number of DRC violations =  0.\"\n"
                      "expect-file \"DRC_Report\"\n"
                      "# the drill template, then the Excellon drill file\n"
                      "dialog 303\n  expect-text 3 \"Add ALL FeedThroughs to this tool.\"\n  hit 1\nend\n"
                      "dialog 303\n  expect-text 1 \"Delete\"\n  hit 1\nend\n"
                      "dialog 600\n"
                      "  expect-text 9 \"31\"\n"
                      "  hit 3\n"
                      "  expect-text 8 \"2\"\n"
                      "  expect-text 9 \"26\"\n"
                      "  hit 2\n"
                      "  hit 1\n"
                      "end\n"
                      "expect-item-text 2312 \"Make Special Tooling...\"\n"
                      "choose 2312\n"
                      "dialog 509\n  hit 6\n  hit 2\n  hit 1\nend\n"
                      "file \"AMP_AxDrl.DRL\" prompt \"Save Drill File As:\" name \"AMP_AxDrl.DRL\"\n"
                      "dialog 517\n  hit 2\n  hit 1\nend\n"
                      "dialog 303\n  expect-text 1 \"WinOS\"\n  hit 1\nend\n"
                      "dialog 303\n  expect-text 1 \"#2\"\n  hit 1\nend\n"
                      "expect-item-text 2237 \"Drill && OTHER...\"\n"
                      "choose 2237\n"
                      "expect-file \"AMP_AxDrl.DRL\"\n"
                      "choose 2205\n"
                      "file \"BOARD.ECO\"\n"
                      "choose 2231\n"
                      "# the export stamps the design: saved again\n"
                      "choose 2205\n"
                      "quit\n"));
  EXPECT_NE(ReadWholeFile(scratch_.File("AMP_Log.txt")).find("Number of DRC violations =  0."), std::string::npos)
      << ReadWholeFile(scratch_.File("AMP_Log.txt"));
  // The Excellon program of the drill template: a header, then the holes.
  const std::string drill = ReadWholeFile(scratch_.File("AMP_AxDrl.DRL"));
  EXPECT_EQ(drill.rfind("%", 0), 0u) << drill;
  EXPECT_NE(drill.find("M48"), std::string::npos) << drill;
  EXPECT_NE(drill.find("INCH"), std::string::npos) << drill;
  const std::vector<std::string> sheetParts = RoadEcoParts(scratch_, "AMP.ECO");
  EXPECT_EQ(sheetParts,
            (std::vector<std::string>{"R1 +5V:1 MID:2", "R2 MID:1 GND:2", "U1 N:1:1 N:1:2 MID:3 GND:4 +5V:8"}));
  EXPECT_EQ(RoadEcoParts(scratch_, "BOARD.ECO"), sheetParts) << "the board's nets are the sheet's";

  // The copper films of the routed board; gerbv reads them without a word.
  ASSERT_TRUE(Run(QUORL_PHOTOPLOTTER,
                  "dialog 429\n  hit 1\nend\n"
                  "expect-item-text 5209 \"Sort to Gerber Aperture Table...\"\n"
                  "choose 5209\n"
                  "expect-item-text 5201 \"Convert with Multiple Apertures\"\n"
                  "dialog 303\n  expect-text 3 \"Is the current aperture wheel appropriate?\"\n  hit 1\nend\n"
                  "dialog 405\n  hit 1\nend\n" +
                      std::string(kCopperTools) +
                      "dialog 303\n  expect-text 3 \"Do you wish all text to be plotted only with a single pen "
                      "pass?\"\n  hit 1\nend\n"
                      "file \"GrbT3_AMP.gbr\" prompt \"Save Gerber File As:\" name \"GrbT3_AMP.gbr\"\n"
                      "choose 5201\n"
                      "quit\n",
                  {"AMP.QBD"}));
  ASSERT_TRUE(tool_run::Have("gerbv")) << "scripts/setup.sh installs it";
  for (const char* film : {"GrbT3_AMP.gbr", "GrbT6_AMP.gbr"}) {
    const std::string text = ReadWholeFile(scratch_.File(film));
    EXPECT_NE(text.find("D03*"), std::string::npos) << film << " flashes the pads";
    EXPECT_NE(text.find("D01*"), std::string::npos) << film << " draws traces";
    const tool_run::Run gerbv =
        tool_run::RunTool("gerbv", {"-x", "png", "-o", QString::fromStdString(scratch_.File(film) + ".png"),
                                    "--dpi=200", QString::fromStdString(scratch_.File(film))});
    EXPECT_EQ(gerbv.exitCode, 0) << film;
    EXPECT_EQ(gerbv.errors, "") << film;
  }

  // The net MID renamed HALF on the sheet (a double click on its wire)
  // reaches the board; the board's state back on the sheet changes nothing.
  ASSERT_TRUE(Run(QUORL_CIRCUITEDITOR,
                  "expect-title 101 \"AMP\"\n"
                  "dialog 1010\n"
                  "  expect-text 3 \"MID\"\n"
                  "  paste 3 \"HALF\"\n"
                  "  hit 1\n"
                  "end\n"
                  "click 101 200 194 double\n"
                  "choose 204\n"
                  "file \"SHEET.ECO\"\n"
                  "choose 221\n"
                  "quit\n",
                  {"AMP.SCM"}));
  ASSERT_TRUE(Run(QUORL_BOARDEDITOR,
                  "file \"SHEET.ECO\"\n"
                  "dialog 166\n  expect-text 1 \"Import\"\n  hit 1\nend\n"
                  "expect-item-text 2253 \"ECO...\"\n"
                  "choose 2253\n"
                  "expect-message \"net MID renamed HALF\"\n"
                  "command 2205\n"
                  "file \"RENAMED.ECO\"\n"
                  "choose 2231\n"
                  "command 2205\n"
                  "quit\n",
                  {"AMP.QBD"}));
  EXPECT_EQ(RoadEcoParts(scratch_, "RENAMED.ECO"),
            (std::vector<std::string>{"R1 +5V:1 HALF:2", "R2 HALF:1 GND:2", "U1 N:1:1 N:1:2 HALF:3 GND:4 +5V:8"}));
  EXPECT_EQ(SheetImports("RENAMED.ECO", "Renamed.TXT"), std::vector<std::string>{"No changes necessary!"});

  // R2 relabelled R9 on the board (found by its label, then Device
  // Attributes) comes back to the sheet; the sheet's state back on the board
  // changes nothing there, and the board's again nothing on the sheet.
  ASSERT_TRUE(Run(QUORL_BOARDEDITOR,
                  "dialog 137\n  hit 4\n  paste 7 \"R2\"\n  hit 1\nend\n"
                  "expect-item-text 3701 \"Find...\"\n"
                  "choose 3701\n"
                  "# one of the pads of R2, which Find brought into view\n"
                  "click 264 127 264\n"
                  "expect-item 2342 enabled\n"
                  "expect-item-text 2342 \"Footprint Labels...\"\n"
                  "dialog 133\n  expect-text 4 \"R2\"\n  paste 4 \"R9\"\n  hit 1\nend\n"
                  "key 264 \"E\" ctrl\n"
                  "choose 2205\n"
                  "file \"RELABELLED.ECO\"\n"
                  "choose 2231\n"
                  "command 2205\n"
                  "quit\n",
                  {"AMP.QBD"}));
  // The sheet's log says what changed.
  EXPECT_EQ(SheetImports("RELABELLED.ECO", "Relabelled.TXT"),
            (std::vector<std::string>{"Components Relabeled:", "    R2                  -->  R9",
                                      "ECO completed successfully!"}));
  ASSERT_TRUE(Run(QUORL_CIRCUITEDITOR,
                  "command 204\n"
                  "file \"SHEET2.ECO\"\n"
                  "choose 221\n"
                  "quit\n",
                  {"AMP.SCM"}));
  const std::vector<std::string> relabelled{"R1 +5V:1 HALF:2", "R9 HALF:1 GND:2", "U1 N:1:1 N:1:2 HALF:3 GND:4 +5V:8"};
  EXPECT_EQ(RoadEcoParts(scratch_, "SHEET2.ECO"), relabelled);
  ASSERT_TRUE(Run(QUORL_BOARDEDITOR,
                  "file \"SHEET2.ECO\"\n"
                  "dialog 166\n  hit 1\nend\n"
                  "choose 2253\n"
                  "# nothing to change: the design stays as saved\n"
                  "expect-item 2205 disabled\n"
                  "file \"AGAIN.ECO\"\n"
                  "choose 2231\n"
                  "command 2205\n"
                  "quit\n",
                  {"AMP.QBD"}));
  EXPECT_EQ(RoadEcoParts(scratch_, "AGAIN.ECO"), relabelled);
  EXPECT_EQ(SheetImports("AGAIN.ECO", "Again.TXT"), std::vector<std::string>{"No changes necessary!"});
}

// An unpackaged part's footprint, as the guides tell it: typed into the
// part's Interface text ("Item Information", after a double click on the
// part) it reaches the parts list; typed into the User text the dialog opens
// on, it does not.
TEST_F(RoadRun, AFootprintTypedIntoThePartsInterfaceTextReachesThePartsList) {
  ASSERT_TRUE(ConvertLibrary());
  ASSERT_TRUE(Run(QUORL_CIRCUITEDITOR,
                  "file \"AMP.ASC\" filter 2\n"
                  "dialog 1043\n  hit 1\nend\n"
                  "choose 202\n"
                  "file \"RAW.SCM\"\n"
                  "choose 205\n"
                  "quit\n"));
  // R1's body at (h 101..109, v 100..120) and R2's at (v 200..220): content
  // pixels from (50, 34).
  const std::string format =
      (std::filesystem::path(QUORL_CIRCUITEDITOR).parent_path() / "Formats" / "Board.FRM").string();
  ASSERT_TRUE(Run(QUORL_CIRCUITEDITOR,
                  "expect-title 101 \"RAW\"\n"
                  "dialog 1005\n"
                  "  expect-value 14 1\n"
                  "  hit 15\n"
                  "  paste 7 \"SH{RC0805}\"\n"
                  "  hit 1\n"
                  "end\n"
                  "click 101 155 144 double\n"
                  "dialog 1005\n"
                  "  paste 7 \"SH{RC1206}\"\n"
                  "  hit 1\n"
                  "end\n"
                  "click 101 155 244 double\n"
                  "choose 204\n"
                  "file \"" +
                      format +
                      "\"\n"
                      "dialog 1036\n  hit 3\n  pick 4 1\n  hit 1\nend\n"
                      "file \"RAW.PRT\"\n"
                      "choose 222\n"
                      "quit\n",
                  {"RAW.SCM"}));
  EXPECT_EQ(ReadWholeFile(scratch_.File("RAW.PRT")),
            "PART LIST\tRAW.SCM\t1\t1\r\n"
            "RES\tR1\t\t\tRC0805\t\t\t\r\n"
            "RES\tR2\t\t\t\t\t\t\r\n"
            "OPAMP\tU1\t\t\t\t\t\t\r\n"
            "/END.\r\n");
}

// The sheet saved right after Select All, as the guide's step 4 saves it,
// opens with nothing selected (Cut is off); a double click on U1 for Item
// Information, then Cancel, changes nothing: the quit asks no question and
// the file stays as it was, U1 at (200, 150) off the 9-point grid.
TEST_F(RoadRun, ADoubleClickOnAPartThenCancelChangesNothing) {
  ASSERT_TRUE(ConvertLibrary());
  ASSERT_TRUE(Run(QUORL_CIRCUITEDITOR,
                  "file \"AMP.ASC\" filter 2\n"
                  "dialog 1043\n  hit 1\nend\n"
                  "choose 202\n"
                  "choose 306\n"
                  "expect-item 302 enabled\n"
                  "file \"AMP.SCM\"\n"
                  "choose 205\n"
                  "quit\n"));
  const std::string saved = ReadWholeFile(scratch_.File("AMP.SCM"));
  // U1's body from (v 150, h 200) to (v 190, h 240): content pixels from (50, 34).
  ASSERT_TRUE(Run(QUORL_CIRCUITEDITOR,
                  "expect-title 101 \"AMP\"\n"
                  "expect-item 302 disabled\n"
                  "dialog 1005\n"
                  "  expect-text 3 \"OPAMP\"\n"
                  "  hit 2\n"
                  "end\n"
                  "click 101 265 204 double\n"
                  "quit\n",
                  {"AMP.SCM"}));
  EXPECT_TRUE(ReadWholeFile(scratch_.File("AMP.SCM")) == saved);
  FSSpec spec{};
  ASSERT_EQ(FSMakeFSSpec(scratch_.Path(), "AMP.SCM", &spec), noErr);
  SheetRecord* sheet = nullptr;
  ASSERT_EQ(OpenSchematicFile(&spec, 0, &sheet), noErr);
  const SheetComponent* u1 = sheet->firstComponent;
  while (u1 && GetSheetComponentRefDes(u1, sheet, false) != "U1") u1 = u1->next;
  ASSERT_NE(u1, nullptr);
  EXPECT_EQ(u1->stored.position.v, 150);
  EXPECT_EQ(u1->stored.position.h, 200);
  DisposeSheetRecord(sheet);
}

}  // namespace
