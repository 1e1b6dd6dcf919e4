// Reads arbitrary bytes as each text the kit reads: a menu resource (whose
// menus are then registered, expanded and walked), a menu bar, a cursor, a
// command line handed over by a second start, and a script of a scripted run.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/testing/ScriptRunner.h"
#include "platform/ui/Application.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;

  std::vector<MenuSpec> menus;
  if (ParseMenuResource(text, menus, &error)) {
    for (const MenuSpec& spec : menus) {
      MenuRef menu = NewMenu(spec.id, spec.title);
      for (const MenuItemSpec& item : spec.items) {
        int16_t n = AppendMenuItem(menu, item.separator ? "-" : item.text, item.command);
        if (item.submenu) SetMenuItemSubmenu(menu, n, item.submenu);
      }
      FindMenuItemByCommand(menu, 8000);
    }
    ResetMenus();
  }

  int16_t bar = 0;
  std::vector<int16_t> ids;
  ParseMenuBarResource(text, &bar, ids, &error);

  CursorImage cursor;
  ParseCursorResource(text, &cursor, &error);

  std::string folder;
  std::vector<std::string> arguments;
  if (DecodeCommandLine(text, &folder, &arguments)) {
    std::string again = EncodeCommandLine(folder, arguments);
    if (again != text) __builtin_trap();  // a form that reads must write back the same
  }

  testing_platform::ScriptRunner runner("fuzz.script");
  runner.LoadText(text, "/nonexistent", &error);
  return 0;
}
