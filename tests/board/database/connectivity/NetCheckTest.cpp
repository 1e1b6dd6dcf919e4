#include <gtest/gtest.h>

#include <map>
#include <random>

#include "board/database/connectivity/ConnectivityInternal.h"
#include "board/database/connectivity/LinkConnect.h"
#include "board/database/connectivity/NetCheck.h"
#include "board/database/connectivity/NetIndex.h"
#include "board/database/connectivity/NetStore.h"
#include "kit/BitStrings.h"
#include "tests/board/support/NetFixtures.h"

namespace {

using Path = std::vector<std::string>;
constexpr Rect kWholeNet{0, 0, 0, 0};

int16_t Check(TestBoard& board, int32_t n, bool recheck = true) {
  NetRecord* net = board.Net(n);
  return CheckNet(&net, false, recheck, true, kWholeNet);
}

// The records of a net that a check must leave alone: its ties and links in
// their slots, with ends, points and corners.
std::string Records(TestBoard& board, int32_t n) {
  std::string out;
  for (int32_t t : board.Ties(n)) {
    const TieRecord* r = board.Tie(n, t);
    out += "t" + std::to_string(t) + " k" + std::to_string(r->kind) + " c" + std::to_string(r->connectionCount) + " f" +
           std::to_string(r->viaFlags[0]) + "\n";
  }
  for (int32_t l : board.Links(n)) {
    const LinkRecord* r = board.Link(n, l);
    out += "l" + std::to_string(l) + " " + std::to_string(r->startTie) + "-" + std::to_string(r->endTie) + " L" +
           std::to_string(r->end.layer);
    for (const std::string& p : board.Path(n, l)) out += " " + p;
    out += "\n";
  }
  return out;
}

TEST(NetCheck, NetsWithoutPinsOrWithOneUnconnectedPinGo) {
  TestBoard board;
  // Vias and traces only: no member pins.
  int32_t bare = board.AddNet("BARE");
  board.AddTrace(bare, board.AddVia(bare, Pt(0, 0)), board.AddVia(bare, Pt(0, 100)));
  EXPECT_EQ(Check(board, bare), -1);
  EXPECT_EQ(board.Net(bare), nullptr);
  // A single pin without links loses its tie in the tie pass: no member pins.
  Handle object = 0;
  int32_t lone = board.AddNet("LONE");
  board.AddPin(lone, Pt(500, 500), 2, &object);
  EXPECT_EQ(Check(board, lone), -1);
  EXPECT_EQ(ObjectElement(object, 1)->net, 0);
  // With the pin outside the checked area it stays, and the net goes with
  // the one-pin message.
  int32_t one = board.AddNet("ONE");
  board.AddPin(one, Pt(900, 900));
  NetRecord* net = board.Net(one);
  EXPECT_EQ(CheckNet(&net, false, false, false, Rect{0, 0, 10, 10}), -1);
  const auto& log = DefaultHookLogEntries();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "Net with name BARE was deleted because it had no member pins.");
  EXPECT_EQ(log[1], "Net with name LONE was deleted because it had no member pins.");
  EXPECT_EQ(log[2], "Net with name ONE was deleted because it had ONE member pin.");
}

TEST(NetCheck, OnePinNetsAreMarkedAsFragmentsOnce) {
  TestBoard board;
  // One pin and a trace to a via: the via goes, the trace's far end stays free.
  int32_t n = board.AddNet("N:5");
  int32_t pin = board.AddPin(n, Pt(0, 0));
  int32_t via = board.AddVia(n, Pt(0, 100));
  int32_t l = board.AddTrace(n, pin, via);
  EXPECT_EQ(Check(board, n), 0);
  EXPECT_EQ(board.Tie(n, via), nullptr);
  EXPECT_EQ(+board.Link(n, l)->endTie, 0u);
  EXPECT_EQ(board.Name(n), "?N:5");
  EXPECT_FALSE(BitArrayTest(board.Design()->netNumberPool, 4)) << "its number is given back";
  ASSERT_EQ(DefaultHookLogEntries().size(), 1u);
  EXPECT_EQ(DefaultHookLogEntries()[0], "Net fragment  N:5 was renamed to ?N:5 .");
  // A second check leaves the mark as it is.
  EXPECT_EQ(Check(board, n), 0);
  EXPECT_EQ(board.Name(n), "?N:5");
  EXPECT_EQ(DefaultHookLogEntries().size(), 1u);
  // A long name keeps 17 characters with its mark.
  int32_t m = board.AddNet("ABCDEFGHIJKLMNOPQ");
  board.AddTrace(m, board.AddPin(m, Pt(0, 500)), 0, 2, 10, {}, Pt(0, 0), Pt(0, 600));
  EXPECT_EQ(Check(board, m), 0);
  EXPECT_EQ(board.Name(m), "?ABCDEFGHIJKLMNOP");
}

