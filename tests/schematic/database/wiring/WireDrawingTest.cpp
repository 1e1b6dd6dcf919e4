// Drawing wires click by click through the sheet's wire-in-progress fields:
// the corners of a stretch, new nets from pins, nets joined at the ends, a
// click back on the start, and wires entering a bus with a name sequence.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/core/Strings.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/routing/WireRouter.h"
#include "schematic/database/wiring/NetTidy.h"
#include "schematic/database/wiring/WireConnect.h"
#include "tests/schematic/database/wiring/WiringFixture.h"
#include "tests/schematic/support/SheetNetChecks.h"

namespace wiring_test {
namespace {

class WireDrawing : public WiringSheet {
 protected:
  void TearDown() override {
    gSchematicDatabaseHooks.runBusMembersDialog = nullptr;
    WiringSheet::TearDown();
  }
  // One click of a wire tool: from the start (a node, else a pin) to the end
  // (a node, a pin, or open; a bus when one is given).
  bool Click(SheetNetNode* fromNode, SheetComponent* fromPin, Point from, SheetNetNode* toNode, SheetComponent* toPin,
             Point to, int16_t startDirection = 0) {
    sheet_->wireStartPoint = from;
    sheet_->wireStartNode = fromNode;
    sheet_->wireStartComponent = fromPin;
    sheet_->wireEndPoint = to;
    sheet_->wireEndNode = toNode;
    sheet_->wireEndComponent = toPin;
    sheet_->wireStartDirection = startDirection;
    sheet_->wireEndDirection = 0;
    return FinishWireConnection(true);
  }
  // The editor ends the wire: its net tidied, the fields cleared.
  void EndWire() {
    SheetNet* net = sheet_->currentNet;
    NormalizeSheetNet(&net, false);
    sheet_->currentNet = nullptr;
    sheet_->currentWire = nullptr;
    sheet_->currentBus = 0;
    sheet_->currentSegment = 0;
    sheet_->wireStartNode = sheet_->wireEndNode = nullptr;
    sheet_->wireStartComponent = sheet_->wireEndComponent = nullptr;
  }
  static std::vector<Point> Path(Point a, Point b, int16_t ds, int16_t de) {
    Point out[kMaxWirePathPoints];
    int16_t n = 0;
    MakeWirePath(out, &n, a, b, ds, de);
    return std::vector<Point>(out, out + n);
  }
};

std::string Text(const std::vector<Point>& points) {
  std::string s;
  for (Point p : points) s += "(" + std::to_string(p.v) + "," + std::to_string(p.h) + ")";
  return s;
}

TEST_F(WireDrawing, StraightWireToolsMakeAtMostOneCornerAndTheOthersRoute) {
  struct Row {
    const char* shows;
    int16_t tool;
    uint8_t corner;
    Point a, b;
    std::vector<Point> path;
  } rows[] = {
      {"one row", 11, 0, {10, 10}, {10, 50}, {{10, 10}, {10, 50}}},
      {"one column", 11, 1, {10, 10}, {60, 10}, {{10, 10}, {60, 10}}},
      {"leaving horizontally", 11, 0, {10, 10}, {40, 50}, {{10, 10}, {10, 50}, {40, 50}}},
      {"leaving vertically", 13, 1, {10, 10}, {40, 50}, {{10, 10}, {40, 10}, {40, 50}}},
      {"a net symbol's wire", 31, 0, {0, 0}, {-20, 30}, {{0, 0}, {0, 30}, {-20, 30}}},
  };
  for (const Row& row : rows) {
    sheet_->currentTool = row.tool;
    gWireCornerChoice = row.corner;
    EXPECT_EQ(Text(Path(row.a, row.b, 1, 3)), Text(row.path)) << row.shows;
  }
  gBusEntryCorner = Point{90, 40};
  EXPECT_EQ(Text(Path(Point{10, 10}, Point{100, 50}, 1, -1)), "(10,10)(90,40)(100,50)");
  sheet_->currentTool = 10;
  Point routed[kRoutePathPoints];
  int16_t n = 0;
  RouteWire(routed, &n, Point{10, 10}, 1, Point{40, 50}, 3);
  EXPECT_EQ(Text(Path(Point{10, 10}, Point{40, 50}, 1, 3)), Text(std::vector<Point>(routed, routed + n)));
}

TEST_F(WireDrawing, AWireBetweenTwoFreePinsMakesANetAndJoinsAnother) {
  sheet_->currentTool = 11;
  SheetComponent* a = Component(Point{0, 0}, kDirRight);
  SheetComponent* b = Component(Point{40, 60}, kDirLeft);
  ASSERT_TRUE(Click(nullptr, a, Point{0, 0}, nullptr, b, Point{40, 60}, kDirRight));
  SheetWire* wire = sheet_->currentWire;
  ASSERT_NE(wire, nullptr);
  EXPECT_EQ(wire->vertexCount, 1);
  EXPECT_EQ(Text({WireVertices(wire)[0]}), "(0,60)");
  EndWire();
  ASSERT_EQ(NetCount(), 1);
  SheetNet* first = sheet_->firstNet;
  EXPECT_EQ(NodeCount(first), 2);
  EXPECT_EQ(sheet_fixture::CheckNormalForm(sheet_), "");
  // A second net between two more pins.
  SheetComponent* c = Component(Point{100, 0}, kDirRight);
  SheetComponent* d = Component(Point{100, 60}, kDirLeft);
  ASSERT_TRUE(Click(nullptr, c, Point{100, 0}, nullptr, d, Point{100, 60}, kDirRight));
  EndWire();
  ASSERT_EQ(NetCount(), 2);
  // A full pin node takes no second wire.
  EXPECT_FALSE(Click(first->firstNode, nullptr, Point{0, 0}, nullptr, nullptr, Point{-30, 0}));
  EndWire();
  EXPECT_EQ(sheet_fixture::CheckNormalForm(sheet_), "");
  // A wire from a point of the first net's wire to a point of the second's
  // splits both and joins the nets into one, named automatically.
  Point from{0, 30}, to{100, 30};
  WireTarget start, end;
  FindWireTargetAtPoint(&from, &start, true);
  FindWireTargetAtPoint(&to, &end, true);
  ASSERT_NE(start.node, nullptr);
  ASSERT_NE(end.node, nullptr);
  EXPECT_TRUE(Click(start.node, nullptr, from, end.node, nullptr, to));
  EndWire();
  ASSERT_EQ(NetCount(), 1);
  EXPECT_EQ(Name(sheet_->firstNet), "N1");
  EXPECT_EQ(NodeCount(sheet_->firstNet), 6);
  EXPECT_EQ(WireCount(sheet_->firstNet), 5);
  EXPECT_EQ(sheet_fixture::CheckNormalForm(sheet_), "");
}

// Where a wire end lands on what is wired already: a pin that holds a wire
// gives a junction on its point (tied to the pin by a wire of no length; the
// pin's wire leaves from the junction), which a wire ends on and which the
// tidying undoes when nothing more came of it; a short wire between two full
// pins whose grid point is one of its ends is split where it was clicked; a
// junction of four wires has no room, and says so.
TEST_F(WireDrawing, WireEndsFindRoomAtWiredPinsShortWiresAndNotAtFullJunctions) {
  SheetComponent* a = Component(Point{0, 0}, kDirRight);
  SheetComponent* b = Component(Point{0, 9}, kDirRight);
  SheetNet* net = Net("PAIR");
  SheetNetNode* pa = Pin(net, a);
  SheetNetNode* pb = Pin(net, b);
  SheetWire* shortWire = Wire(pa, 1, pb, 3, Point{0, 0}, Point{0, 9});
  // The grid (9) puts a click 4 points along the wire on its start. At 200 %
  // the click lies 8 pixels from the pin, beyond the few pixels that would
  // end the wire on it.
  sheet_->viewScale = 200;
  gSchematicDatabaseHooks.snapSheetPoint = [](Point* p) {
    p->v = int16_t((p->v + 4) / 9 * 9);
    p->h = int16_t((p->h + 4) / 9 * 9);
  };
  Point along{0, 4};
  WireTarget onWire;
  EXPECT_EQ(FindWireTargetAtPoint(&along, &onWire, false), 0);
  ASSERT_NE(onWire.node, nullptr);
  EXPECT_FALSE(IsPinNode(onWire.node));
  EXPECT_EQ(Text({along}), "(0,4)");
  EXPECT_EQ(onWire.node->stored.wireCount, 2);
  NormalizeSheetNet(&net, false);
  EXPECT_EQ(WireCount(net), 1);
  gSchematicDatabaseHooks.snapSheetPoint = nullptr;
  sheet_->viewScale = 100;

  // The pin a, its one wire taken: the end lands on a junction on it.
  Point atPin{1, 1};
  WireTarget onPin;
  EXPECT_EQ(FindWireTargetAtPoint(&atPin, &onPin, false), 0);
  ASSERT_NE(onPin.node, nullptr);
  EXPECT_FALSE(onPin.noRoom);
  EXPECT_EQ(Text({atPin}), "(0,0)");
  EXPECT_EQ(onPin.node->stored.slotCount, 4);
  EXPECT_EQ(onPin.node->stored.wireCount, 2);
  SheetWire* tie = pa->wireSlots[0];
  ASSERT_NE(tie, nullptr);
  EXPECT_NE(tie, shortWire);
  EXPECT_EQ(tie->endNode, onPin.node);
  EXPECT_EQ(shortWire->startNode == onPin.node || shortWire->endNode == onPin.node, true);
  // Asked again, the same junction (it has room).
  Point again{0, 0};
  WireTarget second;
  FindWireTargetAtPoint(&again, &second, false);
  EXPECT_EQ(second.node, onPin.node);
  // A wire from another pin ends on it and joins the net.
  SheetComponent* c = Component(Point{40, 0}, kDirRight);
  ASSERT_TRUE(Click(nullptr, c, Point{40, 0}, onPin.node, nullptr, atPin));
  EndWire();
  ASSERT_EQ(NetCount(), 1);
  EXPECT_EQ(sheet_fixture::CheckNormalForm(sheet_), "");
  int32_t pins = 0;
  for (SheetNetNode* node = sheet_->firstNet->firstNode; node; node = node->next) pins += IsPinNode(node) ? 1 : 0;
  EXPECT_EQ(pins, 3);

  // A junction left with the pin's wire and the tie goes again when tidied.
  SheetComponent* d = Component(Point{100, 0}, kDirRight);
  SheetComponent* e = Component(Point{100, 60}, kDirLeft);
  SheetNet* lone = Net("LONE");
  SheetNetNode* pd = Pin(lone, d);
  Wire(pd, 1, Pin(lone, e), 3, Point{100, 0}, Point{100, 60});
  Point onD{100, 0};
  WireTarget unused;
  FindWireTargetAtPoint(&onD, &unused, false);
  ASSERT_NE(unused.node, nullptr);
  NormalizeSheetNet(&lone, false);
  EXPECT_EQ(NodeCount(lone), 2);
  EXPECT_EQ(WireCount(lone), 1);
  EXPECT_EQ(sheet_fixture::CheckNormalForm(sheet_), "");

  // Four wires fill a junction: no room there.
  SheetNet* full = Net("FULL");
  SheetNetNode* middle = Junction(full, Point{200, 200});
  const Point ends[] = {{200, 240}, {160, 200}, {200, 160}, {240, 200}};
  for (uint8_t k = 1; k <= 4; ++k)
    Wire(middle, k, Junction(full, ends[k - 1]), uint8_t(OppositeDirection(k)), Point{200, 200}, ends[k - 1]);
  Point atFull{201, 200};
  WireTarget none;
  FindWireTargetAtPoint(&atFull, &none, false);
  EXPECT_EQ(none.node, nullptr);
  EXPECT_EQ(none.component, nullptr);
  EXPECT_TRUE(none.noRoom);
}

TEST_F(WireDrawing, AClickOnTheStartOfTheWireBeingDrawnDeletesIt) {
  sheet_->currentTool = 11;
  SheetComponent* a = Component(Point{0, 0}, kDirRight);
  ASSERT_TRUE(Click(nullptr, a, Point{0, 0}, nullptr, nullptr, Point{0, 40}, kDirRight));
  ASSERT_TRUE(Click(nullptr, nullptr, Point{0, 40}, nullptr, nullptr, Point{30, 40}));
  SheetWire* wire = sheet_->currentWire;
  ASSERT_NE(wire, nullptr);
  EXPECT_EQ(wire->vertexCount, 1);
  EXPECT_TRUE(Click(nullptr, nullptr, Point{30, 40}, nullptr, nullptr, Point{0, 0}));
  EXPECT_EQ(sheet_->currentWire, nullptr);
  EndWire();
  EXPECT_EQ(NetCount(), 0);
  EXPECT_EQ(sheet_fixture::CheckSheetNets(sheet_), "");
}

// A point is near a stretch when the square 2 points either way around it
// meets the stretch, at any slope: a level stretch 2 points above or beside
// its end is near, 3 is not; a slant passing 0.33 points (in both
// coordinates) from a free pin is near, as is one passing exactly 2, and one
// passing 2.19 is not. At the sheet's extremes the answer stays exact: a
// slant from corner to corner passes 2 points from (0, 4) and 2.5 from (0, 5).
TEST_F(WireDrawing, APointIsNearAStretchWithinTwoPointsEitherWayAtAnySlope) {
  constexpr int16_t kLow = -32768, kHigh = 32767;
  const struct {
    Point p, a, b;
    bool near;
  } rows[] = {
      {{2, 50}, {0, 0}, {0, 100}, true},
      {{3, 50}, {0, 0}, {0, 100}, false},
      {{-2, 102}, {0, 0}, {0, 100}, true},
      {{0, 103}, {0, 0}, {0, 100}, false},
      {{50, -2}, {0, 0}, {100, 0}, true},
      {{50, 2}, {0, 0}, {100, 0}, true},
      {{1, 1}, {0, 0}, {0, 0}, true},
      {{0, 3}, {0, 0}, {0, 0}, false},
      {{117, 279}, {99, 198}, {144, 396}, true},
      {{117, 288}, {99, 198}, {144, 396}, true},
      {{117, 289}, {99, 198}, {144, 396}, false},
      {{117, 279}, {144, 396}, {99, 198}, true},
      {{50, 54}, {0, 0}, {100, 100}, true},
      {{50, 55}, {0, 0}, {100, 100}, false},
      {{-2, -2}, {0, 0}, {100, 100}, true},
      {{-3, -1}, {0, 0}, {100, 100}, false},
      {{0, 4}, {kLow, kLow}, {kHigh, kHigh}, true},
      {{0, 5}, {kLow, kLow}, {kHigh, kHigh}, false},
      {{kHigh, kLow}, {kLow, kLow}, {kHigh, kHigh}, false},
      {{kLow, kHigh}, {kHigh, kLow}, {kLow, kHigh}, true},
      {{kLow, kLow}, {kHigh, kLow}, {kLow, kHigh}, false},
      {{0, 0}, {kHigh, kLow}, {kLow, kHigh}, true},
  };
  for (const auto& row : rows)
    EXPECT_EQ(NearSegment(row.p, row.a, row.b), row.near)
        << Text({row.p}) << " from " << Text({row.a}) << " to " << Text({row.b});
}

TEST_F(WireDrawing, ABusSequenceNamesEightNetsThenAsks) {
  sheet_->currentTool = 11;
  Handle bus = Bus(200, 800, 1);
  auto& sequence = sheet_->busMemberSequence;
  StringToPStr("D", sequence.prefix);
  sequence.first = 0, sequence.last = 7, sequence.next = 0, sequence.step = 1;
  static int32_t asked;
  asked = 0;
  gSchematicDatabaseHooks.runBusMembersDialog = [](Handle, unsigned char*) {
    ++asked;
    return false;
  };
  for (int16_t i = 0; i < 9; ++i) {
    int16_t h = int16_t(40 + 50 * i);
    SheetComponent* pin = Component(Point{100, h}, kDirDown);
    gBusEntryCorner = Point{190, h};
    sheet_->currentBus = bus;
    sheet_->currentSegment = 1;
    bool added = Click(nullptr, pin, Point{100, h}, nullptr, nullptr, Point{200, int16_t(h + 10)}, kDirDown);
    EXPECT_EQ(added, i < 8) << i;
    EndWire();
  }
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(NetCount(), 8);
  int32_t i = 0;
  for (SheetNet* net = sheet_->firstNet; net; net = net->next, ++i) {
    EXPECT_EQ(Name(net), "D" + std::to_string(i));
    EXPECT_EQ(net->bus, bus);
  }
  EXPECT_EQ(BusOf(bus)->memberCount, 8);
  EXPECT_EQ(sequence.next, -1);
  EXPECT_EQ(sheet_fixture::CheckNormalForm(sheet_), "");
}

}  // namespace
}  // namespace wiring_test
