// Printing the parts list and the net list to PDF, read back with qpdf and
// pdftotext: the title line, the column captions, the page breaks, the pin
// names and their stand-ins, and the copies against the page range.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "board/outputs/printing/ListPrinting.h"
#include "platform/testing/ScriptedFiles.h"
#include "platform/testing/Testing.h"
#include "tests/board/outputs/tooling/ToolingTestSupport.h"
#include "tests/support/PdfTools.h"

namespace {

class ListPrintTest : public PrintingTest {
 protected:
  std::string Print(int16_t kind, PrintChoice choice = {}) {
    choice.pdfPath = scratch_.File("list.pdf");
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
    EXPECT_LE(items.size(), 65u) << "page " << p;
    all.insert(all.end(), items.begin(), items.end());
  }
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
  choice.pdfPath = scratch_.File("missing/list.pdf");
  files_->ConfirmPrint(choice);
  const size_t shown = presenter_.Messages().size();
  PrintTextReport(gCurrentDesign, kReportPartsList, 0);
  ASSERT_EQ(presenter_.Messages().size(), shown + 1);
  const std::string& text = presenter_.Messages().back().request.text;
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
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(GND\s+LM358\s+U1\s+4)")));
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(GND\s+100nF\s+C1\s+A2)")));
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(VCC\s+HEADER\s+\?\?MP)"))) << "J1 names no pins";
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(VCC\s+LM358\s+U1\s+\?\?5)"))) << text;
}

TEST_F(ListPrintTest, TwoCopiesWithPageRangeOneToOnePrintTheReportOnce) {
  if (!pdf_tools::HaveAll()) GTEST_FAIL() << pdf_tools::kMissing;
  OpenBoard();
  const std::string once = Print(kReportNetList);
  const int pages = pdf_tools::Pages(once);
  const std::string twice = Print(kReportNetList, {1, 1, 2, ""});
  EXPECT_EQ(pdf_tools::Pages(twice), pages);
}

}  // namespace
