/*
 * Checks the geometry of links: angles, editing and reversing of corners, bounds, and the hit
 * tests that turn a click into a segment, link, tie or pin. Points are v first, h second; v grows
 * downwards, and angles run clockwise from 0 at the top. The hit tests take the point by address,
 * and in the cases here a hit moves it onto the trace or tie while a miss leaves it, so tests that
 * go on set it again where needed. Link and tie searches across a net come after a Refresh of that
 * net. Results also depend on the current layer, the visible layers, the fab tools and a global
 * click flag.
 */
#include <gtest/gtest.h>

#include "board/database/connectivity/ConnectivityInternal.h"
#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetStore.h"
#include "kit/BitStrings.h"
#include "platform/draw/Geometry.h"
#include "tests/board/support/NetFixtures.h"

namespace {

// ---- Angles
// -------------------------------------------------------------------------------

struct AngleCase {
  // Measured from 0,0, so it is also the direction: a negative v points up.
  Point to;
  int16_t angle;
};

// Whole degrees are expected: 2 across for 100 up is about 1.15 degrees and gives 1, while 1
// across for 1000 up gives 0. Two equal points have no direction and give kNoAngle.
TEST(LinkGeometry, PointAngleFollowsPtToAngle) {
  const AngleCase cases[] = {
      {Pt(-10, 0), 0},    {Pt(-10, 10), 45},    {Pt(0, 10), 90},         {Pt(10, 10), 135},        {Pt(10, 0), 180},
      {Pt(10, -10), 225}, {Pt(0, -10), 270},    {Pt(-10, -10), 315},     {Pt(-1000, 1), 0},        {Pt(-100, 2), 1},
      {Pt(1, 1000), 90},  {Pt(0, 0), kNoAngle}, {Pt(-30000, 30000), 45}, {Pt(30000, -30000), 225},
  };
  for (const AngleCase& c : cases) EXPECT_EQ(PointAngle(Pt(0, 0), c.to), c.angle) << c.to.v << "," << c.to.h;
  // Far apart points keep their direction (the offset does not fit a point).
  EXPECT_EQ(PointAngle(Pt(-32000, -32000), Pt(32000, 32000)), 135);
  // PtToAngle itself: the rectangle's aspect scales the angle.
  Rect wide{-10, -40, 10, 40};
  int16_t angle = 0;
  PtToAngle(&wide, Pt(-10, 40), &angle);
  EXPECT_EQ(angle, 45);
}

TEST(LinkGeometry, SegmentAndEndAngles) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  int32_t l = board.AddTrace(n, 0, 0, 2, 10, {}, Pt(0, 0), Pt(0, 10));
  EXPECT_EQ(LinkSegmentAngle(board.Link(n, l), 1), 90);
  EXPECT_EQ(board.Link(n, l)->startAngle, 90);
  // The end angle is taken from the end looking back, so on a straight link it is the start angle
  // turned by 180.
  EXPECT_EQ(board.Link(n, l)->endAngle, 270);
  // A zero-length last segment: end angle -100.
  int32_t z = board.AddTrace(n, 0, 0, 2, 10, {Pt(0, 10)}, Pt(0, 0), Pt(0, 10));
  EXPECT_EQ(board.Link(n, z)->endAngle, -100);
  bool diagonal = false;
  // Segment 1 runs diagonally from 0,0 to 10,10, segment 2 along h from 10,10 to 10,30. The result
  // is true for the axis-parallel one, and the flag reports the diagonal.
  int32_t d = board.AddTrace(n, 0, 0, 2, 10, {Pt(10, 10)}, Pt(0, 0), Pt(10, 30));
  EXPECT_FALSE(GetLinkSegment(board.Link(n, d), 1, &diagonal));
  EXPECT_TRUE(diagonal);
  EXPECT_TRUE(GetLinkSegment(board.Link(n, d), 2, &diagonal));
  EXPECT_FALSE(GetLinkSegment(board.Link(n, d), 0, &diagonal));  // clamped to 1
}

