// Every item of the Edit, Text, Layout, Art and Scale menus chosen in turn
// with the program's command handlers in place, in a design window and with
// no window open: none may say that it "is not available in this version",
// and in a design window every one is handled (none falls through to the
// kit's standard handling). Dialogs that the commands open are cancelled.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "board/editing/commands/DialogCommands.h"
#include "board/editing/commands/SelectionCommands.h"
#include "board/outputs/printing/PrintCommands.h"
#include "board/outputs/tooling/MergeCommand.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/app/MenuAdjust.h"
#include "platform/ui/Menus.h"
#include "tests/board/support/DesignFixture.h"
#include "tests/board/support/EditingTestSupport.h"

namespace {

using namespace editing_test;

// The menus and their submenus; the Font submenu's items all carry 8000.
constexpr int16_t kAuditedMenus[] = {2300, 2304, 2306, 2316, 2309, 2400, 2407, 2500,
                                     2520, 2530, 2550, 2560, 2516, 2600, 2700};
// Items whose commands belong to an issue still open (the footprint
// editor's share of these menus runs only in its own window).
const std::set<uint16_t> kCommandsOfOpenIssues = {};

std::vector<uint16_t> AuditedCommands() {
  std::vector<uint16_t> commands;
  for (int16_t id : kAuditedMenus) {
    MenuRef menu = GetMenuHandle(id);
    EXPECT_NE(menu, nullptr) << id;
    if (!menu) continue;
    for (int16_t i = 1; i <= CountMenuItems(menu); ++i)
      if (!IsMenuItemSeparator(menu, i) && GetMenuItemSubmenu(menu, i) == 0)
        commands.push_back(GetMenuItemCommandID(menu, i));
  }
  commands.push_back(8000);
  return commands;
}

class MenuAudit : public EditingTest {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    SetCommandHandler(DoMenuCommand);
    InstallSelectionCommands();
    InstallPrintCommands();
    InstallMergeCommand();
    InstallDialogCommands();
  }
  void TearDown() override {
    for (uint16_t group : {2300, 2400, 2500, 2600, 2700, 3400, 3700, 6000}) {
      SetMenuGroupHandler(group, nullptr);
      SetMenuAdjustRoutine(group, nullptr);
    }
    SetCommandHandler(nullptr);
    EditingTest::TearDown();
  }
  // Chooses each command; what said it is not available, and what nothing handled.
  void Audit(bool window, std::vector<std::string>* notAvailable, std::vector<uint16_t>* unhandled) {
    for (uint16_t command : AuditedCommands()) {
      if (kCommandsOfOpenIssues.count(command)) continue;
      const size_t before = presenter_.Messages().size();
      const uint8_t handled = DoMenuCommandId(nullptr, command);
      for (size_t m = before; m < presenter_.Messages().size(); ++m)
        if (presenter_.Messages()[m].request.text.find("is not available in this version") != std::string::npos)
          notAvailable->push_back(std::to_string(command) + ": " + presenter_.Messages()[m].request.text);
      if (window && !handled) unhandled->push_back(command);
    }
  }
};

TEST_F(MenuAudit, EveryItemOfADesignWindowIsAvailableAndHandled) {
  DesignRecord* design = NewDesignWindow();
  ASSERT_NE(design, nullptr);
  design_fixture::PopulateDesign(design);
  DoMenuCommandId(nullptr, 2307);  // with a selection, the commands act on it
  std::vector<std::string> notAvailable;
  std::vector<uint16_t> unhandled;
  Audit(true, &notAvailable, &unhandled);
  EXPECT_TRUE(notAvailable.empty()) << ::testing::PrintToString(notAvailable);
  EXPECT_TRUE(unhandled.empty()) << ::testing::PrintToString(unhandled);
}

TEST_F(MenuAudit, WithNoWindowNothingSaysItIsNotAvailable) {
  std::vector<std::string> notAvailable;
  std::vector<uint16_t> unhandled;
  Audit(false, &notAvailable, &unhandled);
  EXPECT_TRUE(notAvailable.empty()) << ::testing::PrintToString(notAvailable);
}

}  // namespace
