// File > Export > Report...: the Select Report Type dialog over the current
// compiled format and the report of the front sheet written to the file the
// person names.
#include "schematic/editor/menus/ReportCommands.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "platform/core/Resources.h"
#include "platform/testing/ScriptedFiles.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Printing.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/records/SheetRecords.h"
#include "schematic/database/reports/ReportFormat.h"
#include "schematic/database/reports/ReportGenerator.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "tests/schematic/support/DesignSheets.h"
#include "tests/support/PdfTools.h"

namespace {

// The reports are made from two globals, gReportFormat and gCurrentSheet, which SetUp points at a
// small format and a sheet of two parts. Selection 0 is the format's net list and -1 its custom
// report "Everything"; the second argument of GenerateReport chooses printing over writing a file.
class ReportCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = ResourceProgram();
    SetResourceProgram("circuiteditor");
    // The net list writes the first pin of a net with the net's name and the other pins without
    // it. The custom report has two members, both net lists: one goes to the name chosen in the
    // dialog, the other to SECOND.NET. Its suffix ALL becomes the extension of the proposed name.
    testing_platform::WriteWholeFile(folder_.File("NETS.FRM"),
                                     "_NETLIST\n"
                                     "_FIRSTPIN\n"
                                     "{NETNAM}^TB{REFDES}^TB{PINNUM}^CR\n"
                                     "_PINS\n"
                                     "^TB{REFDES}^TB{PINNUM}^CR\n"
                                     "_WARNING\n"
                                     "!{WARNING}^CR\n"
                                     "_COMBO\n"
                                     "Everything\n"
                                     "_NETLIST\n"
                                     "{REPORTNAME}\n"
                                     "_NETLIST\n"
                                     "SECOND.NET\n"
                                     "_SUFFIX\n"
                                     "ALL\n"
                                     "_ENDCOMBO\n");
    FSSpec spec{};
    ASSERT_EQ(FSMakeFSSpecFromPath(folder_.File("NETS.FRM"), &spec), noErr);
    ASSERT_EQ(LoadReportFormat(&spec, &gReportFormat), noErr);
    SheetComponent* r1 = sheet_.Part("R1", "RES", {1, 2});
    SheetComponent* r2 = sheet_.Part("R2", "RES", {1, 2});
    sheet_.Net("A", {{r1, 1}, {r2, 2}});
    // Net B has a single pin on purpose: it yields the one warning that the tests count.
    sheet_.Net("B", {{r1, 2}});
    // Only the name matters here, since the sheet is already in memory. The proposed file names
    // and the printed footer are derived from it.
    ASSERT_EQ(FSMakeFSSpec(folder_.Path(), "design.scm", &sheet_.sheet->fileSpec), noErr);
    gCurrentSheet = sheet_.sheet;
  }
  void TearDown() override {
    DisposeReportFormat(&gReportFormat);
    sheet_.Dispose();
    SetResourceProgram(previous_);
  }

  std::string previous_;
  testing_platform::ScratchFolder folder_;
  testing_platform::ScriptedPresenter presenter_;
  testing_platform::ScriptedFiles files_{&presenter_};
  design_test::DesignSheet sheet_;
};

TEST_F(ReportCommandsTest, TheDialogListsTheOfferedKindsThenTheCustomReports) {
  const std::vector<ReportTypeRow> rows = ReportTypeRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "Net List");
  EXPECT_EQ(rows[0].selection, 0);
  EXPECT_EQ(rows[1].name, "Everything");
  // Custom reports are numbered downwards from -1, which keeps them apart from the offered kinds
  // at 0 and above.
  EXPECT_EQ(rows[1].selection, -1);

  // Item 1 accepts the dialog and is disabled until a row is picked. Rows count from 0, so row 1
  // is "Everything" and the result is -1.
  presenter_.ExpectDialog(kSelectReportTypeDialogId).ExpectText(5, "NETS").ExpectEnabled(1, false).PickRow(4, 1).Hit(1);
  int16_t selection = 0;
  EXPECT_TRUE(SelectReportType(&selection));
  EXPECT_EQ(selection, -1);
  presenter_.ExpectDialog(kSelectReportTypeDialogId).Hit(2);
  EXPECT_FALSE(SelectReportType(&selection));
  // Cancelling overwrites the -1 left by the first dialog, so a caller cannot mistake an old
  // choice for a new one.
  EXPECT_EQ(selection, kNoReportSelected);
}

