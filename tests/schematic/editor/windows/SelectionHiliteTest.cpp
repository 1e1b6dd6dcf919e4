// The selection hilite: overlapping rectangles make one region, removing one
// leaves exactly the others hilited, and hiding counts.
#include <gtest/gtest.h>

#include <vector>

#include "schematic/editor/windows/SelectionHilite.h"

namespace {

// The region a set of rectangles covers.
RgnHandle Cover(std::initializer_list<Rect> rects) {
  RgnHandle cover = NewRgn();
  RgnHandle piece = NewRgn();
  for (const Rect& r : rects) {
    RectRgn(piece, &r);
    UnionRgn(cover, piece, cover);
  }
  DisposeRgn(piece);
  return cover;
}

TEST(SelectionHiliteTest, OverlappingRectanglesShareOneRegionAndRemovingOneLeavesTheOther) {
  SelectionHilite* hilite = NewSelectionHilite();
  const Rect a{10, 10, 50, 60}, b{30, 40, 80, 90}, far{200, 200, 220, 230};
  AddHiliteRect(hilite, a);
  AddHiliteRect(hilite, far);
  AddHiliteRect(hilite, b);
  ASSERT_EQ(hilite->regions.size(), 2u);
  RgnHandle both = Cover({a, b});
  EXPECT_TRUE(EqualRgn(hilite->regions[0], both));
  RemoveHiliteRect(hilite, a);
  RgnHandle onlyB = Cover({b});
  RgnHandle hilited = NewRgn();
  for (RgnHandle r : hilite->regions) UnionRgn(hilited, r, hilited);
  RgnHandle expected = Cover({b, far});
  EXPECT_TRUE(EqualRgn(hilited, expected));
  EXPECT_EQ(hilite->rects.size(), 2u);
  // A rectangle that is not there changes nothing.
  RemoveHiliteRect(hilite, a);
  EXPECT_EQ(hilite->rects.size(), 2u);
  Rect bounds{};
  GetHiliteBounds(hilite, &bounds);
  EXPECT_EQ(bounds.left, 40);
  EXPECT_EQ(bounds.bottom, 220);
  for (RgnHandle r : {both, onlyB, hilited, expected}) DisposeRgn(r);
  DisposeSelectionHilite(hilite);
}

TEST(SelectionHiliteTest, AHiliteHiddenTwiceNeedsTwoShows) {
  SelectionHilite* hilite = NewSelectionHilite();
  EXPECT_TRUE(IsHiliteShown(hilite));
  ShowSelectionHilite(hilite, false);
  ShowSelectionHilite(hilite, false);
  ShowSelectionHilite(hilite, true);
  EXPECT_FALSE(IsHiliteShown(hilite));
  ShowSelectionHilite(hilite, true);
  EXPECT_TRUE(IsHiliteShown(hilite));
  DisposeSelectionHilite(hilite);
}

// Filling a hilite at once leaves what adding its rectangles one by one
// leaves: the same sorted rectangles and the same regions in the same order
// (a region for each group of rectangles that share pixels, taken in the
// order of each group's first rectangle; an empty rectangle a region of its
// own), mapped or not, whatever the hilite held before.
TEST(SelectionHiliteTest, FillingAtOnceLeavesWhatAddingOneByOneLeaves) {
  const Rect wide{0, -30000, 20, 30000};  // meets everything on its rows
  const struct {
    const char* name;
    std::vector<Rect> rects;
    bool mapping;
  } cases[] = {
      {"none", {}, false},
      {"apart", {{0, 0, 10, 10}, {0, 20, 10, 30}, {20, 0, 30, 10}}, false},
      {"touching sides share no pixel", {{0, 0, 10, 10}, {0, 10, 10, 20}, {10, 0, 20, 10}}, false},
      {"a chain joined by its last link", {{0, 0, 10, 10}, {100, 100, 110, 110}, {5, 5, 105, 105}}, false},
      {"two groups joined later", {{0, 0, 10, 10}, {50, 50, 60, 60}, {0, 50, 10, 60}, {5, 5, 55, 55}}, false},
      {"repeated and empty", {{0, 0, 10, 10}, {0, 0, 10, 10}, {5, 5, 5, 9}, {3, 3, 8, 1}, {2, 2, 4, 4}}, false},
      {"a wide rectangle over a row", {{5, 100, 15, 200}, {100, 0, 110, 10}, wide, {5, -200, 9, -100}}, false},
      {"mapped to a quarter", {{0, 0, 40, 40}, {40, 40, 80, 80}, {0, 41, 3, 43}, {38, 38, 42, 42}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SelectionHilite* one = NewSelectionHilite();
    SelectionHilite* all = NewSelectionHilite();
    for (SelectionHilite* h : {one, all}) {
      h->mapping = c.mapping;
      h->mapFrom = Rect{0, 0, 100, 100};
      h->mapTo = Rect{0, 0, 25, 25};
    }
    for (const Rect& r : c.rects) AddHiliteRect(one, r);
    AddHiliteRect(all, Rect{1, 1, 5, 5});  // replaced by the fill
    FillSelectionHilite(all, c.rects);
    ASSERT_EQ(all->rects.size(), one->rects.size());
    for (size_t i = 0; i < one->rects.size(); ++i) {
      EXPECT_EQ(all->rects[i].left, one->rects[i].left);
      EXPECT_EQ(all->rects[i].top, one->rects[i].top);
      EXPECT_EQ(all->rects[i].right, one->rects[i].right);
      EXPECT_EQ(all->rects[i].bottom, one->rects[i].bottom);
    }
    ASSERT_EQ(all->regions.size(), one->regions.size());
    for (size_t i = 0; i < one->regions.size(); ++i) {
      EXPECT_EQ(EmptyRgn(all->regions[i]), EmptyRgn(one->regions[i])) << i;
      if (!EmptyRgn(one->regions[i])) {
        EXPECT_TRUE(EqualRgn(all->regions[i], one->regions[i])) << i;
      }
    }
    DisposeSelectionHilite(one);
    DisposeSelectionHilite(all);
  }
}

// A fill compares each rectangle with the few that share its cells of the
// sheet, not with every region made before it: a grid of 1,600 rectangles,
// each of the second, fourth, ... of a row over the one before it.
TEST(SelectionHiliteTest, FillingComparesEachRectangleWithAFewOthers) {
  std::vector<Rect> rects;
  for (int16_t v = 0; v < 40; ++v)
    for (int16_t h = 0; h < 40; ++h) {
      const int16_t left = int16_t(h * 50 - (h % 2) * 35);
      rects.push_back(Rect{int16_t(v * 50), left, int16_t(v * 50 + 30), int16_t(left + 20)});
    }
  SelectionHilite* hilite = NewSelectionHilite();
  const uint64_t before = HiliteOverlapTests();
  FillSelectionHilite(hilite, rects);
  EXPECT_LE(HiliteOverlapTests() - before, 4 * rects.size());
  EXPECT_EQ(hilite->regions.size(), 800u);
  DisposeSelectionHilite(hilite);
}

}  // namespace
