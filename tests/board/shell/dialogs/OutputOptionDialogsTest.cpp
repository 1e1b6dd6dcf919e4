// The print and plot mode dialogs, the output value and the layer visibility
// driven as a person would, with their effect on the option bits and the
// visible layers.
#include <gtest/gtest.h>

#include "board/shell/dialogs/OutputOptionDialogs.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/BitStrings.h"
#include "tests/board/support/AppShellSupport.h"

namespace {

// Fixture for the option dialogs. Some act on the current design and others on the defaults or the
// caller's variables, so only the tests that need a design call NewDesign.
class OutputOptionDialogs : public AppShellTest {
 protected:
  DesignRecord* NewDesign() {
    EXPECT_EQ(DoMenuCommandId(nullptr, 2201), 1);
    return gCurrentDesign;
  }
  // Builds an option word with SetPlotOptionBit, the code's own setter, so the expected values do
  // not depend on how the bits are numbered inside the word.
  static int16_t Word(std::initializer_list<int16_t> bits) {
    int16_t w = 0;
    for (int16_t b : bits) SetPlotOptionBit(&w, b, true);
    return w;
  }
};

// The pen choice replaces the colour bit, but the mirror bit is not part of this dialog's choice
// and must survive both Escape and OK.
TEST_F(OutputOptionDialogs, PrintModeIsOneChoiceAndGoesBackOnlyWithOk) {
  DesignRecord* g = NewDesign();
  ASSERT_NE(g, nullptr);
  g->plotOptionBits = Word({kPlotColourBit, kPlotMirrorBit});
  presenter_.ExpectDialog(kPrintPenOptionsDialogId)
      .ExpectValue(4, 1)
      .Hit(6)
      .ExpectValue(4, 0)
      .ExpectValue(6, 1)
      .Escape();
  EXPECT_FALSE(PrintPenOptionsDialog(kDesignWindowKind));
  EXPECT_EQ(g->plotOptionBits, Word({kPlotColourBit, kPlotMirrorBit}));
  // Cleared after the cancelled run, so that the low bit tested at the end can only come from the
  // accepted one.
  gPrefsDirty = 0;
  presenter_.ExpectDialog(kPrintPenOptionsDialogId).Hit(5).Hit(1);
  EXPECT_TRUE(PrintPenOptionsDialog(kDesignWindowKind));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(g->plotOptionBits, Word({kPlotSolidPenBit, kPlotMirrorBit}));
  EXPECT_TRUE(gPrefsDirty & 1);
}

// The stored word has both pen bits set, which the radios show as they are. Clicking item 6 drops
// the multi-pen bit, and the three toggles turn the pause bit off and the frame-only and mirror
// bits on.
TEST_F(OutputOptionDialogs, BothPenRadiosShowUntilOneIsClickedAndChecksFlipTheirBits) {
  gDesignDefaults->plotOptionBits = Word({kPlotMultiPenBit, kPlotSinglePenBit, kPlotPauseToolsBit});
  presenter_.ExpectDialog(kImagingOptionsDialogId)
      .ExpectValue(5, 1)
      .ExpectValue(6, 1)
      .Hit(6)
      .ExpectValue(5, 0)
      .ExpectValue(6, 1)
      .Toggle(4)
      .Toggle(7)
      .Toggle(9)
      .Hit(1);
  // With 0 for the window kind the dialog works on the defaults record, so no design is opened
  // here.
  EXPECT_TRUE(ImagingOptionsDialog(0));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(gDesignDefaults->plotOptionBits, Word({kPlotSinglePenBit, kPlotFrameOnlyBit, kPlotMirrorBit}));
}

// The limit acts while typing, not at OK: 2000 becomes 1000 in the field at once. Zero is left
// standing, but OK is disabled until 250 replaces it.
TEST_F(OutputOptionDialogs, OutputScaleIsHeldToItsMaximumAndZeroDisablesOk) {
  int16_t scale = 100;
  presenter_.ExpectDialog(kOutputScaleDialogId)
      .ExpectText(4, "Output scale:")
      .ExpectText(5, "%")
      .ExpectText(3, "100")
      .Paste(3, "2000")
      .ExpectText(3, "1000")
      .Paste(3, "0")
      .ExpectEnabled(1, false)
      .Paste(3, "250")
      .Hit(1);
  EXPECT_TRUE(AskOutputScale("Output scale:", "%", 1000, &scale));
  EXPECT_EQ(scale, 250);
  presenter_.ExpectDialog(kOutputScaleDialogId).Paste(3, "70").Hit(2);
  EXPECT_FALSE(AskOutputScale("Output scale:", "%", 1000, &scale));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(scale, 250);
}

TEST_F(OutputOptionDialogs, SetAllUsedShowsExactlyTheLayersInUse) {
  // The first byte is full, so rows 0 to 7 start flagged and row 8 does not, which the script
  // checks before it changes anything.
  uint8_t visible[4] = {0xFF, 0, 0, 0};
  uint8_t inUse[4] = {};
  BitSet(inUse, 2);
  BitSet(inUse, 5);
  presenter_.ExpectDialog(kLayerVisibilityDialogId)
      .Inspect([](DialogRef d) {
        EXPECT_EQ(CountDialogListRows(d, kVisibilityList), 32);
        EXPECT_EQ(GetDialogListRowText(d, kVisibilityList, 0).substr(0, 4), "L1: ");
        EXPECT_TRUE(GetDialogListRowFlag(d, kVisibilityList, 7));
        EXPECT_FALSE(GetDialogListRowFlag(d, kVisibilityList, 8));
      })
      .Hit(kVisibilitySetUsed)
      .PickRow(kVisibilityList, 31)
      .PickRow(kVisibilityList, 31)
      .Hit(1);
  EXPECT_TRUE(SetLayerVisibilityDialog(visible, inUse));
  // Row 31 was picked twice, on and off again, so the last bit must match too. The four bytes hold
  // the 32 layers.
  EXPECT_EQ(std::memcmp(visible, inUse, 4), 0);
  // Both scripts are queued ahead of the calls: the first call below uses the one ending in
  // Escape, the second the one ending in OK.
  presenter_.ExpectDialog(kLayerVisibilityDialogId).Hit(kVisibilitySetAll).Escape();
  presenter_.ExpectDialog(kLayerVisibilityDialogId).Hit(kVisibilityClearAll).Hit(1);
  EXPECT_FALSE(SetLayerVisibilityDialog(visible, inUse));
  EXPECT_EQ(std::memcmp(visible, inUse, 4), 0);
  EXPECT_TRUE(SetLayerVisibilityDialog(visible, inUse));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  for (uint8_t b : visible) EXPECT_EQ(b, 0);
}

TEST_F(OutputOptionDialogs, SetVisibleLayersFromTheLayoutMenuChangesTheDesignsView) {
  DesignRecord* g = NewDesign();
  ASSERT_NE(g, nullptr);
  // All layers start visible, so the 31 cleared bits below must come from the dialog.
  std::memset(g->visibleLayers, 0xFF, 4);
  presenter_.ExpectDialog(kLayerVisibilityDialogId).Hit(kVisibilityClearAll).PickRow(kVisibilityList, 3).Hit(1);
  EXPECT_EQ(DoMenuCommandId(nullptr, 2508), 1);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  // Row numbers and bit numbers both count from 0, so picking row 3 sets bit 3 and no other.
  for (int n = 0; n < 32; ++n) EXPECT_EQ(BitTst(g->visibleLayers, n), n == 3) << n;
}

}  // namespace
