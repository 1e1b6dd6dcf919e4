// The footprint generators as tables of cases: where their pads stand, what
// kind each is, how they are numbered and named, and what they refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "board/database/records/PlaceholderFootprints.h"
#include "board/footprints/generators/ChipCarriers.h"
#include "board/footprints/generators/InLineGenerators.h"
#include "board/footprints/generators/KindNames.h"
#include "board/footprints/generators/ToAndArrayGenerators.h"
#include "board/footprints/hooks/FootprintHooks.h"
#include "platform/ui/Menus.h"
#include "tests/board/support/FootprintFixture.h"

namespace {

using editing_test::Pt;
using footprint_test::FootprintTest;
using footprint_test::Pad;

// Holds the design and one empty object that a test fills with a single generator call. Tests that
// loop over cases make a new object for each case instead, so that their pad counts do not include
// the pads of an earlier case.
class Generators : public FootprintTest {
 protected:
  void SetUp() override {
    FootprintTest::SetUp();
    g_ = Design();
    object_ = NewObject();
  }
  // Reads object_ only; a test that made its own handle has to call Pads with that handle.
  std::vector<Pad> PadsMade() { return Pads(g_, object_); }

  DesignRecord* g_ = nullptr;
  Handle object_ = 0;
};

// ---- Dual-in-line and small-outline packages ------------------------------------------------

// Each chip-carrier item of the SMT menu names the pad count of the style it
// sets (3403-3419 styles 1-17, 3420-3423 styles 21-24): the number its title
// begins with is the count of pads the style numbers.
TEST_F(Generators, ChipCarrierMenuItemsNameThePadsOfTheirStyle) {
  MenuRef smt = GetMenuHandle(3400);
  ASSERT_NE(smt, nullptr);
  // Counts the items that were really compared. Without it the test would pass on a menu in which
  // no item falls in the id range; 17 ids for styles 1-17 and 4 for styles 21-24 make the 21
  // expected below.
  int checked = 0;
  for (int16_t item = 1; item <= CountMenuItems(smt); ++item) {
    const uint16_t id = GetMenuItemCommandID(smt, item);
    if (id < 3403 || id > 3423) continue;
    // The ids run on without a gap while the styles jump from 17 to 21, hence the two offsets:
    // 3419 - 3402 = 17, but 3420 - 3399 = 21.
    const int16_t style = int16_t(id <= 3419 ? id - 3402 : id - 3399);
    const ChipCarrierShape shape = ChipCarrierGeometry(style);
    int pads = 0;
    // The body has a pads on the left and on the right and b at the bottom and at the top, so n
    // runs to 2(a + b). A number of -1 marks a pad without a number, which the title does not
    // count: style 21 has 32 pads and 28 numbers.
    for (int16_t n = 1; n <= 2 * (shape.a + shape.b); ++n) pads += ChipCarrierPinNumber(style, n) != -1;
    const std::string title = GetMenuItemText(smt, item);
    // atoi stops at the first character that is not a digit and gives 0 for a title that does not
    // begin with a number, so such a title fails here too.
    EXPECT_EQ(std::atoi(title.c_str()), pads) << id << " \"" << title << "\" style " << style;
    ++checked;
  }
  EXPECT_EQ(checked, 21);
}

TEST_F(Generators, FourteenPinDipInVerticalRows) {
  // The requested pad shape reaches the generator through this global and not as an argument, so
  // it has to be set before the call.
  gGeneratorPadShape = 1;
  MakeDualInLine(Pt(0, 0), kDipVKind, object_, false, 35, 2, kDesignWindowKind);
  const std::vector<Pad> pads = PadsMade();
  ASSERT_EQ(pads.size(), 14u);
  for (int i = 0; i < 14; ++i) {
    SCOPED_TRACE("pin " + std::to_string(i + 1));
    // Down the left row, then up the right row 300 across.
    EXPECT_EQ(pads[i].h, i < 7 ? 0 : 300);
    // The second row counts back up: i = 7 gives 600, level with pin 7, and i = 13 gives 0, level
    // with pin 1.
    EXPECT_EQ(pads[i].v, i < 7 ? 100 * i : 100 * (13 - i));
    EXPECT_EQ(pads[i].pin, i + 1);
    EXPECT_EQ(pads[i].text, std::to_string(i + 1));
    EXPECT_EQ(pads[i].kind, i == 0 ? 4 : 1);  // pin 1 square, the others round
  }
  // Any pad but the first would do here; pin 1 has the partner kind and would not show the sizes
  // of the round pads.
  const DesignElement e = Elements(object_)[3];
  EXPECT_EQ(e.param[0], 50);  // W
  EXPECT_EQ(e.param[1], 35);  // hole
  EXPECT_EQ(e.param[2], 50);  // a round pad is as long as it is wide
  // These values go into the footprint's name: here the pin count, the distance between the rows
  // and the pad width.
  EXPECT_EQ(gFootprintNameValues[0], 14);
  EXPECT_EQ(gFootprintNameValues[1], 300);
  EXPECT_EQ(gFootprintNameValues[2], 50);
}

TEST_F(Generators, FourteenPinDipInHorizontalRowsPutsTheSecondRowAbove) {
  gGeneratorPadShape = 1;
  MakeDualInLine(Pt(1000, 1000), kDipHKind, object_, false, 35, 2, kDesignWindowKind);
  const std::vector<Pad> pads = PadsMade();
  ASSERT_EQ(pads.size(), 14u);
  for (int i = 0; i < 14; ++i) {
    // v grows downwards, so the second row at 1000 - 300 = 700 lies above the first. It runs back
    // from right to left: pin 8 is at h 1600, over pin 7, and pin 14 at 1000, over pin 1.
    EXPECT_EQ(pads[i].v, i < 7 ? 1000 : 700) << i;
    EXPECT_EQ(pads[i].h, i < 7 ? 1000 + 100 * i : 1000 + 100 * (13 - i)) << i;
  }
}

TEST_F(Generators, PinOneTakesThePartnerKind) {
  // In each case the two kinds differ by 3: 1 pairs with 4, 2 with 5 and 3 with 6, and pin 1 gets
  // the other one of the pair. A shape that a family does not take falls back to a kind of its
  // own: 5 for vertical, 6 for horizontal and euro, 2 for verticalDb, 3 for horizontalDb. Vertical
  // rows asked for shape 3, for instance, get 5 for the pads and 2 for pin 1.
  struct Case {
    RowFamily family;
    int16_t requested, pads, pin1;
  } cases[] = {
      {RowFamily::vertical, 1, 1, 4},     {RowFamily::vertical, 4, 4, 1},     {RowFamily::vertical, 2, 2, 5},
      {RowFamily::vertical, 5, 5, 2},     {RowFamily::vertical, 3, 5, 2},     {RowFamily::vertical, 6, 5, 2},
      {RowFamily::vertical, 0, 5, 2},     {RowFamily::horizontal, 1, 1, 4},   {RowFamily::horizontal, 2, 6, 3},
      {RowFamily::horizontal, 5, 6, 3},   {RowFamily::horizontal, 3, 3, 6},   {RowFamily::horizontal, 6, 6, 3},
      {RowFamily::horizontal, 9, 6, 3},   {RowFamily::verticalDb, 4, 4, 1},   {RowFamily::verticalDb, 2, 2, 5},
      {RowFamily::verticalDb, 5, 5, 2},   {RowFamily::verticalDb, 3, 2, 5},   {RowFamily::verticalDb, 6, 2, 5},
      {RowFamily::horizontalDb, 2, 3, 6}, {RowFamily::horizontalDb, 5, 3, 6}, {RowFamily::horizontalDb, 3, 3, 6},
      {RowFamily::horizontalDb, 6, 6, 3}, {RowFamily::horizontalDb, 7, 3, 6}, {RowFamily::euro, 1, 1, 4},
      {RowFamily::euro, 2, 6, 3},         {RowFamily::euro, 3, 3, 6},         {RowFamily::euro, 5, 6, 3},
      {RowFamily::euro, 6, 6, 3},
  };
  for (const Case& c : cases) {
    int16_t pads = 0, pin1 = 0;
    RowPadKinds(c.family, c.requested, &pads, &pin1);
    EXPECT_EQ(pads, c.pads) << int(c.family) << " shape " << c.requested;
    EXPECT_EQ(pin1, c.pin1) << int(c.family) << " shape " << c.requested;
  }
}

TEST_F(Generators, RequestedShapeSixInVerticalRowsMakesLyingPadsAsWideAsTheirLength) {
  // Vertical rows do not take shape 6 and fall back to kind 5, with its partner 2 for pin 1, as in
  // the table of RowPadKinds above.
  gGeneratorPadShape = 6;
  MakeDualInLine(Pt(0, 0), kDipVKind, object_, false, 35, 2, kDesignWindowKind);
  const std::vector<DesignElement> e = Elements(object_);
  ASSERT_EQ(e.size(), 14u);
  EXPECT_EQ(e[0].kind, 2);
  EXPECT_EQ(e[1].kind, 5);
  EXPECT_EQ(e[1].param[2], 100);  // L = 2 W
  EXPECT_EQ(e[1].bounds.right - e[1].bounds.left, 100);
  EXPECT_EQ(e[1].bounds.bottom - e[1].bounds.top, 50);
}

TEST_F(Generators, SmallOutlinesHaveNoHolesAndNoPinOneMark) {
  gGeneratorPadShape = 6;
  MakeDualInLine(Pt(0, 0), kSoicVKind, object_, false, 35, 2, kDesignWindowKind);
  const std::vector<DesignElement> e = Elements(object_);
  ASSERT_EQ(e.size(), 6u);  // 3 per side
  for (const DesignElement& pad : e) {
    // The call passes a hole of 35, and the small outline still has to store 0.
    EXPECT_EQ(pad.param[1], 0);
    // This holds for pin 1 as well, which in a DIP would have the partner kind 2.
    EXPECT_EQ(pad.kind, 5);
    EXPECT_EQ(pad.param[0], 37);   // the SOIC pad width
    EXPECT_EQ(pad.param[2], 100);  // twice the ICs pad width
  }
  // With three pads per side, index 3 is the first pad of the second row.
  EXPECT_EQ(e[3].point.h, 200);  // the SOIC row spacing
  EXPECT_EQ(e[1].point.v, 50);   // the SOIC pitch
}

TEST_F(Generators, DipOutlineIsTheBodyBetweenTheRowsWithItsNotch) {
  gGeneratorPadShape = 1;
  MakeDualInLine(Pt(0, 0), kDipVKind, object_, true, 35, 2, kDesignWindowKind);
  const std::vector<DesignElement> e = Elements(object_);
  // Fourteen pads come first, then the body and its notch, because the outline argument is true
  // here.
  ASSERT_EQ(e.size(), 16u);
  // Pad bounds run from -25 to 325 across and -25 to 625 along; the body is
  // shrunk by L = 100 at the sides, the notch is its middle third, W tall.
  EXPECT_EQ(e[14].kind, 8);
  EXPECT_EQ(e[14].layer, 1);
  EXPECT_EQ(e[14].bounds.left, 75);
  EXPECT_EQ(e[14].bounds.right, 225);
  EXPECT_EQ(e[14].bounds.top, -25);
  EXPECT_EQ(e[14].bounds.bottom, 625);
  // The body is 225 - 75 = 150 wide, so its middle third is 50 wide and runs from 75 + 50 = 125 to
  // 175.
  EXPECT_EQ(e[15].bounds.left, 125);
  EXPECT_EQ(e[15].bounds.right, 175);
  EXPECT_EQ(e[15].bounds.bottom - e[15].bounds.top, 50);
}

// ---- Connectors -------------------------------------------------------------------------------

TEST_F(Generators, DConnectorsOfNineAndFifteenPins) {
  // The first row holds the odd pin: 9 pins split into 5 and 4, 15 into 8 and 7.
  struct Case {
    int16_t pins, variant;
    bool mirrored;
    size_t first;  // pads in the first row
  } cases[] = {{9, 13, false, 5}, {15, 13, false, 8}, {15, 13, true, 8}, {15, 14, true, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pins) + " pins, variant " + std::to_string(c.variant) +
                 (c.mirrored ? ", mirrored" : ""));
    Handle object = NewObject();
    gConnectorPins = c.pins;
    MakeDbConnector(Pt(1000, 1000), c.variant, c.mirrored, false, object, 35, 2, kDesignWindowKind);
    const std::vector<Pad> pads = Pads(g_, object);
    ASSERT_EQ(pads.size(), size_t(c.pins));
    const bool vertical = c.variant == 13;
    for (size_t i = 0; i < pads.size(); ++i) {
      const bool second = i >= c.first;
      // The second row is staggered by about half the pitch of 109. With 9 pins, i = 5 stands at
      // 55, between the first two pads of the first row at 0 and 109.
      const int along = second ? int(109 * (i - c.first) + 55) : int(109 * i);
      // Mirroring moves the second row to the other side of the first and leaves the numbering and
      // the places along the row as they were.
      const int across = second ? (c.mirrored ? -112 : 112) : 0;
      // Variant 13 runs its rows down the board and variant 14 across it, so the two distances
      // trade axes.
      EXPECT_EQ(pads[i].h, 1000 + (vertical ? across : along)) << i;
      EXPECT_EQ(pads[i].v, 1000 + (vertical ? along : across)) << i;
      EXPECT_EQ(pads[i].text, std::to_string(i + 1));
    }
    EXPECT_EQ(gFootprintNameValues[0], c.pins);
  }
}

