// The Nets, Route and Utilities menus chosen through the dispatcher on a
// design window: the Nets commands that ask before they change every net,
// the Utilities commands that reach the design-rule hook, and the adjust
// rules of the three menus and of the DXF menu, one table per menu.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "board/editing/state/EditingState.h"
#include "board/routing/checking/DrcReport.h"
#include "board/routing/checks/FindByName.h"
#include "board/routing/commands/NetsUtilitiesMenus.h"
#include "board/routing/commands/RoutingCommands.h"
#include "board/routing/netlist/NetListCommands.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/app/MenuAdjust.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "kit/ElementArray.h"
#include "platform/core/Strings.h"
#include "tests/board/support/DesignFixture.h"
#include "tests/board/support/EditingTestSupport.h"
#include "tests/board/support/MenuCommandFixture.h"

namespace {

using namespace editing_test;

// Each test scripts the dialog answers it expects, sends a command id through the dispatcher and
// then reads the design's nets and links to see what changed. A return of 1 means the command was
// handled, which holds even when the user answers NO. The adjust tests instead fill a menu record
// per row and compare its text, enabled and checked results. This list collects the ids passed to
// the design-rule hook; it stands at namespace scope because the hook used here captures nothing,
// and SetUp empties it so no test sees another's ids.
std::vector<int16_t> gRuleCommands;

class NetsUtilitiesMenus : public menu_command_test::MenuCommandTest {
 protected:
  void SetUp() override {
    MenuCommandTest::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so without this return the
    // lines below would go on to use a design that may not have been made.
    if (HasFatalFailure()) return;
    gCurrentDesign = design_;
    // Zero in both fields stands for no picked trace, the state in which the un-route and Route
    // menu tests begin.
    NetState(design_)->currentNet = 0;
    NetState(design_)->currentLink = 0;
    InstallNetsUtilitiesMenus();
    InstallNetListCommands();
    InstallFindCommands();
    gRuleCommands.clear();
  }
  void TearDown() override {
    // Handlers and hooks are global and outlive the fixture, so they are taken out before the base
    // class tears down the design they work on.
    RemoveGroupHandlers({3600, 3700, 5800});
    gBoardShellHooks.routeCommand = nullptr;
    gBoardShellHooks.designRuleCommand = nullptr;
    MenuCommandTest::TearDown();
  }
  // Call this before the command that asks, since the answer is queued. Item 1 is YES and item 2
  // is NO, and the question must match item 3 of the dialog exactly.
  void Answer(const std::string& question, bool yes) {
    presenter_.ExpectDialog(kConfirmDialogId).ExpectText(3, question).Hit(yes ? 1 : 2);
  }
  NetRecord* Net(int32_t n) { return static_cast<NetRecord*>(ElementPointer(design_->netStore, n)); }
  LinkRecord* Link(int32_t net, int32_t link) {
    return static_cast<LinkRecord*>(ElementPointer(Net(net)->links, link));
  }
  // Sums the corners over the links of every net, as the measure of routing: a straightened link
  // adds 0, so a board with no routed paths left gives 0.
  int32_t CornersOfAllLinks() {
    int32_t corners = 0, n = 0, l = 0;
    void* p = nullptr;
    void* q = nullptr;
    while (NextUsedElement(design_->netStore, &n, &p)) {
      // The walk continues from the index it is given, so each net's links must start again from
      // 0, whatever the net before left here.
      l = 0;
      while (NextUsedElement(static_cast<NetRecord*>(p)->links, &l, &q))
        corners += static_cast<LinkRecord*>(q)->cornerCount;
    }
    return corners;
  }
  int32_t NetCount() {
    int32_t count = 0, n = 0;
    void* p = nullptr;
    while (NextUsedElement(design_->netStore, &n, &p)) ++count;
    return count;
  }

  // One expectation of a menu table. The state function may be null, and then the row is judged in
  // the state the rows before it left.
  struct Row {
    std::function<void()> state;
    uint16_t command;
    const char* text;  // nullptr: not changed
    bool enabled;
    bool checked;
  };
  void ExpectRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      // Changes are never undone between rows, so the order of a table is part of its meaning:
      // moving a row can change what the later ones see.
      if (row.state) row.state();
      // A zero length byte makes an empty Pascal string, so a rule that leaves the text alone
      // reads back as "", which is what a row with a null text expects.
      unsigned char text[256] = {0};
      MenuAdjustRecord r{nullptr, text, row.command, 1, 0, 0, 0, 0, 0};
      AdjustMenus(&r);
      SCOPED_TRACE("command " + std::to_string(row.command));
      EXPECT_EQ(PStrToString(text), row.text ? row.text : "");
      EXPECT_EQ(r.enabled != 0, row.enabled);
      EXPECT_EQ(r.checked != 0, row.checked);
    }
  }
};

