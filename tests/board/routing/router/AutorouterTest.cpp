// The autorouter's runs on small boards: what is routed, what is left, the
// marks, Escape, the current link, and the conflict check's counts; the
// design-rule check finds nothing on what the router made.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "board/routing/commands/RoutingCommands.h"
#include "board/routing/router/Autorouter.h"
#include "board/routing/router/RouteClearance.h"
#include "board/routing/router/RouteGrid.h"
#include "board/routing/router/RouteSearch.h"
#include "board/shell/dialogs/PreferenceDialogs.h"
#include "tests/board/routing/RoutingFixture.h"
#include "tests/board/support/BoardGenerator.h"
#include "tests/board/support/ConnectivityCheck.h"
#include "tests/board/support/RoutingBoards.h"

namespace routing_test {
namespace {

class AutorouterTest : public RoutingTest {
 protected:
  void SetUp() override {
    RoutingTest::SetUp();
    UseTool(1, {2, 3});
    UseTool(2, {2, 6});
    gRouteLayer = 3;
    gAvoidanceActive = 0;
    gSplitLinkCount = 0;
  }
  void TearDown() override {
    FreeLinkRouteBuffers();
    RoutingTest::TearDown();
  }
  // A net joining two new single-pad devices by a rat line (work mark,
  // straight, on the rats-nest layer); gives the net, *link its link.
  int32_t RatNet(const char* name, Point a, Point b, int32_t* link = nullptr) {
    int32_t net = board_->AddNet(name);
    int32_t ta = board_->ConnectPin(net, AddDevice({Pad(a, 60)}), 1);
    int32_t tb = board_->ConnectPin(net, AddDevice({Pad(b, 60)}), 1);
    int32_t l = board_->AddTrace(net, ta, tb, 20, 10);
    SetLinkWorkMark(board_->Link(net, l), true);
    board_->Refresh(net);
    if (link) *link = l;
    return net;
  }
  LinkRecord* OnlyLink(int32_t net) {
    std::vector<int32_t> links = board_->Links(net);
    return links.size() == 1 ? board_->Link(net, links[0]) : nullptr;
  }
  bool AnyRunMarks() {
    for (int32_t n : {1, 2, 3, 4, 5})
      if (board_->Net(n))
        for (int32_t l : board_->Links(n))
          if (BitTst(board_->Link(n, l)->flags, kRouteHandledBit) ||
              BitTst(board_->Link(n, l)->flags, kRouteVisitedBit))
            return true;
    return false;
  }
  std::vector<DrcRecord> CheckAll() {
    RunDRC(kEmptyBounds);
    return ReportRecords();
  }
  // A ball grid of 7 by 7 at a pitch of 50 (balls 25 wide) from (850, 850),
  // the inner balls of one colour of a chequerboard pins of the net, the
  // others on none; gives the pins' ties row by row.
  static Point Ball(int r, int c) { return Pt(int16_t(850 + 50 * r), int16_t(850 + 50 * c)); }
  std::vector<int32_t> BallGrid(int32_t net) {
    std::vector<DesignElement> balls;
    for (int r = 0; r < 7; ++r)
      for (int c = 0; c < 7; ++c) balls.push_back(Pad(Ball(r, c), 25));
    const Handle grid = AddDevice(balls);
    std::vector<int32_t> ties;
    for (int r = 1; r < 6; ++r)
      for (int c = 1; c < 6; ++c)
        if ((r + c) % 2 == 0) ties.push_back(board_->ConnectPin(net, grid, 7 * r + c + 1));
    return ties;
  }
};

TEST_F(AutorouterTest, AllNetsAreRoutedClearOfPadsAndTheCheckFindsNothing) {
  gTraceAvoidance = 1;
  int32_t n1 = RatNet("N1", Pt(1000, 500), Pt(1000, 1500));
  AddDevice({Pad(Pt(1000, 1000), 60)});  // in the way
  int32_t n2 = RatNet("N2", Pt(1400, 500), Pt(1200, 1500));
  RunRouter();
  for (int32_t n : {n1, n2}) {
    SCOPED_TRACE(board_->Name(n));
    LinkRecord* link = OnlyLink(n);
    ASSERT_NE(link, nullptr);
    EXPECT_FALSE(LinkWorkMarked(link));
    EXPECT_EQ(link->end.layer, 3);
    EXPECT_EQ(link->end.width, 15);
  }
  EXPECT_GT(LinkCornerCount(OnlyLink(n1)), 0);
  EXPECT_FALSE(AnyRunMarks());
  EXPECT_TRUE(BitTst(board_->Design()->designFlags, 0));
  EXPECT_EQ(connectivity_check::ConnectivityProblems(board_->Design()), "");
  EXPECT_TRUE(CheckAll().empty()) << LastMessage();
  // A status note per net while trace avoidance is on.
  bool noted = false;
  for (const auto& s : presenter_.StatusChanges())
    noted |= s.text.find("Nets remaining to be processed.") != std::string::npos;
  EXPECT_TRUE(noted);
}

TEST_F(AutorouterTest, WithoutTraceAvoidanceNoNoteIsShown) {
  gTraceAvoidance = 0;
  RatNet("N1", Pt(1000, 500), Pt(1000, 1500));
  RunRouter();
  for (const auto& s : presenter_.StatusChanges()) EXPECT_EQ(s.text.find("Nets remaining"), std::string::npos);
  EXPECT_EQ(gAvoidanceActive, 0);
}

TEST_F(AutorouterTest, ALinkWithAFreeEndKeepsItsGeometry) {
  int32_t net = board_->AddNet("N");
  int32_t a = board_->ConnectPin(net, AddDevice({Pad(Pt(1000, 500), 60)}), 1);
  int32_t l = board_->AddTrace(net, a, 0, 3, 10, {Pt(1200, 500)}, Pt(0, 0), Pt(1200, 1500));
  std::string before = connectivity_check::LinkPath(board_->Link(net, l));
  RunRouter();
  EXPECT_EQ(connectivity_check::LinkPath(board_->Link(net, l)), before);
  EXPECT_EQ(board_->Link(net, l)->end.width, 10);
}

// A net of one pin (what a deletion of parts leaves when a net keeps one
// pin) has nothing to route: a run leaves it, pin and name, with or without
// a trace on its pin, while it routes the other nets.
TEST_F(AutorouterTest, ANetOfOnePinKeepsItsPinAndNameThroughARun) {
  const int32_t alone = board_->AddNet("GND");
  const int32_t pin = board_->ConnectPin(alone, AddDevice({Pad(Pt(1400, 500), 60)}), 1);
  const int32_t stub = board_->AddNet("VCC");
  const int32_t stubPin = board_->ConnectPin(stub, AddDevice({Pad(Pt(600, 500), 60)}), 1);
  board_->AddTrace(stub, stubPin, 0, 3, 10, {}, Pt(0, 0), Pt(600, 900));
  const int32_t routed = RatNet("N1", Pt(1000, 500), Pt(1000, 1500));
  RunRouter();
  ASSERT_NE(board_->Net(alone), nullptr);
  EXPECT_EQ(board_->Name(alone), "GND");
  EXPECT_NE(board_->Tie(alone, pin), nullptr);
  ASSERT_NE(board_->Net(stub), nullptr);
  EXPECT_EQ(board_->Name(stub), "VCC");
  EXPECT_NE(board_->Tie(stub, stubPin), nullptr);
  ASSERT_NE(OnlyLink(routed), nullptr);
  EXPECT_FALSE(LinkWorkMarked(OnlyLink(routed)));
}

TEST_F(AutorouterTest, CloseEndsGetAStraightLinkWithoutCorners) {
  int32_t net = RatNet("N", Pt(1000, 500), Pt(1030, 540));
  RunRouter();
  LinkRecord* link = OnlyLink(net);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->cornerCount, 0);
  const Handle corners = link->corners;
  EXPECT_EQ(corners, 0u);
}

TEST_F(AutorouterTest, EscapeStopsARunAfterTheLinkInHand) {
  int32_t n1 = RatNet("N1", Pt(1000, 500), Pt(1400, 1500));
  int32_t n2 = RatNet("N2", Pt(2000, 500), Pt(2400, 1500));
  UserKeyState(kVKEscape, true);
  RunRouter();
  UserKeyState(kVKEscape, false);
  EXPECT_FALSE(LinkWorkMarked(OnlyLink(n1)));
  EXPECT_TRUE(LinkWorkMarked(OnlyLink(n2)));
  EXPECT_EQ(OnlyLink(n2)->cornerCount, 0);
  EXPECT_FALSE(AnyRunMarks());
  // The next run goes on with what is left.
  RunRouter();
  EXPECT_FALSE(LinkWorkMarked(OnlyLink(n2)));
}

TEST_F(AutorouterTest, WithACurrentLinkOnlyThatLinkIsRouted) {
  int32_t l1 = 0;
  int32_t n1 = RatNet("N1", Pt(1000, 500), Pt(1400, 1500), &l1);
  int32_t n2 = RatNet("N2", Pt(2000, 500), Pt(2400, 1500));
  NetState(board_->Design())->currentNet = n2;
  NetState(board_->Design())->currentLink = board_->Links(n2)[0];
  gRoutePending = 1;
  RunRouter();
  EXPECT_EQ(gRoutePending, 0);
  EXPECT_TRUE(LinkWorkMarked(OnlyLink(n1)));
  EXPECT_FALSE(LinkWorkMarked(OnlyLink(n2)));
  EXPECT_FALSE(AnyRunMarks());
}

TEST_F(AutorouterTest, TheConflictCheckCounts) {
  // N1 and N2 neighbours in the store with parallel traces 20 apart (the
  // buffers grow each by (15 + 10) / 2 + 1 = 13); N3 as close to N1 but not
  // its neighbour; pads of other devices across N2's and N3's traces.
  auto trace = [&](const char* name, int16_t v) {
    int32_t net = board_->AddNet(name);
    int32_t a = board_->AddVia(net, Pt(v, 500)), b = board_->AddVia(net, Pt(v, 1500));
    board_->AddTrace(net, a, b, 3, 15);
    board_->Refresh(net);
    return net;
  };
  trace("N1", 1000);
  trace("N2", 1020);
  trace("N3", 990);
  AddDevice({Pad(Pt(1040, 1000), 20)});
  AddDevice({Pad(Pt(975, 1000), 10)});
  presenter_.AnswerMessage(1);
  RunConflictCheck();
  EXPECT_EQ(gRouteConflictCounts.padToTrace, 2);    // N2 and N3 under a pad
  EXPECT_EQ(gRouteConflictCounts.traceToTrace, 1);  // N1-N2; N1-N3 are no neighbours
  EXPECT_EQ(LastMessage(),
            "         Pad to Trace conflicts.     -2-\r\n"
            "         Trace to Trace conflicts.  -1-\r\n"
            "       Checking Done....  Total  -3-");
  // A pad at a trace's end is no conflict with that trace.
  SetUpBoardAgain();
  int32_t n = RatNet("N", Pt(1000, 500), Pt(1000, 1500));
  (void)n;
  RunConflictCheck();
  EXPECT_EQ(gRouteConflictCounts.padToTrace, 0);
}

}  // namespace
}  // namespace routing_test

