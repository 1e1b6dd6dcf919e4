/*
 * Collects the shown windows, sorts them, then edits the existing menu in place: items are
 * appended where it is short, every property is rewritten, and surplus items are deleted from the
 * end.
 */
#include "suite/menus/WindowMenu.h"

#include <algorithm>

#include "kit/text/NaturalOrder.h"
#include "platform/ui/Windows.h"

void BuildWindowMenu(int16_t menuId, WindowRef front, int16_t (*iconOfKind)(int16_t kind),
                     std::vector<WindowMenuItem>* entries) {
  entries->clear();
  // The limit applies before sorting, so with more than 80 windows the rearmost are left out,
  // whatever their titles.
  for (WindowRef w = FindWindowOfKind(nullptr, kAnyWindowKind, 0); w && int32_t(entries->size()) < kMaxWindowMenuItems;
       w = FindWindowOfKind(w, kAnyWindowKind, 0))
    entries->push_back({w, GetWTitle(w), iconOfKind ? iconOfKind(GetWindowKind(w)) : int16_t(0)});
  MenuRef menu = GetMenuHandle(menuId);
  // Without the menu, entries are still filled, but stay in window order.
  if (!menu) return;
  if (entries->empty()) {
    if (CountMenuItems(menu) < 1) AppendMenuItem(menu, "None", uint16_t(menuId + 1));
    SetMenuItemText(menu, 1, "None");
    SetMenuItemCommandID(menu, 1, uint16_t(menuId + 1));
    SetMenuItemIconID(menu, 1, 0);
    CheckMenuItem(menu, 1, false);
    EnableMenuItem(menu, 1, false);
    while (CountMenuItems(menu) > 1) DeleteMenuItem(menu, CountMenuItems(menu));
    return;
  }
  // Sorting comes before numbering because item n must stand for entries[n - 1]; windows with
  // equal titles keep their front-to-back order.
  std::stable_sort(entries->begin(), entries->end(), [](const WindowMenuItem& a, const WindowMenuItem& b) {
    return CompareLabelsNatural(a.title, b.title) < 0;
  });
  const int16_t count = int16_t(entries->size());
  for (int16_t i = 1; i <= count; ++i) {
    const WindowMenuItem& e = (*entries)[size_t(i - 1)];
    if (CountMenuItems(menu) < i) AppendMenuItem(menu, e.title, uint16_t(menuId + i));
    SetMenuItemText(menu, i, e.title);
    SetMenuItemCommandID(menu, i, uint16_t(menuId + i));
    SetMenuItemIconID(menu, i, e.iconId);
    CheckMenuItem(menu, i, e.window == front);
    EnableMenuItem(menu, i, true);
  }
  while (CountMenuItems(menu) > count) DeleteMenuItem(menu, CountMenuItems(menu));
}
