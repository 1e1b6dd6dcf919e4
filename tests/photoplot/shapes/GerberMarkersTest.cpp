// Drill markers of the Gerber output: the size rules of the design, symbols
// of strokes 5 wide, flashes and circles, and the lettered cross.
#include <gtest/gtest.h>

#include "photoplot/shapes/GerberMarkers.h"
#include "suite/text/StrokeFont.h"
#include "tests/photoplot/support/PhotoplotTestSupport.h"

namespace {

using photoplot_test::Occurrences;
using photoplot_test::PhotoplotTest;
using photoplot_test::Pt;

class GerberMarkers : public PhotoplotTest {
 protected:
  void SetUp() override {
    PhotoplotTest::SetUp();
    design_ = NewDesign();
    ASSERT_EQ(InitStrokeFont(), noErr);
    gGerberTerse = false;
    SetPenFromSize(5);  // the round draw aperture of size 5
  }
  std::string Marker(int16_t size, int16_t kind) {
    return Capture([&] { WriteMarkerSymbol(Pt(500, 500), size, kind); });
  }
  DesignRecord* design_ = nullptr;
};

TEST_F(GerberMarkers, ASmallMarkerIsWrittenAtSizeFive) {
  // Kind 4: a circle of radius 2 and one flash.
  std::string text = Marker(3, 4);
  EXPECT_EQ(Occurrences(text, "D03*"), 1);
  EXPECT_EQ(text.substr(0, 17), "X00502Y-00500D02*");
  EXPECT_EQ(Occurrences(text, "D01*"), 24);
}

TEST_F(GerberMarkers, TheDesignsSizeModeSetsTheSize) {
  // Kind 1 (an X): its first stroke starts at half the size up and left.
  design_->drillSymbolMode = 2;
  design_->drillSymbolSizeLimit = 50;
  EXPECT_EQ(Marker(30, 1).substr(0, 17), "X00475Y-00475D02*");
  EXPECT_EQ(Marker(80, 1).substr(0, 17), "X00460Y-00460D02*");
  design_->drillSymbolMode = 1;
  EXPECT_EQ(Marker(80, 1).substr(0, 17), "X00475Y-00475D02*");
  design_->drillSymbolMode = 0;
  EXPECT_EQ(Marker(80, 1).substr(0, 17), "X00460Y-00460D02*");
}

TEST_F(GerberMarkers, EveryStrokeIsOneSegmentFiveWide) {
  // With the size-5 pen the X is two strokes of a move and a draw each; a
  // pen narrower than 5 paints every line of every symbol (all but the
  // circle and dot of kind 4) with more records.
  std::string x = Marker(40, 1);
  EXPECT_EQ(x, "X00480Y-00480D02*X00520Y-00520D01*\r\nX00520Y-00480D02*X00480Y-00520D01*\r\n");
  for (int16_t kind = 1; kind <= 21; ++kind) {
    if (kind == 4) continue;
    SetPenFromSize(5);
    int draws = Occurrences(Marker(40, kind), "D01*");
    SetPenFromSize(2);
    EXPECT_GT(Occurrences(Marker(40, kind), "D01*"), draws) << kind;
  }
}

// The film's own order and directions: the right side of 16 and 17 runs up,
// the bottom of 17 left to right, and 18 is flashed after its frame and circle.
TEST_F(GerberMarkers, SideLinesRunAsTheFilmDrawsThemAndEighteenFlashesLast) {
  const std::string x = "X00480Y-00480D02*X00520Y-00520D01*\r\nX00520Y-00480D02*X00480Y-00520D01*\r\n";
  const std::string sides = "X00480Y-00480D02*X00480Y-00520D01*\r\nX00520Y-00520D02*X00520Y-00480D01*\r\n";
  EXPECT_EQ(Marker(40, 16), x + sides);
  EXPECT_EQ(Marker(40, 17), x + sides + "X00480Y-00520D02*X00520Y-00520D01*\r\n");
  const std::string eighteen = Marker(40, 18);
  EXPECT_EQ(Occurrences(eighteen, "D03*"), 1);
  EXPECT_GT(eighteen.find("D03*"), eighteen.rfind("D01*"));
  // The frame comes first: its first corner 2.5 in from the square's.
  EXPECT_EQ(eighteen.substr(0, 17), "X00482Y-00482D02*");
}

TEST_F(GerberMarkers, KindZeroAndUnknownKindsAreACrossWithItsLabel) {
  std::string zero = Marker(41, 0);
  EXPECT_EQ(Marker(41, 22), zero);
  // The cross: two strokes through the point, half the size each way.
  EXPECT_EQ(zero.substr(0, 36), "X00500Y-00480D02*X00500Y-00521D01*\r\n");
  // The label "41" from (x + 10, y + 20), two characters.
  EXPECT_NE(zero.find("Y-00"), std::string::npos);
  std::string label = zero.substr(zero.find("D01*\r\n", 40) + 6);
  int characters = 0;
  for (size_t at = 0; (at = label.find("D02*\r\nX", at)) != std::string::npos; ++at) ++characters;
  EXPECT_GE(characters, 2);
  // A drill size of the table is labelled with its letter: one character.
  int16_t drill = gDrillSymbolLetters[0].holeSize;
  std::string lettered = Marker(drill, 0);
  EXPECT_NE(lettered, Marker(int16_t(drill + 1), 0));
}

}  // namespace
