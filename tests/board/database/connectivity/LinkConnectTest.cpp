/*
 * Exercises normalizing, splitting, joining, cutting and picking links on a small board built in
 * memory. Each test adds a net, ties and traces through TestBoard, runs one or more operations,
 * then reads the records back by index. Points are written v first, h second, and a path is the
 * list of "v,h" strings from start to end, both included. A corner's track describes the segment
 * that runs into it, and the link's end record describes the last segment, which is why widths and
 * layers move around when corners go. Some tests also set state outside the link, such as the tool
 * mode, the current link or gTrackedLink.
 */
#include <gtest/gtest.h>

#include <vector>

#include "board/database/connectivity/ConnectivityInternal.h"
#include "board/database/connectivity/LinkConnect.h"
#include "board/database/connectivity/NetStore.h"
#include "kit/BitStrings.h"
#include "tests/board/support/NetFixtures.h"

namespace {

using Path = std::vector<std::string>;

// One link from a via at 0,0 to a via at `end`, with `corners` between them before normalizing and
// `expected` as the path afterwards.
struct NormalizeCase {
  const char* what;
  std::vector<Point> corners;
  std::vector<int16_t> widths;  // per corner; empty: all 10
  Point end;
  Path expected;
  int16_t result;
};

TEST(LinkConnect, NormalizationRemovesRedundantCorners) {
  // A corner goes when it lies on the straight run between its neighbours and both segments have
  // the same track. In the case with differing widths corner 1 carries 14 and the end 10, so
  // dropping 10,10 would lose the change of width there, and it stays.
  const NormalizeCase cases[] = {
      {"straight run", {Pt(0, 50)}, {}, Pt(0, 100), {"0,0", "0,100"}, kLinkNormalized},
      {"backtracking on one line", {Pt(0, 50), Pt(0, 20)}, {}, Pt(0, 100), {"0,0", "0,100"}, kLinkNormalized},
      {"diagonal run", {Pt(10, 10)}, {}, Pt(20, 20), {"0,0", "20,20"}, kLinkNormalized},
      {"diagonal run, widths differ", {Pt(10, 10)}, {14}, Pt(20, 20), {"0,0", "10,10", "20,20"}, kLinkNormalized},
      {"a real corner", {Pt(0, 50)}, {}, Pt(50, 50), {"0,0", "0,50", "50,50"}, kLinkNormalized},
      {"corner on the start", {Pt(0, 0), Pt(0, 50)}, {}, Pt(50, 50), {"0,0", "0,50", "50,50"}, kLinkNormalized},
      {"corner on the end", {Pt(0, 50), Pt(50, 50)}, {}, Pt(50, 50), {"0,0", "0,50", "50,50"}, kLinkNormalized},
      {"two corners on one point",
       {Pt(0, 50), Pt(0, 50)},
       {12, 10},
       Pt(50, 50),
       {"0,0", "0,50", "50,50"},
       kLinkNormalized},
  };
  // A new board for each case keeps the net, tie and link indices independent of the cases before
  // it.
  for (const NormalizeCase& c : cases) {
    TestBoard board;
    int32_t n = board.AddNet("A");
    int32_t a = board.AddVia(n, Pt(0, 0)), b = board.AddVia(n, c.end);
    int32_t l = board.AddTrace(n, a, b, 2, 10, c.corners);
    // Corner numbers start at 1 while the vector starts at 0, hence k + 1. An empty list leaves
    // the width of 10 that the trace was made with.
    for (size_t k = 0; k < c.widths.size(); ++k) board.SetCorner(n, l, int32_t(k + 1), 2, c.widths[k]);
    EXPECT_EQ(NormalizeLink(board.Net(n), l, false), c.result) << c.what;
    EXPECT_EQ(board.Path(n, l), c.expected) << c.what;
  }
}

// Corners 1 and 2 share 0,50, so the segment between them has no length. The corner that is left
// must carry the 12 of the segment from 0,0 to 0,50, not the 10 of the empty one.
TEST(LinkConnect, CoincidentCornersPassTheirAttributesOn) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  int32_t a = board.AddVia(n, Pt(0, 0)), b = board.AddVia(n, Pt(50, 50));
  int32_t l = board.AddTrace(n, a, b, 2, 10, {Pt(0, 50), Pt(0, 50)});
  board.SetCorner(n, l, 1, 2, 12);
  NormalizeLink(board.Net(n), l, false);
  // Asserted, not just expected, because the next check indexes the first corner.
  ASSERT_EQ(LinkCornerCount(board.Link(n, l)), 1);
  EXPECT_EQ(LinkCorners(board.Link(n, l))[0].track.width, 12);
  EXPECT_EQ(board.Link(n, l)->start.width, 12) << "the start copies the first segment";
}

