// Edit > Replace Selection: selected components become the current library
// symbol; connected pins are matched by their number strings (a matched pin
// keeps its wire, an unmatched one leaves its net), the designator carries
// over, and packaged components and net symbols are skipped with a message.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/testing/Testing.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/database/wiring/NetTidy.h"
#include "schematic/database/wiring/WireShapes.h"
#include "schematic/editor/menus/SchematicCommands.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "schematic/editor/utilities/ReplaceSymbol.h"
#include "tests/schematic/editor/EditorTestSupport.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

// Pin "2" of each part wired to pin "1" of the next part in its row of 20 (a
// net of two pins for each such pair).
void WireRowNeighbours(SheetRecord* sheet, const std::vector<SheetComponent*>& parts, int16_t* number) {
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    if (i % 20 == 19) continue;
    SheetElement* from = FindSheetComponentPin(sheet, parts[i], 0, "2");
    SheetElement* to = FindSheetComponentPin(sheet, parts[i + 1], 0, "1");
    ASSERT_TRUE(from && to);
    SheetNet* net = NewSheetNet();
    AppendSheetNet(net, &sheet->firstNet, &sheet->lastNet);
    SheetNetNode* a = sheet_fixture::AddNode(net, from->head.points[0], parts[i]);
    SheetNetNode* b = sheet_fixture::AddNode(net, to->head.points[0], parts[i + 1]);
    sheet_fixture::AddWire(sheet, a, uint8_t(GetSymbolPinDirection(from)), b, uint8_t(GetSymbolPinDirection(to)),
                           from->head.points[0], to->head.points[0], (*number)++);
    GetSheetNetBounds(net);
  }
}

// Pin `ground` of every part tapped to one ground net: a tap of 10 points
// from the pin in its direction to a junction (which it enters from the
// opposite side), the junctions joined one after the other into a bar across
// the taps. The other pin is wired to an open end. Returns the net.
SheetNet* WireToGround(SheetRecord* sheet, const std::vector<SheetComponent*>& parts, const char* ground,
                       int16_t* number) {
  SheetNet* net = NewSheetNet();
  AppendSheetNet(net, &sheet->firstNet, &sheet->lastNet);
  SheetNetNode* before = nullptr;
  for (SheetComponent* c : parts) {
    for (SheetElement* e = c->firstElement; e; e = e->next) {
      if (e->head.kind != kElementNode) continue;
      const Point at = e->head.points[0];
      const int16_t d = GetSymbolPinDirection(e);
      if (e != FindSheetComponentPin(sheet, c, 0, ground)) {
        SheetNet* own = NewSheetNet();
        AppendSheetNet(own, &sheet->firstNet, &sheet->lastNet);
        SheetNetNode* pin = sheet_fixture::AddNode(own, at, c);
        sheet_fixture::AddWire(sheet, pin, uint8_t(d), nullptr, 0, at, MovedInDirection(at, d, 30), (*number)++);
        GetSheetNetBounds(own);
        continue;
      }
      // Slots 1 to 4: right, up, left, down.
      const uint8_t opposite = uint8_t((d + 1) % 4 + 1);
      const uint8_t across = uint8_t(d % 2 ? 4 : 1), back = uint8_t((across + 1) % 4 + 1);
      SheetNetNode* pin = sheet_fixture::AddNode(net, at, c);
      const Point end = MovedInDirection(at, d, 10);
      SheetNetNode* junction = sheet_fixture::AddNode(net, end, nullptr);
      sheet_fixture::AddWire(sheet, pin, uint8_t(d), junction, opposite, at, end, (*number)++);
      if (before) {
        const Point from = before->stored.position;
        SheetWire* bar = sheet_fixture::AddWire(sheet, before, across, junction, back, from, end, (*number)++);
        // From a row's last junction to the next row's first: down, back
        // along the gap between the rows and down again, clear of the pins.
        if (from.v != end.v) {
          const int16_t gap = int16_t(end.v - 30);
          InsertSheetWireVertex(bar, 0x7fff, Point{gap, from.h});
          InsertSheetWireVertex(bar, 0x7fff, Point{gap, end.h});
          GetSheetWireBounds(bar);
        }
      }
      before = junction;
    }
  }
  GetSheetNetBounds(net);
  NormalizeSheetNet(&net, false);
  return net;
}