TEST_F(NetsUtilitiesMenus, UnRouteAllAsksAndStraightensEveryLink) {
  const int32_t corners = CornersOfAllLinks();
  // With no corners at the start, the checks after NO and after YES would both pass without
  // showing anything.
  ASSERT_GT(corners, 0);
  Answer("The REMOVE ALL ROUTED PATHS procedure is not reversible. Do you want to continue?", false);
  EXPECT_EQ(Command(5804), 1);
  EXPECT_EQ(CornersOfAllLinks(), corners);
  Answer("The REMOVE ALL ROUTED PATHS procedure is not reversible. Do you want to continue?", true);
  EXPECT_EQ(Command(5804), 1);
  EXPECT_EQ(CornersOfAllLinks(), 0);
  EXPECT_TRUE(BitTst(design_->designFlags, kDesignChangedBit));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(NetsUtilitiesMenus, UnRouteSelectedStraightensOnlyThePickedTrace) {
  const int32_t corners = CornersOfAllLinks();
  const char* question = "The REMOVE SELECTED ROUTED PATH procedure is not reversible. Do you want to continue?";
  // No trace segment picked: nothing is straightened.
  Answer(question, true);
  // Even YES straightens nothing here, because the current net and link are still 0.
  EXPECT_EQ(Command(5805), 1);
  EXPECT_EQ(CornersOfAllLinks(), corners);
  NetState(design_)->currentNet = 1;
  NetState(design_)->currentLink = 1;
  // The count is copied before the command sets it to 0; the total must then fall by exactly this
  // number, which shows that the other links kept their corners.
  const int16_t picked = Link(1, 1)->cornerCount;
  ASSERT_GT(picked, 0);
  Answer(question, true);
  EXPECT_EQ(Command(5805), 1);
  EXPECT_EQ(Link(1, 1)->cornerCount, 0);
  EXPECT_EQ(CornersOfAllLinks(), corners - picked);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(NetsUtilitiesMenus, PurgeAllNetsAndHideThermalRats) {
  ASSERT_GT(NetCount(), 0);
  Answer("The PURGE ALL NETS procedure is not reversible. Do you want to continue?", false);
  EXPECT_EQ(Command(5812), 1);
  EXPECT_GT(NetCount(), 0);
  Answer("The PURGE ALL NETS procedure is not reversible. Do you want to continue?", true);
  EXPECT_EQ(Command(5812), 1);
  EXPECT_EQ(NetCount(), 0);
  // Starting from a known 0, two calls of the same command must give 1 and then 0, so it toggles
  // rather than sets.
  design_->hideThermalRats = 0;
  EXPECT_EQ(Command(5810), 1);
  EXPECT_EQ(design_->hideThermalRats, 1);
  EXPECT_EQ(Command(5810), 1);
  EXPECT_EQ(design_->hideThermalRats, 0);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// Two questions: NO at the first asks nothing more, NO at the second
// changes nothing.
TEST_F(NetsUtilitiesMenus, ReconnectNetsAsksTwice) {
  const int32_t corners = CornersOfAllLinks();
  Answer("This reconnect procedure is not reversible. Do you want to continue?", false);
  EXPECT_EQ(Command(5801), 1);
  // Checked between the two runs, so that a second question after the first NO would show here and
  // not be mixed up with the run below.
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  Answer("This reconnect procedure is not reversible. Do you want to continue?", true);
  // Only the answer to the second question is scripted; its wording is not checked.
  presenter_.ExpectDialog(kConfirmDialogId).Hit(2);
  EXPECT_EQ(Command(5801), 1);
  EXPECT_EQ(CornersOfAllLinks(), corners);
  EXPECT_FALSE(BitTst(design_->designFlags, kDesignChangedBit));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// Every Utilities command that Find, Verify, Re-Pack, Sort and Resequence
// leave reaches the design-rule hook, also ids no item carries; the Route
// menu counts as handled with no hook.
TEST_F(NetsUtilitiesMenus, UtilitiesCommandsReachTheDesignRuleHook) {
  gBoardShellHooks.designRuleCommand = [](int16_t, int16_t id) {
    gRuleCommands.push_back(id);
    return true;
  };
  std::vector<int16_t> expected;
  for (uint16_t id = 3703; id <= 3711; ++id) {
    // These three ids belong to other Utilities commands and do not come to the hook, so the loop
    // sends 3703 and 3707 to 3711.
    if (id == 3704 || id == 3705 || id == 3706) continue;
    EXPECT_EQ(Command(id), 1) << id;
    expected.push_back(int16_t(id));
  }
  for (uint16_t id : {3721, 3740, 3748, 3799}) {
    EXPECT_EQ(Command(id), 1) << id;
    expected.push_back(int16_t(id));
  }
  // Comparing whole lists checks the order too, and that each of the ten ids arrived exactly once.
  EXPECT_EQ(gRuleCommands, expected);
  gBoardShellHooks.routeCommand = nullptr;
  EXPECT_EQ(Command(3601), 1);
  EXPECT_EQ(Command(3606), 1);
}

// ---- Adjust rules, one table per menu -------------------------------------------------

TEST_F(NetsUtilitiesMenus, NetsMenuAdjust) {
  // Find Next (5808) needs both a search by net name and a net found: it is disabled with the kind
  // alone and enabled once lastFoundNet is 1. In the last row lastFoundNet is still 1, so it is
  // the changed kind that disables it.
  ExpectRows({
      {nullptr, 5801, nullptr, true, false},
      {nullptr, 5812, nullptr, true, false},
      {[&] { design_->hideThermalRats = 1; }, 5810, nullptr, true, true},
      {[&] { DrawFields(design_)->findKind = kFindNetName; }, 5808, nullptr, false, false},
      {[&] { EditState(design_)->lastFoundNet = 1; }, 5808, nullptr, true, false},
      // A device found leaves Find Next of the Nets menu disabled.
      {[&] {
         DrawFields(design_)->findKind = kFindReference;
         EditState(design_)->lastFoundObject = design_->objectListHead;
       },
       5808, nullptr, false, false},
  });
}

TEST_F(NetsUtilitiesMenus, RouteMenuAdjust) {
  // The rows for 3603 build up an order of precedence: nothing selected, two objects, one object,
  // then a picked link. In the link row one object is still selected, so the link wins over the
  // selection; bit 0 of its net's flags then disables the item but keeps its text.
  ExpectRows({
      // Engaged for another design (here none shown): not ticked in this one.
      {[] {
         gRouterEngaged = 1;
         gRouterDesign = nullptr;
         gTraceAvoidance = 0;
       },
       3601, nullptr, true, false},
      {[&] { gRouterDesign = design_; }, 3601, nullptr, true, true},
      {nullptr, 3606, nullptr, true, false},
      {nullptr, 3603, "Route", false, false},
      {[&] {
         EditState(design_)->selectedCount = 2;
         EditFields(design_)->selectionBounds = Rect{0, 0, 100, 100};
       },
       3603, "Route Selected Area", true, false},
      {[&] {
         EditState(design_)->selectedCount = 1;
         EditState(design_)->currentObject = design_->objectListHead;
       },
       3603, "Re-Route To Selection", true, false},
      {[&] {
         NetState(design_)->currentNet = 1;
         NetState(design_)->currentLink = 1;
       },
       3603, "Route Link", true, false},
      {[&] { BitSet(Net(1)->flags, 0); }, 3603, "Route Link", false, false},
  });
}

TEST_F(NetsUtilitiesMenus, UtilitiesMenuAdjust) {
  // Find Next (3702) and 3723 each appear twice, before and after the object they depend on is
  // set. Enabled and checked are independent: 3747 is ticked while disabled. The window is hidden
  // last because no later row shows it again.
  ExpectRows({
      {nullptr, 3701, nullptr, true, false},
      {nullptr, 3704, "Validate Design Database", true, false},
      {[&] { DrawFields(design_)->findKind = kFindFootprintName; }, 3702, nullptr, false, false},
      {[&] { EditState(design_)->lastFoundObject = design_->objectListHead; }, 3702, nullptr, true, false},
      {nullptr, 3712, nullptr, true, false},
      {nullptr, 3723, nullptr, false, false},
      {[&] { EditState(design_)->currentObject = design_->objectListHead; }, 3723, nullptr, true, false},
      {[&] { DrcState(design_)->netsBasedDrc = 1; }, 3733, nullptr, true, true},
      {nullptr, 3734, "Show DRC Results", true, false},
      {[] { gDrcMarkAll = 1; }, 3735, nullptr, true, true},
      {nullptr, 3737, nullptr, false, false},
      {[&] { DrcState(design_)->drcCheckClasses = 2; }, 3747, nullptr, false, true},
      {nullptr, 3746, nullptr, false, false},
      {nullptr, 3742, nullptr, true, false},
      {nullptr, 3708, nullptr, true, false},
      // No window in front.
      {[&] { HideWindow(static_cast<WindowRef>(design_->window)); }, 3704, "Validate______", false, false},
      {nullptr, 3701, nullptr, false, false},
      {nullptr, 3706, nullptr, false, false},
  });
}

TEST_F(NetsUtilitiesMenus, DXFMenuAdjust) {
  // Command 2002 is tried on both sides of hiding the window, so the window alone accounts for its
  // change from enabled to disabled.
  ExpectRows({
      {nullptr, 2001, nullptr, true, false},
      {nullptr, 2002, nullptr, true, false},
      {[&] { HideWindow(static_cast<WindowRef>(design_->window)); }, 2003, nullptr, false, false},
      {nullptr, 2002, nullptr, false, false},
  });
}

}  // namespace
