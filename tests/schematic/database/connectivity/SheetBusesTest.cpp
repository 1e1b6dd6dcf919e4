// Buses: automatic names and their numbers, segments as bars, members,
// merging overlapping segments, counting the wires of a segment, removal; the
// grown sheet of buses that the benchmarks measure is one the files keep.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/core/BitArrays.h"
#include "platform/core/Strings.h"
#include "platform/testing/Testing.h"
#include "schematic/database/ascii/SchematicAsciiImport.h"
#include "schematic/database/ascii/SchematicAsciiWriter.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/records/NumberSets.h"
#include "schematic/database/texts/SheetTexts.h"
#include "tests/schematic/support/DesignSheets.h"
#include "tests/schematic/support/SheetFixtures.h"

using namespace sheet_fixture;

namespace {

// Gives a test a fresh sheet that is also the current one, so its number sets start unused and the
// first segment made through Bus gets number 1. Teardown clears the global before the sheet is
// disposed, so it never points at a freed record.
class SheetBuses : public ::testing::Test {
 protected:
  void SetUp() override { gCurrentSheet = sheet_ = NewSheetRecord(); }
  void TearDown() override {
    gCurrentSheet = nullptr;
    DisposeSheetRecord(sheet_);
  }
  // Builds a bus in a fixed order: name, bars, place in the sheet's list, then its number. Rect
  // runs top, left, bottom, right, so the default bar is horizontal, 2 tall and 50 wide. An empty
  // name leaves the numbers untouched, which the naming tests need before they call NameNewBus.
  Handle Bus(const char* name, std::initializer_list<Rect> bars = {Rect{0, 0, 2, 50}}) {
    Handle bus = NewSheetBus();
    Str255 s;
    CToPStr(name, s);
    // The name is a Pascal string: s[0] holds the length, so "BUS:1" copies 6 bytes, the length
    // byte and five characters.
    std::memcpy(BusOf(bus)->name, s, size_t(s[0]) + 1);
    for (const Rect& bar : bars) {
      BusSegment segment;
      InitBusSegment(&segment, bar);
      // Segment numbers come from one set for the sheet, not per bus, because labels and wires
      // refer to a segment by this number alone.
      segment.number = int16_t(TakeLowestNumber(sheet_->busSegmentNumberSet, kMaxSixteenBitNumber));
      AddBusSegment(bus, segment);
    }
    AppendSheetBus(bus, &sheet_->firstBus, &sheet_->lastBus);
    ReserveBusNumber(bus);
    return bus;
  }
  std::string Name(Handle bus) { return PStrToString(BusOf(bus)->name); }

