// Engineering changes of every kind a person makes on one side, carried to
// the other by the real programs: the shipped example (examples/) walked once
// to a packaged sheet and a routed board, as examples/README.md tells it;
// then, for each row, a copy of both made, the change made in one program
// (through its menus and dialogs), its state exported, imported by the other,
// saved; the saved file opened again, the same file imported once more (it
// finds nothing to change), and both sides' written states and the sheet's
// net list compared with what the change should leave.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Files.h"
#include "platform/testing/Testing.h"
#include "schematic/database/files/SheetFile.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "tests/programs/RoadEcoFiles.h"
#include "tests/schematic/editor/editing/NetInvariants.h"
#include "tests/support/ScriptedRun.h"

namespace {

using testing_platform::ReadWholeFile;
using testing_platform::ScratchFolder;

// The symbol names of the saved sheet's net symbols, in list order; the
// sheet's nets must hold together.
std::vector<std::string> NetSymbolsOf(const ScratchFolder& scratch, const char* name) {
  FSSpec spec{};
  FSMakeFSSpec(scratch.Path(), name, &spec);
  SheetRecord* sheet = nullptr;
  if (OpenSchematicFile(&spec, 0, &sheet) != noErr) return {"unreadable"};
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet), "");
  std::vector<std::string> symbols;
  for (const SheetComponent* c = sheet->firstComponent; c; c = c->next)
    if (c->stored.componentFlags[0] & kComponentNetSymbol)
      symbols.push_back(GetSheetComponentSymbolName(c, sheet->namePool));
  DisposeSheetRecord(sheet);
  return symbols;
}

// The net list report of the sheet in front, saved under the name (the
// format chosen once is kept from run to run).
std::string NetListSteps(const char* name) {
  return std::string("dialog 1036\n  pick 4 0\n  hit 1\nend\nfile \"") + name + "\"\nchoose 222\n";
}

// The road of the guide up to a routed board, walked once for all the rows:
// the packaging file and the library converted, the sheet opened from its
// ASCII form, saved, packaged and its lists written, the board made of them,
// routed and saved; then, synchronised, the sheet's state taken into the
// board, as the guide's first change does, so that the board's parts carry
// the sheet's keys. A board made of the lists alone has keys of its own:
// its parts and the sheet's are then paired by their designators and
// connections.
class EcoRoad : public WalkedRoad {
 public:
  explicit EcoRoad(bool synchronised = true) {
    const std::string format =
        (std::filesystem::path(QUORL_CIRCUITEDITOR).parent_path() / "Formats" / "Board.FRM").string();
    ready_ = ConvertExampleFiles(scratch_) &&
             RunCleanIn(scratch_, QUORL_CIRCUITEDITOR,
                        ImportAsciiSheetSteps("AMP.ASC", "AMP.SCM") +
                            "file \"AMP.QPK\"\n"
                            "choose 801\n"
                            "choose 306\n"
                            "choose 807\n"
                            "idle\n"
                            "choose 204\n"
                            "file \"" +
                            format +
                            "\"\n"
                            "dialog 1036\n  hit 3\n  pick 4 1\n  hit 1\nend\n"
                            "file \"AMP.PRT\"\n"
                            "choose 222\n" +
                            NetListSteps("AMP.NET") + "file \"AMP.ECO\"\nchoose 221\nquit\n") &&
             RunCleanIn(scratch_, QUORL_BOARDEDITOR,
                        "dialog 605\n  hit 8\n  hit 2\nend\n"
                        "file \"AMP.PRT\"\n"
                        "choose 2255\n"
                        "file \"AMP.NET\"\n"
                        "dialog 606\n  hit 1\nend\n"
                        "choose 2256\n"
                        "file \"AMP.QBD\"\n"
                        "choose 2205\n"
                        "click 264 13 72\n"
                        "click 264 24 37\n"
                        "choose 3601\n"
                        "choose 2307\n"
                        "choose 3603\n"
                        "idle 3\n"
                        "click 264 37 11\n" +
                            std::string(synchronised ? "file \"AMP.ECO\"\n"
                                                       "dialog 166\n  hit 1\nend\n"
                                                       "choose 2253\n"
                                                     : "") +
                            "command 2205\n"
                            "quit\n");
  }
};

// Where a change is made: the other side imports it.
enum class Side { kBoard, kSheet };

struct EcoRow {
  const char* what;
  Side side;
  // The steps that make the change, on the opened design (AMP.QBD or AMP.SCM).
  std::string change;
  // Board to sheet: the changes the sheet's log lists, then its verdict.
  std::vector<std::string> log;
  // Both sides' state after the change (ECO parts, sorted).
  std::vector<std::string> parts;
  // The sheet's net list after the change.
  std::string netList;
  // The sheet's net symbols after the change.
  std::vector<std::string> netSymbols = {"+5V", "GND"};
  // The sheet's parts list after the change, when the row checks it.
  std::string partsList = "";
  // Board to sheet: the answers of the sheet's import dialogs.
  std::string importDialogs = "dialog 1038\n  hit 1\nend\n";
  // Board to sheet, when the sheet cannot take every change: its state
  // afterwards (the board's otherwise), and what the same file imported
  // once more says.
  std::vector<std::string> sheetParts = {};
  std::vector<std::string> again = {"No changes necessary!"};
};

// The board editor's Find of a part by its designator (it comes into view, selected).
std::string FindOnBoard(const char* refDes) {
  return std::string("dialog 137\n  hit 4\n  paste 7 \"") + refDes + "\"\n  hit 1\nend\nchoose 3701\n";
}
constexpr const char* kDeleteOnBoard = "choose 2305\n";

// R2's Device Attributes on the board (one of its pads clicked once Find
// brought it into view), with the item changed to the text.
std::string R2AttributeOnBoard(int item, const char* from, const char* to) {
  return FindOnBoard("R2") + "click 264 127 264\ndialog 133\n  expect-text " + std::to_string(item) + " \"" + from +
         "\"\n  paste " + std::to_string(item) + " \"" + to + "\"\n  hit 1\nend\nkey 264 \"E\" ctrl\n";
}

// R2 relabelled R9 and R1 deleted in one change on the board: the sheet
// deletes R1 and relabels R2, whether or not the board was synchronised
// with the sheet before.
EcoRow RelabelR2AndDeleteR1OnBoard() {
  return {"R2 relabelled R9 and R1 deleted on the board",
          Side::kBoard,
          R2AttributeOnBoard(4, "R2", "R9") + FindOnBoard("R1") + kDeleteOnBoard,
          {"Components Deleted:", "    R1                  RES",
           "Components Relabeled:", "    R2                  -->  R9", "ECO completed successfully!"},
          {"R9 MID:1 GND:2", "U1 N:1:1 N:1:2 MID:3 GND:4 +5V:8"},
          "+5V\tU1\t8\r\nGND\tR9\t2\r\n\tU1\t4\r\nMID\tR9\t1\r\n\tU1\t3\r\nN:1\tU1\t1\r\n\tU1\t2\r\n",
          {"GND"}};
}

class EcoRoadRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { road_ = new EcoRoad(); }
  static void TearDownTestSuite() {
    delete road_;
    road_ = nullptr;
  }

  // The row's change made, carried over, saved and checked, in a copy of the road.
  void RunRow(const EcoRow& row) {
    SCOPED_TRACE(row.what);
    ScratchFolder scratch;
    road_->CopyInto(scratch);
    const bool fromBoard = row.side == Side::kBoard;
    if (fromBoard) {
      ASSERT_TRUE(RunCleanIn(scratch, QUORL_BOARDEDITOR,
                             row.change + "choose 2205\n"
                                          "file \"CHANGE.ECO\"\n"
                                          "choose 2231\n"
                                          "command 2205\n"
                                          "quit\n",
                             {"AMP.QBD"}));
      // The sheet imports it, says so in its log, and is saved; an import
      // leaves nothing to undo.
      ASSERT_TRUE(RunCleanIn(scratch, QUORL_CIRCUITEDITOR,
                             "file \"CHANGE.ECO\"\n" + row.importDialogs +
                                 "choose 210\n"
                                 "file \"Change.TXT\"\n"
                                 "choose 205\n"
                                 "select 101\n"
                                 "expect-item 301 disabled\n"
                                 "choose 204\n"
                                 "quit\n",
                             {"AMP.SCM"}));
      EXPECT_EQ(RoadEcoVerdict(scratch, "Change.TXT"), row.log);
    } else {
      ASSERT_TRUE(RunCleanIn(scratch, QUORL_CIRCUITEDITOR,
                             row.change + "choose 204\n"
                                          "file \"CHANGE.ECO\"\n"
                                          "choose 221\n"
                                          "quit\n",
                             {"AMP.SCM"}));
      ASSERT_TRUE(RunCleanIn(scratch, QUORL_BOARDEDITOR,
                             "file \"CHANGE.ECO\"\n"
                             "dialog 166\n  hit 1\nend\n"
                             "choose 2253\n"
                             "command 2205\n"
                             "quit\n",
                             {"AMP.QBD"}));
    }
    EXPECT_EQ(RoadEcoParts(scratch, "CHANGE.ECO"), row.parts);
    // Both saved files opened again: the same file imported once more finds
    // nothing to change, and each side writes its state (the sheet its net list too).
    ASSERT_TRUE(RunCleanIn(scratch, QUORL_CIRCUITEDITOR,
                           (fromBoard ? "file \"CHANGE.ECO\"\n"
                                        "dialog 1038\n  hit 1\nend\n"
                                        "choose 210\n"
                                        "file \"Again.TXT\"\n"
                                        "choose 205\n"
                                        "select 101\n"
                                      : "") +
                               std::string("file \"SHEET.ECO\"\n"
                                           "choose 221\n") +
                               NetListSteps("AFTER.NET") +
                               (row.partsList.empty() ? ""
                                                      : "dialog 1036\n  pick 4 1\n  hit 1\nend\n"
                                                        "file \"AFTER.PRT\"\n"
                                                        "choose 222\n") +
                               "quit\n",
                           {"AMP.SCM"}));
    ASSERT_TRUE(RunCleanIn(scratch, QUORL_BOARDEDITOR,
                           (fromBoard ? "" : "file \"CHANGE.ECO\"\ndialog 166\n  hit 1\nend\nchoose 2253\n") +
                               std::string("expect-item 2205 disabled\n"
                                           "file \"BOARD.ECO\"\n"
                                           "choose 2231\n"
                                           "command 2205\n"
                                           "quit\n"),
                           {"AMP.QBD"}));
    if (fromBoard) {
      EXPECT_EQ(RoadEcoVerdict(scratch, "Again.TXT"), row.again);
    }
    EXPECT_EQ(RoadEcoParts(scratch, "SHEET.ECO"), row.sheetParts.empty() ? row.parts : row.sheetParts);
    EXPECT_EQ(RoadEcoParts(scratch, "BOARD.ECO"), row.parts);
    EXPECT_EQ(ReadWholeFile(scratch.File("AFTER.NET")), "NET LIST\tAMP.SCM\t1\t1\r\n" + row.netList + "/END.\r\n");
    EXPECT_EQ(NetSymbolsOf(scratch, "AMP.SCM"), row.netSymbols);
    if (!row.partsList.empty()) {
      EXPECT_EQ(ReadWholeFile(scratch.File("AFTER.PRT")), "PART LIST\tAMP.SCM\t1\t1\r\n" + row.partsList + "/END.\r\n");
    }
  }

  static EcoRoad* road_;
};
EcoRoad* EcoRoadRun::road_ = nullptr;

TEST_F(EcoRoadRun, TheRoadIsReady) { ASSERT_TRUE(road_->Ready()); }

