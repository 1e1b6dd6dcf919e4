// Every item of the footprint parameter, Nets, Route and Utilities menus
// issued as a command with the board editor's handlers in place, on a design
// window and with no window: none may go unhandled or answer that it is not
// available. Dialogs that come up are cancelled and questions answered with
// their last button, so nothing is changed for good.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/editing/commands/DialogCommands.h"
#include "board/editing/window/DesignWindow.h"
#include "board/footprints/library/LibraryCommands.h"
#include "board/footprints/placement/PlacementTools.h"
#include "board/routing/checks/ConsistencyChecks.h"
#include "board/routing/checks/FindByName.h"
#include "board/routing/commands/RoutingCommands.h"
#include "board/routing/netlist/NetListCommands.h"
#include "board/routing/resequence/Resequence.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/app/MenuAdjust.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "platform/ui/Menus.h"
#include "tests/board/support/DesignFixture.h"
#include "tests/board/support/EditingTestSupport.h"
#include "tests/support/MenuAudit.h"

namespace {

using namespace editing_test;

// No item is let off: the footprint editor's share of these menus (the Line
// menu on its elements, Verify with the editor in front) reaches it through
// hooks the editor installs, and the grid-array specs run their dialogs in
// either window.

class MenuAudit : public EditingTest {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    SetCommandHandler(DoMenuCommand);
    SetMenuAdjustHook(nullptr, AdjustMenus);
    InstallEditingProcs();
    InstallFootprintLibraries();
    InstallFootprintCreation();
    InstallRoutingHooks();
    InstallConsistencyChecks();
    InstallFindCommands();
    InstallResequenceCommand();
    InstallNetListCommands();
    InstallDialogCommands();
  }
  void TearDown() override {
    for (uint16_t g = 2000; g <= 6100; g = uint16_t(g + 100)) {
      SetMenuGroupHandler(g, nullptr);
      SetMenuAdjustRoutine(g, nullptr);
    }
    gBoardShellHooks.routeCommand = nullptr;
    gBoardShellHooks.designRuleCommand = nullptr;
    gBoardShellHooks.libraryMaintenance = nullptr;
    SetMenuAdjustHook(nullptr, nullptr);
    SetCommandHandler(nullptr);
    ResetMenus();
    EditingTest::TearDown();
  }

  // The items that went unhandled or said they are not available.
  std::vector<std::string> Audit() {
    std::vector<std::string> failing;
    for (uint16_t id : menu_audit::Commands({2800, 2900, 3000, 3100, 3200, 3300, 3400, 3800, 5000, 5100, 5300,
                                             5400, 5500, 5600, 6000, 3600, 3700, 3708, 3710, 3736, 5800})) {
      const menu_audit::Outcome outcome = menu_audit::Choose(presenter_, nullptr, id, "not available");
      const bool refused = !outcome.matching.empty();
      if (!outcome.handled || refused)
        failing.push_back(std::to_string(id) + (refused ? " not available" : " unhandled"));
    }
    return failing;
  }
};

TEST_F(MenuAudit, EveryItemWorksOnADesignWindow) {
  DesignRecord* design = NewDesignWindow();
  ASSERT_NE(design, nullptr);
  design_fixture::PopulateDesign(design);
  gCurrentDesign = design;
  EXPECT_EQ(Audit(), std::vector<std::string>{});
}

TEST_F(MenuAudit, EveryItemIsHandledWithNoWindow) { EXPECT_EQ(Audit(), std::vector<std::string>{}); }

}  // namespace