TEST_F(Generators, EuroRowsAreNamedByLetterAndNumber) {
  struct Case {
    int16_t style;
    std::vector<std::string> expected;  // first and last name of each row, in order
  } cases[] = {
      {1, {"A1", "A32", "B1", "B32"}},
      {2, {"A1", "A32", "C1", "C32"}},
      {3, {"A1", "A32", "B1", "B32", "C1", "C32"}},
      {4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style));
    Handle object = NewObject();
    gGeneratorPadShape = 1;
    MakeEuro(Pt(1000, 500), c.style, false, object, 35, 2, kDesignWindowKind);
    const std::vector<Pad> pads = Pads(g_, object);
    // Each row gives two names to the expected list and has 32 pads, hence 16 pads per name: style
    // 3 has 6 names and 96 pads. Style 4 expects no names and so no pads.
    ASSERT_EQ(pads.size(), c.expected.size() * 16);
    std::vector<std::string> ends;
    for (size_t row = 0; row < pads.size() / 32; ++row) {
      ends.push_back(pads[row * 32].text);
      ends.push_back(pads[row * 32 + 31].text);
      EXPECT_EQ(pads[row * 32].h, 500);
      // Thirty-two pads at a pitch of 100 span 31 steps.
      EXPECT_EQ(pads[row * 32 + 31].h, 500 + 3100);
    }
    EXPECT_EQ(ends, c.expected);
    // Style 4 makes no pads, and front and back of an empty vector must not be touched.
    if (!pads.empty()) {
      EXPECT_EQ(pads[0].kind, 4);  // pin A1 marked
      EXPECT_EQ(pads[1].kind, 1);
      // Style 1 ends with row B, one step up at 900. Styles 2 and 3 end with row C at 800; style 2
      // leaves the place of row B empty.
      EXPECT_EQ(pads.back().v, c.style == 1 ? 900 : 800);  // rows go up by 100
    }
    // The name values are set even for style 4, which makes no pads.
    EXPECT_EQ(gFootprintNameValues[0], c.style);
    EXPECT_EQ(gFootprintNameValues[1], 35);
  }
}

