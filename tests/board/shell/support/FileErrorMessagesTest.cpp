// Errors about the shell's own files reach the person in words: each row
// makes one write or close fail; a message names the file, and none shows a
// bare error code.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "board/shell/settings/Preferences.h"
#include "board/shell/support/SessionLog.h"
#include "platform/core/Files.h"
#include "platform/testing/Testing.h"
#include "tests/board/support/AppShellSupport.h"

namespace {

using ShellFileMessages = AppShellTest;

// A log target whose file reference no longer names an open file, as one
// whose handle was closed under it.
SessionLogTarget LostLogTarget(const std::string& path) {
  SessionLogTarget target{};
  target.enabled = 1;
  target.open = 1;
  target.file = 4000;
  FSMakeFSSpecFromPath(path, &target.spec);
  return target;
}

TEST_F(ShellFileMessages, EachFailedWriteOrCloseNamesItsFileInWords) {
  LoadPreferences();
  FSSpec prefs{};
  PreferencesFilePath(&prefs);
  const std::string logPath = scratch_.File("Board_Log.txt");
  struct Row {
    const char* what;
    std::string path;
    std::function<void()> fail;
  } rows[] = {
      {"preferences written on a full disk", FSSpecPath(prefs),
       [] {
         MarkPreferencesDirty(kPrefsDefaultsBit);
         testing_platform::FailingWrites failing(0, true);
         WritePreferenceRecords();
       }},
      {"a log closed", logPath,
       [&] {
         SessionLogTarget target = LostLogTarget(logPath);
         CloseLogTarget(&target);
       }},
      {"a disabled log closed by the next message", logPath,
       [&] {
         SessionLogTarget target = LostLogTarget(logPath);
         target.enabled = 0;
         WriteLogEntryTo(&target, "after", nullptr, 0644);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const size_t before = presenter_.Messages().size();
    row.fail();
    // (A full disk also keeps the session log from taking the message: that
    // is told about the log's own file.)
    bool named = false;
    for (size_t i = before; i < presenter_.Messages().size(); ++i) {
      const std::string& text = presenter_.Messages()[i].request.text;
      named = named || text.find("\"" + row.path + "\" could not be") != std::string::npos;
      EXPECT_EQ(text.find("error code"), std::string::npos) << text;
    }
    EXPECT_TRUE(named) << "no message names " << row.path;
  }
}

}  // namespace
