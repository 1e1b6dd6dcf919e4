// Nets tidied, split where they fall apart (pieces of one name counting as
// connected) and combined, on small sheets, checked after every operation.
#include <gtest/gtest.h>

#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/wiring/NetTidy.h"
#include "schematic/database/wiring/WireShapes.h"
#include "tests/schematic/database/wiring/WiringFixture.h"
#include "tests/schematic/support/SheetNetChecks.h"

namespace wiring_test {
namespace {

// Builds small nets by hand, applies one operation that tidies, splits, combines or compresses,
// and then checks counts, names and the structure of what is left. The questions the code would
// put to a user are answered through hooks, which count them or return a set choice. Those hooks
// capture nothing, so their state is static and has to be set again for each test or row. Tests
// that loop over rows remove all nets at the end of a pass, so that the counts start from zero.
class NetTidy : public WiringSheet {
 protected:
  void SetUp() override {
    WiringSheet::SetUp();
    asked_ = 0;
    answer_ = true;
    // Records the message with the confirm label in brackets, so a test can compare both as one
    // string; a null label is recorded as empty brackets.
    gSchematicDatabaseHooks.askConfirmation = [](const char* message, const char* confirm, const char*) {
      ++asked_;
      lastQuestion_ = std::string(message) + " [" + (confirm ? confirm : "") + "]";
      return answer_;
    };
  }
  // A junction with a pin 30 points below it, wired up.
  SheetNetNode* JunctionOverPin(SheetNet* net, Point at) {
    // The pin's component faces up and the junction's wire leaves downwards, so the two slots face
    // each other. The wire ends at the position stored in the pin node, not at a computed point.
    SheetNetNode* j = Junction(net, at);
    SheetNetNode* pin = Pin(net, Component(Point{int16_t(at.v + 30), at.h}, kDirUp));
    Wire(j, kDirDown, pin, kDirUp, at, pin->stored.position);
    return j;
  }
  // DeleteWireSplittingNet works on the sheet's current wire and net, so both are set first. A
  // wire with a free end has no node there, so the net is read from whichever end has one; at
  // least one must.
  void DeleteWire(SheetWire* wire, bool ask) {
    sheet_->currentWire = wire;
    sheet_->currentNet = (wire->startNode ? wire->startNode : wire->endNode)->net;
    DeleteWireSplittingNet(ask);
  }
  SheetNet* NetNamed(const std::string& name) {
    for (SheetNet* net = sheet_->firstNet; net; net = net->next)
      if (Name(net) == name) return net;
    return nullptr;
  }
  // A - B - C: junctions in a row, each with a pin hanging below, A and C
  // with a bridge above when asked; the wires A-B and B-C are returned.
  struct Row3 {
    SheetNet* net;
    SheetWire* ab;
    SheetWire* bc;
  };
  // Points are given as vertical, then horizontal, so the junctions stand at 0, 40 and 80 along
  // one row. Without bridges the net has six wires: three down to pins, two along the row and one
  // up from B.
  Row3 BuildRow(bool bridgeA, bool bridgeC) {
    SheetNet* net = Net("CLK");
    SheetNetNode* j[3];
    for (int16_t i = 0; i < 3; ++i) j[i] = JunctionOverPin(net, Point{0, int16_t(40 * i)});
    Row3 row{net, nullptr, nullptr};
    row.ab = Wire(j[0], kDirRight, j[1], kDirLeft, Point{0, 0}, Point{0, 40});
    row.bc = Wire(j[1], kDirRight, j[2], kDirLeft, Point{0, 40}, Point{0, 80});
    // B keeps three wires: a second pin to its left... above it.
    SheetNetNode* extra = Pin(net, Component(Point{-30, 40}, kDirDown));
    Wire(j[1], kDirUp, extra, kDirDown, Point{0, 40}, Point{-30, 40});
    if (bridgeA) Bridge(j[0], kDirLeft);
    if (bridgeC) Bridge(j[2], kDirRight);
    return row;
  }