// ---- Chip carriers --------------------------------------------------------------------------------

TEST_F(Generators, StyleOneAndThreeNumberInGenerationOrder) {
  // n is the place of a pad in the order of making, which is left, right, bottom, top and not the
  // way round the body. In style 1, with four pads a side, the left side reads 16, 1, 2, 3, then
  // the right side goes on with 8 to 11 before the bottom gets 4 to 7.
  std::vector<int> one, three;
  for (int16_t n = 1; n <= 16; ++n) one.push_back(ChipCarrierPinNumber(1, n));
  for (int16_t n = 1; n <= 18; ++n) three.push_back(ChipCarrierPinNumber(3, n));
  EXPECT_EQ(one, (std::vector<int>{16, 1, 2, 3, 8, 9, 10, 11, 4, 5, 6, 7, 12, 13, 14, 15}));
  // Left side 3, right 3, bottom 6, top 6; pin 1 the middle of the left side.
  EXPECT_EQ(three, (std::vector<int>{18, 1, 2, 9, 10, 11, 3, 4, 5, 6, 7, 8, 12, 13, 14, 15, 16, 17}));
  EXPECT_EQ(ChipCarrierPinNumber(1, 17), 17);  // beyond the last pad: n
}

// Every style's pads, walked counter-clockwise round the body from pin 1 by
// their own positions, count 1, 2, 3, ... (skipping the unnumbered ones).
TEST_F(Generators, EveryStyleNumbersItsPadsCounterClockwiseFromPinOne) {
  // Besides the styles that the menu ids stand for, 1-17 and 21-24, the list takes in 18 and 41.
  const int16_t styles[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 21, 22, 23, 24, 41};
  for (int16_t style : styles) {
    SCOPED_TRACE("style " + std::to_string(style));
    Handle object = NewObject();
    MakeChipCarrierRing(object, Pt(0, 0), style, 37, 90, 2, kDesignWindowKind, false);
    const std::vector<Pad> pads = Pads(g_, object);
    const ChipCarrierShape shape = ChipCarrierGeometry(style);
    ASSERT_EQ(pads.size(), size_t(2 * shape.a + 2 * shape.b));
    // The centre is the mean of the pad positions, so the walk below depends on where the pads
    // really are and not on the geometry being tested.
    double ch = 0, cv = 0;
    for (const Pad& p : pads) {
      ch += p.h;
      cv += p.v;
      // The address difference is the index of the pad. The first 2a pads are those of the left
      // and right sides, which lie (kind 5); the bottom and top ones stand (kind 6).
      EXPECT_EQ(p.kind, pads.size() && &p - pads.data() < 2 * shape.a ? 5 : 6);
    }
    ch /= double(pads.size());
    cv /= double(pads.size());
    // Counter-clockwise on the screen (v down) is increasing atan2(-(v), h).
    std::vector<const Pad*> round;
    for (const Pad& p : pads) round.push_back(&p);
    auto angle = [&](const Pad* p) {
      // atan2 gives -pi to pi; adding a full turn to the negative angles puts the bottom half
      // after the top half, so one ascending sort goes round the body once.
      double a = std::atan2(-(p->v - cv), p->h - ch);
      return a < 0 ? a + 2 * M_PI : a;
    };
    std::sort(round.begin(), round.end(), [&](const Pad* a, const Pad* b) { return angle(a) < angle(b); });
    // The sorted walk starts at the right side, at angle 0, so it is rotated to begin at pin 1.
    // The check that pin 1 was found comes first, since rotating about the end would leave the
    // order as it was and report every pad as wrong.
    const auto first = std::find_if(round.begin(), round.end(), [](const Pad* p) { return p->text == "1"; });
    ASSERT_NE(first, round.end());
    std::rotate(round.begin(), first, round.end());
    int expected = 1, unnumbered = 0;
    for (const Pad* p : round) {
      // An unnumbered pad carries the text "-1". It is passed over without advancing the expected
      // number, so the count has to go on unbroken behind it.
      if (p->text == "-1") {
        ++unnumbered;
        continue;
      }
      EXPECT_EQ(p->text, std::to_string(expected)) << "at " << p->h << "," << p->v;
      ++expected;
    }
    EXPECT_EQ(unnumbered, style == 21 || style == 24 ? 4 : 0);
  }
}

