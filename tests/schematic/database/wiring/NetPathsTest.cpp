// Nets rebuilt from point paths as the ASCII import reads them: paths between
// nodes, a path ending inside another wire joined to it, and the flags of
// wires ending at a bus or as bridges.
#include <gtest/gtest.h>

#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/NumberSets.h"
#include "schematic/database/wiring/NetPaths.h"
#include "schematic/database/wiring/WireShapes.h"
#include "tests/schematic/database/wiring/NetInvariants.h"
#include "tests/schematic/database/wiring/WiringFixture.h"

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
  EXPECT_EQ(CheckSheetNets(sheet_), "");
  FinishNetFromPaths(&net, 0, {}, {}, nullptr);
  ASSERT_NE(net, nullptr);
  EXPECT_EQ(CheckNormalForm(sheet_), "");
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
  EXPECT_EQ(CheckNormalForm(sheet_), "");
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
    if (!full) EXPECT_GE(pin->wireSlots[0]->number, 1);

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
    EXPECT_EQ(CheckSheetNets(sheet_), "");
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

}  // namespace
}  // namespace wiring_test
