// Hook records: a library that calls out of itself, into a library above it
// or into the program, keeps those calls in one record of function pointers
// in its lowest sub-folder, hooks/, and beside it a table naming each member
// and, for a member a program may leave empty, why the library works without
// it. What a library calls inside itself is a plain call, never a member:
// where a lower room needs a higher room of the same library, the higher one
// hands its functions down (a parameter, or a small table given at
// start-up), and a call that several parts add to is a named chain
// (HookChain.h). Each program fills the records it uses in one install
// function in its own folder at start-up, each member once; each library
// names its records in one list (BoardEditingHookRecords(), ...), and the
// program's start-up test lists the members of the union of those lists
// still empty and not optional, so a hook that only tests set shows. A member may start with a
// default of its own (one that suits tests and a program without windows,
// such as keeping alerts in memory): it counts as empty for as long as it
// holds the record's default.
//
// A test seam is the one exception: a call the library could make plainly,
// kept in its record only so that a test can put a scripted answer there (a
// dialog's, a question's). Its default is the library's own work, no program
// puts anything else there, and the names table marks it with QUORL_TEST_SEAM
// (ReplacedTestSeams finds one that a start-up filled all the same).
//
//   struct PlotHooks {
//     void (*menuBar)(int16_t tool) = nullptr;
//     void (*validate)() = nullptr;
//   };
//   extern PlotHooks gPlotHooks;
//   const HookMember kPlotHookMembers[] = {
//       QUORL_HOOK(PlotHooks, menuBar, nullptr),
//       QUORL_HOOK(PlotHooks, validate, "nothing is checked when the table closes"),
//   };
//   HookRecordInfo PlotHookRecord() { return HookRecordOf("gPlotHooks", gPlotHooks, kPlotHookMembers); }
//   ... EXPECT_EQ(EmptyHooks(PlotHookRecord()), std::vector<std::string>{});
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

// A member of a hook record: its name, where it lies in the record, and
// nullptr for a member every program must fill, else the reason it may stay
// empty (the working default); for a test seam, what the tests put there.
struct HookMember {
  const char* name;
  size_t offset;
  const char* optional;
  bool testSeam = false;
};

#define QUORL_HOOK(Record, member, optional) \
  HookMember { #member, offsetof(Record, member), optional }
#define QUORL_TEST_SEAM(Record, member, why) \
  HookMember { #member, offsetof(Record, member), why, true }

// A record as a start-up test looks at it; defaults is a record as it starts.
struct HookRecordInfo {
  const char* name = "";
  const void* record = nullptr;
  size_t size = 0;
  const HookMember* members = nullptr;
  size_t count = 0;
  const void* defaults = nullptr;
};

// The table must name every member: a record holds nothing but function
// pointers, one per entry.
template <typename Record, size_t N>
HookRecordInfo HookRecordOf(const char* name, const Record& record, const HookMember (&members)[N]) {
  static_assert(sizeof(Record) == N * sizeof(void (*)()), "the table names every member of the record");
  static const Record defaults{};
  return HookRecordInfo{name, &record, sizeof(Record), members, N, &defaults};
}

// "record.member" of each member left empty (or at the record's default)
// that is not optional, in the record's order.
std::vector<std::string> EmptyHooks(const HookRecordInfo& info);
// The same over several records.
std::vector<std::string> EmptyHooks(const std::vector<HookRecordInfo>& infos);
// "record.member" of each test seam that does not hold its default, or whose
// default is empty: a seam is the library's own work until a test replaces it.
std::vector<std::string> ReplacedTestSeams(const std::vector<HookRecordInfo>& infos);
// The records of several libraries as one list (a program's).
std::vector<HookRecordInfo> JoinHookRecords(std::initializer_list<std::vector<HookRecordInfo>> lists);