TEST(NetCheck, CoincidentTies) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  int32_t p1 = board.AddPin(n, Pt(0, 0)), p2 = board.AddPin(n, Pt(0, 300));
  // Two vias of one stack on one point with intersecting layer sets.
  int32_t v1 = board.AddVia(n, Pt(0, 150)), v2 = board.AddVia(n, Pt(0, 150));
  board.AddTrace(n, p1, v1, 2);
  int32_t l2 = board.AddTrace(n, v2, p2, 2);
  EXPECT_TRUE(MergeCoincidentTies(board.Net(n), board.Net(n)->bounds));
  EXPECT_EQ(board.Tie(n, v2), nullptr);
  EXPECT_EQ(+board.Link(n, l2)->startTie, uint32_t(v1));
  // A forced via on the point of a via with a pad is kept; a plain one goes.
  int32_t f = board.AddVia(n, Pt(0, 150));
  BitSet(board.Tie(n, f)->viaFlags, kTieForcedBit);
  BitSet(board.Tie(n, v1)->viaFlags, kTiePadShownBit);
  int32_t plain = board.AddVia(n, Pt(0, 150), 3);
  MergeCoincidentTies(board.Net(n), board.Net(n)->bounds);
  EXPECT_NE(board.Tie(n, f), nullptr);
  EXPECT_EQ(board.Tie(n, plain), nullptr);
  // Vias without pads need the same stack and shared layers.
  int32_t a = board.AddVia(n, Pt(0, 900), 1), b = board.AddVia(n, Pt(0, 900), 2);
  int32_t c = board.AddVia(n, Pt(0, 900), 1);
  StoreLayerSet(board.Tie(n, a)->linkLayers, LayerBit(2) | LayerBit(3));
  StoreLayerSet(board.Tie(n, b)->linkLayers, LayerBit(2));
  StoreLayerSet(board.Tie(n, c)->linkLayers, LayerBit(3) | LayerBit(4));
  MergeCoincidentTies(board.Net(n), Rect{-10, 890, 10, 910});
  EXPECT_NE(board.Tie(n, b), nullptr) << "another via stack";
  // The one first in store order takes the other (slots are reused).
  int32_t kept = a < c ? a : c;
  EXPECT_EQ(board.Tie(n, a < c ? c : a), nullptr);
  ASSERT_NE(board.Tie(n, kept), nullptr);
  EXPECT_EQ(LoadLayerSet(board.Tie(n, kept)->linkLayers), LayerBit(2) | LayerBit(3) | LayerBit(4));
  // Another device's pin on a pin's point is never swallowed.
  Handle other = board.AddDevice({Pt(0, 0)});
  int32_t stacked = board.ConnectPin(n, other, 1);
  MergeCoincidentTies(board.Net(n), board.Net(n)->bounds);
  EXPECT_NE(board.Tie(n, stacked), nullptr);
  // The same element's pin twice becomes one.
  Handle object = HandleAs<DesignObject>(board.Design()->objectListHead)->next ? 0 : 0;
  (void)object;
  int32_t twice = board.ConnectPin(n, Handle(board.Tie(n, p1)->object), 1);
  board.AddTrace(n, twice, board.AddVia(n, Pt(50, 0)), 2);
  MergeDuplicatePinTies(board.Net(n));
  EXPECT_EQ(board.Tie(n, twice), nullptr);
}