TEST_F(Generators, PinOneSitsWhereItsStyleSays) {
  // Pin 1 by style: on the left side (counted from the top) or on the top side
  // (counted from the right).
  struct Case {
    // nth counts from 1 along the side that top selects.
    int16_t style;
    bool top;
    int nth;
  } cases[] = {{1, false, 2},  {3, false, 2},  {4, true, 2},   {5, true, 2},   {6, false, 3},
               {11, false, 4}, {12, true, 3},  {13, true, 4},  {14, false, 6}, {17, false, 11},
               {21, false, 6}, {22, false, 7}, {24, false, 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style));
    const ChipCarrierShape g = ChipCarrierGeometry(c.style);
    // Generation index: the left side top to bottom is 1..A; the top side
    // right to left is 2A + B + 1 on.
    const int16_t n = int16_t(c.top ? 2 * g.a + g.b + c.nth : c.nth);
    EXPECT_EQ(ChipCarrierPinNumber(c.style, n), 1);
  }
}

TEST_F(Generators, StyleTwentyOneHasFourUnnumberedPads) {
  // A multiset keeps duplicates, so a pin number given twice shows up as a count of 2. Four times
  // -1 and 1 to 28 once each account for all 32 pads.
  std::multiset<int> numbers;
  for (int16_t n = 1; n <= 32; ++n) numbers.insert(ChipCarrierPinNumber(21, n));
  EXPECT_EQ(numbers.count(-1), 4u);
  for (int pin = 1; pin <= 28; ++pin) EXPECT_EQ(numbers.count(pin), 1u) << pin;
}

TEST_F(Generators, FlatPackAddsTwentyToTheStyleAndKeepsIt) {
  gChipCarrierStyle = 1;
  MakeFlatPack(Pt(0, 0), Pt(0, 0), object_, false, false, 0, 2, kDesignWindowKind);
  // The generator changes the global before it makes the pads: the 32 pads are those of style 21,
  // not the 16 of style 1. The second call below starts from the 21 left here, so the order of the
  // two calls matters.
  EXPECT_EQ(gChipCarrierStyle, 21);
  EXPECT_EQ(Pads(g_, object_).size(), 32u);
  EXPECT_EQ(Elements(object_)[0].param[2], 100);  // half length 50
  Handle again = NewObject();
  MakeFlatPack(Pt(0, 0), Pt(0, 0), again, false, false, 0, 2, kDesignWindowKind);
  EXPECT_EQ(gChipCarrierStyle, 41);  // style 1's geometry at pitch 40
  const std::vector<Pad> pads = Pads(g_, again);
  ASSERT_EQ(pads.size(), 16u);
  EXPECT_EQ(pads[1].v - pads[0].v, 40);
  EXPECT_EQ(Elements(again)[0].param[2], 74);  // half length 37
}

TEST_F(Generators, GivenPointsSetTheChipCarrierPadLength) {
  gChipCarrierStyle = 2;
  // The second point lies 60 from the first, and the pad length becomes twice that distance.
  MakeChipCarrier(Pt(0, 0), Pt(0, 60), object_, false, true, 0, 2, kDesignWindowKind);
  EXPECT_EQ(Elements(object_)[0].param[2], 120);
  EXPECT_EQ(gFootprintNameValues[0], 2);
}

