// Nets rebuilt from point paths as the ASCII import reads them: paths between
// nodes, a path ending inside another wire joined to it, and the flags of
// wires ending at a bus or as bridges; pins no path reaches wired to their
// nearest nodes, the groups left joined, and labels finding their wires.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/core/Coordinates.h"
#include "platform/testing/Testing.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/NumberSets.h"
#include "schematic/database/wiring/NetPaths.h"
#include "schematic/database/wiring/NetTidy.h"
#include "schematic/database/wiring/WireShapes.h"
#include "tests/schematic/database/wiring/WiringFixture.h"
#include "tests/schematic/support/SheetNetChecks.h"

namespace wiring_test {
namespace {

class NetPaths : public WiringSheet {
 protected:
  Handle Paths(std::initializer_list<std::vector<Point>> paths) {
    return Paths(std::vector<std::vector<Point>>(paths));
  }
  Handle Paths(const std::vector<std::vector<Point>>& paths) {
    Handle first = 0, last = 0;
    for (const std::vector<Point>& points : paths) {
      Handle path = NewNetPath(points);
      if (last)
        HandleAs<NetPathHead>(last)->next = path;
      else
        first = path;
      last = path;
    }
    return first;
  }
};

TEST_F(NetPaths, APathEndingInsideAWireJoinsItThere) {
  SheetNet* net = Net("A");
  for (Point p : {Point{0, 0}, Point{0, 100}, Point{50, 50}}) {
    SheetNetNode* pin = Pin(net, Component(p, kDirRight));
    pin->stored.flags[0] |= kNodeAsciiMark;
  }
  Handle paths = Paths({{{0, 0}, {0, 100}}, {{50, 50}, {20, 50}, {0, 50}}});
  ASSERT_TRUE(BuildNetFromPaths(paths, &net));
  DisposeNetPaths(paths);
  EXPECT_EQ(sheet_fixture::CheckSheetNets(sheet_), "");
  FinishNetFromPaths(&net, 0, {}, {}, nullptr);
  ASSERT_NE(net, nullptr);
  EXPECT_EQ(sheet_fixture::CheckNormalForm(sheet_), "");
  EXPECT_EQ(WireCount(net), 3);
  SheetNetNode* junction = nullptr;
  for (SheetNetNode* node = net->firstNode; node; node = node->next) {
    if (!IsPinNode(node)) junction = node;
    if (IsPinNode(node)) {
      EXPECT_FALSE(node->stored.flags[0] & kNodeAsciiMark);
    }
  }
  ASSERT_NE(junction, nullptr);
  EXPECT_EQ(junction->stored.position.v, 0);
  EXPECT_EQ(junction->stored.position.h, 50);
  EXPECT_EQ(junction->stored.wireCount, 3);
}

TEST_F(NetPaths, OpenEndsBecomeBusEntriesAndBridgesByTheirPoints) {
  Handle bus = Bus(100, 400, 4);
  SheetNet* net = Net("D0");
  Pin(net, Component(Point{0, 0}, kDirDown));
  Pin(net, Component(Point{0, 200}, kDirDown));
  Handle paths = Paths({{{0, 0}, {90, 0}, {100, 10}}, {{0, 200}, {0, 228}}});
  // The second path's open end is a bridge point; its label is the import's.
  ASSERT_TRUE(BuildNetFromPaths(paths, &net));
  DisposeNetPaths(paths);
  ASSERT_NE(net, nullptr);
  SheetWire* bridgeWire = nullptr;
  for (SheetNetNode* node = net->firstNode; node; node = node->next)
    if (node->wireSlots[0] && node->wireSlots[0]->end.h == 228) bridgeWire = node->wireSlots[0];
  ASSERT_NE(bridgeWire, nullptr);
  SheetText* label = AddSheetTextOfKind(sheet_, kTextNetLabel, "D0");
  std::vector<std::pair<Point, SheetText*>> labels{{Point{0, 214}, label}};
  FinishNetFromPaths(&net, bus, {Point{100, 10}}, {Point{0, 228}}, &labels);
  ASSERT_NE(net, nullptr);
  EXPECT_TRUE(labels.empty());
  EXPECT_EQ(label->stored.ownerNumber, bridgeWire->number);
  EXPECT_TRUE(bridgeWire->flags[0] & kWireBridge);
  EXPECT_EQ(net->bus, bus);
  EXPECT_TRUE(net->stored.flags[0] & kNetBusMember);
  EXPECT_TRUE(net->stored.flags[0] & kNetHasBridge);
  int32_t entries = 0;
  for (SheetNetNode* node = net->firstNode; node; node = node->next)
    if (node->wireSlots[0] && (node->wireSlots[0]->flags[0] & kWireBusEnd)) {
      ++entries;
      EXPECT_EQ(node->wireSlots[0]->busSegment, 4);
    }
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(sheet_fixture::CheckNormalForm(sheet_), "");
}

// A wire takes the sheet's lowest free number; when every number is taken no
// wire is made (number 0 names none) and nothing changes: a lone pin gets no
// stub and two nodes stay unjoined.
TEST_F(NetPaths, NoWireIsMadeWhenEveryWireNumberIsTaken) {
  for (bool full : {false, true}) {
    SCOPED_TRACE(full ? "every number taken" : "numbers free");
    const int16_t h = full ? 400 : 0;
    if (full)
      for (int32_t n = 1; n <= kMaxSixteenBitNumber; ++n) ReserveNumber(sheet_->wireNumberSet, n, kMaxSixteenBitNumber);
    SheetNet* lone = Net("LONE");
    SheetNetNode* pin = Pin(lone, Component(Point{0, h}, kDirRight));
    pin->stored.flags[0] |= kNodeAsciiMark;
    EXPECT_EQ(ConnectPinToNet(&lone, false), !full);
    EXPECT_EQ(pin->wireSlots[0] != nullptr, !full);
    if (!full) {
      EXPECT_GE(pin->wireSlots[0]->number, 1);
    }

    SheetNet* two = Net("TWO");
    SheetNetNode* a = Pin(two, Component(Point{100, h}, kDirRight));
    SheetNetNode* b = Pin(two, Component(Point{100, int16_t(h + 50)}, kDirLeft));
    SheetWire* wire = ConnectNodesWithWire(a, b, {});
    EXPECT_EQ(wire != nullptr, !full);
    EXPECT_EQ(a->stored.wireCount, full ? 0 : 1);
  }
}

// A comb on one row: spine pieces 20 long, each starting 10 after the one
// before (so each one's ends lie inside its neighbours), and a tooth whose end
// lies inside a spine piece. The build compares each path end and each node
// with the nodes and wires near it only: its work grows with the paths, not
// with their square.
TEST_F(NetPaths, ACombIsBuiltInWorkLinearInItsPaths) {
  uint64_t work[2] = {};
  const int32_t sizes[2] = {400, 1600};
  for (int32_t k = 0; k < 2; ++k) {
    const int16_t row = int16_t(1000 + 200 * k);
    std::vector<std::vector<Point>> comb;
    for (int32_t i = 0; i < sizes[k]; ++i) {
      const int16_t x = int16_t(10 * i);
      comb.push_back({Point{row, x}, Point{row, int16_t(x + 20)}});
      comb.push_back({Point{row, int16_t(x + 5)}, Point{int16_t(row - 10), int16_t(x + 5)}});
    }
    SheetNet* net = Net(k ? "LARGE" : "SMALL");
    Handle paths = Paths(comb);
    const uint64_t before = NetPathPointTests();
    ASSERT_TRUE(BuildNetFromPaths(paths, &net));
    work[k] = NetPathPointTests() - before;
    DisposeNetPaths(paths);
    EXPECT_EQ(sheet_fixture::CheckSheetNets(sheet_), "");
    // Every tooth's end holds the tooth and its tie to the node split into
    // the spine there (normalising merges the two nodes later).
    for (int32_t i = 0; i < sizes[k]; ++i) {
      SheetNetNode* foot = FindNodeAtPosition(net->firstNode, Point{row, int16_t(10 * i + 5)});
      ASSERT_NE(foot, nullptr);
      EXPECT_EQ(foot->stored.wireCount, 2) << i;
    }
  }
  EXPECT_GT(work[0], uint64_t(sizes[0]));
  EXPECT_LE(work[1], 5 * work[0]) << work[0] << " then " << work[1];
}

// A net whose file lists only its pins (a ground net of thousands): every
// pin wired to its nearest node, the groups that leaves joined, a label on
// every tenth pin finding its wire. Each pin's search looks at the nodes and
// wires near it only: the work per pin does not grow with the net.
TEST_F(NetPaths, PinsListedWithoutPathsAreWiredInWorkLinearInThePins) {
  double perPin[2] = {};
  const int32_t sizes[2] = {500, 2000};
  uint32_t seed = 7;
  auto jitter = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return int16_t(int32_t((seed >> 16) % 31) - 15);
  };
  for (int32_t k = 0; k < 2; ++k) {
    SheetNet* net = Net(k ? "LARGE" : "SMALL");
    const int32_t columns = k ? 45 : 23;
    const int16_t top = int16_t(k ? 1500 : 100);
    std::vector<std::pair<Point, SheetText*>> labels;
    for (int32_t i = 0; i < sizes[k]; ++i) {
      const Point at{int16_t(top + 40 * (i / columns) + jitter()), int16_t(100 + 40 * (i % columns) + jitter())};
      Pin(net, Component(at, kDirRight))->stored.flags[0] |= kNodeAsciiMark;
      if (i % 10 == 0) labels.push_back({at, AddSheetTextOfKind(sheet_, kTextNetLabel, Name(net))});
    }
    const uint64_t before = NetPathPointTests();
    ASSERT_TRUE(ConnectPinToNet(&net, false));
    ASSERT_NE(net, nullptr);
    FinishNetFromPaths(&net, 0, {}, {}, &labels);
    ASSERT_NE(net, nullptr);
    ASSERT_TRUE(ReconnectNetGroups(net));
    perPin[k] = double(NetPathPointTests() - before) / sizes[k];
    EXPECT_TRUE(IsSheetNetConnected(net, nullptr, true));
    EXPECT_LT(labels.size(), size_t(sizes[k] / 20));
  }
  EXPECT_GT(perPin[0], 1.0);
  EXPECT_LE(perPin[1], 1.5 * perPin[0]) << perPin[0] << " then " << perPin[1];
}

// A marked pin is wired to the nearest other node of its net; of nodes as
// near as each other, to the one listed first, whichever way round.
TEST_F(NetPaths, APinIsWiredToTheFirstListedOfItsNearestNodes) {
  for (bool belowFirst : {false, true}) {
    SheetNet* net = Net(belowFirst ? "B" : "A");
    const int16_t top = belowFirst ? 500 : 0;
    SheetNetNode* pin = Pin(net, Component(Point{top, 100}, kDirRight));
    pin->stored.flags[0] |= kNodeAsciiMark;
    const Point right{top, 140}, below{int16_t(top + 40), 100};  // both 40 away
    Pin(net, Component(belowFirst ? below : right, kDirLeft));
    Pin(net, Component(belowFirst ? right : below, kDirUp));
    Pin(net, Component(Point{int16_t(top + 200), 300}, kDirUp));
    ASSERT_TRUE(ConnectPinToNet(&net, false));
    SheetWire* wire = pin->wireSlots[0];
    ASSERT_NE(wire, nullptr);
    const Point other = wire->startNode == pin ? wire->end : wire->start;
    const Point expected = belowFirst ? below : right;
    EXPECT_TRUE(SamePoint(other, expected)) << belowFirst << ": " << other.v << "," << other.h;
  }
}

// The groups of a net are joined nearest pair first: of pairs as near as
// each other, the one whose node of the first group is listed first, then
// the one whose node of the other group is.
TEST_F(NetPaths, GroupsAreJoinedByTheFirstListedOfTheNearestPairs) {
  struct Case {
    const char* what;
    std::vector<Point> first, other;  // each group in list order, wired one to the next
    Point from, to;                   // the pair joined
  } cases[] = {
      {"first group's node listed first", {{0, 0}, {0, 100}}, {{50, 100}, {50, 0}}, {0, 0}, {50, 0}},
      {"the other way round", {{0, 100}, {0, 0}}, {{50, 100}, {50, 0}}, {0, 100}, {50, 100}},
      {"other group's node listed first", {{0, 0}, {0, -100}}, {{50, 0}, {0, 50}}, {0, 0}, {50, 0}},
      {"and the other way round", {{0, 0}, {0, -100}}, {{0, 50}, {50, 0}}, {0, 0}, {0, 50}},
  };
  int16_t shift = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shift = int16_t(shift + 1000);
    auto moved = [shift](Point p) { return Point{int16_t(p.v + shift), p.h}; };
    SheetNet* net = Net();
    std::vector<SheetNetNode*> nodes;
    for (const std::vector<Point>* group : {&c.first, &c.other})
      for (Point p : *group) nodes.push_back(Junction(net, moved(p)));
    for (size_t i : {size_t(0), size_t(2)}) ASSERT_NE(ConnectNodesWithWire(nodes[i], nodes[i + 1], {}), nullptr);
    ASSERT_TRUE(ReconnectNetGroups(net));
    for (SheetNetNode* node : nodes) {
      const bool joined =
          SamePoint(node->stored.position, moved(c.from)) || SamePoint(node->stored.position, moved(c.to));
      EXPECT_EQ(node->stored.wireCount, joined ? 2 : 1) << node->stored.position.v << "," << node->stored.position.h;
    }
    EXPECT_EQ(WireCount(net), 3);
  }
}