// ---- Corners
// --------------------------------------------------------------------------------

TEST(LinkGeometry, InsertedCornerTakesItsNeighbourAttributes) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  // Start and end get different tracks so that the source of each copied value shows. With no
  // corners yet the neighbours are the start (7, layer 3) and the end (12, layer 5).
  for (bool fromPrevious : {true, false}) {
    int32_t l = board.AddTrace(n, 0, 0, 2, 10, {}, Pt(0, 0), Pt(0, 100));
    LinkRecord* link = board.Link(n, l);
    link->start = TrackEnd{7, 3, 0};
    link->end = TrackEnd{12, 5, 0};
    ASSERT_TRUE(SetLinkCorners(link, 1, Pt(0, 50), fromPrevious));
    TrackCorner c;
    GetLinkVertex(link, 1, &c);
    EXPECT_EQ(c.track.width, fromPrevious ? 7 : 12);
    EXPECT_EQ(c.track.layer, fromPrevious ? 3 : 5);
    // An inner insertion takes the corner after it (or before it).
    LinkCorners(link)[0].track = TrackEnd{20, 6, 0};
    // Inserting at 1 pushes the old corner to 2. The neighbours are now the start on layer 3 and
    // the old corner, just set to layer 6.
    ASSERT_TRUE(SetLinkCorners(link, 1, Pt(0, 25), fromPrevious));
    GetLinkVertex(link, 1, &c);
    EXPECT_EQ(c.track.layer, fromPrevious ? 3 : 6);
    EXPECT_EQ(LinkCornerCount(link), 2);
    // Beyond the count appends.
    ASSERT_TRUE(SetLinkCorners(link, kAppendCorner, Pt(0, 75), fromPrevious));
    // The appended corner is number 3. Before it stands the old corner on layer 6, after it the
    // end on layer 5.
    GetLinkVertex(link, 3, &c);
    EXPECT_EQ(c.point.h, 75);
    EXPECT_EQ(c.track.layer, fromPrevious ? 6 : 5);
    // Corner numbers start at 1, so 0 is refused and nothing is inserted.
    EXPECT_FALSE(SetLinkCorners(link, 0, Pt(0, 1), fromPrevious));
  }
}

// The start repeats attributes of the track, so removing corner 1 has to renew it as well. The
// values expected are those of the end record, 22, 6 and 1, not the 15 and 4 of the corner that is
// left.
TEST(LinkGeometry, RemovingCornersKeepsTheStartInStep) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  int32_t l = board.AddTrace(n, 0, 0, 2, 10, {Pt(0, 30), Pt(0, 60)}, Pt(0, 0), Pt(0, 100));
  board.SetCorner(n, l, 2, 4, 15);
  LinkRecord* link = board.Link(n, l);
  link->end = TrackEnd{22, 6, 1};
  RemoveLinkCorner(link, 1);
  EXPECT_EQ(link->start.width, 22);
  EXPECT_EQ(link->start.layer, 6);
  EXPECT_EQ(link->start.flags, 1);
  EXPECT_EQ(LinkCornerCount(link), 1);
  RemoveLinkCorner(link, 5);  // out of range: nothing
  EXPECT_EQ(LinkCornerCount(link), 1);
  RemoveLinkCorner(link, 1);
  EXPECT_EQ(LinkCornerCount(link), 0);
  // With the last corner gone the link holds no corner handle at all, so code reading corners must
  // check the count first.
  EXPECT_EQ(+link->corners, 0u);
}

