// The board side's menu handlers: each hundred-block of commands (Edit 2300,
// Text 2400, Layout 2500, ...) has one chain of named handlers that the
// dispatcher offers the block's commands to, front to back, until one
// answers other than 0. "In front" means asked first:
//
//   uint8_t EditorCommands(MenuCommandContext* c);  // 1 when taken
//   MenuGroupHandlers(2300).PutInFront("footprint editor info", EditorCommands);
//
// A handler that lets the others answer first goes behind them (PutBehind).
// The File (2200), Layout (2500), Art (2600) and Scale (2700) chains start
// with the shell's own handlers ("file menu", "visible layers", "art tools",
// "scale menu").
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "board/shell/app/Dispatcher.h"
#include "platform/core/HookChain.h"

using MenuGroupChain = HookChain<uint8_t(MenuCommandContext*)>;

MenuGroupChain& MenuGroupHandlers(uint16_t group);
// Each group's handlers by name, front first (groups without any left out),
// for the start-up tests.
std::map<uint16_t, std::vector<std::string>> MenuGroupChainNames();
