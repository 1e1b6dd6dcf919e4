// A hook record's names table finds the members left empty that a program
// must fill, and lets the optional ones stay empty; a member that starts with
// a default of its own counts as empty until something else is put there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/HookRecords.h"

namespace {

struct SampleHooks {
  void (*draw)(int) = nullptr;
  bool (*ask)() = nullptr;
  int (*count)(const char*) = nullptr;
};

const HookMember kSampleMembers[] = {
    QUORL_HOOK(SampleHooks, draw, nullptr),
    QUORL_HOOK(SampleHooks, ask, "the answer is yes without it"),
    QUORL_HOOK(SampleHooks, count, nullptr),
};

TEST(HookRecords, ListsTheRequiredMembersLeftEmpty) {
  SampleHooks hooks;
  EXPECT_EQ(EmptyHooks(HookRecordOf("gSampleHooks", hooks, kSampleMembers)),
            (std::vector<std::string>{"gSampleHooks.draw", "gSampleHooks.count"}));
  hooks.draw = [](int) {};
  EXPECT_EQ(EmptyHooks(HookRecordOf("gSampleHooks", hooks, kSampleMembers)),
            (std::vector<std::string>{"gSampleHooks.count"}));
  hooks.count = [](const char*) { return 0; };
  SampleHooks none;
  EXPECT_EQ(EmptyHooks({HookRecordOf("a", hooks, kSampleMembers), HookRecordOf("b", none, kSampleMembers)}),
            (std::vector<std::string>{"b.draw", "b.count"}));
}

int gSpoken = 0;
void KeepQuiet() {}
void Speak() { ++gSpoken; }

struct DefaultedHooks {
  void (*say)() = KeepQuiet;
  void (*draw)(int) = nullptr;
};

const HookMember kDefaultedMembers[] = {
    QUORL_HOOK(DefaultedHooks, say, nullptr),
    QUORL_HOOK(DefaultedHooks, draw, "nothing is drawn without it"),
};

TEST(HookRecords, CountsAMemberStillAtItsDefaultAsEmpty) {
  DefaultedHooks hooks;
  EXPECT_EQ(EmptyHooks(HookRecordOf("gDefaultedHooks", hooks, kDefaultedMembers)),
            (std::vector<std::string>{"gDefaultedHooks.say"}));
  hooks.say = nullptr;
  EXPECT_EQ(EmptyHooks(HookRecordOf("gDefaultedHooks", hooks, kDefaultedMembers)),
            (std::vector<std::string>{"gDefaultedHooks.say"}));
  hooks.say = Speak;
  EXPECT_EQ(EmptyHooks(HookRecordOf("gDefaultedHooks", hooks, kDefaultedMembers)), std::vector<std::string>{});
}

bool gSeamAnswer = true;
bool AskTheUser() { return gSeamAnswer; }
bool ScriptedYes() { return true; }

struct SeamHooks {
  bool (*ask)() = AskTheUser;
  bool (*noWork)() = nullptr;
};

const HookMember kSeamMembers[] = {
    QUORL_TEST_SEAM(SeamHooks, ask, "the tests answer the question"),
    QUORL_TEST_SEAM(SeamHooks, noWork, "a seam without work of its own"),
};

TEST(HookRecords, KeepsATestSeamAtTheLibrarysOwnWork) {
  SeamHooks hooks;
  const std::vector<HookRecordInfo> records = {HookRecordOf("gSeamHooks", hooks, kSeamMembers)};
  // A seam is never empty for the start-up tests: its default is the work.
  EXPECT_EQ(EmptyHooks(records), std::vector<std::string>{});
  // A seam without a default of its own is no seam.
  EXPECT_EQ(ReplacedTestSeams(records), (std::vector<std::string>{"gSeamHooks.noWork"}));
  hooks.noWork = ScriptedYes;
  hooks.ask = ScriptedYes;  // what only a test may do
  EXPECT_EQ(ReplacedTestSeams(records), (std::vector<std::string>{"gSeamHooks.ask", "gSeamHooks.noWork"}));
}

TEST(HookRecords, JoinsTheRecordsOfSeveralLibraries) {
  SampleHooks a, b;
  DefaultedHooks c;
  const std::vector<HookRecordInfo> joined =
      JoinHookRecords({{HookRecordOf("a", a, kSampleMembers), HookRecordOf("b", b, kSampleMembers)},
                       {},
                       {HookRecordOf("c", c, kDefaultedMembers)}});
  ASSERT_EQ(joined.size(), 3u);
  EXPECT_STREQ(joined[0].name, "a");
  EXPECT_STREQ(joined[1].name, "b");
  EXPECT_STREQ(joined[2].name, "c");
}

}  // namespace
