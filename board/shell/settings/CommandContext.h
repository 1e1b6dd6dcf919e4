// What a menu command works on: the working copy of the front window's view
// settings that the dispatcher hands the handler of the command's
// hundred-block (and writes back afterwards), and the rest of what a handler
// gets with it. The dispatcher (board/shell/app/Dispatcher.h) fills them; the
// handlers live in every folder above this one.
#pragma once

#include <cstdint>

#include "board/database/records/DesignSettings.h"
#include "platform/ui/Menus.h"

#pragma pack(push, 2)
// The working copy of the front window's view settings.
struct SettingsWorkingCopy {
  WindowSettings settings;   // 178 bytes
  int16_t padGap;            // the thermal pad gap after the settings block
  uint8_t visibleLayers[4];  // bit per layer 1..32
  uint8_t savedLayers[4];    // swapped with the visible set by "Set Visible Layers..."
  int16_t swapFlag;
};
#pragma pack(pop)
static_assert(sizeof(SettingsWorkingCopy) == 190);

// What a menu handler gets besides its hundred-block's commands: the front
// window's kind (264 design, 265 footprint editor, else 0), the command after
// the remaps (208 reads 2218, 307 reads 2221), the command record, the
// working copy and the refresh flag that the Layout and Art handlers raise.
struct MenuCommandContext {
  int16_t kind;
  uint16_t id;
  MenuCommandRecord* record;
  SettingsWorkingCopy* copy;
  uint8_t* refresh;
};
// A handler answers 1 when it handled the command.
using MenuGroupHandler = uint8_t (*)(MenuCommandContext* context);

// Set by the dispatcher while it runs a command chosen with Ctrl held (read
// as the item is chosen, not when the menus were adjusted): a custom-value
// item's handler then asks for a new value and clears it. Cleared after
// every command.
inline uint8_t gSetCustomValueRequested = 0;
