// A net's wired nodes grouped by what connects them: on a net of more wired
// nodes than a 16-bit count holds, and on random nets against the grouping
// as it was first written (its labels kept in the node record's 16-bit field).
#include <gtest/gtest.h>

#include <random>
#include <unordered_set>
#include <vector>

#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/wiring/NetTidy.h"
#include "tests/schematic/database/wiring/WiringFixture.h"
#include "tests/schematic/support/SheetFixtures.h"
#include "tests/schematic/support/SheetNetChecks.h"

namespace wiring_test {
namespace {

// ---- The grouping as first written, labels in stored.nodeIndex ------------------------------

SheetNetNode* FormerOtherEnd(const SheetWire* wire, const SheetNetNode* node) {
  return wire->startNode == node ? wire->endNode : wire->startNode;
}

bool FormerOneLabel(const SheetNet* net) {
  int16_t first = 0;
  for (const SheetNetNode* node = net->firstNode; node; node = node->next) {
    int16_t label = node->stored.nodeIndex;
    if (label < 1) continue;
    if (!first) first = label;
    if (label != first) return false;
  }
  return true;
}

bool FormerGroupNetNodes(SheetNet* net, const SheetWire* leftOut) {
  int16_t next = 0;
  for (SheetNetNode* node = net->firstNode; node; node = node->next) {
    node->stored.nodeIndex = 0;
    if (node->stored.wireCount < 1) continue;
    if (IsPinNode(node) && node->wireSlots[0] == leftOut) continue;
    node->stored.nodeIndex = ++next;
  }
  // The first node of each group in list order spreads its label (the order
  // of the spreading does not matter: a stack here, a queue in the code).
  std::vector<SheetNetNode*> stack;
  std::unordered_set<SheetNetNode*> reached;
  for (SheetNetNode* start = net->firstNode; start; start = start->next) {
    if (start->stored.nodeIndex < 1 || !reached.insert(start).second) continue;
    for (stack.assign(1, start); !stack.empty();) {
      SheetNetNode* at = stack.back();
      stack.pop_back();
      for (SheetWire* wire : at->wireSlots) {
        SheetNetNode* far = wire && wire != leftOut ? FormerOtherEnd(wire, at) : nullptr;
        if (far && far->stored.nodeIndex >= 1 && reached.insert(far).second) {
          far->stored.nodeIndex = start->stored.nodeIndex;
          stack.push_back(far);
        }
      }
    }
  }
  return FormerOneLabel(net);
}

void FormerMergeNamedNodeGroups(SheetNet* net, const SheetWire* leftOut, uint8_t mask) {
  SheetNetNode* head = nullptr;
  SheetNetNode* headPrevious = nullptr;
  std::unordered_set<int16_t> groups;
  SheetNetNode* previous = nullptr;
  for (SheetNetNode* node = net->firstNode; node; previous = node, node = node->next) {
    if (node->stored.nodeIndex < 1) continue;
    for (SheetWire* wire : node->wireSlots) {
      if (!wire || wire == leftOut || !(wire->flags[0] & mask)) continue;
      if (!head) head = node, headPrevious = previous;
      groups.insert(node->stored.nodeIndex);
      break;
    }
  }
  if (!head) return;
  int16_t target = head->stored.nodeIndex;
  std::vector<SheetNetNode*> order{head};
  for (SheetNetNode* node = net->firstNode; node; node = node->next) {
    if (node->stored.nodeIndex >= 1 && groups.count(node->stored.nodeIndex)) node->stored.nodeIndex = target;
    if (node != head) order.push_back(node);
  }
  // The head moved to the front of the list.
  if (!headPrevious) return;
  for (size_t i = 0; i < order.size(); ++i) order[i]->next = i + 1 < order.size() ? order[i + 1] : nullptr;
  net->firstNode = order.front();
  net->lastNode = order.back();
}

bool FormerIsSheetNetConnected(SheetNet* net, const SheetWire* leftOut, bool plainOnly) {
  bool connected = FormerGroupNetNodes(net, leftOut);
  if (connected || plainOnly) return connected;
  if (net->stored.flags[0] & kNetBusMember) FormerMergeNamedNodeGroups(net, leftOut, kWireBusEnd);
  FormerMergeNamedNodeGroups(net, leftOut, kWireBridge | kWireNetSymbolEnd);
  return FormerOneLabel(net);
}

// ---- Fixture -----------------------------------------------------------------------------------

constexpr int32_t kCombTeeth = 55;  // 110 wired nodes a comb, 109 wires
constexpr int32_t kCombs = 300;     // 33,000 wired nodes, 32,700 wires (numbers are 16-bit)

class NetGroups : public WiringSheet {
 protected:
  void SetUp() override {
    WiringSheet::SetUp();
    gSchematicDatabaseHooks.askConfirmation = [](const char*, const char*, const char*) {
      ++asked_;
      return true;
    };
    asked_ = 0;
  }
  // A row of junctions along row v, each with a pin hanging below it: the
  // junction and then its pin in the net's node order. (Straight wires
  // without the fixture's bounds of the whole net at every wire.)
  std::vector<SheetWire*> Comb(SheetNet* net, int16_t v) {
    std::vector<SheetWire*> row;
    SheetNetNode* before = nullptr;
    for (int16_t i = 0; i < kCombTeeth; ++i) {
      Point at{v, int16_t(20 * i)};
      SheetNetNode* j = Junction(net, at);
      SheetNetNode* pin = Pin(net, Component(Point{int16_t(v + 30), at.h}, kDirUp));
      sheet_fixture::AddWire(sheet_, j, kDirDown, pin, kDirUp, at, pin->stored.position, nextWire_++);
      if (before)
        row.push_back(
            sheet_fixture::AddWire(sheet_, before, kDirRight, j, kDirLeft, before->stored.position, at, nextWire_++));
      before = j;
    }
    return row;
  }
  // One net of kCombs combs, the wires along the last one returned.
  SheetNet* CombNet(std::vector<SheetWire*>* lastRow) {
    SheetNet* net = Net("GND");
    for (int32_t c = 0; c < kCombs; ++c) *lastRow = Comb(net, int16_t(60 * c));
    GetSheetNetBounds(net);
    return net;
  }
  int32_t NodesOnSheet() const {
    int32_t n = 0;
    for (SheetNet* net = sheet_->firstNet; net; net = net->next) n += NodeCount(net);
    return n;
  }
  static inline int32_t asked_ = 0;
};

TEST_F(NetGroups, EveryWiredNodeOfALargeNetIsNumberedWithoutWrapping) {
  std::vector<SheetWire*> last;
  SheetNet* net = CombNet(&last);
  EXPECT_FALSE(GroupNetNodes(net, nullptr));
  // Each comb's nodes carry the place of its first node, 1 + 110 c.
  int32_t place = 0, wrong = 0;
  for (SheetNetNode* node = net->firstNode; node; node = node->next, ++place)
    wrong += node->group != 1 + (place / (2 * kCombTeeth)) * (2 * kCombTeeth);
  EXPECT_EQ(place, 2 * kCombTeeth * kCombs);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(net->lastNode->group, 1 + (kCombs - 1) * 2 * kCombTeeth);
  EXPECT_FALSE(IsSheetNetConnected(net, nullptr, false));
}

// Splitting a large net in pieces (as reading a sheet does) and deleting a
// wire of its last piece: every piece ends in a net of its own, every wire in
// the net of both its ends, and the sheet saves and reads back as it stands.
TEST_F(NetGroups, ALargeNetInPiecesSplitsIntoWholePiecesAndSaves) {
  struct Row {
    const char* shows;
    bool deleteWire;
    int32_t nets, asked;
  } rows[] = {{"split where it falls apart", false, kCombs, 0},
              {"a wire of the last comb deleted splits off all but the first comb", true, 2, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shows);
    asked_ = 0;
    std::vector<SheetWire*> last;
    SheetNet* net = CombNet(&last);
    if (row.deleteWire) {
      sheet_->currentWire = last[kCombTeeth / 2];
      sheet_->currentNet = net;
      DeleteWireSplittingNet(true);
    } else {
      SplitDisconnectedNet(net, false);
    }
    EXPECT_EQ(asked_, row.asked);
    EXPECT_EQ(NetCount(), row.nets);
    EXPECT_EQ(sheet_fixture::CheckSheetNets(sheet_), "");
    // The end junctions of every comb, and with a wire deleted the two it left, become bends.
    const int32_t nodes = (2 * kCombTeeth - 2) * kCombs - (row.deleteWire ? 2 : 0);
    EXPECT_EQ(NodesOnSheet(), nodes);
    if (!row.deleteWire) {
      int32_t whole = 0;
      for (SheetNet* n = sheet_->firstNet; n; n = n->next)
        whole += IsSheetNetConnected(n, nullptr, true) && NodeCount(n) == 2 * kCombTeeth - 2;
      EXPECT_EQ(whole, kCombs);
    }
    std::string bytes = sheet_fixture::WriteSheetBytes(sheet_);
    ASSERT_FALSE(bytes.empty());
    SheetRecord* back = nullptr;
    ASSERT_EQ(sheet_fixture::ReadSheetBytes(bytes, &back), noErr);
    int32_t netsBack = 0, nodesBack = 0;
    for (SheetNet* n = back->firstNet; n; n = n->next, ++netsBack)
      for (SheetNetNode* node = n->firstNode; node; node = node->next) ++nodesBack;
    EXPECT_EQ(netsBack, row.nets);
    EXPECT_EQ(nodesBack, nodes);
    DisposeSheetRecord(back);
    // A fresh sheet for the next row: component ids and wire numbers are 16-bit.
    DisposeSheetRecord(sheet_);
    WiringSheet::SetUp();
    nextComponent_ = nextWire_ = 1;
  }
}

// A bar of junctions whose every junction has a tap down to a pin, the bar's
// wires deleted (as a copy that keeps the parts and not the bar prunes it):
// the net falls apart into a piece a tap, and splitting it off piece by piece
// groups and normalises each node a number of times that does not grow with
// the taps, each tap ending in a net of its own, in order.
TEST_F(NetGroups, SplittingABarsTapsWalksEachNodeANumberOfTimesThatDoesNotGrowWithTheTaps) {
  const int32_t taps[2] = {40, 160};
  uint64_t work[2] = {};
  for (int32_t size : {0, 1}) {
    TearDown();
    SetUp();
    SheetNet* net = Net("GND");
    std::vector<SheetWire*> bar;
    SheetNetNode* before = nullptr;
    for (int16_t i = 0; i < taps[size]; ++i) {
      Point at{100, int16_t(20 * i)};
      SheetNetNode* j = Junction(net, at);
      SheetNetNode* pin = Pin(net, Component(Point{130, at.h}, kDirUp));
      sheet_fixture::AddWire(sheet_, j, kDirDown, pin, kDirUp, at, pin->stored.position, nextWire_++);
      if (before)
        bar.push_back(
            sheet_fixture::AddWire(sheet_, before, kDirRight, j, kDirLeft, before->stored.position, at, nextWire_++));
      before = j;
    }
    for (SheetWire* w : bar) DeleteSheetWire(w, true);
    GetSheetNetBounds(net);
    const uint64_t start = NodesNormalized() + NetNodesGrouped();
    SplitDisconnectedNet(net, false);
    work[size] = NodesNormalized() + NetNodesGrouped() - start;
    EXPECT_EQ(sheet_fixture::CheckSheetNets(sheet_), "");
    ASSERT_EQ(NetCount(), taps[size]);
    // The list runs from the last piece split off to the net that kept the
    // first tap and its name; each piece took the next automatic name.
    int32_t k = taps[size] - 1;
    for (SheetNet* n = sheet_->firstNet; n; n = n->next, --k) {
      ASSERT_EQ(NodeCount(n), 1) << k;
      EXPECT_TRUE(IsPinNode(n->firstNode)) << k;
      EXPECT_EQ(n->firstNode->stored.position.h, 20 * k);
      EXPECT_EQ(WireCount(n), 1) << k;
      EXPECT_EQ(Name(n), k == 0 ? "GND" : "N" + std::to_string(k)) << k;
    }
  }
  // The work per tap the same at four times the taps, give or take the ends
  // of the bar (a walk of the rest per piece would make it four times as much).
  EXPECT_GT(work[0], 0u);
  EXPECT_LT(double(work[1]) / taps[1], 1.1 * double(work[0]) / taps[0]) << work[0] << " " << work[1];
}

// Random nets below the 16-bit limit: the same groups, the same answer and
// the same node order as the grouping first written.
TEST_F(NetGroups, RandomNetsGroupAsBefore) {
  std::mt19937 random(88);
  auto below = [&](int32_t n) { return int32_t(random() % uint32_t(n)); };
  SheetComponent* part = Component(Point{0, 0}, kDirRight);
  int32_t cases = 0, differ = 0, disconnected = 0;
  for (int32_t round = 0; round < 3000; ++round) {
    const int32_t size = round < 2990 ? 1 + below(round < 2000 ? 40 : 400) : 20000 + below(12000);
    SheetNet* net = Net("R");
    if (below(3) == 0) net->stored.flags[0] |= kNetBusMember;
    std::vector<SheetNetNode*> nodes;
    for (int32_t i = 0; i < size; ++i)
      nodes.push_back(sheet_fixture::AddNode(net, Point{int16_t(below(2000)), int16_t(below(2000))},
                                             below(3) == 0 ? part : nullptr));
    std::vector<SheetWire*> wires;
    int16_t number = 1;
    auto freeSlot = [](SheetNetNode* node) -> uint8_t {
      for (uint8_t k = 0; k < (IsPinNode(node) ? 1 : kJunctionSlots); ++k)
        if (!node->wireSlots[k]) return uint8_t(k + 1);
      return 0;
    };
    const int32_t tries = size * (1 + below(2)) - below(size / 2 + 1);
    for (int32_t t = 0; t < tries && number < 32000; ++t) {
      SheetNetNode* a = nodes[size_t(below(size))];
      SheetNetNode* b = below(8) == 0 ? nullptr : nodes[size_t(below(size))];
      if (a == b) continue;
      uint8_t sa = freeSlot(a), sb = b ? freeSlot(b) : 0;
      if (!sa || (b && !sb)) continue;
      SheetWire* w = sheet_fixture::AddWire(sheet_, a, sa, b, sb, a->stored.position,
                                            b ? b->stored.position : a->stored.position, number++);
      const uint8_t flags[] = {0, 0, 0, 0, 0, 0, 0, kWireBusEnd, kWireBridge, kWireNetSymbolEnd};
      w->flags[0] |= flags[below(10)];
      wires.push_back(w);
    }
    const SheetWire* leftOut = wires.empty() || below(2) ? nullptr : wires[size_t(below(int32_t(wires.size())))];
    const bool plainOnly = below(4) == 0;
    std::vector<SheetNetNode*> order;
    for (SheetNetNode* node = net->firstNode; node; node = node->next) order.push_back(node);

    bool before = FormerIsSheetNetConnected(net, leftOut, plainOnly);
    std::vector<std::pair<SheetNetNode*, int32_t>> formerGroups;
    for (SheetNetNode* node = net->firstNode; node; node = node->next)
      formerGroups.emplace_back(node, node->stored.nodeIndex);
    // The list as it was, for the present grouping.
    for (size_t i = 0; i < order.size(); ++i) order[i]->next = i + 1 < order.size() ? order[i + 1] : nullptr;
    net->firstNode = order.front();
    net->lastNode = order.back();

    bool now = IsSheetNetConnected(net, leftOut, plainOnly);
    std::vector<std::pair<SheetNetNode*, int32_t>> groups;
    for (SheetNetNode* node = net->firstNode; node; node = node->next) groups.emplace_back(node, node->group);
    ++cases;
    disconnected += !now;
    differ += now != before || groups != formerGroups;
    EXPECT_EQ(now, before) << "round " << round;
    EXPECT_EQ(groups, formerGroups) << "round " << round;
    RemoveSheetNet(net, false, false);
    if (differ > 3) break;
  }
  EXPECT_EQ(cases, 3000);
  EXPECT_EQ(differ, 0);
  // Both answers are met often.
  EXPECT_GT(disconnected, 300);
  EXPECT_LT(disconnected, 2900);
}

}  // namespace
}  // namespace wiring_test