// Parts deleted on the board reach the sheet: a part alone in its package,
// the op-amp whose package's one occupied section it is, several at once.
// The board's Delete takes only the parts: the pins left in each of their
// nets stay in it (joined by rat lines where only the part joined them, a
// net left with one pin kept), so that the sheet deletes the parts and the
// net symbols wired to them alone, and keeps every net a pin is left on.
TEST_F(EcoRoadRun, PartsDeletedOnTheBoardLeaveTheSheet) {
  ASSERT_TRUE(road_->Ready());
  const std::vector<EcoRow> rows = {
      {"R2, alone in its package",
       Side::kBoard,
       FindOnBoard("R2") + kDeleteOnBoard,
       {"Components Deleted:", "    R2                  RES", "ECO completed successfully!"},
       {"R1 +5V:1 MID:2", "U1 N:1:1 N:1:2 MID:3 GND:4 +5V:8"},
       "+5V\tR1\t1\r\n\tU1\t8\r\nGND\tU1\t4\r\nMID\tR1\t2\r\n\tU1\t3\r\nN:1\tU1\t1\r\n\tU1\t2\r\n",
       {"+5V"}},
      {"U1, the one section of its package",
       Side::kBoard,
       FindOnBoard("U1") + kDeleteOnBoard,
       {"Components Deleted:", "    U1                  LM358", "ECO completed successfully!"},
       {"R1 +5V:1 MID:2", "R2 MID:1 GND:2"},
       "+5V\tR1\t1\r\nGND\tR2\t2\r\nMID\tR1\t2\r\n\tR2\t1\r\n",
       {"+5V", "GND"}},
      {"R1 and R2 at once",
       Side::kBoard,
       FindOnBoard("R1") + kDeleteOnBoard + FindOnBoard("R2") + kDeleteOnBoard,
       {"Components Deleted:", "    R1                  RES", "    R2                  RES",
        "ECO completed successfully!"},
       {"U1 N:1:1 N:1:2 MID:3 GND:4 +5V:8"},
       "+5V\tU1\t8\r\nGND\tU1\t4\r\nMID\tU1\t3\r\nN:1\tU1\t1\r\n\tU1\t2\r\n",
       {}},
  };
  for (const EcoRow& row : rows) RunRow(row);
}

// The other kinds of change, one row each, and a few at once in one file.
// A section swap is the sheet's alone (the board editor has no such command),
// and a net split into two nets of two pins or more needs a net of four pins,
// which the example's sheet has none of.
TEST_F(EcoRoadRun, EveryKindOfChangeReachesTheOtherSide) {
  ASSERT_TRUE(road_->Ready());
  const std::string relabelR2OnBoard = R2AttributeOnBoard(4, "R2", "R9");
  // Content pixels of the sheet: its drawing from (50, 34), one pixel a point.
  // MID's wire from its junction to U1's pin 3 at (200, 194); the follower's
  // wire at (275, 234); R2's body at (155, 244).
  auto renameOnSheet = [](const char* wire, const char* from, const char* to) {
    return std::string("dialog 1010\n  expect-text 3 \"") + from + "\"\n  paste 3 \"" + to +
           "\"\n  hit 1\nend\nclick 101 " + wire + " double\n";
  };
  const std::string renameMidOnSheet = renameOnSheet("200 194", "MID", "HALF");
  const std::string deleteR2OnSheet = "click 101 155 244\nchoose 305\n";
  const std::vector<std::string> unchanged = {"R1 +5V:1 MID:2", "R2 MID:1 GND:2", "U1 N:1:1 N:1:2 MID:3 GND:4 +5V:8"};
  const std::string netList =
      "+5V\tR1\t1\r\n\tU1\t8\r\nGND\tR2\t2\r\n\tU1\t4\r\nMID\tR1\t2\r\n\tR2\t1\r\n\tU1\t3\r\nN:1\tU1\t1\r\n\tU1\t2\r\n";
  // The sheet's wire tool (palette page 2, then its tool); the pins' free
  // ends: U1's pin 3 at (240, 194), R3's pin 1 (placed as below) at (451, 294);
  // the follower's wire turns at (230, 214) and (230, 234) and runs up its
  // right side at x 320.
  const std::string wireTool = "click 101 16 103\nclick 101 36 14\n";
  const std::string placeR3OnSheet =
      "file \"AMPLIB.SLB\"\ncommand 1302\nclick 101 14 58\nclick 101 450 300\nkey 101 escape\n"
      "file \"AMP.QPK\"\nchoose 801\nchoose 306\nchoose 807\nidle\n";
  const std::string withR3PartsList =
      "RES\tR1\t\t\tPADPR\t60\t35\t400\r\nRES\tR2\t\t\tPADPR\t60\t35\t400\r\nRES\tR3\t\t\tPADPR\t60\t35\t400\r\n"
      "LM358\tU1\t\t\tVDIP\t8\t300\t\r\n";
  // The library's OPAMP (its second symbol) placed at (450, 300), where its
  // body's left edge lies at x 446, and attached to U1's empty section with
  // "Attach to package..." (the packaging file chosen as the reference first).
  // U1's own body's left edge lies at (250, 204).
  const std::string attachOpAmpToU1 =
      "file \"AMPLIB.SLB\"\ncommand 1302\nchoose 1502\nclick 101 14 58\nclick 101 450 300\nkey 101 escape\n"
      "file \"AMP.QPK\"\nchoose 801\n"
      "click 101 456 324\ndialog 1011\n  pick 3 0\n  pick 4 0\n  hit 1\nend\nchoose 804\n";
  const std::vector<EcoRow> rows = {
      {"R2 relabelled R9 on the board",
       Side::kBoard,
       relabelR2OnBoard,
       {"Components Relabeled:", "    R2                  -->  R9", "ECO completed successfully!"},
       {"R1 +5V:1 MID:2", "R9 MID:1 GND:2", "U1 N:1:1 N:1:2 MID:3 GND:4 +5V:8"},
       "+5V\tR1\t1\r\n\tU1\t8\r\nGND\tR9\t2\r\n\tU1\t4\r\nMID\tR1\t2\r\n\tR9\t1\r\n\tU1\t3\r\nN:"
       "1\tU1\t1\r\n\tU1\t2\r\n"},
      {"R2's part name changed on the board, taken with the names updated",
       Side::kBoard,
       R2AttributeOnBoard(3, "RES", "RESX"),
       {"Components Updated:", "    R2                  RESX", "ECO completed successfully!"},
       unchanged,
       netList,
       {"+5V", "GND"},
       "RES\tR1\t\t\tPADPR\t60\t35\t400\r\nRESX\tR2\t\t\tPADPR\t60\t35\t400\r\nLM358\tU1\t\t\tVDIP\t8\t300\t\r\n",
       "dialog 1038\n  toggle 4\n  toggle 6\n  hit 1\nend\ndialog 303\n  hit 1\nend\n"},
      RelabelR2AndDeleteR1OnBoard(),
      {"MID renamed HALF on the sheet",
       Side::kSheet,
       renameMidOnSheet,
       {},
       {"R1 +5V:1 HALF:2", "R2 HALF:1 GND:2", "U1 N:1:1 N:1:2 HALF:3 GND:4 +5V:8"},
       "+5V\tR1\t1\r\n\tU1\t8\r\nGND\tR2\t2\r\n\tU1\t4\r\nHALF\tR1\t2\r\n\tR2\t1\r\n\tU1\t3\r\nN:"
       "1\tU1\t1\r\n\tU1\t2\r\n"},
      {"R2 deleted on the sheet",
       Side::kSheet,
       deleteR2OnSheet,
       {},
       {"R1 +5V:1 MID:2", "U1 N:1:1 N:1:2 MID:3 GND:4 +5V:8"},
       "+5V\tR1\t1\r\n\tU1\t8\r\nGND\tU1\t4\r\nMID\tR1\t2\r\n\tU1\t3\r\nN:1\tU1\t1\r\n\tU1\t2\r\n",
       {"+5V"}},
      {"R2 relabelled R7 on the sheet",
       Side::kSheet,
       "dialog 1005\n  expect-text 4 \"R2\"\n  paste 4 \"R7\"\n  hit 1\nend\nclick 101 155 244 double\n",
       {},
       {"R1 +5V:1 MID:2", "R7 MID:1 GND:2", "U1 N:1:1 N:1:2 MID:3 GND:4 +5V:8"},
       "+5V\tR1\t1\r\n\tU1\t8\r\nGND\tR7\t2\r\n\tU1\t4\r\nMID\tR1\t2\r\n\tR7\t1\r\n\tU1\t3\r\nN:"
       "1\tU1\t1\r\n\tU1\t2\r\n"},
      {"the follower's wire deleted on the sheet: its net deleted",
       Side::kSheet,
       "click 101 275 234\nchoose 305\n",
       {},
       {"R1 +5V:1 MID:2", "R2 MID:1 GND:2", "U1 MID:3 GND:4 +5V:8"},
       "+5V\tR1\t1\r\n\tU1\t8\r\nGND\tR2\t2\r\n\tU1\t4\r\nMID\tR1\t2\r\n\tR2\t1\r\n\tU1\t3\r\n"},
      {"MID's wire to U1 deleted on the sheet: a pin disconnected",
       Side::kSheet,
       "click 101 200 194\nchoose 305\n",
       {},
       {"R1 +5V:1 MID:2", "R2 MID:1 GND:2", "U1 N:1:1 N:1:2 GND:4 +5V:8"},
       "+5V\tR1\t1\r\n\tU1\t8\r\nGND\tR2\t2\r\n\tU1\t4\r\nMID\tR1\t2\r\n\tR2\t1\r\nN:1\tU1\t1\r\n\tU1\t2\r\n"},
      {"a resistor placed from the library and packaged on the sheet",
       Side::kSheet,
       placeR3OnSheet,
       {},
       {"R1 +5V:1 MID:2", "R2 MID:1 GND:2", "R3", "U1 N:1:1 N:1:2 MID:3 GND:4 +5V:8"},
       netList,
       {"+5V", "GND"},
       withR3PartsList},
      {"MID renamed HALF and R2 deleted on the sheet",
       Side::kSheet,
       renameMidOnSheet + deleteR2OnSheet,
       {},
       {"R1 +5V:1 HALF:2", "U1 N:1:1 N:1:2 HALF:3 GND:4 +5V:8"},
       "+5V\tR1\t1\r\n\tU1\t8\r\nGND\tU1\t4\r\nHALF\tR1\t2\r\n\tU1\t3\r\nN:1\tU1\t1\r\n\tU1\t2\r\n",
       {"+5V"}},
      {"MID renamed HALF on the board in its net's dialog",
       Side::kBoard,
       "dialog 137\n  hit 5\n  paste 7 \"MID\"\n  hit 1\nend\nchoose 3701\n"
       "dialog 520\n  expect-text 9 \"MID\"\n  paste 9 \"HALF\"\n  hit 1\nend\nchoose 2341\n",
       {"Nets Renamed:", "    MID                 -->  HALF", "ECO completed successfully!"},
       {"R1 +5V:1 HALF:2", "R2 HALF:1 GND:2", "U1 N:1:1 N:1:2 HALF:3 GND:4 +5V:8"},
       "+5V\tR1\t1\r\n\tU1\t8\r\nGND\tR2\t2\r\n\tU1\t4\r\nHALF\tR1\t2\r\n\tR2\t1\r\n\tU1\t3\r\nN:"
       "1\tU1\t1\r\n\tU1\t2\r\n"},
      // The preferences' automatic designators turned off, so that placing a
      // part asks its designator and name (the Device and Misc. Attributes).
      {"Q1 placed on the board from the palette's TO tool, its designator and name given as it is placed",
       Side::kBoard,
       "dialog 131\n  toggle 2\n  hit 1\nend\nchoose 2221\n"
       "click 264 13 32\nclick 264 38 72\n"
       "dialog 133\n  paste 4 \"Q1\"\n  paste 3 \"NPN\"\n  hit 1\nend\ndialog 134\n  hit 1\nend\n"
       "click 264 600 400\n",
       {"Default Symbol used for component:  Q1", "Components Added:", "    Q1                  NPN",
        "ECO completed successfully!"},
       {"Q1", "R1 +5V:1 MID:2", "R2 MID:1 GND:2", "U1 N:1:1 N:1:2 MID:3 GND:4 +5V:8"},
       netList},
      {"a wire drawn from MID to the follower's net on the sheet: merged, N:1 giving way",
       Side::kSheet,
       wireTool + "click 101 190 194\nclick 101 190 234\n"
                  "dialog 1044\n  expect-text 3 \"MID\"\n  expect-text 4 \"N:1\"\n  hit 3\nend\n"
                  "click 101 230 234\nkey 101 escape\n",
       {},
       {"R1 +5V:1 MID:2", "R2 MID:1 GND:2", "U1 MID:1 MID:2 MID:3 GND:4 +5V:8"},
       "+5V\tR1\t1\r\n\tU1\t8\r\nGND\tR2\t2\r\n\tU1\t4\r\nMID\tR1\t2\r\n\tR2\t1\r\n\tU1\t1\r\n\tU1\t2\r\n\tU1\t3\r\n"},
      {"U1's pin 3 moved from MID to the follower's net on the sheet",
       Side::kSheet,
       "click 101 200 194\nchoose 305\n" + wireTool +
           "click 101 240 194\nclick 101 230 194\nclick 101 230 214\nkey 101 escape\n",
       {},
       {"R1 +5V:1 MID:2", "R2 MID:1 GND:2", "U1 N:1:1 N:1:2 N:1:3 GND:4 +5V:8"},
       "+5V\tR1\t1\r\n\tU1\t8\r\nGND\tR2\t2\r\n\tU1\t4\r\nMID\tR1\t2\r\n\tR2\t1\r\nN:"
       "1\tU1\t1\r\n\tU1\t2\r\n\tU1\t3\r\n"},
      {"R3 placed on the sheet and its pin 1 wired to the follower's net: a pin connected",
       Side::kSheet,
       placeR3OnSheet + wireTool + "click 101 451 294\nclick 101 451 224\nclick 101 320 224\nkey 101 escape\n",
       {},
       {"R1 +5V:1 MID:2", "R2 MID:1 GND:2", "R3 N:1:1", "U1 N:1:1 N:1:2 MID:3 GND:4 +5V:8"},
       "+5V\tR1\t1\r\n\tU1\t8\r\nGND\tR2\t2\r\n\tU1\t4\r\nMID\tR1\t2\r\n\tR2\t1\r\n\tU1\t3\r\nN:"
       "1\tR3\t1\r\n\tU1\t1\r\n\tU1\t2\r\n",
       {"+5V", "GND"},
       withR3PartsList},
      {"a second op-amp attached to U1's free section and the two sections swapped on the sheet: U1's pins renumbered",
       Side::kSheet,
       attachOpAmpToU1 + "click 101 250 204\nclick 101 446 324 shift\nchoose 805\n",
       {},
       {"R1 +5V:1 MID:2", "R2 MID:1 GND:2", "U1 GND:4 MID:5 N:1:6 N:1:7 +5V:8"},
       "+5V\tR1\t1\r\n\tU1\t8\r\nGND\tR2\t2\r\n\tU1\t4\r\nMID\tR1\t2\r\n\tR2\t1\r\n\tU1\t5\r\nN:"
       "1\tU1\t6\r\n\tU1\t7\r\n"},
      // The example's packaging text writes each pair as the packager does,
      // the op-amp's pin first: the op-amp attached takes the package's pins
      // 5, 6 and 7 for its 3, 2 and 1, and its pin 3 (5 now) wired to MID
      // (along y 314 from its free end, then up x 190 onto MID's wire).
      {"a second section attached from a text in the packager's order, its pin 3 wired to MID: U1's pin 5 on MID",
       Side::kSheet,
       attachOpAmpToU1 + wireTool + "click 101 436 314\nclick 101 190 314\nclick 101 190 194\nkey 101 escape\n",
       {},
       {"R1 +5V:1 MID:2", "R2 MID:1 GND:2", "U1 N:1:1 N:1:2 MID:3 GND:4 MID:5 +5V:8"},
       "+5V\tR1\t1\r\n\tU1\t8\r\nGND\tR2\t2\r\n\tU1\t4\r\nMID\tR1\t2\r\n\tR2\t1\r\n\tU1\t3\r\n\tU1\t5\r\nN:"
       "1\tU1\t1\r\n\tU1\t2\r\n"},
      // A packaged part's name is its package's (the field is greyed): unpackaged
      // first, it takes its footprint from its Interface text.
      {"R2 unpackaged on the sheet, its part name changed to RESX and its footprint typed into its Interface text",
       Side::kSheet,
       "click 101 155 244\nchoose 806\nselect 101\n"
       "dialog 1005\n  expect-text 4 \"R2\"\n  paste 3 \"RESX\"\n  hit 15\n"
       "  paste 7 \"SH{PADPR} PN{60} SP{35} HT{400}\"\n  hit 1\nend\n"
       "click 101 155 244 double\nselect 101\n",
       {},
       unchanged,
       netList,
       {"+5V", "GND"},
       "RES\tR1\t\t\tPADPR\t60\t35\t400\r\nRESX\tR2\t\t\tPADPR\t60\t35\t400\r\nLM358\tU1\t\t\tVDIP\t8\t300\t\r\n"},
  };
  for (const EcoRow& row : rows) RunRow(row);
}

