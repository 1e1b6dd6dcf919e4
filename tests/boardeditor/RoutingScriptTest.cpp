// The real board editor under scripts on boards of two-pin nets that each
// need a detour: the router engaged and a reroute asked for route them from
// the design window's idle pass; Escape stops a run after the link in hand
// and the next run goes on; the saved design's connectivity is sound; the
// design-rule check run from the Utilities menu finds nothing on what the
// router made, and finds and browses the clashes of a board that has them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "board/database/connectivity/NetStore.h"
#include "board/database/files/DesignFile.h"
#include "board/database/records/ShellHooks.h"
#include "board/shell/designs/DesignCreation.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "platform/core/Resources.h"
#include "platform/testing/Testing.h"
#include "tests/board/support/BoardScriptFixture.h"
#include "tests/board/support/ConnectivityCheck.h"
#include "tests/board/support/CreationHooks.h"
#include "tests/board/support/RoutingBoards.h"
#include "tests/board/support/ScriptedRun.h"

namespace {

using testing_platform::ScratchFolder;
using testing_platform::WriteWholeFile;

// A DRC report record as the file holds it.
struct Record {
  int32_t number;
  int16_t cls;
  Rect area;
  int16_t tool;
};

class RoutingScriptTest : public board_script::BoardEditorRunTest {
 protected:
  void SetUp() override { BoardEditorRunTest::SetUp(); }
  void TearDown() override { BoardEditorRunTest::TearDown(); }

  // The board the editor opens: columns of nets, and (clash) two devices
  // whose pads lie 5 apart.
  void Save(int nets, bool clash = false) {
    SaveBoard("board.QBD", [&](DesignRecord* g) {
      routing_boards::BuildColumns(g, nets);
      if (clash) {
        gCurrentDesign = g;
        selection_fixture::AddDevice(g, 90, "C1", Point{3000, 1000});
        selection_fixture::AddDevice(g, 91, "C2", Point{3000, 1165});
      }
    });
  }

  std::pair<int, std::string> Run(const std::string& script) {
    return scripted_run::RunBoardEditorScript(scratch_, script, {"board.QBD"}, "route");
  }

  DesignRecord* Saved() { return scripted_run::OpenSavedDesign(scratch_, "board.QBD"); }
  // Per net in store order: "routed" (corners, no work mark) or "rat".
  static std::string Routes(DesignRecord* g) {
    std::string out;
    int32_t n = 0;
    void* p = nullptr;
    while (NextUsedElement(g->netStore, &n, &p)) {
      auto* net = static_cast<NetRecord*>(p);
      int32_t l = 0;
      void* q = nullptr;
      while (NextUsedElement(net->links, &l, &q)) {
        auto* link = static_cast<LinkRecord*>(q);
        out += (out.empty() ? "" : " ");
        out += LinkWorkMarked(link) ? "rat" : (LinkCornerCount(link) > 0 ? "routed" : "straight");
      }
    }
    return out;
  }
  std::vector<Record> Report() {
    std::string bytes = testing_platform::ReadWholeFile(scratch_.File("DRC_Report"));
    std::vector<Record> out;
    for (size_t at = 0; at + 144 <= bytes.size(); at += 144) {
      Record r;
      std::memcpy(&r.number, bytes.data() + at, 4);
      std::memcpy(&r.cls, bytes.data() + at + 4, 2);
      std::memcpy(&r.area, bytes.data() + at + 6, 8);
      std::memcpy(&r.tool, bytes.data() + at + 14, 2);
      out.push_back(r);
    }
    return out;
  }

  // The full check, confirmed, with the tools as they stand.
  static constexpr const char* kFullCheck =
      "dialog 303\n"
      "  hit 1\n"
      "end\n"
      "dialog 506\n"
      "  hit 1\n"
      "end\n"
      "command 3731\n";
};

TEST_F(RoutingScriptTest, OneNetIsRoutedFromTheIdlePassAndChecksClean) {
  Save(1);
  auto [code, errors] =
      Run("expect-window 264 1\n"
          "# Engage Router, then ReRoute: the idle pass routes\n"
          "command 3601\n"
          "command 3603\n"
          "idle 3\n" +
          std::string(kFullCheck) +
          "expect-file \"DRC_Report\"\n"
          "command 2205\n"
          "quit\n");
  ASSERT_EQ(code, 0) << errors;
  EXPECT_TRUE(Report().empty());
  DesignRecord* g = Saved();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Routes(g), "routed");
  EXPECT_EQ(connectivity_check::ConnectivityProblems(g), "");
}

