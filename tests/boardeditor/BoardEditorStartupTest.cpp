// The board editor's real start-up (the shell's start callback with the
// program's install, InstallBoardEditorHooks) fills every hook of the records
// of the libraries it is built from that is not optional: a hook only tests
// set would be a feature the person cannot reach.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/outputs/hooks/OutputHooks.h"
#include "board/routing/hooks/RoutingHooks.h"
#include "board/shell/app/AppStartup.h"
#include "boardeditor/BoardEditorHooks.h"
#include "platform/core/HookRecords.h"
#include "platform/testing/ScriptedPresenter.h"
#include "tests/board/support/BoardScriptFixture.h"
#include "board/shell/hooks/BoardShellHooks.h"
// The design database's and the footprint libraries' records.
#include "board/database/hooks/DatabaseHooks.h"
#include "board/footprints/creation/ToolObjects.h"
#include "board/footprints/editor/FootprintEditorRecord.h"
#include "board/footprints/editor/FootprintPalette.h"
#include "board/footprints/hooks/FootprintHooks.h"
#include "board/shell/menus/FileMenu.h"

namespace {

// The records the board editor fills.
std::vector<HookRecordInfo> BoardEditorHookRecords() {
  std::vector<HookRecordInfo> records{BoardShellHookRecord(), OutputHookRecord(), RoutingHookRecord()};
  // The design database's and the footprint libraries' records.
  for (const HookRecordInfo& r : {DatabaseHookRecord(), FootprintHookRecord(), FootprintEditorHookRecord(),
                                  EditorCreationHookRecord(), FootprintEditorFileHookRecord(),
                                  FootprintPaletteServiceRecord()})
    records.push_back(r);
  return records;
}

class BoardEditorStartup : public board_script::BoardEditorRunTest {
 protected:
  void TearDown() override {
    QuitBoardEditor(true);
    gBoardShellHooks.programStart = nullptr;
    BoardEditorRunTest::TearDown();
  }
  testing_platform::ScriptedPresenter presenter_;
};

TEST_F(BoardEditorStartup, LeavesNoHookEmptyThatIsNotOptional) {
  BoardShellHooks shell{};
  shell.programStart = InstallBoardEditorHooks;  // as the program's main sets it
  gBoardShellHooks = shell;
  gOutputHooks = OutputHooks{};
  gRoutingHooks = RoutingHooks{};
  // The design database's and the footprint libraries' records, as they start.
  gDatabaseHooks = DatabaseHooks{};
  gFootprintHooks = FootprintHooks{};
  gFootprintEditorHooks = FootprintEditorHooks{};
  gEditorCreationHooks = EditorCreationHooks{};
  gFootprintEditorFileHooks = FootprintEditorFileHooks{};
  gFootprintPaletteServices = FootprintPaletteServices{};
  AppEarlyInit();
  ASSERT_TRUE(AppStartCallback());
  EXPECT_EQ(EmptyHooks(BoardEditorHookRecords()), std::vector<std::string>{});
}

}  // namespace