// A part of a board's ASCII database: its footprint, where it stands, its
// pads' points by pin ("630,29630").
struct AsciiPart {
  std::string footprint, datum;
  std::map<std::string, std::string> pads;
};
// A net of it: its ties ("R2.2@930,29630", a free tie "via@..."), its
// count of traces and the points where they end ("930,29630").
struct AsciiNet {
  std::set<std::string> ties;
  int traces = 0;
  std::set<std::string> traceEnds;
};
struct AsciiBoard {
  std::map<std::string, AsciiPart> parts;
  std::map<std::string, AsciiNet> nets;
};

AsciiBoard ReadAsciiBoard(const std::string& text) {
  AsciiBoard board;
  const std::regex point(R"(\[ (-?\d+) , (-?\d+) \])");
  auto pointAfter = [&](const std::string& line, const char* key) {
    std::smatch m;
    const size_t at = line.find(key);
    const std::string rest = at == std::string::npos ? "" : line.substr(at);
    return std::regex_search(rest, m, point) ? m[1].str() + "," + m[2].str() : std::string("?");
  };
  auto quoted = [](const std::string& line) {
    const size_t a = line.find('"'), b = line.rfind('"');
    return a == std::string::npos || b <= a ? std::string() : line.substr(a + 1, b - a - 1);
  };
  std::map<std::string, std::string> refOfObject;                   // OBJINDX -> designator
  std::map<std::pair<std::string, int>, std::string> pinOfElement;  // (OBJINDX, element) -> pin
  std::istringstream lines(text);
  std::string line, object, net;
  AsciiPart part;
  int element = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("*COMP", 0) == 0) {
      object.clear();
      element = 0;
      part = AsciiPart();
    } else if (line.rfind("OBJINDX=", 0) == 0) {
      object = line.substr(9, line.find(' ', 9) - 9);
    } else if (line.rfind("OBJDATUM=", 0) == 0) {
      part.datum = pointAfter(line, "OBJDATUM=");
    } else if (line.rfind("OBJREFDES=", 0) == 0) {
      refOfObject[object] = quoted(line);
      board.parts[quoted(line)] = part;
    } else if (line.rfind("OBJFTPRNT=", 0) == 0) {
      board.parts[refOfObject[object]].footprint = quoted(line);
    } else if (line.rfind("EDEF:", 0) == 0) {
      ++element;
      const size_t at = line.find("PINNUM= \"");
      const std::string pin = at == std::string::npos ? "" : line.substr(at + 9, line.find('"', at + 9) - at - 9);
      if (pin.empty()) continue;
      pinOfElement[{object, element}] = pin;
      board.parts[refOfObject[object]].pads[pin] = pointAfter(line, "XYPT=");
    } else if (line.rfind("NETNAME=", 0) == 0) {
      net = quoted(line);
      board.nets[net];
    } else if (line.rfind("PINCONN", 0) == 0 || line.rfind("VIACONN", 0) == 0) {
      std::string owner = "via";
      std::smatch m;
      if (line.rfind("PINCONN", 0) == 0 &&
          std::regex_search(line, m, std::regex(R"(OBJINDXREF= (\d+) ELMTREF= (\d+))")))
        owner = refOfObject[m[1].str()] + "." + pinOfElement[{m[1].str(), std::stoi(m[2].str())}];
      board.nets[net].ties.insert(owner + "@" + pointAfter(line, "VIAXYPT="));
    } else if (line.rfind("*WIRE", 0) == 0 || line.find(" *WIRE ") != std::string::npos) {
      ++board.nets[net].traces;
    }
    for (const char* end : {"ENDPT", "LNKSPT"})
      if (line.find(end) != std::string::npos) board.nets[net].traceEnds.insert(pointAfter(line, end));
  }
  return board;
}

// The board's ASCII database written (Save As's detail dialog taken as it comes).
std::string AsciiExportSteps(const char* name) {
  return std::string("dialog 1037\n  hit 1\nend\nfile \"") + name + "\"\nchoose 2245\n";
}

// The board's ASCII databases written before and after it imports R2's
// footprint changed on the sheet (R2 unpackaged and given a footprint of pads
// 300 apart in its Interface text; its package's are 400 apart), the board's
// steps made first on the routed board (and saved); the same file imported
// again changes nothing, and both sides hold the same parts.
std::pair<AsciiBoard, AsciiBoard> R2sFootprintChangedOnTheSheet(const WalkedRoad& road, const std::string& boardSteps) {
  ScratchFolder scratch;
  road.CopyInto(scratch);
  EXPECT_TRUE(RunCleanIn(scratch, QUORL_CIRCUITEDITOR,
                         "click 101 155 244\nchoose 806\nselect 101\n"
                         "dialog 1005\n  expect-text 4 \"R2\"\n  hit 15\n"
                         "  paste 7 \"SH{PADPR} PN{60} SP{35} HT{300}\"\n  hit 1\nend\n"
                         "click 101 155 244 double\nselect 101\n"
                         "choose 204\nfile \"CHANGE.ECO\"\nchoose 221\nquit\n",
                         {"AMP.SCM"}));
  const std::string importChange = "file \"CHANGE.ECO\"\ndialog 166\n  hit 1\nend\nchoose 2253\n";
  EXPECT_TRUE(RunCleanIn(scratch, QUORL_BOARDEDITOR,
                         boardSteps + AsciiExportSteps("BEFORE.ASC") + importChange +
                             "expect-message \"R2 footprint PADPR\"\ncommand 2205\n" + AsciiExportSteps("AFTER.ASC") +
                             "quit\n",
                         {"AMP.QBD"}));
  EXPECT_TRUE(RunCleanIn(
      scratch, QUORL_BOARDEDITOR,
      importChange + "expect-item 2205 disabled\nfile \"BOARD.ECO\"\nchoose 2231\ncommand 2205\nquit\n", {"AMP.QBD"}));
  EXPECT_EQ(RoadEcoParts(scratch, "BOARD.ECO"), RoadEcoParts(scratch, "CHANGE.ECO"));
  return {ReadAsciiBoard(ReadWholeFile(scratch.File("BEFORE.ASC"))),
          ReadAsciiBoard(ReadWholeFile(scratch.File("AFTER.ASC")))};
}

// A point "h,v" of the ASCII database as numbers.
std::pair<int, int> AsciiCoordinates(const std::string& point) {
  return {std::stoi(point), std::stoi(point.substr(point.find(',') + 1))};
}

