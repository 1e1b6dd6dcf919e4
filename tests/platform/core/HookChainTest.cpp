// A hook chain offers a call to its entries in the order they were put in,
// front first: a taking chain stops at the first entry that takes it, a
// doing chain runs them all; each name is put in once.
#include <gtest/gtest.h>

#include <cstdint>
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

// A handler that answers a number passes the call on with 0; the first other
// answer ends the call and is the call's answer, not just "taken".
uint8_t AnswersTwoForTen(int n) {
  gHeard.push_back("ten");
  return n == 10 ? 2 : 0;
}
uint8_t AnswersOneForOdd(int n) {
  gHeard.push_back("odd");
  return n % 2 ? 1 : 0;
}

TEST(HookChain, GivesTheFirstAnswerOtherThanZero) {
  HookChain<uint8_t(int)> chain;
  EXPECT_TRUE(chain.Empty());
  EXPECT_EQ(chain.Run(10), 0);
  chain.PutInFront("odd", AnswersOneForOdd);
  chain.PutBehind("ten", AnswersTwoForTen);
  EXPECT_FALSE(chain.Empty());
  EXPECT_EQ(chain.Names(), (std::vector<std::string>{"odd", "ten"}));
  const struct {
    int call;
    uint8_t answer;
    std::vector<std::string> heard;
  } cases[] = {
      {10, 2, {"odd", "ten"}},
      {3, 1, {"odd"}},
      {4, 0, {"odd", "ten"}},
  };
  for (const auto& c : cases) {
    gHeard.clear();
    EXPECT_EQ(chain.Run(c.call), c.answer) << c.call;
    EXPECT_EQ(gHeard, c.heard) << c.call;
  }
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
