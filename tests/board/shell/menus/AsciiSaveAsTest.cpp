// Writing the open design as an ASCII database (File > Export > ASCII, and
// Save As with Ctrl held) first asks for the format and the detail level:
// Cancel writes nothing, the level chosen is what the writer receives and is
// offered again the next time.
#include <gtest/gtest.h>

#include <filesystem>

#include "board/database/ascii/AsciiDatabase.h"
#include "board/shell/app/AppStartup.h"
#include "board/shell/dialogs/AsciiExportDialog.h"
#include "board/shell/menus/FileMenu.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "tests/board/support/AppShellSupport.h"
#include "tests/support/QtKeyboard.h"

namespace {

using testing_platform::ReadWholeFile;
using testing_platform::ScriptedFiles;

class AsciiSaveAs : public AppShellTest {
 protected:
  void SetUp() override {
    AppShellTest::SetUp();
    gAsciiDetailLevel = kAsciiMinimum;
    gAsciiExportFormat = 0;
    testing_platform::WriteWholeFile(scratch_.File("board.ASC"),
                                     ReadWholeFile(testing_platform::FixturePath("ascii/full.ASC")));
    ScriptedFiles files(&presenter_);
    files.OpenFile(scratch_.File("board.ASC"));
    DoMenuCommandId(nullptr, 2202);
    ASSERT_TRUE(files.Clean()) << files.Report();
    ASSERT_NE(gCurrentDesign, nullptr);
  }
  void TearDown() override {
    UserKeyState(kVKControl, false);
    AppShellTest::TearDown();
  }
  // Runs the command (with Ctrl held for Save As) with the dialog answers queued.
  void Issue(uint16_t command) {
    if (command == 2206) UserKeyState(kVKControl, true);
    DoMenuCommandId(nullptr, command);
    UserKeyState(kVKControl, false);
  }
};

// The two ways to write ASCII.
class AsciiSaveAsCommands : public AsciiSaveAs, public ::testing::WithParamInterface<uint16_t> {};

TEST_P(AsciiSaveAsCommands, CancelInTheOptionsWritesNothingAndAsksNoName) {
  presenter_.ExpectDialog(kAsciiExportDialogId).PickRow(kAsciiExportDetailList, 2).Hit(2);
  ScriptedFiles files(&presenter_);
  Issue(GetParam());
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_TRUE(files.FileDialogs().empty()) << "no file dialog after Cancel";
  EXPECT_EQ(gAsciiDetailLevel, kAsciiMinimum) << "Cancel keeps the level";
  EXPECT_FALSE(std::filesystem::exists(scratch_.File("out.ASC")));
}

TEST_P(AsciiSaveAsCommands, TheChosenLevelIsWrittenAndOfferedAgain) {
  struct Case {
    int32_t row;
    int16_t level;
    const char* file;
  };
  const Case cases[] = {
      {2, kAsciiRobust, "robust.ASC"}, {0, kAsciiMinimum, "minimum.ASC"}, {1, kAsciiStandard, "standard.ASC"}};
  int32_t offered = 0;  // "Minimum" before any choice
  for (const Case& c : cases) {
    presenter_.ExpectDialog(kAsciiExportDialogId)
        .Inspect([offered](DialogRef d) {
          EXPECT_EQ(NextSelectedDialogListRow(d, kAsciiExportDetailList, 0), offered);
          EXPECT_EQ(CountDialogListRows(d, kAsciiExportDetailList), 3);
          EXPECT_EQ(GetDialogListRowText(d, kAsciiExportDetailList, 2), "Robust");
        })
        .PickRow(kAsciiExportDetailList, c.row)
        .Hit(1);
    ScriptedFiles files(&presenter_);
    files.SaveFile(scratch_.File(c.file)).ExpectName("board.ASC");
    Issue(GetParam());
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    EXPECT_TRUE(files.Clean()) << files.Report();
    EXPECT_EQ(gAsciiDetailLevel, c.level) << c.file;
    offered = c.row;
  }
  const auto robust = std::filesystem::file_size(scratch_.File("robust.ASC"));
  const auto minimum = std::filesystem::file_size(scratch_.File("minimum.ASC"));
  EXPECT_GT(robust, minimum) << "Robust writes what the smaller levels leave out";
  EXPECT_EQ(ReadWholeFile(scratch_.File("standard.ASC")), ReadWholeFile(scratch_.File("minimum.ASC")));
}

INSTANTIATE_TEST_SUITE_P(ExportAndSaveAs, AsciiSaveAsCommands, ::testing::Values(2245, 2206));

// Ctrl let go while a shortcut's dialog was up, where the view never heard
// of it: File > Save PCB File As... chosen from the menu afterwards asks for
// the design's own file, not the ASCII database's options and name.
class SaveAsAfterCtrlLetGoBehindADialog : public AsciiSaveAs,
                                          public ::testing::WithParamInterface<qt_keyboard::StrayRelease> {};

TEST_P(SaveAsAfterCtrlLetGoBehindADialog, AsksForTheDesignsFile) {
  EXPECT_TRUE(qt_keyboard::LetGoOfCtrlBehindAModalBoxInTheView(GetParam()));
  ScriptedFiles files(&presenter_);
  files.CancelFileDialog().ExpectKind(kSaveFileDialog).ExpectFilters({"Lamina Files"});
  AdjustMenuBar(false);
  MenuRef menu = nullptr;
  int16_t item = 0;
  for (MenuRef m : GetMenuBarMenus())
    if ((item = FindMenuItemByCommand(m, 2206, &menu)) != 0) break;
  ASSERT_NE(item, 0) << "File > Save PCB File As...";
  EXPECT_TRUE(ChooseMenuItem(GetMenuID(menu), item, 0));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_TRUE(files.Clean()) << files.Report();
}

INSTANTIATE_TEST_SUITE_P(StrayRelease, SaveAsAfterCtrlLetGoBehindADialog,
                         ::testing::Values(qt_keyboard::StrayRelease::kToTheBlockedWindow,
                                           qt_keyboard::StrayRelease::kToTheModalBox));

}  // namespace