// The corners and the end all differ in width or layer, so a track that is shifted by one segment
// or lost on the way would show up after the second reversal.
TEST(LinkGeometry, ReversingTwiceGivesTheRecordBack) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  int32_t a = board.AddVia(n, Pt(0, 0)), b = board.AddVia(n, Pt(100, 100));
  int32_t l = board.AddTrace(n, a, b, 2, 10, {Pt(0, 50), Pt(50, 50), Pt(50, 100)});
  board.SetCorner(n, l, 2, 3, 14);
  board.SetCorner(n, l, 3, 4, 16);
  LinkRecord* link = board.Link(n, l);
  link->end = TrackEnd{18, 5, 2};
  LinkRecord before = *link;
  // The corners live outside the record, so copying the record does not keep them; they need a
  // copy of their own to compare with.
  std::vector<TrackCorner> corners(LinkCorners(link), LinkCorners(link) + 3);
  ReverseLink(link);
  EXPECT_EQ(+link->startTie, uint32_t(b));
  EXPECT_EQ(+link->endTie, uint32_t(a));
  // Every segment keeps its attributes: the first segment now is the old last.
  TrackCorner v;
  // The first corner is now the old third one at 50,100. The segment into it is the old last
  // segment, so it carries the old end's layer 5.
  GetLinkVertex(link, 1, &v);
  EXPECT_EQ(v.point.v, 50);
  EXPECT_EQ(v.point.h, 100);
  EXPECT_EQ(v.track.layer, 5);
  ReverseLink(link);
  // Comparing the raw bytes covers the whole record, including ties, angles and bounds, without
  // naming the fields.
  EXPECT_EQ(std::memcmp(&before, link, sizeof before), 0);
  EXPECT_EQ(std::memcmp(corners.data(), LinkCorners(link), 3 * sizeof(TrackCorner)), 0);
}

TEST(LinkGeometry, ClampingAndBounds) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  int32_t l = board.AddTrace(n, 0, 0, 2, 10, {Pt(0, 50)}, Pt(0, 0), Pt(0, 100));
  LinkRecord* link = board.Link(n, l);
  // The box is grown by the width plus 1, here 11, and bottom and right get one more because a
  // rectangle does not contain those edges: 0 + 11 + 1 = 12 and 100 + 11 + 1 = 112.
  EXPECT_EQ(link->bounds.top, -11);
  EXPECT_EQ(link->bounds.left, -11);
  EXPECT_EQ(link->bounds.bottom, 12);
  EXPECT_EQ(link->bounds.right, 112);
  // Values out of range are replaced, not cut to the nearest limit: 2001 becomes 51 and 0 becomes
  // 9. Layers 33 and -1 both end up as 32.
  link->start.width = 2001;
  link->end.width = 0;
  LinkCorners(link)[0].track.layer = 33;
  link->end.layer = -1;
  BitSet(link->flags, kLinkRecheckBit);
  ClampLinkAttributes(link);
  EXPECT_EQ(link->start.width, 51);
  EXPECT_EQ(link->end.width, 9);
  EXPECT_EQ(LinkCorners(link)[0].track.layer, 32);
  EXPECT_EQ(link->end.layer, 32);
  // Clamping clears the recheck mark, so the link does not stay flagged once its values are in
  // range.
  EXPECT_FALSE(BitTst(link->flags, kLinkRecheckBit));
  EXPECT_EQ(link->bounds.bottom,
            0 + 52 + 1);  // recomputed with the new start width
}

// ---- Hit tests
// -------------------------------------------------------------------------------

struct SegmentHitCase {
  int dh;  // how far off the vertical trace the click is
  bool tight;
  bool hit;
};