class ReplaceSymbolTest : public EditorTest {
 protected:
  void TearDown() override {
    CloseSymbolLibrary();
    EditorTest::TearDown();
  }
  // A front sheet with a two-pin symbol at (100, 100) named R5, each pin
  // wired to an open end 30 points away in its direction.
  SheetRecord* FrontSheet(uint8_t flags) {
    SheetRecord* sheet = NewUntitledSheet();
    LibrarySymbolRecord old = sheet_fixture::BuildTestSymbol("OLD", 2, 3);
    SheetComponent* c = PlaceSymbolOnSheet(sheet, &old, Point{100, 100}, PlacementOptions{true, true});
    DisposeLibrarySymbol(&old);
    EXPECT_NE(c, nullptr);
    SetSheetTextString(FindComponentRefDesText(sheet->firstText, c->stored.componentId), sheet->namePool, "R5");
    c->stored.componentFlags[0] |= uint8_t(kComponentSelected | flags);
    int16_t number = 1;
    sheet_fixture::WireEachPinToAnOpenEnd(sheet, c, &number);
    return sheet;
  }
  static std::vector<SheetNetNode*> PinNodes(SheetRecord* sheet) {
    std::vector<SheetNetNode*> pins;
    for (SheetNet* net = sheet->firstNet; net; net = net->next)
      for (SheetNetNode* n = net->firstNode; n; n = n->next)
        if (IsPinNode(n)) pins.push_back(n);
    return pins;
  }
};

TEST_F(ReplaceSymbolTest, MatchedPinsKeepTheirWiresAndUnmatchedOnesLeaveTheirNets) {
  SheetRecord* sheet = FrontSheet(0);
  LibrarySymbolRecord symbol = sheet_fixture::BuildTestSymbol("NEW", 1, 3);  // only pin "1"
  EXPECT_TRUE(ReplaceSelectedSymbols(sheet, symbol).empty());
  DisposeLibrarySymbol(&symbol);
  SheetComponent* made = sheet->firstComponent;
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->next, nullptr);
  EXPECT_EQ(GetSheetComponentSymbolName(made, sheet->namePool), "NEW");
  EXPECT_TRUE(made->stored.componentFlags[0] & kComponentSelected);
  EXPECT_EQ(GetSheetComponentRefDes(made, sheet, false), "R5");
  std::vector<SheetNetNode*> pins = PinNodes(sheet);
  ASSERT_EQ(pins.size(), 1u);  // pin "2" has no namesake: its node and wire are gone
  SheetNetNode* node = pins[0];
  EXPECT_EQ(node->component, made);
  SheetElement* pin = FindSheetComponentPin(sheet, made, 0, "1");
  ASSERT_NE(pin, nullptr);
  EXPECT_EQ(node->stored.position.h, pin->head.points[0].h);
  EXPECT_EQ(node->stored.position.v, pin->head.points[0].v);
  ASSERT_NE(node->wireSlots[0], nullptr);
  SheetWire* w = node->wireSlots[0];
  Point start = w->startNode == node ? w->start : w->end;
  EXPECT_EQ(start.h, node->stored.position.h);
  EXPECT_EQ(start.v, node->stored.position.v);
}

TEST_F(ReplaceSymbolTest, PackagedComponentsAndNetSymbolsAreSkippedAndTold) {
  struct Case {
    uint8_t flags;
    const char* message;
  } cases[] = {{kComponentPackaged, kReplacePackagedMessage}, {kComponentNetSymbol, kReplaceNetSymbolMessage}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    SheetRecord* sheet = FrontSheet(c.flags);
    LibrarySymbolRecord symbol = sheet_fixture::BuildTestSymbol("NEW", 1, 3);
    EXPECT_EQ(ReplaceSelectedSymbols(sheet, symbol), std::vector<std::string>{c.message});
    DisposeLibrarySymbol(&symbol);
    EXPECT_EQ(GetSheetComponentSymbolName(sheet->firstComponent, sheet->namePool), "OLD");
    EXPECT_EQ(PinNodes(sheet).size(), 2u);
  }
}