// R2 given the new footprint, its datum and first pad where they were and
// its second pad at the point; the other parts as they were; every net
// keeps its ties (R2's pin 2 where its pad went) and traces, and every trace
// ends on a tie of its net.
void ExpectR2GivenTheNewFootprint(const AsciiBoard& before, const AsciiBoard& after, const std::string& secondPad) {
  ASSERT_EQ(before.parts.count("R2"), 1u);
  ASSERT_EQ(after.parts.count("R2"), 1u);
  const AsciiPart& was = before.parts.at("R2");
  const AsciiPart& is = after.parts.at("R2");
  EXPECT_EQ(was.footprint, "PADPR\t60\t35\t400");
  EXPECT_EQ(is.footprint, "PADPR\t60\t35\t300");
  EXPECT_EQ(is.datum, was.datum);
  ASSERT_EQ(is.pads.size(), 2u);
  EXPECT_EQ(is.pads.at("1"), was.pads.at("1"));
  EXPECT_EQ(is.pads.at("2"), secondPad);
  for (const char* other : {"R1", "U1"}) {
    EXPECT_EQ(after.parts.at(other).datum, before.parts.at(other).datum) << other;
    EXPECT_EQ(after.parts.at(other).pads, before.parts.at(other).pads) << other;
  }
  ASSERT_EQ(after.nets.size(), before.nets.size());
  for (const auto& [name, net] : before.nets) {
    SCOPED_TRACE(name);
    std::set<std::string> ties, points;
    for (const std::string& tie : net.ties) ties.insert(tie.rfind("R2.2@", 0) == 0 ? "R2.2@" + secondPad : tie);
    EXPECT_EQ(after.nets.at(name).ties, ties);
    EXPECT_EQ(after.nets.at(name).traces, net.traces);
    for (const std::string& tie : ties) points.insert(tie.substr(tie.find('@') + 1));
    for (const std::string& end : after.nets.at(name).traceEnds)
      EXPECT_EQ(points.count(end), 1u) << "a trace ends at " << end;
  }
  EXPECT_EQ(before.nets.at("GND").ties.count("R2.2@" + was.pads.at("2")), 1u);
}

// The board gives the device the new footprint where it stands, its first
// pad where it was, and the traces of its pads go on ending at them.
TEST_F(EcoRoadRun, AFootprintChangeKeepsThePartWhereItStands) {
  ASSERT_TRUE(road_->Ready());
  const auto [before, after] = R2sFootprintChangedOnTheSheet(*road_, "");
  ASSERT_EQ(before.parts.count("R2"), 1u);
  const auto [h, v] = AsciiCoordinates(before.parts.at("R2").pads.at("1"));
  ExpectR2GivenTheNewFootprint(before, after, std::to_string(h + 300) + "," + std::to_string(v));
}

// R2 turned a quarter on the board first (Edit > Rotate Selected: 90 degrees
// about the selection), its pads one above the other: the new footprint
// stands as the part stands, its second pad 300 from the first the way the
// old second pad lay.
TEST_F(EcoRoadRun, AFootprintChangeKeepsATurnedPartAsItStands) {
  ASSERT_TRUE(road_->Ready());
  const auto [before, after] =
      R2sFootprintChangedOnTheSheet(*road_, FindOnBoard("R2") +
                                                "dialog 613\n  hit 5\n  paste 10 \"90\"\n  hit 2\nend\n"
                                                "choose 2317\n"
                                                "expect-message \"incremental  rotation\"\n"
                                                "choose 2205\n");
  ASSERT_EQ(before.parts.count("R2"), 1u);
  const auto [h1, v1] = AsciiCoordinates(before.parts.at("R2").pads.at("1"));
  const auto [h2, v2] = AsciiCoordinates(before.parts.at("R2").pads.at("2"));
  ASSERT_EQ(h2, h1) << "turned: its pads one above the other";
  ASSERT_EQ(std::abs(v2 - v1), 400);
  ExpectR2GivenTheNewFootprint(before, after, std::to_string(h1) + "," + std::to_string(v1 + (v2 > v1 ? 300 : -300)));
}

// The rows that start on a board made of the lists alone, never
// synchronised with the sheet: its parts carry keys of their own, and the
// sheet pairs them with its parts by designators and connections.
class EcoListsRoadRun : public EcoRoadRun {
 protected:
  static void SetUpTestSuite() { road_ = new EcoRoad(false); }
};

// A relabel and deletions in one change reach the parts they name: the
// unchanged designators are paired first, and a relabelled part goes with
// the part whose connections it keeps, not with the first one of its kind
// (R9, alone on MID and GND once R1 and U1 are gone, keeps both, and so is
// told from R1). Parts that nothing tells apart are named in the log and
// left as they are (EcoImportTest and BoardEcoTest).
TEST_F(EcoListsRoadRun, ARelabelAndADeletionInOneChangeReachTheirParts) {
  ASSERT_TRUE(road_->Ready());
  const std::vector<EcoRow> rows = {
      RelabelR2AndDeleteR1OnBoard(),
      {"R1 deleted and R2 relabelled R1 on the board",
       Side::kBoard,
       FindOnBoard("R1") + kDeleteOnBoard + R2AttributeOnBoard(4, "R2", "R1"),
       {"Components Deleted:", "    R1                  RES",
        "Components Relabeled:", "    R2                  -->  R1", "ECO completed successfully!"},
       {"R1 MID:1 GND:2", "U1 N:1:1 N:1:2 MID:3 GND:4 +5V:8"},
       "+5V\tU1\t8\r\nGND\tR1\t2\r\n\tU1\t4\r\nMID\tR1\t1\r\n\tU1\t3\r\nN:1\tU1\t1\r\n\tU1\t2\r\n",
       {"GND"}},
      {"R2 relabelled R9, R1 and U1 deleted on the board",
       Side::kBoard,
       R2AttributeOnBoard(4, "R2", "R9") + FindOnBoard("R1") + kDeleteOnBoard + FindOnBoard("U1") + kDeleteOnBoard,
       {"Components Deleted:", "    R1                  RES", "    U1                  LM358",
        "Components Relabeled:", "    R2                  -->  R9", "ECO completed successfully!"},
       {"R9 MID:1 GND:2"},
       "GND\tR9\t2\r\nMID\tR9\t1\r\n",
       {"GND"}},
  };
  for (const EcoRow& row : rows) RunRow(row);
}

// R2's footprint changed on the sheet (unpackaged, its Interface text giving
// pads 300 apart) and its wire to GND deleted, in one change, carried to the
// board of the road: the board gives R2 the new footprint where it stands,
// its pin 1 keeps MID and the traces that end on it, and its pin 2 leaves
// GND, which keeps U1's pin 4; the same file imported again changes nothing,
// and the board's state is the sheet's.
void FootprintAndConnectionChangeReachTheBoard(const EcoRoad& road) {
  ScratchFolder scratch;
  road.CopyInto(scratch);
  ASSERT_TRUE(RunCleanIn(scratch, QUORL_CIRCUITEDITOR,
                         "click 101 155 244\nchoose 806\nselect 101\n"
                         "dialog 1005\n  expect-text 4 \"R2\"\n  hit 15\n"
                         "  paste 7 \"SH{PADPR} PN{60} SP{35} HT{300}\"\n  hit 1\nend\n"
                         "click 101 155 244 double\nselect 101\n"
                         "click 101 155 279\nchoose 305\n"
                         "choose 204\nfile \"CHANGE.ECO\"\nchoose 221\nquit\n",
                         {"AMP.SCM"}));
  EXPECT_EQ(RoadEcoParts(scratch, "CHANGE.ECO"),
            (std::vector<std::string>{"R1 +5V:1 MID:2", "R2 MID:1", "U1 N:1:1 N:1:2 MID:3 GND:4 +5V:8"}));
  const std::string importChange = "file \"CHANGE.ECO\"\ndialog 166\n  hit 1\nend\nchoose 2253\n";
  ASSERT_TRUE(RunCleanIn(scratch, QUORL_BOARDEDITOR,
                         AsciiExportSteps("BEFORE.ASC") + importChange +
                             "expect-message \"R2 footprint PADPR\"\ncommand 2205\n" + AsciiExportSteps("AFTER.ASC") +
                             importChange +
                             "expect-item 2205 disabled\nfile \"BOARD.ECO\"\nchoose 2231\ncommand 2205\nquit\n",
                         {"AMP.QBD"}));
  EXPECT_EQ(RoadEcoParts(scratch, "BOARD.ECO"), RoadEcoParts(scratch, "CHANGE.ECO"));

  const AsciiBoard before = ReadAsciiBoard(ReadWholeFile(scratch.File("BEFORE.ASC")));
  const AsciiBoard after = ReadAsciiBoard(ReadWholeFile(scratch.File("AFTER.ASC")));
  ASSERT_EQ(after.parts.count("R2"), 1u);
  const AsciiPart& was = before.parts.at("R2");
  const AsciiPart& is = after.parts.at("R2");
  EXPECT_EQ(is.footprint, "PADPR\t60\t35\t300");
  EXPECT_EQ(is.datum, was.datum);
  ASSERT_EQ(is.pads.size(), 2u);
  EXPECT_EQ(is.pads.at("1"), was.pads.at("1"));
  const std::string& first = was.pads.at("1");
  const int h = std::stoi(first), v = std::stoi(first.substr(first.find(',') + 1));
  EXPECT_EQ(is.pads.at("2"), std::to_string(h + 300) + "," + std::to_string(v));
  for (const char* other : {"R1", "U1"}) {
    EXPECT_EQ(after.parts.at(other).datum, before.parts.at(other).datum) << other;
    EXPECT_EQ(after.parts.at(other).pads, before.parts.at(other).pads) << other;
  }
  // MID's traces still end on R2's first pad; GND keeps U1's pin 4 alone.
  ASSERT_EQ(after.nets.size(), before.nets.size());
  for (const char* name : {"+5V", "MID", "N:1"}) {
    EXPECT_EQ(after.nets.at(name).ties, before.nets.at(name).ties) << name;
    EXPECT_EQ(after.nets.at(name).traces, before.nets.at(name).traces) << name;
  }
  EXPECT_EQ(after.nets.at("MID").ties.count("R2.1@" + is.pads.at("1")), 1u);
  EXPECT_EQ(before.nets.at("GND").ties.count("R2.2@" + was.pads.at("2")), 1u);
  for (const std::string& tie : after.nets.at("GND").ties) EXPECT_NE(tie.rfind("R2.", 0), 0u) << tie;
  for (const std::string& tie : before.nets.at("GND").ties)
    EXPECT_EQ(after.nets.at("GND").ties.count(tie), tie.rfind("U1.", 0) == 0 ? 1u : 0u) << tie;
}

TEST_F(EcoRoadRun, AFootprintAndAConnectionChangedTogetherKeepThePartWhereItStands) {
  ASSERT_TRUE(road_->Ready());
  FootprintAndConnectionChangeReachTheBoard(*road_);
}

// On a board made of the lists alone R2 pairs with the sheet's R2 by its
// designator, whatever its footprint, as it does by its keys on the board
// synchronised with the sheet.
TEST_F(EcoListsRoadRun, AFootprintAndAConnectionChangedTogetherKeepThePartWhereItStands) {
  ASSERT_TRUE(road_->Ready());
  FootprintAndConnectionChangeReachTheBoard(*road_);
}

// The second sheet of the project: the example's divider again, with parts
// and a net of its own names (R3, R4 and MID2) between the power symbols,
// which the two sheets share. Its op-amp is left out, so that U1 keeps one
// section (ProjectPackagesRunTest.cpp packages a project whose second sheet
// holds the second section of U1).
std::string SecondSheetAscii() {
  const std::string example = ReadWholeFile(QUORL_SOURCE_DIR "/examples/AMP.ASC");
  return example.substr(0, example.find("*COMP ")) +
         "*COMP \"R3\" DECAL=1 [100,100] INDEX=1\r\n"
         "*COMP \"R4\" DECAL=1 [100,200] INDEX=2\r\n"
         "*NETSYMBOL DECAL=3 [105,60] INDEX=4\r\n"
         "*NETSYMBOL DECAL=4 [105,260] INDEX=5\r\n\r\n"
         "*NET \"+5V\"\r\n   (1:\"1\") [105,80] (NETSYM:4)\r\n"
         "*NET \"GND\"\r\n   (2:\"2\") [105,240] (NETSYM:5)\r\n"
         "*NET \"MID2\"\r\n   (1:\"2\") [105,150] [105,170] (2:\"1\")\r\n"
         "*END\r\n";
}