// The extra unit on the right makes up for a rectangle not containing its right edge. That makes
// the tolerance the same on both sides: 4 and -4 hit when tight, 5 and -5 miss.
TEST(LinkGeometry, SegmentHitToleranceOfAVerticalTrace) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  int32_t l = board.AddTrace(n, 0, 0, 2, 8, {}, Pt(0, 100), Pt(200, 100));
  // Width 8: grown by (8 + 1) / 2 = 4 when tight, 6 otherwise; right + 1.
  const SegmentHitCase cases[] = {
      {0, true, true},   {4, true, true},  {5, true, false},  {6, true, false},  {-4, true, true},
      {-5, true, false}, {6, false, true}, {7, false, false}, {-6, false, true}, {-7, false, false},
  };
  for (const SegmentHitCase& c : cases) {
    Point p = Pt(80, 100 + c.dh);
    TrackCorner a, b;
    Point snap;
    int16_t angle = -1;
    uint8_t nearEnd = 9;
    int32_t k = FindLinkSegmentAtPoint(board.Link(n, l), c.tight, &p, &a, &b, &snap, &angle, false, false, &nearEnd);
    EXPECT_EQ(k != 0, c.hit) << c.dh << (c.tight ? " tight" : "");
    if (c.hit) {
      EXPECT_EQ(p.h, 100) << "moved onto the trace";
      EXPECT_EQ(p.v, 80);
      // The trace runs from v 0 to v 200, straight down, which is 180.
      EXPECT_EQ(angle, 180);
    } else {
      EXPECT_EQ(p.h, 100 + c.dh) << "not moved";
    }
  }
}

TEST(LinkGeometry, SegmentHitLayerRulesAndEndSnapping) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  int32_t l = board.AddTrace(n, 0, 0, 3, 8, {}, Pt(200, 0), Pt(200, 300));
  Point snap;
  int16_t angle;
  uint8_t nearEnd;
  // Gives the point as moved by the hit, or -1,-1 for a miss, which cannot be mistaken for a hit
  // on this trace at v 200. The angle and near-end flag land in the outer variables, so the checks
  // after a call read that call's values.
  auto hit = [&](Point p, bool anyLayer, bool snapEnds = false) {
    int32_t k = FindLinkSegmentAtPoint(board.Link(n, l), true, &p, nullptr, nullptr, &snap, &angle, snapEnds, anyLayer,
                                       &nearEnd);
    return k ? p : Pt(-1, -1);
  };
  // Layer 3 is not the current layer (2): only any-layer tests or a click
  // message see it.
  EXPECT_EQ(hit(Pt(202, 150), false).v, -1);
  EXPECT_EQ(hit(Pt(202, 150), true).v, 200);
  gClickMessageFlag = 1;
  EXPECT_EQ(hit(Pt(202, 150), false).v, 200);
  // Layer 3 is bit 2, since the bits count from 0. A hidden layer is not hit even with the click
  // flag set.
  BitClr(board.Design()->visibleLayers, 2);  // layer 3 hidden
  EXPECT_EQ(hit(Pt(202, 150), false).v, -1);
  // The flag is a global and not part of the board, so it is put back by hand.
  gClickMessageFlag = 0;
  BitSet(board.Design()->visibleLayers, 2);
  // Horizontal: angle 90 leaving towards larger h; ends snap within 4.
  Point p = hit(Pt(199, 296), true, true);
  EXPECT_EQ(p.h, 300);
  EXPECT_EQ(angle, 90);
  p = hit(Pt(199, 295), true, true);
  EXPECT_EQ(p.h, 295);
  p = hit(Pt(199, 4), true, true);
  EXPECT_EQ(p.h, 0);
  // Clamped to the segment's own extent.
  p = hit(Pt(200, 303), true);
  EXPECT_EQ(p.h, 300);
}