TEST_F(ReplaceSymbolTest, TheCommandTakesTheOpenLibrarysCurrentSymbol) {
  const std::string path = scratch_.File("Parts.SLB");
  ASSERT_TRUE(sheet_fixture::WriteTestLibrary(path, {"CAP", "RES"}));
  FSSpec spec = SpecOf("Parts.SLB");
  ASSERT_TRUE(OpenSymbolLibraryFile(&spec));
  gOpenSymbolLibrary.currentOrdinal = 2;
  SheetRecord* sheet = FrontSheet(0);
  EXPECT_EQ(DoMenuCommandId(nullptr, 312), 1);
  EXPECT_EQ(GetSheetComponentSymbolName(sheet->firstComponent, sheet->namePool), "RES");
  EXPECT_EQ(PinNodes(sheet).size(), 1u);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// Replacing every selected part of a sheet keeps each designator and leaves
// no moved mark, and walks the sheet's lists and searches the name pool as
// often for a selection four times as large in a sheet four times as large:
// parts with their designators only, and parts whose two pins are wired to
// open ends, with automatic rerouting off and on. The new symbol's pins lie
// where the old one's did, so no wire moves: with rerouting on, each
// replacement's marks go again, as no replacement moved a wire (on the
// former code by a walk of every net of the sheet for each part).
TEST_F(ReplaceSymbolTest, ReplacingASelectionWalksTheSheetANumberOfTimesThatDoesNotGrow) {
  const struct {
    const char* shape;
    bool wired;
    bool rerouting;
  } shapes[] = {{"designated parts", false, false},
                {"wired parts", true, false},
                {"wired parts, automatic rerouting on", true, true}};
  const bool keptMarks = gReplaceKeepsRerouteMarks;
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.shape);
    gReplaceKeepsRerouteMarks = false;
    if (shape.rerouting)
      gSchematicPrefs->drawingOptions |= kAutoReroute;
    else
      gSchematicPrefs->drawingOptions &= uint16_t(~kAutoReroute);
    uint64_t walks[2][kSheetListKinds] = {};
    uint64_t poolBytes[2] = {};
    for (int32_t size : {0, 1}) {
      const int32_t selected = size ? 80 : 20;
      SheetRecord* sheet = NewUntitledSheet();
      if (shape.wired) {
        LibrarySymbolRecord old = sheet_fixture::BuildTestSymbol("OLD", 2, 3);
        int16_t number = 1;
        for (int32_t i = 0; i < 2 * selected; ++i) {
          SheetComponent* c =
              PlaceSymbolOnSheet(sheet, &old, Point{int16_t(60 + (i / 20) * 80), int16_t(60 + (i % 20) * 90)},
                                 PlacementOptions{true, true});
          ASSERT_NE(c, nullptr);
          if (i % 2 == 0) c->stored.componentFlags[0] |= kComponentSelected;
          sheet_fixture::WireEachPinToAnOpenEnd(sheet, c, &number);
        }
        DisposeLibrarySymbol(&old);
      } else {
        sheet_fixture::AddDesignatedParts(sheet, 4 * selected, selected);
      }
      std::vector<std::string> designators;
      for (SheetComponent* c = sheet->firstComponent; c; c = c->next)
        designators.push_back(GetSheetComponentRefDes(c, sheet, false));
      LibrarySymbolRecord symbol = sheet_fixture::BuildTestSymbol("NEW", 2, 3);
      for (int32_t k = 0; k < kSheetListKinds; ++k) walks[size][k] = SheetListWalks(SheetListKind(k));
      poolBytes[size] = PoolBytesSearched();
      EXPECT_TRUE(ReplaceSelectedSymbols(sheet, symbol).empty());
      for (int32_t k = 0; k < kSheetListKinds; ++k) walks[size][k] = SheetListWalks(SheetListKind(k)) - walks[size][k];
      poolBytes[size] = PoolBytesSearched() - poolBytes[size];
      DisposeLibrarySymbol(&symbol);
      // The parts left stay in front in their order, the new ones follow in
      // the order of the parts they replace, each with that part's designator.
      std::vector<std::string> expected, names;
      for (int32_t pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < designators.size(); ++i) {
          const bool replaced = shape.wired ? i % 2 == 0 : int32_t(i) < selected;
          if (replaced == (pass == 1)) expected.push_back(designators[i]);
        }
      int32_t replaced = 0;
      for (SheetComponent* c = sheet->firstComponent; c; c = c->next) {
        names.push_back(GetSheetComponentRefDes(c, sheet, false));
        replaced += GetSheetComponentSymbolName(c, sheet->namePool) == "NEW";
      }
      EXPECT_EQ(names, expected);
      EXPECT_EQ(replaced, selected);
      int32_t wires = 0;
      for (SheetNet* net = sheet->firstNet; net; net = net->next)
        for (SheetNetNode* node = net->firstNode; node; node = node->next) {
          if (!IsPinNode(node) || !node->wireSlots[0]) continue;
          ++wires;
          EXPECT_EQ(node->wireSlots[0]->flags[0] & 0x60, 0) << "moved marks";
        }
      EXPECT_EQ(wires, shape.wired ? 4 * selected : 0);
    }
    for (int32_t k = 0; k < kSheetListKinds; ++k) EXPECT_EQ(walks[1][k], walks[0][k]) << "list " << k;
    EXPECT_EQ(poolBytes[1], poolBytes[0]) << "bytes of the pool searched";
  }
  gReplaceKeepsRerouteMarks = keptMarks;
}

