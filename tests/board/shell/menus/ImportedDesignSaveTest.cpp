// A design read from an ASCII database, an older format or a first-generation
// file has no file of its own until it is saved: nothing is written beside the
// source until the person chooses a name, the first Save asks and proposes the
// source's name with ".QBD" in its folder, and the design's log follows the
// file it has (after Save As too).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "board/database/files/FirstGenImport.h"
#include "board/shell/app/AppStartup.h"
#include "board/shell/menus/FileMenu.h"
#include "board/shell/support/SessionLog.h"
#include "tests/board/database/files/OlderDesignWriter.h"
#include "tests/board/support/AppShellSupport.h"

namespace {

using testing_platform::ReadWholeFile;
using testing_platform::ScriptedFiles;

class ImportedDesignSave : public AppShellTest {
 protected:
  void SetUp() override {
    AppShellTest::SetUp();
    source_ = scratch_.File("sources");
    ASSERT_EQ(MakeFolder(source_), noErr);
  }
  // The names in the source folder.
  std::set<std::string> SourceFolder() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(source_)) names.insert(e.path().filename().string());
    return names;
  }
  void Open(const std::string& name) {
    ScriptedFiles files(&presenter_);
    files.OpenFile(source_ + "/" + name);
    DoMenuCommandId(nullptr, 2202);
    EXPECT_TRUE(files.Clean()) << files.Report();
  }
  std::string source_;
};

TEST_F(ImportedDesignSave, AnAsciiDesignIsSavedOnlyWhereThePersonChoosesAndItsLogFollows) {
  testing_platform::WriteWholeFile(source_ + "/board.ASC",
                                   ReadWholeFile(testing_platform::FixturePath("ascii/full.ASC")));
  Open("board.ASC");
  DesignRecord* design = gCurrentDesign;
  ASSERT_NE(design, nullptr);
  EXPECT_TRUE(IsEmptyFileSpec(design->fileSpec));
  EXPECT_EQ(GetWTitle(static_cast<WindowRef>(design->window)), "board");
  WriteLogEntry("before the first save", false);
  EXPECT_EQ(SourceFolder(), std::set<std::string>{"board.ASC"});  // nothing written beside it

  // Save asks, proposing the source's name with ".QBD"; Cancel writes nothing.
  {
    ScriptedFiles files(&presenter_);
    files.CancelFileDialog().ExpectName("board.QBD").ExpectFolder(source_);
    EXPECT_EQ(DoMenuCommandId(nullptr, 2205), 1);
    EXPECT_TRUE(files.Clean()) << files.Report();
  }
  EXPECT_EQ(SourceFolder(), std::set<std::string>{"board.ASC"});
  EXPECT_TRUE(IsEmptyFileSpec(design->fileSpec));

  {
    ScriptedFiles files(&presenter_);
    files.SaveFile(source_ + "/board.QBD").ExpectName("board.QBD").ExpectFolder(source_);
    EXPECT_EQ(DoMenuCommandId(nullptr, 2205), 1);
    EXPECT_TRUE(files.Clean()) << files.Report();
  }
  EXPECT_EQ(FSSpecPath(design->fileSpec), source_ + "/board.QBD");
  WriteLogEntry("after the first save", false);
  EXPECT_EQ(SourceFolder(), (std::set<std::string>{"board.ASC", "board.QBD", "board_Log.txt"}));
  EXPECT_NE(ReadWholeFile(source_ + "/board_Log.txt").find("after the first save"), std::string::npos);
  EXPECT_EQ(ReadWholeFile(source_ + "/board_Log.txt").find("before the first save"), std::string::npos);

  // Save As to another name: the log goes on beside the new file.
  {
    ScriptedFiles files(&presenter_);
    files.SaveFile(source_ + "/renamed.QBD").ExpectName("board.QBD");
    EXPECT_EQ(DoMenuCommandId(nullptr, 2206), 1);
    EXPECT_TRUE(files.Clean()) << files.Report();
  }
  WriteLogEntry("after save as", false);
  EXPECT_NE(ReadWholeFile(source_ + "/renamed_Log.txt").find("after save as"), std::string::npos);
  EXPECT_EQ(ReadWholeFile(source_ + "/board_Log.txt").find("after save as"), std::string::npos);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(ImportedDesignSave, OlderAndFirstGenerationDesignsProposeTheirNameWithQbd) {
  DesignRecord* built = BuildDesign();
  testing_platform::WriteWholeFile(source_ + "/older.v1", older_design::Write(built));
  DisposeDesign(built);
  Open("older.v1");
  ASSERT_NE(gCurrentDesign, nullptr);
  EXPECT_TRUE(IsEmptyFileSpec(gCurrentDesign->fileSpec));
  {
    ScriptedFiles files(&presenter_);
    files.CancelFileDialog().ExpectName("older.QBD").ExpectFolder(source_);
    EXPECT_EQ(DoMenuCommandId(nullptr, 2206), 1);
    EXPECT_TRUE(files.Clean()) << files.Report();
  }

  FirstGenHeader header{};
  header.version = kFirstGenTextsVersion;
  testing_platform::WriteWholeFile(source_ + "/ply board.PLY",
                                   std::string(reinterpret_cast<const char*>(&header), sizeof header));
  {
    ScriptedFiles files(&presenter_);
    files.OpenFile(source_ + "/ply board.PLY");
    files.CancelFileDialog().ExpectName("ply board.QBD").ExpectFolder(source_);
    DoMenuCommandId(nullptr, 2263);
    ASSERT_NE(gCurrentDesign, nullptr);
    EXPECT_TRUE(IsEmptyFileSpec(gCurrentDesign->fileSpec));
    EXPECT_EQ(DoMenuCommandId(nullptr, 2206), 1);
    EXPECT_TRUE(files.Clean()) << files.Report();
  }
  EXPECT_EQ(SourceFolder(), (std::set<std::string>{"older.v1", "ply board.PLY"}));
}

}  // namespace