TEST_F(ReportCommandsTest, AReportIsWrittenUnderTheNameChosenWithItsWarningsTold) {
  files_.SaveFile(folder_.File("design.NET")).ExpectPrompt("Save report as:").ExpectName("design.NET");
  GenerateReport(0, false);
  // The dialog's one filter shows the text files of the report's extension.
  ASSERT_FALSE(files_.FileDialogs().empty());
  const std::vector<FileDialogFilter>& filters = files_.FileDialogs().back().request.filters;
  ASSERT_EQ(filters.size(), 1u);
  EXPECT_EQ(FileDialogNameFilter(filters[0]), "Text Files (*.NET)");
  // Net A takes the first-pin line for R1 and the other-pins line for R2. The warning about net B
  // stands before the line of that net.
  EXPECT_EQ(testing_platform::ReadWholeFile(folder_.File("design.NET")),
            "A\tR1\t1\r\n"
            "\tR2\t2\r\n"
            "!Net contains only one pin:  B\r\n"
            "B\tR1\t2\r\n");
  ASSERT_FALSE(presenter_.Messages().empty());
  EXPECT_EQ(presenter_.Messages().back().request.text, "The report contains 1 warning(s).");

  // A custom report proposes its suffix; a cancelled file dialog writes nothing.
  files_.CancelFileDialog().ExpectName("design.ALL");
  GenerateReport(-1, false);
  EXPECT_EQ(testing_platform::ReadWholeFile(folder_.File("design.ALL")), "");
  EXPECT_EQ(FileDialogNameFilter(files_.FileDialogs().back().request.filters.at(0)), "Text Files (*.ALL)");
}

// Printing a custom report prints each of its files as a document of its own;
// a printer that cannot be opened says so, where a cancel stays quiet.
TEST_F(ReportCommandsTest, EachMemberOfAPrintedCustomReportIsItsOwnDocument) {
  // Without the PDF tools the test fails rather than being skipped, so a machine that lacks them
  // cannot pass unnoticed.
  if (!pdf_tools::HaveAll()) GTEST_FAIL() << pdf_tools::kMissing;
  PrintChoice first, second;
  first.pdfPath = folder_.File("first.pdf");
  second.pdfPath = folder_.File("second.pdf");
  // One answer is queued for each member, in the order they print. Both members are net lists, so
  // R2 must turn up in both files.
  files_.ConfirmPrint(first);
  files_.ConfirmPrint(second);
  GenerateReport(-1, true);
  EXPECT_EQ(files_.PrintDialogs().size(), 2u);
  for (const std::string& pdf : {first.pdfPath, second.pdfPath}) {
    std::string report;
    ASSERT_TRUE(pdf_tools::Check(pdf, &report)) << report;
    EXPECT_NE(pdf_tools::Text(pdf).find("R2"), std::string::npos) << pdf;
  }
  EXPECT_EQ(testing_platform::ReadWholeFile(folder_.File("SECOND.NET")), "") << "printing writes no member file";

  // A cancelled print says nothing but the report's warnings, and prints no further member.
  size_t before = presenter_.Messages().size();
  files_.CancelPrint();
  GenerateReport(-1, true);
  ASSERT_EQ(presenter_.Messages().size(), before + 1);
  // Each of the two members meets the one-pin net B, which makes 1 + 1 = 2 warnings, even though
  // the cancel stopped the printing at the first.
  EXPECT_EQ(presenter_.Messages().back().request.text, "The report contains 2 warning(s).");
  // Two print dialogs came from the run above and one from this run: after the cancel the second
  // member does not ask again.
  EXPECT_EQ(files_.PrintDialogs().size(), 3u);

  before = presenter_.Messages().size();
  files_.ConfirmPrint(PrintChoice{});  // the PDF printer without a file to write
  EXPECT_FALSE(PrintReportText("line\r\n", "design.scm", "NETLIST"));
  ASSERT_EQ(presenter_.Messages().size(), before + 1);
  EXPECT_EQ(presenter_.Messages().back().request.text, SchematicErrorText(PrError()));
}

