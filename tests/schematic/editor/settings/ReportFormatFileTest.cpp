// The Select Format File dialog: a good format becomes the current one and
// is marked for the preferences; a cancelled dialog or a file with errors
// leaves the current format as it was.
#include <gtest/gtest.h>

#include <string>

#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/reports/ReportFormat.h"
#include "schematic/editor/settings/ReportFormatFile.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "tests/schematic/editor/EditorTestSupport.h"

namespace {

// Runs ChooseReportFormatFile against files written to the scratch folder, with files_ answering
// each file dialog as the test has scripted it. The outcome is read from the shared gReportFormat
// and gPrefsDirty. A good file is chosen first, so that the three attempts after it have a format
// to leave untouched.
class ReportFormatFileTest : public EditorTest {
 protected:
  std::string Format(const std::string& name, const std::string& text) {
    const std::string path = scratch_.File(name);
    testing_platform::WriteWholeFile(path, text);
    return path;
  }
  // The name is stored with its length in byte 0: for "Nets" that byte is 4 and the characters
  // stand in bytes 1 to 4.
  std::string CurrentName() const { return std::string(gReportFormat.name + 1, gReportFormat.name + 1 + gReportFormat.name[0]); }
};

TEST_F(ReportFormatFileTest, AChosenFormatBecomesCurrentAndOnlyAGoodOneReplacesIt) {
  const std::string nets = Format("Nets.FRM", "_NETLIST\n_FIRSTPIN\n{NETNAM}^TB{REFDES}.{PINNUM}^CR\n");
  files_.OpenFile(nets).ExpectPrompt("Select Format File");
  gPrefsDirty = 0;
  ChooseReportFormatFile();
  ASSERT_NE(gReportFormat.sections, 0u);
  EXPECT_EQ(CurrentName(), "Nets");
  EXPECT_EQ(gReportFormat.offered[kNetListReport], 1);
  EXPECT_NE(gPrefsDirty & kPrefsReportFormatBit, 0);
  std::string folder;
  GetDialogFolder(kReportFormatFolder, &folder, nullptr);
  EXPECT_EQ(folder, scratch_.Path());

  // Cleared once for the three attempts below, so the bit would show if one of them set it.
  gPrefsDirty = 0;
  files_.CancelFileDialog();
  ChooseReportFormatFile();
  files_.OpenFile(Format("Bad.FRM", "_PARTLIST\n_PART\n{NOPE}\n"));
  ChooseReportFormatFile();
  files_.OpenFile(Format("Empty.FRM", "_PARTLIST\n_PART\n\n"));
  ChooseReportFormatFile();
  EXPECT_EQ(CurrentName(), "Nets");
  EXPECT_EQ(gPrefsDirty & kPrefsReportFormatBit, 0);
  // The whole list is compared in order, so an extra message from the cancelled dialog would fail
  // here too.
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"There were 1 errors found in the format file",
                                                      "This file does not contain a valid report format!"}));
  EXPECT_TRUE(files_.Clean()) << files_.Report();
}

}  // namespace