// The road of the guide for a project of those two sheets, walked once for
// all the project's rows: each sheet opened from its ASCII form and saved,
// a new project made of both, its sheets loaded, packaged from the project
// window and saved; the project's lists written, the board made of them and
// saved, and the project's state taken into the board so that the board's
// parts carry the project's keys.
class EcoProjectRoad : public WalkedRoad {
 public:
  EcoProjectRoad() {
    testing_platform::WriteWholeFile(scratch_.File("B.ASC"), SecondSheetAscii());
    ready_ = ConvertExampleFiles(scratch_) &&
             RunCleanIn(scratch_, QUORL_CIRCUITEDITOR,
                        ImportAsciiSheetSteps("AMP.ASC", "A.SCM") + "choose 203\n" +
                            ImportAsciiSheetSteps("B.ASC", "B.SCM") + "quit\n") &&
             RunCleanIn(scratch_, QUORL_CIRCUITEDITOR,
                        std::string(kPackageTwoSheetProjectSteps) + ListsAndEcoSteps("P.PRT", "P.NET", "P.ECO") +
                            "select 103\nchoose 405\nquit\n") &&
             RunCleanIn(scratch_, QUORL_BOARDEDITOR, std::string(kBoardOfProjectListsSteps) + "command 2205\nquit\n");
  }
};

// A change made on the project's sheets and taken into the board. (Parts
// deleted on the project's board, which Find reaches, are the rows of
// ListsRoadRun below; its parts are not reached by a click after Find as the
// single sheet's are, for the other changes made on the board.)
struct EcoProjectRow {
  const char* what;
  // The steps that make the change, with the project's sheets loaded and
  // its window in front.
  std::string change;
  // Both sides' state after the change (ECO parts, sorted).
  std::vector<std::string> parts;
  // The project's net list after the change.
  std::string netList;
  // Each sheet's net symbols after the change.
  std::vector<std::string> netSymbolsA = {"+5V", "GND"};
  std::vector<std::string> netSymbolsB = {"+5V", "GND"};
};

// The project opened with its sheets loaded, its window in front.
constexpr const char* kLoadProject = "choose 404\nselect 103\n";
// The board imports the ECO file of the change.
constexpr const char* kImportChangeOnBoard = "file \"CHANGE.ECO\"\ndialog 166\n  hit 1\nend\nchoose 2253\n";

class EcoProjectRoadRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { road_ = new EcoProjectRoad(); }
  static void TearDownTestSuite() {
    delete road_;
    road_ = nullptr;
  }

  // The row's change made, saved with Save all changes, exported from the
  // project window, imported by the board and saved; then both reopened,
  // the board importing the same file once more, and their states compared.
  void RunRow(const EcoProjectRow& row) {
    SCOPED_TRACE(row.what);
    ScratchFolder scratch;
    road_->CopyInto(scratch);
    ASSERT_TRUE(RunCleanIn(
        scratch, QUORL_CIRCUITEDITOR,
        kLoadProject + row.change + "select 103\nchoose 405\nfile \"CHANGE.ECO\"\nchoose 221\nquit\n", {"P.SPR"}));
    ASSERT_TRUE(
        RunCleanIn(scratch, QUORL_BOARDEDITOR, kImportChangeOnBoard + std::string("command 2205\nquit\n"), {"P.QBD"}));
    EXPECT_EQ(RoadEcoParts(scratch, "CHANGE.ECO"), row.parts);
    ASSERT_TRUE(RunCleanIn(scratch, QUORL_CIRCUITEDITOR,
                           kLoadProject + std::string("file \"SHEET.ECO\"\nchoose 221\nselect 103\n") +
                               NetListSteps("AFTER.NET") + "quit\n",
                           {"P.SPR"}));
    ASSERT_TRUE(
        RunCleanIn(scratch, QUORL_BOARDEDITOR,
                   kImportChangeOnBoard +
                       std::string("expect-item 2205 disabled\nfile \"BOARD.ECO\"\nchoose 2231\ncommand 2205\nquit\n"),
                   {"P.QBD"}));
    EXPECT_EQ(RoadEcoParts(scratch, "SHEET.ECO"), row.parts);
    EXPECT_EQ(RoadEcoParts(scratch, "BOARD.ECO"), row.parts);
    EXPECT_EQ(ReadWholeFile(scratch.File("AFTER.NET")), "NET LIST\tP.SPR\t1\t1\r\n" + row.netList + "/END.\r\n");
    EXPECT_EQ(NetSymbolsOf(scratch, "A.SCM"), row.netSymbolsA);
    EXPECT_EQ(NetSymbolsOf(scratch, "B.SCM"), row.netSymbolsB);
  }

  static EcoProjectRoad* road_;
};
EcoProjectRoad* EcoProjectRoadRun::road_ = nullptr;

// Changes on either sheet of the project reach the board: a net renamed, a
// part deleted (the net symbol wired to it alone goes with it, and its net
// left with one pin leaves the design), a part relabelled, and all at once.
TEST_F(EcoProjectRoadRun, EveryKindOfChangeReachesTheOtherSideInAProject) {
  ASSERT_TRUE(road_->Ready());
  // The project window's rows: the first sheet at (60, 21), the second a row
  // below. On a sheet, as in the single sheet's rows: MID's wire to U1 at
  // (200, 194), the lower resistor's body at (155, 244), the upper one's at (155, 144).
  const std::string openA = "click 103 60 21 double\nexpect-front 101\n";
  const std::string openB = "click 103 60 36 double\nexpect-front 101\n";
  const std::string renameMidOnA =
      openA + "dialog 1010\n  expect-text 3 \"MID\"\n  paste 3 \"HALF\"\n  hit 1\nend\nclick 101 200 194 double\n";
  const std::string deleteR4OnB = "click 101 155 244\nchoose 305\n";
  const std::string relabelR3OnB =
      "dialog 1005\n  expect-text 4 \"R3\"\n  paste 4 \"R9\"\n  hit 1\nend\nclick 101 155 144 double\n";
  const std::string full = "+5V\tR1\t1\r\n\tR3\t1\r\n\tU1\t8\r\nGND\tR2\t2\r\n\tR4\t2\r\n\tU1\t4\r\n";
  const std::vector<EcoProjectRow> rows = {
      {"MID renamed HALF on the first sheet",
       renameMidOnA,
       {"R1 +5V:1 HALF:2", "R2 HALF:1 GND:2", "R3 +5V:1 MID2:2", "R4 MID2:1 GND:2",
        "U1 N:1:1 N:1:2 HALF:3 GND:4 +5V:8"},
       full + "HALF\tR1\t2\r\n\tR2\t1\r\n\tU1\t3\r\nMID2\tR3\t2\r\n\tR4\t1\r\nN:1\tU1\t1\r\n\tU1\t2\r\n"},
      {"R4 deleted on the second sheet: MID2 left with one pin goes",
       openB + deleteR4OnB,
       {"R1 +5V:1 MID:2", "R2 MID:1 GND:2", "R3 +5V:1", "U1 N:1:1 N:1:2 MID:3 GND:4 +5V:8"},
       "+5V\tR1\t1\r\n\tR3\t1\r\n\tU1\t8\r\nGND\tR2\t2\r\n\tU1\t4\r\nMID\tR1\t2\r\n\tR2\t1\r\n\tU1\t3\r\nN:"
       "1\tU1\t1\r\n\tU1\t2\r\n",
       {"+5V", "GND"},
       {"+5V"}},
      {"R3 relabelled R9 on the second sheet",
       openB + relabelR3OnB,
       {"R1 +5V:1 MID:2", "R2 MID:1 GND:2", "R4 MID2:1 GND:2", "R9 +5V:1 MID2:2", "U1 N:1:1 N:1:2 MID:3 GND:4 +5V:8"},
       "+5V\tR1\t1\r\n\tR9\t1\r\n\tU1\t8\r\nGND\tR2\t2\r\n\tR4\t2\r\n\tU1\t4\r\nMID\tR1\t2\r\n\tR2\t1\r\n\tU1\t3\r\n"
       "MID2\tR4\t1\r\n\tR9\t2\r\nN:1\tU1\t1\r\n\tU1\t2\r\n"},
      {"MID renamed HALF on the first sheet, R4 deleted and R3 relabelled R9 on the second",
       renameMidOnA + "select 103\n" + openB + deleteR4OnB + relabelR3OnB,
       {"R1 +5V:1 HALF:2", "R2 HALF:1 GND:2", "R9 +5V:1", "U1 N:1:1 N:1:2 HALF:3 GND:4 +5V:8"},
       "+5V\tR1\t1\r\n\tR9\t1\r\n\tU1\t8\r\nGND\tR2\t2\r\n\tU1\t4\r\nHALF\tR1\t2\r\n\tR2\t1\r\n\tU1\t3\r\n"
       "N:1\tU1\t1\r\n\tU1\t2\r\n",
       {"+5V", "GND"},
       {"+5V"}},
  };
  for (const EcoProjectRow& row : rows) RunRow(row);
}

// ---- Parts deleted on a board made of the lists alone ----------------------------

// The board editor's steps that make a board of the parts list and the net
// list (the parts along the bottom of the design area) and save it under the
// name.
std::string BoardFromListsSteps(const char* parts, const char* nets, const char* design) {
  return std::string("dialog 605\n  hit 8\n  hit 2\nend\nfile \"") + parts + "\"\nchoose 2255\nfile \"" + nets +
         "\"\ndialog 606\n  hit 1\nend\nchoose 2256\nfile \"" + design + "\"\nchoose 2205\n";
}
// The guide's routing: the trace tools, the router engaged, everything
// selected and routed, back to the first page of the palette.
constexpr const char* kRouteBoardSteps =
    "click 264 13 72\nclick 264 24 37\nchoose 3601\nchoose 2307\nchoose 3603\nidle 3\nclick 264 37 11\n";

// The report format of the board's lists, beside the schematic editor.
std::string BoardListsFormat() {
  return (std::filesystem::path(QUORL_CIRCUITEDITOR).parent_path() / "Formats" / "Board.FRM").string();
}

// A net list report without its title line (which names the sheet or project).
std::string NetListBody(const ScratchFolder& scratch, const char* name) {
  const std::string text = ReadWholeFile(scratch.File(name));
  const size_t line = text.find("\r\n");
  return line == std::string::npos ? text : text.substr(line + 2);
}

// A part of the example (or of the project's second sheet) and how a person
// reaches it: its sheet's window opened from the project window (for a
// project), the point of its body on the sheet, its symbol as the ECO log
// names it.
struct ExamplePart {
  const char* reference;
  const char* openSheet;  // project only: the steps that bring its sheet to the front
  const char* body;
  const char* symbol;
};

// What the sheet side holds after a part's deletion: its net list (hidden
// connections included), its ECO state and each sheet's net symbols.
struct SheetSideState {
  std::string netList;
  std::vector<std::string> parts;
  std::vector<std::vector<std::string>> netSymbols;
};

// The board's Delete of a part: found by its designator, deleted (Ctrl held
// or not), the ECO written under the name, the design closed without saving
// and opened again for the next.
std::string DeleteOnBoardSteps(const char* design, const char* reference, bool ctrl, const std::string& eco) {
  return FindOnBoard(reference) + (ctrl ? "hold ctrl\n" : "") + kDeleteOnBoard + (ctrl ? "release ctrl\n" : "") +
         "file \"" + eco + "\"\nchoose 2231\ndialog 260\n  hit 2\nend\nchoose 2203\nfile \"" + design +
         "\"\nchoose 2202\n";
}