// The tolerance applies to v and h separately, a square and not a circle: 3,5 is about 5.8 from
// the start and still snaps with t = 5. The same holds for -5,96 at the other end.
TEST(LinkGeometry, SnapToSegmentEndTolerances) {
  TrackCorner a{Pt(0, 0), {10, 2, 0}}, b{Pt(0, 100), {10, 2, 0}};
  struct Case {
    Point clicked;
    uint8_t nearEnd;
    Point snap;
  };
  // d = 100 > 3w: t = w / 2 = 5.
  const Case cases[] = {
      {Pt(0, 0), 1, Pt(0, 0)},    {Pt(3, 5), 1, Pt(0, 0)},     {Pt(0, 6), 0, Pt(9, 9)},
      {Pt(0, 95), 1, Pt(0, 100)}, {Pt(-5, 96), 1, Pt(0, 100)}, {Pt(0, 50), 0, Pt(9, 9)},
  };
  for (const Case& c : cases) {
    // 9,9 is neither end, so finding it again afterwards proves that the snap point was not
    // written.
    Point snap = Pt(9, 9);
    uint8_t nearEnd = 0;
    SnapToSegmentEnd(c.clicked, &snap, &nearEnd, a, b);
    EXPECT_EQ(nearEnd, c.nearEnd) << c.clicked.v << "," << c.clicked.h;
    EXPECT_TRUE(SamePoint(snap, c.snap)) << c.clicked.v << "," << c.clicked.h;
  }
  // A short segment: d = 12 <= 3w, t = min(12, 10) / 3 = 3.
  TrackCorner c{Pt(0, 12), {10, 2, 0}};
  Point snap = Pt(9, 9);
  uint8_t nearEnd = 0;
  SnapToSegmentEnd(Pt(0, 4), &snap, &nearEnd, a, c);
  EXPECT_EQ(nearEnd, 0);
  SnapToSegmentEnd(Pt(0, 3), &snap, &nearEnd, a, c);
  EXPECT_EQ(nearEnd, 1);
  // Two units long: the far end, nothing near.
  SnapToSegmentEnd(Pt(0, 1), &snap, &nearEnd, a, TrackCorner{Pt(0, 2), {10, 2, 0}});
  EXPECT_EQ(nearEnd, 0);
  EXPECT_TRUE(SamePoint(snap, Pt(0, 2)));
}

struct LineCase {
  Point from, to, point;
  int16_t width;
  bool hit;
};

// The hit area is what a square pen of that width would cover, so it reaches past the ends as
// well: with width 8, 103,103 is inside beyond 100,100 and 105,105 is not. A line without length
// and with width 0 is still hit on its own point.
TEST(LinkGeometry, LineHitTestCoversTheDrawnPen) {
  const LineCase cases[] = {
      {Pt(0, 0), Pt(100, 100), Pt(50, 50), 1, true},
      {Pt(0, 0), Pt(100, 100), Pt(50, 52), 1, false},
      {Pt(0, 0), Pt(100, 100), Pt(50, 53), 8, true},
      {Pt(0, 0), Pt(100, 100), Pt(50, 59), 8, false},
      {Pt(0, 0), Pt(100, 100), Pt(103, 103), 8, true},  // past the end, inside the pen
      {Pt(0, 0), Pt(100, 100), Pt(105, 105), 8, false},
      {Pt(0, 0), Pt(0, 100), Pt(-4, 50), 8, true},  // pen of 8: -4..+3 around the line
      {Pt(0, 0), Pt(0, 100), Pt(4, 50), 8, false},
      {Pt(0, 0), Pt(30, 90), Pt(10, 30), -3, true},  // a negative width counts as its size
      {Pt(5, 5), Pt(5, 5), Pt(5, 5), 0, true},
  };
  for (const LineCase& c : cases)
    EXPECT_EQ(LineHitTest(c.from, c.to, c.point, c.width), c.hit) << c.point.v << "," << c.point.h << " w " << c.width;
}

// The link turns at 0,100, and 50,102 lies beside its second segment. While the bit is set that
// segment cannot be hit; once it is cleared the same click finds segment 2.
TEST(LinkGeometry, FindLinkAtPointHonoursFirstSegmentOnlyLinks) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  int32_t l = board.AddTrace(n, 0, 0, 2, 10, {Pt(0, 100)}, Pt(0, 0), Pt(100, 100));
  BitSet(board.Link(n, l)->flags, kLinkFirstSegmentBit);
  board.Refresh(n);
  Point p = Pt(50, 102);
  int32_t segment = 0;
  LinkRecord* link = nullptr;
  NetRecord* net = nullptr;
  EXPECT_EQ(FindLinkAtPoint(&p, true, &segment, false, &link, &net), 0);
  EXPECT_EQ(p.h, 102) << "a refused hit leaves the point";
  p = Pt(2, 50);
  EXPECT_EQ(FindLinkAtPoint(&p, true, &segment, false, &link, &net), l);
  EXPECT_EQ(segment, 1);
  EXPECT_EQ(net, board.Net(n));
  EXPECT_EQ(p.v, 0);
  BitClr(board.Link(n, l)->flags, kLinkFirstSegmentBit);
  p = Pt(50, 102);
  EXPECT_EQ(FindLinkAtPoint(&p, true, &segment, false, &link, &net), l);
  EXPECT_EQ(segment, 2);
}