TEST(NetCheck, ViasThatJoinNothingGo) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  int32_t p1 = board.AddPin(n, Pt(0, 0)), p2 = board.AddPin(n, Pt(0, 300));
  int32_t p3 = board.AddPin(n, Pt(300, 0));
  // Two traces on one layer through a via: joined, the via removed.
  int32_t mid = board.AddVia(n, Pt(0, 150));
  int32_t first = board.AddTrace(n, p1, mid, 2);
  board.AddTrace(n, mid, p2, 2);
  // A forced via between two traces stays.
  int32_t forced = board.AddVia(n, Pt(150, 0));
  BitSet(board.Tie(n, forced)->viaFlags, kTieForcedBit);
  board.AddTrace(n, p1, forced, 2);
  board.AddTrace(n, forced, p3, 2);
  // A via between layers 2 and 3 stays with its pad shown.
  int32_t layers = board.AddVia(n, Pt(300, 150));
  board.AddTrace(n, p3, layers, 3);
  board.AddTrace(n, layers, board.AddPin(n, Pt(300, 300), 3), 2);
  EXPECT_EQ(Check(board, n), 0);
  EXPECT_EQ(board.Tie(n, mid), nullptr);
  ASSERT_NE(board.Link(n, first), nullptr);
  EXPECT_EQ(board.Path(n, first), (Path{"0,0", "0,300"})) << "straight: the corner goes too";
  EXPECT_EQ(+board.Link(n, first)->endTie, uint32_t(p2));
  ASSERT_NE(board.Tie(n, forced), nullptr);
  EXPECT_TRUE(BitTst(board.Tie(n, forced)->viaFlags, kTiePadShownBit));
  ASSERT_NE(board.Tie(n, layers), nullptr);
  EXPECT_TRUE(BitTst(board.Tie(n, layers)->viaFlags, kTiePadShownBit));
  EXPECT_EQ(board.CountLinks(n), 5);
}

TEST(NetCheck, JoiningAtAViaLeavesACorner) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  int32_t p1 = board.AddPin(n, Pt(0, 0)), p2 = board.AddPin(n, Pt(100, 100));
  int32_t via = board.AddVia(n, Pt(0, 100));
  int32_t first = board.AddTrace(n, p1, via, 2);
  board.AddTrace(n, via, p2, 2);
  EXPECT_EQ(Check(board, n), 0);
  EXPECT_EQ(board.CountLinks(n), 1);
  EXPECT_EQ(board.Path(n, first), (Path{"0,0", "0,100", "100,100"}));
}

TEST(NetCheck, TracesAcrossTiesOfTheirNet) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  int32_t p1 = board.AddPin(n, Pt(0, 0)), p2 = board.AddPin(n, Pt(0, 400));
  int32_t p3 = board.AddPin(n, Pt(300, 200));
  // A via with its pad on the trace's way: the trace is cut there.
  int32_t via = board.AddVia(n, Pt(0, 200));
  BitSet(board.Tie(n, via)->viaFlags, kTiePadShownBit);
  board.AddTrace(n, via, p3, 3);
  int32_t across = board.AddTrace(n, p1, p2, 2);
  // A pin of the net on layer 3 lies under the layer 2 trace: not cut.
  Handle object = 0;
  int32_t under = board.AddPin(n, Pt(0, 100), 3, &object);
  board.AddTrace(n, under, board.AddPin(n, Pt(200, 100), 3), 3);
  EXPECT_EQ(Check(board, n), 0);
  const LinkRecord* cut = board.Link(n, across);
  EXPECT_TRUE(cut->startTie == uint32_t(via) || cut->endTie == uint32_t(via));
  EXPECT_EQ(board.Tie(n, via)->connectionCount, 3);
  EXPECT_EQ(board.Tie(n, under)->connectionCount, 1);
  EXPECT_EQ(board.CountLinks(n), 4);
}