// A build that runs out of wire numbers says so, rather than passing it off
// as a lack of memory or leaving undone what it could not do: the split of a
// path's wire at a pin inside it, and the junction a wired pin needs to join
// a further group. Before, the split was skipped (the build said it was
// done, the pin left unjoined) and the junction's shortage was told as memory.
TEST_F(NetPaths, RunningOutOfWireNumbersIsToldAsSuch) {
  SheetNet* groups = Net("GROUPS");
  Pin(groups, Component(Point{500, 0}, kDirRight));
  Pin(groups, Component(Point{500, 100}, kDirLeft));
  Pin(groups, Component(Point{700, 300}, kDirRight));
  Pin(groups, Component(Point{700, 400}, kDirLeft));
  // Two groups of two wired pins: a join meets a pin that holds a wire.
  Handle wired = Paths({{{500, 0}, {500, 100}}, {{700, 300}, {700, 400}}});
  ASSERT_TRUE(BuildNetFromPaths(wired, &groups));
  DisposeNetPaths(wired);
  SheetNet* chain = Net("CHAIN");
  Pin(chain, Component(Point{0, 50}, kDirUp))->stored.flags[0] |= kNodeAsciiMark;
  // Every number taken but one: the path's wire takes it, the split finds none.
  while (TakeLowestNumber(sheet_->wireNumberSet, kMaxSixteenBitNumber) > 0) {
  }
  ReleaseNumber(sheet_->wireNumberSet, kMaxSixteenBitNumber);
  Handle paths = Paths({{{0, 0}, {0, 100}}});
  EXPECT_FALSE(BuildNetFromPaths(paths, &chain));
  DisposeNetPaths(paths);
  EXPECT_EQ(LastNetBuildStop(), NetBuildStop::kNoWireNumber);
  EXPECT_FALSE(ReconnectNetGroups(groups));
  EXPECT_EQ(LastNetBuildStop(), NetBuildStop::kNoWireNumber);
}

