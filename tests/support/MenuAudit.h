// The menu audits choose every item of some menus in turn and look at what
// each one said. The helpers list the items' commands and choose one.
//
//   for (uint16_t id : menu_audit::Commands({2300, 2304})) {
//     const auto outcome = menu_audit::Choose(presenter_, nullptr, id, "not available");
//     ...
//   }
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/testing/ScriptedPresenter.h"
#include "platform/ui/Menus.h"

namespace menu_audit {

// The command ids of the menus' items, separators and submenu titles left
// out (list a submenu among the menus to take its items).
inline std::vector<uint16_t> Commands(std::initializer_list<int16_t> menus) {
  std::vector<uint16_t> commands;
  for (int16_t id : menus) {
    MenuRef menu = GetMenuHandle(id);
    EXPECT_NE(menu, nullptr) << id;
    if (!menu) continue;
    for (int16_t i = 1; i <= CountMenuItems(menu); ++i)
      if (!IsMenuItemSeparator(menu, i) && GetMenuItemSubmenu(menu, i) == 0)
        commands.push_back(GetMenuItemCommandID(menu, i));
  }
  return commands;
}

// The items of the menus the menus show enabled after an adjust pass for the
// front window, each with its command (the Font submenu's share one).
inline std::vector<uint16_t> EnabledCommands(std::initializer_list<int16_t> menus) {
  AdjustMenuBar(false);
  std::vector<uint16_t> commands;
  for (int16_t id : menus) {
    MenuRef menu = GetMenuHandle(id);
    if (!menu || !IsMenuEnabled(menu)) continue;
    for (int16_t i = 1; i <= CountMenuItems(menu); ++i)
      if (!IsMenuItemSeparator(menu, i) && GetMenuItemSubmenu(menu, i) == 0 && IsMenuItemEnabled(menu, i))
        commands.push_back(GetMenuItemCommandID(menu, i));
  }
  return commands;
}

struct Outcome {
  bool handled = false;
  std::vector<std::string> matching;  // "id: message" of each message holding the phrase
};

// Chooses the command (for the window, or the front one) and collects the
// messages it showed that hold the phrase.
inline Outcome Choose(testing_platform::ScriptedPresenter& presenter, WindowRef window, uint16_t command,
                      std::string_view phrase) {
  Outcome outcome;
  const size_t before = presenter.Messages().size();
  outcome.handled = DoMenuCommandId(window, command) != 0;
  for (size_t m = before; m < presenter.Messages().size(); ++m) {
    const std::string& text = presenter.Messages()[m].request.text;
    if (text.find(phrase) != std::string::npos) outcome.matching.push_back(std::to_string(command) + ": " + text);
  }
  return outcome;
}

}  // namespace menu_audit
