// The aperture table: positions and D-codes, the wheel order of the header
// and the listing, the normalisation of styles and the style cycle.
#include <gtest/gtest.h>

#include "tests/photoplot/support/PhotoplotTestSupport.h"

namespace {

using photoplot_test::PhotoplotTest;

// Checks the numbering, ordering and style rules that the dialog and the files build on. Positions
// run from 10 to 249, and the D-code, the wheel order and the top position depend on options in
// gDesignDefaults, so the tests set these before each call. Without sequential numbering,
// positions from 30 on gain 40: 30 becomes D70 and 249 becomes D289. The tests without the fixture
// work only on the entries and styles they pass in.
TEST_F(PhotoplotTest, PositionsGiveDcodesByTheSequentialOption) {
  gDesignDefaults->photoSequentialDCodes = 1;
  EXPECT_EQ(DcodeOfPosition(10), 10);
  EXPECT_EQ(DcodeOfPosition(30), 30);
  EXPECT_EQ(DcodeOfPosition(249), 249);
  gDesignDefaults->photoSequentialDCodes = 0;
  EXPECT_EQ(DcodeOfPosition(29), 29);
  EXPECT_EQ(DcodeOfPosition(30), 70);
  EXPECT_EQ(DcodeOfPosition(249), 289);
}

TEST_F(PhotoplotTest, TheWheelOrderPutsPositions30And31AfterD19) {
  gDesignDefaults->photoSequentialDCodes = 0;
  // A top position of 33 gives 24 places. Places 20 and 21 take positions 30 and 31, positions 20
  // to 29 move two places back to 22 to 31, and 32 and 33 keep their own.
  gDesignDefaults->photoTopDCode = 33;
  std::vector<int16_t> codes;
  for (int16_t w = 10; w <= ApertureTopPosition(); ++w) codes.push_back(DcodeOfPosition(OutputOrderPosition(w)));
  const std::vector<int16_t> expected{10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 70, 71,
                                      20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 72, 73};
  EXPECT_EQ(codes, expected);
  gDesignDefaults->photoSequentialDCodes = 1;
  for (int16_t w = 10; w <= 249; ++w) EXPECT_EQ(OutputOrderPosition(w), w);
}

TEST_F(PhotoplotTest, TheTopPositionIsOneOfTheThreeChoices) {
  // Stored values other than 33, 73 and 249 count as 249, as 0 and 500 do here.
  for (auto [stored, top] : {std::pair{33, 33}, {73, 73}, {249, 249}, {0, 249}, {500, 249}}) {
    gDesignDefaults->photoTopDCode = int16_t(stored);
    EXPECT_EQ(ApertureTopPosition(), top) << stored;
  }
}

TEST(ApertureTable, StartsWithTheDefaultApertureOnly) {
  ApertureTable t;
  InitApertureTable(&t);
  const ApertureEntry& d10 = ApertureAt(t, 10);
  EXPECT_EQ(d10.firstSize, 10);
  EXPECT_EQ(d10.secondSize, 10);
  EXPECT_EQ(d10.style, kStyleRound);
  EXPECT_EQ(d10.drawFlag, kDrawCode);
  EXPECT_EQ(d10.layers, kAllLayers);
  // The other 239 positions start empty and on no layer, while position 10 is on all of them.
  for (int16_t p = 11; p <= 249; ++p) {
    EXPECT_TRUE(IsApertureEmpty(ApertureAt(t, p)));
    EXPECT_EQ(ApertureAt(t, p).layers, 0u);
  }
}

TEST(ApertureTable, NormalisingKeepsTheFirstSizeTheSmaller) {
  struct Row {
    ApertureEntry before;
    ApertureEntry after;
    bool changed;
  };
  // For round and square the first size is the width: 50, 20 of style 1 is swapped and becomes
  // style 2, while 20, 50 becomes style 3 as it stands. Style 2 holds the height first, so 50, 20
  // there is taller than wide and turns into 3. In the 40s a shape has one long style for both
  // directions: 40 goes to 41 and 47 to 48, and equal sizes bring 43 back to 42.
  const Row rows[] = {
      // Round wider than tall becomes a horizontal oval, sizes swapped.
      {{50, 20, 1, 0, 0}, {20, 50, 2, 0, 0}, true},    {{20, 50, 1, 0, 0}, {20, 50, 3, 0, 0}, true},
      {{50, 20, 4, 0, 0}, {20, 50, 5, 0, 0}, true},    {{20, 50, 4, 0, 0}, {20, 50, 6, 0, 0}, true},
      {{30, 30, 2, 0, 0}, {30, 30, 1, 0, 0}, true},    {{30, 30, 6, 0, 0}, {30, 30, 4, 0, 0}, true},
      {{50, 20, 2, 0, 0}, {20, 50, 3, 0, 0}, true},    {{50, 20, 3, 0, 0}, {20, 50, 2, 0, 0}, true},
      {{20, 50, 2, 0, 0}, {20, 50, 2, 0, 0}, false},   {{20, 50, 40, 0, 0}, {20, 50, 41, 0, 0}, true},
      {{20, 50, 47, 0, 0}, {20, 50, 48, 0, 0}, true},  {{40, 40, 43, 0, 0}, {40, 40, 42, 0, 0}, true},
      {{40, 40, 46, 0, 0}, {40, 40, 45, 0, 0}, true},  {{40, 40, 1, 0, 0}, {40, 40, 1, 0, 0}, false},
      {{10, 90, 18, 0, 0}, {10, 90, 18, 0, 0}, false},
  };
  for (const Row& r : rows) {
    ApertureEntry e = r.before;
    EXPECT_EQ(NormalizeApertureStyle(&e), r.changed) << r.before.style;
    EXPECT_EQ(e.firstSize, r.after.firstSize) << r.before.style;
    EXPECT_EQ(e.secondSize, r.after.secondSize) << r.before.style;
    EXPECT_EQ(e.style, r.after.style) << r.before.style;
  }
}

TEST(ApertureTable, TheStyleButtonCyclesThroughTheOfferedStyles) {
  std::vector<int16_t> seen;
  int16_t style = 1;
  // Each result is the input of the next step, so 14 steps visit the 14 offered styles once and
  // end at 1 again; 44 is passed over.
  for (int i = 0; i < 14; ++i) seen.push_back(style = NextApertureStyle(style));
  const std::vector<int16_t> expected{2, 3, 4, 5, 6, 40, 41, 42, 43, 45, 46, 47, 48, 1};
  EXPECT_EQ(seen, expected);
  // Styles from a file that the button does not offer step on to the next one.
  EXPECT_EQ(NextApertureStyle(18), 40);
  // Nothing is offered above 48, so 55 and 100 wrap round to 1.
  EXPECT_EQ(NextApertureStyle(55), 1);
  EXPECT_EQ(NextApertureStyle(100), 1);
  EXPECT_EQ(NextApertureStyle(0), 1);
}

TEST(ApertureTable, StyleNamesOfTheListing) {
  EXPECT_EQ(ApertureStyleName(2), "Oval");
  EXPECT_EQ(ApertureStyleName(6), "RCT");
  EXPECT_EQ(ApertureStyleName(46), "Neg Thrml Oval");
  EXPECT_EQ(ApertureStyleName(55), "Drill Target");
  // A style without a name of its own is listed by its number.
  EXPECT_EQ(ApertureStyleName(7), "Style 7");
}

}  // namespace