// The road of the guide to boards made of the lists alone, for one sheet or
// for a project of two: the sheet's own Delete of each part made once on a
// copy and read back, and the board's Delete of each part made on the
// unrouted and the routed board, each writing its ECO file (named after the
// board and the part). The sheet side's rows import those files.
class ListsRoad : public WalkedRoad {
 public:
  // The state the sheet's own Delete of the part left.
  const SheetSideState& SheetDeleted(const std::string& reference) const { return sheetDeleted_.at(reference); }

 protected:
  // The sheet's own Delete of each part, each on a copy of the road so far:
  // the steps that open the sheet or project, delete, save and export.
  bool DeleteOnSheets(const std::vector<ExamplePart>& parts, const char* program, const QStringList& document,
                      const std::string& open, const std::string& saveAll, const std::vector<const char*>& sheets) {
    for (const ExamplePart& part : parts) {
      ScratchFolder copy;
      CopyInto(copy);
      if (!RunCleanIn(copy, program,
                      open + part.openSheet + "click 101 " + part.body + "\nchoose 305\n" + saveAll +
                          "file \"SHEET.ECO\"\nchoose 221\n" + NetListSteps("AFTER.NET") + "quit\n",
                      document))
        return false;
      SheetSideState& state = sheetDeleted_[part.reference];
      state.netList = NetListBody(copy, "AFTER.NET");
      state.parts = RoadEcoParts(copy, "SHEET.ECO");
      for (const char* sheet : sheets) state.netSymbols.push_back(NetSymbolsOf(copy, sheet));
    }
    return true;
  }
  // The board's Delete of each part on the board, each ECO file named
  // "<tag>-<reference>.ECO" ("-CTRL" added for a Delete with Ctrl held).
  bool DeleteOnBoard(const char* design, const char* tag, const std::vector<ExamplePart>& parts, bool alsoWithCtrl) {
    std::string steps;
    for (const ExamplePart& part : parts) {
      steps += DeleteOnBoardSteps(design, part.reference, false, std::string(tag) + "-" + part.reference + ".ECO");
      if (alsoWithCtrl)
        steps +=
            DeleteOnBoardSteps(design, part.reference, true, std::string(tag) + "-" + part.reference + "-CTRL.ECO");
    }
    return RunCleanIn(scratch_, QUORL_BOARDEDITOR, steps + "quit\n", {design});
  }

  std::map<std::string, SheetSideState> sheetDeleted_;
};

// The parts of the example's sheet: R2 (the lower resistor), U1, R1.
const std::vector<ExamplePart> kExampleParts = {
    {"R2", "", "155 244", "RES"}, {"U1", "", "250 204", "LM358"}, {"R1", "", "155 144", "RES"}};

// The single sheet's road: AMP.QBD unrouted, ROUTED.QBD routed; ECO files
// "U-<part>.ECO" and "R-<part>.ECO" (and "R-R2-CTRL.ECO").
class SheetListsRoad : public ListsRoad {
 public:
  SheetListsRoad() {
    const std::string format = BoardListsFormat();
    ready_ = ConvertExampleFiles(scratch_) &&
             RunCleanIn(scratch_, QUORL_CIRCUITEDITOR,
                        ImportAsciiSheetSteps("AMP.ASC", "AMP.SCM") +
                            "file \"AMP.QPK\"\nchoose 801\nchoose 306\nchoose 807\nidle\nchoose 204\nfile \"" + format +
                            "\"\ndialog 1036\n  hit 3\n  pick 4 1\n  hit 1\nend\nfile \"AMP.PRT\"\nchoose 222\n" +
                            NetListSteps("AMP.NET") + "quit\n") &&
             RunCleanIn(scratch_, QUORL_BOARDEDITOR,
                        BoardFromListsSteps("AMP.PRT", "AMP.NET", "AMP.QBD") + kRouteBoardSteps +
                            "file \"ROUTED.QBD\"\nchoose 2206\nquit\n") &&
             DeleteOnSheets(kExampleParts, QUORL_CIRCUITEDITOR, {"AMP.SCM"}, "", "choose 204\n", {"AMP.SCM"}) &&
             DeleteOnBoard("AMP.QBD", "U", kExampleParts, false) &&
             DeleteOnBoard("ROUTED.QBD", "R", {kExampleParts[0]}, true) &&
             DeleteOnBoard("ROUTED.QBD", "R", {kExampleParts[1], kExampleParts[2]}, false);
  }
};

// The project's road (the example's sheet A.SCM and the second sheet B.SCM,
// packaged from the project window): P.QBD unrouted, PROUTED.QBD routed;
// ECO files "PU-<part>.ECO" and "PR-<part>.ECO". The parts of the first
// sheet, and R4, the lower resistor of the second, whose GND the first
// sheet shares.
const std::vector<ExamplePart> kProjectParts = {
    {"R2", "click 103 60 21 double\nexpect-front 101\n", "155 244", "RES"},
    {"U1", "click 103 60 21 double\nexpect-front 101\n", "250 204", "LM358"},
    {"R1", "click 103 60 21 double\nexpect-front 101\n", "155 144", "RES"}};
const ExamplePart kSecondSheetR4 = {"R4", "click 103 60 36 double\nexpect-front 101\n", "155 244", "RES"};

class ProjectListsRoad : public ListsRoad {
 public:
  ProjectListsRoad() {
    testing_platform::WriteWholeFile(scratch_.File("B.ASC"), SecondSheetAscii());
    const std::string format = BoardListsFormat();
    std::vector<ExamplePart> onBoard = kProjectParts;
    onBoard.push_back(kSecondSheetR4);
    ready_ = ConvertExampleFiles(scratch_) &&
             RunCleanIn(scratch_, QUORL_CIRCUITEDITOR,
                        ImportAsciiSheetSteps("AMP.ASC", "A.SCM") + "choose 203\n" +
                            ImportAsciiSheetSteps("B.ASC", "B.SCM") + "quit\n") &&
             RunCleanIn(scratch_, QUORL_CIRCUITEDITOR,
                        std::string(kPackageTwoSheetProjectSteps) + "file \"" + format +
                            "\"\ndialog 1036\n  hit 3\n  pick 4 1\n  hit 1\nend\nfile \"P.PRT\"\nchoose 222\n" +
                            NetListSteps("P.NET") + "select 103\nchoose 405\nquit\n") &&
             RunCleanIn(scratch_, QUORL_BOARDEDITOR,
                        BoardFromListsSteps("P.PRT", "P.NET", "P.QBD") + kRouteBoardSteps +
                            "file \"PROUTED.QBD\"\nchoose 2206\nquit\n") &&
             DeleteOnSheets(kProjectParts, QUORL_CIRCUITEDITOR, {"P.SPR"}, kLoadProject, "select 103\nchoose 405\n",
                            {"A.SCM", "B.SCM"}) &&
             DeleteOnBoard("P.QBD", "PU", onBoard, false) && DeleteOnBoard("PROUTED.QBD", "PR", onBoard, false);
  }
};

// Where an ECO is imported: the sheet opened from the command line, or the
// project with its sheets loaded; how its window comes to the front, how
// its changes are saved, and the sheets whose net symbols are compared.
struct SheetSide {
  const char* document;
  const char* open;
  const char* front;
  const char* saveAll;
  std::vector<const char*> sheets;
};
// A sheet is saved after an import, which leaves nothing to undo.
const SheetSide kSingleSheet = {
    "AMP.SCM", "", "select 101\n", "select 101\nexpect-item 301 disabled\nchoose 204\n", {"AMP.SCM"}};
const SheetSide kTwoSheetProject = {
    "P.SPR", kLoadProject, "select 103\n", "select 103\nchoose 405\n", {"A.SCM", "B.SCM"}};

// Parts deleted on a board made of the lists alone reach the sheet as the
// sheet's own Delete of the part leaves it.
class ListsRoadRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sheet_ = new SheetListsRoad();
    project_ = new ProjectListsRoad();
  }
  static void TearDownTestSuite() {
    delete sheet_;
    delete project_;
    sheet_ = nullptr;
    project_ = nullptr;
  }

  // The ECO file of the board's Delete imported by the sheet or project (its
  // log saved, the sheets saved), imported once more, the state exported and
  // the net list written: the log names the part deleted and nothing else,
  // the second import changes nothing, and the board's state, the sheet's
  // state, net list and net symbols are the expected ones.
  static void ImportAndCompare(const ListsRoad& road, const SheetSide& side, const ExamplePart& part,
                               const std::string& eco, const SheetSideState& expected) {
    ScratchFolder scratch;
    road.CopyInto(scratch);
    ImportAndCompareIn(scratch, side, part, eco, expected);
  }
  // The same in a folder that holds the road and the ECO file.
  static void ImportAndCompareIn(const ScratchFolder& scratch, const SheetSide& side, const ExamplePart& part,
                                 const std::string& eco, const SheetSideState& expected) {
    SCOPED_TRACE(eco);
    const std::string import = "file \"" + eco + "\"\ndialog 1038\n  hit 1\nend\nchoose 210\n";
    ASSERT_TRUE(RunCleanIn(scratch, QUORL_CIRCUITEDITOR,
                           side.open + import + "file \"Change.TXT\"\nchoose 205\n" + side.saveAll + import +
                               "file \"Again.TXT\"\nchoose 205\n" + side.front + "file \"SHEET.ECO\"\nchoose 221\n" +
                               NetListSteps("AFTER.NET") + "quit\n",
                           {side.document}));
    const std::string padded = std::string(part.reference) + std::string(20 - std::strlen(part.reference), ' ');
    EXPECT_EQ(RoadEcoVerdict(scratch, "Change.TXT"),
              (std::vector<std::string>{"Components Deleted:", "    " + padded + part.symbol,
                                        "ECO completed successfully!"}));
    EXPECT_EQ(RoadEcoVerdict(scratch, "Again.TXT"), std::vector<std::string>{"No changes necessary!"});
    EXPECT_EQ(RoadEcoParts(scratch, eco.c_str()), expected.parts) << "the board's state";
    EXPECT_EQ(RoadEcoParts(scratch, "SHEET.ECO"), expected.parts) << "the sheet's state";
    EXPECT_EQ(NetListBody(scratch, "AFTER.NET"), expected.netList);
    for (size_t k = 0; k < side.sheets.size(); ++k)
      EXPECT_EQ(NetSymbolsOf(scratch, side.sheets[k]), expected.netSymbols[k]) << side.sheets[k];
  }

  static ListsRoad* sheet_;
  static ListsRoad* project_;
};
ListsRoad* ListsRoadRun::sheet_ = nullptr;
ListsRoad* ListsRoadRun::project_ = nullptr;

TEST_F(ListsRoadRun, TheRoadsAreReady) {
  ASSERT_TRUE(sheet_->Ready());
  ASSERT_TRUE(project_->Ready());
}

// R2, U1 and R1 deleted on the unrouted and the routed board (R2 also with
// Ctrl held, which keeps the traces of its pads): the sheet ends as its own
// Delete of the part leaves it.
TEST_F(ListsRoadRun, APartDeletedOnTheBoardLeavesTheSheetAsItsOwnDeleteDoes) {
  ASSERT_TRUE(sheet_->Ready());
  for (const ExamplePart& part : kExampleParts)
    for (const char* board : {"U-", "R-"})
      ImportAndCompare(*sheet_, kSingleSheet, part, board + std::string(part.reference) + ".ECO",
                       sheet_->SheetDeleted(part.reference));
  ImportAndCompare(*sheet_, kSingleSheet, kExampleParts[0], "R-R2-CTRL.ECO", sheet_->SheetDeleted("R2"));
}

