// A new wire settled into its nodes and merged with the wires it runs along,
// and the connection tool joining two crossing wires.
#include <gtest/gtest.h>

#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/wiring/NetTidy.h"
#include "schematic/database/wiring/WireConnect.h"
#include "schematic/database/wiring/WireShapes.h"
#include "tests/schematic/database/wiring/WiringFixture.h"
#include "tests/schematic/support/SheetNetChecks.h"

namespace wiring_test {
namespace {

// Checks JoinCollinearWires, which settles a new wire against those already at its node, and
// JoinWireEndAtPoint. The first four tests build the same junction through JunctionWithWire, which
// sets net_ and existing_ and so has to run before Alive or any use of those fields. NewWireFrom
// then adds the wire under test, and the tests compare the junction's slots, the net's wire count
// and the sheet checks after the join. The last test builds two nets of its own and leaves both
// fields null.
class WireSettling : public WiringSheet {
 protected:
  // A junction at (0, 0) held by pins to its left and below, and an existing
  // wire leaving it to the right through the given corners to an open end.
  SheetNetNode* JunctionWithWire(std::initializer_list<Point> corners, Point end) {
    // The left, down and right slots get filled here, so up is the one slot left for NewWireFrom,
    // whichever way the new wire really runs.
    net_ = Net("A");
    SheetNetNode* j = Junction(net_, Point{0, 0});
    SheetNetNode* left = Pin(net_, Component(Point{0, -40}, kDirRight));
    SheetNetNode* below = Pin(net_, Component(Point{40, 0}, kDirUp));
    Wire(left, kDirRight, j, kDirLeft, Point{0, -40}, Point{0, 0});
    Wire(j, kDirDown, below, kDirUp, Point{0, 0}, Point{40, 0});
    existing_ = Wire(j, kDirRight, nullptr, 0, Point{0, 0}, end, corners);
    return j;
  }
  // A new open wire from j, put into its free slot 2 (up) as the tools leave it.
  SheetWire* NewWireFrom(SheetNetNode* j, Point end, std::initializer_list<Point> corners = {}) {
    return Wire(j, kDirUp, nullptr, 0, j->stored.position, end, corners);
  }
  bool Alive(const SheetWire* wire) {
    // Compares addresses without reading through the pointer, so it can be asked about a wire that
    // the join has removed. A wire counts as alive while some node of net_ holds it in a slot.
    for (SheetNetNode* node = net_->firstNode; node; node = node->next)
      for (SheetWire* w : node->wireSlots)
        if (w == wire) return true;
    return false;
  }
  SheetNet* net_ = nullptr;
  SheetWire* existing_ = nullptr;
};

TEST_F(WireSettling, ANewWireBeyondAnOpenWiresEndReplacesIt) {
  SheetNetNode* j = JunctionWithWire({}, Point{0, 30});
  // Sits in the up slot but runs right, covering the existing wire's 0 to 30 and going on to 60.
  SheetWire* fresh = NewWireFrom(j, Point{0, 60});
  EXPECT_TRUE(JoinCollinearWires(fresh));
  EXPECT_FALSE(Alive(existing_));
  // The survivor takes over the slot that matches its direction, and the up slot is freed.
  EXPECT_EQ(j->wireSlots[kDirRight - 1], fresh);
  EXPECT_EQ(j->wireSlots[kDirUp - 1], nullptr);
  EXPECT_EQ(WireCount(net_), 3);
  NormalizeSheetNet(&net_, false);
  EXPECT_EQ(sheet_fixture::CheckNormalForm(sheet_), "");
}

TEST_F(WireSettling, ANewWireLyingOnAnotherGoes) {
  SheetNetNode* j = JunctionWithWire({}, Point{0, 30});
  // Ends at 20, inside the existing wire's 0 to 30, so it adds nothing. The pointer is not used
  // again after the join.
  SheetWire* fresh = NewWireFrom(j, Point{0, 20});
  EXPECT_TRUE(JoinCollinearWires(fresh));
  EXPECT_TRUE(Alive(existing_));
  EXPECT_EQ(j->wireSlots[kDirRight - 1], existing_);
  EXPECT_EQ(WireCount(net_), 3);
  EXPECT_EQ(sheet_fixture::CheckNormalForm(sheet_), "");
}

TEST_F(WireSettling, ASharedStretchIsCutBackToWhereTheWiresPart) {
  SheetNetNode* j = JunctionWithWire({Point{0, 30}}, Point{30, 30});
  // Both wires run from 0 to 30 along the row. There the existing one turns down while this one
  // goes on to 50.
  SheetWire* fresh = NewWireFrom(j, Point{0, 50});
  EXPECT_TRUE(JoinCollinearWires(fresh));
  ASSERT_NE(fresh->startNode, nullptr);
  EXPECT_NE(fresh->startNode, j);
  EXPECT_EQ(fresh->start.h, 30);
  EXPECT_EQ(fresh->startNode->stored.wireCount, 3);
  EXPECT_EQ(fresh->startNode->wireSlots[kDirRight - 1], fresh);
  // Two pin wires, the shared stretch, the rest of the existing wire and the shortened new one: 2
  // + 1 + 1 + 1 = 5.
  EXPECT_EQ(WireCount(net_), 5);
  NormalizeSheetNet(&net_, false);
  EXPECT_EQ(sheet_fixture::CheckNormalForm(sheet_), "");
}

TEST_F(WireSettling, AWireStaysInItsSlotWhereNothingRunsAlong) {
  SheetNetNode* j = JunctionWithWire({}, Point{0, 30});
  // Runs up, as its slot says, while the existing wire runs right: no common stretch, so the join
  // reports false.
  SheetWire* fresh = NewWireFrom(j, Point{-40, 0});
  EXPECT_FALSE(JoinCollinearWires(fresh));
  EXPECT_EQ(j->wireSlots[kDirUp - 1], fresh);
  EXPECT_EQ(sheet_fixture::CheckSheetNets(sheet_), "");
}

TEST_F(WireSettling, TheConnectionToolJoinsTwoCrossingWires) {
  SheetNet* across = Net("ACROSS");
  SheetNet* down = Net("DOWN");
  SheetNetNode* p1 = Pin(across, Component(Point{0, 0}, kDirRight));
  SheetNetNode* p2 = Pin(across, Component(Point{0, 60}, kDirLeft));
  SheetNetNode* p3 = Pin(down, Component(Point{-30, 30}, kDirDown));
  SheetNetNode* p4 = Pin(down, Component(Point{30, 30}, kDirUp));
  Wire(p1, kDirRight, p2, kDirLeft, Point{0, 0}, Point{0, 60});
  Wire(p3, kDirDown, p4, kDirUp, Point{-30, 30}, Point{30, 30});
  JoinWireEndAtPoint(Point{2, 2});  // within 4 points of a node: nothing
  EXPECT_EQ(NetCount(), 2);
  EXPECT_EQ(sheet_fixture::CheckNormalForm(sheet_), "");
  // One point off the crossing at (0, 30) in both coordinates; the junction must still land
  // exactly on it.
  JoinWireEndAtPoint(Point{1, 31});
  ASSERT_EQ(NetCount(), 1);
  SheetNet* net = sheet_->firstNet;
  // Each of the two wires is split in two at the junction.
  EXPECT_EQ(WireCount(net), 4);
  SheetNetNode* junction = nullptr;
  for (SheetNetNode* node = net->firstNode; node; node = node->next)
    if (!IsPinNode(node)) junction = node;
  ASSERT_NE(junction, nullptr);
  EXPECT_EQ(junction->stored.position.v, 0);
  EXPECT_EQ(junction->stored.position.h, 30);
  EXPECT_EQ(junction->stored.wireCount, 4);
  for (int16_t d = 1; d <= 4; ++d) {
    ASSERT_NE(junction->wireSlots[d - 1], nullptr) << d;
    SheetWire* w = junction->wireSlots[d - 1];
    bool fromHere = w->startNode == junction;
    // Segments count from 1, so a wire with n corners has n + 1. One that ends here is read from
    // its last segment, reversed, to get the direction leaving the junction, which must equal the
    // slot number.
    EXPECT_EQ(SheetWireSegmentDirection(w, fromHere ? 1 : w->vertexCount + 1, !fromHere), d);
  }
  EXPECT_EQ(sheet_fixture::CheckNormalForm(sheet_), "");
}

}  // namespace
}  // namespace wiring_test
