// The exact text of the plotter commands in HP-GL and DMP: points through
// the offset, the scale and the mirror; moves, draws, outlines, circles,
// ellipses, the half-circle rows of oblong pads, the layer preamble and
// closing; the line break after the command that reaches column 80; and the
// plotter's 16-bit range, which stops the plot instead of wrapping.
#include <gtest/gtest.h>

#include "tests/board/outputs/penplot/PenPlotTestSupport.h"

namespace {

using penplot_test::PenPlotTest;

// Compares the text of plotter commands character by character, spaces included. The tests set
// language, scale, mirror and pen in gPlotterSettings, mostly through UsePen, then call the
// writers inside Capture, which sends output to a scratch file and returns its content. The order
// matters, because the writers read those settings when they run. Capture sets the column and
// clears gPlotOutputFailed on entry, while the other plot globals keep their values until the
// fixture resets them between tests.
class PlotLanguage : public PenPlotTest {};

TEST_F(PlotLanguage, MovesDrawsAndOutlinesInBothLanguages) {
  struct Case {
    int16_t language;
    bool mirrored;
    // Called later, inside Capture, so the language and mirror of its own row are already in
    // force.
    std::function<void()> write;
    std::string text;
  };
  const PlotPt p{100, 200};
  // The ratio is 1 throughout, so coordinates come out unscaled. A row with mirrored true keeps x,
  // and one with false writes 32000 - x, so 100 becomes 31900. A circle of radius 0 is still
  // written, with radius 1.
  const Case cases[] = {
      {kDmpSmallSheet, true, [&] { PlotPoint(p, false); }, " A U 100,200   "},
      {kDmpSmallSheet, true, [&] { PlotPoint(p, true); }, " A D 100,200   "},
      {kHpglLargeSheet, true, [&] { PlotPoint(p, true); }, " PD;PA 100,200;  "},
      {kHpglLargeSheet, false, [&] { PlotPoint(p, false); }, " PU;PA 31900,200;  "},
      {kDmpLargeSheet, false, [&] { PlotPoint(p, false); }, " A U 31900,200   "},
      {kHpglSmallSheet, true,
       [&] {
         SetPlotPen(true);
         SetPlotPen(false);
       },
       " PD; PU;"},
      {kDmpMediumSheet, true,
       [&] {
         SetPlotPen(true);
         SetPlotPen(false);
       },
       " D  U "},
      {kHpglLargeSheet, true, [&] { PlotCircle(p, 15); }, " PU;PA100,200;CI15,10;   "},
      {kHpglLargeSheet, true, [&] { PlotCircle(p, 0); }, " PU;PA100,200;CI1,10;   "},
      {kDmpSmallSheet, true, [&] { PlotCircle(p, 15); }, " A CC 100,200,15,  "},
      {kDmpSmallSheet, true, [&] { PlotEllipseDMP(p, 30, 10); }, " A CE 100,200,30,0,0,10,   "},
      {kHpglLargeSheet, true,
       [&] {
         PlotArcMove(p);
         PlotArcDraw(p);
       },
       " PU;PA100,200; PD;PA100,200;"},
      {kDmpSmallSheet, true,
       [&] {
         PlotArcMove(p);
         PlotArcDraw(p);
       },
       " U A 100,200, D A 100,200,"},
      {kHpglLargeSheet, true,
       [] {
         PlotQuad({0, 0}, {100, 0}, {100, 100}, {0, 100});
       },
       "  PU;PA 0,0;   PD;PA 100,0;   PD 100,100;   PD 0,100;   PD 0,0;  "},
      {kHpglLargeSheet, false,
       [] {
         // The flipped numbers are longer: this outline takes 81 characters and so ends with a
         // line break, where the unflipped one above takes 65 and does not.
         PlotQuad({0, 0}, {100, 0}, {100, 100}, {0, 100});
       },
       "  PU;PA 32000,0;   PD;PA 31900,0;   PD 31900,100;   PD 32000,100;   PD 32000,0;  \n\r"},
      {kDmpSmallSheet, true,
       [] {
         // In DMP the pen stays down after "A D", so the later corners are only appended as
         // coordinates.
         PlotQuad({0, 0}, {100, 0}, {100, 100}, {0, 100});
       },
       "  A U 0,0    A D 100,0   ,100,100   ,0,100   ,0,0   "},
      {kHpglLargeSheet, true,
       [] {
         // With false the four points are written as given, with no added draw back to the first,
         // unlike PlotQuad, which closes its outline itself.
         const PlotPt open[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 0}};
         PlotQuadPlotUnits(open, false);
       },
       "  PU;PA 0,0;   PD;PA 10,0;   PD 10,10;   PD 0,0;  "},
      {kHpglLargeSheet, true,
       [] {
         // With x unflipped, the two flags change only the spacing; the arc itself stays the same.
         PlotHalfCircleRow({1, 2}, {3, 4}, false, false);
       },
       " PA1,2; PD; AA3,4,180;PU;   "},
      {kHpglLargeSheet, true,
       [] {
         PlotHalfCircleRow({1, 2}, {3, 4}, false, true);
       },
       " PA1,2;   PD;AA3,4,180;PU;     "},
      {kHpglLargeSheet, true,
       [] {
         PlotHalfCircleRow({1, 2}, {3, 4}, true, false);
       },
       " PA1,2;   PD;AA3,4,180;PU;   "},
      {kHpglLargeSheet, false,
       [] {
         // Flipping x reverses the sense of rotation, so the sweep changes sign along with the x
         // values: 1 becomes 31999, 3 becomes 31997 and 180 becomes -180.
         PlotHalfCircleRow({1, 2}, {3, 4}, true, true);
       },
       " PA31999,2;   PD;AA31997,4,-180;PU;   "},
      {kHpglLargeSheet, true, [] { WriteLayerClosing(); }, " SP; "},
      {kDmpSmallSheet, true, [] { WriteLayerClosing(); }, " H  H "},
  };
  for (const Case& c : cases) {
    UsePen(c.language, 1, 28, c.mirrored);
    gPenPlotColumn = 0;
    EXPECT_EQ(Capture(c.write), c.text) << c.text;
  }
}

