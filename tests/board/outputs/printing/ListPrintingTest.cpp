// Printing the parts list and the net list to PDF, read back with qpdf and
// pdftotext: the title line, the column captions, the page breaks, the pin
// names and their stand-ins, and the copies against the page range.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "board/outputs/printing/ListPrinting.h"
#include "board/outputs/printing/PrintCommands.h"
#include "board/outputs/reports/ReportExport.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/menus/ExtractCadTextCommand.h"
#include "platform/testing/ScriptedFiles.h"
#include "platform/testing/Testing.h"
#include "tests/board/outputs/tooling/ToolingTestSupport.h"
#include "tests/support/PdfTools.h"

namespace {

// Prints the parts list, the net list and the drill list to PDF files and checks the text read
// back from them. Print handles the first two: it queues the answer to the print dialog, runs the
// report on gCurrentDesign and checks the resulting PDF, so a design must be open before it is
// called. The drill list is started from the CAD text dialog instead, through a global hook that
// its tests set and clear themselves. Items pulls the row numbers out of a page's text, which lets
// the tests check both the rows on a page and the numbering across pages.
class ListPrintTest : public PrintingTest {
 protected:
  std::string Print(int16_t kind, PrintChoice choice = {}) {
    // Replaces any path in the caller's choice. Each call within a test writes to the same file,
    // so whatever is needed from one PDF must be read before the next Print.
    choice.pdfPath = scratch_.File("list.pdf");
    // Has to be queued before the report runs, as the print dialog is answered from it.
    files_->ConfirmPrint(choice);
    PrintTextReport(gCurrentDesign, kind, 0);
    std::string report;
    EXPECT_TRUE(pdf_tools::Check(choice.pdfPath, &report)) << report;
    return choice.pdfPath;
  }
  // The item numbers that begin the lines of a page's text.
  static std::vector<int> Items(const std::string& text) {
    std::vector<int> items;
    std::istringstream in(text);
    std::string line;
    // A row is a number at the start of a line with more text after it: "12  RES" gives 12, while
    // a caption line or a number standing alone gives nothing.
    const std::regex item(R"(^\s*(\d+)\s+\S)");
    std::smatch m;
    while (std::getline(in, line))
      if (std::regex_search(line, m, item)) items.push_back(std::stoi(m[1]));
    return items;
  }
};

TEST_F(ListPrintTest, PartsListHasItsTitleAndColumnsAndBreaksPagesBeforeTheyOverflow) {
  if (!pdf_tools::HaveAll()) GTEST_FAIL() << pdf_tools::kMissing;
  DesignRecord* design = OpenEmptyDesign();
  CToPStr("MAINBOARD", design->name);
  // 130 parts are twice the 65 rows a page may hold, so the list has to break at least once.
  for (int i = 1; i <= 130; ++i) {
    const std::string ref = "R" + std::to_string(i);
    cad_fixture::AddObject(design, int16_t(i), "RES", ref.c_str(), "0805", true);
  }
  const std::string pdf = Print(kReportPartsList);
  const int pages = pdf_tools::Pages(pdf);
  ASSERT_GE(pages, 2);
  std::vector<int> all;
  for (int p = 1; p <= pages; ++p) {
    const std::string text = pdf_tools::Text(pdf, p, p);
    EXPECT_NE(text.find("Quorl Lamina PARTS LIST for: MAINBOARD"), std::string::npos) << p;
    for (const char* caption : {"Item", "ID #", "Component", "Label", "Value", "Msg/Attr"})
      EXPECT_NE(text.find(caption), std::string::npos) << caption;
    const std::vector<int> items = Items(text);
    // Only the upper limit is checked per page; the total below makes sure that no row was lost at
    // a break.
    EXPECT_LE(items.size(), 65u) << "page " << p;
    all.insert(all.end(), items.begin(), items.end());
  }
  // Stops the test here if the count is off, since the loop below indexes 130 entries. Together
  // they rule out a row that is missing, repeated or out of order across pages.
  ASSERT_EQ(all.size(), 130u);
  for (int i = 0; i < 130; ++i) EXPECT_EQ(all[size_t(i)], i + 1);
  EXPECT_NE(pdf_tools::Text(pdf).find("R130"), std::string::npos);
}

// A PDF file that cannot be written is told by its name and the cause in
// words, not as a number.
TEST_F(ListPrintTest, APdfThatCannotBeWrittenIsToldByNameAndCause) {
  DesignRecord* design = OpenEmptyDesign();
  cad_fixture::AddObject(design, 1, "RES", "R1", "0805", true);
  PrintChoice choice;
  // The folder "missing" is not created, so the file cannot be opened for writing.
  choice.pdfPath = scratch_.File("missing/list.pdf");
  files_->ConfirmPrint(choice);
  // Messages are counted from here, so that exactly one new message is required of the print.
  const size_t shown = presenter_.Messages().size();
  PrintTextReport(gCurrentDesign, kReportPartsList, 0);
  ASSERT_EQ(presenter_.Messages().size(), shown + 1);
  const std::string& text = presenter_.Messages().back().request.text;
  // With a start position of 0, rfind can match only at the beginning, so this asks that the
  // message opens with the quoted path.
  EXPECT_EQ(text.rfind("\"" + choice.pdfPath + "\" could not be written. ", 0), 0u) << text;
  EXPECT_EQ(text.find("error code"), std::string::npos) << text;
  EXPECT_EQ(text.find("# "), std::string::npos) << text;
}

TEST_F(ListPrintTest, NetListNamesPinsOrSaysWhyNot) {
  if (!pdf_tools::HaveAll()) GTEST_FAIL() << pdf_tools::kMissing;
  OpenBoard();
  // A pin tie of U1 at a point where it has no pad.
  cad_fixture::AddTie(gCurrentDesign, 2, kTiePin, board_.u1, 0, Point{1, 1});
  const std::string text = pdf_tools::Text(Print(kReportNetList));
  EXPECT_NE(text.find("Quorl Lamina NET LIST for: REPORTS"), std::string::npos);
  for (const char* caption : {"Net", "From Device", "Pin #", "To Device"})
    EXPECT_NE(text.find(caption), std::string::npos) << caption;
  // A named pin ends the row after net, device and label. The gaps are matched with \s+ because
  // the number of spaces in the extracted text is not fixed.
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(GND\s+LM358\s+U1\s+4)")));
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(GND\s+100nF\s+C1\s+A2)")));
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(VCC\s+HEADER\s+\?\?MP)"))) << "J1 names no pins";
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(VCC\s+LM358\s+U1\s+\?\?5)"))) << text;
}

TEST_F(ListPrintTest, TwoCopiesWithPageRangeOneToOnePrintTheReportOnce) {
  if (!pdf_tools::HaveAll()) GTEST_FAIL() << pdf_tools::kMissing;
  OpenBoard();
  const std::string once = Print(kReportNetList);
  // Counted before the second Print, which writes over this file.
  const int pages = pdf_tools::Pages(once);
  // The values are first page, last page, copies and path. Two copies of pages 1 to 1 must come
  // out as long as one plain print, not twice as long.
  const std::string twice = Print(kReportNetList, {1, 1, 2, ""});
  EXPECT_EQ(pdf_tools::Pages(twice), pages);
}

// Export > Drill & OTHER... > "PRINT Entire Drill List": each hole of the
// drill templates on a row of its own with both coordinate pairs (absolute,
// then from the board datum) and its diameter; 65 rows a page, a further
// template on a new page, item numbers running on.
TEST_F(ListPrintTest, ThePrintedDrillListHasEveryHoleWithBothCoordinatePairs) {
  if (!pdf_tools::HaveAll()) GTEST_FAIL() << pdf_tools::kMissing;
  DesignRecord* design = OpenEmptyDesign();
  CToPStr("DRILLBOARD", design->name);
  // Point takes v first, so the datum lies at vertical 500 and horizontal 300. The relative
  // columns are measured from it.
  design->datums[1] = Point{500, 300};
  // Builds one drill symbol of the given diameter, with bounds shrunk to the point where it sits.
  auto symbol = [](int16_t size, Point at) {
    DesignElement e;
    SetElement(&e, 40, size, 0, size, 0, 0, kMarkerKind, 31, at, Rect{at.v, at.h, at.v, at.h});
    return e;
  };
  Handle first = cad_fixture::AddObject(design, 1, "DRILL TEMPLATE", "", "", false);
  // 70 holes fill one page of 65 rows and leave 5 for the next. They lie 10 units apart, from
  // horizontal 2000 to 2690.
  for (int16_t i = 0; i < 70; ++i) {
    const DesignElement hole = symbol(35, Point{1000, int16_t(2000 + 10 * i)});
    ASSERT_TRUE(AppendElement(first, &hole));
  }
  // If this were listed, it would take item number 71 and push the hole of the second template to
  // 72.
  const DesignElement none = symbol(0, Point{5, 5});
  ASSERT_TRUE(AppendElement(first, &none));  // a size of 0 is no hole
  // An ordinary component between the two templates: it must add no rows, and the search must go
  // on past it to the second template.
  cad_fixture::AddObject(design, 2, "U1", "U1", "DIP8", true);
  Handle second = cad_fixture::AddObject(design, 3, "DRILL TEMPLATE", "", "", false);
  const DesignElement big = symbol(125, Point{-40, -30});
  ASSERT_TRUE(AppendElement(second, &big));
  // Lets the dialog's drill list choice reach PrintDrillList. The hooks are global, so the test
  // clears this one at its end to keep it from later tests.
  gBoardShellHooks.printDrillList = PrintDrillList;

  PrintChoice choice;
  choice.pdfPath = scratch_.File("drill.pdf");
  files_->ConfirmPrint(choice);
  // "Make It" prints while the dialog stays open, and "Done" then closes it. The print answer
  // therefore has to be queued before the dialog is run.
  presenter_.ExpectDialog(kExtractCadTextDialogId).Hit(kExtractPrintDrillList).Hit(kExtractMakeIt).Hit(kExtractDone);
  ExtractCadTextDialog();
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  std::string report;
  ASSERT_TRUE(pdf_tools::Check(choice.pdfPath, &report)) << report;
  ASSERT_EQ(pdf_tools::Pages(choice.pdfPath), 3);
  // 70 holes split into 65 and 5, and the single hole of the second template starts page 3,
  // although page 2 still has room.
  const std::vector<size_t> rows = {65, 5, 1};
  std::vector<int> all;
  for (int p = 1; p <= 3; ++p) {
    const std::string text = pdf_tools::Text(choice.pdfPath, p, p);
    EXPECT_TRUE(
        std::regex_search(text, std::regex(R"(DRILL LIST \(< English Units 1000 = 1 inch\s+\) for: DRILLBOARD)")))
        << text;
    for (const char* caption : {"Item", "X-Absolute", "Y-Absolute", "Brd Rel-X", "Brd Rel-Y", "Diameter"})
      EXPECT_NE(text.find(caption), std::string::npos) << caption;
    const std::vector<int> items = Items(text);
    EXPECT_EQ(items.size(), rows[size_t(p - 1)]) << "page " << p;
    all.insert(all.end(), items.begin(), items.end());
  }
  // The numbers run from 1 to 71 without starting again at a new page or a new template.
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i], int(i) + 1);
  // Hole 1 at (vertical 1000, horizontal 2000): 2000, -1000 absolute;
  // 1700, -500 from the datum.
  EXPECT_TRUE(std::regex_search(pdf_tools::Text(choice.pdfPath, 1, 1),
                                std::regex(R"((^|\n)\s*1\s+2000\s+-1000\s+1700\s+-500\s+35\b)")));
  // Vertical positions change sign in the list. The hole at vertical -40, horizontal -30 prints as
  // -30 and 40; from the datum it is -30 - 300 = -330 and 40 + 500 = 540.
  EXPECT_TRUE(
      std::regex_search(pdf_tools::Text(choice.pdfPath, 3, 3), std::regex(R"(71\s+-30\s+40\s+-330\s+540\s+125\b)")));
  gBoardShellHooks.printDrillList = nullptr;
}

TEST_F(ListPrintTest, WithoutADrillTemplateTheDrillListSaysSoBeforeAnyPrintDialog) {
  DesignRecord* design = OpenEmptyDesign();
  // The design is not empty, but its only object is a component and no drill template.
  cad_fixture::AddObject(design, 1, "U1", "U1", "DIP8", true);
  gBoardShellHooks.printDrillList = PrintDrillList;
  // No print answer is queued this time, because the message has to come before a print dialog is
  // reached.
  presenter_.ExpectDialog(kExtractCadTextDialogId).Hit(kExtractPrintDrillList).Hit(kExtractMakeIt).Hit(kExtractDone);
  ExtractCadTextDialog();
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  // Stops the test if the count is not exactly one, so that the first entry can be read below.
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(presenter_.Messages()[0].request.text, kNoDrillTemplate);
  gBoardShellHooks.printDrillList = nullptr;
}

}  // namespace
