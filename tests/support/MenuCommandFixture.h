// Tests that choose menu items: a design window holding the populated test
// board in front, the program's command handler in place, and Command(id)
// choosing an item as the menu bar would.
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

namespace menu_command_test {

class MenuCommandTest : public editing_test::EditingTest {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    SetCommandHandler(DoMenuCommand);
    design_ = NewDesignWindow();
    ASSERT_NE(design_, nullptr);
    design_fixture::PopulateDesign(design_);
  }
  void TearDown() override {
    SetCommandHandler(nullptr);
    EditingTest::TearDown();
  }
  // The groups' handlers and menu-adjust routines the test installed go.
  static void RemoveGroupHandlers(std::initializer_list<uint16_t> groups) {
    for (uint16_t group : groups) {
      SetMenuGroupHandler(group, nullptr);
      SetMenuAdjustRoutine(group, nullptr);
    }
  }
  uint8_t Command(uint16_t id) { return DoMenuCommandId(nullptr, id); }

  DesignRecord* design_ = nullptr;
};

}  // namespace menu_command_test
