// Regions and polygons: operations, recording and drawing.
#include <gtest/gtest.h>

#include <memory>

#include "tests/platform/draw/DrawTestSupport.h"

using draw_test::Canvas;
using draw_test::CountNonWhite;
using draw_test::Dump;
using draw_test::R;
using draw_test::Rows;

namespace {

// Checks region and polygon results against literal pixel pictures, against other regions and
// against expected bounds. Drawing calls name no target: they act on the port of the Canvas built
// before them. A region held in a Rgn is disposed of at the end of its scope, while handles kept
// raw must be released by hand with DisposeRgn or KillPoly. The recording tests open a shape, draw
// its outline, close it and then paint, which also shows that the pen is visible again.
struct RgnDeleter {
  void operator()(Region* r) const { DisposeRgn(r); }
};
using Rgn = std::unique_ptr<Region, RgnDeleter>;
Rgn MakeRgn() { return Rgn(NewRgn()); }
// Takes ints so that callers can pass plain literals. Equal left and right, or equal top and
// bottom, give an empty region.
Rgn RectRegion(int l, int t, int r, int b) {
  Rgn rgn = MakeRgn();
  SetRectRgn(rgn.get(), int16_t(l), int16_t(t), int16_t(r), int16_t(b));
  return rgn;
}

// The region's pixels inside a small area, drawn.
std::string Picture(RgnHandle rgn, int w, int h) {
  // Each call paints on a new canvas, so successive pictures never pile up. Pixels of the region
  // beyond w or h do not appear in the result.
  Canvas c{int16_t(w), int16_t(h)};
  PaintRgn(rgn);
  return Dump(c.port());
}

TEST(Regions, SetOperations) {
  // The operands are 4 x 3 each and share columns 2 to 3 of rows 1 to 2. The 7 x 5 pictures leave
  // a spare column and row, so a result that spilled right or down would show.
  Rgn a = RectRegion(0, 0, 4, 3), b = RectRegion(2, 1, 6, 4), out = MakeRgn();
  UnionRgn(a.get(), b.get(), out.get());
  EXPECT_EQ(Picture(out.get(), 7, 5), Rows({"####...", "######.", "######.", "..####.", "......."}));
  // The same destination is used again: every operation has to replace what the last one left,
  // here 20 pixels by the 4 shared ones.
  SectRgn(a.get(), b.get(), out.get());
  EXPECT_EQ(Picture(out.get(), 7, 5), Rows({".......", "..##...", "..##...", ".......", "......."}));
  DiffRgn(a.get(), b.get(), out.get());
  EXPECT_EQ(Picture(out.get(), 7, 5), Rows({"####...", "##.....", "##.....", ".......", "......."}));
  XorRgn(a.get(), b.get(), out.get());
  EXPECT_EQ(Picture(out.get(), 7, 5), Rows({"####...", "##..##.", "##..##.", "..####.", "......."}));
  // The destination may be an operand.
  UnionRgn(a.get(), b.get(), a.get());
  Rect bounds, expected = R(0, 0, 6, 4);
  GetRegionBounds(a.get(), &bounds);
  EXPECT_TRUE(EqualRect(&bounds, &expected));
}

TEST(Regions, Queries) {
  Rgn a = RectRegion(0, 0, 10, 10), hole = RectRegion(3, 3, 6, 6), ring = MakeRgn();
  DiffRgn(a.get(), hole.get(), ring.get());
  EXPECT_TRUE(PtInRgn(Point{1, 1}, ring.get()));
  EXPECT_FALSE(PtInRgn(Point{4, 4}, ring.get()));
  EXPECT_FALSE(PtInRgn(Point{0, 10}, ring.get()));  // right is exclusive (v, h)
  // The first rectangle fills the hole exactly and so meets no pixel of the ring. The second
  // shares only pixel (5, 5) with the hole, and its other three lie in the ring, which is enough
  // for a hit.
  Rect inHole = R(3, 3, 6, 6), crossing = R(5, 5, 7, 7), outside = R(20, 20, 30, 30);
  EXPECT_FALSE(RectInRgn(&inHole, ring.get()));
  EXPECT_TRUE(RectInRgn(&crossing, ring.get()));
  EXPECT_FALSE(RectInRgn(&outside, ring.get()));
  EXPECT_FALSE(EmptyRgn(ring.get()));
  // Zero width makes the region empty even though its height is 4.
  Rgn empty = RectRegion(5, 5, 5, 9);
  EXPECT_TRUE(EmptyRgn(empty.get()));
  Rect bounds;
  GetRegionBounds(empty.get(), &bounds);
  EXPECT_TRUE(EmptyRect(&bounds));
  // Equal pixels are equal regions, however they were built.
  Rgn left = RectRegion(0, 0, 5, 10), right = RectRegion(5, 0, 10, 10), joined = MakeRgn();
  // The two halves meet at h = 5 without overlapping, and the result must compare equal to a
  // region made as one rectangle.
  UnionRgn(left.get(), right.get(), joined.get());
  EXPECT_TRUE(EqualRgn(joined.get(), a.get()));
  EXPECT_FALSE(EqualRgn(ring.get(), a.get()));
  Rgn copy = MakeRgn();
  CopyRgn(ring.get(), copy.get());
  EXPECT_TRUE(EqualRgn(copy.get(), ring.get()));
  OffsetRgn(copy.get(), 2, -1);  // now (2, -1, 12, 9) less the hole (5, 2, 8, 5)
  // Points are (v, h): this is the top left corner after the move. The next three probe the moved
  // hole, the part to its right, and row 9, which the exclusive bottom leaves out.
  EXPECT_TRUE(PtInRgn(Point{-1, 2}, copy.get()));
  EXPECT_FALSE(PtInRgn(Point{3, 6}, copy.get()));
  EXPECT_TRUE(PtInRgn(Point{3, 9}, copy.get()));
  EXPECT_FALSE(PtInRgn(Point{9, 2}, copy.get()));
  SetEmptyRgn(copy.get());
  EXPECT_TRUE(EmptyRgn(copy.get()));
}

TEST(Regions, InsetRgnMatchesInsetRect) {
  struct Case {
    // The rectangle is 10 x 8, so {4, 4} takes away the whole height and {5, 1} the whole width.
    // Both sides of the comparison are then empty. Negative values grow the shape.
    int16_t dh, dv;
  } cases[] = {{1, 1}, {2, 0}, {0, 3}, {-2, -1}, {4, 4}, {5, 1}};
  for (const Case& k : cases) {
    Rect r = R(4, 4, 14, 12);
    Rgn rgn = MakeRgn();
    RectRgn(rgn.get(), &r);
    InsetRgn(rgn.get(), k.dh, k.dv);
    Rect inset = r;
    InsetRect(&inset, k.dh, k.dv);
    Rgn expected = MakeRgn();
    RectRgn(expected.get(), &inset);
    EXPECT_TRUE(EqualRgn(rgn.get(), expected.get())) << k.dh << "," << k.dv;
  }
}

TEST(Regions, InsetRgnOfAShapeWithGaps) {
  // Two bars separated by a one-pixel gap: shrinking by 2 must not bridge it.
  Rgn a = RectRegion(0, 0, 10, 5), b = RectRegion(11, 0, 20, 5), both = MakeRgn();
  UnionRgn(a.get(), b.get(), both.get());
  // Each bar shrinks on its own: 0..10 becomes 2..8 and 11..20 becomes 13..18, so the gap grows
  // from 1 to 5.
  InsetRgn(both.get(), 2, 0);
  Rgn expectA = RectRegion(2, 0, 8, 5), expectB = RectRegion(13, 0, 18, 5), expected = MakeRgn();
  UnionRgn(expectA.get(), expectB.get(), expected.get());
  EXPECT_TRUE(EqualRgn(both.get(), expected.get()));
  // Growing joins them.
  InsetRgn(both.get(), -3, 0);
  Rgn whole = RectRegion(-1, 0, 21, 5);
  EXPECT_TRUE(EqualRgn(both.get(), whole.get()));
  // Vertically alike.
  Rgn c = RectRegion(0, 0, 5, 10), d = RectRegion(0, 11, 5, 20), stack = MakeRgn();
  UnionRgn(c.get(), d.get(), stack.get());
  InsetRgn(stack.get(), 0, 2);
  Rgn e1 = RectRegion(0, 2, 5, 8), e2 = RectRegion(0, 13, 5, 18), e = MakeRgn();
  UnionRgn(e1.get(), e2.get(), e.get());
  EXPECT_TRUE(EqualRgn(stack.get(), e.get()));
}

TEST(Regions, RecordingFramesEnclosesTheirPixels) {
  Canvas c(12, 12);
  RgnHandle rgn = NewRgn();
  OpenRgn();
  Rect outer = R(1, 1, 11, 11), inner = R(4, 4, 8, 8);
  FrameRect(&outer);
  FrameRect(&inner);  // overlapping outlines combine even-odd: a ring
  CloseRgn(rgn);
  EXPECT_EQ(CountNonWhite(c.port()), 0) << "nothing is drawn while recording";
  // (2, 2) lies between the outlines, (5, 5) inside the inner one, and (11, 11) just past the
  // outer one's exclusive corner.
  EXPECT_TRUE(PtInRgn(Point{2, 2}, rgn));
  EXPECT_FALSE(PtInRgn(Point{5, 5}, rgn));
  EXPECT_FALSE(PtInRgn(Point{11, 11}, rgn));
  // The pen shows again.
  PaintRect(&inner);
  // The canvas was still blank, so the count is the inner rectangle alone, 4 x 4.
  EXPECT_EQ(CountNonWhite(c.port()), 16);
  DisposeRgn(rgn);
}

TEST(Regions, RecordingLinesAndOvals) {
  Canvas c(12, 12);
  RgnHandle lines = NewRgn(), oval = NewRgn();
  OpenRgn();
  // The lines bound the region instead of adding their own pixels: column 9 and row 7, which a
  // visible pen would cover, stay outside. The last LineTo returns to the start to close the path.
  MoveTo(2, 1);
  LineTo(9, 1);
  LineTo(9, 7);
  LineTo(2, 7);
  LineTo(2, 1);
  CloseRgn(lines);
  Rgn expected = RectRegion(2, 1, 9, 7);
  EXPECT_TRUE(EqualRgn(lines, expected.get()));

  Rect r = R(0, 0, 11, 9);
  OpenRgn();
  FrameOval(&r);
  CloseRgn(oval);
  PaintRgn(oval);
  std::string viaRegion = Dump(c.port());
  // Without the erase, pixels left from the region could hide ones that PaintOval misses.
  EraseRect(&c.port()->portRect);
  PaintOval(&r);
  EXPECT_EQ(viaRegion, Dump(c.port()));
  DisposeRgn(lines);
  DisposeRgn(oval);
}

TEST(Regions, FrameRgnOfARectangleIsFrameRect) {
  Canvas c(12, 10);
  Rect r = R(1, 1, 11, 9);
  Rgn rgn = MakeRgn();
  RectRgn(rgn.get(), &r);
  // Unequal pen sides make a mix-up of width and height show in the picture.
  PenSize(2, 1);
  FrameRgn(rgn.get());
  std::string framed = Dump(c.port());
  EraseRect(&c.port()->portRect);
  FrameRect(&r);
  EXPECT_EQ(framed, Dump(c.port()));
  // Erase, invert and fill act on the region's pixels.
  EraseRect(&c.port()->portRect);
  InvertRgn(rgn.get());
  // The region is 10 wide and 8 high, and all of it was white before the inversion.
  EXPECT_EQ(CountNonWhite(c.port()), 80);
  Pattern white = qd.white;
  FillRgn(rgn.get(), &white);
  EXPECT_EQ(CountNonWhite(c.port()), 0);
  PaintRgn(rgn.get());
  EraseRgn(rgn.get());
  EXPECT_EQ(CountNonWhite(c.port()), 0);
}

TEST(Polygons, RecordingPointsAndBounds) {
  Canvas c(10, 10);
  // The pen is placed before OpenPoly, and its position still becomes the first point, so three
  // line calls record four points.
  MoveTo(2, 3);
  PolyHandle poly = OpenPoly();
  LineTo(8, 3);
  Line(0, 4);
  LineTo(2, 3);
  ClosePoly();
  ASSERT_EQ(poly->polyPoints.size(), 4u);
  EXPECT_EQ(poly->polyPoints[0].h, 2);
  EXPECT_EQ(poly->polyPoints[2].v, 7);
  Rect expected = R(2, 3, 8, 7);
  EXPECT_TRUE(EqualRect(&poly->polyBBox, &expected));
  EXPECT_EQ(CountNonWhite(c.port()), 0) << "nothing is drawn while recording";
  // The shift is horizontal first, then vertical: (2, 3) goes to (0, 4), and the bounding box has
  // to move along with the points.
  OffsetPoly(poly, -2, 1);
  EXPECT_EQ(poly->polyPoints[0].h, 0);
  EXPECT_EQ(poly->polyPoints[0].v, 4);
  Rect moved = R(0, 4, 6, 8);
  EXPECT_TRUE(EqualRect(&poly->polyBBox, &moved));
  PaintPoly(poly);  // the pen shows again
  EXPECT_GT(CountNonWhite(c.port()), 0);
  // Inverting clears the port only if it touches exactly the pixels that PaintPoly set.
  InvertPoly(poly);
  EXPECT_EQ(CountNonWhite(c.port()), 0);
  FillPoly(poly, &qd.black);
  ErasePoly(poly);
  EXPECT_EQ(CountNonWhite(c.port()), 0);
  KillPoly(poly);
}

TEST(Polygons, KillingAnOpenPolygonShowsThePen) {
  Canvas c(4, 4);
  PolyHandle poly = OpenPoly();
  LineTo(3, 3);
  // There is no ClosePoly here, so KillPoly itself has to end the recording. Otherwise the
  // PaintRect below would leave the port white.
  KillPoly(poly);
  PaintRect(&c.port()->portRect);
  EXPECT_EQ(CountNonWhite(c.port()), 16);
}

}  // namespace