// The menus as a person uses them: Ctrl+F opens Find from the Utilities
// menu of the bar without a tool; with the trace tool the Route and Nets
// menus are in the bar: Engage Router is chosen and shows its check mark,
// the routes are laid, and Nets > Un-Route All Routes, confirmed, takes
// every corner away again.
TEST_F(RoutingScriptTest, TheRouteAndNetsMenusRouteAndUnRouteTheBoard) {
  Save(2);
  auto [code, errors] =
      Run("expect-window 264 1\n"
          "dialog 137\n"
          "  hit 2\n"
          "end\n"
          "key 0 \"F\" ctrl\n"
          "# the routing page's trace tool: the bar with the Route and Nets menus\n"
          "click 264 13 72\n"
          "click 264 24 37\n"
          "expect-item 3601 unchecked\n"
          "choose 3601\n"
          "expect-item 3606 checked\n"
          "expect-item-text 3603 \"Route\"\n"
          "command 3603\n"
          "idle 3\n"
          "command 2205\n"
          "quit\n");
  ASSERT_EQ(code, 0) << errors;
  {
    DesignRecord* g = Saved();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(Routes(g), "routed routed");
    DisposeDesign(g);
  }
  auto [code2, errors2] =
      Run("expect-window 264 1\n"
          "click 264 13 72\n"
          "click 264 24 37\n"
          "dialog 303\n"
          "  expect-text 3 \"The REMOVE ALL ROUTED PATHS procedure is not reversible. Do you want to "
          "continue?\"\n"
          "  hit 1\n"
          "end\n"
          "choose 5804\n"
          "command 2205\n"
          "quit\n");
  ASSERT_EQ(code2, 0) << errors2;
  DesignRecord* g = Saved();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Routes(g), "rat rat") << "un-routed traces are rat lines again";
  EXPECT_EQ(connectivity_check::ConnectivityProblems(g), "");
}

TEST_F(RoutingScriptTest, EscapeStopsARunAndTheNextGoesOnWithAllNets) {
  Save(5);
  auto [code, errors] =
      Run("expect-window 264 1\n"
          "command 3601\n"
          "hold escape\n"
          "command 3603\n"
          "idle 2\n"
          "release escape\n"
          "command 2205\n"
          "quit\n");
  ASSERT_EQ(code, 0) << errors;
  {
    DesignRecord* g = Saved();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(Routes(g), "routed rat rat rat rat");
    DisposeDesign(g);
  }
  auto [code2, errors2] =
      Run("expect-window 264 1\n"
          "command 3601\n"
          "command 3603\n"
          "idle 3\n" +
          std::string(kFullCheck) +
          "command 2205\n"
          "quit\n");
  ASSERT_EQ(code2, 0) << errors2;
  EXPECT_TRUE(Report().empty());
  DesignRecord* g = Saved();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Routes(g), "routed routed routed routed routed");
  EXPECT_EQ(connectivity_check::ConnectivityProblems(g), "");
}

// "Engage Router" engages it for the design in front: a part dragged in a
// second design opened beside it moves with its rat lines, and nothing there
// is routed. (Its window opens at scale 10 without rulers: U1's first pad,
// at (1000, 1000), lies at the content pixel (150, 137); the status bar's
// cell at (446, 26) makes the pads' layer current.)
TEST_F(RoutingScriptTest, TheRouterEngagedForOneDesignLeavesADragInAnotherAlone) {
  for (const char* name : {"a", "b"})
    SaveBoard(
        std::string(name) + ".QBD", [](DesignRecord* g) { routing_boards::BuildColumns(g, 1); }, Rect{10, 10, 600, 800},
        name);
  auto [code, errors] = scripted_run::RunBoardEditorScript(scratch_,
                                                           "expect-title 264 \"a.QBD\"\n"
                                                           "command 3601\n"
                                                           "file \"b.QBD\"\n"
                                                           "command 2202\n"
                                                           "expect-title 264 \"b.QBD\"\n"
                                                           "# the pads' layer current\n"
                                                           "click 264 446 26\n"
                                                           "click 264 150 137\n"
                                                           "drag 264 150 137 150 157\n"
                                                           "idle 3\n"
                                                           "command 2205\n"
                                                           "quit\n",
                                                           {"a.QBD"}, "route");
  ASSERT_EQ(code, 0) << errors;
  DesignRecord* b = scripted_run::OpenSavedDesign(scratch_, "b.QBD");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(HandleAs<DesignObject>(b->objectListHead)->datum.v, 1200) << "U1 was dragged";
  EXPECT_EQ(Routes(b), "rat") << "the router was engaged for the other design";
  EXPECT_EQ(connectivity_check::ConnectivityProblems(b), "");
}

