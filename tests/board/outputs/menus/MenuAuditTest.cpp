// Every item of the Edit, Text, Layout, Art and Scale menus chosen in turn
// with the program's command handlers in place, in a design window and with
// no window open: none may say that it "is not available in this version",
// and in a design window every one is handled (none falls through to the
// kit's standard handling). Dialogs that the commands open are cancelled.
// The footprint editor's and the tooling's object flag names differ:
// unity: alone
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/editing/commands/DialogCommands.h"
#include "board/editing/commands/SelectionCommands.h"
#include "board/outputs/printing/PrintCommands.h"
#include "board/outputs/tooling/MergeCommand.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/app/MenuAdjust.h"
#include "platform/ui/Menus.h"
#include "tests/board/outputs/EditorCommandsFixture.h"
#include "tests/board/support/DesignFixture.h"
#include "tests/board/support/EditingTestSupport.h"
#include "tests/support/MenuAudit.h"

namespace {

using namespace editing_test;

std::vector<uint16_t> AuditedCommands() {
  // The menus and their submenus; the Font submenu's items all carry 8000.
  std::vector<uint16_t> commands =
      menu_audit::Commands({2300, 2304, 2306, 2316, 2309, 2400, 2407, 2500, 2520, 2530, 2550, 2560, 2516, 2600, 2700});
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
      const menu_audit::Outcome outcome =
          menu_audit::Choose(presenter_, nullptr, command, "is not available in this version");
      notAvailable->insert(notAvailable->end(), outcome.matching.begin(), outcome.matching.end());
      if (window && !outcome.handled) unhandled->push_back(command);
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

// The same menus with a footprint editor in front holding a pad and a line,
// the pad selected.
class EditorMenuAudit : public editor_test::EditorCommandsTest {
 protected:
  void SetUp() override {
    EditorCommandsTest::SetUp();
    if (HasFatalFailure()) return;
    AddElements(editor_, {editing_test::Element(kRoundPadKind, editing_test::Pt(100, 100), 60, 30, 60),
                          editing_test::Element(kLineKind, editing_test::Pt(300, 100), 10, 200, 0)});
    BitSet(HandleAs<DesignElement>(HandleAs<DesignObject>(editor_->footprintObject)->elements)[0].flags, 0);
  }
};

TEST_F(EditorMenuAudit, WithTheFootprintEditorInFrontNothingSaysItIsNotAvailable) {
  std::vector<std::string> notAvailable;
  for (uint16_t command : AuditedCommands()) {
    Front();
    const menu_audit::Outcome outcome =
        menu_audit::Choose(presenter_, nullptr, command, "is not available in this version");
    notAvailable.insert(notAvailable.end(), outcome.matching.begin(), outcome.matching.end());
  }
  EXPECT_TRUE(notAvailable.empty()) << ::testing::PrintToString(notAvailable);
}

}  // namespace
