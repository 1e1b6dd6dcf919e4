// The utility's real start-up hands the shell every room's command entry,
// and fills every member of the schematic records it uses that it needs: a
// command or hook only tests set would be a feature the person cannot reach.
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

// The table handed to the shell, named entry by entry.
const HookMember kUtilityCommandEntries[] = {
    QUORL_HOOK(UtilityCommands, updateSchematicFile, nullptr),
    QUORL_HOOK(UtilityCommands, updateSymbolLibrary, nullptr),
    QUORL_HOOK(UtilityCommands, importAsciiLibrary, nullptr),
    QUORL_HOOK(UtilityCommands, exportLibraryToAscii, nullptr),
    QUORL_HOOK(UtilityCommands, openDeviceMover, nullptr),
    QUORL_HOOK(UtilityCommands, sortLibraryDevices, nullptr),
    QUORL_HOOK(UtilityCommands, sortCommand, nullptr),
    QUORL_HOOK(UtilityCommands, classifyOldFile, nullptr),
    QUORL_HOOK(UtilityCommands, closeSorterLibrary, nullptr),
    QUORL_HOOK(UtilityCommands, serveDeviceMover, nullptr),
    QUORL_HOOK(UtilityCommands, closeDeviceMover, nullptr),
    QUORL_HOOK(UtilityCommands, libraryHolder, nullptr),
};

TEST_F(UtilityStartup, HandsTheShellEveryCommandEntry) {
  EXPECT_EQ(EmptyHooks(HookRecordOf("UtilityCommandsInUse()", UtilityCommandsInUse(), kUtilityCommandEntries)),
            std::vector<std::string>{});
}

// The utility's views are of the union of the records of the schematic
// libraries it is built from (the database's and the editor's), each naming
// its library's members in the library's order, and the start-up fills those
// the utility needs.
TEST_F(UtilityStartup, LeavesNoSchematicHookEmptyThatItNeeds) {
  const std::vector<HookRecordInfo> views = UtilitySchematicHookRecords();
  const std::vector<HookRecordInfo> records =
      JoinHookRecords({SchematicDatabaseLibraryHookRecords(), SchematicEditorLibraryHookRecords()});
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
  EXPECT_EQ(ReplacedTestSeams(views), std::vector<std::string>{});
}

}  // namespace