TEST_F(PlotLanguage, PointsAreOffsetClampedScaledAndMirrored) {
  UsePen(kHpglLargeSheet, 10, 28, false);
  // 32000 - 10 x 5000 is negative and written with its sign.
  EXPECT_EQ(Capture([] { PlotPoint({5000, 100}, false); }), " PU;PA -18000,1000;  ");
  // The origin is subtracted: h is 100 - 300 = -200 and v is 100 - (-200) = 300.
  gPenPlotOrigin = Point{-200, 300};  // (v, h)
  EXPECT_EQ(OffsetPlotPoint(Point{100, 100}).h, -200);
  EXPECT_EQ(OffsetPlotPoint(Point{100, 100}).v, 300);
  gPenPlotOrigin = Point{32000, 32000};
  // The limit applies to the difference, not the input: -120000 - 32000 = -152000 is held at
  // -128000, and 200000 - 32000 = 168000 at 128000.
  const PlotPt clamped = OffsetPlotPoint(PlotPt{-120000, 200000});
  EXPECT_EQ(clamped.h, -128000);
  EXPECT_EQ(clamped.v, 128000);
}

TEST_F(PlotLanguage, ALayerPreambleSetsUpThePlotter) {
  UsePen(kDmpSmallSheet, 2, 28);
  EXPECT_EQ(Capture([] { WriteLayerPreamble(2); }), " ;: H O A EC1, EF P2, V8,  ");

  // Back to the start values, which replace the DMP language and the ratio of 2 set above.
  InitPlotterSettings(&gPlotterSettings);
  const std::string hpgl = Capture([] { WriteLayerPreamble(2); });
  // 31420 x 125 / 127 and 20330 x 125 / 127, no compensation; the third
  // command reaches column 80.
  EXPECT_EQ(hpgl,
            "\x1b.Y;IN;\x1b.@80;3: VS20; SP 2;    IP-15710,-10165,15710,10165;  SC0,30925,0,"
            "20009; \n\r");
  // Compensation of -0.5 % and +0.25 %: w - (-50) x w / 10000, h - 25 x h / 10000.
  gPlotterSettings.compensationH = -50;
  gPlotterSettings.compensationV = 25;
  gPlotterSettings.penSpeed = 24;
  gPenPlotColumn = 0;
  const std::string compensated = Capture([] { WriteLayerPreamble(7); });
  EXPECT_NE(compensated.find("VS60; SP 7;"), std::string::npos) << compensated;
  // Fractions are dropped: 30925 + 154 = 31079 and 20009 - 50 = 19959.
  EXPECT_NE(compensated.find(" SC0,31079,0,19959; "), std::string::npos) << compensated;
  // The VS number is five halves of penSpeed, rounded down: 3 gives 7.5, written as 7.
  for (auto [speed, vs] : {std::pair{3, "VS7;"}, {8, "VS20;"}, {16, "VS40;"}}) {
    gPlotterSettings.penSpeed = int16_t(speed);
    gPenPlotColumn = 0;
    EXPECT_NE(Capture([] { WriteLayerPreamble(2); }).find(vs), std::string::npos) << speed;
  }
}

