// A hook chain offers a call to its entries in the order they were put in,
// front first: a taking chain stops at the first entry that takes it, a
// doing chain runs them all; each name is put in once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/HookChain.h"

namespace {

std::vector<std::string> gHeard;  // what the entries were asked, in order

bool TakesEven(int n) {
  gHeard.push_back("even");
  return n % 2 == 0;
}
bool TakesAll(int) {
  gHeard.push_back("all");
  return true;
}
void NoteFirst(int) { gHeard.push_back("first"); }
void NoteSecond(int) { gHeard.push_back("second"); }

TEST(HookChain, OffersTheCallFrontFirstUntilAnEntryTakesIt) {
  HookChain<bool(int)> chain;
  EXPECT_FALSE(chain.Run(1));  // nobody there: nobody took it
  chain.PutInFront("all", TakesAll);
  chain.PutInFront("even", TakesEven);
  EXPECT_EQ(chain.Names(), (std::vector<std::string>{"even", "all"}));
  gHeard.clear();
  EXPECT_TRUE(chain.Run(2));
  EXPECT_EQ(gHeard, (std::vector<std::string>{"even"}));
  gHeard.clear();
  EXPECT_TRUE(chain.Run(3));
  EXPECT_EQ(gHeard, (std::vector<std::string>{"even", "all"}));
}

TEST(HookChain, RunsEveryEntryOfADoingChain) {
  HookChain<void(int)> chain;
  chain.PutBehind("first", NoteFirst);
  chain.PutBehind("second", NoteSecond);
  gHeard.clear();
  chain.Run(0);
  EXPECT_EQ(gHeard, (std::vector<std::string>{"first", "second"}));
}

TEST(HookChain, PutsANameInOnceAndTakesItOutByName) {
  HookChain<void(int)> chain;
  chain.PutInFront("first", NoteFirst);
  chain.PutInFront("second", NoteSecond);
  chain.PutInFront("first", NoteSecond);  // a second start-up: nothing changes
  chain.PutBehind("second", NoteFirst);
  chain.PutInFront("none", nullptr);
  EXPECT_EQ(chain.Names(), (std::vector<std::string>{"second", "first"}));
  EXPECT_TRUE(chain.Remove("second"));
  EXPECT_FALSE(chain.Remove("second"));
  EXPECT_FALSE(chain.Has("second"));
  gHeard.clear();
  chain.Run(0);
  EXPECT_EQ(gHeard, (std::vector<std::string>{"first"}));
  chain.Clear();
  EXPECT_TRUE(chain.Names().empty());
}

}  // namespace