TEST(NetCheck, DoubledTracesAreMergedWhereTheyPart) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  int32_t pin = board.AddPin(n, Pt(0, 0));
  int32_t e1 = board.AddPin(n, Pt(200, 300)), e2 = board.AddPin(n, Pt(300, 100));
  // Both leave the pin along (0,0)-(0,100)-(100,100) and part there.
  int32_t a = board.AddTrace(n, pin, e1, 2, 10, {Pt(0, 100), Pt(100, 100), Pt(100, 300)});
  int32_t b = board.AddTrace(n, pin, e2, 2, 10, {Pt(0, 100), Pt(100, 100), Pt(300, 100)});
  (void)a;
  (void)b;
  EXPECT_EQ(Check(board, n), 0);
  EXPECT_EQ(board.CountLinks(n), 3);
  // One tie where they part, with the trunk and two branches.
  int32_t parting = 0;
  for (int32_t t : board.Ties(n))
    if (SamePoint(board.Tie(n, t)->point, Pt(100, 100))) parting = t;
  ASSERT_NE(parting, 0);
  EXPECT_EQ(board.Tie(n, parting)->connectionCount, 3);
  EXPECT_EQ(board.Tie(n, pin)->connectionCount, 1);
  std::vector<Path> paths;
  for (int32_t l : board.Links(n)) {
    Path path = board.Path(n, l);
    if (path.front() > path.back()) std::reverse(path.begin(), path.end());
    paths.push_back(path);
  }
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths[0], (Path{"0,0", "0,100", "100,100"}));
}

TEST(NetCheck, ATraceEndingOnAnotherTracesPath) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  int32_t pin = board.AddPin(n, Pt(0, 0)), far = board.AddPin(n, Pt(0, 400));
  int32_t longer = board.AddTrace(n, pin, far, 2);
  int32_t shorter = board.AddTrace(n, pin, 0, 2, 10, {}, Pt(0, 0), Pt(0, 150));
  // The doubled stretch is kept once: the stub gets a via at its end, the
  // longer trace is cut there; the via then joins two traces of one layer and
  // goes, which leaves the one trace.
  NetRecord* net = board.Net(n);
  int32_t first = longer, second = shorter;
  EXPECT_TRUE(MergeOverlappingLinks(net, &first, &second));
  EXPECT_EQ(board.CountLinks(n), 2);
  EXPECT_EQ(board.Path(n, shorter), (Path{"0,0", "0,150"}));
  EXPECT_EQ(board.Path(n, first), (Path{"0,150", "0,400"}));
  EXPECT_EQ(+board.Link(n, first)->startTie, +board.Link(n, shorter)->endTie);
  EXPECT_EQ(NetState(board.Design())->currentLink, first);
  EXPECT_EQ(Check(board, n), 0);
  ASSERT_EQ(board.CountLinks(n), 1);
  EXPECT_EQ(board.Path(n, board.Links(n)[0]), (Path{"0,0", "0,400"}));
  EXPECT_EQ(board.CountTies(n), 2);
}

TEST(NetCheck, IdenticalTracesBecomeOne) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  int32_t a = board.AddPin(n, Pt(0, 0)), b = board.AddPin(n, Pt(100, 100));
  board.AddTrace(n, a, b, 2, 10, {Pt(0, 100)});
  board.AddTrace(n, b, a, 2, 10, {Pt(0, 100)});
  EXPECT_EQ(Check(board, n), 0);
  EXPECT_EQ(board.CountLinks(n), 1);
  EXPECT_EQ(board.Tie(n, a)->connectionCount, 1);
}

// ---- A check leaves a net that the next check finds clean ------------------

TEST(NetCheck, TheWholeNetIsCheckedWhateverItsStoredBounds) {
  // Bounds read from a file, or left by an edit, that leave out part of the
  // net: a corner on the trace's own end point outside them goes all the same.
  TestBoard board;
  int32_t n = board.AddNet("A");
  int32_t a = board.AddPin(n, Pt(0, 0)), b = board.AddPin(n, Pt(2000, 3000));
  int32_t l = board.AddTrace(n, a, b, 2, 10, {Pt(0, 3000), Pt(2000, 3000)});
  board.Net(n)->bounds = Rect{-50, -50, 50, 50};
  EXPECT_EQ(Check(board, n), 0);
  EXPECT_EQ(board.Path(n, l), (Path{"0,0", "0,3000", "2000,3000"}));
  board.Net(n)->bounds = kZeroRect;  // as a file that gives none
  board.Link(n, l)->bounds = kZeroRect;
  SetLinkCorners(board.Link(n, l), 1, Pt(0, 0), true);
  EXPECT_EQ(Check(board, n), 0);
  EXPECT_EQ(board.Path(n, l), (Path{"0,0", "0,3000", "2000,3000"}));
}

