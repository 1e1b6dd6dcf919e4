// The circuit editor's real start-up (SchematicEarlyInit running the
// program's install, InstallCircuitEditorHooks, then SchematicAppInit, as
// SchematicAppMain runs them) fills every hook of the records of the
// libraries the program links that is not optional (a hook only tests set
// would be a feature the person cannot reach), replaces no test seam, puts
// the named chains' entries in their order and hands the rooms below what
// the rooms above offer them.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "circuiteditor/CircuitEditorHooks.h"
#include "platform/core/HookRecords.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/editor/drawing/SheetDrawing.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/menus/MenuTables.h"
#include "schematic/editor/menus/SchematicCommands.h"
#include "schematic/editor/project/ProjectWindow.h"
#include "schematic/editor/textwindows/TextWindows.h"
#include "schematic/editor/tools/SheetPalette.h"
#include "schematic/editor/windows/SheetWindows.h"
#include "tests/schematic/editor/EditorTestSupport.h"
#include "tests/support/HookRecordChecks.h"

namespace {

// Every record starts from its defaults before the start-up runs, and is put
// back as it was when the case ends; the editor starts with the program's
// own install.
class CircuitEditorStartup : public EditorTest {
 protected:
  CircuitEditorStartup() { programStart_ = InstallCircuitEditorHooks; }
  void SetUp() override {
    records_.emplace(CircuitEditorHookRecords());
    EditorTest::SetUp();
  }
  void TearDown() override {
    EditorTest::TearDown();
    records_.reset();
  }

 private:
  std::optional<hook_checks::HookRecordsAtDefaults> records_;
};

TEST_F(CircuitEditorStartup, LeavesNoHookEmptyThatIsNotOptional) {
  EXPECT_EQ(EmptyHooks(CircuitEditorHookRecords()), std::vector<std::string>{});
}

TEST_F(CircuitEditorStartup, ReplacesNoTestSeam) {
  EXPECT_EQ(ReplacedTestSeams(CircuitEditorHookRecords()), std::vector<std::string>{});
}

TEST_F(CircuitEditorStartup, PutsTheChainsEntriesInTheirOrder) {
  EXPECT_EQ(gSheetDisposals.Names(), (std::vector<std::string>{"text being typed", "tools", "clipboard", "undo"}));
  EXPECT_EQ(gSheetRecordFrees.Names(), (std::vector<std::string>{"find", "undo"}));
  EXPECT_EQ(gProjectSheetWindowClosings.Names(), (std::vector<std::string>{"editing", "undo"}));
  EXPECT_EQ(gMenuStateParts.Names(), (std::vector<std::string>{"project", "packaging"}));
}

// Who answers a menu command first: each group's handlers, front first, as
// the rooms' install order leaves them; the editor's own handler of a group
// is its last.
TEST_F(CircuitEditorStartup, PutsEachMenuGroupsHandlersInTheirOrder) {
  using Names = std::vector<std::string>;
  const std::map<uint16_t, Names> expected{
      {200, {"symbol editor", "file menu"}},
      {300, {"symbol editor", "replace selection", "edit menu"}},
      {400, {"project", "not available yet"}},
      {500, {"text menu"}},
      {600, {"layout menu"}},
      {700, {"grid menu"}},
      {800, {"packaging", "utilities", "find", "not available yet"}},
      {900, {"window menu"}},
      {1200, {"help menu"}},
      {1300, {"libs menu"}},
      {1400, {"libs menu"}},
      {1500, {"library symbols"}},
  };
  EXPECT_EQ(SchematicMenuGroupChainNames(), expected);
}

TEST_F(CircuitEditorStartup, HandsTheRoomsBelowWhatTheRoomsAboveOffer) {
  EXPECT_NE(SheetWindowHandlersInUse().content, nullptr);
  EXPECT_NE(SheetWindowHandlersInUse().palette, nullptr);
  EXPECT_NE(SheetWindowHandlersInUse().toolStrip, nullptr);
  EXPECT_NE(SheetUndoKeepingInUse(), nullptr);
  EXPECT_NE(FindPartsInUse(), nullptr);
  EXPECT_NE(ProjectWindowActionsInUse(), nullptr);
  EXPECT_TRUE(TextsBeingTypedHanded());
  EXPECT_TRUE(SheetPageInfoHanded());
  EXPECT_NE(PaletteSymbolEditingInUse(), nullptr);
  // Without it the project palette's previous and next sheet buttons only beep.
  EXPECT_TRUE(PaletteProjectSheetsHanded());
  EXPECT_TRUE(TextSaveQuestionHanded());
}

}  // namespace
