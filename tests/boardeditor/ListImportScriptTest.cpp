// The real board editor under a script takes a schematic's parts list and
// net list through File > Import (the merge question only once the board
// has nets), saves, and the saved design holds every
// part, every net with its pins joined, and a tree of rat lines per net.
// Where "Place Parts Option" puts the parts, and that Escape cancels it and
// the direction question of the renumbering by reference.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "board/database/connectivity/NetStore.h"
#include "board/database/files/DesignFile.h"
#include "board/database/records/ShellHooks.h"
#include "board/shell/designs/DesignCreation.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/StringPool.h"
#include "platform/core/Resources.h"
#include "platform/core/Strings.h"
#include "platform/testing/Testing.h"
#include "tests/board/support/BoardScriptFixture.h"
#include "tests/board/support/CreationHooks.h"
#include "tests/board/support/ScriptedRun.h"

namespace {

using testing_platform::ScratchFolder;

class ListImportScriptTest : public board_script::BoardEditorRunTest {
 protected:
  void SetUp() override { BoardEditorRunTest::SetUp(); }
  void TearDown() override { BoardEditorRunTest::TearDown(); }

  void SaveEmptyBoard() {
    SaveBoard("board.QBD", [](DesignRecord*) {});
  }
  void CopyFixture(const std::string& name, const std::string& folder = "lists/") {
    testing_platform::WriteWholeFile(scratch_.File(name),
                                     testing_platform::ReadWholeFile(testing_platform::FixturePath(folder + name)));
  }
  // The board editor imports the demo's parts list and net list into an
  // empty board, runs the further steps, saves and quits; the saved design
  // (none when the run or the opening failed).
  DesignRecord* DemoBoardAfter(const std::string& steps);
};

std::string NameOf(DesignRecord* g, const NameEntry& entry) {
  Str255 s;
  GetNameEntryPString(entry, g->labelPool, s);
  return PStrToString(s);
}

// The answers to the parts-list import's closing words on the placeholders of
// J1, J2 and U3, whose footprints no library holds (none is open here).
std::string PlaceholdersOfDemo() {
  std::string answers =
      "dialog 303\n"
      "  expect-text 3 \"3 parts of the list got a placeholder footprint, which stands in until a "
      "footprint replaces it.\"\n"
      "  hit 2\n"
      "end\n";
  for (const char* told :
       {"CONN3\\\"; it was named for J1.", "SOCKET2\\\"; it was named for J2.", "NOSUCHPART\\\"; it was named for U3."})
    answers += std::string(
                   "dialog 303\n  expect-text 3 \"No open library or library folder holds "
                   "the footprint \\\"") +
               told + "\"\n  hit 2\nend\n";
  return answers;
}

// The script steps that import a parts list into a board without nets (no
// question how to merge with them) and then a net list.
std::string ImportBothLists(const std::string& parts, const std::string& nets, const std::string& partsAnswers = "") {
  return "dialog 605\n  hit 8\n  hit 2\nend\n"
         "file \"" +
         parts + "\"\n" + partsAnswers +
         "choose 2255\n"
         "file \"" +
         nets +
         "\"\n"
         "dialog 606\n  hit 1\nend\n"
         "choose 2256\n";
}

std::set<std::string> PartsOf(DesignRecord* g) {
  std::set<std::string> parts;
  for (Handle o = g->objectListHead; o; o = HandleAs<DesignObject>(o)->next)
    parts.insert(NameOf(g, HandleAs<DesignObject>(o)->refDes));
  return parts;
}

DesignRecord* ListImportScriptTest::DemoBoardAfter(const std::string& steps) {
  SaveEmptyBoard();
  CopyFixture("demo_crlf.prt");
  CopyFixture("demo.net");
  auto [code, errors] = scripted_run::RunBoardEditorScript(
      scratch_, ImportBothLists("demo_crlf.prt", "demo.net", PlaceholdersOfDemo()) + steps + "command 2205\nquit\n",
      {"board.QBD"}, "lists");
  EXPECT_EQ(code, 0) << errors;
  return code == 0 ? scripted_run::OpenSavedDesign(scratch_, "board.QBD") : nullptr;
}

// Per net: its pins (reference and pin index), each pad pointing back at
// its net, and rat lines that join every pin into one tree.
std::map<std::string, std::set<std::string>> NetsJoinedByRatLines(DesignRecord* g) {
  std::map<std::string, std::set<std::string>> nets;
  int32_t n = 0;
  void* p = nullptr;
  while (NextUsedElement(g->netStore, &n, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    const std::string name = PStrToString(net->name);
    std::map<int32_t, int32_t> parent;
    std::function<int32_t(int32_t)> root = [&](int32_t x) {
      while (parent[x] != x) x = parent[x];
      return x;
    };
    int32_t t = 0, pins = 0;
    void* q = nullptr;
    while (NextUsedElement(net->ties, &t, &q)) {
      auto* tie = static_cast<TieRecord*>(q);
      parent[t] = t;
      if (tie->kind != kTiePin) continue;
      ++pins;
      const Handle o = Handle(tie->object);
      const DesignElement* e = ObjectElement(o, int32_t(tie->element));
      EXPECT_NE(e, nullptr);
      if (!e) continue;
      EXPECT_EQ(e->net, n);
      EXPECT_EQ(e->tie, t);
      nets[name].insert(NameOf(g, HandleAs<DesignObject>(o)->refDes) + "." + std::to_string(e->pinIndex));
    }
    int32_t l = 0, lines = 0;
    while (NextUsedElement(net->links, &l, &q)) {
      auto* link = static_cast<LinkRecord*>(q);
      EXPECT_TRUE(LinkWorkMarked(link));
      EXPECT_EQ(link->start.width, 10) << "the default trace width";
      parent[root(int32_t(link->startTie))] = root(int32_t(link->endTie));
      ++lines;
    }
    EXPECT_EQ(lines, pins - 1) << name;
    std::set<int32_t> roots;
    for (auto& [tie, up] : parent) roots.insert(root(tie));
    EXPECT_EQ(roots.size(), 1u) << name << " is joined by its rat lines";
  }
  return nets;
}

TEST_F(ListImportScriptTest, APartsListAndANetListBecomeABoardWithRatLines) {
  DesignRecord* g = DemoBoardAfter(
      "# the same list again: now the board has nets, and the question is asked\n"
      "file \"demo.net\"\n"
      "dialog 608\n  hit 7\n  hit 1\nend\n"
      "dialog 606\n  hit 1\nend\n"
      "choose 2256\n");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(PartsOf(g), (std::set<std::string>{"U1", "U2", "R1", "TP1", "J1", "J2", "U3"}));
  const std::map<std::string, std::set<std::string>> nets = NetsJoinedByRatLines(g);
  EXPECT_EQ(nets, (std::map<std::string, std::set<std::string>>{{"VCC", {"U1.14", "U2.14", "TP1.1"}},
                                                                {"GND", {"U1.7", "U2.7"}},
                                                                {"N:3", {"U1.1", "R1.1", "U2.1"}},
                                                                {"N:4", {"R1.2", "U1.3"}}}));
}

// A second list gives both of GND's pins to a new net, then names a pin of
// N:4 under GND: the net left without pins is merged with N:4, which goes on
// as GND (it once stopped the import with a memory error).
// The net list import's refusals name the list: one whose header is another
// list's, one cut short before its "/END." line, one that names a part the
// board does not have (stopped at its line).
TEST_F(ListImportScriptTest, TheNetListsRefusalsNameTheList) {
  testing_platform::WriteWholeFile(scratch_.File("other.net"), "PARTS\tDEMO\t1\t2\r/END.\r");
  testing_platform::WriteWholeFile(scratch_.File("cut.net"), "NET LIST\tDEMO\t1\t2\rN1\tU1\t1\r");
  testing_platform::WriteWholeFile(scratch_.File("stranger.net"), "NET LIST\tDEMO\t1\t2\rN1\tU1\t1\r\tU99\t1\r/END.\r");
  std::string steps;
  for (const auto& [file, says] : std::vector<std::pair<std::string, std::string>>{
           {"other.net", "In \\\"other.net\\\": File Header on first line does not match -- NET List --"},
           {"cut.net", "In \\\"cut.net\\\": The net list is incomplete: it has no \\\"/END.\\\" line"},
           {"stranger.net", "In \\\"stranger.net\\\": Matching REF Designator Not Found -- U99 --"},
           {"stranger.net", "The net list import stopped at line 3 of \\\"stranger.net\\\"."}})
    steps +=
        file == "stranger.net" && says.rfind("In", 0) != 0
            ? "expect-message \"" + says + "\"\n"
            : "file \"" + file +
                  "\"\ndialog 608\n  hit 7\n  hit 1\nend\ndialog 606\n  hit 1\nend\nchoose 2256\nexpect-message \"" +
                  says + "\"\n";
  // The stopped run left the design marked damaged: its save asks first.
  DesignRecord* g = DemoBoardAfter(steps + "dialog 303\n  hit 1\nend\n");
  ASSERT_NE(g, nullptr);
  DisposeDesign(g);
}

TEST_F(ListImportScriptTest, ANetLeftWithoutPinsGoesOnInTheNetItIsMergedWith) {
  testing_platform::WriteWholeFile(scratch_.File("moved.net"),
                                   "NET LIST\tDEMO\t1\t2\nNEW\tU1\t7\n\tU2\t7\nGND\tR1\t2\n/END.\n");
  DesignRecord* g = DemoBoardAfter(
      "# Append Additions Only to List\n"
      "file \"moved.net\"\n"
      "dialog 608\n  hit 6\n  hit 1\nend\n"
      "dialog 606\n  hit 1\nend\n"
      "# the surviving name: GND, the first of the two\n"
      "dialog 304\n  hit 2\nend\n"
      "choose 2256\n");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(NetsJoinedByRatLines(g), (std::map<std::string, std::set<std::string>>{{"VCC", {"U1.14", "U2.14", "TP1.1"}},
                                                                                   {"NEW", {"U1.7", "U2.7"}},
                                                                                   {"N:3", {"U1.1", "R1.1", "U2.1"}},
                                                                                   {"GND", {"R1.2", "U1.3"}}}));
}

// The lists the schematic editor writes from a sheet (tests/programs,
// CircuitEditorRunTest) become a board: every part placed, every net joined.
TEST_F(ListImportScriptTest, TheSchematicEditorsListsBecomeABoard) {
  SaveEmptyBoard();
  CopyFixture("DEMO.PRT", "reports/");
  CopyFixture("DEMO.NET", "reports/");
  auto [code, errors] = scripted_run::RunBoardEditorScript(
      scratch_, ImportBothLists("DEMO.PRT", "DEMO.NET") + "command 2205\nquit\n", {"board.QBD"}, "schematic");
  ASSERT_EQ(code, 0) << errors;
  DesignRecord* g = scripted_run::OpenSavedDesign(scratch_, "board.QBD");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(PartsOf(g), (std::set<std::string>{"U1", "U2", "R1"}));
  std::map<std::string, std::set<std::string>> nets;
  int32_t n = 0;
  void* p = nullptr;
  while (NextUsedElement(g->netStore, &n, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    int32_t t = 0;
    void* q = nullptr;
    while (NextUsedElement(net->ties, &t, &q)) {
      auto* tie = static_cast<TieRecord*>(q);
      if (tie->kind != kTiePin) continue;
      const Handle o = Handle(tie->object);
      const DesignElement* e = ObjectElement(o, int32_t(tie->element));
      ASSERT_NE(e, nullptr);
      nets[PStrToString(net->name)].insert(NameOf(g, HandleAs<DesignObject>(o)->refDes) + "." +
                                           std::to_string(e->pinIndex));
    }
  }
  EXPECT_EQ(nets["VCC"], (std::set<std::string>{"U1.14", "U2.14"}));
  EXPECT_EQ(nets["GND"], (std::set<std::string>{"U1.7", "U2.7"}));
  EXPECT_EQ(nets["N3"], (std::set<std::string>{"U1.1", "R1.1", "U2.1"}));
  EXPECT_EQ(nets["N4"], (std::set<std::string>{"R1.2", "U1.3"}));
  EXPECT_EQ(nets.size(), 4u);
}

// "Place Parts Option" as a person chooses it: "Right 1/3 design area" puts
// the new parts in a strip along the design area's right edge, "Bottom 1/3
// design area" in one along its bottom edge (not along the top, where the
// right strip starts), each part whole inside its strip. The dialog opens
// with "Bottom 1/3 design area" marked but the area from (1000, 1000) to the
// far corner: Continue without a click puts the parts at that area's top
// left. Escape cancels the import: no file is asked for and no part comes in.
TEST_F(ListImportScriptTest, TheStripChoicesPlaceThePartsAlongTheirEdgeAndEscapeCancels) {
  CopyFixture("DEMO.PRT", "reports/");
  struct Case {
    int radio;   // 0: Continue at once
    Rect strip;  // top, left, bottom, right
  } cases[] = {
      {7, Rect{0, 29500, 31500, 31500}}, {8, Rect{29500, 0, 31500, 31500}}, {0, Rect{1000, 1000, 4000, 31500}}};
  for (const Case& c : cases) {
    SaveEmptyBoard();
    const std::string choice = c.radio ? "  hit " + std::to_string(c.radio) + "\n" : std::string();
    auto [code, errors] = scripted_run::RunBoardEditorScript(scratch_,
                                                             "dialog 605\n  escape\nend\n"
                                                             "choose 2255\n"
                                                             "expect-item 2256 disabled\n"
                                                             "dialog 605\n" +
                                                                 choice +
                                                                 "  hit 2\nend\n"
                                                                 "file \"DEMO.PRT\"\n"
                                                                 "choose 2255\n"
                                                                 "expect-item 2256 enabled\n"
                                                                 "command 2205\n"
                                                                 "quit\n",
                                                             {"board.QBD"}, "strip");
    ASSERT_EQ(code, 0) << errors;
    DesignRecord* g = scripted_run::OpenSavedDesign(scratch_, "board.QBD");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(PartsOf(g), (std::set<std::string>{"U1", "U2", "R1"})) << "radio " << c.radio;
    for (Handle o = g->objectListHead; o; o = HandleAs<DesignObject>(o)->next) {
      const Rect b = HandleAs<DesignObject>(o)->bounds;
      EXPECT_TRUE(b.top >= c.strip.top && b.left >= c.strip.left && b.bottom <= c.strip.bottom &&
                  b.right <= c.strip.right)
          << "radio " << c.radio << ": " << NameOf(g, HandleAs<DesignObject>(o)->refDes) << " at " << b.top << ","
          << b.left << " " << b.bottom << "," << b.right;
    }
    DisposeDesign(g);
  }
}

// Cancelling "Resequence Direction" (Escape, as a person leaves a dialog)
// ends the command: R2 and R1, which the sweep would swap, keep their
// references, no WAS-IS report is written and nothing asks to save.
TEST_F(ListImportScriptTest, EscapeInTheResequenceDirectionRenumbersNothing) {
  SaveEmptyBoard();
  testing_platform::WriteWholeFile(scratch_.File("SWAP.PRT"),
                                   "PART LIST\tSWAP\t1\t1\r\n"
                                   "RES\tR2\t\t\tPADPR\t60\t30\t400\r\n"
                                   "RES\tR1\t\t\tPADPR\t60\t30\t400\r\n");
  auto [code, errors] = scripted_run::RunBoardEditorScript(
      scratch_,
      "dialog 605\n  hit 2\nend\n"
      "file \"SWAP.PRT\"\n"
      "choose 2255\n"
      "command 2205\n"
      "dialog 303\n"
      "  expect-text 3 \"This operation can not be undone directly. Do you wish to continue?\"\n"
      "  hit 1\n"
      "end\n"
      "dialog 614\n  escape\nend\n"
      "choose 3712\n"
      "expect-item 2205 disabled\n"
      "expect-no-file \"board.QBD.WIS\"\n"
      "quit\n",
      {"board.QBD"}, "resequence");
  ASSERT_EQ(code, 0) << errors;
  DesignRecord* g = scripted_run::OpenSavedDesign(scratch_, "board.QBD");
  ASSERT_NE(g, nullptr);
  std::vector<std::string> references;
  for (Handle o = g->objectListHead; o; o = HandleAs<DesignObject>(o)->next)
    references.push_back(NameOf(g, HandleAs<DesignObject>(o)->refDes));
  EXPECT_EQ(references, (std::vector<std::string>{"R2", "R1"}));
}

}  // namespace