TEST_F(Generators, CustomChipCarrierNumbersFromItsOffset) {
  CustomChipCarrierPattern pattern{};
  pattern.verticalCount = 3;
  pattern.horizontalCount = 2;
  pattern.verticalPitch = 50;
  pattern.horizontalPitch = 60;
  pattern.verticalSpan = 300;
  pattern.horizontalSpan = 400;
  // The fraction is dropped when the length is stored: 80 is expected below.
  pattern.padLength = 80.4;
  pattern.padWidth = 30;
  pattern.drill = 30;  // as wide as the pad: becomes 29
  pattern.pin1Offset = 1;
  MakeCustomChipCarrier(pattern, Pt(1000, 1000), kDesignWindowKind, object_, 2, true);
  const std::vector<Pad> pads = Pads(g_, object_);
  // 2 * (3 + 2) pads. Unlike the ring of the fixed styles, this generator goes round the body
  // without a break: indexes 0-2 left, 3-4 bottom, 5-7 right, 8-9 top.
  ASSERT_EQ(pads.size(), 10u);
  // Left side from the top, inset (300 - 100) / 2: v 100, 150, 200.
  EXPECT_EQ(pads[0].h, 1000);
  EXPECT_EQ(pads[0].v, 1100);
  EXPECT_EQ(pads[2].v, 1200);
  // Bottom row, inset (400 - 60) / 2 = 170.
  EXPECT_EQ(pads[3].h, 1170);
  EXPECT_EQ(pads[3].v, 1300);
  // The right side is made from the bottom up, so its first pad is level with the lowest pad of
  // the left side, at h 1000 + 400.
  EXPECT_EQ(pads[5].h, 1400);  // right side
  EXPECT_EQ(pads[5].v, 1200);
  EXPECT_EQ(pads[9].h, 1170);  // top, from the right
  EXPECT_EQ(pads[9].v, 1000);
  // Offset 1: the top pad of the left side is the total, the next 1.
  EXPECT_EQ(pads[0].text, "10");
  EXPECT_EQ(pads[1].text, "1");
  // Past the offset a pad's number is its place less the offset: the tenth pad gets 10 - 1 = 9.
  EXPECT_EQ(pads[9].text, "9");
  const DesignElement e = Elements(object_)[0];
  EXPECT_EQ(e.param[0], 30);
  EXPECT_EQ(e.param[1], 29);
  EXPECT_EQ(e.param[2], 80);
  EXPECT_EQ(e.kind, 5);
  EXPECT_EQ(Elements(object_).back().kind, 8);  // the outline
}

// ---- TO packages ---------------------------------------------------------------------------------

TEST_F(Generators, StandardToLeads) {
  // Five leads are not a standard count: no pad is made, but the name values are still set, with 0
  // where the radius would be.
  struct Case {
    int16_t leads;
    std::vector<std::pair<int, int>> offsets;  // (h, v) of each lead from P
  } cases[] = {
      {3, {{50, 0}, {0, 50}, {-50, 0}}},
      {4, {{50, 0}, {0, 50}, {-50, 0}, {0, -50}}},
      {6, {{100, 0}, {71, 71}, {-71, 71}, {-100, 0}, {-71, -71}, {71, -71}}},
      {5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.leads) + " leads");
    Handle object = NewObject();
    gToLeadCount = c.leads;
    StandardToFront(Pt(1000, 1000), object, 35, 2, kDesignWindowKind);
    const std::vector<Pad> pads = Pads(g_, object);
    ASSERT_EQ(pads.size(), c.offsets.size());
    for (size_t i = 0; i < pads.size(); ++i) {
      EXPECT_EQ(pads[i].h - 1000, c.offsets[i].first) << i;
      // v grows downwards, so the leads follow each other clockwise on the screen, starting at the
      // right.
      EXPECT_EQ(pads[i].v - 1000, c.offsets[i].second) << i;
      EXPECT_EQ(pads[i].kind, 1);
    }
    EXPECT_EQ(gFootprintNameValues[0], c.leads);
    EXPECT_EQ(gFootprintNameValues[2], c.offsets.empty() ? 0 : (c.leads == 6 ? 100 : 50));
  }
}

TEST_F(Generators, LeadOffsetsOfEveryStandardAngle) {
  // The expected offsets fit sines and cosines rounded to two decimals, not exact ones: at 30
  // degrees 200 * 0.87 = 174, where the exact value is about 173.2. An exact calculation would
  // fail here.
  struct Case {
    int angle, h, v;
  } cases[] = {{0, 200, 0},  {30, 174, 100},   {36, 162, 118},    {45, 142, 142},  {60, 100, 174},  {72, 62, 190},
               {90, 0, 200}, {144, -162, 118}, {216, -162, -118}, {288, 62, -190}, {330, 174, -100}};
  for (const Case& c : cases) {
    const Point d = ToLeadOffset(200, c.angle);
    EXPECT_EQ(d.h, c.h) << c.angle;
    EXPECT_EQ(d.v, c.v) << c.angle;
  }
}

TEST_F(Generators, CustomToWithEqualStepsFromFortyFive) {
  gToLeadCount = 4;
  gToRadius = 100;
  // With equal steps the angle is 360 / 4 = 90, so the leads stand at 45, 135, 225 and 315
  // degrees, and each offset is 100 * 0.71 = 71 on both axes.
  gToEqualStep = 1;
  WindowSettings settings{};
  settings.toStartAngle = 45;
  settings.toStepAngle = 10;  // not used with equal steps
  MakeCustomTo(Pt(0, 0), object_, settings, 35, 2, kDesignWindowKind);
  const std::vector<Pad> pads = Pads(g_, object_);
  ASSERT_EQ(pads.size(), 4u);
  const std::pair<int, int> expected[4] = {{71, 71}, {-71, 71}, {-71, -71}, {71, -71}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(pads[i].h, expected[i].first) << i;
    EXPECT_EQ(pads[i].v, expected[i].second) << i;
    EXPECT_EQ(Elements(object_)[size_t(i)].param[0], gPadSize);
  }
  EXPECT_EQ(gFootprintNameValues[2], 100);
}

