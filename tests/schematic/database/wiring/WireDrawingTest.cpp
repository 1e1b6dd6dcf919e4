// Drawing wires click by click through the sheet's wire-in-progress fields:
// the corners of a stretch, new nets from pins, nets joined at the ends, a
// click back on the start, and wires entering a bus with a name sequence.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/core/Strings.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/routing/WireRouter.h"
#include "schematic/database/wiring/NetTidy.h"
#include "schematic/database/wiring/WireConnect.h"
#include "tests/schematic/database/wiring/NetInvariants.h"
#include "tests/schematic/database/wiring/WiringFixture.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"

namespace wiring_test {
namespace {

class WireDrawing : public WiringSheet {
 protected:
  void TearDown() override {
    gWireCornerChoice = 0;
    gBusEntryCorner = Point{0, 0};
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
  EXPECT_EQ(CheckNormalForm(sheet_), "");
  // A second net between two more pins.
  SheetComponent* c = Component(Point{100, 0}, kDirRight);
  SheetComponent* d = Component(Point{100, 60}, kDirLeft);
  ASSERT_TRUE(Click(nullptr, c, Point{100, 0}, nullptr, d, Point{100, 60}, kDirRight));
  EndWire();
  ASSERT_EQ(NetCount(), 2);
  // A full pin node takes no second wire.
  EXPECT_FALSE(Click(first->firstNode, nullptr, Point{0, 0}, nullptr, nullptr, Point{-30, 0}));
  EndWire();
  EXPECT_EQ(CheckNormalForm(sheet_), "");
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
  EXPECT_EQ(CheckNormalForm(sheet_), "");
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
  EXPECT_EQ(CheckSheetNets(sheet_), "");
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
  EXPECT_EQ(CheckNormalForm(sheet_), "");
}

}  // namespace
}  // namespace wiring_test
