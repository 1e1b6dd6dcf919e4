// The File menu reaches the readers of the older generations: a file without
// a file tag chosen with Open, and a first-generation file with Import Ply-1,
// each opens in a design window of its own.
#include <gtest/gtest.h>

#include "board/database/files/FirstGenImport.h"
#include "board/shell/app/AppStartup.h"
#include "tests/board/support/AppShellSupport.h"
#include "tests/board/database/files/OlderDesignWriter.h"

namespace {

class ImportMenuTest : public AppShellTest {
 protected:
  void SetUp() override {
    AppShellTest::SetUp();
    InstallBoardFileOpeners();
  }
};

std::string EmptyFirstGenFile() {
  FirstGenHeader header{};
  header.version = kFirstGenTextsVersion;
  return std::string(reinterpret_cast<const char*>(&header), sizeof header);
}

}  // namespace

TEST_F(ImportMenuTest, PlyOneImportOpensAWindowWithTheDefaultNames) {
  Write("old board.PLY", EmptyFirstGenFile());
  testing_platform::ScriptedFiles files(&presenter_);
  files.OpenFile(scratch_.File("old board.PLY"));
  DoMenuCommandId(nullptr, 2263);
  EXPECT_TRUE(files.Clean()) << files.Report();
  ASSERT_EQ(DesignWindows().size(), 1u);
  ASSERT_NE(gCurrentDesign, nullptr);
  EXPECT_EQ(gCurrentDesign->window, DesignWindows()[0]);
  Str255 label;
  GetNameEntryPString(gCurrentDesign->dataLayerNames[0], gCurrentDesign->labelPool, label);
  EXPECT_GT(label[0], 0) << "the default layer names are given as File > New gives them";
}

TEST_F(ImportMenuTest, OpenReadsAFileOfTheOlderGenerationIntoAWindow) {
  DesignRecord* g = BuildDesign();
  Write("older.QBD", older_design::Write(g));
  DisposeDesign(g);
  testing_platform::ScriptedFiles files(&presenter_);
  files.OpenFile(scratch_.File("older.QBD"));
  DoMenuCommandId(nullptr, 2202);
  EXPECT_TRUE(files.Clean()) << files.Report();
  ASSERT_EQ(DesignWindows().size(), 1u);
  ASSERT_NE(gCurrentDesign, nullptr);
  EXPECT_NE(gCurrentDesign->objectListHead, 0u);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}
