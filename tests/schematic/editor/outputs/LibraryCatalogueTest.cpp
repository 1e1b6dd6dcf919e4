// The library catalogue: the list (one row per item, its class ID, pins and
// value) and the symbol pages (a symbol larger than the page grid scaled
// down with its caption saying so), read back from the PDF file; every
// layout ends.
#include <gtest/gtest.h>

#include "schematic/database/library/SymbolLibrary.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/editor/outputs/LibraryCatalogue.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "tests/schematic/editor/EditorTestSupport.h"
#include "tests/support/PdfTools.h"

namespace {

class LibraryCatalogueTest : public EditorTest {
 protected:
  // A library of count small symbols named S1, S2, ... and, when huge is
  // set, one more ("HUGE") far larger than a page.
  void OpenLibrary(int32_t count, bool huge) {
    FSSpec spec = SpecOf("PARTS.SLB");
    ASSERT_EQ(CreateSymbolLibraryFile(&spec, nullptr), 0);
    ASSERT_EQ(OpenSymbolLibrary(&spec), 0);
    for (int32_t i = 1; i <= count + (huge ? 1 : 0); ++i) {
      const std::string name = i > count ? "HUGE" : "S" + std::to_string(i);
      LibrarySymbolRecord symbol = sheet_fixture::BuildTestSymbol(name.c_str(), 2, uint32_t(100 + i));
      if (i > count)
        AppendSheetElement(NewRectElement(kElementRect, Point{0, 0}, Point{2000, 1500}, 1, 0, 0, false),
                           &symbol.firstElement, &symbol.lastElement);
      SymbolSaveState state;
      ASSERT_EQ(SaveLibrarySymbol(&symbol, &state, nullptr), 0);
      DisposeLibrarySymbol(&symbol);
    }
  }
  std::string Print(uint16_t button) {
    PrintChoice choice;
    choice.pdfPath = scratch_.File("catalogue.pdf");
    presenter_.ExpectDialog(kPrintLibraryDialogId).Hit(int16_t(button));
    files_.ConfirmPrint(choice);
    PrintLibraryCatalog();
    return choice.pdfPath;
  }
  void TearDown() override {
    CloseSymbolLibrary();
    EditorTest::TearDown();
  }
};

TEST_F(LibraryCatalogueTest, TheListHasARowPerItemAndTheFooter) {
  if (!pdf_tools::HaveAll()) GTEST_FAIL() << pdf_tools::kMissing;
  // At 200 % a page holds half the rows.
  ASSERT_NE(gSchematicPrefs, nullptr);
  gSchematicPrefs->reportOutputScale = 200;
  OpenLibrary(40, false);
  const std::string pdf = Print(kCatalogueListItem);
  std::string report;
  EXPECT_TRUE(pdf_tools::Check(pdf, &report)) << report;
  EXPECT_EQ(pdf_tools::Pages(pdf), 2) << "40 rows take more than one page at 200 %";
  const std::string all = pdf_tools::Text(pdf), first = all.substr(0, all.find('\f'));
  // (The VALUE column starts beyond the page's right edge at 200 %.)
  for (const char* word : {"DEVICE NAME", "CLASS ID", "PINS", "LIBRARY CATALOG: PARTS.SLB"})
    EXPECT_NE(first.find(word), std::string::npos) << word;
  EXPECT_NE(all.find("S40"), std::string::npos);
  EXPECT_NE(first.find("S1 "), std::string::npos);
  EXPECT_NE(first.find("101"), std::string::npos) << "the first item's class ID";
}

TEST_F(LibraryCatalogueTest, ASymbolLargerThanThePageIsScaledAndEveryItemIsPrinted) {
  if (!pdf_tools::HaveAll()) GTEST_FAIL() << pdf_tools::kMissing;
  OpenLibrary(31, true);
  ASSERT_NE(gSchematicPrefs, nullptr);
  struct Case {
    int16_t scale;
    int32_t pages;
  } cases[] = {
      // 30 cells a page: 31 small ones take two pages, the huge one a page alone.
      {100, 3},
      // At 50 % the frame holds twice the cells each way: the small ones share
      // the first page, the huge one (scaled to the larger grid) the second.
      {50, 2},
  };
  for (const Case& c : cases) {
    gSchematicPrefs->reportOutputScale = c.scale;
    const std::string pdf = Print(kCatalogueSymbolsItem);
    EXPECT_EQ(pdf_tools::Pages(pdf), c.pages) << c.scale;
    const std::string all = pdf_tools::Text(pdf);
    EXPECT_NE(all.find("HUGE (Scaled View)"), std::string::npos) << c.scale;
    EXPECT_NE(all.find("S31"), std::string::npos) << c.scale;
    EXPECT_NE(pdf_tools::Text(pdf, c.pages, c.pages).find("LIBRARY CATALOG: PARTS.SLB"), std::string::npos);
  }
}

TEST_F(LibraryCatalogueTest, CancelPrintsNothing) {
  OpenLibrary(2, false);
  presenter_.ExpectDialog(kPrintLibraryDialogId).Hit(kCatalogueCancelItem);
  PrintLibraryCatalog();
  EXPECT_TRUE(files_.PrintDialogs().empty());
}

}  // namespace
