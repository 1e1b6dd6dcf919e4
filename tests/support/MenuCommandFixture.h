// Tests that choose menu items as the menu bar would: the program's command
// handler in place for the test (on the fixture Base the program's tests
// build on), and Command(id) choosing an item.
//
//   class LayoutMenu
//       : public menu_command_test::MenuCommandFixture<EditingTest, DoMenuCommand> {
//     ...
//     EXPECT_EQ(Command(2501), 1);
//   };
#pragma once

#include <gtest/gtest.h>

#include "platform/ui/Menus.h"

namespace menu_command_test {

template <class Base, CommandHandler Handler>
class MenuCommandFixture : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    SetCommandHandler(Handler);
  }
  void TearDown() override {
    SetCommandHandler(nullptr);
    Base::TearDown();
  }
  // Chooses the item of the command for the front window; 1 when handled.
  uint8_t Command(uint16_t id) { return DoMenuCommandId(nullptr, id); }
};

}  // namespace menu_command_test
