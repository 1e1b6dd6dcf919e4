// The pen plotter's settings and their dialogs as a person uses them: the
// start values, "Pen Plotter Options" (401) with its paper table and the
// medium-sheet DMP plotter's speed, "Offset/Compensation" (408) with what
// typing keeps, and Cancel in both leaving every value as it was.
#include <gtest/gtest.h>

#include <cstring>

#include "board/shell/dialogs/PrintPlotDialogs.h"
#include "tests/board/outputs/penplot/PenPlotTestSupport.h"

namespace {

using penplot_test::PenPlotTest;

// Scripts a person's clicks and typing through presenter_ and checks what the plotter dialogs
// leave behind in the global gPlotterSettings, in a design's plotOptionBits and in the caller's
// offsets. A test first queues the expected dialog with its steps, then calls the function that
// runs the dialog, and only then looks at the result and at presenter_.Clean(). In these scripts
// item 1 ends a dialog with OK and item 2 with Cancel. The fixture itself adds only a byte
// comparison of two settings records, used for the Cancel case.
class PlotterDialogs : public PenPlotTest {
 protected:
  // Compares raw bytes, so a field added to PlotterSettings is covered without a change here.
  // Padding bytes count too, and a pointer or handle would be compared by its own value, not by
  // what it refers to.
  static bool SameSettings(const PlotterSettings& a, const PlotterSettings& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
  }
};

TEST_F(PlotterDialogs, AFreshStartHasTheFactorySettings) {
  // Whatever a session changed is gone at the next start.
  gPlotterSettings.outputRatio = 10;
  // 12 differs from the 28 expected of this entry below, so a reset that skipped the pen tables
  // would fail.
  gPlotterSettings.singlePenTable[3].width = 12;
  InitGlobalDefaults();
  const PlotterSettings& s = gPlotterSettings;
  EXPECT_EQ(s.plotterLanguage, kHpglLargeSheet);
  EXPECT_EQ(s.outputRatio, 2);
  EXPECT_EQ(s.paperSize, 4);
  EXPECT_EQ(s.plotWidth, 30000u);
  EXPECT_EQ(s.plotHeight, 20000u);  // not the 21000 of paper D
  EXPECT_EQ(s.penSpeed, 8);
  EXPECT_EQ(s.toTextFile, 0);
  EXPECT_EQ(s.hardClip[0], -15710);
  EXPECT_EQ(s.hardClip[3], 10165);
  // Entry 0 belongs to layer 1. It alone has width 14, and pen 1 in the multi-pen table; the
  // others have pen 2 and width 28 in both tables.
  for (int n = 0; n < kPenTableSize; ++n) {
    EXPECT_EQ(s.singlePenTable[n].pen, 2);
    EXPECT_EQ(s.singlePenTable[n].width, n == 0 ? 14 : 28);
    EXPECT_EQ(s.multiPenTable[n].pen, n == 0 ? 1 : 2);
    EXPECT_EQ(s.multiPenTable[n].width, n == 0 ? 14 : 28);
  }
}

TEST_F(PlotterDialogs, TheOptionsDialogShowsAndEditsAWorkingCopy) {
  DesignRecord* d = NewDesign();
  // The bits are cleared first so that the dialog opens with the single pen chosen, whatever the
  // new design came with.
  d->plotOptionBits = 0;
  SetPlotOptionBit(&d->plotOptionBits, kPlotSinglePenBit, true);
  // The order of the hits matters, because a language or paper choice also changes values that
  // later choices leave alone. The checks after the dialog rest on these side effects.
  presenter_.ExpectDialog(kPlotterOptionsDialogId)
      .ExpectText(kModemPortItem, "COM1:")
      .ExpectText(kPrinterPortItem, "COM2:")
      .ExpectValue(kRatioFirstItem + 1, 1)     // 2 : 1
      .ExpectValue(kLanguageFirstItem + 5, 1)  // HP-GL large sheet
      .ExpectValue(kSinglePenItem, 1)
      .ExpectValue(kPaperFirstItem + 3, 1)  // D
      .ExpectValue(kSpeedFirstItem + 1, 1)  // 8 ips
      .Hit(kSpeedFirstItem + 3)             // 24 ips
      .Hit(kLanguageFirstItem + 1)          // DMP medium sheet: 3 ips only
      .ExpectValue(kSpeedFirstItem, 1)
      .Hit(kLanguageFirstItem + 3)  // HP-GL small sheet
      .Hit(kPaperFirstItem)         // A: corners from (0, 0)
      .Hit(kLanguageFirstItem + 5)  // large sheet again: corners stay
      .Hit(kRatioFirstItem + 3)     // 10 : 1
      .Hit(kMultiPenItem)
      .ExpectValue(kSinglePenItem, 0)
      .Toggle(kMirrorItem)
      .Toggle(kNoClipItem)
      .Hit(1);
  EXPECT_TRUE(RunPlotterOptionsDialog(kDesignWindowKind));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  const PlotterSettings& s = gPlotterSettings;
  // 24 ips was picked, then the DMP medium sheet forced 3, and the two HP-GL choices after it did
  // not bring the old speed back.
  EXPECT_EQ(s.penSpeed, 3);
  EXPECT_EQ(s.plotterLanguage, kHpglLargeSheet);
  EXPECT_EQ(s.outputRatio, 10);
  // The paper number is the item's offset plus 1: the first paper item gives 1, and the factory's
  // 4 showed as offset 3.
  EXPECT_EQ(s.paperSize, 1);
  EXPECT_EQ(s.plotExtent, 9000u);
  // The corners were set when paper A was chosen under the small sheet. Going back to the large
  // sheet does not recompute them, so they do not return to negative values such as the factory's
  // -15710.
  EXPECT_EQ(s.hardClip[0], 0);
  EXPECT_EQ(s.hardClip[1], 0);
  EXPECT_EQ(s.hardClip[2], 9678);
  EXPECT_EQ(s.hardClip[3], 7479);
  EXPECT_EQ(s.noClip, 1);
  // Pen mode and mirror are kept in the design's option bits, not in gPlotterSettings. Choosing
  // the multi-pen item must also clear the single-pen bit.
  EXPECT_TRUE(PlotOptionBit(d->plotOptionBits, kPlotMultiPenBit));
  EXPECT_FALSE(PlotOptionBit(d->plotOptionBits, kPlotSinglePenBit));
  EXPECT_TRUE(PlotOptionBit(d->plotOptionBits, kPlotMirrorBit));
}

TEST_F(PlotterDialogs, CancelLeavesTheSettingsAndTheOptionsAsTheyWere) {
  DesignRecord* d = NewDesign();
  const PlotterSettings before = gPlotterSettings;
  const int16_t options = d->plotOptionBits;
  presenter_.ExpectDialog(kPlotterOptionsDialogId)
      .Hit(kRatioFirstItem)
      .Hit(kPaperFirstItem + 4)
      .Toggle(kCheckPlotItem)
      .Hit(2);
  EXPECT_FALSE(RunPlotterOptionsDialog(kDesignWindowKind));
  EXPECT_TRUE(SameSettings(gPlotterSettings, before));
  EXPECT_EQ(d->plotOptionBits, options);

  // Four different starting values, none of them 0, so a field that is cleared, overwritten or
  // swapped with another shows up. Point takes v first: v is 7 and h is 8.
  Point offset{7, 8};
  int16_t h = 3, v = 4;
  presenter_.ExpectDialog(kPlotterOffsetDialogId).Type(3, "999").Type(5, "9").Hit(2);
  EXPECT_FALSE(RunPlotterOffsetDialog(kHpglLargeSheet, &offset, &h, &v));
  EXPECT_EQ(offset.v, 7);
  EXPECT_EQ(offset.h, 8);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(v, 4);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(PlotterDialogs, TheOffsetFieldsKeepDigitsAndASignAndOkClampsThem) {
  Point offset{0, 0};
  int16_t h = 0, v = 0;
  // Items 3 to 6 are offset.h, offset.v, h and v. One bad character drops the whole text to a
  // selected "0", while surplus digits are only cut off: five digits fit the offsets and two fit h
  // and v, with the sign not counted.
  presenter_.ExpectDialog(kPlotterOffsetDialogId)
      .ExpectSelectedWhole(3)
      .Type(3, "12a")
      .ExpectText(3, "0")
      .ExpectSelectedWhole(3)
      .Type(4, "-1234567")
      .ExpectText(4, "-12345")
      .Type(5, "-150")
      .ExpectText(5, "-15")
      .Type(6, "250")
      .ExpectText(6, "25")
      .Paste(3, "40000")
      .Hit(1);
  EXPECT_TRUE(RunPlotterOffsetDialog(kHpglLargeSheet, &offset, &h, &v));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  // 40000 has five digits and so passes the field's filter, but it does not fit an int16_t. OK
  // brings it down to 32000.
  EXPECT_EQ(offset.h, 32000);
  EXPECT_EQ(offset.v, -12345);
  EXPECT_EQ(h, -15);
  EXPECT_EQ(v, 25);
  // The filter itself, for the texts a paste can bring.
  EXPECT_EQ(FilterPlotterNumberText("", 5), "0");
  // A sign is accepted only in front, so the second one turns the whole text into "0".
  EXPECT_EQ(FilterPlotterNumberText("--5", 5), "0");
  // A lone sign has to stay, or a negative number could not be typed key by key.
  EXPECT_EQ(FilterPlotterNumberText("-", 2), "-");
  EXPECT_EQ(FilterPlotterNumberText("123", 2), "12");
}

TEST_F(PlotterDialogs, PadHoleChoicesTakeEffectAtOnceEvenWhenCancelled) {
  // Item 3 stands for mode 0 and item 4 for mode 1. The second dialog below expects item 4 to be
  // on, so it depends on the cancelled choice having been kept.
  presenter_.ExpectDialog(kPadHoleDialogId).ExpectValue(3, 1).Hit(4).Hit(2);
  EXPECT_FALSE(AskPadHoleOption());
  EXPECT_EQ(gPlotterSettings.padHoleMode, 1);
  presenter_.ExpectDialog(kPadHoleDialogId).ExpectValue(4, 1).Hit(3).Hit(1);
  EXPECT_TRUE(AskPadHoleOption());
  EXPECT_EQ(gPlotterSettings.padHoleMode, 0);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// "Assign Layer to Pen Number" opens the board editor's pen assignment on the
// options dialog's working copy: OK keeps the pens chosen, Cancel drops them.
TEST_F(PlotterDialogs, ThePenAssignmentEditsTheWorkingCopysPenTables) {
  DesignRecord* d = NewDesign();
  d->plotOptionBits = 0;
  SetPlotOptionBit(&d->plotOptionBits, kPlotSinglePenBit, true);
  InstallPenPlotCommands();
  // The pen assignment opens from inside the options dialog, so its script is used up before
  // endItem is hit. It ends with OK in both runs; only endItem decides whether the pens reach
  // gPlotterSettings.
  auto assignPen5ToLayer2 = [&](int16_t endItem) {
    presenter_.ExpectDialog(kPlotterOptionsDialogId).Hit(kPenAssignmentItem).Hit(endItem);
    presenter_.ExpectDialog(kPenAssignmentDialogId)
        .ExpectText(kPenLayer, "1")
        .ExpectValue(kPenDiameter30 + 1, 1)  // layer 1: width 14, .35mm
        .Hit(kPenNextLayer)
        .Paste(kPenNumber, "5")
        .Hit(kPenDiameter30)
        .Hit(1);
  };
  assignPen5ToLayer2(2);
  EXPECT_FALSE(RunPlotterOptionsDialog(kDesignWindowKind));
  // Still the factory pen and width, although the inner dialog was confirmed: its OK reached only
  // the working copy.
  EXPECT_EQ(gPlotterSettings.singlePenTable[1].pen, 2);
  EXPECT_EQ(gPlotterSettings.singlePenTable[1].width, 28);
  assignPen5ToLayer2(1);
  EXPECT_TRUE(RunPlotterOptionsDialog(kDesignWindowKind));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(gPlotterSettings.singlePenTable[1].pen, 5);
  // The item kPenDiameter30 stores width 12, and the one after it stands for 14.
  EXPECT_EQ(gPlotterSettings.singlePenTable[1].width, 12);
  // Layer 1 was shown but not edited, and the multi-pen table stays as it was because the design
  // plots with a single pen.
  EXPECT_EQ(gPlotterSettings.singlePenTable[0].pen, 2);
  EXPECT_EQ(gPlotterSettings.multiPenTable[1].pen, 2);
}

}  // namespace
