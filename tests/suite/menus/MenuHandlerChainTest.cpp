// The menu groups' chains: a handler put in front sees each command of its
// group first and passes on what it does not take; putting it in again
// changes nothing; a group without handlers takes nothing.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "suite/menus/MenuHandlerChain.h"

namespace {

// What a program's handlers are given, and what they saw.
struct Command {
  uint16_t id;
  std::vector<std::string> seen;
};

// The own handler takes the first command of a group (2301, 2601); the one
// put in front takes 2302.
uint8_t Own(Command* c) {
  c->seen.push_back("own");
  return c->id % 100 == 1;
}
uint8_t Front(Command* c) {
  c->seen.push_back("front");
  return c->id == 2302 ? 2 : 0;
}
uint8_t Behind(Command* c) {
  c->seen.push_back("behind");
  return 1;
}
uint8_t OtherGroup(Command* c) {
  c->seen.push_back("other");
  return 1;
}

TEST(MenuHandlerChain, EachGroupsHandlersAreAskedFrontToBackUntilOneTakesTheCommand) {
  MenuGroupChains<Command> chains;
  chains.Group(2300).PutBehind("own", Own);
  chains.Group(2300).PutInFront("front", Front);
  chains.Group(2300).PutInFront("front", Own);  // once per name: the first stays
  chains.Group(2400).PutInFront("other", OtherGroup);
  chains.Group(2600).PutBehind("behind", Behind);
  chains.Group(2600).PutInFront("own", Own);
  chains.Group(2700);  // a group made without handlers
  struct Case {
    uint16_t id;
    uint8_t answer;
    std::vector<std::string> seen;
  } cases[] = {
      {2302, 2, {"front"}},  // the answer is the handler's own
      {2301, 1, {"front", "own"}},
      {2303, 0, {"front", "own"}},
      {2401, 1, {"other"}},
      {2501, 0, {}},  // no chain at all
      {2601, 1, {"own"}},
      {2602, 1, {"own", "behind"}},
      {2701, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Command command{c.id, {}};
    EXPECT_EQ(chains.Run(uint16_t(c.id / 100 * 100), &command), c.answer);
    EXPECT_EQ(command.seen, c.seen);
  }
  using Names = std::vector<std::string>;
  const std::map<uint16_t, Names> names{{2300, {"front", "own"}}, {2400, {"other"}}, {2600, {"own", "behind"}}};
  EXPECT_EQ(chains.Names(), names);
  chains.Clear();
  EXPECT_TRUE(chains.Names().empty());
  Command command{2301, {}};
  EXPECT_EQ(chains.Run(2300, &command), 0);
}

}  // namespace