// R2 deleted on the unrouted board, which is routed afterwards, as the guide
// routes it: the run leaves GND on U1's pin 4 alone (a net of one pin, with
// nothing to route) and the board's state is still the sheet's own Delete's.
TEST_F(ListsRoadRun, APartDeletedBeforeTheBoardIsRoutedLeavesItsNetsToTheRouting) {
  ASSERT_TRUE(sheet_->Ready());
  ScratchFolder scratch;
  sheet_->CopyInto(scratch);
  ASSERT_TRUE(RunCleanIn(scratch, QUORL_BOARDEDITOR,
                         FindOnBoard("R2") + kDeleteOnBoard + kRouteBoardSteps +
                             "file \"ROUTED-R2.ECO\"\nchoose 2231\ndialog 260\n  hit 2\nend\nquit\n",
                         {"AMP.QBD"}));
  EXPECT_EQ(RoadEcoParts(scratch, "ROUTED-R2.ECO"), sheet_->SheetDeleted("R2").parts);
}

// The board, GND left on U1's pin 4 alone by R2's deletion, imports its own
// ECO: nothing is to change, and no net is called damaged or incomplete (a
// net of one pin has nothing to join).
TEST_F(ListsRoadRun, ABoardKeepingANetOfOnePinImportsItsOwnEcoWithoutAQuestion) {
  ASSERT_TRUE(sheet_->Ready());
  ScratchFolder scratch;
  sheet_->CopyInto(scratch);
  ASSERT_TRUE(
      RunCleanIn(scratch, QUORL_BOARDEDITOR,
                 FindOnBoard("R2") + kDeleteOnBoard +
                     "choose 2205\nfile \"OWN.ECO\"\nchoose 2231\ncommand 2205\n"
                     "file \"OWN.ECO\"\ndialog 166\n  hit 1\nend\nchoose 2253\nexpect-item 2205 disabled\nquit\n",
                 {"AMP.QBD"}));
  EXPECT_EQ(RoadEcoParts(scratch, "OWN.ECO"), sheet_->SheetDeleted("R2").parts);
}

// R2 deleted on the unrouted board, then Verify Current Design with every
// check (the surplus texts kept): GND, left on U1's pin 4 alone, keeps that
// pin and its name, and the sheet still ends as its own Delete of R2 leaves it.
TEST_F(ListsRoadRun, AVerifiedBoardKeepsTheNetOfOnePinThatADeletionLeft) {
  ASSERT_TRUE(sheet_->Ready());
  ScratchFolder scratch;
  sheet_->CopyInto(scratch);
  ASSERT_TRUE(RunCleanIn(scratch, QUORL_BOARDEDITOR,
                         FindOnBoard("R2") + kDeleteOnBoard +
                             "dialog 518\n  expect-value 4 1\n  hit 1\nend\nchoose 3704\n"
                             "dialog 303\n  expect-text 3 \"Do you wish to purge Surplus Text?\"\n  hit 1\nend\nidle\n"
                             "file \"VERIFIED-R2.ECO\"\nchoose 2231\ndialog 260\n  hit 2\nend\nquit\n",
                         {"AMP.QBD"}));
  ImportAndCompareIn(scratch, kSingleSheet, kExampleParts[0], "VERIFIED-R2.ECO", sheet_->SheetDeleted("R2"));
}

// The same in a project of two sheets for R2, U1 and R1 of its first sheet.
TEST_F(ListsRoadRun, APartDeletedOnTheBoardLeavesTheProjectAsItsOwnDeleteDoes) {
  ASSERT_TRUE(project_->Ready());
  for (const ExamplePart& part : kProjectParts)
    for (const char* board : {"PU-", "PR-"})
      ImportAndCompare(*project_, kTwoSheetProject, part, board + std::string(part.reference) + ".ECO",
                       project_->SheetDeleted(part.reference));
}

// R4 of the second sheet deleted on the board: GND, which the first sheet
// shares, keeps its pins there, and R3's pin 2, which the board keeps in
// MID2 (a net of one pin now), stays in MID2 on the second sheet, on a stub
// of wire (the sheet's own Delete takes the wire that joined it to R4
// alone, and MID2 with it).
TEST_F(ListsRoadRun, R4DeletedOnTheBoardLeavesGndOnBothSheetsAndR3InMid2) {
  ASSERT_TRUE(project_->Ready());
  const SheetSideState expected = {
      "+5V\tR1\t1\r\n\tR3\t1\r\n\tU1\t8\r\nGND\tR2\t2\r\n\tU1\t4\r\nMID\tR1\t2\r\n\tR2\t1\r\n\tU1\t3\r\nMID2\tR3\t2\r\n"
      "N:1\tU1\t1\r\n\tU1\t2\r\n/END.\r\n",
      {"R1 +5V:1 MID:2", "R2 MID:1 GND:2", "R3 +5V:1 MID2:2", "U1 N:1:1 N:1:2 MID:3 GND:4 +5V:8"},
      {{"+5V", "GND"}, {"+5V"}}};
  for (const char* board : {"PU-R4.ECO", "PR-R4.ECO"})
    ImportAndCompare(*project_, kTwoSheetProject, kSecondSheetR4, board, expected);
}

// ---- Pins taken off a net, moved to another, or dropped by a footprint -------------

// A board's nets as its ASCII database holds them, a line each: the name, the
// ties ("R1.2@530,29630", a free tie "via@...") and the count of traces and
// rat lines.
std::string AsciiNetsText(const AsciiBoard& board) {
  std::string text;
  for (const auto& [name, net] : board.nets) {
    text += name + ":";
    for (const std::string& tie : net.ties) text += " " + tie;
    text += " (" + std::to_string(net.traces) + ")\n";
  }
  return text;
}

// The board editor's steps that import the ECO file into the design open in
// front (checking the messages given), write the result as the ASCII
// database of the name, and open the design of the name again without
// saving (the next row's).
std::string ImportEcoAndWriteSteps(const std::string& eco, const std::string& ascii, const std::string& expect,
                                   const std::string& next) {
  return "file \"" + eco + "\"\ndialog 166\n  hit 1\nend\nchoose 2253\n" + expect + AsciiExportSteps(ascii.c_str()) +
         "dialog 260\n  hit 2\nend\nchoose 2203\nfile \"" + next + "\"\nchoose 2202\n";
}

// The same for the net lists imported one after the other with "Revise to
// Match New List" (the first asked whether its source, which the design
// opened again no longer remembers, may be taken).
std::string ReviseAndWriteSteps(const std::vector<std::string>& lists, const std::string& ascii,
                                const std::string& next) {
  std::string steps;
  for (size_t k = 0; k < lists.size(); ++k)
    steps += "dialog 608\n  hit 7\n  hit 1\nend\nfile \"" + lists[k] + "\"\ndialog 606\n  hit 1\nend\n" +
             (k == 0 ? "dialog 303\n  expect-text 3 \"The schematic source name does not match the previous input "
                       "source name. Do you wish to continue?\"\n  hit 1\nend\n"
                     : "") +
             "choose 2256\n";
  return steps + AsciiExportSteps(ascii.c_str()) + "dialog 260\n  hit 2\nend\nchoose 2203\nfile \"" + next +
         "\"\nchoose 2202\n";
}