// Each replaced part's wired pins are found among the nets it touches, not
// by a walk of every net of the sheet: replacing four times as many parts of
// a sheet four times as large walks nets' nodes at most four times as often,
// and the sheet's lists as often. Parts with each pin wired to an open end
// (every other one replaced), parts that share nets with their neighbours,
// and such parts whose pin "2" has no namesake on the new symbol, so that
// each shared net loses both its pins, one as the part before it is
// replaced, and goes.
TEST_F(ReplaceSymbolTest, ReplacingWiredPartsWalksTheNetsTheyTouch) {
  const struct {
    const char* shape;
    bool shared;
    int32_t newPins;
  } shapes[] = {{"parts wired to open ends", false, 2},
                {"parts sharing nets", true, 2},
                {"parts sharing nets through pins without namesakes", true, 1}};
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.shape);
    uint64_t nodeWalks[2] = {};
    uint64_t walks[2][kSheetListKinds] = {};
    for (int32_t size : {0, 1}) {
      const int32_t selected = size ? 80 : 20;
      const int32_t parts = shape.shared ? selected : 2 * selected;
      SheetRecord* sheet = NewUntitledSheet();
      LibrarySymbolRecord old = sheet_fixture::BuildTestSymbol("OLD", 2, 3);
      std::vector<SheetComponent*> placed;
      int16_t number = 1;
      for (int32_t i = 0; i < parts; ++i) {
        SheetComponent* c = PlaceSymbolOnSheet(
            sheet, &old, Point{int16_t(60 + (i / 20) * 80), int16_t(60 + (i % 20) * 90)}, PlacementOptions{true, true});
        ASSERT_NE(c, nullptr);
        if (shape.shared || i % 2 == 0) c->stored.componentFlags[0] |= kComponentSelected;
        if (!shape.shared) sheet_fixture::WireEachPinToAnOpenEnd(sheet, c, &number);
        placed.push_back(c);
      }
      DisposeLibrarySymbol(&old);
      if (shape.shared) WireRowNeighbours(sheet, placed, &number);
      LibrarySymbolRecord symbol = sheet_fixture::BuildTestSymbol("NEW", shape.newPins, 3);
      nodeWalks[size] = PinSearchNodeWalks();
      for (int32_t k = 0; k < kSheetListKinds; ++k) walks[size][k] = SheetListWalks(SheetListKind(k));
      EXPECT_TRUE(ReplaceSelectedSymbols(sheet, symbol).empty());
      nodeWalks[size] = PinSearchNodeWalks() - nodeWalks[size];
      for (int32_t k = 0; k < kSheetListKinds; ++k) walks[size][k] = SheetListWalks(SheetListKind(k)) - walks[size][k];
      DisposeLibrarySymbol(&symbol);
      int32_t replaced = 0;
      for (SheetComponent* c = sheet->firstComponent; c; c = c->next)
        replaced += GetSheetComponentSymbolName(c, sheet->namePool) == "NEW";
      EXPECT_EQ(replaced, selected);
      // Every pin left in a net keeps its wire, a replaced part's on the new
      // symbol; a shared net keeps both its pins when they find their
      // namesakes, and goes when they do not.
      int32_t wiredPins = 0;
      for (SheetNet* net = sheet->firstNet; net; net = net->next)
        for (SheetNetNode* node = net->firstNode; node; node = node->next) {
          if (!IsPinNode(node)) continue;
          EXPECT_NE(node->wireSlots[0], nullptr);
          const bool selected = (node->component->stored.componentFlags[0] & kComponentSelected) != 0;
          EXPECT_EQ(GetSheetComponentSymbolName(node->component, sheet->namePool), selected ? "NEW" : "OLD");
          ++wiredPins;
        }
      const int32_t links = parts - (parts + 19) / 20;
      EXPECT_EQ(wiredPins, !shape.shared ? 2 * parts : shape.newPins == 2 ? 2 * links : 0);
    }
    EXPECT_LE(nodeWalks[1], 4 * nodeWalks[0]) << "walks of nets' nodes: " << nodeWalks[0] << ", " << nodeWalks[1];
    for (int32_t k = 0; k < kSheetListKinds; ++k) EXPECT_EQ(walks[1][k], walks[0][k]) << "list " << k;
  }
}

