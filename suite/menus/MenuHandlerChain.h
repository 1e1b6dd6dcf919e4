// A menu group's handler put in front of the one the group had: the new
// handler sees each command first, and the commands it does not take (its
// answer 0) go on to the handler before it.
//
// A program keeps one handler per group of commands (a hundred-block) in a
// table of its own, read and written through Get and Set; Context is what
// its handlers are given. A program names its chain once:
//
//   template <uint16_t Group, GroupHandler Handler>
//   using MenuHandlerChain = MenuHandlerChainOf<Context, GetGroupHandler,
//                                               SetGroupHandler, Group, Handler>;
//   uint8_t EditorCommands(Context* c);  // 1 when taken
//   MenuHandlerChain<2300, EditorCommands>::PutInFront();
#pragma once

#include <cstdint>

template <typename Context>
using ChainedMenuHandler = uint8_t (*)(Context* context);

template <typename Context, ChainedMenuHandler<Context> (*Get)(uint16_t group),
          void (*Set)(uint16_t group, ChainedMenuHandler<Context> handler), uint16_t Group,
          ChainedMenuHandler<Context> Handler>
struct MenuHandlerChainOf {
  static uint8_t Run(Context* c) {
    if (Handler(c)) return 1;
    return previous ? previous(c) : 0;
  }
  // Puts Run in front once; a second call changes nothing.
  static void PutInFront() {
    ChainedMenuHandler<Context> current = Get(Group);
    if (current == Run) return;
    previous = current;
    Set(Group, Run);
  }
  static inline ChainedMenuHandler<Context> previous = nullptr;
};
