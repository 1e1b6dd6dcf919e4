// The selection hilite: overlapping rectangles make one region, removing one
// leaves exactly the others hilited, and hiding counts.
#include <gtest/gtest.h>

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

}  // namespace
