// Tests that choose menu items of the board editor: a design window holding
// the populated test board in front, the dispatcher in place as the command
// handler (tests/support/MenuCommandFixture.h), and Command(id) choosing an
// item as the menu bar would.
//
//   class LayoutMenu : public menu_command_test::MenuCommandTest {
//     void TearDown() override {
//       RemoveGroupHandlers({2500});
//       MenuCommandTest::TearDown();
//     }
//   };
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "board/shell/app/Dispatcher.h"
#include "board/shell/app/MenuAdjust.h"
#include "platform/ui/Menus.h"
#include "tests/board/support/DesignFixture.h"
#include "tests/board/support/EditingTestSupport.h"
#include "tests/support/MenuCommandFixture.h"

namespace menu_command_test {

class MenuCommandTest : public MenuCommandFixture<editing_test::EditingTest, DoMenuCommand> {
 protected:
  void SetUp() override {
    MenuCommandFixture::SetUp();
    design_ = NewDesignWindow();
    ASSERT_NE(design_, nullptr);
    design_fixture::PopulateDesign(design_);
  }
  // The groups' handlers and menu-adjust routines the test installed go.
  static void RemoveGroupHandlers(std::initializer_list<uint16_t> groups) {
    for (uint16_t group : groups) {
      SetMenuGroupHandler(group, nullptr);
      SetMenuAdjustRoutine(group, nullptr);
    }
  }

  DesignRecord* design_ = nullptr;
};

}  // namespace menu_command_test
