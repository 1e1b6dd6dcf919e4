// Thermals, via pads and pad groups of the Gerber output: a thermal that
// matches is one flash (or, with the no-positive-thermals option, a flash of
// its pad and two strokes of its spokes at their own apertures); vias only
// for via ties with a pad on the layer; the pads of staggered rows, circles
// and chip carriers where their packages put them.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "board/shell/settings/BuiltInTables.h"
#include "photoplot/gerber/GerberPads.h"
#include "photoplot/shapes/GerberThermals.h"
#include "tests/photoplot/support/PhotoplotTestSupport.h"

namespace {

using photoplot_test::Box;
using photoplot_test::Element;
using photoplot_test::Occurrences;
using photoplot_test::PhotoplotTest;
using photoplot_test::Pt;

// The board points (h, v) of the flashes.
std::multiset<std::pair<int, int>> Flashes(const std::string& text) {
  std::multiset<std::pair<int, int>> points;
  for (auto [x, y] : photoplot_test::RecordPoints(text, "D03")) points.emplace(x, -y);
  return points;
}

class GerberThermals : public PhotoplotTest {
 protected:
  void SetUp() override {
    PhotoplotTest::SetUp();
    design_ = NewDesign();
    InitSineTable();
    gGerberTerse = false;
    gRS274XOutput = true;
    gDesignDefaults->photoRS274XHeader = 0;
    gDesignDefaults->photoSequentialDCodes = 1;
    gDesignDefaults->photoTopDCode = 249;
    design_->diagonalSpokes = 0;
  }
  std::string Plot(int16_t layer = 2) {
    return Capture([=] { PlotLayerGerber(3, layer, false); });
  }
  // Every pad of a group as one flash at its centre.
  std::multiset<std::pair<int, int>> GroupFlashes(const std::function<void()>& paint) {
    gElementMatches = true;
    std::string text = Capture(paint);
    gElementMatches = false;
    return Flashes(text);
  }
  DesignRecord* design_ = nullptr;
};

TEST_F(GerberThermals, AThermalMatchedByItsApertureIsOneFlash) {
  gDesignDefaults->photoNoPositiveThermals = 0;
  SetAperture(11, 60, 60, kStyleThermalRound, kFlashCode, LayerBit(2));
  Handle o = AddObject(design_, {Element(40, Pt(200, 200), 60, 30, 60, 10)});
  EXPECT_EQ(Plot(), "D10*\r\n%LPD*%D11*\r\nX00200Y-00200D03*\r\n");
  EXPECT_TRUE(BitTst(HandleAs<DesignElement>(HandleAs<DesignObject>(o)->elements)[0].flags, kElementPlottedBit));
}

TEST_F(GerberThermals, WithoutPositiveThermalsThePadIsFlashedAndTheSpokesDrawnApart) {
  gDesignDefaults->photoNoPositiveThermals = 1;
  SetAperture(11, 60, 60, kStyleRound, kFlashCode, LayerBit(2));
  SetAperture(12, 10, 10, kStyleRound, kDrawCode, LayerBit(2));
  Handle o = AddObject(design_, {Element(40, Pt(200, 200), 60, 30, 60, 10, 0, 2, 30)});
  std::string text = Plot();
  // D12 first (the table is walked from the top): the two spokes, S beyond
  // the pad on each side; then D11: the pad.
  EXPECT_EQ(text,
            "D10*\r\n%LPD*%D12*\r\nX00200Y-00160D02*X00200Y-00240D01*\r\n"
            "X00160Y-00200D02*X00240Y-00200D01*\r\nD11*\r\nX00200Y-00200D03*\r\n");
  EXPECT_TRUE(BitTst(HandleAs<DesignElement>(HandleAs<DesignObject>(o)->elements)[0].flags, kElementPlottedBit));
}

TEST_F(GerberThermals, AThermalWithoutSpokeWidthIsItsPadAlone) {
  SetPenFromSize(10);
  const Rect bounds = Box(170, 170, 230, 230);
  std::string thermal = Capture([&] { PaintRoundThermal(0, Pt(200, 200), 60, 30, 60, 0, bounds); });
  std::string pad = Capture([&] { PaintRoundPad(Pt(200, 200), 60, 30); });
  EXPECT_EQ(thermal, pad);
  std::string spoked = Capture([&] { PaintRoundThermal(0, Pt(200, 200), 60, 30, 60, 10, bounds); });
  EXPECT_EQ(spoked.substr(0, pad.size()), pad);
  EXPECT_EQ(Occurrences(spoked.substr(pad.size()), "D01*"), 2);
  // Diagonal spokes run corner to corner of the pad's bounds, moved in.
  std::string diagonal = Capture([&] { PaintSquareThermal(1, Pt(200, 200), 60, 30, 60, 10, bounds); });
  EXPECT_NE(diagonal.find("X00160Y-00160D02*X00240Y-00240D01*"), std::string::npos);
}

TEST_F(GerberThermals, ViasAreWrittenOnlyForViaTiesWithAPadOnTheLayer) {
  SetPenFromSize(10);
  SetViaPad(design_, 1, 2, Element(1, Pt(0, 0), 50, 20, 50));
  TieRecord* via = AddVia(design_, Pt(300, 300), 1);
  gElementMatches = true;
  EXPECT_EQ(Capture([&] { PaintViaPad(via, 2); }), "X00300Y-00300D03*\r\n");
  EXPECT_EQ(Capture([&] { PaintViaPad(via, 3); }), "");  // no pad on layer 3
  via->kind = kTiePin;
  EXPECT_EQ(Capture([&] { PaintViaPad(via, 2); }), "");
  EXPECT_EQ(Capture([&] { PaintViaThermal(via, 2); }), "");
  via->kind = kTieVia;
  BitClr(via->viaFlags, kTieViaStackBit);
  EXPECT_EQ(Capture([&] { PaintViaPad(via, 2); }), "");
}

TEST_F(GerberThermals, StaggeredRowsPutHalfAndOneMorePadsInTheirFirstRow) {
  struct Case {
    int16_t count;
    size_t first, second;
  };
  for (const Case& c : {Case{9, 5, 4}, Case{25, 13, 12}, Case{4, 3, 2}}) {
    auto pads = GroupFlashes([&] { PaintStaggeredRows(Pt(100, 100), c.count, 30, 112, false); });
    size_t first = 0, second = 0;
    for (auto [h, v] : pads) (h == 100 ? first : second) += 1;
    EXPECT_EQ(first, c.first) << c.count;
    EXPECT_EQ(second, c.second) << c.count;
  }
  auto pads = GroupFlashes([&] { PaintStaggeredRows(Pt(100, 100), 3, 30, -112, true); });
  EXPECT_EQ(pads, (std::multiset<std::pair<int, int>>{{100, 100}, {209, 100}, {155, -12}}));
}

TEST_F(GerberThermals, PadsOnACircleFollowTheirCount) {
  auto six = GroupFlashes([&] { PaintCircularPads(Pt(1000, 1000), 6, 30); });
  EXPECT_EQ(six, (std::multiset<std::pair<int, int>>{
                     {1100, 1000}, {1071, 1071}, {929, 1071}, {900, 1000}, {929, 929}, {1071, 929}}));
  auto four = GroupFlashes([&] { PaintCircularPads(Pt(1000, 1000), 4, 30); });
  EXPECT_EQ(four, (std::multiset<std::pair<int, int>>{{1050, 1000}, {1000, 1050}, {950, 1000}, {1000, 950}}));
  EXPECT_EQ(GroupFlashes([&] { PaintCircularPads(Pt(1000, 1000), 12, 30); }).size(), 12u);
  EXPECT_TRUE(GroupFlashes([&] { PaintCircularPads(Pt(1000, 1000), 5, 30); }).empty());
}

TEST_F(GerberThermals, ChipCarriersHaveTheirPadsOnAllFourSides) {
  // Style 1: four pads down each side 250 apart, four along the bottom row
  // (50, 200) from the origin and the top row 250 above it.
  auto pads = GroupFlashes([&] { PaintChipCarrier(Pt(1000, 1000), 1, 25, 28, 5); });
  std::multiset<std::pair<int, int>> expected;
  for (int i = 0; i < 4; ++i) {
    expected.insert({1000, 1000 + 50 * i});
    expected.insert({1250, 1000 + 50 * i});
    expected.insert({1050 + 50 * i, 1200});
    expected.insert({1050 + 50 * i, 950});
  }
  EXPECT_EQ(pads, expected);
  // Flat packs add 20 to the style: pitch 40.
  ChipCarrierShape g = ChipCarrierGeometry(21);
  EXPECT_EQ(g.pitch, 40);
  EXPECT_EQ(g.a, 8);
  EXPECT_EQ(ChipCarrierGeometry(99).x, 250);
}

}  // namespace