// A build that meets a lack of memory anywhere stops and says so; one that
// says it is done joined everything. Before, a split that found no memory
// was skipped and the pin inside the path's wire left unjoined.
TEST_F(NetPaths, ABuildShortOfMemoryStopsAndSaysSoAtEveryAllocation) {
  int32_t done = 0;
  for (int32_t after = 0; done < 3; ++after) {
    SCOPED_TRACE(after);
    const int16_t v = int16_t(100 * after);
    SheetNet* net = Net();
    SheetNetNode* pin = Pin(net, Component(Point{v, 50}, kDirUp));
    pin->stored.flags[0] |= kNodeAsciiMark;
    Handle paths = Paths({{{v, 0}, {v, 100}}});
    bool built = false;
    {
      testing_platform::FailingAllocation failing(after);
      built = BuildNetFromPaths(paths, &net);
    }
    DisposeNetPaths(paths);
    if (built) {
      ++done;
      EXPECT_EQ(pin->stored.wireCount, 1);
      EXPECT_EQ(WireCount(net), 3);
    } else {
      EXPECT_EQ(LastNetBuildStop(), NetBuildStop::kNoMemory);
    }
  }
}

// A label on two wires at once (where they cross) is taken by the wire of
// the lower number, wherever the two stand in memory; a label on one wire
// only is that wire's.
TEST_F(NetPaths, ALabelOnTwoWiresGoesToTheWireOfLowerNumber) {
  SheetNet* net = Net("X");
  SheetNetNode* left = Pin(net, Component(Point{0, 0}, kDirRight));
  SheetNetNode* right = Pin(net, Component(Point{0, 100}, kDirLeft));
  SheetNetNode* up = Pin(net, Component(Point{-50, 50}, kDirDown));
  SheetNetNode* down = Pin(net, Component(Point{50, 50}, kDirUp));
  SheetWire* across = Wire(left, kDirRight, right, kDirLeft, Point{0, 0}, Point{0, 100});
  SheetWire* upright = Wire(up, kDirDown, down, kDirUp, Point{-50, 50}, Point{50, 50});
  ASSERT_NE(across->number, upright->number);
  const int16_t lower = std::min(across->number, upright->number);
  const int16_t acrossNumber = across->number;
  SheetText* crossing = AddSheetTextOfKind(sheet_, kTextNetLabel, "X");
  SheetText* alone = AddSheetTextOfKind(sheet_, kTextNetLabel, "X");
  std::vector<std::pair<Point, SheetText*>> labels{{Point{0, 50}, crossing}, {Point{0, 20}, alone}};
  FinishNetFromPaths(&net, 0, {}, {}, &labels);
  EXPECT_TRUE(labels.empty());
  EXPECT_EQ(crossing->stored.ownerNumber, lower);
  EXPECT_EQ(alone->stored.ownerNumber, acrossNumber);
}

}  // namespace
}  // namespace wiring_test