namespace routing_test {
namespace {

// The columns board of the scripted runs and the benchmark: every net
// routed round its obstacle, the connectivity sound, and the check clean.
TEST_F(AutorouterTest, TheColumnsBoardRoutesCleanly) {
  board_.reset();
  DesignRecord* g = NewBareDesign();
  ASSERT_NE(g, nullptr);
  routing_boards::BuildColumns(g, 6);
  ASSERT_EQ(FSMakeFSSpec(scratch_.Path(), "columns.qbd", &g->fileSpec), 0);
  gCurrentDesign = g;
  gTraceAvoidance = 1;
  RunRouter();
  int32_t n = 0;
  void* p = nullptr;
  int routed = 0;
  while (NextUsedElement(g->netStore, &n, &p)) {
    NetRecord* net = static_cast<NetRecord*>(p);
    int32_t l = 0;
    void* q = nullptr;
    while (NextUsedElement(net->links, &l, &q)) {
      auto* link = static_cast<LinkRecord*>(q);
      EXPECT_FALSE(LinkWorkMarked(link)) << n;
      routed += LinkCornerCount(link) > 0;
    }
  }
  EXPECT_EQ(routed, 6);
  EXPECT_EQ(connectivity_check::ConnectivityProblems(g), "");
  RunDRC(kEmptyBounds);
  EXPECT_EQ(LastMessage(), "Number of DRC violations =  0.");
  EndDrcReport(g);
}

// The check's findings as (class, area, tool), in order.
std::vector<std::tuple<int16_t, int16_t, int16_t, int16_t, int16_t, int16_t>> Findings(DesignRecord* g) {
  std::vector<std::tuple<int16_t, int16_t, int16_t, int16_t, int16_t, int16_t>> out;
  FSSpec spec;
  int16_t ref = 0;
  if (!MakeDrcReportSpec(g, &spec) || FSpOpenDF(&spec, fsRdPerm, &ref) != 0) return out;
  DrcRecord r;
  for (int32_t i = 0; ReadDrcRecord(ref, i, &r); ++i)
    out.emplace_back(r.conflictClass, r.area.top, r.area.left, r.area.bottom, r.area.right, r.tool);
  FSClose(ref);
  std::sort(out.begin(), out.end());
  return out;
}

// The trace ends of a board that join nothing: an end of a trace on a layer
// its tie has no copper on (a pin's pad, or a pad of a via's stack, on that
// layer or on one the same fabrication tool holds), and a via where traces of
// two layers meet whose pad is not shown; as "net:link (h,v) layer" each.
std::string OpenTraceEnds(DesignRecord* g) {
  auto meets = [](int16_t a, int16_t b) { return a == b || LayersShareFabTool(a, b); };
  std::string out;
  void* p = nullptr;
  for (int32_t n = 0; NextUsedElement(g->netStore, &n, &p);) {
    auto* net = static_cast<NetRecord*>(p);
    std::map<uint32_t, std::set<int16_t>> layersAt;
    void* q = nullptr;
    for (int32_t l = 0; net->links && NextUsedElement(net->links, &l, &q);) {
      auto* link = static_cast<LinkRecord*>(q);
      if (LinkWorkMarked(link)) continue;
      const int32_t segments = LinkCornerCount(link) + 1;
      // Copies: the record's fields are packed.
      const uint32_t startTie = link->startTie, endTie = link->endTie;
      const Point startPoint = link->startPoint, endPoint = link->endPoint;
      for (auto [t, layer, at] : {std::tuple{startTie, LinkSegmentLayer(link, 1), startPoint},
                                  std::tuple{endTie, LinkSegmentLayer(link, segments), endPoint}}) {
        const TieRecord* tie = GetNetTie(int32_t(t), net);
        if (!tie) continue;
        layersAt[t].insert(layer);
        bool joined = false;
        if (tie->kind == kTiePin) {
          const DesignElement* pad = ObjectElement(Handle(tie->object), int32_t(tie->element));
          joined = pad && meets(pad->layer, layer);
        } else {
          for (int16_t k = 1; k <= 32 && !joined; ++k)
            joined = g->viaStacks[tie->viaStack][k - 1].kind != kNoElementKind && meets(k, layer);
        }
        if (!joined)
          out += " " + std::to_string(n) + ":" + std::to_string(l) + " (" + std::to_string(at.h) + "," +
                 std::to_string(at.v) + ") " + std::to_string(layer);
      }
    }
    for (const auto& [t, layers] : layersAt) {
      const TieRecord* tie = GetNetTie(int32_t(t), net);
      if (layers.size() > 1 && tie->kind != kTiePin && !BitTst(tie->viaFlags, kTiePadShownBit))
        out += " via " + std::to_string(n) + ":" + std::to_string(t) + " not shown";
    }
  }
  return out;
}

// Generated boards with many connections left as rat lines (fine-pitch
// packages, through-hole and surface-mount pads, vias, traces on two
// layers): whatever the router lays, the check finds only what it found
// before the run, and every trace it lays leaves its pads on a layer they
// have, with a shown via at every change of layer.
TEST_F(AutorouterTest, OnGeneratedBoardsTheCheckFindsNothingTheRouterMade) {
  board_.reset();
  struct GeneratedCase {
    uint32_t seed;
    int32_t elements, nets, unroutedPercent;
  };
  // Seed 17 at 100 nets: a walk whose end came back moved onto the router's
  // grid, beside a fine-pitch pad. Seed 53: a clash of the generator's own
  // trace, reported with its neighbours' before the run and alone after.
  for (const GeneratedCase& c :
       {GeneratedCase{1, 1200, 120, 60}, GeneratedCase{5, 1200, 120, 60}, GeneratedCase{1, 3000, 200, 100},
        GeneratedCase{1, 4000, 400, 100}, GeneratedCase{17, 1500, 100, 100}, GeneratedCase{53, 2500, 120, 50}}) {
    SCOPED_TRACE(testing::Message() << "seed " << c.seed << ", " << c.nets << " nets");
    DesignRecord* g = NewBareDesign();
    ASSERT_NE(g, nullptr);
    board_generator::Options options;
    options.elements = c.elements;
    options.nets = c.nets;
    options.seed = c.seed;
    options.unroutedPercent = c.unroutedPercent;
    ASSERT_TRUE(board_generator::GenerateBoard(g, options));
    ASSERT_EQ(FSMakeFSSpec(scratch_.Path(), "generated.qbd", &g->fileSpec), 0);
    board_generator::UseCopperTools(g);
    gCurrentDesign = g;
    // The check in layer mode and in Nets Based Mode.
    auto findingsOf = [&](bool netsBased) {
      DrcState(g)->netsBasedDrc = uint8_t(netsBased);
      if (netsBased)
        RunNetsBasedDRC(kEmptyBounds);
      else
        RunDRC(kEmptyBounds);
      return Findings(g);
    };
    const auto before = findingsOf(false), beforeNets = findingsOf(true);
    gTraceAvoidance = 1;
    gGridRouteCounts = GridRouteCounts{};
    RunRouter();
    EXPECT_GT(gRouterRunCounts.attempted - gRouterRunCounts.stopped, 10);
    EXPECT_EQ(OpenTraceEnds(g), "");
    // The grid searches work out the room of the points they reach (a few
    // in a hundred on these boards), not of every point of their grids.
    EXPECT_GT(gGridRouteCounts.pointsWorkedOut, 0);
    EXPECT_LT(gGridRouteCounts.pointsWorkedOut * 10, gGridRouteCounts.gridPoints);
    for (bool netsBased : {false, true}) {
      SCOPED_TRACE(netsBased ? "nets based" : "layers");
      const auto& was = netsBased ? beforeNets : before;
      const auto after = findingsOf(netsBased);
      // A finding is new unless one of its class and tool before holds its
      // area: the check reports the clashes of a run of rows as one, and a
      // clash cleared beside an old one leaves the old one reported alone.
      auto foundBefore = [&](int16_t cls, int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t tool) {
        return std::any_of(was.begin(), was.end(), [&](const auto& w) {
          const auto& [wc, wt, wl, wb, wr, wtool] = w;
          return wc == cls && wtool == tool && wt <= top && wl <= left && wb >= bottom && wr >= right;
        });
      };
      std::string added;
      for (const auto& [cls, top, left, bottom, right, tool] : after)
        if (!foundBefore(cls, top, left, bottom, right, tool))
          added += " (" + std::to_string(cls) + ": " + std::to_string(left) + "," + std::to_string(top) + " - " +
                   std::to_string(right) + "," + std::to_string(bottom) + ")";
      EXPECT_EQ(added, "") << gRouterRunCounts.attempted << " routed, " << gRouterRunCounts.stopped << " left";
      // A trace that was too close before can be laid again cleanly, so the
      // check may find less than before, never more.
      EXPECT_LE(after.size(), was.size());
    }
    DrcState(g)->netsBasedDrc = 0;
    EndDrcReport(g);
    // The run's buffers go with the design.
    const int32_t designsWithBuffers = SegmentRectDesignCount();
    DisposeDesign(g);
    EXPECT_EQ(SegmentRectDesignCount(), designsWithBuffers - 1);
  }
}

// A start inside a cup of pads that opens away from the end: the walk gives
// up, the grid search goes out of the cup and round it. An end shut in on
// every side stays a rat line, and the run says how many are left.
TEST_F(AutorouterTest, TheGridSearchRoutesWhatTheWalkGivesUpOnAndTheRestIsCounted) {
  gTraceAvoidance = 1;
  auto wall = [&](Point from, Point to) {
    const int32_t steps = std::max(std::abs(to.h - from.h), std::abs(to.v - from.v)) / 70;
    for (int32_t k = 0; k <= steps; ++k)
      AddDevice({Pad(Pt(int16_t(from.v + (to.v - from.v) * k / std::max(steps, 1)),
                        int16_t(from.h + (to.h - from.h) * k / std::max(steps, 1))),
                     60)});
  };
  // The cup round (1000, 1000), open to the left; the end at h 1600.
  wall(Pt(790, 860), Pt(790, 1140));
  wall(Pt(1210, 860), Pt(1210, 1140));
  wall(Pt(860, 1140), Pt(1140, 1140));
  int32_t cup = RatNet("CUP", Pt(1000, 1000), Pt(1000, 1600));
  // An end shut in on every side.
  wall(Pt(1790, 860), Pt(1790, 1140));
  wall(Pt(2210, 860), Pt(2210, 1140));
  wall(Pt(1860, 1140), Pt(2140, 1140));
  wall(Pt(1860, 860), Pt(2140, 860));
  int32_t shut = RatNet("SHUT", Pt(2000, 1600), Pt(2000, 1000));
  RunRouter();
  EXPECT_FALSE(LinkWorkMarked(OnlyLink(cup)));
  EXPECT_GE(gRouterRunCounts.gridRouted, 1);
  EXPECT_TRUE(LinkWorkMarked(OnlyLink(shut)));
  EXPECT_EQ(LastMessage(), "1 of 2 connections could not be routed and are left as rat lines.");
  EXPECT_EQ(connectivity_check::ConnectivityProblems(board_->Design()), "");
  EXPECT_TRUE(CheckAll().empty()) << LastMessage();
}

// A trace the run cannot lay again (its pad is shut in by another net's
// pads) stays the trace it was and is no connection left as a rat line: the
// run tells of none when every rat line was routed.
TEST_F(AutorouterTest, ATraceThatCannotBeLaidAgainStaysAndIsNotCountedAsARatLine) {
  gTraceAvoidance = 1;
  auto ring = [&](int16_t v, int16_t h) {
    for (int16_t k = -2; k <= 2; ++k)
      for (Point at : {Pt(int16_t(v - 140), int16_t(h + 70 * k)), Pt(int16_t(v + 140), int16_t(h + 70 * k)),
                       Pt(int16_t(v + 70 * k), int16_t(h - 140)), Pt(int16_t(v + 70 * k), int16_t(h + 140))})
        AddDevice({Pad(at, 60)});
  };
  ring(2000, 1000);
  const int32_t kept = board_->AddNet("KEPT");
  const int32_t ta = board_->ConnectPin(kept, AddDevice({Pad(Pt(2000, 1000), 60)}), 1);
  const int32_t tb = board_->ConnectPin(kept, AddDevice({Pad(Pt(2000, 1600), 60)}), 1);
  board_->AddTrace(kept, ta, tb, 3, 10);
  board_->Refresh(kept);
  const int32_t free = RatNet("FREE", Pt(3000, 1000), Pt(3000, 1600));
  RunRouter();
  EXPECT_FALSE(LinkWorkMarked(OnlyLink(free)));
  const LinkRecord* trace = OnlyLink(kept);
  ASSERT_NE(trace, nullptr);
  EXPECT_FALSE(LinkWorkMarked(trace));
  EXPECT_EQ(LinkCornerCount(trace), 0);
  EXPECT_EQ(trace->end.width, 10);
  EXPECT_EQ(gRouterRunCounts.attempted, 2);
  EXPECT_EQ(gRouterRunCounts.stopped, 1);
  EXPECT_EQ(gRouterRunCounts.connections, 1);
  EXPECT_EQ(gRouterRunCounts.unrouted, 0);
  for (const auto& shown : presenter_.Messages())
    EXPECT_EQ(shown.request.text.find("could not be routed"), std::string::npos) << shown.request.text;
}

// A pin in a row of small pads (14 wide at a pitch of 24, 10 apart): a
// trace of the router's width 15 at its centre comes 9 from its neighbours,
// so the connection is routed with the design's narrower trace width for new
// connections where that keeps the gap, and left as a rat line where the
// design gives none narrower.
TEST_F(AutorouterTest, APinBetweenCloseNeighboursIsLeftWithTheNarrowerTraceWidthWhereItFits) {
  const int32_t savedWidth = gDesignDefaults->defaultTraceWidth;
  for (auto [narrow, routed] : {std::pair{10, true}, {15, false}}) {
    SCOPED_TRACE(narrow);
    SetUpBoardAgain();
    UseTool(1, {2, 3});
    gDesignDefaults->defaultTraceWidth = narrow;
    std::vector<DesignElement> row;
    for (int16_t k = 0; k < 5; ++k) row.push_back(Pad(Pt(1000, int16_t(1000 + 24 * k)), 14));
    const int32_t net = board_->AddNet("ROW");
    const int32_t ta = board_->ConnectPin(net, AddDevice(row), 3);
    const int32_t tb = board_->ConnectPin(net, AddDevice({Pad(Pt(1400, 1048), 60)}), 1);
    const int32_t l = board_->AddTrace(net, ta, tb, 20, 10);
    SetLinkWorkMark(board_->Link(net, l), true);
    board_->Refresh(net);
    gTraceAvoidance = 1;
    RunRouter();
    const LinkRecord* link = OnlyLink(net);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(LinkWorkMarked(link), !routed);
    if (routed) {
      EXPECT_EQ(link->end.width, narrow);
      EXPECT_EQ(gRouterRunCounts.gridRouted, 1);
    } else {
      EXPECT_EQ(LastMessage(), "1 of 1 connections could not be routed and are left as rat lines.");
    }
    EXPECT_EQ(connectivity_check::ConnectivityProblems(board_->Design()), "");
    EXPECT_TRUE(CheckAll().empty()) << LastMessage();
  }
  gDesignDefaults->defaultTraceWidth = savedWidth;
}

// A pin in the middle of a fine-pitch row (pads 10 wide and 60 long at a
// pitch of 20, 10 apart): straight out along its length a trace of 10 comes
// 9 from its neighbours, one of 8 keeps the gap. The connection to a pad
// below is laid with the narrowest trace the board already has where that
// one keeps the gap, and left a rat line where the board has none narrower
// than the design's trace width for new connections.
TEST_F(AutorouterTest, AFinePitchPinIsLeftWithTheBoardsNarrowestTraceWhereThatKeepsTheGap) {
  for (auto [thinnest, routed] : {std::pair{8, true}, {6, true}, {10, false}}) {
    SCOPED_TRACE(thinnest);
    SetUpBoardAgain();
    UseTool(1, {2, 3});
    UseTool(2, {2, 6});
    std::vector<DesignElement> row;
    for (int16_t k = 0; k < 7; ++k) {
      const Point at = Pt(1000, int16_t(1000 + 20 * k));
      DesignElement pad = Element(kRectPadVKind, at, 10, 0, 60, 0, int16_t(k + 1));
      pad.bounds = Rect{int16_t(at.v - 30), int16_t(at.h - 5), int16_t(at.v + 30), int16_t(at.h + 5)};
      row.push_back(pad);
    }
    const int32_t net = board_->AddNet("FINE");
    const int32_t ta = board_->ConnectPin(net, AddDevice(row), 4);
    const int32_t tb = board_->ConnectPin(net, AddDevice({Pad(Pt(1400, 1060), 60)}), 1);
    const int32_t l = board_->AddTrace(net, ta, tb, 20, 10);
    SetLinkWorkMark(board_->Link(net, l), true);
    board_->Refresh(net);
    // A trace elsewhere on the board, the narrowest it has.
    const int32_t thin = board_->AddNet("THIN");
    board_->AddTrace(thin, board_->ConnectPin(thin, AddDevice({Pad(Pt(2000, 1000), 60)}), 1),
                     board_->ConnectPin(thin, AddDevice({Pad(Pt(2000, 1400), 60)}), 1), 3, int16_t(thinnest));
    board_->Refresh(thin);
    ASSERT_TRUE(CheckAll().empty()) << LastMessage();
    gTraceAvoidance = 1;
    RunRouter();
    const LinkRecord* link = OnlyLink(net);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(LinkWorkMarked(link), !routed);
    EXPECT_EQ(gRouterRunCounts.connections, 1);
    if (routed) {
      EXPECT_EQ(link->end.width, thinnest);
      EXPECT_EQ(gRouterRunCounts.unrouted, 0);
    } else {
      EXPECT_EQ(gRouterRunCounts.shutEnds, 1);
      EXPECT_EQ(LastMessage(), "1 of 1 connections could not be routed and are left as rat lines.");
    }
    EXPECT_EQ(connectivity_check::ConnectivityProblems(board_->Design()), "");
    EXPECT_TRUE(CheckAll().empty()) << LastMessage();
  }
}

// A ball grid at a pitch of 50 (balls 25 wide), the inner balls of one
// colour of a chequerboard on one net, joined by rat lines row by row, the
// other balls on none: no trace leaves a ball of the net straight, only over
// the diagonals, and those lead to other balls of the net. A connection
// along a row passes through a ball of the net between its ends, over its
// centre (a trace that covers part of a pad of its own net is a clash for the
// check, one over its centre covers it whole). Every connection is routed
// and the check finds nothing.
TEST_F(AutorouterTest, BallsOfANetInABallGridAreJoinedOverTheDiagonalsThroughTheBallsBetween) {
  const int16_t savedWidth = gDesignDefaults->defaultTraceWidth;
  gDesignDefaults->defaultTraceWidth = 10;
  const auto at = Ball;
  const int32_t net = board_->AddNet("GND");
  const std::vector<int32_t> pins = BallGrid(net);
  std::vector<int32_t> links;
  for (size_t k = 1; k < pins.size(); ++k) {
    links.push_back(board_->AddTrace(net, pins[k - 1], pins[k], 20, 10));
    SetLinkWorkMark(board_->Link(net, links.back()), true);
  }
  board_->Refresh(net);
  gTraceAvoidance = 1;
  RunRouter();
  gDesignDefaults->defaultTraceWidth = savedWidth;
  EXPECT_EQ(gRouterRunCounts.unrouted, 0) << LastMessage();
  // The row's first connection, from the ball at (3, 1) to the one at (3, 3),
  // turns on the centre of the ball at (2, 2) or (4, 2).
  auto same = [](Point a, Point b) { return a.v == b.v && a.h == b.h; };
  bool overCentre = false;
  for (int32_t l : links) {
    const LinkRecord* link = board_->Link(net, l);
    ASSERT_NE(link, nullptr);
    EXPECT_FALSE(LinkWorkMarked(link));
    if (!same(link->startPoint, at(3, 1)) || !same(link->endPoint, at(3, 3))) continue;
    for (int32_t k = 0; k < LinkCornerCount(link); ++k) {
      const Point c = HandleAs<TrackCorner>(link->corners)[k].point;
      overCentre = overCentre || same(c, at(2, 2)) || same(c, at(4, 2));
    }
  }
  EXPECT_TRUE(overCentre);
  EXPECT_EQ(connectivity_check::ConnectivityProblems(board_->Design()), "");
  EXPECT_TRUE(CheckAll().empty()) << LastMessage();
}

// What the router's clearance passes, the check passes: a trace from a pad
// to a pad of its net past two pads of no net on either side, round or
// square, over the diagonal of a ball grid and at steeper and shallower
// angles, for pitches and widths round the limit. At a pitch of 50 the
// narrower traces pass between round balls.
TEST_F(AutorouterTest, ATraceTheClearancePassesTheCheckPassesToo) {
  for (int16_t kind : {kRoundPadKind, kSquarePadKind})
    for (int16_t skew : {0, 9, 23})
      for (int16_t pitch : {40, 44, 46, 48, 50, 52, 56, 60})
        for (int16_t width : {6, 8, 10, 12, 16}) {
          SCOPED_TRACE(testing::Message()
                       << "kind " << kind << ", skew " << skew << ", pitch " << pitch << ", width " << width);
          SetUpBoardAgain();
          UseTool(1, {2, 3});
          auto pad = [&](Point at) { return Element(kind, at, 25, 0, 25, 0, 1, 2); };
          const Point a = Pt(1000, 1000), b = Pt(int16_t(1000 + pitch), int16_t(1000 + pitch + skew));
          const int32_t net = board_->AddNet("N");
          const int32_t ta = board_->ConnectPin(net, AddDevice({pad(a)}), 1);
          const int32_t tb = board_->ConnectPin(net, AddDevice({pad(b)}), 1);
          AddDevice({pad(Pt(1000, int16_t(1000 + pitch))), pad(Pt(int16_t(1000 + pitch), 1000))});
          board_->AddTrace(net, ta, tb, 3, width);
          board_->Refresh(net);
          RouteClearance copper;
          copper.Build(board_->Design(), 10);
          const bool clear = copper.SegmentClear(net, a, b, width, 3);
          if (kind == kRoundPadKind && skew == 0 && pitch == 50 && width <= 10) {
            EXPECT_TRUE(clear);
          }
          if (clear) {
            EXPECT_TRUE(CheckAll().empty()) << LastMessage();
          }
        }
}

// A pad of a connection's own net between its ends: one no trace grown by
// the gap covers whole (60 wide, the router's trace 15) is gone round; balls
// of the net that no link reaches are no longer the net's once the run ends
// (their ties go), so a connection in a ball grid that could pass only over
// them stays a rat line. The check finds nothing either way.
TEST_F(AutorouterTest, OwnPadsAPathCannotCoverAreGoneRoundAndPinsNoLinkReachesAreNotTheNets) {
  gTraceAvoidance = 1;
  {
    const int32_t net = board_->AddNet("BIG");
    const int32_t ta = board_->ConnectPin(net, AddDevice({Pad(Pt(1000, 1000), 40)}), 1);
    const int32_t tb = board_->ConnectPin(net, AddDevice({Pad(Pt(1000, 1400), 40)}), 1);
    const int32_t big = board_->ConnectPin(net, AddDevice({Pad(Pt(1000, 1200), 60)}), 1);
    const int32_t tc = board_->ConnectPin(net, AddDevice({Pad(Pt(700, 1200), 40)}), 1);
    board_->AddTrace(net, big, tc, 3, 15);
    const int32_t l = board_->AddTrace(net, ta, tb, 20, 10);
    SetLinkWorkMark(board_->Link(net, l), true);
    board_->Refresh(net);
    RunRouter();
    EXPECT_FALSE(LinkWorkMarked(board_->Link(net, l))) << LastMessage();
    EXPECT_TRUE(CheckAll().empty()) << LastMessage();
  }
  SetUpBoardAgain();
  UseTool(1, {2, 3});
  UseTool(2, {2, 6});
  gTraceAvoidance = 1;
  {
    const int32_t net = board_->AddNet("GND");
    // The ties of the balls at (3, 1) and (3, 3), the fifth and sixth.
    const std::vector<int32_t> ties = BallGrid(net);
    const int32_t l = board_->AddTrace(net, ties[5], ties[6], 20, 10);
    SetLinkWorkMark(board_->Link(net, l), true);
    board_->Refresh(net);
    const int16_t savedWidth = gDesignDefaults->defaultTraceWidth;
    gDesignDefaults->defaultTraceWidth = 10;
    RunRouter();
    gDesignDefaults->defaultTraceWidth = savedWidth;
    EXPECT_TRUE(LinkWorkMarked(board_->Link(net, l)));
    EXPECT_EQ(LastMessage(), "1 of 1 connections could not be routed and are left as rat lines.");
    EXPECT_TRUE(CheckAll().empty()) << LastMessage();
  }
}

// The Route menu's parameters item opens the path finder's settings.
TEST_F(AutorouterTest, RouteParametersOpensThePathFinderSettings) {
  presenter_.ExpectDialog(kPathFinderDialogId).Hit(2);
  EXPECT_TRUE(RouteCommandHook(0, 3605));
  ASSERT_NE(presenter_.LastDialog(kPathFinderDialogId), nullptr);
}

}  // namespace
}  // namespace routing_test
