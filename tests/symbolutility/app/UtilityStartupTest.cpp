// The utility's real start-up fills every member of its command record: a
// command only tests set would be a feature the person cannot reach.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/HookRecords.h"
#include "tests/symbolutility/app/StartedUtility.h"

namespace {

class UtilityStartup : public StartedUtility {};

TEST_F(UtilityStartup, LeavesNoCommandOfItsRecordEmpty) {
  EXPECT_EQ(EmptyHooks(UtilityCommandsRecord()), std::vector<std::string>{});
}

}  // namespace