// The trace is on layer 5 and is found without asking for other layers. The end is offered in
// `snap` while the point itself only moves onto the line, to 0,96, so the caller decides whether
// to use the end.
TEST(LinkGeometry, LinkSegmentNearPointOffersEndsAsSnapPoints) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  int32_t l = board.AddTrace(n, 0, 0, 5, 10, {}, Pt(0, 0), Pt(0, 100));
  Point p = Pt(3, 96), snap;
  int16_t angle;
  uint8_t nearEnd = 0;
  // No layer conditions; B's width / 2 = 5 around each end.
  EXPECT_EQ(LinkSegmentNearPoint(board.Link(n, l), false, &p, nullptr, nullptr, &snap, &angle, false, &nearEnd), 1);
  EXPECT_EQ(nearEnd, 1);
  EXPECT_TRUE(SamePoint(snap, Pt(0, 100)));
  EXPECT_TRUE(SamePoint(p, Pt(0, 96)));
  p = Pt(6, 50);
  EXPECT_EQ(LinkSegmentNearPoint(board.Link(n, l), true, &p, nullptr, nullptr, &snap, &angle, false, &nearEnd), 0);
  p = Pt(5, 50);
  EXPECT_EQ(LinkSegmentNearPoint(board.Link(n, l), false, &p, nullptr, nullptr, &snap, &angle, false, &nearEnd), 1);
  int32_t segment = 0, found = 0;
  // The search over the net follows a refresh, whereas the calls above work on the link record
  // directly.
  board.Refresh(n);
  p = Pt(4, 20);
  EXPECT_TRUE(FindNetLinkNearPoint(&p, board.Net(n), &segment, &found));
  EXPECT_EQ(found, l);
}

// The rectangles contain their top and left edges but not bottom and right: for the shown pad v
// 19, h -20 is a hit and v 20 is a miss. An exact search accepts the tie's own point, so 0,1
// misses what 0,0 finds.
TEST(LinkGeometry, TieHitRectangles) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  int32_t pad = board.AddVia(n, Pt(0, 0));
  BitSet(board.Tie(n, pad)->viaFlags, kTiePadShownBit);
  int32_t bare = board.AddVia(n, Pt(0, 500));
  int32_t other = board.AddVia(n, Pt(0, 700));
  board.AddTrace(n, bare, other, 2, 30);
  board.Refresh(n);
  struct Case {
    Point p;
    bool exact, checkLayer;
    int32_t tie;
  };
  // The shown pad: the via stack's rectangle (-20..20). The bare via: its
  // point grown by max(2, 30) / 3 = 10.
  const Case cases[] = {
      {Pt(19, -20), false, false, pad}, {Pt(20, 0), false, false, 0},     {Pt(0, 1), true, false, 0},
      {Pt(0, 0), true, false, pad},     {Pt(9, 509), false, false, bare}, {Pt(10, 500), false, false, 0},
      {Pt(5, 505), false, true, bare},
  };
  for (const Case& c : cases) {
    Point p = c.p;
    TieRecord* tie = nullptr;
    int32_t netIndex = 0;
    EXPECT_EQ(FindTieNearPoint(&p, c.exact, c.checkLayer, 0, 0, nullptr, &tie, &netIndex, 0), c.tie)
        << c.p.v << "," << c.p.h;
    if (c.tie) {
      EXPECT_EQ(netIndex, n);
      EXPECT_TRUE(SamePoint(p, tie->point));
    }
  }
  // The current layer must be one of the bare via's layers with checkLayer.
  DrawFields(board.Design())->currentLayer = 3;
  Point p = Pt(5, 505);
  TieRecord* tie = nullptr;
  int32_t netIndex = 0;
  EXPECT_EQ(FindTieNearPoint(&p, false, true, 0, 0, nullptr, &tie, &netIndex, 0), 0);
  EXPECT_EQ(FindTieNearPoint(&p, false, false, 0, 0, nullptr, &tie, &netIndex, 0), bare);
  // The area spans h 490 to 495. It overlaps the via's rectangle, which starts at 490, but does
  // not contain its point at h 500, and the via is found all the same.
  Rect area{-5, 490, 5, 495};
  EXPECT_EQ(FindTieNearPoint(&p, false, false, 0, 0, &area, &tie, &netIndex, 0), bare);
  EXPECT_EQ(FindTieNearPoint(&p, false, false, 1, 0, &area, &tie, &netIndex, 0), 0);
}

