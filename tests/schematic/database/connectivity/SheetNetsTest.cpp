// Nets, nodes and wires: names and automatic numbers, wire operations,
// copies, removal (also of a net whose bus is not on the sheet).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/BitArrays.h"
#include "platform/core/Strings.h"
#include "platform/testing/ScriptedPresenter.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/records/NumberSets.h"
#include "tests/schematic/support/SheetFixtures.h"

using namespace sheet_fixture;

namespace {

// Runs the net, node and wire operations on a small sheet built anew for each test, and checks the
// links, counts and numbers they leave. The sheet from SetUp is also made the current sheet, which
// calls that take no sheet argument depend on. Tests change its net, pin, junction and wires
// directly or add nets through NamedNet, then read the records back. Extra sheets, copies and
// number sets belong to the test that made them, while whatever is still linked into the fixture's
// sheet goes with it in TearDown.
class SheetNets : public ::testing::Test {
 protected:
  void SetUp() override {
    small_ = BuildSmallSheet();
    gCurrentSheet = small_.sheet;
  }
  // The global is cleared first, so it does not name the sheet while its records are being freed.
  void TearDown() override {
    gCurrentSheet = nullptr;
    DisposeSheetRecord(small_.sheet);
  }
  std::string Name(const SheetNet* net) {
    Str255 name;
    GetSheetNetName(net, 0, name);
    return PStrToString(name);
  }
  // The new net is linked at the end of the sheet's list and stays the sheet's, so tests do not
  // dispose the returned pointer. Being last also lets a test check its removal through lastNet.
  SheetNet* NamedNet(const char* name) {
    SheetNet* net = NewSheetNet();
    AppendSheetNet(net, &small_.sheet->firstNet, &small_.sheet->lastNet);
    Str255 s;
    CToPStr(name, s);
    SetSheetNetName(net, 0, s);
    return net;
  }