  static inline int32_t asked_ = 0;
  static inline bool answer_ = true;
  static inline std::string lastQuestion_;
};

TEST_F(NetTidy, AJunctionLeftWithTwoWiresBecomesABend) {
  SheetNet* net = Net("A");
  SheetNetNode* p1 = Pin(net, Component(Point{0, 0}, kDirRight));
  SheetNetNode* p2 = Pin(net, Component(Point{0, 80}, kDirLeft));
  SheetNetNode* p3 = Pin(net, Component(Point{40, 40}, kDirUp));
  SheetNetNode* j = Junction(net, Point{0, 40});
  Wire(p1, kDirRight, j, kDirLeft, Point{0, 0}, Point{0, 40});
  Wire(j, kDirRight, p2, kDirLeft, Point{0, 40}, Point{0, 80});
  SheetWire* down = Wire(j, kDirDown, p3, kDirUp, Point{0, 40}, Point{40, 40});
  EXPECT_EQ(sheet_fixture::CheckNormalForm(sheet_), "");
  DeleteWire(down, true);
  // The third pin loses its only wire, but the other two stay joined, so there is no division to
  // ask about.
  EXPECT_EQ(asked_, 0);
  ASSERT_EQ(NetCount(), 1);
  EXPECT_EQ(WireCount(net), 1);
  EXPECT_EQ(NodeCount(net), 2);
  // Both pins hold the same wire record. It has no vertices because 0 to 40 and 40 to 80 lie on
  // one line.
  EXPECT_EQ(p1->wireSlots[0], p2->wireSlots[0]);
  EXPECT_EQ(p1->wireSlots[0]->vertexCount, 0);
  EXPECT_EQ(sheet_fixture::CheckNormalForm(sheet_), "");
}

TEST_F(NetTidy, AFixedJunctionStandsUntilTheSheetIsCompressed) {
  SheetNet* net = Net("A");
  SheetNetNode* p = Pin(net, Component(Point{0, 0}, kDirRight));
  SheetNetNode* j = Junction(net, Point{0, 40});
  j->stored.flags[0] |= kNodeFixedJunction;
  SheetWire* wire = Wire(p, kDirRight, j, kDirLeft, Point{0, 0}, Point{0, 40});
  // The junction has a single wire here, so it is the fixed flag that lets it outlast this call.
  NormalizeSheetNet(&net, false);
  ASSERT_NE(net, nullptr);
  EXPECT_EQ(NodeCount(net), 2);
  EXPECT_EQ(sheet_fixture::CheckSheetNets(sheet_), "");
  CompressSheet(sheet_);
  EXPECT_EQ(NodeCount(net), 1);
  // The wire itself survives the compression and now has a free end where the junction was.
  EXPECT_EQ(wire->endNode, nullptr);
  EXPECT_EQ(sheet_fixture::CheckNormalForm(sheet_), "");
}

TEST_F(NetTidy, DeletingAMiddleWireSplitsUnlessBothPiecesCarryTheName) {
  struct Row {
    const char* shows;
    bool bridgeA, bridgeC;
    int32_t questions, nets;
  } rows[] = {{"bridges on both sides keep one net without asking", true, true, 0, 1},
              {"a bridge on one side only asks and splits", true, false, 1, 2},
              {"no bridge asks and splits", false, false, 1, 2}};
  for (const Row& row : rows) {
    Row3 built = BuildRow(row.bridgeA, row.bridgeC);
    // The counter is static and would otherwise carry over the question from an earlier row.
    asked_ = 0;
    DeleteWire(built.ab, true);
    EXPECT_EQ(asked_, row.questions) << row.shows;
    EXPECT_EQ(NetCount(), row.nets) << row.shows;
    if (row.questions) {
      EXPECT_EQ(lastQuestion_, "Deleting this wire will divide the Net into 2 separate Nets! [Proceed]");
    }
    EXPECT_EQ(sheet_fixture::CheckNormalForm(sheet_), "") << row.shows;
    // With one bridge it is certain which piece keeps CLK. With none, just the number of nets is
    // checked, not which piece has the name.
    if (row.bridgeA && !row.bridgeC) {
      // The piece with the bridge keeps the name; the other gets the next automatic one.
      SheetNet* named = NetNamed("CLK");
      ASSERT_NE(named, nullptr);
      EXPECT_TRUE(named->stored.flags[0] & kNetHasBridge);
      SheetNet* other = NetNamed("N1");
      ASSERT_NE(other, nullptr);
      EXPECT_FALSE(other->stored.flags[0] & kNetHasBridge);
    }
    while (sheet_->firstNet) RemoveSheetNet(sheet_->firstNet, false, false);
  }
}

TEST_F(NetTidy, DecliningToDivideLeavesTheNet) {
  Row3 built = BuildRow(false, false);
  answer_ = false;
  DeleteWire(built.bc, true);
  EXPECT_EQ(asked_, 1);
  EXPECT_EQ(NetCount(), 1);
  // All six wires of the unbridged row are still there, the one meant for deletion included, and
  // it is still the current wire.
  EXPECT_EQ(WireCount(built.net), 6);
  EXPECT_EQ(sheet_->currentWire, built.bc);
}

TEST_F(NetTidy, CombiningRefusesNetsOfDifferentBusesAndNamesTwoUnnamedNets) {
  SheetNet* gnd = Net("GND");
  SheetNet* other = Net("X");
  Handle busX = NewSheetBus(), busY = NewSheetBus();
  // The nets must belong to two different buses for the refusal; the call then returns false and
  // leaves one message with the presenter.
  AppendSheetBus(busX, &sheet_->firstBus, &sheet_->lastBus);
  AppendSheetBus(busY, &sheet_->firstBus, &sheet_->lastBus);
  AddNetToBus(busX, gnd);
  AddNetToBus(busY, other);
  Pin(gnd, Component(Point{200, 0}, kDirRight));
  Pin(other, Component(Point{200, 100}, kDirRight));
  EXPECT_FALSE(CombineSheetNets(gnd, other, true));
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(presenter_.Messages()[0].request.text, "Nets contained in different busses cannot be combined.");
  EXPECT_EQ(NetCount(), 2);

  SheetNet* a = Net();
  SheetNet* b = Net();
  Pin(a, Component(Point{0, 0}, kDirRight));
  Pin(b, Component(Point{0, 100}, kDirRight));
  EXPECT_TRUE(CombineSheetNets(a, b, true));
  // The first argument is the net that survives, and it takes the first automatic name since
  // neither had one.
  EXPECT_EQ(Name(a), "N1");
  EXPECT_EQ(NodeCount(a), 2);
  // The two nets refused earlier are still on the sheet, so with the combined one there are three.
  EXPECT_EQ(NetCount(), 3);
  EXPECT_EQ(sheet_fixture::CheckSheetNets(sheet_), "");
}

TEST_F(NetTidy, TheSurvivingNameIsChosenWhenBothAreNamed) {
  struct Row {
    int16_t choice;
    const char* survivor;
    bool combined;
  } rows[] = {{1, "FIRST", true}, {2, "SECOND", true}, {0, "FIRST", false}};
  for (const Row& row : rows) {
    // A static local can be read by a lambda without a capture. Its value is assigned separately
    // because an initializer would run for the first row alone.
    static int16_t choice;
    choice = row.choice;
    gSchematicDatabaseHooks.chooseSurvivingName = [](bool, const unsigned char*, const unsigned char*) {
      return choice;
    };
    SheetNet* a = Net("FIRST");
    SheetNet* b = Net("SECOND");
    SheetNetNode* pa = Pin(a, Component(Point{0, 0}, kDirRight));
    SheetNetNode* pb = Pin(b, Component(Point{0, 100}, kDirLeft));
    Wire(pa, kDirRight, nullptr, 0, Point{0, 0}, Point{0, 20});
    Wire(pb, kDirLeft, nullptr, 0, Point{0, 100}, Point{0, 80});
    EXPECT_EQ(CombineSheetNets(a, b, true), row.combined) << row.choice;
    // The name is read from a in every row: with choice 2 the record of a still survives, but it
    // carries the name SECOND. Choice 0 cancels, so both nets stay.
    EXPECT_EQ(Name(a), row.survivor) << row.choice;
    EXPECT_EQ(NetCount(), row.combined ? 1 : 2) << row.choice;
    EXPECT_EQ(sheet_fixture::CheckSheetNets(sheet_), "") << row.choice;
    while (sheet_->firstNet) RemoveSheetNet(sheet_->firstNet, false, false);
  }
}

TEST_F(NetTidy, ANetWithoutPinsGoesUnlessHeld) {
  for (bool hold : {false, true}) {
    SheetNet* net = Net("A");
    SheetNetNode* p = Pin(net, Component(Point{0, 0}, kDirRight));
    SheetNetNode* j = Junction(net, Point{0, 40});
    Wire(p, kDirRight, j, kDirLeft, Point{0, 0}, Point{0, 40});
    if (hold) net->stored.flags[0] |= kNetHold;
    MergeNetNodes(net, p, nullptr);  // the pin's component was deleted
    // NormalizeSheetNet sets the pointer it is given to null when the net goes, so a copy is
    // passed and then tested.
    SheetNet* tidied = net;
    NormalizeSheetNet(&tidied, false);
    EXPECT_EQ(tidied != nullptr, hold);
    EXPECT_EQ(NetCount(), hold ? 1 : 0);
    EXPECT_EQ(sheet_fixture::CheckSheetNets(sheet_), "");
    while (sheet_->firstNet) RemoveSheetNet(sheet_->firstNet, false, false);
  }
}

TEST_F(NetTidy, APieceOnTheNetsBusStaysConnectedThroughTheBus) {
  SheetNet* net = Net("D0");
  Handle bus = NewSheetBus();
  AppendSheetBus(bus, &sheet_->firstBus, &sheet_->lastBus);
  AddNetToBus(bus, net);
  SheetWire* middle = nullptr;
  SheetNetNode* j[2];
  for (int16_t i = 0; i < 2; ++i) {
    Point at{0, int16_t(60 * i)};
    j[i] = JunctionOverPin(net, at);
    // Each entry climbs from its junction, then slants to a free end marked as lying on the bus.
    // For the second one the path runs from (0, 60) by (-20, 60) to (-30, 70).
    SheetWire* entry = Wire(j[i], kDirUp, nullptr, 0, at, Point{-30, int16_t(at.h + 10)}, {Point{-20, at.h}});
    entry->flags[0] |= kWireBusEnd;
    entry->busSegment = 1;
  }
  middle = Wire(j[0], kDirRight, j[1], kDirLeft, Point{0, 0}, Point{0, 60});
  // The middle wire is left out of the search. With the last argument false the two bus entries
  // link the pieces; with true the bus does not count and they fall apart.
  EXPECT_TRUE(IsSheetNetConnected(net, middle, false));
  EXPECT_FALSE(IsSheetNetConnected(net, middle, true));
  DeleteWire(middle, true);
  EXPECT_EQ(asked_, 0);
  EXPECT_EQ(NetCount(), 1);
  EXPECT_EQ(sheet_fixture::CheckNormalForm(sheet_), "");
}

TEST_F(NetTidy, ABusLinkToABusNotOnTheSheetFollowsTheWires) {
  struct Row {
    const char* shows;
    bool busEnd, pin;
    bool kept, marked;
  } rows[] = {{"a bus entry keeps the mark", true, true, true, true},
              {"no bus entry clears it", false, true, true, false},
              {"a net without pins goes, mark and all", true, false, false, false}};
  for (const Row& row : rows) {
    SheetNet* net = Net("D1");
    // The link value and the member flag are set together, as the checks below expect them to be
    // kept or cleared together.
    net->bus = kBusNotOnSheet;
    net->stored.flags[0] |= kNetBusMember;
    // The row without a pin starts from a bare junction, so its net has nothing to keep it, even
    // with a bus entry.
    SheetNetNode* from = row.pin ? Pin(net, Component(Point{0, 0}, kDirDown)) : Junction(net, Point{0, 0});
    SheetWire* wire = Wire(from, kDirDown, nullptr, 0, Point{0, 0}, Point{30, 10}, {Point{20, 0}});
    if (row.busEnd) wire->flags[0] |= kWireBusEnd;
    NormalizeSheetNet(&net, false);
    EXPECT_EQ(net != nullptr, row.kept) << row.shows;
    // In the last row the net is gone and the pointer null, so there is no mark to read.
    if (net) {
      EXPECT_EQ(net->bus == kBusNotOnSheet, row.marked) << row.shows;
      EXPECT_EQ((net->stored.flags[0] & kNetBusMember) != 0, row.marked) << row.shows;
    }
    EXPECT_EQ(sheet_fixture::CheckSheetNets(sheet_), "") << row.shows;
    while (sheet_->firstNet) RemoveSheetNet(sheet_->firstNet, false, false);
  }
}

TEST_F(NetTidy, CompressingASheetLetsAHeldNetWithoutPinsGo) {
  SheetNet* held = Net("HELD");
  held->stored.flags[0] |= kNetHold;
  SheetNetNode* a = Junction(held, Point{0, 0});
  SheetNetNode* b = Junction(held, Point{0, 40});
  Wire(a, kDirRight, b, kDirLeft, Point{0, 0}, Point{0, 40});
  SheetNet* kept = Net("KEPT");
  SheetNetNode* p = Pin(kept, Component(Point{100, 0}, kDirRight));
  Wire(p, kDirRight, nullptr, 0, Point{100, 0}, Point{100, 30});
  // Plain tidying comes first to show that the hold still works there: both nets remain until the
  // sheet is compressed.
  SheetNet* tidied = held;
  NormalizeSheetNet(&tidied, false);
  EXPECT_EQ(NetCount(), 2);
  CompressSheet(sheet_);
  ASSERT_EQ(NetCount(), 1);
  // The remaining net is the same record as before, so pointers to a net with a pin stay good
  // through this compression.
  EXPECT_EQ(sheet_->firstNet, kept);
  EXPECT_EQ(sheet_fixture::CheckNormalForm(sheet_), "");
}

}  // namespace
}  // namespace wiring_test