// Goes through the result codes and the side effects of normalizing on one net. The links are kept
// as indices, since a link may be deleted by the call.
TEST(LinkConnect, NormalizationResults) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  int32_t a = board.AddVia(n, Pt(0, 0)), b = board.AddVia(n, Pt(100, 100));
  // A corner on layer 3 while the end is on layer 1: a multi-layer link.
  int32_t multi = board.AddTrace(n, a, b, 1, 10, {Pt(0, 50), Pt(0, 100)});
  board.SetCorner(n, multi, 2, 3, 10);
  EXPECT_EQ(NormalizeLink(board.Net(n), multi, false), kLinkMultiLayer);
  // A cornerless link whose ends are one tie at one point goes.
  int32_t loop = board.AddTrace(n, a, a, 2);
  EXPECT_EQ(NormalizeLink(board.Net(n), loop, false), kLinkDeleted);
  // The second call on the same index meets the slot emptied by the first and reports that, so
  // calling again after a deletion is harmless here.
  EXPECT_EQ(NormalizeLink(board.Net(n), loop, false), kLinkSlotFree);
  // Index 0 stands for no link and gives the ordinary result, not an error.
  EXPECT_EQ(NormalizeLink(board.Net(n), 0, false), kLinkNormalized);
  // Equal points without an end tie: the end moves one unit along h.
  int32_t stub = board.AddTrace(n, a, 0, 2, 10, {}, Pt(0, 0), Pt(0, 0));
  EXPECT_EQ(NormalizeLink(board.Net(n), stub, false), kLinkNormalized);
  EXPECT_TRUE(SamePoint(board.Link(n, stub)->endPoint, Pt(0, 1)));
  // Ends snap onto their ties.
  int32_t off = board.AddTrace(n, a, b, 2);
  board.Link(n, off)->startPoint = Pt(3, 3);
  board.Link(n, off)->endPoint = Pt(90, 90);
  // The tracked index is set to a link that survives, to show that moving its ends leaves the
  // index alone.
  gTrackedLink = off;
  NormalizeLink(board.Net(n), off, false);
  EXPECT_TRUE(SamePoint(board.Link(n, off)->startPoint, Pt(0, 0)));
  EXPECT_TRUE(SamePoint(board.Link(n, off)->endPoint, Pt(100, 100)));
  EXPECT_EQ(gTrackedLink, off);
  // A rat line keeps its work mark; a trace loses it.
  int32_t rat = board.AddTrace(n, a, b, 20);
  NormalizeLink(board.Net(n), rat, false);
  // The test never sets the mark on the rat line, whereas the trace below is marked by hand first
  // so that its loss can be seen.
  EXPECT_TRUE(LinkWorkMarked(board.Link(n, rat)));
  SetLinkWorkMark(board.Link(n, off), true);
  NormalizeLink(board.Net(n), off, false);
  EXPECT_FALSE(LinkWorkMarked(board.Link(n, off)));
}

// With the placing tool active the redundant corner 0,50 stays, yet the result is still
// kLinkNormalized, so the result alone does not tell whether anything was done. The same call with
// tool mode 0 removes the corner.
TEST(LinkConnect, NothingChangesWhilePlacingADevice) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  int32_t l = board.AddTrace(n, 0, 0, 2, 10, {Pt(0, 50)}, Pt(0, 0), Pt(0, 100));
  ToolState(board.Design())->toolMode = kToolPlacingDevice;
  EXPECT_EQ(NormalizeLink(board.Net(n), l, false), kLinkNormalized);
  EXPECT_EQ(LinkCornerCount(board.Link(n, l)), 1);
  ToolState(board.Design())->toolMode = 0;
  NormalizeLink(board.Net(n), l, false);
  EXPECT_EQ(LinkCornerCount(board.Link(n, l)), 0);
}