// ---- Edge connectors and arrays -------------------------------------------------------------------

TEST_F(Generators, EdgeConnectorFingers) {
  // Kind 30 sets its fingers down the board and kind 31 across it. There is one more finger than
  // whole pitches of 100 in the extent: 1000 gives 11 and 400 gives 5. An extent of 50 is less
  // than one pitch and still gives one finger.
  struct Case {
    int16_t kind;
    Point extent;
    int fingers;
  } cases[] = {{30, Pt(1000, 400), 11}, {31, Pt(1000, 400), 5}, {30, Pt(50, 400), 1}};
  for (const Case& c : cases) {
    Handle object = NewObject();
    MakeEdgeConnector(object, Pt(100, 200), c.extent, c.kind, 20, 100, 2, kDesignWindowKind);
    const std::vector<DesignElement> e = Elements(object);
    ASSERT_EQ(int(e.size()), c.fingers) << c.kind;
    EXPECT_EQ(e[0].kind, 44);
    EXPECT_EQ(e[0].param[0], 20);
    // A finger is as long as the extent on the axis the row does not use: 400 across for kind 30,
    // 1000 down for kind 31.
    EXPECT_EQ(e[0].param[1], c.kind == 30 ? 400 : 0);
    EXPECT_EQ(e[0].param[2], c.kind == 30 ? 0 : 1000);
    EXPECT_EQ(e.back().point.v, c.kind == 30 ? 100 + 100 * (c.fingers - 1) : 100);
    EXPECT_EQ(e.back().point.h, c.kind == 30 ? 200 : 200 + 100 * (c.fingers - 1));
    // Half the finger width of 20, and one more.
    EXPECT_EQ(e[0].bounds.left, 200 - 11);
    EXPECT_EQ(gFootprintNameValues[0], c.fingers);
    EXPECT_EQ(PinText(g_, object, int16_t(c.fingers)), std::to_string(c.fingers));
  }
}

TEST_F(Generators, PadArrayIsCutToFiveHundredPads) {
  // Here the counts are the whole pitches in the extent, without the extra one of the edge
  // connector, but at least 1: an extent of 400 down and 300 across gives 4 rows and 3 columns.
  // Above 500 pads one count is cut: 2 by 300 becomes 2 by 250, and 320 by 320 becomes 1 column of
  // 320 rows.
  struct Case {
    Point extent;
    int columns, rows;
  } cases[] = {{Pt(400, 300), 3, 4},  // (v, h)
               {Pt(32000, 32000), 1, 320},
               {Pt(3000, 100), 1, 30},
               {Pt(30000, 200), 2, 250},
               {Pt(10, 10), 1, 1}};
  for (const Case& c : cases) {
    int32_t columns = 0, rows = 0;
    PadArrayCounts(c.extent, 100, &columns, &rows);
    EXPECT_EQ(columns, c.columns) << c.extent.h << "x" << c.extent.v;
    EXPECT_EQ(rows, c.rows) << c.extent.h << "x" << c.extent.v;
    EXPECT_LE(columns * rows, 500);
  }
  MakePadArray(object_, Pt(0, 0), Pt(400, 300), 100, 70, 35, 1, 0, 2, kDesignWindowKind);
  const std::vector<Pad> pads = Pads(g_, object_);
  ASSERT_EQ(pads.size(), 12u);
  EXPECT_EQ(pads[3].h, 0);  // row by row
  EXPECT_EQ(pads[3].v, 100);
  EXPECT_EQ(pads.back().text, "12");
  EXPECT_EQ(gFootprintNameValues[0], 3);
  EXPECT_EQ(gFootprintNameValues[2], 4);
}

TEST_F(Generators, GridArrayRowNames) {
  struct Case {
    int row, column;
    const char* name;
  } cases[] = {{0, 0, "A1"},   {7, 9, "H10"},  {8, 0, "J1"},   {13, 0, "P1"},  {19, 2, "Y3"},
               {20, 0, "AA1"}, {39, 0, "AY1"}, {40, 0, "BA1"}, {79, 0, "CY1"}, {80, 0, ""}};
  for (const Case& c : cases) {
    Str255 name;
    GridPinName(c.row, c.column, name);
    EXPECT_EQ(PStrToString(name), c.name) << c.row;
  }
}

TEST_F(Generators, StaggeredPgaUsesEveryOtherPosition) {
  GridArrayPattern pattern{};
  pattern.pga = 1;
  pattern.stagger = 1;
  pattern.padLayer = 3;
  pattern.viaLayer = 2;
  pattern.pinsPerEdge = 4;
  pattern.padDiameter = 60;
  pattern.drill = 70;  // not below the pad: one less
  pattern.pitch = 100;
  MakeGridArray(pattern, Pt(0, 0), kDesignWindowKind, object_, true);
  std::vector<std::string> names;
  for (const Pad& p : Pads(g_, object_)) names.push_back(p.text);
  // A position is used when its row and column, counted from 0, add up to an even number, which
  // leaves 8 of the 16.
  EXPECT_EQ(names, (std::vector<std::string>{"A1", "A3", "B2", "B4", "C1", "C3", "D2", "D4"}));
  const std::vector<DesignElement> e = Elements(object_);
  ASSERT_EQ(e.size(), 10u);  // 8 pads, the outline and the pin-1 oval
  EXPECT_EQ(e[0].param[1], 59);
  EXPECT_EQ(e[0].layer, 3);
  EXPECT_EQ(e[8].kind, 8);
  EXPECT_EQ(e[9].kind, 17);
  // The pin-1 oval reaches half the pad diameter, 60 / 2, to the left of A1 at h 0.
  EXPECT_EQ(e[9].bounds.left, -30);
}