TEST(NetCheck, AViaWhosePadTheTiePassShowsIsConnectedInTheSameCheck) {
  // The via joins traces of layers 3 and 5 but its pad flag was lost: the tie
  // pass shows the pad only after the cut pass has gone by, so the trace of
  // layer 2 across it waited for the next check.
  TestBoard board;
  int32_t n = board.AddNet("A");
  int32_t p1 = board.AddPin(n, Pt(0, 0)), p2 = board.AddPin(n, Pt(0, 400));
  int32_t via = board.AddVia(n, Pt(0, 200));
  board.AddTrace(n, via, board.AddPin(n, Pt(300, 200), 3), 3);
  board.AddTrace(n, via, board.AddPin(n, Pt(-300, 200), 5), 5);
  board.AddTrace(n, p1, p2, 2);
  BitClr(board.Tie(n, via)->viaFlags, kTiePadShownBit);
  EXPECT_EQ(Check(board, n), 0);
  EXPECT_EQ(board.Tie(n, via)->connectionCount, 4) << "the layer 2 trace is cut at the via";
  std::string once = Records(board, n);
  EXPECT_EQ(Check(board, n), 0);
  EXPECT_EQ(Records(board, n), once);
}

TEST(NetCheck, TracesKeepTheirDirectionWhenNothingIsCutOrMerged) {
  // A U-shaped trace: its end pin lies in its last segment, and another
  // trace leaves that pin the way the first arrives, on another layer. Both
  // were turned round by every check (and back by the next).
  TestBoard board;
  int32_t n = board.AddNet("A");
  int32_t p1 = board.AddPin(n, Pt(0, 0)), p2 = board.AddPin(n, Pt(0, 200));
  int32_t u = board.AddTrace(n, p1, p2, 2, 10, {Pt(100, 0), Pt(100, 200)});
  int32_t down = board.AddTrace(n, board.AddPin(n, Pt(100, 250)), p2, 3, 10, {Pt(100, 200)});
  std::string made = Records(board, n);
  EXPECT_EQ(Check(board, n), 0);
  EXPECT_EQ(Records(board, n), made);
  EXPECT_EQ(+board.Link(n, u)->startTie, uint32_t(p1));
  EXPECT_EQ(+board.Link(n, down)->endTie, uint32_t(p2));
}

TEST(NetCheck, TwoViasSideBySideDoNotBreedLinks) {
  // A trace changing layers twice within 2 units: split at its layer
  // changes it gets two vias side by side. The piece that leaves the second
  // runs over the first and is cut there; the piece from the first then has
  // the second in the square end of its first segment, behind its start.
  // Taken for a via on its way, it was cut back onto the second, and so on:
  // a link more between the two with every check.
  TestBoard board;
  int32_t n = board.AddNet("A");
  int32_t a = board.AddPin(n, Pt(1979, 2659)), b = board.AddPin(n, Pt(1745, 2721));
  int32_t l = board.AddTrace(n, a, b, 5, 16, {Pt(1880, 2659), Pt(1850, 2689), Pt(1850, 2691), Pt(1820, 2721)});
  board.SetCorner(n, l, 1, 6, 16);
  board.SetCorner(n, l, 2, 6, 16);
  board.SetCorner(n, l, 3, 3, 16);
  EXPECT_EQ(Check(board, n), 0);
  std::string once = Records(board, n);
  int32_t links = board.CountLinks(n);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Check(board, n), 0);
    EXPECT_EQ(board.CountLinks(n), links);
  }
  EXPECT_EQ(Records(board, n), once);
}