// A ground net every replaced part is tapped to is not walked for each part:
// replacing all parts of a ground net reads no more nodes in normalising
// than two normalisations of the whole net and a few for each part, for 20
// parts and for 80 (and walks the sheet's lists as often for both). Ground pins that find their namesakes keep
// their taps; ground pins that do not leave the net, each junction they
// leave behind joining the bar's wires, until the net has no pin and goes.
TEST_F(ReplaceSymbolTest, ReplacingPartsOnOneGroundNetReadsItsNodesOnce) {
  const struct {
    const char* shape;
    const char* ground;
    int32_t newPins;
  } shapes[] = {{"ground pins that keep their namesakes", "1", 2}, {"ground pins without namesakes", "2", 1}};
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.shape);
    uint64_t walks[2][kSheetListKinds] = {};
    for (int32_t size : {0, 1}) {
      const int32_t parts = size ? 80 : 20;
      SCOPED_TRACE(parts);
      SheetRecord* sheet = NewUntitledSheet();
      LibrarySymbolRecord old = sheet_fixture::BuildTestSymbol("OLD", 2, 3);
      std::vector<SheetComponent*> placed;
      for (int32_t i = 0; i < parts; ++i) {
        SheetComponent* c = PlaceSymbolOnSheet(
            sheet, &old, Point{int16_t(60 + (i / 20) * 80), int16_t(60 + (i % 20) * 90)}, PlacementOptions{true, true});
        ASSERT_NE(c, nullptr);
        c->stored.componentFlags[0] |= kComponentSelected;
        placed.push_back(c);
      }
      DisposeLibrarySymbol(&old);
      int16_t number = 1;
      SheetNet* ground = WireToGround(sheet, placed, shape.ground, &number);
      ASSERT_NE(ground, nullptr);
      int32_t nodesBefore = 0;
      for (SheetNetNode* node = ground->firstNode; node; node = node->next) ++nodesBefore;
      // What a normalisation of the whole net reads (the net is normal: it
      // stays as it is).
      uint64_t wholeNet = NodesNormalized();
      NormalizeSheetNet(&ground, false);
      ASSERT_NE(ground, nullptr);
      wholeNet = NodesNormalized() - wholeNet;
      LibrarySymbolRecord symbol = sheet_fixture::BuildTestSymbol("NEW", shape.newPins, 3);
      uint64_t nodesRead = NodesNormalized();
      for (int32_t k = 0; k < kSheetListKinds; ++k) walks[size][k] = SheetListWalks(SheetListKind(k));
      EXPECT_TRUE(ReplaceSelectedSymbols(sheet, symbol).empty());
      nodesRead = NodesNormalized() - nodesRead;
      EXPECT_LE(nodesRead, 2 * wholeNet + 8 * uint64_t(parts)) << "a normalisation of the net reads " << wholeNet;
      for (int32_t k = 0; k < kSheetListKinds; ++k) walks[size][k] = SheetListWalks(SheetListKind(k)) - walks[size][k];
      DisposeLibrarySymbol(&symbol);
      int32_t replaced = 0;
      for (SheetComponent* c = sheet->firstComponent; c; c = c->next)
        replaced += GetSheetComponentSymbolName(c, sheet->namePool) == "NEW";
      EXPECT_EQ(replaced, parts);
      // Each pin left is wired, at its pin of the new symbol; the ground net
      // keeps its nodes, or is gone.
      int32_t wiredPins = 0, groundPins = 0, groundNodes = 0;
      bool groundLeft = false;
      for (SheetNet* net = sheet->firstNet; net; net = net->next) {
        groundLeft |= net == ground;
        for (SheetNetNode* node = net->firstNode; node; node = node->next) {
          groundNodes += net == ground;
          if (!IsPinNode(node)) continue;
          ASSERT_NE(node->wireSlots[0], nullptr);
          SheetWire* w = node->wireSlots[0];
          const Point start = w->startNode == node ? w->start : w->end;
          EXPECT_EQ(start.h, node->stored.position.h);
          EXPECT_EQ(start.v, node->stored.position.v);
          ++wiredPins;
          groundPins += net == ground;
        }
      }
      EXPECT_EQ(wiredPins, shape.newPins == 2 ? 2 * parts : parts);
      EXPECT_EQ(groundLeft, shape.newPins == 2);
      EXPECT_EQ(groundPins, shape.newPins == 2 ? parts : 0);
      if (groundLeft) {
        // As normalising the whole net again would leave it.
        const Rect bounds = ground->stored.bounds;
        const uint8_t flags = ground->stored.flags[0];
        NormalizeSheetNet(&ground, false);
        ASSERT_NE(ground, nullptr);
        EXPECT_EQ(std::memcmp(&bounds, &ground->stored.bounds, sizeof bounds), 0);
        EXPECT_EQ(flags, ground->stored.flags[0]);
        EXPECT_EQ(groundNodes, nodesBefore);
      }
    }
    for (int32_t k = 0; k < kSheetListKinds; ++k) EXPECT_EQ(walks[1][k], walks[0][k]) << "list " << k;
  }
}

