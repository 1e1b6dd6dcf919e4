// The marker symbols' table: every output draws the same shape of each kind
// (the screen without some centre dots), only in its own order and with some
// lines the other way round; the size rule of the design and the corners.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "suite/drawing/MarkerSymbols.h"

namespace {

constexpr uint8_t kOutputs[] = {kMarkerOnScreen, kMarkerOnPenPlot, kMarkerOnGerber};

// What an output draws of a kind, as (stroke, corners) in the order drawn;
// a line's corners as drawn, from and to.
using Drawn = std::vector<std::tuple<MarkerStroke, MarkerCorner, MarkerCorner>>;
Drawn DrawnBy(int16_t kind, uint8_t output) {
  Drawn drawn;
  for (const MarkerPart& part : MarkerSymbolParts(kind)) {
    if (!(part.outputs & output)) continue;
    if (part.stroke == MarkerStroke::kLine)
      drawn.emplace_back(part.stroke, part.from, part.to);
    else
      drawn.emplace_back(part.stroke, MarkerCorner::kTopLeft, MarkerCorner::kTopLeft);
  }
  return drawn;
}
// The same as a shape: order and the direction of lines set aside.
Drawn Shape(Drawn drawn, bool withDots = true) {
  for (auto& [stroke, from, to] : drawn)
    if (from > to) std::swap(from, to);
  if (!withDots) std::erase_if(drawn, [](const auto& d) { return std::get<0>(d) == MarkerStroke::kDot; });
  std::sort(drawn.begin(), drawn.end());
  return drawn;
}
int Dots(const Drawn& drawn) {
  return int(
      std::count_if(drawn.begin(), drawn.end(), [](const auto& d) { return std::get<0>(d) == MarkerStroke::kDot; }));
}

TEST(MarkerSymbols, OnlyTheKindsOneToTwentyOneHaveParts) {
  EXPECT_TRUE(MarkerSymbolParts(0).empty());
  EXPECT_TRUE(MarkerSymbolParts(22).empty());
  EXPECT_TRUE(MarkerSymbolParts(-1).empty());
  for (int16_t kind = 1; kind <= kMarkerSymbolKinds; ++kind)
    for (uint8_t output : kOutputs) EXPECT_FALSE(DrawnBy(kind, output).empty()) << kind;
}

TEST(MarkerSymbols, EveryOutputDrawsTheSameShapeTheScreenWithoutSomeDots) {
  const std::vector<int16_t> screenWithoutDot = {9, 14, 18, 21};
  for (int16_t kind = 1; kind <= kMarkerSymbolKinds; ++kind) {
    SCOPED_TRACE(kind);
    const Drawn pen = DrawnBy(kind, kMarkerOnPenPlot), film = DrawnBy(kind, kMarkerOnGerber),
                screen = DrawnBy(kind, kMarkerOnScreen);
    EXPECT_EQ(Shape(pen), Shape(film));
    EXPECT_EQ(Shape(screen, false), Shape(pen, false));
    EXPECT_LE(Dots(pen), 1);
    const bool dotless = std::count(screenWithoutDot.begin(), screenWithoutDot.end(), kind) > 0;
    EXPECT_EQ(Dots(screen), dotless ? 0 : Dots(pen));
  }
}

// Where the outputs differ in order or direction; everywhere else each
// draws the parts in the same order and every line the same way.
TEST(MarkerSymbols, TheOrdersAndDirectionsOfEachOutput) {
  using enum MarkerStroke;
  constexpr MarkerCorner TL = MarkerCorner::kTopLeft, TR = MarkerCorner::kTopRight, BL = MarkerCorner::kBottomLeft,
                         BR = MarkerCorner::kBottomRight;
  struct Case {
    int16_t kind;
    Drawn screen, pen, film;
  } cases[] = {
      {16,
       {{kX, TL, TL}, {kLine, TL, BL}, {kLine, BR, TR}},
       {{kX, TL, TL}, {kLine, TL, BL}, {kLine, TR, BR}},
       {{kX, TL, TL}, {kLine, TL, BL}, {kLine, BR, TR}}},
      {17,
       {{kX, TL, TL}, {kLine, TL, BL}, {kLine, BR, TR}, {kLine, BR, BL}},
       {{kX, TL, TL}, {kLine, TL, BL}, {kLine, TR, BR}, {kLine, BR, BL}},
       {{kX, TL, TL}, {kLine, TL, BL}, {kLine, BR, TR}, {kLine, BL, BR}}},
      {18,
       {{kCircle, TL, TL}, {kFrame, TL, TL}},
       {{kDot, TL, TL}, {kFrame, TL, TL}, {kCircle, TL, TL}},
       {{kFrame, TL, TL}, {kCircle, TL, TL}, {kDot, TL, TL}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(DrawnBy(c.kind, kMarkerOnScreen), c.screen);
    EXPECT_EQ(DrawnBy(c.kind, kMarkerOnPenPlot), c.pen);
    EXPECT_EQ(DrawnBy(c.kind, kMarkerOnGerber), c.film);
  }
  for (int16_t kind = 1; kind <= kMarkerSymbolKinds; ++kind) {
    if (kind >= 16 && kind <= 18) continue;
    SCOPED_TRACE(kind);
    Drawn screen = DrawnBy(kind, kMarkerOnScreen), pen = DrawnBy(kind, kMarkerOnPenPlot);
    std::erase_if(pen, [](const auto& d) { return std::get<0>(d) == kDot; });
    std::erase_if(screen, [](const auto& d) { return std::get<0>(d) == kDot; });
    EXPECT_EQ(screen, pen);
    EXPECT_EQ(DrawnBy(kind, kMarkerOnPenPlot), DrawnBy(kind, kMarkerOnGerber));
  }
}

TEST(MarkerSymbols, TheScreenKeepsTheEnclosingSquareOfSevenEightTwelveAndThirteen) {
  for (int16_t kind = 1; kind <= kMarkerSymbolKinds; ++kind) {
    int enclosing = 0;
    for (const MarkerPart& part : MarkerSymbolParts(kind)) enclosing += part.encloses;
    EXPECT_EQ(enclosing, (kind == 7 || kind == 8 || kind == 12 || kind == 13) ? 1 : 0) << kind;
  }
}

TEST(MarkerSymbols, TheDesignsRuleSetsTheSize) {
  struct Row {
    int32_t size;
    int16_t mode;
    int32_t limit, expected;
  } rows[] = {
      {30, 0, 50, 30},                   // the marker's own size
      {30, 1, 50, 50},                   // always the limit
      {80, 1, 50, 50}, {30, 2, 50, 50},  // at least the limit
      {80, 2, 50, 80}, {30, 3, 50, 30},  // any other mode: its own
  };
  for (const Row& r : rows)
    EXPECT_EQ(MarkerSymbolSize(r.size, r.mode, r.limit), r.expected) << r.size << " " << r.mode << " " << r.limit;
}

TEST(MarkerSymbols, CornersOfTheSquare) {
  struct Row {
    MarkerCorner corner;
    int32_t h, v;
  } rows[] = {{MarkerCorner::kTopLeft, -7, -7},
              {MarkerCorner::kTopRight, 7, -7},
              {MarkerCorner::kBottomLeft, -7, 7},
              {MarkerCorner::kBottomRight, 7, 7}};
  for (const Row& r : rows) {
    const MarkerOffset o = MarkerCornerOffset(r.corner, 7);
    EXPECT_EQ(std::tie(o.h, o.v), std::tie(r.h, r.v)) << int(r.corner);
  }
}

}  // namespace
