#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "board/database/connectivity/RatLines.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "kit/BitStrings.h"
#include "platform/draw/Geometry.h"
#include "tests/board/support/NetFixtures.h"

namespace {

constexpr int16_t kRats = 20;

// A rat line as "v,h-v,h" with its ends in pin order, for comparing sets.
std::string Line(const LinkRecord* l) {
  auto p = [](Point x) { return std::to_string(x.v) + "," + std::to_string(x.h); };
  std::string a = p(l->startPoint), b = p(l->endPoint);
  return a < b ? a + "-" + b : b + "-" + a;
}

std::vector<std::string> RatLinesOf(TestBoard& board, int32_t net) {
  std::vector<std::string> out;
  for (int32_t l : board.Links(net))
    if (LinkWorkMarked(board.Link(net, l))) out.push_back(Line(board.Link(net, l)));
  std::sort(out.begin(), out.end());
  return out;
}

int32_t TotalRatLength(TestBoard& board, int32_t net) {
  int32_t total = 0;
  for (int32_t l : board.Links(net)) {
    const LinkRecord* k = board.Link(net, l);
    if (!LinkWorkMarked(k)) continue;
    total += std::abs(k->startPoint.h - k->endPoint.h) + std::abs(k->startPoint.v - k->endPoint.v);
  }
  return total;
}

// One case of the spanning-tree rules: the pins of one net (in tie order),
// the traces already drawn between pins (by pin number), and the rat lines
// that must result.
struct TreeCase {
  const char* shows;
  std::vector<Point> pins;
  std::vector<std::pair<int, int>> traces;
  std::vector<std::string> lines;
};

const TreeCase kTreeCases[] = {
    {"a net of one pin gets no rat line", {Pt(0, 0)}, {}, {}},
    {"pins in a row 100 apart: two lines of 100, not one of 200",
     {Pt(0, 0), Pt(0, 100), Pt(0, 200)},
     {},
     {"0,0-0,100", "0,100-0,200"}},
    {"pins all joined by traces get none", {Pt(0, 0), Pt(0, 100), Pt(0, 200)}, {{0, 1}, {1, 2}}, {}},
    {"a joined pair is one node: the third pin takes one line to the nearer of the two",
     {Pt(0, 0), Pt(0, 1000), Pt(0, 1300)},
     {{0, 1}},
     {"0,1000-0,1300"}},
    {"the first pin outside the tree joins through the nearer pin of a joined pair",
     {Pt(0, 1300), Pt(0, 0), Pt(0, 1000)},
     {{1, 2}},
     {"0,1000-0,1300"}},
    {"equal distances choose the pair met first in pin-list order",
     {Pt(0, 0), Pt(0, 100), Pt(100, 0), Pt(100, 100)},
     {},
     {"0,0-0,100", "0,0-100,0", "0,100-100,100"}},
    {"unjoined pins are not joined to each other by having no copper",
     {Pt(0, 0), Pt(500, 0), Pt(1000, 0), Pt(1500, 0)},
     {},
     {"0,0-500,0", "1000,0-1500,0", "1000,0-500,0"}},
    {"two joined pairs: one line between their nearest pins",
     {Pt(0, 0), Pt(0, 100), Pt(0, 700), Pt(0, 800)},
     {{0, 1}, {2, 3}},
     {"0,100-0,700"}},
};

class RatLineTree : public ::testing::TestWithParam<TreeCase> {};

TEST_P(RatLineTree, LaysTheShortestTree) {
  const TreeCase& c = GetParam();
  TestBoard board;
  int32_t net = board.AddNet("N:1");
  std::vector<int32_t> ties;
  for (Point p : c.pins) ties.push_back(board.AddPin(net, p));
  for (auto [a, b] : c.traces) board.AddTrace(net, ties[size_t(a)], ties[size_t(b)], 2, 12);
  ReconnectRatLines(board.Store(), net, kRats);
  EXPECT_EQ(RatLinesOf(board, net), c.lines) << c.shows;
  // Every rat line lies on the rats-nest layer with the rat-line width and
  // the work mark; the traces are kept as they were.
  int32_t traces = 0;
  for (int32_t l : board.Links(net)) {
    const LinkRecord* k = board.Link(net, l);
    if (!LinkWorkMarked(k)) {
      ++traces;
      continue;
    }
    EXPECT_EQ(k->start.layer, kRats);
    EXPECT_EQ(k->start.width, 10);
    EXPECT_FALSE(EmptyRect(&k->bounds));
  }
  EXPECT_EQ(traces, int32_t(c.traces.size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, RatLineTree, ::testing::ValuesIn(kTreeCases));

TEST(RatLines, RebuildingTwiceGivesTheSameLinesAndDeletesTheFirstSet) {
  TestBoard board;
  int32_t net = board.AddNet("N:1");
  std::mt19937 random(7);
  for (int k = 0; k < 40; ++k) board.AddPin(net, Pt(int(random() % 3000), int(random() % 3000)));
  ReconnectRatLines(board.Store(), net, kRats);
  auto first = RatLinesOf(board, net);
  ASSERT_EQ(first.size(), 39u);
  ReconnectRatLines(board.Store(), net, kRats);
  EXPECT_EQ(RatLinesOf(board, net), first);
  EXPECT_EQ(board.CountLinks(net), 39);
}

TEST(RatLines, ConnectedGroupsThroughViasCountAsOneNode) {
  // pin - trace - via - trace - pin is one node; the third pin needs one line.
  TestBoard board;
  int32_t net = board.AddNet("N:1");
  int32_t a = board.AddPin(net, Pt(0, 0));
  int32_t via = board.AddVia(net, Pt(0, 500));
  int32_t b = board.AddPin(net, Pt(0, 1000));
  board.AddTrace(net, a, via);
  board.AddTrace(net, via, b);
  board.AddPin(net, Pt(300, 1000));
  ReconnectRatLines(board.Store(), net, kRats);
  EXPECT_EQ(RatLinesOf(board, net), std::vector<std::string>{"0,1000-300,1000"});
}

TEST(RatLines, APlaneNetGetsItsTreeLikeAnyNet) {
  // A net named like a data layer is tied to its plane by thermals that are
  // not links; its pins still show the open connections among them.
  TestBoard board;
  int32_t net = board.AddNet("GND");
  board.AddPin(net, Pt(0, 0));
  board.AddPin(net, Pt(0, 400));
  board.AddPin(net, Pt(400, 400));
  ReconnectRatLines(board.Store(), net, kRats);
  EXPECT_EQ(RatLinesOf(board, net), (std::vector<std::string>{"0,0-0,400", "0,400-400,400"}));
}

// The total length is that of a minimum spanning tree, checked against
// Kruskal's algorithm over every pair of pins.
TEST(RatLines, TotalLengthIsMinimal) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    TestBoard board;
    int32_t net = board.AddNet("N:1");
    std::mt19937 random(seed);
    std::vector<Point> pins;
    for (int k = 0; k < 60; ++k) {
      // A coarse grid makes many equal distances.
      Point p = Pt(int(random() % 20) * 50, int(random() % 20) * 50);
      bool again = false;
      for (Point q : pins) again = again || (q.h == p.h && q.v == p.v);
      if (again) continue;
      pins.push_back(p);
      board.AddPin(net, p);
    }
    ReconnectRatLines(board.Store(), net, kRats);
    struct Edge {
      int32_t length;
      size_t a, b;
    };
    std::vector<Edge> edges;
    for (size_t a = 0; a < pins.size(); ++a)
      for (size_t b = a + 1; b < pins.size(); ++b)
        edges.push_back({std::abs(pins[a].h - pins[b].h) + std::abs(pins[a].v - pins[b].v), a, b});
    std::sort(edges.begin(), edges.end(), [](const Edge& x, const Edge& y) { return x.length < y.length; });
    std::vector<size_t> parent(pins.size());
    std::iota(parent.begin(), parent.end(), 0);
    auto root = [&](size_t x) {
      while (parent[x] != x) x = parent[x] = parent[parent[x]];
      return x;
    };
    int32_t best = 0;
    for (const Edge& e : edges)
      if (root(e.a) != root(e.b)) {
        parent[root(e.a)] = root(e.b);
        best += e.length;
      }
    EXPECT_EQ(TotalRatLength(board, net), best) << "seed " << seed;
    EXPECT_EQ(board.CountLinks(net), int32_t(pins.size()) - 1);
  }
}

TEST(RatLines, EveryNetIsRebuiltWithTheHookedWidth) {
  TestBoard board;
  gDatabaseHooks.connectivity.ratLineWidth = [] { return int16_t(25); };
  int32_t a = board.AddNet("A");
  int32_t b = board.AddNet("B");
  board.AddPin(a, Pt(0, 0));
  board.AddPin(a, Pt(0, 100));
  board.AddPin(b, Pt(500, 0));
  board.AddPin(b, Pt(500, 300));
  BitClr(board.Design()->designFlags, 0);
  ReconnectRatLines(board.Store(), 0, 7);
  for (int32_t n : {a, b}) {
    ASSERT_EQ(board.CountLinks(n), 1);
    const LinkRecord* l = board.Link(n, board.Links(n)[0]);
    EXPECT_EQ(l->start.width, 25);
    EXPECT_EQ(l->start.layer, 7);
    EXPECT_TRUE(LinkWorkMarked(l));
    // The pins' ties know the rat line's layer and count it.
    for (uint32_t t : {l->startTie, l->endTie}) {
      EXPECT_EQ(board.Tie(n, int32_t(t))->connectionCount, 1);
      EXPECT_TRUE(LoadLayerSet(board.Tie(n, int32_t(t))->linkLayers) & LayerBit(7));
    }
  }
  EXPECT_TRUE(BitTst(board.Design()->designFlags, 0)) << "the design is marked changed";
  EXPECT_EQ(NetState(board.Design())->currentLink, 0);
}

TEST(RatLines, OldRatLinesOfOtherShapesAreReplaced) {
  // A rat line that no longer fits the tree (laid by an import in list order)
  // is deleted; a trace is never touched.
  TestBoard board;
  int32_t net = board.AddNet("N:1");
  int32_t a = board.AddPin(net, Pt(0, 0));
  int32_t b = board.AddPin(net, Pt(0, 1000));
  int32_t c = board.AddPin(net, Pt(0, 500));
  int32_t old = board.AddTrace(net, a, b, kRats, 8);
  SetLinkWorkMark(board.Link(net, old), true);
  (void)c;
  ReconnectRatLines(board.Store(), net, kRats);
  EXPECT_EQ(RatLinesOf(board, net), (std::vector<std::string>{"0,0-0,500", "0,1000-0,500"}));
}

TEST(RatLines, StepsReportTheirCounts) {
  TestBoard board;
  int32_t net = board.AddNet("N:1");
  int32_t a = board.AddPin(net, Pt(0, 0));
  int32_t b = board.AddPin(net, Pt(0, 100));
  board.AddPin(net, Pt(0, 900));
  board.AddTrace(net, a, b);
  RatContext c;
  ASSERT_TRUE(InitRatContext(&c, board.Store(), net, kRats));
  for (int32_t t : board.Ties(net)) {
    const TieRecord* tie = board.Tie(net, t);
    ASSERT_TRUE(AddPinToList(tie->point, int32_t(tie->element), Handle(tie->object), &c));
    ASSERT_TRUE(AddPinToList(tie->point, int32_t(tie->element), Handle(tie->object), &c));
  }
  EXPECT_EQ(c.pinCount, 3) << "a pin is listed once";
  EXPECT_EQ(GroupPinsByTraces(&c), 1);
  int32_t free = 0;
  FindFreeGroupNumber(&c, &free);
  EXPECT_GT(free, RatPins(&c)[0].group);
  EXPECT_EQ(RatPins(&c)[2].group, 0);
  ASSERT_TRUE(ComputeRatLines(&c));
  ASSERT_EQ(c.connectionCount - c.chosenFrom, 1);
  const RatConnection& line = RatConnections(&c)[c.chosenFrom];
  EXPECT_EQ(line.length, 800);
  EXPECT_EQ(line.from.h, 100);
  EXPECT_EQ(line.to.h, 900);
  DisposeRatContext(&c);
}

// A net of a few thousand pins is rebuilt quickly (the choice is not the
// cubic search over every pair for every line).
TEST(RatLines, ABigNetIsRebuiltQuickly) {
  TestBoard board;
  int32_t net = board.AddNet("GND");
  for (int k = 0; k < 3000; ++k) board.AddPin(net, Pt(100 + (k / 60) * 50, 100 + (k % 60) * 50));
  const auto start = std::chrono::steady_clock::now();
  ReconnectRatLines(board.Store(), net, kRats);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(board.CountLinks(net), 2999);
  EXPECT_EQ(TotalRatLength(board, net), 2999 * 50);
  EXPECT_LT(seconds, 10.0);
  RecordProperty("rebuild_seconds", std::to_string(seconds));
}

}  // namespace