// Corner 0,50 lies on the run from 0,0 to 0,80 and goes. The current corner was number 3, at
// 40,80, and that same corner is number 2 afterwards.
TEST(LinkConnect, CurrentCornerFollowsRemovals) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  int32_t l = board.AddTrace(n, 0, 0, 2, 10, {Pt(0, 50), Pt(0, 80), Pt(40, 80)}, Pt(0, 0), Pt(40, 120));
  SetCurrentNetLink(n, l);
  NetState(board.Design())->currentCorner = 3;
  NormalizeLink(board.Net(n), l, false);
  EXPECT_EQ(board.Path(n, l), (Path{"0,0", "0,80", "40,80", "40,120"}));
  EXPECT_EQ(NetState(board.Design())->currentCorner, 2);
}

TEST(LinkConnect, SplittingAtAFreeEndAndInTheMiddle) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  int32_t a = board.AddVia(n, Pt(0, 0));
  int32_t l = board.AddTrace(n, a, 0, 2, 10, {}, Pt(0, 0), Pt(0, 200));
  int32_t links = board.CountLinks(n);
  // Starts at -1 so that the 0 expected below must have been written by the call.
  int32_t made = -1;
  int32_t tie = SplitLinkAtPoint(board.Net(n), &l, Pt(0, 200), 0, &made, true, 0);
  ASSERT_NE(tie, 0);
  EXPECT_EQ(made, 0);
  EXPECT_EQ(board.CountLinks(n), links) << "a free end only gets its tie";
  // The unary plus hands the macro a plain value instead of a reference to the record's field.
  EXPECT_EQ(+board.Link(n, l)->endTie, uint32_t(tie));
  EXPECT_EQ(board.Tie(n, tie)->connectionCount, 1);
  // In the middle of the segment: a second link and a via with two links.
  int32_t mid = SplitLinkAtPoint(board.Net(n), &l, Pt(1, 80), 0, &made, true, 0);
  ASSERT_NE(mid, 0);
  ASSERT_NE(made, 0);
  EXPECT_EQ(board.CountLinks(n), links + 1);
  EXPECT_TRUE(SamePoint(board.Tie(n, mid)->point, Pt(0, 80))) << "projected onto the trace";
  EXPECT_EQ(board.Tie(n, mid)->kind, kTieVia);
  EXPECT_EQ(board.Tie(n, mid)->connectionCount, 2);
  EXPECT_EQ(board.Path(n, l), (Path{"0,0", "0,80"}));
  EXPECT_EQ(board.Path(n, made), (Path{"0,80", "0,200"}));
  EXPECT_EQ(+board.Link(n, made)->endTie, uint32_t(tie));
  EXPECT_NE(board.Link(n, made)->reference, board.Link(n, l)->reference);
  // The end angle looks back along the last segment: the link runs towards larger h, which is 90,
  // so from its end the trace leaves at 270.
  EXPECT_EQ(board.Link(n, l)->endAngle, 270);
  // At a tie that is there already: that tie, nothing split.
  EXPECT_EQ(SplitLinkAtPoint(board.Net(n), &l, Pt(0, 0), 0, &made, true, 0), a);
  EXPECT_EQ(made, 0);
}

// The segment into the corner is on layer 2 and the last one, described by the end record, on
// layer 3. Cutting at the corner must turn the corner's layer into the first link's end layer and
// give the second link layer 3 at both ends.
TEST(LinkConnect, SplittingOnACornerKeepsEachSegmentsLayer) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  int32_t a = board.AddVia(n, Pt(0, 0)), b = board.AddVia(n, Pt(100, 100));
  int32_t l = board.AddTrace(n, a, b, 2, 10, {Pt(0, 100)});
  board.Link(n, l)->end.layer = 3;
  int32_t made = 0;
  int32_t tie = SplitLinkAtPoint(board.Net(n), &l, Pt(0, 100), 1, &made, true, 0);
  ASSERT_NE(made, 0);
  // Normalizing first means a corner lying on the new end point cannot show up in the path as a
  // second 0,100.
  NormalizeLink(board.Net(n), l, false);
  EXPECT_EQ(board.Path(n, l), (Path{"0,0", "0,100"}));
  EXPECT_EQ(board.Link(n, l)->end.layer, 2);
  EXPECT_EQ(board.Path(n, made), (Path{"0,100", "100,100"}));
  EXPECT_EQ(board.Link(n, made)->end.layer, 3);
  EXPECT_EQ(board.Link(n, made)->start.layer, 3);
  UpdateTieConnections(board.Net(n), tie);
  EXPECT_TRUE(TieHasSeveralLayers(board.Tie(n, tie))) << "layers 2 and 3 meet";
}

