// Engineering changes of every kind a person makes on one side, carried to
// the other by the real programs: the shipped example (examples/) walked once
// to a packaged sheet and a routed board, as examples/README.md tells it;
// then, for each row, a copy of both made, the change made in one program
// (through its menus and dialogs), its state exported, imported by the other,
// saved; the saved file opened again, the same file imported once more (it
// finds nothing to change), and both sides' written states and the sheet's
// net list compared with what the change should leave.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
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

// Runs the program on the script in the folder; true when the run ended clean.
bool RunIn(const ScratchFolder& scratch, const char* program, const std::string& script,
           const QStringList& arguments = {}) {
  auto [code, errors] = scripted_run::RunProgramScript(program, scratch, script, arguments, "eco");
  EXPECT_EQ(code, 0) << program << ":\n" << errors;
  EXPECT_EQ(errors, "") << program;
  return code == 0;
}

// The net list report of the sheet in front, saved under the name (the
// format chosen once is kept from run to run).
std::string NetListSteps(const char* name) {
  return std::string("dialog 1036\n  pick 4 0\n  hit 1\nend\nfile \"") + name + "\"\nchoose 222\n";
}

// The road of the guide up to a routed board, walked once for all the rows:
// the packaging file and the library converted, the sheet opened from its
// ASCII form, saved, packaged and its lists written, the board made of them,
// routed and saved.
class EcoRoad {
 public:
  EcoRoad() {
    for (const char* name : {"AMP.ASC", "AMP.TXT", "AMPLIB.ASC"})
      testing_platform::WriteWholeFile(scratch_.File(name),
                                       ReadWholeFile(std::string(QUORL_SOURCE_DIR "/examples/") + name));
    const std::string format =
        (std::filesystem::path(QUORL_CIRCUITEDITOR).parent_path() / "Formats" / "Board.FRM").string();
    ready_ = RunIn(scratch_, QUORL_PACKAGER,
                   "file \"AMP.TXT\" filter 2\n"
                   "file \"AMP.QPK\"\n"
                   "choose 202\n"
                   "quit\n") &&
             RunIn(scratch_, QUORL_SYMBOLUTILITY, "file \"AMPLIB.SLB\"\nidle\nquit\n", {"AMPLIB.ASC"}) &&
             RunIn(scratch_, QUORL_CIRCUITEDITOR,
                   "file \"AMP.ASC\" filter 2\n"
                   "dialog 1043\n  hit 1\nend\n"
                   "choose 202\n"
                   "idle\n"
                   "file \"AMP.SCM\"\n"
                   "choose 205\n"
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
                       NetListSteps("AMP.NET") + "quit\n") &&
             RunIn(scratch_, QUORL_BOARDEDITOR,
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
                   "click 264 37 11\n"
                   "choose 2205\n"
                   "quit\n");
  }
  bool Ready() const { return ready_; }
  // Every file of the road, the programs' home and settings among them, into the folder.
  void CopyInto(const ScratchFolder& into) const {
    std::filesystem::copy(scratch_.Path(), into.Path(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  }

 private:
  ScratchFolder scratch_;
  bool ready_ = false;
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
};

// The board editor's Find of a part by its designator (it comes into view, selected).
std::string FindOnBoard(const char* refDes) {
  return std::string("dialog 137\n  hit 4\n  paste 7 \"") + refDes + "\"\n  hit 1\nend\nchoose 3701\n";
}
constexpr const char* kDeleteOnBoard = "choose 2305\n";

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
      ASSERT_TRUE(RunIn(scratch, QUORL_BOARDEDITOR,
                        row.change + "choose 2205\n"
                                     "file \"CHANGE.ECO\"\n"
                                     "choose 2231\n"
                                     "command 2205\n"
                                     "quit\n",
                        {"AMP.QBD"}));
      // The sheet imports it, says so in its log, and is saved; an import
      // leaves nothing to undo.
      ASSERT_TRUE(RunIn(scratch, QUORL_CIRCUITEDITOR,
                        "file \"CHANGE.ECO\"\n"
                        "dialog 1038\n  hit 1\nend\n"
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
      ASSERT_TRUE(RunIn(scratch, QUORL_CIRCUITEDITOR,
                        row.change + "choose 204\n"
                                     "file \"CHANGE.ECO\"\n"
                                     "choose 221\n"
                                     "quit\n",
                        {"AMP.SCM"}));
      ASSERT_TRUE(RunIn(scratch, QUORL_BOARDEDITOR,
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
    ASSERT_TRUE(RunIn(scratch, QUORL_CIRCUITEDITOR,
                      (fromBoard ? "file \"CHANGE.ECO\"\n"
                                   "dialog 1038\n  hit 1\nend\n"
                                   "choose 210\n"
                                   "file \"Again.TXT\"\n"
                                   "choose 205\n"
                                   "select 101\n"
                                 : "") +
                          std::string("file \"SHEET.ECO\"\n"
                                      "choose 221\n") +
                          NetListSteps("AFTER.NET") + "quit\n",
                      {"AMP.SCM"}));
    ASSERT_TRUE(RunIn(scratch, QUORL_BOARDEDITOR,
                      (fromBoard ? "" : "file \"CHANGE.ECO\"\ndialog 166\n  hit 1\nend\nchoose 2253\n") +
                          std::string("expect-item 2205 disabled\n"
                                      "file \"BOARD.ECO\"\n"
                                      "choose 2231\n"
                                      "command 2205\n"
                                      "quit\n"),
                      {"AMP.QBD"}));
    if (fromBoard) {
      EXPECT_EQ(RoadEcoVerdict(scratch, "Again.TXT"), std::vector<std::string>{"No changes necessary!"});
    }
    EXPECT_EQ(RoadEcoParts(scratch, "SHEET.ECO"), row.parts);
    EXPECT_EQ(RoadEcoParts(scratch, "BOARD.ECO"), row.parts);
    EXPECT_EQ(ReadWholeFile(scratch.File("AFTER.NET")), "NET LIST\tAMP.SCM\t1\t1\r\n" + row.netList + "/END.\r\n");
    EXPECT_EQ(NetSymbolsOf(scratch, "AMP.SCM"), row.netSymbols);
  }

  static EcoRoad* road_;
};
EcoRoad* EcoRoadRun::road_ = nullptr;

TEST_F(EcoRoadRun, TheRoadIsReady) { ASSERT_TRUE(road_->Ready()); }

// Parts deleted on the board reach the sheet: a part alone in its package,
// the op-amp whose package's one occupied section it is, several at once.
// The board's Delete takes a part's pins out of their nets with the rat
// lines through them, so that a pin its net then joins to nothing leaves
// it: the sheet deletes those nets too, and the net symbols wired to them
// alone go with them.
TEST_F(EcoRoadRun, PartsDeletedOnTheBoardLeaveTheSheet) {
  ASSERT_TRUE(road_->Ready());
  const std::vector<EcoRow> rows = {
      {"R2, alone in its package",
       Side::kBoard,
       FindOnBoard("R2") + kDeleteOnBoard,
       {"Components Deleted:", "    R2                  RES", "Nets Deleted:", "    GND", "    MID",
        "ECO completed successfully!"},
       {"R1 +5V:1", "U1 N:1:1 N:1:2 +5V:8"},
       "+5V\tR1\t1\r\n\tU1\t8\r\nN:1\tU1\t1\r\n\tU1\t2\r\n",
       {"+5V"}},
      {"U1, the one section of its package",
       Side::kBoard,
       FindOnBoard("U1") + kDeleteOnBoard,
       {"Components Deleted:", "    U1                  LM358", "Nets Deleted:", "    GND", "    +5V",
        "ECO completed successfully!"},
       {"R1 MID:2", "R2 MID:1"},
       "MID\tR1\t2\r\n\tR2\t1\r\n",
       {}},
      {"R1 and R2 at once",
       Side::kBoard,
       FindOnBoard("R1") + kDeleteOnBoard + FindOnBoard("R2") + kDeleteOnBoard,
       {"Components Deleted:", "    R1                  RES", "    R2                  RES", "Nets Deleted:", "    GND",
        "    MID", "    +5V", "ECO completed successfully!"},
       {"U1 N:1:1 N:1:2"},
       "N:1\tU1\t1\r\n\tU1\t2\r\n",
       {}},
  };
  for (const EcoRow& row : rows) RunRow(row);
}

}  // namespace