// R2's pin 1 taken off MID on the sheet (the wire from MID's junction to it
// deleted: MID holds R1.2 and U1.3) and then moved to GND (a wire drawn from
// its free end round R2 onto GND's wire), and U1 unpackaged and given a
// 6-pin VDIP in its Interface text, whose pins hold the op-amp's three alone:
// U1's pins 4 and 8 leave GND and +5V, and pin 8 is one the new footprint
// lacks. One run of the sheet writes the ECO files and net lists; one run of
// the board editor imports each ECO file into the unrouted and the routed
// board of the lists, and into both once synchronised with the sheet's ECO
// (the parts then carry the sheet's keys), and each net list with "Revise to
// Match New List" into the unrouted and the routed board; every result is
// written as the ASCII database, read back by the board editor and written
// again. Each ECO import asks nothing (a question to delete a net, or to
// revert, would stop the run) and leaves the nets as the net lists' Revise
// leaves them: MID keeps R1.2 and U1.3 joined, by its traces through a via
// where R2's pin was on the routed board, by a rat line on the unrouted one;
// a moved pin joins GND. (Revise with the list of the moved pin alone would
// merge MID into GND, asking which name survives: the lists are revised with
// the pin taken off first, then moved.) The footprint leaves +5V with R1's
// pin alone and no via where U1's pin 8 was, and the same file imported again
// changes nothing.
TEST_F(ListsRoadRun, PinsTakenOffMovedOrLackedByAFootprintLeaveTheirNetsJoinedAsARevisedNetListDoes) {
  ASSERT_TRUE(sheet_->Ready());
  ScratchFolder scratch;
  sheet_->CopyInto(scratch);
  // Sheet pixels: the drawing from (50, 34), one pixel a point. R2's pin 1
  // wire runs from MID's junction (155, 194) down to the pin's free end
  // (155, 224); GND's wire from R2's pin 2 (155, 264) down to its symbol
  // (155, 284); U1's body lies right of (250, 204).
  const std::string wireTool = "click 101 16 103\nclick 101 36 14\n";
  ASSERT_TRUE(
      RunCleanIn(scratch, QUORL_CIRCUITEDITOR,
                 "file \"SYNC.ECO\"\nchoose 221\n"
                 "click 101 155 210\nchoose 305\n"
                 "file \"OFF.ECO\"\nchoose 221\n" +
                     NetListSteps("OFF.NET") + wireTool +
                     "click 101 155 224\nclick 101 135 224\nclick 101 135 279\nclick 101 155 279\n"
                     "key 101 escape\n"
                     "file \"MOVED.ECO\"\nchoose 221\n" +
                     NetListSteps("MOVED.NET") +
                     "dialog 1042\n  hit 3\nend\nclose 101\n"
                     "file \"AMP.SCM\"\nchoose 202\n"
                     "click 101 260 204\nchoose 806\nselect 101\n"
                     "dialog 1005\n  expect-text 4 \"U1\"\n  hit 15\n  paste 7 \"SH{VDIP} PN{6} SP{300}\"\n  hit "
                     "1\nend\n"
                     "click 101 260 204 double\nselect 101\n"
                     "file \"VDIP6.ECO\"\nchoose 221\n"
                     "dialog 1042\n  hit 3\nend\nquit\n",
                 {"AMP.SCM"}));
  EXPECT_EQ(
      NetListBody(scratch, "OFF.NET"),
      "+5V\tR1\t1\r\n\tU1\t8\r\nGND\tR2\t2\r\n\tU1\t4\r\nMID\tR1\t2\r\n\tU1\t3\r\nN:1\tU1\t1\r\n\tU1\t2\r\n/END.\r\n");
  EXPECT_EQ(
      NetListBody(scratch, "MOVED.NET"),
      "+5V\tR1\t1\r\n\tU1\t8\r\nGND\tR2\t1\r\n\tR2\t2\r\n\tU1\t4\r\nMID\tR1\t2\r\n\tU1\t3\r\nN:1\tU1\t1\r\n\tU1\t2\r\n/"
      "END.\r\n");

  // Each row: the board, the ECO file, the messages its import gives, and
  // the ASCII database of the lists' Revise that it must equal (none for the
  // footprint's, checked on its own below).
  struct Row {
    std::string board, eco, expect, revised;
  };
  const std::vector<Row> rows = {
      {"AMP.QBD", "OFF.ECO", "expect-message \"R2.1 off net MID\"\n", "U-OFF-NET.ASC"},
      {"AMP.QBD", "MOVED.ECO", "expect-message \"part of net MID joins GND\"\n", "U-MOVED-NET.ASC"},
      {"ROUTED.QBD", "OFF.ECO", "", "R-OFF-NET.ASC"},
      {"ROUTED.QBD", "MOVED.ECO", "", "R-MOVED-NET.ASC"},
      {"S-AMP.QBD", "OFF.ECO", "", "U-OFF-NET.ASC"},
      {"S-AMP.QBD", "MOVED.ECO", "", "U-MOVED-NET.ASC"},
      {"S-ROUTED.QBD", "OFF.ECO", "", "R-OFF-NET.ASC"},
      {"S-ROUTED.QBD", "MOVED.ECO", "", "R-MOVED-NET.ASC"},
      {"S-ROUTED.QBD", "VDIP6.ECO",
       "expect-message \"U1 footprint VDIP\"\nexpect-message \"U1.8 off net +5V\"\n"
       "file \"VDIP6.ECO\"\ndialog 166\n  hit 1\nend\nchoose 2253\nexpect-message \"nothing was changed\"\n",
       ""},
  };
  auto ascii = [](size_t k) { return "ECO" + std::to_string(k) + ".ASC"; };
  // The boards synchronised with the sheet, each written as it stands.
  std::string steps;
  for (const std::string board : {"AMP", "ROUTED"})
    steps += "file \"" + board +
             ".QBD\"\nchoose 2202\nfile \"SYNC.ECO\"\ndialog 166\n  hit 1\nend\nchoose 2253\nfile \"S-" + board +
             ".QBD\"\nchoose 2206\n" + AsciiExportSteps(("S-" + board + ".ASC").c_str()) + "choose 2203\n";
  steps += "file \"AMP.QBD\"\nchoose 2202\n" + ReviseAndWriteSteps({"OFF.NET"}, "U-OFF-NET.ASC", "AMP.QBD") +
           ReviseAndWriteSteps({"OFF.NET", "MOVED.NET"}, "U-MOVED-NET.ASC", "ROUTED.QBD") +
           ReviseAndWriteSteps({"OFF.NET"}, "R-OFF-NET.ASC", "ROUTED.QBD") +
           ReviseAndWriteSteps({"OFF.NET", "MOVED.NET"}, "R-MOVED-NET.ASC", rows.front().board);
  for (size_t k = 0; k < rows.size(); ++k)
    steps += ImportEcoAndWriteSteps(rows[k].eco, ascii(k), rows[k].expect,
                                    k + 1 < rows.size() ? rows[k + 1].board : ascii(0));
  // Each result read back from its ASCII database and written again.
  for (size_t k = 0; k < rows.size(); ++k)
    steps += AsciiExportSteps(("READ" + ascii(k)).c_str()) + "dialog 260\n  hit 2\nend\nchoose 2203\n" +
             (k + 1 < rows.size() ? "file \"" + ascii(k + 1) + "\"\nchoose 2202\n" : "");
  ASSERT_TRUE(RunCleanIn(scratch, QUORL_BOARDEDITOR, steps + "quit\n"));

  auto read = [&](const std::string& name) { return ReadAsciiBoard(ReadWholeFile(scratch.File(name))); };
  for (size_t k = 0; k < rows.size(); ++k) {
    SCOPED_TRACE(rows[k].board + " " + rows[k].eco);
    const AsciiBoard result = read(ascii(k));
    EXPECT_EQ(AsciiNetsText(read("READ" + ascii(k))), AsciiNetsText(result)) << "read back";
    if (!rows[k].revised.empty()) {
      EXPECT_EQ(AsciiNetsText(result), AsciiNetsText(read(rows[k].revised)));
    }
  }

  // What the lists' Revise leaves, against the boards as they were: MID
  // keeps R1.2 and U1.3, joined by a rat line or by its two traces through a
  // via where R2.1 was; a moved R2.1 joins GND by one more link.
  for (const char* routed : {"", "ROUTED"}) {
    SCOPED_TRACE(routed);
    const AsciiBoard before = read(std::string("S-") + (*routed ? "ROUTED" : "AMP") + ".ASC");
    const std::string r21 = before.parts.at("R2").pads.at("1");
    const std::set<std::string> mid = {"R1.2@" + before.parts.at("R1").pads.at("2"),
                                       "U1.3@" + before.parts.at("U1").pads.at("3")};
    for (const char* change : {"OFF", "MOVED"}) {
      SCOPED_TRACE(change);
      const AsciiBoard revised = read(std::string(*routed ? "R-" : "U-") + change + "-NET.ASC");
      std::set<std::string> ties = mid;
      if (*routed) ties.insert("via@" + r21);
      EXPECT_EQ(revised.nets.at("MID").ties, ties);
      EXPECT_EQ(revised.nets.at("MID").traces, *routed ? 2 : 1);
      std::set<std::string> gnd = before.nets.at("GND").ties;
      if (std::string(change) == "MOVED") gnd.insert("R2.1@" + r21);
      EXPECT_EQ(revised.nets.at("GND").ties, gnd);
      EXPECT_EQ(revised.nets.at("GND").traces, before.nets.at("GND").traces + (std::string(change) == "MOVED"));
    }
  }

  // The footprint: U1 a 6-pin VDIP where it stood; +5V keeps R1.1 alone,
  // without U1.8's trace or a via where the pin was, GND keeps R2.2 alone;
  // the other nets keep their ties and traces.
  const AsciiBoard before = read("S-ROUTED.ASC");
  const AsciiBoard after = read(ascii(rows.size() - 1));
  EXPECT_EQ(after.parts.at("U1").footprint, "VDIP\t6\t300\t");
  EXPECT_EQ(after.parts.at("U1").pads.size(), 6u);
  EXPECT_EQ(after.parts.at("U1").datum, before.parts.at("U1").datum);
  EXPECT_EQ(after.nets.at("+5V").ties, std::set<std::string>{"R1.1@" + before.parts.at("R1").pads.at("1")});
  EXPECT_EQ(after.nets.at("+5V").traces, 0);
  EXPECT_EQ(after.nets.at("GND").ties, std::set<std::string>{"R2.2@" + before.parts.at("R2").pads.at("2")});
  EXPECT_EQ(after.nets.at("GND").traces, 0);
  for (const char* net : {"MID", "N:1"}) {
    EXPECT_EQ(after.nets.at(net).ties, before.nets.at(net).ties) << net;
    EXPECT_EQ(after.nets.at(net).traces, before.nets.at(net).traces) << net;
  }
}

// ---- Parts cut and pasted back on the board ---------------------------------------------

// The board editor's full DRC of the two copper layers, which must find
// nothing.
constexpr const char* kCleanCopperDrcSteps =
    "dialog 303\n  hit 1\nend\ndialog 506\n  hit 4\n  pick 7 2\n  pick 7 5\n  hit 1\nend\n"
    "choose 3731\nexpect-message \"Number of DRC violations =  0.\"\n";

// A part found by its designator, cut and pasted (back where it stood, where
// the first paste after a cut puts it), the copper checked when asked, the
// ECO written under the name, the design closed without saving and opened
// again for the next.
std::string CutAndPasteBackSteps(const char* design, const char* reference, const std::string& eco, bool drc) {
  return FindOnBoard(reference) + "choose 2302\nchoose 2321\n" + (drc ? kCleanCopperDrcSteps : "") + "file \"" + eco +
         "\"\nchoose 2231\ndialog 260\n  hit 2\nend\nchoose 2203\nfile \"" + design + "\"\nchoose 2202\n";
}

// In a copy of the road, the board editor runs the steps on the design,
// which write the ECO files: each holds the example's parts as they were.
// The sheet imports each (its log saved as "<file>.TXT") and the first once
// more ("AGAIN.TXT"), each saying that nothing was to change, and lists the
// nets it had.
void CutsChangeNothing(const WalkedRoad& road, const ScratchFolder& scratch, const char* design,
                       const std::string& steps, const std::vector<std::string>& files) {
  road.CopyInto(scratch);
  ASSERT_TRUE(RunCleanIn(scratch, QUORL_BOARDEDITOR, steps, {design}));
  const std::vector<std::string> unchanged = {"R1 +5V:1 MID:2", "R2 MID:1 GND:2", "U1 N:1:1 N:1:2 MID:3 GND:4 +5V:8"};
  for (const std::string& eco : files) EXPECT_EQ(RoadEcoParts(scratch, eco.c_str()), unchanged) << eco;
  std::string imports;
  std::vector<std::pair<std::string, std::string>> logs;
  for (size_t k = 0; k <= files.size(); ++k) {
    const std::string& eco = files[k % files.size()];
    logs.emplace_back(eco, k < files.size() ? eco + ".TXT" : "AGAIN.TXT");
    imports += "file \"" + eco + "\"\ndialog 1038\n  hit 1\nend\nchoose 210\nfile \"" + logs.back().second +
               "\"\nchoose 205\nselect 101\n";
  }
  ASSERT_TRUE(RunCleanIn(scratch, QUORL_CIRCUITEDITOR, imports + NetListSteps("AFTER.NET") + "quit\n", {"AMP.SCM"}));
  for (const auto& [eco, log] : logs)
    EXPECT_EQ(RoadEcoVerdict(scratch, log.c_str()), std::vector<std::string>{"No changes necessary!"}) << eco;
  EXPECT_EQ(ReadWholeFile(scratch.File("AFTER.NET")), ReadWholeFile(scratch.File("AMP.NET")));
}

// R2, U1 and R1 each cut on the routed board that the sheet's ECO
// synchronised and pasted back, as a person undoes a Cut (the board's Undo
// does not): each pin goes back on the net it left and the part keeps the
// keys the sheet pairs it by, so the copper passes the DRC as before, and
// the sheet, importing each ECO (and one of them twice), finds nothing to
// change and lists the nets it had. The former paste put the part's pins on
// nets of new names, which the sheet then took (R2's pins off MID and GND,
// U1's hidden power pins off +5V and GND).
TEST_F(EcoRoadRun, APartCutAndPastedBackOnTheBoardChangesNothingOnTheSheet) {
  ASSERT_TRUE(road_->Ready());
  std::string steps;
  std::vector<std::string> files;
  for (const char* part : {"R2", "U1", "R1"}) {
    files.push_back(std::string("CUT-") + part + ".ECO");
    steps += CutAndPasteBackSteps("AMP.QBD", part, files.back(), true);
  }
  ScratchFolder scratch;
  CutsChangeNothing(*road_, scratch, "AMP.QBD", steps + "quit\n", files);
}

// The same on the boards made of the lists alone, whose parts carry keys of
// their own: R2, U1 and R1 cut and pasted back on the unrouted board and on
// the routed one (its copper checked), the sheet finding nothing to change.
// And R2 deleted with Ctrl held on the unrouted board, which is then routed:
// no rat line is left ending where R2's pad stood (the ASCII board database
// writes none from or to no tie), and the board's state is the sheet's own
// Delete's.
TEST_F(ListsRoadRun, APartCutAndPastedBackOnABoardOfTheListsChangesNothingOnTheSheet) {
  ASSERT_TRUE(sheet_->Ready());
  std::string steps;
  std::vector<std::string> files;
  for (const char* design : {"AMP.QBD", "ROUTED.QBD"}) {
    const bool routed = std::string(design) == "ROUTED.QBD";
    if (routed) steps += "choose 2203\nfile \"ROUTED.QBD\"\nchoose 2202\n";
    for (const ExamplePart& part : kExampleParts) {
      files.push_back(std::string(routed ? "CUT-R-" : "CUT-U-") + part.reference + ".ECO");
      steps += CutAndPasteBackSteps(design, part.reference, files.back(), routed);
    }
  }
  steps += "choose 2203\nfile \"AMP.QBD\"\nchoose 2202\n" + FindOnBoard("R2") + "hold ctrl\n" + kDeleteOnBoard +
           "release ctrl\n" + kRouteBoardSteps + AsciiExportSteps("CTRL-R2.ASC") +
           "file \"CTRL-R2.ECO\"\nchoose 2231\ndialog 260\n  hit 2\nend\nquit\n";
  ScratchFolder scratch;
  CutsChangeNothing(*sheet_, scratch, "AMP.QBD", steps, files);
  const std::string ascii = ReadWholeFile(scratch.File("CTRL-R2.ASC"));
  EXPECT_NE(ascii.find("*WIRE VS: "), std::string::npos);
  EXPECT_EQ(ascii.find("VS: 0 "), std::string::npos);
  EXPECT_EQ(ascii.find("VE: 0 "), std::string::npos);
  EXPECT_EQ(RoadEcoParts(scratch, "CTRL-R2.ECO"), sheet_->SheetDeleted("R2").parts);
}

}  // namespace