// The four segments are on layers 2, 3, 3 and 4, so there are two changes and three pieces. The
// corner at 100,100 is no change of layer and stays inside the middle piece.
TEST(LinkConnect, SplitAtLayerChanges) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  int32_t a = board.AddVia(n, Pt(0, 0)), b = board.AddVia(n, Pt(200, 200));
  int32_t l = board.AddTrace(n, a, b, 2, 10, {Pt(0, 100), Pt(100, 100), Pt(100, 200)});
  board.SetCorner(n, l, 2, 3, 10);
  board.SetCorner(n, l, 3, 3, 10);
  board.Link(n, l)->end.layer = 4;
  int32_t pieces[kMaxLayerPieces] = {};
  // Passed by address: it goes in as the link to split and comes back as the last piece, while the
  // first piece keeps the index in `l`.
  int32_t last = l;
  SplitLinkAtLayerChanges(board.Net(n), &last, pieces, 0);
  EXPECT_EQ(board.CountLinks(n), 3);
  EXPECT_EQ(pieces[0], l);
  EXPECT_EQ(pieces[2], last);
  for (int32_t piece : board.Links(n)) {
    NormalizeLink(board.Net(n), piece, false);
    LinkRecord* p = board.Link(n, piece);
    // After the split a piece has a single layer, so its corners must agree with its end. Corner
    // numbers start at 1, the array at 0.
    for (int32_t k = 1; k <= LinkCornerCount(p); ++k) EXPECT_EQ(LinkCorners(p)[k - 1].track.layer, p->end.layer);
  }
  EXPECT_EQ(board.Path(n, l), (Path{"0,0", "0,100"}));
  EXPECT_EQ(board.Link(n, l)->end.layer, 2);
  EXPECT_EQ(board.Path(n, last), (Path{"100,200", "200,200"}));
  EXPECT_EQ(board.Link(n, last)->end.layer, 4);
}

// Both links end on the via, so the second has to be turned round before it can be appended: it
// ran 100,100 to 100,150 to 0,100 and is added the other way. The via's point stays as a corner
// because the path bends there, and the first link ends on the far via b.
TEST(LinkConnect, JoiningThroughAViaThatNoLongerJoinsLayers) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  int32_t a = board.AddVia(n, Pt(0, 0)), v = board.AddVia(n, Pt(0, 100));
  int32_t b = board.AddVia(n, Pt(100, 100));
  int32_t first = board.AddTrace(n, a, v, 2, 10);
  int32_t second = board.AddTrace(n, b, v, 2, 10, {Pt(100, 150)});  // ends on the via
  board.Link(n, second)->reference = 5;
  // The second link disappears in the join, so the current link must move to the one that remains.
  SetCurrentNetLink(n, second);
  int16_t status = 7;
  Rect tieRect = PointRect(Pt(0, 100), 5), inval = kNoBounds;
  uint8_t changed = 0, joined = 0;
  RemoveViaBetweenLinks(board.Net(n), first, second, v, &status, &tieRect, &inval, &changed, &joined);
  EXPECT_EQ(joined, 1);
  EXPECT_EQ(board.CountLinks(n), 1);
  EXPECT_EQ(board.Tie(n, v), nullptr);
  EXPECT_EQ(board.Path(n, first), (Path{"0,0", "0,100", "100,150", "100,100"}));
  EXPECT_EQ(+board.Link(n, first)->endTie, uint32_t(b));
  EXPECT_EQ(NetState(board.Design())->currentLink, first);
  // The area to redraw starts as kNoBounds and takes in the tie's rectangle: 5 around v 0, h 100
  // gives left 95 and top -5.
  EXPECT_EQ(inval.left, 95);
  EXPECT_EQ(inval.top, -5);
}