  SmallSheet small_;
  testing_platform::ScriptedPresenter presenter_;
};

TEST_F(SheetNets, NamesAreTrimmedCutTo17AndUpperCased) {
  // Trimming comes before cutting: of the 20 letters a to t the first 17, a to q, remain. Cutting
  // first would spend two of the 17 places on the leading spaces and stop at O.
  SheetNet* net = NamedNet("  abcdefghijklmnopqrst  ");
  EXPECT_EQ(Name(net), "ABCDEFGHIJKLMNOPQ");
  EXPECT_FALSE(IsSheetNetUnnamed(net));
  Str255 attributes;
  CToPStr("  keep Case  ", attributes);
  SetSheetNetAttributes(net, 0, attributes);
  // The same buffer is read back, so the match shows that the getter replaced the untrimmed text.
  // Attributes are trimmed like names but keep their case.
  GetSheetNetAttributes(net, 0, attributes);
  EXPECT_EQ(PStrToString(attributes), "keep Case");
}

TEST_F(SheetNets, AutomaticNamesAreThePrefixAndOneToFiveDigits) {
  struct Row {
    const char* name;
    bool automatic;
    int32_t n;
  } rows[] = {{"N12345", true, 12345}, {"N123456", false, 0}, {"N12A", false, 0},
              {"N", false, 0},         {"N0", true, 0},       {"X12", false, 0}};
  for (const Row& row : rows) {
    SheetNet* net = NamedNet(row.name);
    // Starting from -1 shows that the parser writes 0 on a refusal too. A result of 0 is therefore
    // ambiguous, as "N0" also gives it, and the returned flag has to be read.
    int32_t n = -1;
    EXPECT_EQ(ParseAutoNetNumber(net, &n), row.automatic) << row.name;
    EXPECT_EQ(n, row.n) << row.name;
  }
  RebuildSheetNetNumberMap(small_.sheet);
  // Number n is kept at bit n - 1, so N12345 sets bit 12344. Bit 0 would stand for number 1; the
  // automatic name N0 must not set it.
  EXPECT_TRUE(BitArrayTest(small_.sheet->netNumberSet, 12344));
  EXPECT_FALSE(BitArrayTest(small_.sheet->netNumberSet, 0));
}

TEST_F(SheetNets, ADuplicateNameIsFoundAndTold) {
  Str255 name;
  CToPStr("net1", name);
  EXPECT_EQ(FindDuplicateSheetNetName(name, nullptr, true), small_.net);
  // The second argument is a net to leave out of the search, so a net keeping its own name is no
  // duplicate. The last argument asks for the message; the one message counted below comes from
  // the first call.
  EXPECT_EQ(FindDuplicateSheetNetName(name, small_.net, false), nullptr);
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(presenter_.Messages()[0].request.text, "A Net with that name already exists!");
}

TEST_F(SheetNets, VerticesAreInsertedRemovedAndReversed) {
  SheetWire* wire = small_.pinWire;  // one vertex (75,205)
  InsertSheetWireVertex(wire, 1, Point{85, 205});
  // Positions count from 1 and one past the end appends. Position 1 put 85 before 75 and this puts
  // 65 after it, so the first coordinates run 85, 75, 65.
  InsertSheetWireVertex(wire, 0x7FFF, Point{65, 205});
  ASSERT_EQ(wire->vertexCount, 3);
  uint8_t startSlot = wire->startSlot, endSlot = wire->endSlot;
  SheetNetNode *start = wire->startNode, *end = wire->endNode;
  ReverseSheetWire(wire);
  EXPECT_EQ(WireVertices(wire)[0].v, 65);
  EXPECT_EQ(WireVertices(wire)[2].v, 85);
  EXPECT_EQ(wire->startSlot, endSlot);
  EXPECT_EQ(wire->endSlot, startSlot);
  // The unary plus yields a plain value, so the macro's reference parameter binds to a temporary
  // and not to the record's field.
  EXPECT_EQ(+(wire->startNode), end);
  EXPECT_EQ(+(wire->endNode), start);
  // Reversing again restores 85, 75, 65, so removing position 2 takes out 75 and leaves 85, 65.
  // Without this step the last vertex would be 85.
  ReverseSheetWire(wire);
  RemoveSheetWireVertex(wire, 2);
  EXPECT_EQ(wire->vertexCount, 2);
  EXPECT_EQ(WireVertices(wire)[1].v, 65);
  EXPECT_TRUE(IsSheetWireSegmentOrthogonal(wire, 1));
}

TEST_F(SheetNets, TheOnlyVertexOfABusEndWireStays) {
  SheetWire* busEnd = small_.busWire;
  InsertSheetWireVertex(busEnd, 1, Point{40, 205});
  RemoveSheetWireVertex(busEnd, 1);
  EXPECT_EQ(busEnd->vertexCount, 1);
  EXPECT_NE(+(busEnd->vertices), 0u);
  SheetWire* plain = small_.pinWire;
  RemoveSheetWireVertex(plain, 1);
  EXPECT_EQ(plain->vertexCount, 0);
  // A plain wire may lose its last vertex, and its vertex handle is then zero as well. The bus end
  // wire above keeps both a vertex and its block after the same kind of removal.
  EXPECT_EQ(+(plain->vertices), 0u);
}

TEST_F(SheetNets, ACopyOfANetThatCopiesNodesOnlyHasNoWires) {
  small_.net->stored.flags[1] |= kNetCopyNodesOnly;
  SheetNet* copy = DeepCopySheetNet(small_.net, 0, nullptr);
  ASSERT_NE(copy, nullptr);
  int nodes = 0;
  for (SheetNetNode* node = copy->firstNode; node; node = node->next) ++nodes;
  EXPECT_EQ(nodes, 2);
  // The copied nodes' slots still name the source's wires, which stay its own.
  EXPECT_EQ(copy->firstNode->wireSlots[0], small_.pinWire);
  // The slots are emptied so that disposing the copy cannot reach the source's wires, which the
  // sheet still owns and frees in TearDown.
  for (SheetNetNode* node = copy->firstNode; node; node = node->next)
    std::fill(std::begin(node->wireSlots), std::end(node->wireSlots), nullptr);
  DisposeSheetNet(copy, 0);
}

// The copied wires take new numbers from a set full to its first 128 bits:
// they are 129 and 130, never 0 (lowest free + 1 of a full set).
TEST_F(SheetNets, CopiedWiresTakeNumbersBeyondAFullSet) {
  Handle numbers = NewNumberSet();
  for (int32_t n = 1; n <= 128; ++n) ReserveNumber(numbers, n, kMaxSixteenBitNumber);
  SheetNet* copy = DeepCopySheetNet(small_.net, numbers, nullptr);
  ASSERT_NE(copy, nullptr);
  // The array only lists the wires: it is disposed here while the wires live on in the copy and
  // are looked at again below.
  ElementArray wires = CollectSheetNetWires(copy);
  ASSERT_EQ(CountElements(wires), 2);
  DisposeElementArray(wires);
  // This separate set is gathered from the copy's own wires, so it shows the numbers they carry
  // and not merely that the shared set has them reserved.
  Handle copied = CollectSheetNetWireNumbers(copy);
  EXPECT_TRUE(NumberInUse(copied, 129));
  EXPECT_TRUE(NumberInUse(copied, 130));
  // The copy's wires rest in the copy's nodes.
  for (SheetNetNode* node = copy->firstNode; node; node = node->next)
    for (SheetWire* wire : node->wireSlots) {
      if (!wire) continue;
      EXPECT_TRUE(wire->startNode == node || wire->endNode == node);
    }
  DisposeHandle(copied);
  // Passing the set gives the copy's numbers back to it, so it must still exist here and is
  // disposed last.
  DisposeSheetNet(copy, numbers);
  EXPECT_FALSE(NumberInUse(numbers, 129));
  DisposeHandle(numbers);
}

TEST_F(SheetNets, DeletingAWireFreesItsNumberInItsOwnDocument) {
  SheetRecord* scrap = gScrapSheet = NewSheetRecord();
  // Number 2 is now in use in both documents. The wire's scrap flag decides which set gives it up,
  // and the sheet's own 2 has to stay reserved.
  ReserveNumber(scrap->wireNumberSet, 2, kMaxSixteenBitNumber);
  SheetWire* busWire = small_.busWire;
  busWire->flags[0] |= kWireInScrap;
  DeleteSheetWire(busWire, false);
  EXPECT_FALSE(NumberInUse(scrap->wireNumberSet, 2));
  EXPECT_TRUE(NumberInUse(small_.sheet->wireNumberSet, 2));
  EXPECT_EQ(small_.junction->stored.wireCount, 1);
  EXPECT_EQ(small_.junction->wireSlots[1], nullptr);
  // A sheet wire: the sheet's number and its label go.
  SheetText* label = AddText(small_.sheet, kTextNetLabel, "NET1", 0);
  // A label is tied to its wire by number: 1 is the number of pinWire. Once the label is gone the
  // designator is the last text again.
  SetSheetTextOwnerNumber(label, 1);
  DeleteSheetWire(small_.pinWire, true);
  EXPECT_FALSE(NumberInUse(small_.sheet->wireNumberSet, 1));
  EXPECT_EQ(+(small_.sheet->lastText), small_.refDes);
  EXPECT_EQ(small_.pin->stored.wireCount, 0);
  DisposeSheetRecord(scrap);
}

TEST_F(SheetNets, RemovingANetTakesItOutOfItsBus) {
  // Even when its member flag is clear: the bus keeps no freed net.
  small_.net->stored.flags[0] &= uint8_t(~kNetBusMember);
  RemoveSheetNet(small_.net, true, false);
  EXPECT_EQ(+(small_.sheet->firstNet), nullptr);
  EXPECT_EQ(BusOf(small_.bus)->memberCount, 0);
  EXPECT_EQ(uint32_t(BusOf(small_.bus)->members), 0u);
  EXPECT_FALSE(NumberInUse(small_.sheet->wireNumberSet, 1));
}

// A net whose bus link is the marker of a bus not on the sheet is removed
// without touching any bus: the marker never reaches RemoveNetFromBus.
TEST_F(SheetNets, ANetWhoseBusIsNotOnTheSheetIsRemovedWithoutTheBusOperations) {
  SheetNet* pasted = NamedNet("PASTED");
  pasted->bus = kBusNotOnSheet;
  // The member flag is set on purpose, so that nothing but the marker in the bus link tells this
  // net from a real member.
  pasted->stored.flags[0] |= kNetBusMember;
  RemoveSheetNet(pasted, true, false);
  EXPECT_EQ(+(small_.sheet->lastNet), small_.net);
  EXPECT_EQ(BusOf(small_.bus)->memberCount, 1);
  // The bus has one member and its index is 1, so member indexes count from 1.
  EXPECT_EQ(FindBusMemberIndex(small_.net, small_.bus), 1);
}

// The sheet's fields that name records, by name.
std::map<std::string, const void*> FieldsOf(const SheetRecord* sheet) {
  // The pointers are taken as plain addresses, which can be compared after a record is freed
  // without being followed. A field missing from this map is not checked by the loop below.
  return {{"currentNet", sheet->currentNet},
          {"currentWire", sheet->currentWire},
          {"wireStartNode", sheet->wireStartNode},
          {"wireEndNode", sheet->wireEndNode},
          {"wireStartComponent", sheet->wireStartComponent},
          {"wireEndComponent", sheet->wireEndComponent},
          {"singleSelectedComponent", sheet->singleSelectedComponent},
          {"singleSelectedText", sheet->singleSelectedText}};
}

// Whatever frees a record of the sheet (a wire, a junction, a text, a part,
// a net with everything in it) leaves none of the sheet's fields naming it:
// the current net and wire, the ends of the stretch being drawn, the one
// selected part and text. The fields naming records that stay keep them, and
// every entry of the chain hears of each record freed, with its kind. The
// former code left the fields naming the freed blocks: the window drew, and
// Reroute and Space wrote, through them.
TEST_F(SheetNets, ARecordFreedLeavesNoFieldOfTheSheetNamingItAndIsToldToTheChain) {
  // Static storage lets the lambda reach the list without a capture.
  static std::vector<std::pair<SheetRecordKind, const void*>> told;
  gSheetRecordFrees.PutBehind("test",
                              [](SheetRecordKind kind, const void* record) { told.emplace_back(kind, record); });
  struct Row {
    const char* name;
    void (*free)(SmallSheet& s);
    SheetRecordKind kind;
    const void* (*record)(const SmallSheet& s);
    // These names must match the keys of FieldsOf exactly. A name that differs would make the loop
    // expect its field to be kept.
    std::set<std::string> cleared;  // the fields left naming nothing
  } rows[] = {
      {"the current wire deleted",
       [](SmallSheet& s) { DeleteSheetWire(s.pinWire, true); },
       SheetRecordKind::kWire,
       [](const SmallSheet& s) -> const void* { return s.pinWire; },
       {"currentWire"}},
      {"the junction the stretch starts at merged away, with its wires",
       [](SmallSheet& s) { MergeNetNodes(s.net, s.junction, SearchPredecessor<SheetNetNode>()); },
       SheetRecordKind::kNode,
       [](const SmallSheet& s) -> const void* { return s.junction; },
       {"currentWire", "wireStartNode"}},
      {"the selected designator deleted",
       [](SmallSheet& s) { DeleteSheetText(s.refDes, &s.sheet->firstText, &s.sheet->lastText); },
       SheetRecordKind::kText,
       [](const SmallSheet& s) -> const void* { return s.refDes; },
       {"singleSelectedText"}},
      {"the selected part freed",
       [](SmallSheet& s) {
         UnlinkSheetComponent(s.component, SearchPredecessor<SheetComponent>(), &s.sheet->firstComponent,
                              &s.sheet->lastComponent);
         // The pin node outlives the part in this row, so its link is cleared before the part is
         // freed.
         s.pin->component = nullptr;
         DisposeSheetComponent(s.component);
       },
       SheetRecordKind::kComponent,
       [](const SmallSheet& s) -> const void* { return s.component; },
       {"singleSelectedComponent", "wireStartComponent", "wireEndComponent"}},
      {"the current net removed",
       [](SmallSheet& s) { RemoveSheetNet(s.net, false, false); },
       SheetRecordKind::kNet,
       [](const SmallSheet& s) -> const void* { return s.net; },
       {"currentNet", "currentWire", "wireStartNode", "wireEndNode"}},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row destroys part of its sheet, so it works on a new one and leaves the fixture's
    // untouched.
    SmallSheet s = BuildSmallSheet();
    gCurrentSheet = s.sheet;
    SheetRecord* sheet = s.sheet;
    sheet->currentNet = s.net;
    sheet->currentWire = s.pinWire;
    sheet->wireStartNode = s.junction;
    sheet->wireEndNode = s.pin;
    sheet->wireStartComponent = s.component;
    sheet->wireEndComponent = s.component;
    sheet->singleSelectedComponent = s.component;
    sheet->singleSelectedText = s.refDes;
    const std::map<std::string, const void*> before = FieldsOf(sheet);
    const void* freed = row.record(s);
    // Disposing the previous row's sheet also reported frees; they must not count for this row.
    told.clear();
    row.free(s);
    const std::map<std::string, const void*> now = FieldsOf(sheet);
    for (const auto& [field, was] : before) EXPECT_EQ(now.at(field), row.cleared.count(field) ? nullptr : was) << field;
    // Other records may be reported as well, since a net goes with its nodes and wires, but the
    // pair of this kind and address must occur exactly once.
    EXPECT_EQ(std::count(told.begin(), told.end(), std::make_pair(row.kind, freed)), 1);
    gCurrentSheet = small_.sheet;
    DisposeSheetRecord(sheet);
  }
  // The chain is global and would go on calling the test's entry after this test.
  gSheetRecordFrees.Remove("test");
}

TEST_F(SheetNets, NetBoundsUniteTheWiresBounds) {
  SheetNet* empty = NamedNet("EMPTY");
  GetSheetNetBounds(empty);
  // An empty net gets an inside-out rectangle, top above bottom in value, so uniting it with a
  // first wire would give just that wire's bounds.
  EXPECT_EQ(empty->stored.bounds.top, 32767);
  EXPECT_EQ(empty->stored.bounds.bottom, -32767);
  GetSheetNetBounds(small_.net);
  EXPECT_EQ(small_.net->stored.bounds.top, 27);  // the bus wire's end (30) less 3
  EXPECT_EQ(small_.net->stored.bounds.bottom, 93);
}

TEST_F(SheetNets, ACopiedPinNodeFindsItsComponentById) {
  SheetNet* target = NamedNet("TARGET");
  SheetNetNode* found = CopySheetNetNode(small_.pin, target, small_.sheet->firstComponent);
  EXPECT_EQ(+(found->component), small_.component);
  EXPECT_EQ(+(found->net), target);
  // With no component list to search, the copy's link is null; it does not keep pointing at the
  // source's part.
  SheetNetNode* missing = CopySheetNetNode(small_.pin, target, nullptr);
  EXPECT_EQ(+(missing->component), nullptr);
  // The copied nodes still hold the source's wires in their slots. Target stays on the sheet, so
  // without this TearDown would meet the same wires through two nets.
  for (SheetNetNode* node = target->firstNode; node; node = node->next)
    std::fill(std::begin(node->wireSlots), std::end(node->wireSlots), nullptr);
}

TEST_F(SheetNets, AWireCopiedIntoANetRestsOnItsNodesAndFlagsIt) {
  SheetNet* target = NamedNet("TARGET");
  SheetNet* numbered = DeepCopySheetNet(small_.net, 0, nullptr);  // numbers the source's nodes 1, 2
  DisposeSheetNet(numbered, 0);
  for (SheetNetNode* node = small_.net->firstNode; node; node = node->next) {
    SheetNetNode* copy = CopySheetNetNode(node, target, small_.sheet->firstComponent);
    // The copied nodes must start without wires, so that the wire found in a slot below is the one
    // CopySheetWireIntoNet placed there.
    std::fill(std::begin(copy->wireSlots), std::end(copy->wireSlots), nullptr);
    copy->stored.wireCount = 0;
  }
  SheetWire* copy = CopySheetWireIntoNet(small_.busWire, target, false, false);
  ASSERT_NE(copy, nullptr);
  // The source wire starts at the junction, the second node copied, so its copy starts at target's
  // last node and takes slot 1 there.
  EXPECT_EQ(+(copy->startNode), target->lastNode);
  EXPECT_EQ(target->lastNode->wireSlots[1], copy);
  EXPECT_NE(target->stored.flags[0] & kNetBusMember, 0);
}

}  // namespace
