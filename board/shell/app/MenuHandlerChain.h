// The board editor's menu handler chain: a handler of a hundred-block of
// commands put in front of the one the dispatcher had for it (see
// suite/menus/MenuHandlerChain.h).
//
//   uint8_t EditorCommands(MenuCommandContext* c);  // 1 when taken
//   MenuHandlerChain<2300, EditorCommands>::PutInFront();
#pragma once

#include <cstdint>

#include "board/shell/app/Dispatcher.h"
#include "suite/menus/MenuHandlerChain.h"

template <uint16_t Group, MenuGroupHandler Handler>
using MenuHandlerChain =
    MenuHandlerChainOf<MenuCommandContext, GetMenuGroupHandler, SetMenuGroupHandler, Group, Handler>;