// Three widths meet here: 10 into 0,100, 25 into the via and 30 beyond it. The via's point becomes
// corner 2 and must take over the 25 from the first link's old end record, while the end record
// takes the second link's 30.
TEST(LinkConnect, JoiningKeepsTheWidthOfTheFirstLinksLastSegment) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  int32_t a = board.AddVia(n, Pt(0, 0)), v = board.AddVia(n, Pt(100, 100));
  int32_t b = board.AddVia(n, Pt(100, 200));
  int32_t first = board.AddTrace(n, a, v, 2, 10, {Pt(0, 100)});
  board.Link(n, first)->end.width = 25;  // the segment into the via is wider
  int32_t second = board.AddTrace(n, v, b, 2, 30);
  int16_t status = 0;
  int32_t joined = 0;
  // Both links belong to one net, so the same net is passed twice.
  ASSERT_TRUE(JoinLinksAtTie(board.Net(n), board.Net(n), first, second, v, &status, &joined));
  EXPECT_EQ(joined, first);
  LinkRecord* l = board.Link(n, first);
  ASSERT_EQ(LinkCornerCount(l), 2);
  EXPECT_EQ(LinkCorners(l)[0].track.width, 10);
  EXPECT_EQ(LinkCorners(l)[1].track.width, 25);
  EXPECT_EQ(l->end.width, 30);
}

// Here the tie exists before the cut, unlike SplitLinkAtPoint, which makes its own. The old link
// now ends on it and the new one starts there, which gives it two connections, and the old end tie
// b passes to the new link.
TEST(LinkConnect, CuttingAttachesBothPartsToTheTie) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  int32_t a = board.AddVia(n, Pt(0, 0)), b = board.AddVia(n, Pt(0, 300));
  int32_t l = board.AddTrace(n, a, b, 2);
  int32_t t = board.AddVia(n, Pt(0, 120));
  int32_t made = SplitLinkAtNewTie(board.Net(n), l, &t, Pt(0, 120), 1);
  ASSERT_NE(made, 0);
  EXPECT_EQ(board.Tie(n, t)->connectionCount, 2);
  EXPECT_EQ(+board.Link(n, l)->endTie, uint32_t(t));
  EXPECT_EQ(+board.Link(n, made)->startTie, uint32_t(t));
  EXPECT_EQ(+board.Link(n, made)->endTie, uint32_t(b));
  EXPECT_NE(board.Link(n, made)->reference, board.Link(n, l)->reference);
}

// Segment 2 is the middle one, from 0,100 to 100,100. Moving it alone to layer 5 means cutting at
// both of its ends, which leaves three links, and the isolated piece becomes the current link.
TEST(LinkConnect, IsolatingASegment) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  int32_t a = board.AddVia(n, Pt(0, 0)), b = board.AddVia(n, Pt(100, 200));
  int32_t l = board.AddTrace(n, a, b, 2, 10, {Pt(0, 100), Pt(100, 100)});
  int32_t via = IsolateSegmentOnLayer(board.Net(n), l, 2, 5);
  ASSERT_NE(via, 0);
  EXPECT_EQ(board.CountLinks(n), 3);
  int32_t current = NetState(board.Design())->currentLink;
  EXPECT_EQ(board.Path(n, current), (Path{"0,100", "100,100"}));
  EXPECT_EQ(board.Link(n, current)->end.layer, 5);
  EXPECT_TRUE(BitTst(board.Tie(n, via)->viaFlags, kTiePadShownBit));
}