// Parts each of whose replacements would put its new pins on the pins of
// the part after it, in two rows of as many selected parts. The first row
// ends at a part left unselected: each part of it is left as it is, the last
// for the part after it, each other for the one after it, left as it is. The
// second row, far below, ends free, and each part of it is replaced. Rows
// four times as long are weighed in as many walks of the sheet's lists (the
// former code walked them once more for each part of the first row).
TEST_F(ReplaceSymbolTest, RefusalsThatLeadToOneAnotherAreWeighedInWalksThatDoNotGrow) {
  uint64_t walks[2][kSheetListKinds] = {};
  for (int32_t size : {0, 1}) {
    const int32_t row = size ? 80 : 20;
    SCOPED_TRACE(row);
    SheetRecord* sheet = NewUntitledSheet();
    LibrarySymbolRecord old = sheet_fixture::BuildTestSymbol("OLD", 2, 3);
    for (int16_t v : {60, 600})
      for (int32_t i = 0; i < row + (v == 60); ++i) {
        SheetComponent* c =
            PlaceSymbolOnSheet(sheet, &old, Point{v, int16_t(60 + 30 * i)}, PlacementOptions{true, true});
        ASSERT_NE(c, nullptr);
        if (i < row) c->stored.componentFlags[0] |= kComponentSelected;
      }
    DisposeLibrarySymbol(&old);
    // The new symbol's pins 30 points right of the old one's.
    LibrarySymbolRecord symbol = sheet_fixture::BuildTestSymbol("NEW", 2, 3);
    for (SheetElement* e = symbol.firstElement; e; e = e->next)
      if (e->head.kind == kElementNode) OffsetSheetElement(e, Point{0, 30});
    for (int32_t k = 0; k < kSheetListKinds; ++k) walks[size][k] = SheetListWalks(SheetListKind(k));
    MoveBlock refused = MoveBlock::kNone;
    EXPECT_TRUE(ReplaceSelectedSymbols(sheet, symbol, &refused).empty());
    for (int32_t k = 0; k < kSheetListKinds; ++k) walks[size][k] = SheetListWalks(SheetListKind(k)) - walks[size][k];
    DisposeLibrarySymbol(&symbol);
    EXPECT_EQ(refused, MoveBlock::kRest);
    int32_t replaced[2] = {};
    for (SheetComponent* c = sheet->firstComponent; c; c = c->next)
      replaced[c->stored.position.v == 600] += GetSheetComponentSymbolName(c, sheet->namePool) == "NEW";
    EXPECT_EQ(replaced[0], 0);
    EXPECT_EQ(replaced[1], row);
  }
  for (int32_t k = 0; k < kSheetListKinds; ++k) EXPECT_EQ(walks[1][k], walks[0][k]) << "list " << k;
}

}  // namespace