// A custom report that writes no file, or includes a text no earlier member
// kept, says so instead of ending as a success or in silence.
TEST_F(ReportCommandsTest, ACustomReportThatCannotBeMadeSaysWhy) {
  // The first format includes the text of member 3 where there is only one member. In the second,
  // the only member is named {INCLUDE1}, which keeps its text for later members instead of writing
  // it, so no file comes out.
  const struct {
    const char* format;
    std::string message;
  } cases[] = {
      {"_PARTLIST\n_PART\n{INCLUDE3}\n_COMBO\nLost\n_PARTLIST\n{REPORTNAME}\n_ENDCOMBO\n",
       "Error:  INCLUDE3 names no earlier report member."},
      {"_PARTLIST\n_PART\n{REFDES}\n_COMBO\nKept\n_PARTLIST\n{INCLUDE1}\n_ENDCOMBO\n", kNoOutputMessage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    testing_platform::WriteWholeFile(folder_.File("BAD.FRM"), c.format);
    FSSpec spec{};
    ASSERT_EQ(FSMakeFSSpecFromPath(folder_.File("BAD.FRM"), &spec), noErr);
    // The global still holds the format from SetUp or from the case before, which is released
    // before the next is loaded over it.
    DisposeReportFormat(&gReportFormat);
    ASSERT_EQ(LoadReportFormat(&spec, &gReportFormat), noErr);
    // Makes sure that the format did compile with a custom report, so that -1 below refers to one
    // and the message comes from running it.
    ASSERT_NE(gReportFormat.customReports, 0u);
    files_.SaveFile(folder_.File("design.RPT"));
    GenerateReport(-1, false);
    ASSERT_FALSE(presenter_.Messages().empty());
    EXPECT_EQ(presenter_.Messages().back().request.text, c.message);
    EXPECT_EQ(testing_platform::ReadWholeFile(folder_.File("design.RPT")), "");
  }
}

// INCLUDE asks for a text file and copies it into the report where it
// stands; with the question cancelled nothing is included.
TEST_F(ReportCommandsTest, IncludeAsksForTheFileItCopiesIntoTheReport) {
  testing_platform::WriteWholeFile(folder_.File("HEAD.FRM"),
                                   "_NETLIST\n_HEADER\nBEGIN^CR{INCLUDE}END^CR\n_FIRSTPIN\n{NETNAM}^CR\n");
  FSSpec spec{};
  ASSERT_EQ(FSMakeFSSpecFromPath(folder_.File("HEAD.FRM"), &spec), noErr);
  DisposeReportFormat(&gReportFormat);
  ASSERT_EQ(LoadReportFormat(&spec, &gReportFormat), noErr);
  testing_platform::WriteWholeFile(folder_.File("notes.txt"), "Made by hand\r\n");
  // The two cases differ only in the line between BEGIN and END. The format has no section for
  // further pins, so each net gives just its name, once.
  const struct {
    bool chosen;
    const char* report;
  } cases[] = {{true, "BEGIN\r\nMade by hand\r\nEND\r\nA\r\nB\r\n"}, {false, "BEGIN\r\nEND\r\nA\r\nB\r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    files_.SaveFile(folder_.File("design.NET"));
    // Both calls return the queued answer, so the same expectations can be set on a chosen file
    // and on a cancel. It is queued after the save answer because the report's own file is asked
    // for first.
    testing_platform::FileAnswer& include =
        c.chosen ? files_.OpenFile(folder_.File("notes.txt")) : files_.CancelFileDialog();
    include.ExpectPrompt("Select file to include").ExpectFilters({"Text Files", "All Files"});
    GenerateReport(0, false);
    EXPECT_EQ(testing_platform::ReadWholeFile(folder_.File("design.NET")), c.report);
  }
  EXPECT_TRUE(files_.Clean()) << files_.Report();
  // Net B still has one pin, but this format has no _WARNING section, and then no count of
  // warnings is told either.
  EXPECT_TRUE(presenter_.Messages().empty());
}

TEST_F(ReportCommandsTest, SelectFormatFillsTheListFromTheChosenFile) {
  DisposeReportFormat(&gReportFormat);
  EXPECT_TRUE(ReportTypeRows().empty());
  files_.OpenFile(folder_.File("NETS.FRM"));
  // The script follows one dialog through a change of format: it opens with none, item 3 asks for
  // the file, the name and the rows are then refreshed in place, and picking row 0 enables item 1.
  presenter_.ExpectDialog(kSelectReportTypeDialogId)
      .ExpectText(5, " none selected")
      .Hit(3)
      .ExpectText(5, "NETS")
      .PickRow(4, 0)
      .ExpectEnabled(1, true)
      .Hit(1);
  int16_t selection = kNoReportSelected;
  EXPECT_TRUE(SelectReportType(&selection));
  EXPECT_EQ(selection, 0);
}

TEST_F(ReportCommandsTest, APrintedReportIsItsLinesWithAFooterOnEveryPage) {
  if (!pdf_tools::HaveAll()) GTEST_FAIL() << pdf_tools::kMissing;
  PrintChoice choice;
  choice.pdfPath = folder_.File("report.pdf");
  files_.ConfirmPrint(choice);
  GenerateReport(0, true);
  std::string report;
  ASSERT_TRUE(pdf_tools::Check(choice.pdfPath, &report)) << report;
  EXPECT_EQ(pdf_tools::Pages(choice.pdfPath), 1);
  // The words of the page with every run of blanks (the laid-out tabs) as one.
  std::string text;
  // Leading blanks are dropped and each later run becomes one space, so "A\tR1\t1" is found as "A
  // R1 1" however wide the tabs were laid out. The cast is needed because isspace is undefined for
  // negative char values.
  for (char c : pdf_tools::Text(choice.pdfPath))
    if (!std::isspace(static_cast<unsigned char>(c)) || (!text.empty() && text.back() != ' '))
      text += std::isspace(static_cast<unsigned char>(c)) ? ' ' : c;
  for (const char* line : {"A R1 1", "R2 2", "!Net contains only one pin: B", "B R1 2", "Quorl Dozuvevara",
                           "design.scm - NETLIST REPORT", "Page 1"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  EXPECT_EQ(testing_platform::ReadWholeFile(folder_.File("design.NET")), "") << "printing writes no report file";

  // A report longer than a page goes on over as many pages, each with its footer.
  std::string lines;
  for (int i = 1; i <= 150; ++i) lines += "line " + std::to_string(i) + "\r\n";
  choice.pdfPath = folder_.File("long.pdf");
  files_.ConfirmPrint(choice);
  ASSERT_TRUE(PrintReportText(lines, "design.scm", "PINLIST"));
  // The page count is read back from the PDF, as it depends on the layout. The last page has to
  // hold both the last line and its own number, which shows that no text was lost at the end.
  const int pages = pdf_tools::Pages(choice.pdfPath);
  EXPECT_GT(pages, 1);
  EXPECT_NE(pdf_tools::Text(choice.pdfPath, pages, pages).find("line 150"), std::string::npos);
  EXPECT_NE(pdf_tools::Text(choice.pdfPath, pages, pages).find("Page " + std::to_string(pages)), std::string::npos);
}

TEST_F(ReportCommandsTest, AProjectSheetAsksForTheWholeProjectAndNamesTheReportAfterIt) {
  FSSpec project{};
  ASSERT_EQ(FSMakeFSSpec(folder_.Path(), "whole.SPR", &project), noErr);
  SetUpProjectState(project);
  int32_t s = 0;
  ASSERT_EQ(AddSheetToProject(&sheet_.sheet->fileSpec, sheet_.sheet, &s), noErr);
  // Answering with item 1 chooses the combined report, and the proposed name then comes from
  // whole.SPR instead of design.scm.
  presenter_.ExpectDialog(kConfirmationDialogId).ExpectText(3, "Generate combined report of entire project?").Hit(1);
  files_.SaveFile(folder_.File("whole.NET")).ExpectName("whole.NET").ExpectFolder(folder_.Path());
  GenerateReport(0, false);
  // The first line is 8 characters long, so 10 reach just into the second: enough to show that the
  // sheet's nets are in the project's report.
  EXPECT_EQ(testing_platform::ReadWholeFile(folder_.File("whole.NET")).substr(0, 10), "A\tR1\t1\r\n\tR");
  CloseProjectState();  // the project's sheet goes with it
  // TearDown still calls sheet_.Dispose(), which must not release the record again now that
  // closing the project has done so.
  sheet_.sheet = nullptr;
  gCurrentSheet = nullptr;
}

}  // namespace
