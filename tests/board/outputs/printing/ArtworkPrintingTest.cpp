// Printing the artwork of a board to PDF: the tiling of the tiling examples
// (one page per tool at full scale, rows by columns at 400 %), the page
// range and the copies, the tools that are never printed, and the drawing
// on the page, read back with qpdf and pdftoppm.
#include <gtest/gtest.h>

#include <cstring>

#include "board/outputs/printing/ArtworkPrinting.h"
#include "board/outputs/printing/PrintCommands.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/OutputOptionDialogs.h"
#include "platform/testing/ScriptedFiles.h"
#include "platform/testing/Testing.h"
#include "tests/board/outputs/tooling/ToolingTestSupport.h"
#include "tests/support/PdfTools.h"

namespace {

class ArtworkPrintTest : public PrintingTest {
 protected:
  // A board of 3.5 by 2 inches (v 1000..3000, h 1000..4500): a round pad of
  // 200 mils on layer 2 in its top-left corner and a square one on layer 3
  // in its bottom-right corner.
  DesignRecord* OpenSmallBoard(int16_t scale) {
    DesignRecord* design = OpenEmptyDesign();
    Handle art = cad_fixture::AddObject(design, 1, "ART", "", "", false);
    BitArraySet(design->objectNumberPool, 0);
    report_fixture::AddElement(art, 1, 200, 0, 0, 0, 2, Point{1100, 1100}, 100);
    report_fixture::AddElement(art, 4, 200, 0, 0, 0, 3, Point{2900, 4400}, 100);
    HandleAs<DesignObject>(art)->bounds = Rect{1000, 1000, 3000, 4500};
    HandleAs<DesignObject>(art)->layers[0] = 0x60;                        // layers 2 and 3
    std::memset(design->visibleLayers, 0, sizeof design->visibleLayers);  // printing shows all
    design->printSettings.scale = scale;
    for (LayerSet6& t : design->fabTools) std::memset(t.bits, 0, sizeof t.bits);
    // The colours are set up for the output device (patterned pens): no question.
    for (int16_t bit : {kPlotColourBit, kPlotSolidPenBit, kPlotPatternPenBit})
      SetPlotOptionBit(&design->plotOptionBits, bit, bit == kPlotPatternPenBit);
    design->layerDisplayTable.displayMode = kDisplayBlackWhite;
    return design;
  }
  // Prints tools (selected, with their layers) of the design into the file.
  std::string Print(DesignRecord* design, std::vector<std::pair<int, std::vector<int16_t>>> tools,
                    PrintChoice choice = {}) {
    LayerSet6 sets[32] = {};
    for (const auto& [tool, layers] : tools) {
      BitSet(sets[tool - 1].bits, 0);
      for (int16_t layer : layers) BitSet(sets[tool - 1].bits, layer);
    }
    choice.pdfPath = scratch_.File("art.pdf");
    files_->ConfirmPrint(choice);
    bool cancel = false;
    PrintDocument(design, sets, &cancel);
    EXPECT_FALSE(cancel);
    return choice.pdfPath;
  }
};

TEST_F(ArtworkPrintTest, TilingExamplesGiveTheirPageCounts) {
  if (!pdf_tools::HaveAll()) GTEST_FAIL() << pdf_tools::kMissing;
  struct Case {
    const char* what;
    int16_t scale;
    std::vector<std::pair<int, std::vector<int16_t>>> tools;
    PrintChoice choice;
    int pages;
  };
  const Case cases[] = {
      {"full scale: a page per tool", 100, {{1, {2}}, {2, {3}}}, {}, 2},
      {"400 %: 2 rows by 3 columns", 400, {{1, {2, 3}}}, {}, 6},
      {"pages 2 to 3 of every tool", 400, {{1, {2}}, {4, {3}}}, {2, 3, 1, ""}, 4},
      {"two copies of each page", 100, {{1, {2}}}, {1, 9999, 2, ""}, 2},
      {"tools 31 and 32 are never printed", 100, {{1, {2}}, {31, {2}}, {32, {3}}}, {}, 1},
      {"a tool with nothing on its layers still prints", 100, {{5, {17}}}, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DesignRecord* design = OpenSmallBoard(c.scale);
    const std::string pdf = Print(design, c.tools, c.choice);
    std::string report;
    EXPECT_TRUE(pdf_tools::Check(pdf, &report)) << report;
    EXPECT_EQ(pdf_tools::Pages(pdf), c.pages);
    CloseDesigns();
  }
}

TEST_F(ArtworkPrintTest, ThePagePutsThePadsWhereTheBoardHasThem) {
  if (!pdf_tools::HaveAll()) GTEST_FAIL() << pdf_tools::kMissing;
  DesignRecord* design = OpenSmallBoard(100);
  const std::string pdf = Print(design, {{1, {2, 3}}});
  // 100 dpi: a mil is 0.1 pixel; the page's printable area starts at the
  // quarter-inch margins (25 pixels).
  const QImage page = pdf_tools::Render(pdf, 1, 100, scratch_.File("art"));
  ASSERT_FALSE(page.isNull());
  EXPECT_EQ(page.width(), 850);
  auto dark = [&](int h, int v) { return qGray(page.pixel(25 + h / 10, 25 + v / 10)) < 128; };
  EXPECT_TRUE(dark(1100, 1100)) << "round pad";
  EXPECT_TRUE(dark(4400, 2900)) << "square pad";
  EXPECT_TRUE(dark(4490, 2990)) << "the square's corner";
  EXPECT_FALSE(dark(1190, 1190)) << "outside the round pad";
  EXPECT_FALSE(dark(2500, 2000)) << "the middle of the board";
}

// The print mode of the pen options: in colour the layers keep the screen's
// colours; in black and white with a solid pen (or a pattern pen) they print
// in their black-and-white colours, and the screen keeps its mode.
TEST_F(ArtworkPrintTest, BlackAndWhiteModesPrintTheLayersInBlack) {
  if (!pdf_tools::HaveAll()) GTEST_FAIL() << pdf_tools::kMissing;
  struct Case {
    int16_t bit;
    bool coloured;
  };
  const Case cases[] = {{kPlotColourBit, true}, {kPlotSolidPenBit, false}, {kPlotPatternPenBit, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bit);
    DesignRecord* design = OpenSmallBoard(100);
    LayerDisplaySettings& table = design->layerDisplayTable;
    table.displayMode = kDisplayColour;
    table.entries[2].modes[kDisplayColour].colour = int32_t(kPackedRed);
    table.entries[3].modes[kDisplayColour].colour = int32_t(kPackedBlue);
    for (int16_t layer : {2, 3}) table.entries[layer].modes[kDisplayBlackWhite].colour = int32_t(kPackedBlack);
    table.bwBackground = int32_t(kPackedWhite);
    for (int16_t bit : {kPlotColourBit, kPlotSolidPenBit, kPlotPatternPenBit})
      SetPlotOptionBit(&design->plotOptionBits, bit, bit == c.bit);
    // Colours set up for the screen, a pen device: printing is confirmed.
    if (!c.coloured) presenter_.ExpectDialog(kConfirmDialogId).ExpectText(3, kMixedDevicesQuestion).Hit(1);
    const std::string pdf = Print(design, {{1, {2, 3}}});
    EXPECT_EQ(table.displayMode, kDisplayColour) << "the window keeps its colours";
    const QImage page = pdf_tools::Render(pdf, 1, 100, scratch_.File("mode"));
    ASSERT_FALSE(page.isNull());
    for (const Point at : {Point{1100, 1100}, Point{2900, 4400}}) {
      const QRgb pixel = page.pixel(25 + at.h / 10, 25 + at.v / 10);
      EXPECT_LT(qGray(pixel), 128) << at.h;
      const bool grey = qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel);
      EXPECT_EQ(!grey, c.coloured) << at.h << ": " << std::hex << pixel;
    }
    CloseDesigns();
  }
}

// Printing the fabrication tools as they are leaves the design unchanged;
// a tool changed in the dialog is a change of the design.
TEST_F(ArtworkPrintTest, PrintingMarksTheDesignChangedOnlyWhenItsToolsChanged) {
  if (!pdf_tools::HaveAll()) GTEST_FAIL() << pdf_tools::kMissing;
  for (bool changeTool : {false, true}) {
    SCOPED_TRACE(changeTool);
    DesignRecord* design = OpenSmallBoard(100);
    BitSet(design->fabTools[0].bits, 0);
    BitSet(design->fabTools[0].bits, 2);
    BitSet(design->fabTools[1].bits, 3);  // a second tool, not selected
    design->showPrintDialogs = 0;
    MarkDesignClean();
    auto& dialog = presenter_.ExpectDialog(506);
    if (changeTool) dialog.Hit(5);  // "Select All"
    dialog.Hit(1);
    PrintChoice choice;
    choice.pdfPath = scratch_.File("tools.pdf");
    files_->ConfirmPrint(choice);
    PrintCommand(kDesignWindowKind, 2271);  // File > Print > "Fabrication Tools..."
    EXPECT_EQ(IsDesignChanged(), changeTool);
    CloseDesigns();
  }
}

// The output device of the plot options against the colours the design is
// set up for: a mix is confirmed first ("NO" prints nothing, not even the
// print dialog); a printed job keeps its page size for the page breaks; a
// scale whose pages the port cannot hold is refused.
TEST_F(ArtworkPrintTest, MixedDevicesAreConfirmedAndAScaleTooSmallForThePortIsRefused) {
  if (!pdf_tools::HaveAll()) GTEST_FAIL() << pdf_tools::kMissing;
  DesignRecord* design = OpenSmallBoard(100);
  design->layerDisplayTable.displayMode = kDisplayBlackWhite;
  design->plotOptionBits = 0;
  SetPlotOptionBit(&design->plotOptionBits, kPlotColourBit, true);
  LayerSet6 sets[32] = {};
  BitSet(sets[0].bits, 0);
  BitSet(sets[0].bits, 2);
  bool cancel = false;
  presenter_.ExpectDialog(kConfirmDialogId).ExpectText(3, kMixedDevicesQuestion).Hit(2);
  PrintDocument(design, sets, &cancel);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_TRUE(files_->Clean()) << files_->Report();  // no print dialog

  gDesignDefaults->printLayoutWidth = gDesignDefaults->printLayoutHeight = 0;
  presenter_.ExpectDialog(kConfirmDialogId).Hit(1);  // "Continue"
  const std::string pdf = Print(design, {{1, {2}}});
  EXPECT_EQ(pdf_tools::Pages(pdf), 1);
  EXPECT_GT(gDesignDefaults->printLayoutWidth, 7000);  // about 8 inches at 1:1
  EXPECT_GT(gDesignDefaults->printLayoutHeight, gDesignDefaults->printLayoutWidth);

  // At 20 % a page would be over 32767 units across.
  SetPlotOptionBit(&design->plotOptionBits, kPlotColourBit, false);
  design->printSettings.scale = 20;
  PrintChoice choice;
  choice.pdfPath = scratch_.File("small.pdf");
  // A file already there under the chosen name keeps what it held.
  testing_platform::WriteWholeFile(choice.pdfPath, "older");
  files_->ConfirmPrint(choice);
  cancel = false;
  const size_t shown = presenter_.Messages().size();
  PrintDocument(design, sets, &cancel);
  EXPECT_TRUE(cancel);
  ASSERT_EQ(presenter_.Messages().size(), shown + 1);
  EXPECT_EQ(presenter_.Messages().back().request.text, kPrintScaleMessage);
  EXPECT_EQ(testing_platform::ReadWholeFile(choice.pdfPath), "older");
}

TEST_F(ArtworkPrintTest, TheResolutionIsTheFirstOfTheOrderTheHighestSquareOrNone) {
  using R = PrinterResolution;
  struct Case {
    const char* what;
    PrinterResolutionAnswer answer;
    std::vector<R> offered;
    int16_t chosen;  // 0: the print is refused, the record as it was
  } cases[] = {
      {"1000 before all", PrinterResolutionAnswer::kListed, {{72, 72}, {1200, 1200}, {1000, 1000}}, 1000},
      {"600 before 300", PrinterResolutionAnswer::kListed, {{300, 300}, {600, 600}}, 600},
      {"only square ones count", PrinterResolutionAnswer::kListed, {{600, 300}, {360, 360}, {300, 300}}, 360},
      {"100 before 144", PrinterResolutionAnswer::kListed, {{144, 144}, {100, 100}}, 100},
      {"144 before 72", PrinterResolutionAnswer::kListed, {{72, 72}, {144, 144}}, 144},
      {"none of the order: the highest square",
       PrinterResolutionAnswer::kListed,
       {{1440, 720}, {180, 180}, {1200, 1200}, {2400, 2400}, {120, 120}},
       2400},
      {"no square one", PrinterResolutionAnswer::kListed, {{600, 300}, {1200, 600}}, 0},
      {"an empty list", PrinterResolutionAnswer::kListed, {}, 0},
      {"no page information", PrinterResolutionAnswer::kNoPageInfo, {}, 1000},
      {"the list unreadable", PrinterResolutionAnswer::kUnreadable, {{600, 600}}, 0},
  };
  DesignRecord* design = OpenSmallBoard(100);
  const Handle record = DesignPrintRecord(design);
  ASSERT_NE(record, 0u);
  for (const Case& c : cases) {
    files_->SetPrinterResolutions(c.answer, c.offered);
    HandleAs<TPrint>(record)->resolution = 777;
    EXPECT_EQ(ChoosePrinterResolution(record), c.chosen) << c.what;
    EXPECT_EQ(HandleAs<TPrint>(record)->resolution, c.chosen ? c.chosen : 777) << c.what;
  }
  int32_t index = 0;
  EXPECT_EQ(FindPrinterResolution({{600, 300}, {300, 300}}, 300), 1);
  EXPECT_EQ(FindPrinterResolution({{600, 300}}, 600), -1);
  EXPECT_EQ(FindHighestPrinterResolution({{300, 300}, {2400, 1200}, {720, 720}}, &index), 720);
  EXPECT_EQ(index, 2);

  // The print is refused before the print dialog, with the driver's message.
  files_->SetPrinterResolutions(PrinterResolutionAnswer::kUnreadable);
  LayerSet6 sets[32] = {};
  BitSet(sets[0].bits, 0);
  BitSet(sets[0].bits, 2);
  bool cancel = false;
  const size_t shown = presenter_.Messages().size();
  PrintDocument(design, sets, &cancel);
  EXPECT_TRUE(cancel);
  EXPECT_TRUE(files_->PrintDialogs().empty());
  ASSERT_EQ(presenter_.Messages().size(), shown + 1);
  EXPECT_EQ(presenter_.Messages().back().request.text, kPrintDriverMessage);

  // A printer that offers 300 and 1200 prints the PDF at 300.
  if (!pdf_tools::HaveAll()) GTEST_FAIL() << pdf_tools::kMissing;
  files_->SetPrinterResolutions(PrinterResolutionAnswer::kListed, {{1200, 1200}, {300, 300}});
  const std::string pdf = Print(design, {{1, {2}}});
  EXPECT_EQ(pdf_tools::Pages(pdf), 1);
  EXPECT_EQ(HandleAs<TPrint>(record)->resolution, 300);
}

}  // namespace
