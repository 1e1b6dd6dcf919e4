// Texts of the Gerber output in the stroke font: one record per glyph point
// and a move to where the next character starts; characters outside the
// font as spaces; bold texts in two passes unless a single pass was asked
// for; stacked texts a character to a line.
#include <gtest/gtest.h>

#include <regex>

#include "photoplot/shapes/GerberText.h"
#include "suite/text/StrokeFont.h"
#include "tests/photoplot/support/PhotoplotTestSupport.h"

namespace {

using photoplot_test::PhotoplotTest;
using photoplot_test::Pt;

std::pair<int, int> HV(Point p) { return {p.h, p.v}; }

class GerberText : public PhotoplotTest {
 protected:
  void SetUp() override {
    PhotoplotTest::SetUp();
    design_ = NewDesign();
    ASSERT_EQ(InitStrokeFont(), noErr);
  }
  // One character at the pen; the pen as it is left.
  std::string Character(Point* pen, int16_t divisor, int16_t height, int16_t rotation, uint8_t c) {
    return Capture([&] { WriteStrokeCharacter(pen, divisor, height, rotation, c, false); });
  }
  DesignRecord* design_ = nullptr;
};

TEST_F(GerberText, ACharacterOutsideTheFontIsASpaceAndStillAdvances) {
  Point pen = Pt(500, 100);
  std::string space = Character(&pen, 10, 60, 0, ' ');
  // The space's one entry (its end) and the move to the next character,
  // 9 tenths of the width on (54 at a divisor of 10), on the baseline 3
  // twelfths above the pen.
  EXPECT_EQ(space, "X00154Y-00485D02*\r\nX00154Y-00485D02*\r\n");
  EXPECT_EQ(HV(pen), HV(Pt(500, 154)));
  for (uint8_t c : {uint8_t(7), uint8_t(200)}) {
    Point other = Pt(500, 100);
    EXPECT_EQ(Character(&other, 10, 60, 0, c), space) << int(c);
    EXPECT_EQ(HV(other), HV(pen));
  }
}

TEST_F(GerberText, GlyphPointsStandOnTheFontsGridTurnedWithTheText) {
  // The first glyph point of "L" (a move), scaled: up v x H / 12 from the
  // pen, along |h| x H / D.
  const StrokeGlyphEntry first = gStrokeFont['L' - kStrokeFirstCode][0];
  Point pen = Pt(500, 100);
  std::string text = Character(&pen, 10, 60, 0, 'L');
  char expected[64];
  std::snprintf(expected, sizeof expected, "X%05dY-%05dD02*", 100 + std::abs(first.h) * 6, 500 - first.v * 5);
  EXPECT_EQ(text.substr(0, 17), expected);
  // Turned a quarter: the advance runs down the board (Y falls).
  Point turned = Pt(500, 100);
  Character(&turned, 10, 60, 90, 'L');
  EXPECT_EQ(HV(turned), HV(Pt(554, 100)));
}

TEST_F(GerberText, BoldTextsHaveTwoPassesUnlessOneWasAsked) {
  SetPenFromSize(10);
  auto write = [&](bool bold, bool single) {
    return Capture(
        [&] { WriteGerberText(Pt(500, 100), Pt(440, 100), Pt(500, 282), 0, false, false, bold, single, 0, "AB"); });
  };
  std::string plain = write(false, false);
  EXPECT_EQ(write(true, true), plain);
  std::string bold = write(true, false);
  EXPECT_EQ(bold.substr(0, plain.size()), plain);
  // The second pass a pen step further in both directions.
  std::string second = Capture(
      [&] { WriteGerberText(Pt(505, 105), Pt(440, 100), Pt(500, 282), 0, false, false, false, false, 0, "AB"); });
  EXPECT_EQ(bold.substr(plain.size()), second);
  EXPECT_EQ(
      Capture([&] { WriteGerberText(Pt(500, 100), Pt(440, 100), Pt(500, 282), 0, false, false, true, false, 0, ""); }),
      "");
}

TEST_F(GerberText, StackedCharactersStandOneBelowTheOtherFromTheSameStart) {
  // Bounds 180 high for three characters: each 60 high and (100 - 4) wide.
  std::string stacked = Capture(
      [&] { WriteGerberText(Pt(300, 100), Pt(100, 100), Pt(280, 200), 0, true, false, false, false, 70, "ABC"); });
  const int16_t height = 60, divisor = int16_t(60 * 10 / 96);
  std::string expected;
  Point start = Pt(300, 100);
  for (uint8_t c : {'A', 'B', 'C'}) {
    Point pen = start;
    expected += Character(&pen, divisor, height, 0, c);
    start = Pt(start.v + 70, 100);
  }
  EXPECT_EQ(stacked, expected);
}

}  // namespace
