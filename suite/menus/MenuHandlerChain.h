// A menu group's handler put in front of the one the group had: the new
// handler sees each command first, and the commands it does not take (its
// answer 0) go on to the handler before it.
//
//   uint8_t EditorCommands(MenuCommandContext* c);  // 1 when taken
//   MenuHandlerChain<2300, EditorCommands>::PutInFront();
#pragma once

#include <cstdint>

#include "board/shell/app/Dispatcher.h"

template <uint16_t Group, MenuGroupHandler Handler>
struct MenuHandlerChain {
  static uint8_t Run(MenuCommandContext* c) {
    if (Handler(c)) return 1;
    return previous ? previous(c) : 0;
  }
  // Puts Run in front once; a second call changes nothing.
  static void PutInFront() {
    MenuGroupHandler current = GetMenuGroupHandler(Group);
    if (current == Run) return;
    previous = current;
    SetMenuGroupHandler(Group, Run);
  }
  static inline MenuGroupHandler previous = nullptr;
};
