// The utility's real start-up fills every member of its command record and
// of the schematic records it uses that it needs: a command or hook only
// tests set would be a feature the person cannot reach.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/HookRecords.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "symbolutility/app/UtilityApp.h"
#include "tests/symbolutility/app/StartedUtility.h"

namespace {

class UtilityStartup : public StartedUtility {};

TEST_F(UtilityStartup, LeavesNoCommandOfItsRecordEmpty) {
  EXPECT_EQ(EmptyHooks(UtilityCommandsRecord()), std::vector<std::string>{});
}

// The utility's view of each schematic record (the database's and the
// editor's, both libraries it is built from) names the library's members in
// the library's order, and the start-up fills those the utility needs.
TEST_F(UtilityStartup, LeavesNoSchematicHookEmptyThatItNeeds) {
  const std::vector<HookRecordInfo> views = UtilitySchematicHookRecords();
  const std::vector<HookRecordInfo> records = {SchematicDatabaseHookRecord(), SchematicEditorHookRecord()};
  ASSERT_EQ(views.size(), records.size());
  for (size_t r = 0; r < views.size(); ++r) {
    EXPECT_EQ(views[r].record, records[r].record);
    ASSERT_EQ(views[r].count, records[r].count) << records[r].name;
    for (size_t m = 0; m < views[r].count; ++m) {
      EXPECT_STREQ(views[r].members[m].name, records[r].members[m].name) << records[r].name;
      EXPECT_EQ(views[r].members[m].offset, records[r].members[m].offset) << records[r].members[m].name;
    }
  }
  EXPECT_EQ(EmptyHooks(views), std::vector<std::string>{});
}

}  // namespace
