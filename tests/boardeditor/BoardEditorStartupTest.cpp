// The board editor's real start-up (the shell's start callback with the
// program's install, InstallBoardEditorHooks) fills every hook of the records
// of the libraries it is built from that is not optional: a hook only tests
// set would be a feature the person cannot reach. It leaves every test seam
// at the library's own work, and puts the entries of the named chains in
// their order.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/shell/app/AppStartup.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "boardeditor/BoardEditorHooks.h"
#include "platform/core/HookRecords.h"
#include "platform/testing/ScriptedPresenter.h"
#include "tests/board/support/BoardScriptFixture.h"
#include "tests/support/HookRecordChecks.h"

namespace {

// "record.member" of each optional member of the record that still holds
// what the defaults hold: members with a default the program did not replace.
std::vector<std::string> HooksAtDefault(const HookRecordInfo& info) {
  std::vector<std::string> kept;
  for (size_t i = 0; i < info.count; ++i) {
    const HookMember& m = info.members[i];
    if (!m.optional || m.testSeam) continue;
    if (std::memcmp(static_cast<const char*>(info.record) + m.offset,
                    static_cast<const char*>(info.defaults) + m.offset, sizeof(void (*)())) == 0)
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
  // Every record at its defaults for the start-up, and put back as it was
  // once the program has quit.
  std::optional<hook_checks::HookRecordsAtDefaults> records_;
};

TEST_F(BoardEditorStartup, LeavesNoHookEmptyThatIsNotOptional) {
  records_.emplace(BoardEditorHookRecords());
  gBoardShellHooks.programStart = InstallBoardEditorHooks;  // as the program's main sets it
  AppEarlyInit();
  ASSERT_TRUE(AppStartCallback());
  EXPECT_EQ(EmptyHooks(BoardEditorHookRecords()), std::vector<std::string>{});
  EXPECT_EQ(ReplacedTestSeams(BoardEditorHookRecords()), std::vector<std::string>{});
  // The editing code's defaults the board editor keeps, each because it is the
  // whole work there.
  EXPECT_EQ(HooksAtDefault(BoardEditingHookRecord()), std::vector<std::string>{});
  // The footprint code's tools take a click in the design area before the
  // editing code's own; each of the two other windows keeps its texts.
  EXPECT_EQ(gDesignContentClicks.Names(), std::vector<std::string>{"footprint tools"});
  EXPECT_EQ(gTextOwners.Names(), (std::vector<std::string>{"footprint editor", "internal footprint"}));
}

// Who answers a menu command first: each group's handlers, front first, as
// the install order of the board editor's libraries leaves them. The value
// menus, the nets menu and the footprint editor's last word take every
// command of their groups, so they sit behind the handlers already there.
TEST_F(BoardEditorStartup, PutsEachMenuGroupsHandlersInTheirOrder) {
  for (const auto& [group, names] : MenuGroupChainNames()) SetMenuGroupHandler(group, nullptr);
  records_.emplace(BoardEditorHookRecords());
  gBoardShellHooks.programStart = InstallBoardEditorHooks;
  AppEarlyInit();
  ASSERT_TRUE(AppStartCallback());
  using Names = std::vector<std::string>;
  const Names values{"footprint values"};
  const std::map<uint16_t, Names> expected{
      {2200, {"design settings", "file menu"}},
      {2300,
       {"dialogs", "footprint editor info", "replace footprint", "merge objects", "edit menu", "editor not available"}},
      {2400, {"dialogs", "text menu", "text menu rest", "editor not available"}},
      {2500,
       {"dialogs", "footprint editor layout", "drill table", "layout menu", "visible layers", "layout menu rest",
        "editor not available"}},
      {2600, {"dialogs", "art tools"}},
      {2700, {"scale menu", "editor not available"}},
      {2800, values},
      {2900, values},
      {3000, values},
      {3100, values},
      {3200, values},
      {3300, values},
      {3400, {"dialogs", "footprint values"}},
      {3700, {"dialogs", "resequence", "find and sort", "footprint editor info"}},
      {3800, values},
      {5000, values},
      {5100, values},
      {5300, values},
      {5400, values},
      {5500, values},
      {5600, values},
      {5800, {"reconnect nets", "find", "nets menu"}},
      {6000, {"dialogs", "footprint values"}},
  };
  EXPECT_EQ(MenuGroupChainNames(), expected);
}

}  // namespace