TEST(LinkGeometry, PinHitsRespectConnectedLayers) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  Handle object = 0;
  int32_t pin = board.AddPin(n, Pt(100, 100), 3, &object);
  Point p = Pt(104, 96);
  int32_t element = 0, netIndex = 0, tieIndex = 0;
  Rect bounds;
  Handle found = 0;
  int16_t angle = 0;
  // The pad is usable and on layer 3, the current layer is 2: no tool joins
  // them.
  EXPECT_FALSE(FindPinAtPoint(&p, false, &angle, &element, &netIndex, &tieIndex, &bounds, &found, 0));
  // Tool 1 is entry 0 of the array. Once it holds both layer 2 and layer 3 the pad counts as
  // reachable from the current layer, and the click that was refused above succeeds.
  board.Design()->fabTools[0].bits[0] = 0xFF;  // tool 1 on, holding layers 1..7
  board.Design()->fabTools[0].bits[1] = 0xFF;
  EXPECT_TRUE(FindPinAtPoint(&p, false, &angle, &element, &netIndex, &tieIndex, &bounds, &found, 0));
  EXPECT_EQ(found, object);
  EXPECT_EQ(element, 1);
  EXPECT_EQ(netIndex, n);
  EXPECT_EQ(tieIndex, pin);
  EXPECT_TRUE(SamePoint(p, Pt(100, 100)));
  // Besides its outputs the hit test records the picked element in the net state.
  EXPECT_EQ(NetState(board.Design())->pickedPin, 1);
  // A pin whose tie is not its own loses its references on the way.
  board.Tie(n, pin)->element = 7;
  p = Pt(100, 100);
  found = 0;
  EXPECT_TRUE(FindPinAtPoint(&p, true, &angle, &element, &netIndex, &tieIndex, &bounds, &found, 0));
  EXPECT_EQ(netIndex, 0);
  EXPECT_EQ(ObjectElement(object, 1)->net, 0);
}

// Different items decide each side: the via's pad reaches 20 around 0,100 and gives top -20 and
// right 120, further than the trace's own 11. The bottom comes from the corner at v 50 with the
// trace's margin, 50 + 11 + 1 = 62.
TEST(LinkGeometry, NetBounds) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  Handle object = 0;
  int32_t pin = board.AddPin(n, Pt(0, 0), 2, &object);
  int32_t via = board.AddVia(n, Pt(0, 100));
  BitSet(board.Tie(n, via)->viaFlags, kTiePadShownBit);
  board.AddTrace(n, pin, via, 2, 10, {Pt(50, 50)});
  ComputeNetBounds(board.Store(), n);
  Rect b = board.Net(n)->bounds;
  EXPECT_EQ(b.top, -20);  // the via's pad
  EXPECT_EQ(b.right, 120);
  EXPECT_EQ(b.bottom, 50 + 11 + 1);
}

}  // namespace