TEST(NetCheck, AFreeTraceEndOnATieOfItsNetIsConnectedToIt) {
  // A reference that named no tie is cleared; the end still lies on the pin.
  TestBoard board;
  int32_t n = board.AddNet("A");
  int32_t a = board.AddPin(n, Pt(0, 0)), b = board.AddPin(n, Pt(0, 300));
  int32_t l = board.AddTrace(n, a, b, 2);
  board.Link(n, l)->endTie = 77;
  EXPECT_EQ(Check(board, n), 0);
  EXPECT_EQ(+board.Link(n, l)->endTie, uint32_t(b));
  EXPECT_EQ(board.Tie(n, b)->connectionCount, 1);
}

TEST(NetCheck, AViaThatStillNamesAnElementLetsGoOfItWhenItGoes) {
  // A pin tie turned into a via without its element being told: when the
  // check removes the via, the element no longer names the freed slot.
  TestBoard board;
  int32_t n = board.AddNet("A");
  Handle object = 0;
  int32_t p = board.AddPin(n, Pt(0, 0), 2, &object);
  board.AddTrace(n, p, board.AddPin(n, Pt(0, 300)), 2);
  board.Tie(n, p)->kind = kTieVia;
  EXPECT_EQ(Check(board, n), 0);
  EXPECT_EQ(board.Tie(n, p), nullptr) << "a via with one trace goes";
  EXPECT_EQ(ObjectElement(object, 1)->net, 0);
  EXPECT_EQ(ObjectElement(object, 1)->tie, 0);
}

TEST(NetCheck, WrongLayerPins) {
  TestBoard board;
  int32_t n = board.AddNet("A");
  Handle object = 0;
  int32_t pin = board.AddPin(n, Pt(0, 0), 1, &object);
  Str255 ref;
  CToPStr("U7", ref);
  InternNameEntry(ref, &HandleAs<DesignObject>(object)->refDes, board.Design()->labelPool);
  board.AddTrace(n, pin, board.AddVia(n, Pt(0, 100)), 2);
  // Layers 1 and 2 share no tool: reported.
  CheckPinLayers();
  ASSERT_EQ(DefaultHookReports().size(), 1u);
  EXPECT_EQ(DefaultHookReports()[0], "Connection to device U7 on pin at H: 0 V: 0 is from wrong layer!");
  // A tool joining them: quiet.
  board.Design()->fabTools[0].bits[0] = 0xE0;  // on, layers 1 and 2
  CheckPinLayers();
  EXPECT_EQ(DefaultHookReports().size(), 1u);
  // Links of two layers meeting at the pin: reported again.
  board.AddTrace(n, pin, board.AddVia(n, Pt(100, 0)), 1);
  UpdateTieConnections(board.Net(n), pin);
  CheckPinLayers();
  EXPECT_EQ(DefaultHookReports().size(), 2u);
}

// The wrong-layer report (the first net step of Verify Current Design) over
// one net of many pins, each joined to the next by a trace: the links at each
// pin are looked up in the net's index, kept for the whole report, not found
// by a walk of all the net's links per pin, so that twice the pins cost about
// twice the records walked (each pin walking its net made it four times).
TEST(NetCheck, TheWrongLayerReportWalksABigNetInWorkThatGrowsWithIt) {
  auto walked = [](int32_t pins) {
    TestBoard board;
    board.Design()->fabTools[0].bits[0] = 0xE0;  // a tool of layers 1 and 2
    const int32_t n = board.AddNet("BIG");
    int32_t last = 0;
    for (int32_t i = 0; i < pins; ++i) {
      const int32_t pin = board.AddPin(n, Pt(100 * (i / 50), 100 * (i % 50)));
      if (last) board.AddTrace(n, last, pin);
      last = pin;
    }
    const uint64_t before = NetRecordsWalked();
    CheckPinLayers();
    EXPECT_TRUE(DefaultHookReports().empty()) << "every pin is met on its own layer";
    return NetRecordsWalked() - before;
  };
  const uint64_t small = walked(200), large = walked(400);
  EXPECT_GT(small, 0u);
  EXPECT_LE(large, 2 * small + 64) << small << " and " << large << " records walked";
}