  SheetRecord* sheet_ = nullptr;
};

TEST_F(SheetBuses, ANewBusTakesTheLowestFreeAutomaticName) {
  Bus("BUS:1");
  Bus("BUS:3");
  Handle second = Bus("");
  // With 1 and 3 held, the gap at 2 is filled first. The next call must then pass over 1, 2 and 3
  // and give 4, although the test itself never reserves 2.
  NameNewBus(second, false);
  EXPECT_EQ(Name(second), "BUS:2");
  Handle fourth = Bus("");
  NameNewBus(fourth, false);
  EXPECT_EQ(Name(fourth), "BUS:4");
}

TEST_F(SheetBuses, ANameThatABusCarriesIsNotOfferedAgain) {
  Handle first = Bus("BUS:1");
  // A hand-named bus whose number was never reserved.
  Handle manual = NewSheetBus();
  // The literal is in two pieces because a hex escape takes in every hex digit that follows:
  // written as one, the B of BUS would become part of \x05. The 6 bytes are the length and five
  // characters, without the closing zero.
  std::memcpy(BusOf(manual)->name,
              "\x05"
              "BUS:2",
              6);
  AppendSheetBus(manual, &sheet_->firstBus, &sheet_->lastBus);
  Handle next = Bus("");
  // Number 2 is still free in the set here, so only a look at the names in use can turn the answer
  // from 2 into 3.
  NameNewBus(next, false);
  EXPECT_EQ(Name(next), "BUS:3");
  (void)first;
}

TEST_F(SheetBuses, OnlyNamesThatFormatBackAreAutomatic) {
  // A name is automatic when its number, written out again, gives the same text. "BUS:01" would
  // come back as "BUS:1" and fails, "BUS:-3" comes back unchanged and passes, and 99999999999 does
  // not fit in 32 bits.
  struct Row {
    const char* name;
    bool automatic;
    int32_t n;
  } rows[] = {{"BUS:7", true, 7},
              {"BUS:01", false, 0},
              {"BUS:", false, 0},
              {"BUS", false, 0},
              {"BUS:X", false, 0},
              {"BUS:-3", true, -3},
              {"BUS:2147483647", true, 2147483647},
              {"BUS:99999999999", false, 0}};
  for (const Row& row : rows) {
    // This bus never joins the sheet's list, so the loop disposes of it itself.
    Handle bus = NewSheetBus();
    Str255 s;
    CToPStr(row.name, s);
    std::memcpy(BusOf(bus)->name, s, size_t(s[0]) + 1);
    int32_t n = 0;
    EXPECT_EQ(ParseAutoBusNumber(bus, &n), row.automatic) << row.name;
    EXPECT_EQ(n, row.n) << row.name;
    DisposeSheetBus(bus);
  }
}

// "BUS:2147483647" is an automatic name, but its number is far beyond any the
// sheet gives: reserving it would grow the set to 256 MB. It reserves nothing.
TEST_F(SheetBuses, AHugeAutomaticNumberReservesNothing) {
  Bus("BUS:2147483647");
  Bus("BUS:-3");
  EXPECT_EQ(BitArrayBits(sheet_->busNumberSet), 128);
  // The rebuild is a second way for names to reach the set, so it must hold to the same limit as
  // the reservation made in Bus.
  RebuildBusNumberMap(sheet_);
  EXPECT_EQ(BitArrayBits(sheet_->busNumberSet), 128);
  // Bit 0 still being free shows that neither name took the first place, the negative one
  // included.
  EXPECT_EQ(BitArrayFindFree(sheet_->busNumberSet), 0);
}

TEST_F(SheetBuses, LinesBecomeBarsAndSlantedOnesStayDiagonal) {
  // Bars come out 2 thick and one longer at the far end. The second row is given with top 80 and
  // bottom 10: the two are swapped, the bottom becomes 80 + 1 = 81, and the right edge is left + 2
  // = 12.
  struct Row {
    Rect in, out;
  } rows[] = {
      {Rect{10, 10, 12, 80}, Rect{10, 10, 12, 81}},  // horizontal: bottom = top + 2, right + 1
      {Rect{80, 10, 10, 10}, Rect{10, 10, 81, 12}},  // vertical, given bottom-up
      {Rect{10, 10, 14, 80}, Rect{10, 10, 12, 81}},  // 4 tall is still horizontal
  };
  for (const Row& row : rows) {
    Rect r = row.in;
    MakeBusSegmentRect(&r);
    EXPECT_TRUE(r.top == row.out.top && r.left == row.out.left && r.bottom == row.out.bottom &&
                r.right == row.out.right)
        << r.top << "," << r.left << "," << r.bottom << "," << r.right;
  }
  BusSegment segment;
  // A 20 by 20 rect has no clear direction and is flagged diagonal, while one 8 tall and 20 wide
  // still counts as a straight bar.
  InitBusSegment(&segment, Rect{0, 0, 20, 20});
  EXPECT_NE(segment.flags[0] & kSegmentDiagonal, 0);
  InitBusSegment(&segment, Rect{0, 0, 8, 20});
  EXPECT_EQ(segment.flags[0] & kSegmentDiagonal, 0);
}

TEST_F(SheetBuses, OverlappingBarsOnOneLineBecomeOneAndCrossingBarsStayTwo) {
  // Both bars lie at top 10 and share the stretch from 40 to 50, so they join into one from 0 to
  // 90.
  Handle line = Bus("BUS:1", {Rect{10, 0, 12, 50}, Rect{10, 40, 12, 90}});
  Rect changed = kEmptySheetRect;
  MergeOverlappingBusSegments(line, false, &changed);
  ASSERT_EQ(BusOf(line)->segmentCount, 1);
  EXPECT_EQ(SegmentsOf(line)[0].rect.left, 0);
  EXPECT_EQ(SegmentsOf(line)[0].rect.right, 90);
  // The second bar had number 2. Its segment is gone, so the number must be back in the set for
  // reuse.
  EXPECT_FALSE(NumberInUse(sheet_->busSegmentNumberSet, 2));
  EXPECT_EQ(changed.left, 0);
  EXPECT_EQ(changed.right, 90);
  Handle cross = Bus("BUS:2", {Rect{50, 0, 52, 100}, Rect{0, 40, 100, 42}});
  MergeOverlappingBusSegments(cross, false, &changed);
  EXPECT_EQ(BusOf(cross)->segmentCount, 2);
}

TEST_F(SheetBuses, AMergedSegmentHandsOnItsLabelAndItsWires) {
  Handle bus = Bus("BUS:1", {Rect{10, 0, 12, 90}, Rect{10, 20, 12, 40}});
  // The numbers are read before the merge, because afterwards there is no second segment to ask.
  // The second bar lies wholly within the first, so the first is the one kept.
  int16_t kept = SegmentsOf(bus)[0].number, merged = SegmentsOf(bus)[1].number;
  SheetText* label = AddText(sheet_, kTextBusLabel, "BUS:1", 0);
  SetSheetTextOwnerNumber(label, merged);
  SheetNet* net = NewSheetNet();
  AppendSheetNet(net, &sheet_->firstNet, &sheet_->lastNet);
  SheetNetNode* node = NewSheetNetNode(&net->firstNode, &net->lastNode);
  node->net = net;
  SheetWire* wire = NewSheetWire();
  wire->startNode = node;
  // Slots count from 1 in the wire and from 0 in the node's array, so startSlot 2 goes with
  // wireSlots[1].
  wire->startSlot = 2;
  wire->busSegment = merged;
  node->wireSlots[1] = wire;
  node->stored.wireCount = 1;
  AddNetToBus(bus, net);
  MergeOverlappingBusSegments(bus, false, nullptr);
  EXPECT_EQ(BusOf(bus)->segmentCount, 1);
  EXPECT_EQ(label->stored.ownerNumber, kept);
  EXPECT_EQ(wire->busSegment, kept);
}

TEST_F(SheetBuses, MembersAreAddedOnceAndRemoved) {
  Handle bus = Bus("BUS:1");
  SheetNet* net = NewSheetNet();
  AppendSheetNet(net, &sheet_->firstNet, &sheet_->lastNet);
  // The return value is the new member count, or 0 when the net already belongs to the bus.
  EXPECT_EQ(AddNetToBus(bus, net), 1);
  EXPECT_EQ(AddNetToBus(bus, net), 0);
  EXPECT_EQ(+(net->bus), bus);
  EXPECT_NE(net->stored.flags[0] & kNetBusMember, 0);
  RemoveNetFromBus(bus, net);
  EXPECT_EQ(BusOf(bus)->memberCount, 0);
  // With the last member gone, the list's handle is zero as well as its count.
  EXPECT_EQ(uint32_t(BusOf(bus)->members), 0u);
}

// A member list with room held takes members without asking for memory,
// and keeps its room when one leaves: the next to join takes the place.
TEST_F(SheetBuses, AMemberListUsesTheRoomItHoldsAndKeepsItWhenAMemberLeaves) {
  Handle bus = Bus("BUS:1");
  SheetNet* nets[3];
  for (SheetNet*& net : nets) {
    net = NewSheetNet();
    AppendSheetNet(net, &sheet_->firstNet, &sheet_->lastNet);
  }
  ASSERT_EQ(AddNetToBus(bus, nets[0]), 1);
  // The room is the size of the handle, separate from memberCount: the list now has space for
  // three pointers while it holds one.
  ASSERT_EQ(SetHandleSize(BusOf(bus)->members, Size(sizeof(SheetNet*)) * 3), noErr);
  {
    // While this object lives, an add can succeed only within the room already held. The nets were
    // made before it for that reason.
    testing_platform::FailingAllocation none(0, true);
    EXPECT_EQ(AddNetToBus(bus, nets[1]), 2);
    RemoveNetFromBus(bus, nets[1]);
    nets[1]->bus = 0;  // the net's own link is the caller's
    // nets[2] moves into the place nets[1] left, index 1, and nets[1] comes back behind it at
    // index 2.
    EXPECT_EQ(AddNetToBus(bus, nets[2]), 2);
    EXPECT_EQ(AddNetToBus(bus, nets[1]), 3);
  }
  EXPECT_EQ(BusOf(bus)->memberCount, 3);
  EXPECT_EQ(MembersOf(bus)[1], nets[2]);
  EXPECT_EQ(MembersOf(bus)[2], nets[1]);
  // Without room, a list that cannot grow says so and changes nothing.
  SheetNet* more = NewSheetNet();
  AppendSheetNet(more, &sheet_->firstNet, &sheet_->lastNet);
  {
    testing_platform::FailingAllocation none(0, true);
    // Three of three places are taken, so a fourth member needs a larger block. The failure is -1,
    // distinct from the 0 for a net already present.
    EXPECT_EQ(AddNetToBus(bus, more), -1);
  }
  EXPECT_EQ(BusOf(bus)->memberCount, 3);
  EXPECT_EQ(more->bus, Handle(0));
}

// Removing the last segment removes the bus and frees its number; a net that
// still names the bus loses the link rather than keep one to a freed block.
TEST_F(SheetBuses, RemovingTheLastSegmentRemovesTheBus) {
  Handle bus = Bus("BUS:1");
  // The sheet's current bus is set to the one about to go, so that the removal has a link to
  // clear.
  sheet_->currentBus = bus;
  sheet_->currentSegment = 1;
  SheetNet* net = NewSheetNet();
  AppendSheetNet(net, &sheet_->firstNet, &sheet_->lastNet);
  AddNetToBus(bus, net);
  EXPECT_TRUE(NumberInUse(sheet_->busNumberSet, 1));
  RemoveBusSegment(bus, 5, false);  // clamped to the only segment
  EXPECT_EQ(sheet_->firstBus, 0u);
  EXPECT_FALSE(NumberInUse(sheet_->busNumberSet, 1));
  EXPECT_FALSE(NumberInUse(sheet_->busSegmentNumberSet, 1));
  EXPECT_EQ(+(net->bus), 0u);
  EXPECT_EQ(net->stored.flags[0] & kNetBusMember, 0);
  EXPECT_EQ(+(sheet_->currentBus), 0u);
}

TEST_F(SheetBuses, TheWiresOfASegmentAreCountedAndNarrowTheSpan) {
  Handle bus = Bus("BUS:1", {Rect{100, 0, 102, 200}});
  int16_t number = SegmentsOf(bus)[0].number;
  SheetNet* net = NewSheetNet();
  AppendSheetNet(net, &sheet_->firstNet, &sheet_->lastNet);
  AddNetToBus(bus, net);
  // Points are vertical first, and the bar's top is at 100. The third wire stops at 90, short of
  // the bar, yet is counted because it names the segment; the span's top is still 60 rather than
  // its 40, and the bounds' top 100 rather than its 90.
  struct End {
    Point start, end;
  } ends[] = {{Point{60, 50}, Point{100, 50}}, {Point{140, 80}, Point{101, 80}}, {Point{40, 120}, Point{90, 120}}};
  for (const End& e : ends) {
    SheetNetNode* node = NewSheetNetNode(&net->firstNode, &net->lastNode);
    node->net = net;
    SheetWire* wire = NewSheetWire();
    wire->start = e.start;
    wire->end = e.end;
    wire->startNode = node;
    wire->startSlot = 4;
    wire->busSegment = number;
    node->wireSlots[3] = wire;
    node->stored.wireCount = 1;
  }
  BusSegmentWires wires = CountBusSegmentWires(bus, 1, false, false);
  EXPECT_EQ(wires.count, 3);
  EXPECT_TRUE(wires.inside);
  EXPECT_EQ(wires.span.top, 60);      // from the wire that comes from above
  EXPECT_EQ(wires.span.bottom, 140);  // and the one from below
  EXPECT_EQ(wires.bounds.top, 100);
  EXPECT_EQ(wires.bounds.bottom, 101);
}

// The grown sheet of buses: every bus of its group's name with two labelled
// segments and its members in order, every member a pin on each segment
// through a labelled bus entry; the sheet saves and reads back the same, and
// its ASCII form imports back to the same text, buses and members whole.
TEST(BusSheet, EveryMemberReachesBothSegmentsAndTheSheetSurvivesItsFiles) {
  // The 5 extra parts do not fill a group, so the sheet is built with two whole groups and no
  // remainder.
  SheetRecord* sheet = design_test::BuildBusSheet(2 * design_test::kBusGroupParts + 5);  // two whole groups
  gCurrentSheet = sheet;
  int32_t parts = 0, buses = 0, busLabels = 0, netLabels = 0, members = 0;
  for (const SheetComponent* c = sheet->firstComponent; c; c = c->next) ++parts;
  EXPECT_EQ(parts, 2 * design_test::kBusGroupParts);
  for (const SheetText* t = sheet->firstText; t; t = t->next) {
    busLabels += t->stored.textKind == kTextBusLabel;
    netLabels += t->stored.textKind == kTextNetLabel;
  }
  const char* const names[] = {"DATA0", "ADDR0", "DATA1", "ADDR1"};
  for (Handle bus = sheet->firstBus; bus; bus = BusOf(bus)->next, ++buses) {
    // This has to stop the test before names is indexed, since a fifth bus would read past the
    // array.
    ASSERT_LT(buses, 4);
    EXPECT_EQ(PStrToString(BusOf(bus)->name), names[buses]);
    ASSERT_EQ(BusOf(bus)->segmentCount, 2);
    // Even places are the 32-wide DATA buses and odd ones the 16-wide ADDR buses. Member 5 of the
    // first bus is therefore named "DATA0_D5".
    const int32_t width = buses % 2 ? 16 : 32;
    ASSERT_EQ(BusOf(bus)->memberCount, width);
    for (int32_t m = 0; m < width; ++m) {
      SheetNet* net = MembersOf(bus)[m];
      EXPECT_EQ(PoolStringOf(net->stored.name, sheet->namePool),
                std::string(names[buses]) + "_" + (buses % 2 ? "A" : "D") + std::to_string(m));
      EXPECT_EQ(net->bus, bus);
      std::vector<int16_t> segments;
      for (const SheetNetNode* node = net->firstNode; node; node = node->next) {
        EXPECT_TRUE(IsPinNode(node));
        for (const SheetWire* w : node->wireSlots)
          if (w && (w->flags[0] & kWireBusEnd)) segments.push_back(w->busSegment);
      }
      // The numbers are gathered in node order, and the exact match means one bus end on each
      // segment, the first segment's pin coming first.
      EXPECT_EQ(segments, (std::vector<int16_t>{SegmentsOf(bus)[0].number, SegmentsOf(bus)[1].number}));
      ++members;
    }
  }
  EXPECT_EQ(buses, 4);
  EXPECT_EQ(busLabels, 8);
  // Two label counts follow from the widths: 32 + 16 + 32 + 16 = 96 members give 192 net labels,
  // and four buses with two segments give 8 bus labels.
  EXPECT_EQ(netLabels, 2 * members);

  const std::string bytes = WriteSheetBytes(sheet);
  ASSERT_FALSE(bytes.empty());
  SheetRecord* read = nullptr;
  ASSERT_EQ(ReadSheetBytes(bytes, &read), noErr);
  EXPECT_EQ(DescribeSheet(read), DescribeSheet(sheet));
  // Writing the read sheet again must give the same bytes, which also catches differences that the
  // description does not show.
  EXPECT_EQ(FirstDifference(WriteSheetBytes(read), bytes), "same");
  DisposeSheetRecord(read);

  std::string text;
  ASSERT_EQ(FormatSchematicAscii(sheet, AsciiExportOptions{}, &text), noErr);
  AsciiInput input;
  // The input only points into text, so text must stay alive and unchanged until the import is
  // done.
  input.bytes = reinterpret_cast<const uint8_t*>(text.data());
  input.length = int32_t(text.size());
  AsciiImportResult imported;
  ASSERT_TRUE(ImportSchematicAscii(input, "buses.ASC", &imported)) << AsciiImportErrorText(imported.errorCode);
  EXPECT_TRUE(imported.notes.empty());
  int32_t importedMembers = 0;
  for (Handle bus = imported.sheet->firstBus; bus; bus = BusOf(bus)->next) importedMembers += BusOf(bus)->memberCount;
  EXPECT_EQ(importedMembers, members);
  // The second export runs with its own sheet as the current one, as the first did, so the two
  // texts are made under the same conditions.
  gCurrentSheet = imported.sheet;
  std::string again;
  ASSERT_EQ(FormatSchematicAscii(imported.sheet, AsciiExportOptions{}, &again), noErr);
  EXPECT_EQ(again, text);
  // This test has no fixture to clean up after it, so it clears the global itself before both
  // sheets are freed.
  gCurrentSheet = nullptr;
  DisposeSheetRecord(imported.sheet);
  DisposeSheetRecord(sheet);
}

}  // namespace