TEST_F(Generators, BgaPadsSitHalfAPitchFromTheirVias) {
  GridArrayPattern pattern{};
  pattern.pga = 0;
  pattern.viaOn45 = 0;
  pattern.padLayer = 3;
  pattern.viaLayer = 2;
  pattern.pinsPerEdge = 2;
  pattern.padDiameter = 40;
  pattern.viaDiameter = 30;
  pattern.drill = 15;
  pattern.pitch = 100;
  MakeGridArray(pattern, Pt(1000, 1000), kDesignWindowKind, object_, false);
  const std::vector<DesignElement> e = Elements(object_);
  // Each of the 2 by 2 positions makes three elements in turn: via, pad and the line joining them.
  // No outline is asked for.
  ASSERT_EQ(e.size(), 12u);
  // A1: via 1 at P on the via layer, pad 2 named "A1a" 50 to the right, a line of 8.
  EXPECT_EQ(e[0].pinIndex, 1);
  EXPECT_EQ(e[0].layer, 2);
  EXPECT_EQ(e[0].param[0], 30);
  EXPECT_EQ(e[0].param[1], 15);
  EXPECT_EQ(e[1].pinIndex, 2);
  EXPECT_EQ(e[1].point.h, 1050);
  // With viaOn45 at 0 the pad moves along h only and stays level with its via.
  EXPECT_EQ(e[1].point.v, 1000);
  EXPECT_EQ(e[1].param[1], 0);
  EXPECT_EQ(PinText(g_, object_, 2), "A1a");
  EXPECT_EQ(e[2].kind, 7);
  EXPECT_EQ(e[2].param[0], 8);
  EXPECT_EQ(e[2].param[1], 50);
  // B2 is the last position: 7 and 8.
  EXPECT_EQ(e[9].pinIndex, 7);
  EXPECT_EQ(e[10].pinIndex, 8);
  EXPECT_EQ(PinText(g_, object_, 7), "B2");
  EXPECT_EQ(PinText(g_, object_, 8), "B2a");
}

TEST_F(Generators, PlaceholderOfAPartWithPinNames) {
  const std::vector<std::string> names = {"VCC", "GND", "IN", "OUT", "EN"};
  MakePlaceholderFootprint(Pt(500, 1000), kDesignWindowKind, object_, names, g_->layerAttributes);
  const std::vector<Pad> pads = Pads(g_, object_);
  ASSERT_EQ(pads.size(), 5u);
  // Six rounded up from five, three to a column.
  EXPECT_EQ(pads[2].h, 1000);
  EXPECT_EQ(pads[2].v, 700);
  // The fourth pad starts the second column, 200 to the right and back at the top.
  EXPECT_EQ(pads[3].h, 1200);
  EXPECT_EQ(pads[3].v, 500);
  // The pin index of the first pad is 4, not 1.
  EXPECT_EQ(pads[0].pin, 4);
  EXPECT_EQ(pads[4].text, "EN");
  const DesignObject* o = HandleAs<DesignObject>(object_);
  EXPECT_EQ(o->bounds.bottom, 500 + 300 + 25);
  EXPECT_EQ(o->datum.h, 1000);
  // Imported (object flag bit 3), its crossed box marks it as a placeholder.
  EXPECT_FALSE(IsPlaceholderFootprint(object_));
  BitSet(HandleAs<DesignObject>(object_)->flags, 3);
  EXPECT_TRUE(IsPlaceholderFootprint(object_));
}

// ---- Kind names --------------------------------------------------------------------------------------

TEST_F(Generators, KindNamesWithTheirTabs) {
  // The name is followed by the three values as signed decimals, each behind a tab. Some kinds
  // have a fixed name without values, kinds 30 and 31 share a name, as do 40 and 41, and kinds
  // without a name, 0 and negative ones included, give an empty string.
  struct Case {
    int16_t kind;
    int16_t values[3];
    const char* name;
  } cases[] = {
      {9, {7, 35, 300}, "VDIP\t7\t35\t300"},
      {24, {6, 200, 37}, "HSOT\t6\t200\t37"},
      {23, {1, 2, 3}, "VSOT\t1\t2\t3"},
      {30, {11, 100, 400}, "EDGECON\t11\t100\t400"},
      {31, {1, 2, 3}, "EDGECON\t1\t2\t3"},
      {40, {0, 0, 0}, "THERMOV\t0\t0\t0"},
      {41, {0, 0, 0}, "THERMOV\t0\t0\t0"},
      {4, {-5, 0, 12}, "RTPAD\t-5\t0\t12"},
      {39, {1, 2, 3}, "UnKnown"},
      {55, {1, 2, 3}, "Undef20"},
      {72, {1, 2, 3}, "Undef20"},
      {56, {1, 2, 3}, "Undef35"},
      {51, {1, 2, 3}, ""},
      {73, {1, 2, 3}, ""},
      {79, {1, 2, 3}, ""},
      {0, {1, 2, 3}, ""},
      {-2, {1, 2, 3}, ""},
      {74, {40, 0, 60}, "SMTPR\t40\t0\t60"},
  };
  for (const Case& c : cases) {
    Str255 name;
    FootprintKindName(c.kind, c.values, name);
    EXPECT_EQ(PStrToString(name), c.name) << c.kind;
  }
}

