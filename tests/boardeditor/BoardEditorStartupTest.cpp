// The board editor's real start-up (the shell's start callback with the
// program's install, InstallBoardEditorHooks) fills every hook of the records
// of the libraries it is built from that is not optional: a hook only tests
// set would be a feature the person cannot reach.
#include <gtest/gtest.h>

#include <cstring>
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
// The board editing code's records.
#include "board/editing/hooks/BoardEditingHooks.h"
// The design database's and the footprint libraries' records.
#include "board/database/hooks/DatabaseHooks.h"
#include "board/footprints/hooks/FootprintHooks.h"

namespace {

// The records the board editor fills.
std::vector<HookRecordInfo> BoardEditorHookRecords() {
  return {BoardShellHookRecord(), OutputHookRecord(), RoutingHookRecord(),
          // The board editing code's.
          BoardEditingHookRecord(),
          // The design database's and the footprint libraries'.
          DatabaseHookRecord(), FootprintHookRecord()};
}

// "record.member" of each member of the record that still holds what the
// defaults hold: members with a default the program did not replace.
std::vector<std::string> HooksAtDefault(const HookRecordInfo& info, const void* defaults) {
  std::vector<std::string> kept;
  for (size_t i = 0; i < info.count; ++i) {
    const HookMember& m = info.members[i];
    if (!m.optional || m.testSeam) continue;
    if (std::memcmp(static_cast<const char*>(info.record) + m.offset, static_cast<const char*>(defaults) + m.offset,
                    sizeof(void (*)())) == 0)
      kept.push_back(std::string(info.name) + "." + m.name);
  }
  return kept;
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
  // The board editing code's records.
  gBoardEditingHooks = BoardEditingHooks{};
  // The design database's and the footprint libraries' records, as they start.
  gDatabaseHooks = DatabaseHooks{};
  gFootprintHooks = FootprintHooks{};
  AppEarlyInit();
  ASSERT_TRUE(AppStartCallback());
  EXPECT_EQ(EmptyHooks(BoardEditorHookRecords()), std::vector<std::string>{});
  // The editing code's defaults the board editor keeps, each because it is the
  // whole work there.
  const BoardEditingHooks defaults{};
  EXPECT_EQ(HooksAtDefault(BoardEditingHookRecord(), &defaults), std::vector<std::string>{});
}

}  // namespace