TEST(LinkConnect, PinTiesFollowTheirElements) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  Handle object = 0;
  int32_t pin = board.AddPin(n, Pt(0, 0), 2, &object);
  int32_t l = board.AddTrace(n, pin, 0, 2, 10, {}, Pt(0, 0), Pt(0, 100));
  // Only the element is moved; the tie keeps its old point until the sync copies the new one.
  ObjectElement(object, 1)->point = Pt(5, 5);
  SyncLinkEndTies(board.Net(n), board.Link(n, l));
  EXPECT_TRUE(SamePoint(board.Tie(n, pin)->point, Pt(5, 5)));
  // This net has no tie 99, so the sync clears the reference to 0 instead of leaving it dangling.
  board.Link(n, l)->endTie = 99;
  SyncLinkEndTies(board.Net(n), board.Link(n, l));
  EXPECT_EQ(+board.Link(n, l)->endTie, 0u);
  // An element list that is a plain handle with its low bit set is no mark.
  Handle elements = HandleAs<DesignObject>(object)->elements;
  // Handles are numbered in turn: the even ones taken on the way are given back.
  std::vector<Handle> even;
  Handle odd = elements;
  while (!(odd & 1)) {
    // The element list itself may be the even handle the loop starts from. It still belongs to the
    // object and must not be collected for disposal.
    if (odd != elements) even.push_back(odd);
    odd = NewHandle(4);
  }
  for (Handle h : even) DisposeHandle(h);
  HandleAs<DesignObject>(object)->elements = odd;
  SyncPinTie(board.Tie(n, pin));
  EXPECT_EQ(board.Tie(n, pin)->kind, kTiePin);
  // A marked element list turns the pin into a via.
  HandleAs<DesignObject>(object)->elements = 0x7FFFFFFF;
  SyncPinTie(board.Tie(n, pin));
  // The real list goes back before the temporary handle is disposed, so the object never points at
  // a disposed one.
  HandleAs<DesignObject>(object)->elements = elements;
  if (odd != elements) DisposeHandle(odd);
  EXPECT_EQ(board.Tie(n, pin)->kind, kTieVia);
  EXPECT_EQ(+board.Tie(n, pin)->object, 0u);
}

// The point goes in as the click and comes back moved onto what was picked. A result of 0 covers
// both a hit and a miss, so callers have to look at the tie and net index; -1 is the answer when
// the tie under the point is the excluded one.
TEST(LinkConnect, PickingAConnectionPoint) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  Handle object = 0;
  int32_t pin = board.AddPin(n, Pt(0, 0), 2, &object);
  int32_t far = board.AddVia(n, Pt(0, 300));
  int32_t l = board.AddTrace(n, pin, far);
  Point p = Pt(3, 4);
  int32_t tie = 0, element = 0, netIndex = 0, tieIndex = 0, link = 0;
  Handle found = 0;
  // On the pin.
  EXPECT_EQ(PickConnectionPoint(&p, &tie, 0, 0, &found, &element, &netIndex, &tieIndex, &link, true), 0);
  EXPECT_EQ(found, object);
  EXPECT_EQ(tieIndex, pin);
  EXPECT_TRUE(SamePoint(p, Pt(0, 0)));
  // Near the via, which may be excluded.
  p = Pt(2, 298);
  EXPECT_EQ(PickConnectionPoint(&p, &tie, far, 0, &found, &element, &netIndex, &tieIndex, &link, true), -1);
  EXPECT_EQ(PickConnectionPoint(&p, &tie, 0, 0, &found, &element, &netIndex, &tieIndex, &link, true), 0);
  EXPECT_EQ(tie, far);
  EXPECT_EQ(netIndex, n);
  // On the trace: it gets a via there and is cut in two.
  p = Pt(2, 150);
  EXPECT_EQ(PickConnectionPoint(&p, &tie, 0, 0, &found, &element, &netIndex, &tieIndex, &link, true), 0);
  // The link reported is the original index, which after the cut names one of the two halves.
  EXPECT_EQ(link, l);
  ASSERT_NE(tie, 0);
  EXPECT_TRUE(SamePoint(board.Tie(n, tie)->point, Pt(0, 150)));
  EXPECT_EQ(board.Tie(n, tie)->connectionCount, 2);
  EXPECT_EQ(board.CountLinks(n), 2);
  // Nothing there.
  p = Pt(900, 900);
  EXPECT_EQ(PickConnectionPoint(&p, &tie, 0, 0, &found, &element, &netIndex, &tieIndex, &link, true), 0);
  EXPECT_EQ(tie, 0);
  EXPECT_EQ(netIndex, 0);
}

}  // namespace
