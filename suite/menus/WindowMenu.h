// The Window menu every program keeps: one item per shown window, front to
// back (at most 80), sorted by title in natural order ("Sheet 2" before
// "Sheet 10"), item n carrying the command menu id + n and the icon of its
// window's kind, the front window's item checked. With no window the menu
// holds the single item "None", disabled.
//
//   std::vector<WindowMenuItem> entries;
//   BuildWindowMenu(900, FrontWindow(), IconOfKind, &entries);
//   ... command 900 + n activates entries[n - 1].window
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/Menus.h"

struct WindowMenuItem {
  WindowRef window;
  std::string title;
  int16_t iconId;
};
constexpr int32_t kMaxWindowMenuItems = 80;

// Fills entries from the shown windows of every kind but floating windows and
// modeless dialogs and rebuilds the menu from them.
void BuildWindowMenu(int16_t menuId, WindowRef front, int16_t (*iconOfKind)(int16_t kind),
                     std::vector<WindowMenuItem>* entries);
