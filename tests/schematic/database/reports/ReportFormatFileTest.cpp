// The Select Format File dialog: a good format becomes the current one and
// is marked for the preferences; a cancelled dialog or a file with errors
// leaves the current format as it was; a file that is no format is not
// written into. Until a format was chosen, the dialog opens on the formats
// shipped in the folder "Formats" beside the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "platform/testing/ScriptedFiles.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/reports/ReportFormat.h"
#include "suite/settings/PreferencesFile.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

class ReportFormatFileTest : public ::testing::Test {
 protected:
  void TearDown() override {
    DisposeReportFormat(&gReportFormat);
    SetDialogFolder(kReportFormatDialogSlot, "", 1);
    gPrefsDirty = 0;
  }
  std::string Format(const std::string& name, const std::string& text) {
    const std::string path = scratch_.File(name);
    testing_platform::WriteWholeFile(path, text);
    return path;
  }
  std::string CurrentName() const {
    return std::string(gReportFormat.name + 1, gReportFormat.name + 1 + gReportFormat.name[0]);
  }

  testing_platform::ScratchFolder scratch_;
  testing_platform::ScriptedPresenter presenter_;
  testing_platform::ScriptedFiles files_{&presenter_};
};

TEST_F(ReportFormatFileTest, AChosenFormatBecomesCurrentAndOnlyAGoodOneReplacesIt) {
  RegisterReportFormatFileType();
  const std::string nets = Format("Nets.FRM", "_NETLIST\n_FIRSTPIN\n{NETNAM}^TB{REFDES}.{PINNUM}^CR\n");
  files_.OpenFile(nets).ExpectPrompt("Select Format File");
  gPrefsDirty = 0;
  ChooseReportFormatFile();
  ASSERT_NE(gReportFormat.sections, 0u);
  EXPECT_EQ(CurrentName(), "Nets");
  EXPECT_EQ(gReportFormat.offered[kNetListReport], 1);
  EXPECT_NE(gPrefsDirty & kReportFormatPrefsBit, 0);
  std::string folder;
  GetDialogFolder(kReportFormatDialogSlot, &folder, nullptr);
  EXPECT_EQ(folder, scratch_.Path());

  gPrefsDirty = 0;
  files_.CancelFileDialog();
  ChooseReportFormatFile();
  files_.OpenFile(Format("Bad.FRM", "_PARTLIST\n_PART\n{NOPE}\n"));
  ChooseReportFormatFile();
  files_.OpenFile(Format("Empty.FRM", "_PARTLIST\n_PART\n\n"));
  ChooseReportFormatFile();
  EXPECT_EQ(CurrentName(), "Nets");
  EXPECT_EQ(gPrefsDirty & kReportFormatPrefsBit, 0);
  std::vector<std::string> texts;
  for (const testing_platform::ShownMessage& m : presenter_.Messages()) texts.push_back(m.request.text);
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "There were 1 errors found in the format file \"Bad.FRM\". " + std::string(kErrorsAppendedTail),
                       "This file does not contain a valid report format!"}));
  EXPECT_TRUE(files_.Clean()) << files_.Report();
}

TEST_F(ReportFormatFileTest, TheFirstChoiceOpensOnTheFormatsShippedBesideTheProgram) {
  RegisterReportFormatFileType();
  ASSERT_EQ(MakeFolder(scratch_.File("Formats")), noErr);
  const std::string shipped = Format("Formats/Board.FRM", "_NETLIST\n_FIRSTPIN\n{NETNAM}^CR\n");
  testing_platform::FixedProgramFolder program(scratch_.Path());
  files_.OpenFile("Board.FRM").ExpectFolder(scratch_.File("Formats"));
  ChooseReportFormatFile();
  EXPECT_EQ(CurrentName(), "Board");

  // Once chosen, the folder of the last choice wins.
  const std::string own = Format("Own.FRM", "_NETLIST\n_FIRSTPIN\n{NETNAM}^CR\n");
  files_.OpenFile(own);
  ChooseReportFormatFile();
  files_.CancelFileDialog().ExpectFolder(scratch_.Path());
  ChooseReportFormatFile();
  EXPECT_EQ(CurrentName(), "Own");

  EXPECT_TRUE(files_.Clean()) << files_.Report();
}

// A symbol library chosen by mistake among all files is compiled, its errors
// shown, and it stays a library: nothing is written into it.
TEST_F(ReportFormatFileTest, AFileThatIsNoFormatChosenByMistakeIsNotWrittenInto) {
  const std::string path = scratch_.File("Parts.SLB");
  ASSERT_TRUE(sheet_fixture::WriteTestLibrary(path, {"NAND", "NOR"}));
  const std::string before = testing_platform::ReadWholeFile(path);
  files_.OpenFile(path).ExpectPrompt("Select Format File");
  ChooseReportFormatFile();
  EXPECT_EQ(testing_platform::ReadWholeFile(path), before);
  EXPECT_EQ(sheet_fixture::LibraryEntryNames(path), (std::vector<std::string>{"NAND", "NOR"}));
  EXPECT_EQ(gReportFormat.sections, 0u);
  ASSERT_FALSE(presenter_.Messages().empty());
  const std::string& shown = presenter_.Messages()[0].request.text;
  EXPECT_NE(shown.find(" errors found in the format file \"Parts.SLB\". They were not written into it, as its "
                       "name does not end in .FRM:\n<<<<ERROR: "),
            std::string::npos)
      << shown;
  EXPECT_TRUE(files_.Clean()) << files_.Report();
}

}  // namespace
