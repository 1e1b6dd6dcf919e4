// The keyboard equivalents of the board editor's menus: within each menu bar
// (its menus and their submenus) no key is given twice, and every key
// pressed with Ctrl chooses the item that carries it.
#include <map>
#include <string>
#include <vector>

#include "platform/core/Resources.h"
#include "tests/board/support/AppShellSupport.h"

namespace {

std::vector<uint16_t> gChosen;

uint8_t RecordCommand(WindowRef, MenuCommandRecord* record) {
  gChosen.push_back(record->command);
  return 1;
}

// The board editor's menu bars (ids from 9000 on are the platform tests' own).
std::vector<int16_t> BoardMenuBars() {
  std::vector<int16_t> bars;
  for (int32_t id : ListResourceIds("menubars", "menubar"))
    if (id < 9000) bars.push_back(int16_t(id));
  return bars;
}

class KeyEquivalents : public AppShellTest {
 protected:
  void SetUp() override {
    AppShellTest::SetUp();
    gChosen.clear();
  }
  // key -> the commands carrying it in the bar's menus and their submenus.
  std::map<char, std::vector<uint16_t>> KeysOfBar() {
    std::map<char, std::vector<uint16_t>> keys;
    std::vector<MenuRef> pending = GetMenuBarMenus();
    while (!pending.empty()) {
      MenuRef menu = pending.back();
      pending.pop_back();
      for (int16_t i = 1; i <= CountMenuItems(menu); ++i) {
        if (int16_t sub = GetMenuItemSubmenu(menu, i)) {
          if (MenuRef s = GetMenuHandle(sub)) pending.push_back(s);
          continue;
        }
        const char key = GetMenuItemKey(menu, i);
        // The Delete key's label is shown, not matched with Ctrl.
        if (key && key != kDeleteKeyLabel) keys[key].push_back(GetMenuItemCommandID(menu, i));
      }
    }
    return keys;
  }
};

TEST_F(KeyEquivalents, NoKeyIsGivenTwiceInOneMenuBar) {
  const std::vector<int16_t> bars = BoardMenuBars();
  ASSERT_FALSE(bars.empty());
  size_t keysSeen = 0;
  for (int16_t bar : bars) {
    ASSERT_TRUE(SetMenuBar(bar)) << bar;
    for (const auto& [key, commands] : KeysOfBar()) {
      EXPECT_EQ(commands.size(), 1u) << "menu bar " << bar << ": Ctrl+" << key << " is given to " << commands.size()
                                     << " items";
      ++keysSeen;
    }
  }
  EXPECT_GT(keysSeen, 0u);
}

// Ctrl + each key of a bar reaches the command of its item (the adjust pass
// is left out so that no item is disabled by the state of a design).
TEST_F(KeyEquivalents, EveryKeyChoosesItsItem) {
  SetMenuAdjustHook(nullptr, nullptr);
  SetCommandHandler(RecordCommand);
  for (int16_t bar : BoardMenuBars()) {
    ASSERT_TRUE(SetMenuBar(bar)) << bar;
    for (const auto& [key, commands] : KeysOfBar()) {
      gChosen.clear();
      EXPECT_TRUE(MenuKey(key, kEventControl)) << bar << " " << key;
      EXPECT_EQ(gChosen, std::vector<uint16_t>{commands.front()}) << bar << " " << key;
    }
  }
}

// Edit > Delete shows the Delete key, which deletes in the design window as
// Backspace does; it keeps its text.
TEST_F(KeyEquivalents, EditDeleteShowsTheDeleteKey) {
  std::vector<std::string> shown;
  for (int16_t bar : BoardMenuBars()) {
    ASSERT_TRUE(SetMenuBar(bar)) << bar;
    MenuRef edit = GetMenuHandle(2300);
    if (!edit) continue;
    for (int16_t i = 1; i <= CountMenuItems(edit); ++i)
      if (GetMenuItemCommandID(edit, i) == 2305 && GetMenuItemKey(edit, i) == kDeleteKeyLabel)
        shown.push_back(GetMenuItemText(edit, i));
  }
  ASSERT_FALSE(shown.empty());
  for (const std::string& text : shown) EXPECT_EQ(text, "De&lete");
}

}  // namespace
