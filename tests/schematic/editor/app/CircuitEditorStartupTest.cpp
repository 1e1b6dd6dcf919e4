// The circuit editor's real start-up (SchematicEarlyInit with its install,
// InstallCircuitEditorHooks, then SchematicAppInit, as SchematicAppMain runs
// them) fills every hook of the records of the schematic libraries that is
// not optional: a hook only tests set would be a feature the person cannot
// reach.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/HookRecords.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/editor/app/CircuitEditorHooks.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "schematic/editor/project/ProjectWindow.h"
#include "tests/schematic/editor/EditorTestSupport.h"

namespace {

// Every record emptied before the start-up runs (EditorTest's SetUp).
class CircuitEditorStartup : public EditorTest {
 protected:
  void SetUp() override {
    gSchematicDatabaseHooks = SchematicDatabaseHooks{};
    gSchematicEditorHooks = SchematicEditorHooks{};
    SetProjectWindowHooks(ProjectWindowHooks{});
    EditorTest::SetUp();
  }
};

TEST_F(CircuitEditorStartup, LeavesNoHookEmptyThatIsNotOptional) {
  EXPECT_EQ(EmptyHooks(CircuitEditorHookRecords()), std::vector<std::string>{});
}

}  // namespace
