// The menu handler chain: a handler put in front sees each command first and
// passes on what it does not take; putting it in front twice changes nothing.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "suite/menus/MenuHandlerChain.h"

namespace {

// A program's table of group handlers, and what they were given.
struct Command {
  uint16_t id;
  std::vector<std::string> seen;
};
using Handler = ChainedMenuHandler<Command>;
std::map<uint16_t, Handler> gTable;

Handler GetHandler(uint16_t group) {
  auto found = gTable.find(group);
  return found == gTable.end() ? nullptr : found->second;
}
void SetHandler(uint16_t group, Handler handler) { gTable[group] = handler; }

template <uint16_t Group, Handler H>
using Chain = MenuHandlerChainOf<Command, GetHandler, SetHandler, Group, H>;

// The group's own handler takes 2301; the one put in front takes 2302.
uint8_t Own(Command* c) {
  c->seen.push_back("own");
  return c->id == 2301;
}
uint8_t Front(Command* c) {
  c->seen.push_back("front");
  return c->id == 2302;
}
uint8_t OtherGroup(Command* c) {
  c->seen.push_back("other");
  return 1;
}

uint8_t Choose(uint16_t id, std::vector<std::string>* seen) {
  Command c{id, {}};
  Handler h = GetHandler(uint16_t(id / 100 * 100));
  uint8_t taken = h ? h(&c) : 0;
  *seen = c.seen;
  return taken;
}

TEST(MenuHandlerChain, TheHandlerInFrontSeesEachCommandFirstAndPassesOnTheRest) {
  gTable.clear();
  SetHandler(2300, Own);
  Chain<2300, Front>::PutInFront();
  Chain<2300, Front>::PutInFront();       // once only: the chain does not call itself
  Chain<2400, OtherGroup>::PutInFront();  // a group without a handler before it
  struct Case {
    uint16_t id;
    uint8_t taken;
    std::vector<std::string> seen;
  } cases[] = {
      {2302, 1, {"front"}},
      {2301, 1, {"front", "own"}},
      {2303, 0, {"front", "own"}},
      {2401, 1, {"other"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    std::vector<std::string> seen;
    EXPECT_EQ(Choose(c.id, &seen), c.taken);
    EXPECT_EQ(seen, c.seen);
  }
  gTable.clear();
}

}  // namespace
