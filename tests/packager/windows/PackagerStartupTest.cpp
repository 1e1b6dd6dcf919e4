// The packager's real start-up fills every hook of its record that is not
// optional: a hook only tests set would be a feature the person cannot reach.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "packager/model/PackagerHooks.h"
#include "platform/core/HookRecords.h"
#include "tests/packager/windows/WindowTestSupport.h"

namespace {

class PackagerStartup : public PackagerWindowTest {};

TEST_F(PackagerStartup, LeavesNoHookEmptyThatIsNotOptional) {
  packager::gPackagerHooks = packager::PackagerHooks{};
  packager::InitPackager();
  EXPECT_EQ(EmptyHooks(std::vector<HookRecordInfo>{packager::PackagerHookRecord()}), std::vector<std::string>{});
}

}  // namespace