// Route > Engage Router shows the router of the design in front: three
// designs opened one after another, each with everything selected, are each
// routed by Route Selected Area once the item is ticked there. In a design
// opened after the router was engaged for another the item reads unticked,
// and choosing it engages the router for the design in front.
TEST_F(RoutingScriptTest, RouteSelectedAreaRoutesEachDesignItsRouterIsEngagedFor) {
  for (const char* name : {"a", "b", "c"})
    SaveBoard(
        std::string(name) + ".QBD", [](DesignRecord* g) { routing_boards::BuildColumns(g, 1); }, Rect{10, 10, 600, 800},
        name);
  std::string script = "expect-title 264 \"a.QBD\"\n";
  for (const char* name : {"a", "b", "c"}) {
    if (std::string(name) != "a")
      script += std::string("file \"") + name + ".QBD\"\ncommand 2202\nexpect-title 264 \"" + name + ".QBD\"\n";
    script +=
        "# the routing page's trace tool: the bar with the Route menu\n"
        "click 264 13 72\n"
        "click 264 24 37\n"
        "choose 2307\n"
        "expect-item 3601 unchecked\n"
        "choose 3601\n"
        "expect-item 3601 checked\n"
        "expect-item-text 3603 \"Route Selected Area\"\n"
        "choose 3603\n"
        "idle 3\n"
        "command 2205\n";
  }
  script += "quit\n";
  auto [code, errors] = scripted_run::RunBoardEditorScript(scratch_, script, {"a.QBD"}, "route");
  ASSERT_EQ(code, 0) << errors;
  for (const char* name : {"a", "b", "c"}) {
    DesignRecord* g = scripted_run::OpenSavedDesign(scratch_, std::string(name) + ".QBD");
    ASSERT_NE(g, nullptr) << name;
    EXPECT_EQ(Routes(g), "routed") << name;
    EXPECT_EQ(connectivity_check::ConnectivityProblems(g), "") << name;
    DisposeDesign(g);
  }
}

// Route Selected Area where the router is not engaged says how to engage
// it, routes nothing and marks nothing: closing asks nothing.
TEST_F(RoutingScriptTest, RouteSelectedAreaWithoutTheRouterSaysToEngageItFirst) {
  Save(1);
  const std::string before = testing_platform::ReadWholeFile(scratch_.File("board.QBD"));
  auto [code, errors] =
      Run("expect-window 264 1\n"
          "# the routing page's trace tool: the bar with the Route menu\n"
          "click 264 13 72\n"
          "click 264 24 37\n"
          "choose 2307\n"
          "expect-item 3601 unchecked\n"
          "expect-item-text 3603 \"Route Selected Area\"\n"
          "choose 3603\n"
          "expect-message \"The router is not engaged for this design: choose Route > Engage Router first\"\n"
          "idle 3\n"
          "expect-item 2205 disabled\n"
          "close 264\n"
          "expect-no-window 264\n"
          "quit\n");
  ASSERT_EQ(code, 0) << errors;
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("board.QBD")), before);
}

TEST_F(RoutingScriptTest, TheCheckFindsAClashAndItsProblemsAreBrowsedAndRemoved) {
  Save(1, true);
  auto [code, errors] = Run("expect-window 264 1\n" + std::string(kFullCheck) +
                            "expect-file \"DRC_Report\"\n"
                            "# Show DRC results, the details, remove it, and the end question answered No\n"
                            "command 3734\n"
                            "command 3739\n"
                            "command 3740\n"
                            "dialog 303\n"
                            "  hit 2\n"
                            "end\n"
                            "command 3737\n"
                            "command 3734\n"
                            "# Nets Based Mode: pads of two devices clash there too\n"
                            "command 3733\n" +
                            std::string(kFullCheck) + "quit\n");
  ASSERT_EQ(code, 0) << errors;
  std::vector<Record> records = Report();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].cls, 1);
  EXPECT_EQ(records[0].tool, 1);
  EXPECT_LT(records[0].area.top, records[0].area.bottom) << "the new run's record is not removed";
}

}  // namespace
