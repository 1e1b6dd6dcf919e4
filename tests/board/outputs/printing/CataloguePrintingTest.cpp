// Printing the footprint library of a channel through File > Print > Current
// User Library, which asks first: the pictures packed into the page grid (a
// footprint too big for a page drawn smaller and marked), the names four to a
// line, read back with qpdf, pdftotext and pdftoppm; Cancel prints nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "board/outputs/printing/ListPrinting.h"
#include "board/outputs/printing/PrintCommands.h"
#include "tests/board/support/LibraryFixture.h"
#include "tests/support/PdfTools.h"

namespace {

using namespace library_test;

class CataloguePrint : public LibraryTest {
 protected:
  void TearDown() override {
    gCatalogueNamesOnly = false;
    while (gCurrentDesign) DisposeDesign(gCurrentDesign);
    LibraryTest::TearDown();
  }
  // "Parts.PLB" on channel EXT1: FP1..FP3 of four pads, then BIG, whose two
  // pads lie 8 inches apart across and 12 inches down.
  void OpenLibrary() {
    std::vector<std::unique_ptr<TestFootprint>> made;
    std::vector<std::pair<std::string, LibraryFootprint*>> list;
    for (int i = 1; i <= 3; ++i) {
      made.push_back(std::make_unique<TestFootprint>(4, 2, 7));
      list.push_back({"FP" + std::to_string(i), &made.back()->Get()});
    }
    made.push_back(std::make_unique<TestFootprint>(2, 0, 7));
    auto* e = reinterpret_cast<DesignElement*>(HandleData(made.back()->Get().elements));
    e[1] = Element(1, Pt(13000, 9000), 60, 0, 0, 0, 2, 2);
    list.push_back({"BIG", &made.back()->Get()});
    const std::string path = scratch_.File("Parts.PLB");
    WriteLibrary(path, list);
    ASSERT_TRUE(OpenOn(kChannelExternal1, path));
  }
  // The print command with the question answered by its button (1 "Names
  // Only", 2 "Entire Library", 3 "Cancel"); the PDF's path.
  std::string Print(int16_t answer) {
    PrintChoice choice;
    choice.pdfPath = scratch_.File("catalogue.pdf");
    if (answer != 3) files_.ConfirmPrint(choice);
    presenter_.ExpectDialog(310).ExpectText(4, "Print Contents of Parts.PLB Library.").Hit(answer);
    NewBareDesign();
    PrintCommand(kDesignWindowKind, 2278);
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    if (answer == 3) return choice.pdfPath;
    std::string report;
    EXPECT_TRUE(pdf_tools::Check(choice.pdfPath, &report)) << report;
    return choice.pdfPath;
  }
};

TEST_F(CataloguePrint, PicturesFillTheGridAndTheOversizedFootprintGetsAPageScaled) {
  if (!pdf_tools::HaveAll()) GTEST_FAIL() << pdf_tools::kMissing;
  OpenLibrary();
  const std::string pdf = Print(2);
  ASSERT_EQ(pdf_tools::Pages(pdf), 2);
  const std::string first = pdf_tools::Text(pdf, 1, 1), second = pdf_tools::Text(pdf, 2, 2);
  // (pdftotext gives runs of spaces as one.)
  EXPECT_TRUE(std::regex_search(first, std::regex(R"(Quorl Lamina LIBRARY:\s+Parts\.PLB)"))) << first;
  for (const char* name : {"FP1", "FP2", "FP3"}) EXPECT_NE(first.find(name), std::string::npos);
  EXPECT_TRUE(std::regex_search(second, std::regex(R"(BIG\s+\(Scaled View\))"))) << second;
  // The first page at 72 dpi: the cells of the first row are framed and
  // hold their footprints' pads.
  const QImage page = pdf_tools::Render(pdf, 1, 72, scratch_.File("catalogue"));
  ASSERT_FALSE(page.isNull());
  int dark = 0;
  for (int y = 0; y < 140; ++y)
    for (int x = 0; x < 360; ++x) dark += qGray(page.pixel(18 + x, 18 + y)) < 128;
  EXPECT_GT(dark, 500) << "frames, pads and names of the first row";
}

TEST_F(CataloguePrint, NamesOnlyPutsFourNamesToALine) {
  if (!pdf_tools::HaveAll()) GTEST_FAIL() << pdf_tools::kMissing;
  OpenLibrary();
  const std::string text = pdf_tools::Text(Print(1));
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(FP1\s+FP2\s+FP3\s+BIG)"))) << text;
  EXPECT_EQ(text.find("Scaled View"), std::string::npos);
}

TEST_F(CataloguePrint, CancelPrintsNothing) {
  OpenLibrary();
  EXPECT_FALSE(std::filesystem::exists(Print(3)));
}

}  // namespace