TEST_F(PlotLanguage, TheLineEndsAfterTheCommandThatReachesColumn80) {
  UsePen(kHpglLargeSheet, 1, 28);
  const std::string text = Capture(
      [] {
        gPenPlotLineBuffer = "123456789012";  // to column 82
        WritePlotterCommand();
        gPenPlotLineBuffer = "next";
        WritePlotterCommand();
      },
      70);
  EXPECT_EQ(text, "123456789012\n\rnext");
  // The count restarts after the break, and the break's own characters are not counted.
  EXPECT_EQ(gPenPlotColumn, 4);
  // A pad's commands are broken the same way, between two of its circles.
  gPenPlotColumn = 0;
  const std::string pad = Capture([] { PlotRoundPad({1000, 1000}, 200, 0); });
  const std::vector<std::string> lines = penplot_test::PlotLines(pad);
  ASSERT_GE(lines.size(), 2u);
  for (size_t i = 0; i < lines.size(); ++i) {
    // The last line ends where the pad ends, so it may be shorter than 80.
    if (i + 1 < lines.size()) {
      EXPECT_GE(lines[i].size(), 80u) << lines[i];
    }
    EXPECT_EQ(lines[i].find(" PU;PA"), 0u) << lines[i];
  }
}

TEST_F(PlotLanguage, ANumberBeyondThePlotterRangeStopsThePlotInsteadOfWrapping) {
  UsePen(kHpglLargeSheet, 4, 28, true);
  const std::string text = Capture([] {
    PlotPoint({8000, 100}, false);  // 32000: fits
    PlotPoint({8200, 100}, true);   // 32800: does not
    PlotPoint({100, 100}, true);    // never written: the plot has stopped
  });
  // The scale of 4 makes 8200 into 32800, above 32767. That command is dropped whole, and the
  // later point is not written although its 400,400 would fit.
  EXPECT_EQ(text, " PU;PA 32000,400;  ");
  EXPECT_TRUE(gPlotRangeExceeded);
  EXPECT_TRUE(gPlotOutputFailed);
}

TEST_F(PlotLanguage, PortOutputIsRefusedAndStopsThePlot) {
  UsePen(kHpglLargeSheet, 1, 28);
  // Capture would switch output to a file, so the writer is called directly here.
  gPlotToFile = 0;
  gPenPlotLineBuffer = " PU;";
  WritePlotterCommand();
  WritePlotterCommand();
  // Two writes but one message: once the plot has failed, the second write stays silent.
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(presenter_.Messages()[0].request.text, "Serial Port Not supported in this version!!");
  EXPECT_TRUE(gPlotOutputFailed);
}

}  // namespace