// In the footprint editor pads are numbered behind the typed prefix and take
// the lowest free pin number as their index; elsewhere neither.
TEST_F(Generators, EditorPadNumbersFollowThePrefix) {
  // Static, so that the lambda can use it without a capture; only a lambda without captures
  // converts to the plain function pointer that the record holds. Called with true it takes the
  // number and moves on, with false it only looks.
  static int16_t nextFree = 7;
  static const ::EditorCreation editor = {nullptr, nullptr, nullptr,
                                          [](bool take) -> int16_t { return take ? nextFree++ : nextFree; }};
  gEditorCreation = &editor;
  CToPStr("A", gPadNumberPrefix);
  Str255 s;
  // The creation target decides whether PadNumberString puts the prefix in front; the kind passed
  // to NextPinIndex decides where the index comes from.
  gCreationTarget = kFootprintWindowKind;
  gPadNumberCounter = 4;
  PadNumberString(++gPadNumberCounter, s);
  EXPECT_EQ(PStrToString(s), "A5");
  EXPECT_EQ(NextPinIndex(kFootprintWindowKind, gPadNumberCounter, true), 7);
  // 8 shows that the call before took 7, while this one only looks.
  EXPECT_EQ(NextPinIndex(kFootprintWindowKind, gPadNumberCounter, false), 8);
  gCreationTarget = kDesignWindowKind;
  PadNumberString(5, s);
  EXPECT_EQ(PStrToString(s), "5");
  // For a design window the index is the number passed in, and the editor's free number is not
  // asked for.
  EXPECT_EQ(NextPinIndex(kDesignWindowKind, 5, true), 5);
  // Both are globals and are cleared so that later tests do not number through this editor record
  // or behind its prefix.
  gEditorCreation = nullptr;
  gPadNumberPrefix[0] = 0;
}

// ---- Bounds on sizes and counts ---------------------------------------------------------------------

TEST_F(Generators, AFootprintBeyondTheBoardIsRefusedAndReported) {
  gIcPinsPerSide = 400;  // 400 pins at a pitch of 100 reach v 39900
  const int32_t code = Framed([&] { MakeDualInLine(Pt(0, 0), kDipVKind, object_, false, 35, 2, kDesignWindowKind); });
  EXPECT_EQ(code, kErrCancelled);
  ASSERT_EQ(DefaultHookAlerts().size(), 1u);
  EXPECT_NE(DefaultHookAlerts()[0].find("beyond the board"), std::string::npos);
  // Nothing out of range was stored.
  for (const DesignElement& e : Elements(object_)) EXPECT_LE(e.point.v, kBoardLimit);
}

TEST_F(Generators, TooManyPadsAreRefusedBeforeAnyIsMade) {
  // Two rows of 30000 make 60000 pads, above the limit of 32000. With no space between the pads
  // the board check cannot be the one that refuses, as the message below confirms.
  gIcPinsPerSide = 30000;
  gIcPadSpace = 0;  // all in one place: nothing leaves the board
  const int32_t code = Framed([&] { MakeDualInLine(Pt(0, 0), kDipVKind, object_, false, 35, 2, kDesignWindowKind); });
  EXPECT_EQ(code, kErrCancelled);
  EXPECT_TRUE(Elements(object_).empty());
  ASSERT_EQ(DefaultHookAlerts().size(), 1u);
  EXPECT_NE(DefaultHookAlerts()[0].find("more than 32000 elements"), std::string::npos);
}

TEST_F(Generators, StoredPatternsOutsideWhatAFootprintCanBeAreRefused) {
  struct Case {
    const char* what;
    GridArrayPattern pattern;
    const char* message;
  } cases[] = {
      {"a pitch that is not a number",
       [] {
         // The pattern is filled by position, so the order of the members of GridArrayPattern
         // matters to these cases. A comparison with a NaN is false, so a plain test for too large
         // a value would let this pitch through.
         GridArrayPattern p{1, 0, 0, 0, {}, 2, 3, 4, {}, 60, 50, 30, std::nan(""), 0};
         return p;
       }(),
       "beyond the board"},
      {"more rows than there are names",
       [] {
         // One row more than there are names. The pitch of 10 keeps the whole array at about 800,
         // so that the refusal comes from the row count and not from the board limit.
         GridArrayPattern p{1, 0, 0, 0, {}, 2, 3, 81, {}, 60, 50, 30, 10, 0};
         return p;
       }(),
       "at most 80 rows"},
      {"a pad layer outside 1 to 32",
       [] {
         GridArrayPattern p{1, 0, 0, 0, {}, 2, 40, 4, {}, 60, 50, 30, 100, 0};
         return p;
       }(),
       "layers must be 1 to 32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The alerts pile up across calls, and the check below wants exactly the one of this case.
    DefaultHookAlerts().clear();
    Handle object = NewObject();
    EXPECT_EQ(Framed([&] { MakeGridArray(c.pattern, Pt(0, 0), kDesignWindowKind, object, true); }), kErrCancelled);
    EXPECT_TRUE(Elements(object).empty());
    ASSERT_EQ(DefaultHookAlerts().size(), 1u);
    EXPECT_NE(DefaultHookAlerts()[0].find(c.message), std::string::npos) << DefaultHookAlerts()[0];
  }
  CustomChipCarrierPattern huge{};
  huge.verticalCount = 4;
  huge.horizontalCount = 4;
  // Finite, unlike the NaN above, but far beyond what a board coordinate can hold, so it has to be
  // refused before it is converted to an integer.
  huge.verticalPitch = 1e300;
  huge.padLength = 50;
  huge.padWidth = 20;
  Handle object = NewObject();
  EXPECT_EQ(Framed([&] { MakeCustomChipCarrier(huge, Pt(0, 0), kDesignWindowKind, object, 2, false); }), kErrCancelled);
  EXPECT_TRUE(Elements(object).empty());
}

}  // namespace
