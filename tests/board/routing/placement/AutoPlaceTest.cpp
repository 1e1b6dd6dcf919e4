// Automatic placement on the grid of 100-unit cells: where new parts go,
// which parts block cells, parts that cannot be placed, and that a few
// hundred parts of mixed sizes land inside the area without overlapping.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "board/routing/placement/AutoPlace.h"
#include "kit/BitStrings.h"
#include "platform/draw/Geometry.h"
#include "tests/board/routing/RoutingFixture.h"
#include "tests/board/support/SelectionFixture.h"

namespace {

using routing_test::RoutingTest;

class AutoPlaceTest : public RoutingTest {
 protected:
  // A part whose bounds are the rectangle: one pad filling it, and a
  // reference text at its top-left corner.
  Handle Part(int16_t top, int16_t left, int16_t width, int16_t height, int16_t flagBit = -1) {
    const Point centre{int16_t(top + height / 2), int16_t(left + width / 2)};
    DesignElement pad = Pad(centre, std::min(width, height));
    pad.bounds = Rect{top, left, int16_t(top + height), int16_t(left + width)};
    Handle h = AddDevice({pad});
    DesignObject* o = HandleAs<DesignObject>(h);
    o->number = ++objects_;
    o->datum = centre;
    if (flagBit >= 0) BitSet(o->flags, flagBit);
    DesignRecord* d = board_->Design();
    TextRecord* t = NewTextRecord(&d->textListHead, &d->textListTail);
    t->stored.pinNode = kTextRefDes;
    t->stored.objectIndex = o->number;
    t->stored.bounds = Rect{int16_t(top - 20), left, top, int16_t(left + 40)};
    return h;
  }
  Rect Bounds(Handle h) { return HandleAs<DesignObject>(h)->bounds; }
  static Rect R(int top, int left, int bottom, int right) {
    return Rect{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
  }
  int16_t objects_ = 0;
};

std::string Text(const Rect& r) {
  return std::to_string(r.top) + "," + std::to_string(r.left) + "," + std::to_string(r.bottom) + "," +
         std::to_string(r.right);
}

TEST_F(AutoPlaceTest, NewPartsTakeTheFirstFreeBlockRowByRow) {
  // Each case: the area, parts that stay (kept), new parts, and where each new
  // part's top-left corner ends up (unchanged when no block is free).
  struct Case {
    const char* shows;
    Rect area;
    std::vector<Rect> kept;  // top, left, bottom, right
    std::vector<Rect> added;
    std::vector<Point> corners;  // v, h
  } cases[] = {
      {"two 250-unit parts side by side from cell (1, 1)",
       R(1000, 1000, 3000, 3000),
       {},
       {R(0, 0, 250, 250), R(0, 0, 250, 250)},
       {{1100, 1100}, {1100, 1400}}},
      {"a full row goes on in the first row with room",
       R(0, 0, 700, 700),
       {},
       {R(0, 0, 250, 250), R(0, 0, 250, 250), R(0, 0, 50, 50)},
       {{100, 100}, {100, 400}, {400, 100}}},
      {"a kept part blocks the cells under it",
       R(0, 0, 2000, 2000),
       {R(50, 50, 450, 450)},
       {R(5000, 5000, 5100, 5100)},
       {{100, 500}}},
      {"a kept part outside the area blocks nothing",
       R(0, 0, 2000, 2000),
       {R(5000, 5000, 5400, 5400)},
       {R(7000, 7000, 7100, 7100)},
       {{100, 100}}},
      {"a part larger than the area stays where it is",
       R(0, 0, 1000, 1000),
       {},
       {R(3000, 3000, 4500, 3200)},
       {{3000, 3000}}},
      {"a part that would reach past the area's edge is not put there",
       R(0, 0, 450, 450),
       {R(100, 100, 150, 150)},
       {R(600, 600, 900, 900)},
       {{600, 600}}},
      {"the same part fits where it stays inside", R(0, 0, 450, 450), {}, {R(600, 600, 900, 900)}, {{100, 100}}},
  };
  for (const Case& c : cases) {
    SetUpBoardAgain();
    objects_ = 0;
    for (const Rect& k : c.kept) Part(k.top, k.left, int16_t(k.right - k.left), int16_t(k.bottom - k.top));
    std::vector<Handle> added;
    for (const Rect& a : c.added)
      added.push_back(Part(a.top, a.left, int16_t(a.right - a.left), int16_t(a.bottom - a.top)));
    AutoPlaceParts(c.area, int32_t(c.kept.size()), 0);
    for (size_t i = 0; i < added.size(); ++i) {
      const Rect b = Bounds(added[i]);
      EXPECT_EQ(b.top, c.corners[i].v) << c.shows << ", part " << i;
      EXPECT_EQ(b.left, c.corners[i].h) << c.shows << ", part " << i;
      EXPECT_EQ(b.bottom - b.top, c.added[i].bottom - c.added[i].top) << c.shows;
      EXPECT_FALSE(BitTst(HandleAs<DesignObject>(added[i])->flags, 0)) << c.shows;
    }
  }
}

TEST_F(AutoPlaceTest, TheMoveTakesElementsDatumAndTextsAlong) {
  Handle h = Part(5000, 6000, 200, 100);
  Handle other = Part(9000, 9000, 100, 100);
  const Rect otherBefore = Bounds(other);
  AutoPlaceParts(R(1000, 2000, 4000, 5000), 0, 0);
  // The first part goes to cell (1, 1), the second beside it.
  EXPECT_EQ(Text(Bounds(h)), Text(R(1100, 2100, 1200, 2300)));
  const DesignObject* o = HandleAs<DesignObject>(h);
  EXPECT_EQ(o->datum.v, 1150);
  EXPECT_EQ(o->datum.h, 2200);
  const DesignElement& e = HandleAs<DesignElement>(o->elements)[0];
  EXPECT_EQ(Text(e.bounds), Text(R(1100, 2100, 1200, 2300)));
  EXPECT_EQ(e.point.v, 1150);
  const TextRecord* text = board_->Design()->textListHead;
  EXPECT_EQ(Text(text->stored.bounds), Text(R(1080, 2100, 1100, 2140)));
  EXPECT_FALSE(EmptyRect(&otherBefore));
  EXPECT_EQ(Bounds(other).top, 1100);
  EXPECT_EQ(Bounds(other).left, 2400);
}

TEST_F(AutoPlaceTest, MaskAndToolingPartsDoNotBlockCells) {
  for (int16_t bit : {4, 5, 6}) {
    SetUpBoardAgain();
    objects_ = 0;
    Part(0, 0, 2000, 2000, bit);
    Handle added = Part(5000, 5000, 100, 100);
    AutoPlaceParts(R(0, 0, 2000, 2000), 1, 0);
    EXPECT_EQ(Bounds(added).top, 100) << "flag bit " << bit;
    EXPECT_EQ(Bounds(added).left, 100) << "flag bit " << bit;
  }
}

TEST_F(AutoPlaceTest, AnEmptyAreaIsToldAndPlacesNothing) {
  Handle added = Part(5000, 5000, 100, 100);
  EXPECT_EQ(AutoPlaceParts(R(1000, 1000, 1000, 3000), 0, 0), 0);
  EXPECT_EQ(LastMessage(), "Not enough RAM available to perform automatic parts placement");
  EXPECT_EQ(Bounds(added).top, 5000);
}

TEST_F(AutoPlaceTest, HundredsOfMixedPartsLandInsideTheAreaWithoutOverlapping) {
  std::mt19937 random(18);
  std::uniform_int_distribution<int> size(40, 900);
  std::vector<Handle> parts;
  for (int i = 0; i < 400; ++i) parts.push_back(Part(20000, 20000, int16_t(size(random)), int16_t(size(random))));
  const Rect area = R(0, 0, 32000, 32000);
  const auto start = std::chrono::steady_clock::now();
  const int32_t placed = AutoPlaceParts(area, 0, 0);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("Placed %d of 400 parts in %.1f ms\n", placed, ms);
  EXPECT_EQ(placed, 400);
  EXPECT_LT(ms, 2000.0);
  for (size_t i = 0; i < parts.size(); ++i) {
    const Rect a = Bounds(parts[i]);
    EXPECT_TRUE(a.left >= area.left && a.top >= area.top && a.right <= area.right && a.bottom <= area.bottom) << i;
    for (size_t j = i + 1; j < parts.size(); ++j) {
      const Rect b = Bounds(parts[j]);
      Rect meet;
      EXPECT_FALSE(SectRect(&a, &b, &meet)) << i << " and " << j;
    }
  }
}

}  // namespace

namespace {

// In a design window the parts that stay are framed while the new ones are
// placed; the placement is the same as without a window.
TEST_F(AutoPlaceTest, OnTheGridOfADesignWindowPartsStillNeverOverlap) {
  DesignRecord* design = NewDesignWindow(10);
  gCurrentDesign = design;
  design->snapToGridFlag = 1;
  design->placeGridStep = 100;
  selection_fixture::AddDevice(design, 1, "U1", selection_fixture::At(1000, 1000));
  std::vector<Handle> parts;
  std::vector<Rect> before;
  std::mt19937 random(7);
  std::uniform_int_distribution<int> at(8000, 9000);
  for (int16_t n = 2; n <= 60; ++n) {
    parts.push_back(selection_fixture::AddDevice(design, n, "R1", selection_fixture::At(at(random), at(random))));
    before.push_back(Bounds(parts.back()));
  }
  // An area whose corner is off the grid. Across, a block leaves a part 95
  // units to spare, so nearly every move across is whole grid steps (down
  // only 15, so most are not); none takes a part into its neighbour's block.
  const Rect area = R(37, 61, 6000, 6000);
  EXPECT_EQ(AutoPlaceParts(area, 1, 0), 59);
  int onGrid = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    const Rect a = Bounds(parts[i]);
    EXPECT_EQ(a.bottom - a.top, before[i].bottom - before[i].top);
    if ((a.left - before[i].left) % 100 == 0) ++onGrid;
    EXPECT_TRUE(a.top >= area.top && a.left >= area.left && a.bottom <= area.bottom && a.right <= area.right)
        << Text(a);
    for (size_t j = i + 1; j < parts.size(); ++j) {
      const Rect b = Bounds(parts[j]);
      Rect meet;
      EXPECT_FALSE(SectRect(&a, &b, &meet)) << Text(a) << " and " << Text(b);
    }
  }
  EXPECT_GE(onGrid, 50);
  Redraw();
}

}  // namespace
