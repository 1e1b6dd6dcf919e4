// The File menu reaches the readers of the older generations: a file without
// a file tag chosen with Open, and a first-generation file with Import Ply-1,
// each opens in a design window of its own.
#include <gtest/gtest.h>

#include "board/database/files/FirstGenImport.h"
#include "board/shell/app/AppStartup.h"
#include "tests/board/database/files/OlderDesignWriter.h"
#include "tests/board/support/AppShellSupport.h"

namespace {

class ImportMenuTest : public AppShellTest {};

std::string EmptyFirstGenFile() {
  FirstGenHeader header{};
  header.version = kFirstGenTextsVersion;
  return std::string(reinterpret_cast<const char*>(&header), sizeof header);
}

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

// A file chosen with Open that is neither a design nor an ASCII board
// database says what it is instead of a version or an error number: an ASCII
// board whose header was damaged, cut before it, empty, or in UTF-16.
TEST_F(ImportMenuTest, OpenTellsWhatIsWrongWithAFileThatIsNoBoard) {
  const std::string full = testing_platform::ReadWholeFile(testing_platform::FixturePath("ascii/full.ASC"));
  const std::string notAscii =
      "It holds text but is not an ASCII board database, which begins with "
      "\"*QUORL_LAMINA_LAYOUT\".";
  struct Row {
    const char* shows;
    std::string bytes;
    std::string told;
  } rows[] = {
      {"a header with a wrong letter", "*QUORL_LAMINA_LAYOX" + full.substr(20), notAscii},
      {"cut inside the header", "*QUORL_LAMINA", notAscii},
      {"empty", "", "It is empty."},
      {"UTF-16", std::string("\xff\xfe*\0Q\0U\0O\0", 10),
       "It holds UTF-16 text; an ASCII board database is written in single bytes."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shows);
    Write("board.ASC", row.bytes);
    const size_t before = presenter_.Messages().size();
    testing_platform::ScriptedFiles files(&presenter_);
    files.OpenFile(scratch_.File("board.ASC"));
    DoMenuCommandId(nullptr, 2202);
    EXPECT_TRUE(files.Clean()) << files.Report();
    ASSERT_EQ(presenter_.Messages().size(), before + 1);
    EXPECT_EQ(presenter_.Messages().back().request.text, "\"board.ASC\" could not be opened. " + row.told);
    EXPECT_TRUE(DefaultHookAlerts().empty()) << DefaultHookAlerts().front();
    EXPECT_TRUE(DesignWindows().empty());
  }
}

}  // namespace
