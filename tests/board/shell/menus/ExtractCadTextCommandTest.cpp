// File > Export > "Drill && OTHER..." driven as a person would: dialog 509
// "Extract CAD Text File" with the reports' and the printing's hooks
// recording what they are asked to make.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "board/shell/designs/DesignBounds.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/menus/ExtractCadTextCommand.h"
#include "tests/board/support/AppShellSupport.h"

namespace {

std::vector<std::pair<int16_t, int16_t>> gReports;  // {mode, kind}
std::vector<int16_t> gRadios;
int gDrillListsPrinted = 0;
// Holds gPlotOutputFailed as the export hook found it at its latest call, since each call
// overwrites the one before.
bool gFailedAtCall = false;

class ExtractCadText : public AppShellTest {
 protected:
  void SetUp() override {
    AppShellTest::SetUp();
    gReports.clear();
    gRadios.clear();
    gDrillListsPrinted = 0;
    gBoardShellHooks.exportDrillReports = [](int16_t mode, int16_t kind) {
      gFailedAtCall = gPlotOutputFailed;
      gReports.push_back({mode, kind});
    };
    gBoardShellHooks.outputCommand = [](int16_t radio) {
      gRadios.push_back(radio);
      return true;
    };
    gBoardShellHooks.printDrillList = [] { ++gDrillListsPrinted; };
  }
  // The hooks and the failure flag are globals, so they are put back before the base class tears
  // down; a later test would otherwise reach these recorders or start with the flag raised.
  void TearDown() override {
    gBoardShellHooks.exportDrillReports = nullptr;
    gBoardShellHooks.outputCommand = nullptr;
    gBoardShellHooks.printDrillList = nullptr;
    gPlotOutputFailed = false;
    AppShellTest::TearDown();
  }
};

TEST_F(ExtractCadText, EachChoiceMakesItsReportAndTheDialogStaysOpen) {
  ASSERT_EQ(DoMenuCommandId(nullptr, 2201), 1);
  gPlotOutputFailed = true;  // left over from a report before
  // "Make It" stays disabled until a choice is hit, and hitting another choice clears the one
  // before. The script makes seven choices without leaving the dialog: four go to the reports'
  // hook, two to outputCommand and one to the drill list.
  presenter_.ExpectDialog(kExtractCadTextDialogId)
      .ExpectEnabled(kExtractMakeIt, false)
      .ExpectValue(kExtractExcellonOffset, 0)
      .Hit(kExtractExcellonOffset)
      .ExpectEnabled(kExtractMakeIt, true)
      .Hit(kExtractMakeIt)
      .ExpectOpen()
      .Hit(kExtractDrillAbsolute)
      .ExpectValue(kExtractExcellonOffset, 0)
      .Hit(kExtractMakeIt)
      .Hit(kExtractDrillOffset)
      .Hit(kExtractMakeIt)
      .Hit(kExtractExcellonAbsolute)
      .Hit(kExtractMakeIt)
      .Hit(kExtractDeviceCentres)
      .Hit(kExtractMakeIt)
      .Hit(kExtractPickAndPlace)
      .Hit(kExtractMakeIt)
      .Hit(kExtractPrintDrillList)
      .Hit(kExtractMakeIt)
      .Hit(kExtractDone);
  EXPECT_EQ(DoMenuCommandId(nullptr, 2237), 1);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(presenter_.Dialogs().front().title, "Extract CAD Text File");
  // The pairs stand in the order of the hits. Offset gives mode 2 and absolute mode 1, Excellon
  // gives kind 1 and the plain drill report kind 0, so the first hit, Excellon with offset, is {2,
  // 1}.
  EXPECT_EQ(gReports, (std::vector<std::pair<int16_t, int16_t>>{{2, 1}, {1, 0}, {2, 0}, {1, 1}}));
  // Device centres pass 8 and pick and place passes 9; neither goes through exportDrillReports.
  EXPECT_EQ(gRadios, (std::vector<int16_t>{8, 9}));
  EXPECT_FALSE(gFailedAtCall) << "\"Make It\" clears the failure flag first";
  EXPECT_EQ(gDrillListsPrinted, 1);
}

TEST_F(ExtractCadText, EscapeLeavesWithoutMakingAnything) {
  ASSERT_EQ(DoMenuCommandId(nullptr, 2201), 1);
  // A choice is already selected when Escape comes, so an empty gReports shows that selecting
  // makes nothing by itself.
  presenter_.ExpectDialog(kExtractCadTextDialogId).Hit(kExtractDrillAbsolute).Escape();
  EXPECT_EQ(DoMenuCommandId(nullptr, 2237), 1);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  // Escape ends the dialog with the same item as the Done button.
  EXPECT_EQ(presenter_.Dialogs().back().endItem, kExtractDone);
  EXPECT_TRUE(gReports.empty());
}

TEST_F(ExtractCadText, WithoutTheReportsTheChoiceIsNotAvailable) {
  ASSERT_EQ(DoMenuCommandId(nullptr, 2201), 1);
  // Takes away the hooks SetUp installed. The script then tries one choice from each, so two
  // messages are due.
  gBoardShellHooks.exportDrillReports = nullptr;
  gBoardShellHooks.outputCommand = nullptr;
  presenter_.ExpectDialog(kExtractCadTextDialogId)
      .Hit(kExtractExcellonOffset)
      .Hit(kExtractMakeIt)
      .Hit(kExtractPickAndPlace)
      .Hit(kExtractMakeIt)
      .Hit(kExtractDone);
  EXPECT_EQ(DoMenuCommandId(nullptr, 2237), 1);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  int notAvailable = 0;
  for (const auto& m : presenter_.Messages())
    notAvailable +=
        m.request.text == "\"Export Drill & OTHER...\" is not available in this version of the board editor.";
  EXPECT_EQ(notAvailable, 2);
}

}  // namespace
