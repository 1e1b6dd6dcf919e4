// File > Print > "Options..." and Export > "Plot Options..." with their
// sub-dialogs, the pen assignment, the pick-and-place format and the drill
// file segmentation, driven as a person would.
#include <gtest/gtest.h>

#include "board/shell/dialogs/OutputOptionDialogs.h"
#include "board/shell/dialogs/PrintPlotDialogs.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/menus/ExtractCadTextCommand.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "tests/board/support/AppShellSupport.h"

namespace {

// Runs the print, plot, pen, pick-and-place and drill roll dialogs from a script and checks the
// design, the defaults or the caller's own variables afterwards. The fixture opens a new design
// before each test and keeps it in g_, so the tests can prepare its fields, queue the clicks on
// presenter_ and then start the command or dialog function. Steps outside these dialogs go through
// the global gBoardShellHooks, which a test may fill and TearDown empties again.
class PrintPlotDialogs : public AppShellTest {
 protected:
  void SetUp() override {
    AppShellTest::SetUp();
    gBoardShellHooks.padHoleOption = nullptr;
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use g_ without a
    // null check.
    ASSERT_EQ(DoMenuCommandId(nullptr, 2201), 1);
    g_ = gCurrentDesign;
    ASSERT_NE(g_, nullptr);
  }
  void TearDown() override {
    gBoardShellHooks.printerSetup = nullptr;
    gBoardShellHooks.plotterOffsetDialog = nullptr;
    gBoardShellHooks.padHoleOption = nullptr;
    AppShellTest::TearDown();
  }
  DesignRecord* g_ = nullptr;
};

TEST_F(PrintPlotDialogs, PrintingOptionsToggleTheDesignAndOpenTheirSubDialogs) {
  g_->showPrintDialogs = 0;
  g_->displayFlags[0] = 0;
  // Point takes the vertical value first, so this is v 5 and h 7, and the dialog shows X as 7 and
  // Y as 5.
  g_->printSettings.origin = Point{5, 7};
  g_->printSettings.printMode = 0;
  presenter_.ExpectDialog(kPrintingOptionsDialogId)
      .Toggle(kPrintingShowDialogs)
      .Toggle(kPrintingBoardOnly)
      .Hit(kPrintingOutputScale)  // no printer set-up: the failure is told
      .ExpectOpen()
      .Hit(kPrintingOrigin)
      .Hit(kPrintingImagingMode);  // opens 523, then ends
  presenter_.ExpectDialog(kOutputImagingDialogId)
      .ExpectText(kImagingOriginX, "7")
      .ExpectText(kImagingOriginY, "5")
      .Paste(kImagingOriginX, "-40000")
      .ExpectText(kImagingOriginX, "-32000")
      .Paste(kImagingOriginY, "120")
      .Hit(kImagingNormalHoles + 2)
      .Hit(1);
  presenter_.ExpectDialog(kPrintPenOptionsDialogId).Hit(5).Hit(1);
  EXPECT_EQ(DoMenuCommandId(nullptr, 2273), 1);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  // The only message comes from the output scale button; the options dialog stays open after it
  // and the script goes on.
  EXPECT_EQ(presenter_.Messages()[0].request.text, kPrinterSetupFailedMessage);
  // The imaging mode button itself ends the options dialog, so it is the end item instead of OK.
  EXPECT_EQ(presenter_.LastDialog(kPrintingOptionsDialogId)->endItem, kPrintingImagingMode);
  EXPECT_EQ(g_->showPrintDialogs, 1);
  EXPECT_EQ(g_->displayFlags[0], 1);
  // The pasted -40000 was already cut to -32000 in the field, before OK.
  EXPECT_EQ(g_->printSettings.origin.h, -32000);
  EXPECT_EQ(g_->printSettings.origin.v, 120);
  EXPECT_EQ(g_->printSettings.printMode, 2);
  EXPECT_TRUE(PlotOptionBit(g_->plotOptionBits, kPlotSolidPenBit));
}

TEST_F(PrintPlotDialogs, PlotOptionsShareBoardAreaOnlyAndAskTheOffsetAndPadHoleQuestions) {
  g_->displayFlags[0] = 1;
  g_->singleTextPassPlot = 0;
  // Static, so that the hook's lambda can write to it without a capture.
  static Point shownOrigin;
  gBoardShellHooks.plotterOffsetDialog = [](Point* origin, int16_t* compensation) {
    // The origin is both input and output, so it is copied before the hook overwrites it.
    shownOrigin = *origin;
    *origin = Point{11, 22};
    compensation[0] = 3;
  };
  static int padHoleQuestions;
  padHoleQuestions = 0;
  gBoardShellHooks.padHoleOption = [] { ++padHoleQuestions; };
  g_->plotOrigin = Point{1, 2};
  presenter_.ExpectDialog(kPlotOptionsDialogId)
      .ExpectValue(kPlotBoardOnly, 1)  // the same byte as the print's
      .Toggle(kPlotSinglePass)
      .Hit(kPlotWindowOrigin)
      .Hit(kPlotPadHoles)
      .Escape();  // closes without opening the imaging mode
  EXPECT_EQ(DoMenuCommandId(nullptr, 2235), 1);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(presenter_.Dialogs().size(), 1u);
  EXPECT_EQ(shownOrigin.h, 2);
  // The hook wrote v 11 and h 22 straight through, and they stay in the design although the dialog
  // was left with Escape.
  EXPECT_EQ(g_->plotOrigin.v, 11);
  EXPECT_EQ(g_->plotCompensation[0], 3);
  EXPECT_EQ(g_->singleTextPassPlot, 1);
  EXPECT_EQ(padHoleQuestions, 1);
}

TEST_F(PrintPlotDialogs, PenAssignmentEditsTheTablesInPlace) {
  // The caller owns both tables and the dialog edits them directly. Index 0 is layer 1.
  PenTableEntry single[32] = {}, multiple[32] = {};
  single[0] = {3, 99};  // an unknown diameter shows as .70mm
  int16_t last = 0;
  // Layer 1 of the single table is edited first: pen 9 turns into 1, and the second diameter
  // button stores 14. Layer 40 is beyond the 32 entries, so the field returns to 1. After the step
  // to layer 2 and the switch to multiple mode, pen 5 lands in multiple[1].
  presenter_.ExpectDialog(kPenAssignmentDialogId)
      .ExpectText(kPenLayer, "1")
      .ExpectValue(kPenDiameter30 + 3, 1)
      .ExpectValue(kPenSingleMode, 1)
      .Paste(kPenNumber, "9")
      .ExpectText(kPenNumber, "1")
      .Hit(kPenDiameter30 + 1)
      .Paste(kPenLayer, "40")
      .ExpectText(kPenLayer, "1")
      .Hit(kPenNextLayer)
      .ExpectText(kPenLayer, "2")
      .Hit(kPenMultipleMode)
      .Paste(kPenNumber, "5")
      .Escape();  // closes; it does not press item 2, the factory defaults
  EditPenAssignmentDialog(kDesignWindowKind, single, multiple, &last);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(single[0].pen, 1);
  EXPECT_EQ(single[0].diameter, 14);
  // The last chosen diameter is also handed back through the pointer.
  EXPECT_EQ(last, 14);
  EXPECT_EQ(multiple[1].pen, 5);
  // The two modes exclude each other: choosing one sets its bit and clears the other.
  EXPECT_TRUE(PlotOptionBit(g_->plotOptionBits, kPlotMultiPenBit));
  EXPECT_FALSE(PlotOptionBit(g_->plotOptionBits, kPlotSinglePenBit));
  presenter_.ExpectDialog(kPenAssignmentDialogId).Hit(kPenFactoryDefaults).Hit(1);
  EditPenAssignmentDialog(kDesignWindowKind, single, multiple, &last);
  // The factory defaults replace the edits made above, here pen 1 by pen 2.
  EXPECT_EQ(single[0].pen, 2);
  EXPECT_EQ(single[0].diameter, 14);
  EXPECT_EQ(single[31].diameter, 28);
  EXPECT_EQ(multiple[0].pen, 1);
  EXPECT_EQ(multiple[5].pen, 2);
}

TEST_F(PrintPlotDialogs, PickPlaceFormatIsStoredOnlyWithOk) {
  gDesignDefaults->pickPlaceReference = 0;
  gDesignDefaults->pickPlaceRotation = 0;
  // Item 2 cancels, so neither choice may reach the defaults.
  presenter_.ExpectDialog(kPickPlaceFormatDialogId).Hit(kPickFirstPin + 2).Hit(kPickFourDigits + 1).Hit(2);
  EXPECT_EQ(AskPickPlaceFormat(), 2);
  EXPECT_EQ(gDesignDefaults->pickPlaceReference, 0);
  gPrefsDirty = 0;
  presenter_.ExpectDialog(kPickPlaceFormatDialogId).Hit(kPickFirstPin + 1).Hit(kPickFourDigits + 1).Hit(1);
  AskPickPlaceFormat();
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  // The stored number is the button's distance from the first one in its group.
  EXPECT_EQ(gDesignDefaults->pickPlaceReference, 1);
  EXPECT_EQ(gDesignDefaults->pickPlaceRotation, 1);
  EXPECT_TRUE(gPrefsDirty & 1);
}

TEST_F(PrintPlotDialogs, RollLengthIsCheckedInItsOwnUnits) {
  // A length of -1 means that the file is not split.
  int32_t roll = -1;
  presenter_.ExpectDialog(kDrillSegmentationDialogId)
      .ExpectValue(kDrillNoSegments, 1)
      .ExpectValue(kDrillFeet, 1)
      .ExpectText(kDrillRollLength, "")
      .Hit(kDrillLimitSize)
      .ExpectText(kDrillRollLength, "450")
      .Paste(kDrillRollLength, "8")
      .Hit(1)
      .ExpectOpen()
      .Paste(kDrillRollLength, "9")
      .Hit(kDrillMetres)
      .ExpectText(kDrillRollLength, "3")
      .Hit(1);
  AskDrillFileSegmentation(0, &roll);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(presenter_.Messages()[0].request.text, kRollSizeMessage);
  // The length is kept as 120 units per foot, so 9 feet give 1080. The switch to metres shows a
  // rounded 3, yet the stored length is still the exact 9 feet and is not worked out again from
  // the 3.
  EXPECT_EQ(roll, 1080);
  // The dialog opens in feet again and turns 1080 back into 9.
  presenter_.ExpectDialog(kDrillSegmentationDialogId).ExpectText(kDrillRollLength, "9").Hit(kDrillNoSegments).Hit(1);
  AskDrillFileSegmentation(0, &roll);
  EXPECT_EQ(roll, -1);
  presenter_.ExpectDialog(kDrillSegmentationDialogId).Hit(kDrillLimitSize).CloseBox();
  AskDrillFileSegmentation(0, &roll);
  EXPECT_EQ(roll, -1) << "only OK stores";
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

}  // namespace