TEST(NetCheck, FullCheckNamesAndPlanes) {
  TestBoard board;
  int32_t first = board.AddNet("");
  int32_t second = board.AddNet("");
  int32_t lower = board.AddNet("gnd_plane_of_twenty");
  int32_t plane = board.AddNet("vcc");
  Str255 label;
  CToPStr("VCC", label);
  InternNameEntry(label, &board.Design()->dataLayerNames[4], board.Design()->labelPool);
  for (int32_t n : {first, second, lower, plane})
    board.AddTrace(n, board.AddPin(n, Pt(0, 100 * n)), board.AddPin(n, Pt(100, 100 * n)), 2);
  CheckAllNets();
  EXPECT_EQ(board.Name(first), "NoNam<1>");
  EXPECT_EQ(board.Name(second), "NoNam<2>");
  EXPECT_EQ(board.Name(lower), "GND_PLANE_OF_TWEN");
  EXPECT_TRUE(BitTst(board.Net(plane)->flags, kNetPlaneBit));
  EXPECT_FALSE(BitTst(board.Net(lower)->flags, kNetPlaneBit));
  int16_t layer = 0;
  EXPECT_TRUE(FindPlaneLayerForNet(board.Net(plane), &layer));
  EXPECT_EQ(layer, 5);
  EXPECT_EQ(DefaultHookLogEntries()[0], "Doing extensive all net Check and Cleanup...");
}

// A pin whose tie names another pin loses the tie to the check, and keeps no
// reference to it: a design read back, or a tie made later in its slot, finds
// the pin free.
TEST(NetCheck, APinWhoseTieTheCheckRemovesNamesNoTie) {
  TestBoard board;
  int32_t gnd = board.AddNet("GND");
  Handle first = 0, stray = 0;
  int32_t a = board.AddPin(gnd, Pt(0, 0), 2, &first);
  int32_t b = board.AddPin(gnd, Pt(0, 200));
  board.AddTrace(gnd, a, b, 2);
  int32_t c = board.AddPin(gnd, Pt(300, 300), 2, &stray);
  board.Tie(gnd, c)->object = uint32_t(first);  // names the first pin instead
  ASSERT_EQ(ObjectElement(stray, 1)->tie, c);
  CheckAllNets();
  ASSERT_NE(board.Net(gnd), nullptr);
  EXPECT_EQ(board.Tie(gnd, c), nullptr);
  EXPECT_EQ(ObjectElement(stray, 1)->net, 0);
  EXPECT_EQ(ObjectElement(stray, 1)->tie, 0);
  EXPECT_EQ(ObjectElement(first, 1)->tie, a);
}

TEST(NetCheck, ThermalSourceOfAPin) {
  TestBoard board;
  int32_t n = board.AddNet("GND");
  int32_t pin = board.AddPin(n, Pt(0, 0));
  int32_t via = board.AddVia(n, Pt(0, 200));
  BitSet(board.Tie(n, via)->viaFlags, kTiePadShownBit);
  board.AddTrace(n, pin, via, 2);
  EXPECT_EQ(FindThermalSourceTie(board.Net(n), pin, 2), via);
  // Through a bare via to a via with a pad further on.
  int32_t other = board.AddPin(n, Pt(500, 0));
  int32_t bare = board.AddVia(n, Pt(500, 200));
  int32_t padded = board.AddVia(n, Pt(500, 400));
  BitSet(board.Tie(n, padded)->viaFlags, kTiePadShownBit);
  board.AddTrace(n, other, bare, 2);
  board.AddTrace(n, bare, padded, 2);
  EXPECT_EQ(FindThermalSourceTie(board.Net(n), other, 2), padded);
  EXPECT_EQ(FindThermalSourceTie(board.Net(n), other, 3), 0) << "another layer";
  EXPECT_EQ(FindThermalSourceTie(board.Net(n), via, 2), 0) << "not a pin";
}

// Random boards checked with and without the index give the same boards.
std::string Dump(TestBoard& board) {
  std::string out;
  for (int32_t n = 1; n < 64; ++n)
    if (board.Net(n)) out += "net " + board.Name(n) + "\n" + Records(board, n);
  return out;
}

