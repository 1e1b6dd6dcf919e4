// Splitting, joining and simplifying single wires on small sheets, with the
// sheet's nets checked after every operation.
#include <gtest/gtest.h>

#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/wiring/NetTidy.h"
#include "schematic/database/wiring/WireShapes.h"
#include "tests/schematic/database/wiring/WiringFixture.h"
#include "tests/schematic/support/SheetNetChecks.h"

namespace wiring_test {
namespace {

using WireShapes = WiringSheet;

bool Same(Point a, Point b) { return a.v == b.v && a.h == b.h; }

// The wire runs right to (0,30), down to (30,30), right to (30,60) and down to its end at (60,60).
// The point (15,30) lies on the second stretch, so the old wire keeps the corner (0,30) and the
// new one takes (30,30) and (30,60).
TEST_F(WireShapes, SplittingInTheSecondSegmentSharesTheCornersAndSlotsByDirection) {
  SheetNet* net = Net("A");
  SheetNetNode* p = Pin(net, Component(Point{0, 0}, kDirRight));
  SheetNetNode* q = Pin(net, Component(Point{60, 60}, kDirUp));
  SheetWire* wire =
      Wire(p, kDirRight, q, kDirUp, Point{0, 0}, Point{60, 60}, {Point{0, 30}, Point{30, 30}, Point{30, 60}});
  SheetNetNode* node = SplitSheetWire(wire, Point{15, 30});
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->stored.wireCount, 2);
  EXPECT_EQ(wire->vertexCount, 1);
  // Directions count from 1 and slots from 0, so a junction's slot is its direction less one. The
  // split stretch runs vertically, which puts the far half in the down slot and the near half in
  // the up slot.
  SheetWire* second = node->wireSlots[kDirDown - 1];
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(node->wireSlots[kDirUp - 1], wire);  // back along the split segment
  EXPECT_EQ(second->vertexCount, 2);
  EXPECT_EQ(second->endNode, q);
  // A pin node holds its wire in slot 0 whatever direction the wire leaves in; this one was
  // attached with kDirUp.
  EXPECT_EQ(q->wireSlots[0], second);
  EXPECT_EQ(wire->number, 1);
  EXPECT_EQ(second->number, 2);
  EXPECT_EQ(sheet_fixture::CheckSheetNets(sheet_), "");
  // Tidying puts the wire back together.
  NormalizeSheetNet(&net, false);
  EXPECT_EQ(WireCount(net), 1);
  EXPECT_EQ(sheet_fixture::CheckNormalForm(sheet_), "");
}

// Splitting exactly at an open end leaves nothing beyond the point, so no second wire appears: the
// new node simply becomes the end node of the existing wire. For a bridge the call returns null
// and the net must still pass its check.
TEST_F(WireShapes, OpenEndsSplitIntoANodeExceptABridgeEnd) {
  struct Row {
    const char* shows;
    bool bridge;
    bool splits;
  } rows[] = {{"an ordinary open end takes a node of one wire", false, true},
              {"the open end of a bridge stays", true, false}};
  for (const Row& row : rows) {
    SheetNet* net = Net();
    // The component counter spaces the rows apart: the first pin stands at v 100, the second at v
    // 200, both on the one sheet the loop shares.
    SheetNetNode* p = Pin(net, Component(Point{int16_t(100 * nextComponent_), 0}, kDirRight));
    Point start = p->stored.position;
    SheetWire* wire = row.bridge ? Bridge(p, kDirRight) : Wire(p, kDirRight, nullptr, 0, start, Point{start.v, 40});
    SheetNetNode* node = SplitSheetWire(wire, wire->end);
    EXPECT_EQ(node != nullptr, row.splits) << row.shows;
    if (node) {
      EXPECT_EQ(node->stored.wireCount, 1) << row.shows;
      EXPECT_EQ(wire->endNode, node) << row.shows;
      EXPECT_EQ(WireCount(net), 1) << row.shows;
    }
    EXPECT_EQ(sheet_fixture::CheckSheetNets(sheet_), "") << row.shows;
  }
}

// The original pointer stays with the piece at the pin, while the piece reaching the open end is a
// new record. Bridge flag, arrow flag, number and label must all move to that outer piece, and the
// inner one is left an ordinary wire without a label.
TEST_F(WireShapes, ASplitBridgeKeepsItsFlagAndLabelAtTheOpenEnd) {
  SheetNet* net = Net("CLK");
  SheetNetNode* p = Pin(net, Component(Point{0, 0}, kDirRight));
  SheetWire* bridge = Bridge(p, kDirRight, true);
  // Read before the split, because afterwards the number belongs to the outer piece and no longer
  // to this record.
  int16_t number = bridge->number;
  SheetNetNode* node = SplitSheetWire(bridge, Point{0, 14});
  ASSERT_NE(node, nullptr);
  SheetWire* outer = node->wireSlots[kDirRight - 1];
  ASSERT_NE(outer, nullptr);
  EXPECT_TRUE(outer->flags[0] & kWireBridge);
  EXPECT_TRUE(outer->flags[1] & kWireArrowBridge);
  EXPECT_EQ(outer->number, number);
  EXPECT_EQ(LabelOf(outer), "CLK");
  EXPECT_FALSE(bridge->flags[0] & kWireBridge);
  EXPECT_FALSE(bridge->flags[1] & kWireArrowBridge);
  EXPECT_EQ(LabelOf(bridge), "(none)");
  EXPECT_EQ(sheet_fixture::CheckSheetNets(sheet_), "");
}

// The first wire's corners (10,0) and (20,0) lie on the line from (0,0) to (30,0), so both go and
// the vertex handle goes with them. The second wire's only corner coincides with its start, yet
// the bus-end flag keeps it, and the false result says that nothing changed.
TEST_F(WireShapes, CollinearCornersGoButABusEntryCornerStays) {
  SheetNet* net = Net("A");
  SheetNetNode* p = Pin(net, Component(Point{0, 0}, kDirDown));
  SheetWire* straight = Wire(p, kDirDown, nullptr, 0, Point{0, 0}, Point{30, 0}, {Point{10, 0}, Point{20, 0}});
  Rect changed;
  EXPECT_TRUE(SimplifySheetWire(straight, &changed));
  EXPECT_EQ(straight->vertexCount, 0);
  EXPECT_EQ(straight->vertices, Handle(0));

  SheetNetNode* q = Pin(net, Component(Point{0, 100}, kDirDown));
  SheetWire* busEnd = Wire(q, kDirDown, nullptr, 0, Point{0, 100}, Point{20, 120}, {Point{0, 100}});
  busEnd->flags[0] |= kWireBusEnd;
  EXPECT_FALSE(SimplifySheetWire(busEnd, &changed));
  ASSERT_EQ(busEnd->vertexCount, 1);
  EXPECT_TRUE(Same(WireVertices(busEnd)[0], Point{0, 100}));
}

// Joining the two wires at j would give one wire that starts and ends on x. Instead both are
// detached from j and stay on x, so the count remains three with the wire from the pin.
TEST_F(WireShapes, TwoWiresBetweenTheSameNodesAreLeftOpenNotJoined) {
  SheetNet* net = Net("A");
  SheetNetNode* p = Pin(net, Component(Point{0, -40}, kDirRight));
  SheetNetNode* x = Junction(net, Point{0, 0});
  SheetNetNode* j = Junction(net, Point{0, 30});
  Wire(p, kDirRight, x, kDirLeft, Point{0, -40}, Point{0, 0});
  SheetWire* straight = Wire(x, kDirRight, j, kDirLeft, Point{0, 0}, Point{0, 30});
  SheetWire* around = Wire(x, kDirDown, j, kDirDown, Point{0, 0}, Point{0, 30}, {Point{20, 0}, Point{20, 30}});
  Rect changed = kEmptySheetRect;
  SheetNetNode* before = x;
  EXPECT_TRUE(TidyNetNode(net, j, before, &changed));
  EXPECT_EQ(WireCount(net), 3);
  // Both still hang from x with their other ends open where the junction
  // stood; one of them pulled back 9 points along its own line.
  Point open[2];
  int32_t i = 0;
  for (SheetWire* w : {straight, around}) {
    // Exactly one end may be on x; the next check makes sure that the other has no node at all.
    // Either end may be the attached one, so the open point is picked by whichever node pointer is
    // null.
    ASSERT_TRUE((w->startNode == x) != (w->endNode == x));
    ASSERT_TRUE(w->startNode == nullptr || w->endNode == nullptr);
    open[i++] = w->startNode ? w->end : w->start;
  }
  // Either wire may be the one pulled back. The straight one arrives along h, so its end goes from
  // (0,30) to (0,21); the other arrives from (20,30) along v, so its end goes from (0,30) to
  // (9,30).
  bool straightPulled = Same(open[0], Point{0, 21}) && Same(open[1], Point{0, 30});
  bool aroundPulled = Same(open[0], Point{0, 30}) && Same(open[1], Point{9, 30});
  EXPECT_TRUE(straightPulled || aroundPulled);
  EXPECT_EQ(sheet_fixture::CheckSheetNets(sheet_), "");
}

// The bridge's length is not added to the 40 points of wire before it. The result starts at the
// pin and is again just kBridgeLength long, ending at (0, kBridgeLength).
TEST_F(WireShapes, ABridgeJoinedWithAWireBecomesAFreshStubAtTheFarNode) {
  SheetNet* net = Net("CLK");
  SheetNetNode* p = Pin(net, Component(Point{0, 0}, kDirRight));
  SheetNetNode* j = Junction(net, Point{0, 40});
  Wire(p, kDirRight, j, kDirLeft, Point{0, 0}, Point{0, 40});
  Bridge(j, kDirRight);
  // The net is passed by address, so the call can change the pointer; it is checked for null
  // before anything is read through it.
  NormalizeSheetNet(&net, false);
  ASSERT_NE(net, nullptr);
  ASSERT_EQ(WireCount(net), 1);
  // Looked up from the pin's slot, so that the test does not depend on the record of either joined
  // wire surviving.
  SheetWire* stub = p->wireSlots[0];
  ASSERT_NE(stub, nullptr);
  EXPECT_TRUE(stub->flags[0] & kWireBridge);
  EXPECT_TRUE(Same(stub->start, Point{0, 0}));
  EXPECT_TRUE(Same(stub->end, Point{0, kBridgeLength}));
  EXPECT_EQ(LabelOf(stub), "CLK");
  EXPECT_EQ(sheet_fixture::CheckNormalForm(sheet_), "");
}

// Start and end coincide, so the wire itself gives no direction and the slot must supply it.
// InvalSheetWire, called here for that effect, moves the open end: up is negative v and left is
// negative h, as the four rows show.
TEST_F(WireShapes, AZeroLengthOpenWireGrowsNinePointsAlongItsSlot) {
  struct Row {
    // Wider than the uint8_t that Wire takes, because a stream would print that type as a
    // character instead of a number in the failure message.
    int16_t slot;
    Point end;
  } rows[] = {{kDirRight, {0, 9}}, {kDirUp, {-9, 0}}, {kDirLeft, {0, -9}}, {kDirDown, {9, 0}}};
  for (const Row& row : rows) {
    SheetNet* net = Net();
    SheetNetNode* j = Junction(net, Point{0, 0});
    SheetWire* wire = Wire(j, uint8_t(row.slot), nullptr, 0, Point{0, 0}, Point{0, 0});
    InvalSheetWire(wire);
    EXPECT_TRUE(Same(wire->end, row.end)) << row.slot;
  }
}

}  // namespace
}  // namespace wiring_test
