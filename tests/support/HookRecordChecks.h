// What the programs' start-up tests share: every hook record of the
// libraries a program is built from set to its defaults before the real
// start-up runs and put back as it was afterwards, and the members the
// program leaves empty listed in groups, each with why nothing the person
// does reaches them.
//
//   HookRecordsAtDefaults records(ProgramHookRecords());   // the case's start
//   ... the program's real start-up ...
//   EXPECT_EQ(SortedEmptyHooks(ProgramHookRecords()), ListedMembers(kNotInProgram));
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/HookRecords.h"

namespace hook_checks {

// Members a program leaves empty, and why.
struct LeftEmpty {
  const char* why;
  std::vector<std::string> members;
};

template <size_t N>
std::vector<std::string> ListedMembers(const LeftEmpty (&groups)[N]) {
  std::vector<std::string> listed;
  for (const LeftEmpty& group : groups) listed.insert(listed.end(), group.members.begin(), group.members.end());
  std::sort(listed.begin(), listed.end());
  return listed;
}

inline std::vector<std::string> SortedEmptyHooks(const std::vector<HookRecordInfo>& records) {
  std::vector<std::string> empty = EmptyHooks(records);
  std::sort(empty.begin(), empty.end());
  return empty;
}

// Sets the records to their defaults; the destructor puts back what they
// held (a start-up installs what the program's later cases do not expect).
class HookRecordsAtDefaults {
 public:
  explicit HookRecordsAtDefaults(std::vector<HookRecordInfo> records) : records_(std::move(records)) {
    for (const HookRecordInfo& r : records_) {
      const auto* bytes = static_cast<const char*>(r.record);
      saved_.emplace_back(bytes, bytes + r.size);
      std::memcpy(const_cast<void*>(r.record), r.defaults, r.size);
    }
  }
  ~HookRecordsAtDefaults() {
    for (size_t i = 0; i < records_.size(); ++i)
      std::memcpy(const_cast<void*>(records_[i].record), saved_[i].data(), records_[i].size);
  }
  HookRecordsAtDefaults(const HookRecordsAtDefaults&) = delete;
  HookRecordsAtDefaults& operator=(const HookRecordsAtDefaults&) = delete;

 private:
  std::vector<HookRecordInfo> records_;
  std::vector<std::vector<char>> saved_;
};

}  // namespace hook_checks
