// A program's menu handlers on named chains: each group of commands (a
// hundred-block, or what else the program's dispatcher reads as one group)
// has one chain of named handlers, offered the group's commands front to
// back until one answers other than 0. "In front" means asked first; a
// handler that lets the others answer first goes behind them. Context is
// what the program's handlers are given. The board side and the schematic
// side each keep one table of their own:
//
//   MenuGroupChains<Context> chains;
//   uint8_t EditorCommands(Context* c);  // 1 when taken, 0 passes it on
//   chains.Group(2300).PutInFront("footprint editor info", EditorCommands);
//   uint8_t taken = chains.Run(2300, &context);  // 0: no handler took it
//
// An entry whose name is in its chain already is not put again (a second
// start-up in one process changes nothing); Names tells each group's order,
// front first, for the start-up tests.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/core/HookChain.h"

template <typename Context>
class MenuGroupChains {
 public:
  using Chain = HookChain<uint8_t(Context*)>;
  using Handler = typename Chain::Handler;

  // The group's chain, made empty when the group had none.
  Chain& Group(uint16_t group) { return chains_[group]; }
  // The group's answer: the first of its handlers' answers other than 0, or
  // 0 when none took the command (or the group has no handler).
  uint8_t Run(uint16_t group, Context* context) const {
    auto found = chains_.find(group);
    return found == chains_.end() ? 0 : found->second.Run(context);
  }
  // Each group's handlers by name, front first; groups without any left out.
  std::map<uint16_t, std::vector<std::string>> Names() const {
    std::map<uint16_t, std::vector<std::string>> names;
    for (const auto& [group, chain] : chains_)
      if (!chain.Empty()) names[group] = chain.Names();
    return names;
  }
  // Takes every handler of every group out.
  void Clear() { chains_.clear(); }

 private:
  std::map<uint16_t, Chain> chains_;
};
