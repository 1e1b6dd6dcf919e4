// The plotted shapes as commands: how many pen passes a pad, a line, a
// circle or an arc takes and where they lie, the hole rule, end caps, check
// plots, markers and drill codes, stroke texts, arcs split at the quarters,
// thermals and snapped triangles.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>

#include "tests/board/outputs/penplot/PenPlotTestSupport.h"

namespace {

using penplot_test::Occurrences;
using penplot_test::PenPlotTest;

// The radii of the HP-GL circles of a plot, in order.
std::vector<int> CircleRadii(const std::string& text) {
  std::vector<int> radii;
  std::regex circle("CI(-?\\d+),10;");
  for (std::sregex_iterator it(text.begin(), text.end(), circle), end; it != end; ++it)
    radii.push_back(std::stoi((*it)[1]));
  return radii;
}

class PlotShapes : public PenPlotTest {};

// The pads of the edge cases: the pen fills what the annulus cannot hold.
TEST_F(PlotShapes, RoundPadsAreConcentricCirclesDownToTheirHoles) {
  UsePen(kHpglLargeSheet, 1, 28);
  EXPECT_EQ(CircleRadii(Capture([] { PlotRoundPad({0, 0}, 60, 30); })), (std::vector<int>{15, 1}));
  UsePen(kHpglLargeSheet, 2, 14);
  std::vector<int> expected;
  for (int r = 192; r >= 2; r -= 10) expected.push_back(r);
  EXPECT_EQ(CircleRadii(Capture([] { PlotRoundPad({0, 0}, 200, 0); })), expected);
  // The hole rule: a 100 hole stops the passes at it; at most 15 in mode 1;
  // opaque in mode 2.
  const size_t normal = CircleRadii(Capture([] { PlotRoundPad({0, 0}, 200, 100); })).size();
  gPlotterSettings.padHoleMode = 1;
  const size_t small = CircleRadii(Capture([] { PlotRoundPad({0, 0}, 200, 100); })).size();
  gPlotterSettings.padHoleMode = 2;
  const size_t opaque = CircleRadii(Capture([] { PlotRoundPad({0, 0}, 200, 100); })).size();
  EXPECT_EQ(normal, size_t((192 - (100 + 7)) / 10 + 1));
  EXPECT_EQ(small, size_t((192 - (15 + 7)) / 10 + 1));
  EXPECT_EQ(opaque, expected.size());
}

TEST_F(PlotShapes, ACheckPlotDrawsEveryShapeOnce) {
  UsePen(kHpglLargeSheet, 1, 14);
  gPlotterSettings.checkPlot = 1;
  EXPECT_EQ(CircleRadii(Capture([] { PlotRoundPad({0, 0}, 200, 0); })).size(), 1u);
  EXPECT_EQ(Occurrences(Capture([] { PlotSquarePad({0, 0}, 200, 40); }), "PU;PA"), 1u);
  const std::string oblong = Capture([] { PlotOblongPad({0, 0}, 100, 0, 2); });
  EXPECT_EQ(Occurrences(oblong, "AA"), 2u);  // one half-circle row per end
  EXPECT_EQ(CircleRadii(oblong).size(), 1u);
  UsePen(kDmpSmallSheet, 1, 14);
  EXPECT_EQ(Occurrences(Capture([] { PlotOblongPad({0, 0}, 100, 0, 3); }), "A CE"), 2u);
}

TEST_F(PlotShapes, LinesGetRoundOrSquareCapsUnlessNarrowerThanThePen) {
  UsePen(kHpglLargeSheet, 1, 28);
  const std::string narrow = Capture([] { PlotLine({0, 0}, {300, 0}, 28, false); });
  EXPECT_EQ(narrow, "  PU;PA 0,0;   PD;PA 0,0;   PD 300,0;   PD 300,0;   PD 0,0;  ");
  UsePen(kHpglLargeSheet, 1, 14);
  const std::string round = Capture([] { PlotLine({0, 0}, {300, 0}, 30, false); });
  EXPECT_GT(CircleRadii(round).size(), 0u);
  const std::string square = Capture([] { PlotLine({0, 0}, {300, 0}, 20, false); });
  EXPECT_EQ(CircleRadii(square).size(), 0u);
  // A line drawn backwards is the same line.
  EXPECT_EQ(Capture([] { PlotLine({300, 0}, {-300, 0}, 30, false); }), round);
}

// The pen plot's own order and directions: both sides of 16 and 17 run
// down, the bottom of 17 right to left, and 18 is dotted before its frame
// and circle.
TEST_F(PlotShapes, MarkerSidesRunDownAndEighteenIsDottedFirst) {
  UsePen(kHpglLargeSheet, 1, 28);
  auto marker = [this](int16_t kind) {
    gPenPlotColumn = 0;
    return std::regex_replace(Capture([&] { PlotMarker({100, 100}, 40, 40, kind); }), std::regex("[ \n\r]"), "");
  };
  const std::string x = "PU;PA80,80;PD;PA120,120;PU;PA120,80;PD;PA80,120;PU;";
  const std::string sides = "PU;PA80,80;PD;PA80,120;PU;PU;PA120,80;PD;PA120,120;PU;";
  EXPECT_EQ(marker(16), x + sides);
  EXPECT_EQ(marker(17), x + sides + "PU;PA120,120;PD;PA80,120;PU;");
  const std::string eighteen = marker(18);
  EXPECT_EQ(eighteen.rfind("PU;PA100,100;PD;PU;", 0), 0u) << eighteen;
  EXPECT_EQ(Occurrences(eighteen, "PD;PU;"), 1u);
  const std::string circle = "PU;PA100,100;CI20,10;";
  ASSERT_GE(eighteen.size(), circle.size());
  EXPECT_EQ(eighteen.substr(eighteen.size() - circle.size()), circle) << eighteen;
}

TEST_F(PlotShapes, MarkersAreDrawnAtLeastFiveBigAndOtherKindsWriteTheDrillCode) {
  UsePen(kHpglLargeSheet, 2, 28);
  // Kind 4 of size 3: a circle of radius R x 2 and a dot.
  EXPECT_EQ(Capture([] { PlotMarker({100, 100}, 3, 3, 4); }), " PU;PA200,200;CI4,10;    PU;PA 200,200;   PD; PU;");
  // Kind 0 and kind 22 write the drill's code: the letter of a drill size
  // (40 is "D") in a field of three, or any other size in decimal.
  auto code = [this](int size, int kind) {
    gPenPlotColumn = 0;
    return Capture([&] { PlotMarker({100, 100}, size, size, int16_t(kind)); });
  };
  auto text = [this](int size, const char* string) {
    gPenPlotColumn = 0;
    return Capture([&] {
      const PlotPt anchor{110, 100 + size / 2};
      const int32_t length = int32_t(std::strlen(string));
      PlotText(anchor, PlotRect{anchor.v, anchor.h, anchor.v + 90, anchor.h + 50 * length}, 144, 0, false, false, false,
               true, 144, string);
    });
  };
  const std::string d = code(40, 0);
  EXPECT_EQ(code(40, 22), d);
  auto endsWith = [](const std::string& all, const std::string& end) {
    return all.size() >= end.size() && all.compare(all.size() - end.size(), end.size(), end) == 0;
  };
  auto withoutBreaks = [](std::string t) { return std::regex_replace(t, std::regex("\n\r"), ""); };
  EXPECT_TRUE(endsWith(withoutBreaks(d), withoutBreaks(text(40, "D  ")))) << d;
  EXPECT_TRUE(endsWith(withoutBreaks(code(41, 0)), withoutBreaks(text(41, "41"))));
  EXPECT_FALSE(endsWith(withoutBreaks(code(41, 0)), withoutBreaks(text(41, "D  "))));
  // A fixed symbol size draws every plus alike but still names each drill.
  DesignRecord* design = NewDesign();
  design->drillSymbolMode = 1;
  design->drillSymbolSizeLimit = 60;
  const std::string fixed = code(40, 0);
  EXPECT_NE(fixed, d);
  EXPECT_TRUE(endsWith(withoutBreaks(fixed), withoutBreaks(text(60, "D  ")))) << fixed;
}

TEST_F(PlotShapes, TextsAreStrokedCharacterByCharacter) {
  UsePen(kHpglLargeSheet, 1, 28);
  const PlotRect bounds{0, 0, 60, 120};
  auto plot = [&](const char* s, bool bold = false, bool stacked = false) {
    gPenPlotColumn = 0;
    return Capture([&] { PlotText({0, 60}, bounds, 60, 0, stacked, false, bold, false, 70, s); });
  };
  // A character outside 32..127 is a space, and still advances.
  EXPECT_EQ(plot("\x01"
                 "A"),
            plot(" A"));
  EXPECT_NE(plot(" A"), plot("A"));
  // Bold: 30 x R / pen passes (one with this pen), else 15 x R / pen, at least one.
  EXPECT_EQ(plot("AB", true), plot("AB"));
  UsePen(kHpglLargeSheet, 1, 14);
  EXPECT_EQ(Occurrences(plot("AB", true), "PU;PA"), 2 * Occurrences(plot("AB"), "PU;PA"));
  // Stacked: every character starts again at X0, one height (70) lower.
  auto points = [](const std::string& text) {
    std::regex point(" P[UD];PA (-?\\d+),(-?\\d+);");
    std::vector<std::pair<int, int>> out;
    for (std::sregex_iterator it(text.begin(), text.end(), point), end; it != end; ++it)
      out.push_back({std::stoi((*it)[1]), std::stoi((*it)[2])});
    return out;
  };
  const auto three = points(plot("III", false, true));
  ASSERT_EQ(three.size() % 3, 0u);
  const size_t each = three.size() / 3;
  ASSERT_GT(each, 0u);
  for (size_t k = 1; k < 3; ++k)
    for (size_t i = 0; i < each; ++i) {
      EXPECT_EQ(three[k * each + i].first, three[i].first) << k << " " << i;
      EXPECT_EQ(three[k * each + i].second, three[i].second + 70 * int(k)) << k << " " << i;
    }
}

TEST_F(PlotShapes, ArcsAreSplitAtTheQuartersWithChordsBySize) {
  UsePen(kHpglLargeSheet, 1, 28);
  // -90 from 45 is the arc from 315 to 405: its first point is at 315 degrees.
  const std::string arc = Capture([] { PlotArc(PlotRect{0, 0, 200, 200}, 45, -90, 10, false); });
  // Centre (100, 100), radius 100 - 14 = 86: 86 x sin 315 = -60, 86 x cos 315 = 60.
  EXPECT_EQ(arc.find(" PU;PA40,40;"), 0u) << arc;
  // ... and its last at 45 degrees.
  EXPECT_NE(arc.rfind(" PD;PA160,40;"), std::string::npos) << arc;
  // A full circle of radius 6000 takes 4-degree chords, one of 100 24-degree ones.
  auto draws = [this](int radius) {
    gPenPlotColumn = 0;
    return Occurrences(Capture([&] {
                         PlotArc(PlotRect{0, 0, 2 * radius + 28, 2 * radius + 28}, 0, 360, 1, false);
                       }),
                       "PD;PA");
  };
  EXPECT_EQ(draws(6000), size_t(4 * (90 / 4 + 1 + 1)));
  EXPECT_EQ(draws(100), size_t(4 * (4 + 1)));
}

TEST_F(PlotShapes, AThermalRingLeavesFourGapsOnTheAxes) {
  UsePen(kHpglLargeSheet, 1, 28);
  const std::string ring = Capture([] { PlotThermalRing(PlotRect{0, 0, 228, 228}, 10); });
  // Radius 100 about (114, 114): the four arcs start at 15, 105, 195, 285.
  for (const char* start : {" PU;PA139,18;", " PU;PA210,139;", " PU;PA89,210;", " PU;PA18,89;"})
    EXPECT_NE(ring.find(start), std::string::npos) << start;
  EXPECT_EQ(Occurrences(ring, " PU;PA"), 4u);
}

TEST_F(PlotShapes, TrianglesAreSnappedToTheAxesOrTo45Degrees) {
  UsePen(kHpglLargeSheet, 1, 28);
  // (3, 1) has a ratio of 3: onto the axis; (2, 1) to 45 degrees.
  EXPECT_EQ(Capture([] {
              PlotTriangle({0, 0}, {3, 1}, PlotRect{}, 1, false);
            }),
            "  PU;PA 0,0;   PD;PA 3,3;   PD 3,-3;   PD 0,0;  ");
  gPenPlotColumn = 0;
  EXPECT_EQ(Capture([] {
              PlotTriangle({0, 0}, {2, 1}, PlotRect{}, 1, false);
            }),
            "  PU;PA 0,0;   PD;PA 0,4;   PD 4,0;   PD 0,0;  ");
}

TEST_F(PlotShapes, AFilledEllipseAsWideAsHighIsConcentricCircles) {
  UsePen(kHpglLargeSheet, 1, 28);
  const std::string round = Capture([] { PlotEllipseElement({0, 0}, {100, 100}, {100, 100}, 10, true); });
  EXPECT_GT(CircleRadii(round).size(), 1u);
  EXPECT_EQ(Occurrences(round, "PD;PA"), 0u);
  gPenPlotColumn = 0;
  const std::string oval = Capture([] { PlotEllipseElement({0, 0}, {200, 100}, {200, 100}, 10, true); });
  EXPECT_EQ(CircleRadii(oval).size(), 0u);
  EXPECT_GT(Occurrences(oval, "PD;PA"), 0u);
}

}  // namespace