void BuildRandomBoard(TestBoard& board, uint32_t seed) {
  std::mt19937 rng(seed);
  auto coord = [&] { return int(rng() % 6) * 50; };
  for (int net = 0; net < 4; ++net) {
    int32_t n = board.AddNet(("S" + std::to_string(net)).c_str());
    std::vector<int32_t> ties;
    for (int k = 0; k < 5; ++k)
      ties.push_back(rng() % 2 ? board.AddPin(n, Pt(coord(), coord()), int16_t(2 + rng() % 2))
                               : board.AddVia(n, Pt(coord(), coord())));
    for (int k = 0; k < 8; ++k) {
      int32_t a = ties[rng() % ties.size()], b = ties[rng() % ties.size()];
      std::vector<Point> corners;
      for (int c = int(rng() % 3); c > 0; --c) corners.push_back(Pt(coord(), coord()));
      int32_t l = board.AddTrace(n, a, b, int16_t(2 + rng() % 2), 10, corners);
      if (!corners.empty() && rng() % 3 == 0) board.SetCorner(n, l, 1, 3, 10);
    }
  }
}

TEST(NetCheck, IndexAndWalksAgreeOnRandomBoards) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    std::string results[2];
    for (int pass = 0; pass < 2; ++pass) {
      SetNetIndexEnabled(pass == 0);
      TestBoard board;
      BuildRandomBoard(board, seed);
      CheckAllNets();
      results[pass] = Dump(board);
    }
    SetNetIndexEnabled(true);
    EXPECT_EQ(results[0], results[1]) << "seed " << seed;
  }
}

// What every check leaves behind, whatever the board looked like.
void ExpectCleanNets(TestBoard& board, uint32_t seed) {
  for (int32_t n = 1; n < 64; ++n) {
    NetRecord* net = board.Net(n);
    if (!net) continue;
    std::map<int32_t, int32_t> ends;
    for (int32_t l : board.Links(n)) {
      const LinkRecord* link = board.Link(n, l);
      EXPECT_TRUE(link->startTie || link->endTie) << "seed " << seed << " link " << l;
      for (uint32_t t : {link->startTie, link->endTie})
        if (t) ++ends[int32_t(t)];
      if (const TieRecord* s = board.Tie(n, int32_t(link->startTie))) {
        EXPECT_TRUE(SamePoint(s->point, link->startPoint)) << "seed " << seed;
      }
      if (const TieRecord* e = board.Tie(n, int32_t(link->endTie))) {
        EXPECT_TRUE(SamePoint(e->point, link->endPoint)) << "seed " << seed;
      }
      int32_t corners = LinkCornerCount(link);
      const TrackEnd& first = corners ? LinkCorners(link)[0].track : link->end;
      EXPECT_EQ(link->start.layer, first.layer) << "seed " << seed;
      if (corners) {
        EXPECT_FALSE(SamePoint(LinkCorners(link)[0].point, link->startPoint)) << "seed " << seed;
        EXPECT_FALSE(SamePoint(LinkCorners(link)[corners - 1].point, link->endPoint));
        for (int32_t k = 0; k < corners; ++k)
          EXPECT_EQ(LinkCorners(link)[k].track.layer, link->end.layer)
              << "seed " << seed << ": multi-layer links are split";
      }
    }
    int32_t pins = 0;
    for (int32_t t : board.Ties(n)) {
      const TieRecord* tie = board.Tie(n, t);
      EXPECT_EQ(tie->connectionCount, ends[t]) << "seed " << seed << " tie " << t;
      EXPECT_GT(tie->connectionCount, 0) << "seed " << seed;
      if (tie->kind != kTiePin) continue;
      ++pins;
      const DesignElement* e = ObjectElement(Handle(tie->object), int32_t(tie->element));
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->net, n);
      EXPECT_EQ(e->tie, t);
    }
    EXPECT_GE(pins, 1) << "seed " << seed;
  }
}

TEST(NetCheck, FullChecksLeaveConsistentNets) {
  for (uint32_t seed = 41; seed <= 80; ++seed) {
    TestBoard board;
    BuildRandomBoard(board, seed);
    CheckAllNets();
    ExpectCleanNets(board, seed);
    CheckAllNets();
    ExpectCleanNets(board, seed);
  }
}

}  // namespace
