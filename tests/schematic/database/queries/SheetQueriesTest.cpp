// Sheet queries: nodes, wires, pins and buses found at the distances of the
// editor's tools (tables at the edges of each tolerance), slanted segments
// tested to the pixel, directions, and the texts of components.
#include <gtest/gtest.h>

#include "platform/testing/ScriptedPresenter.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/queries/SheetPointIndex.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/SheetElements.h"
#include "tests/schematic/support/SheetFixtures.h"

using namespace sheet_fixture;

namespace {

// Every test starts from a freshly built small sheet that is disposed of afterwards, so a test may
// add texts or bus segments, or shift component bounds, without putting anything back.
class SheetQueries : public ::testing::Test {
 protected:
  void SetUp() override { small_ = BuildSmallSheet(); }
  void TearDown() override { DisposeSheetRecord(small_.sheet); }

  testing_platform::ScriptedPresenter presenter_;
  SmallSheet small_;
};

// The junction of the small sheet is at (60, 205), the pin node at (90, 205).
TEST_F(SheetQueries, NodesAreFoundWithinThreePointsUnlessExact) {
  // Points are given as (v, h). The tolerance is counted on each axis separately: (57, 202) is 3
  // off both ways and is still found, while (64, 205) is 4 off on one axis and is not. Selector 0
  // takes any node, 1 and 4 tell the pin node from the junction, and a negative selector takes
  // only nodes of the component with that id, so -1 finds the node at (90, 205) and -2 does not.
  const struct {
    Point p;
    bool exact;
    int32_t selector;
    bool found;
  } rows[] = {
      {{60, 205}, true, 0, true},   {{63, 205}, false, 0, true},  {{63, 205}, true, 0, false},
      {{64, 205}, false, 0, false}, {{57, 202}, false, 0, true},  {{56, 205}, false, 0, false},
      {{60, 205}, true, 4, true},   {{60, 205}, true, 1, false},  {{90, 205}, true, 1, true},
      {{90, 205}, true, -1, true},  {{90, 205}, true, -2, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.p.v << "," << row.p.h << " exact " << row.exact << " selector "
                                    << row.selector);
    // The lookup moves the point it is given onto the node it finds, so it works on a copy and the
    // table row stays as written for the trace.
    Point p = row.p;
    SheetNetNode* node = FindSheetNetAtPoint(small_.sheet, &p, row.exact, row.selector);
    EXPECT_EQ(node != nullptr, row.found);
    if (node) {
      EXPECT_EQ(p.v, node->stored.position.v);
      EXPECT_EQ(p.h, node->stored.position.h);
    }
  }
}

// The pin wire runs up along h 205 from (90, 205) through (75, 205) to (60, 205).
TEST_F(SheetQueries, StraightWireSegmentsAreHitWithinTheirWidenedRectangles) {
  // Segments count from 1 and 0 means no hit. Across the wire the reach is 3 points on either
  // side: h 202 and 208 hit, 201 and 209 miss. Along the wire nothing is added past the start, so
  // v 91 misses although it is only one point beyond 90. A thin test accepts only the line itself.
  const struct {
    Point p;
    bool thin;
    int16_t segment;
  } rows[] = {
      {{80, 205}, false, 1}, {{80, 202}, false, 1}, {{80, 201}, false, 0}, {{80, 208}, false, 1},
      {{80, 209}, false, 0}, {{90, 205}, false, 1}, {{91, 205}, false, 0}, {{70, 205}, false, 2},
      {{80, 205}, true, 1},  {{80, 206}, true, 0},  {{80, 204}, true, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.p.v << "," << row.p.h << " thin " << row.thin);
    Point p = row.p;
    int16_t direction = -1;
    EXPECT_EQ(HitTestSheetWire(small_.pinWire, row.thin, &p, nullptr, nullptr, &direction, false), row.segment);
    if (row.segment) {
      // Even with snapping off, a hit at h 202 or 208 comes back moved sideways onto the wire's
      // line.
      EXPECT_EQ(p.h, 205);
      EXPECT_EQ(direction, kDirUp);
    }
  }
}

TEST_F(SheetQueries, SnappingMovesAPointOntoAnEndLessThanFourPointsAway) {
  // The point is 3 away from the end (60, 205) in v and 2 in h, both under 4, so both coordinates
  // jump to the end.
  Point p{63, 207};
  ASSERT_EQ(HitTestSheetWire(small_.pinWire, false, &p, nullptr, nullptr, nullptr, true), 2);
  EXPECT_EQ(p.v, 60);
  EXPECT_EQ(p.h, 205);
  // Exactly 4 away is already too far: the segment is still hit, but v keeps its 64.
  p = Point{64, 205};
  ASSERT_EQ(HitTestSheetWire(small_.pinWire, false, &p, nullptr, nullptr, nullptr, true), 2);
  EXPECT_EQ(p.v, 64);
}

TEST_F(SheetQueries, TheLastSegmentOfAWireEndingOnABusIsFoundOnlyWhenAskedFor) {
  Point p{45, 205};
  // The flag works both ways: going in it says whether a last segment ending on a bus may be
  // returned, and coming out it says whether the hit was such a segment.
  bool last = false;
  int16_t segment = 0;
  EXPECT_EQ(FindSheetWireAtPoint(small_.sheet, &p, false, &segment, &last, false), nullptr);
  last = true;
  EXPECT_EQ(FindSheetWireAtPoint(small_.sheet, &p, false, &segment, &last, false), small_.busWire);
  EXPECT_TRUE(last);
  EXPECT_EQ(segment, 1);
  p = Point{80, 205};
  // The previous lookup left the flag true, so it is cleared before an ordinary wire is asked for.
  // That wire is found without the permission and leaves the flag false.
  last = false;
  EXPECT_EQ(FindSheetWireAtPoint(small_.sheet, &p, false, &segment, &last, false), small_.pinWire);
  EXPECT_FALSE(last);
}

TEST_F(SheetQueries, SlantedSegmentsAreTestedToThePixel) {
  // A wire from (200, 200) down to the right to (240, 240).
  SheetWire wire{};
  // The wire stands alone on the stack with just its two ends, which makes it a single segment.
  // Its bounds are worked out from those ends, so they come after both are set.
  wire.start = Point{200, 200};
  wire.end = Point{240, 240};
  GetSheetWireBounds(&wire);
  // The line runs where v equals h, so the difference of the two is the sideways offset: at v 220,
  // offsets 2 and 4 hit and 6 misses. The point (212, 230) lies well inside the bounding rectangle
  // but 18 off the line, which shows that the rectangle alone does not decide. The thin test
  // already rejects an offset of 2.
  const struct {
    Point p;
    bool thin;
    bool hit;
  } rows[] = {
      {{220, 220}, false, true},  {{220, 222}, false, true},  {{220, 224}, false, true},
      {{220, 226}, false, false}, {{212, 230}, false, false}, {{220, 220}, true, true},
      {{220, 222}, true, false},  {{240, 240}, true, true},  // an end always hits
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.p.v << "," << row.p.h << " thin " << row.thin);
    Point p = row.p;
    int16_t direction = 0;
    EXPECT_EQ(HitTestSheetWire(&wire, row.thin, &p, nullptr, nullptr, &direction, false) == 1, row.hit);
    if (row.hit) {
      // Both axes change by 40 here, and such a tie goes to the horizontal direction.
      EXPECT_EQ(direction, kDirRight);
    }
  }
}

TEST_F(SheetQueries, SegmentDirectionsFollowTheDominantAxis) {
  SheetWire wire{};
  // The longer axis wins: (0, 0) to (10, 4) goes 10 down and 4 right, so it counts as down, and
  // with the two swapped it counts as right. A segment of no length has no direction.
  const struct {
    Point a, b;
    int16_t code;
  } rows[] = {{{0, 0}, {0, 10}, kDirRight}, {{0, 10}, {0, 0}, kDirLeft}, {{10, 0}, {0, 0}, kDirUp},
              {{0, 0}, {10, 0}, kDirDown},  {{0, 0}, {10, 4}, kDirDown}, {{0, 0}, {4, 10}, kDirRight},
              {{5, 5}, {5, 5}, kDirNone}};
  for (const auto& row : rows) {
    wire.start = row.a;
    wire.end = row.b;
    EXPECT_EQ(SheetWireSegmentDirection(&wire, 1, false), row.code);
    // The last argument asks for the segment as walked from its end to its start.
    EXPECT_EQ(SheetWireSegmentDirection(&wire, 1, true), OppositeDirection(row.code));
  }
  EXPECT_EQ(OppositeDirection(kDirRight), kDirLeft);
  EXPECT_EQ(OppositeDirection(kDirUp), kDirDown);
}

// The small sheet's component has its pin's connection point at (100, 205),
// the pin running up to (90, 205).
TEST_F(SheetQueries, PinsAreFoundByNumberNameOrPointWithinTwoPoints) {
  PinSource pins = ComponentPins(small_.sheet, small_.component);
  int16_t direction = 0;
  // The number alone finds the pin here, since the point (0, 0) is nowhere near it. A number of 0
  // and an empty name, as used below, leave those criteria out.
  EXPECT_NE(FindSymbolPinElement(pins, 1, "", Point{0, 0}, false, &direction), nullptr);
  // The direction points from (90, 205) out to the connection point at (100, 205), against the way
  // the pin is described above.
  EXPECT_EQ(direction, kDirDown);
  EXPECT_NE(FindSymbolPinElement(pins, 0, "1", Point{0, 0}, false, nullptr), nullptr);
  const struct {
    Point p;
    bool exact;
    bool found;
  } rows[] = {
      {{100, 205}, true, true}, {{102, 205}, false, true}, {{102, 205}, true, false}, {{103, 205}, false, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.p.v << "," << row.p.h << " exact " << row.exact);
    EXPECT_EQ(FindSymbolPinElement(pins, 0, "", row.p, row.exact, nullptr) != nullptr, row.found);
    Point p = row.p;
    // The search through the component list must agree with the search in one component's pins,
    // row by row. It takes its point by address because it also moves it.
    EXPECT_EQ(
        FindSymbolPinAtPoint(small_.sheet, small_.sheet->firstComponent, &p, row.exact, nullptr, nullptr) != nullptr,
        row.found);
    if (row.found) {
      EXPECT_EQ(p.v, 100);  // moved onto the connection point
    }
  }
}

TEST_F(SheetQueries, ComponentsUpTo72PointsAwayAreSearchedForPins) {
  SheetComponent* c = small_.component;
  for (int16_t away : {72, 73}) {
    // Only the bounds move, and the pin stays at (100, 205). The top edge lands at v 172 and then
    // 173, which is 72 and 73 below the point asked for, so a miss can only come from the
    // component being passed over.
    SetSheetComponentBounds(c, Rect{int16_t(100 + away), 200, int16_t(120 + away), 210});
    Point p{100, 205};
    EXPECT_EQ(FindSymbolPinAtPoint(small_.sheet, c, &p, true, nullptr, nullptr) != nullptr, away == 72) << away;
  }
}

// The small sheet's bus bar spans v 30..32, h 100..301.
TEST_F(SheetQueries, BusSegmentsAreFoundByNumberOrWithinTwoPoints) {
  // A positive number picks the segment by that number and ignores the point, as the (0, 0) rows
  // show. With 0 the point decides with some reach, so v 33 is found beside the bar and 34 is not.
  // With -1 the point decides without that reach: 31 is found and 33 is not.
  const struct {
    Point p;
    int16_t number;
    bool found;
  } rows[] = {{{31, 150}, 0, true},  {{33, 150}, 0, true}, {{34, 150}, 0, false}, {{33, 150}, -1, false},
              {{31, 150}, -1, true}, {{0, 0}, 1, true},    {{0, 0}, 2, false}};
  for (const auto& row : rows) {
    int16_t index = 0;
    Handle bus = FindBusAtPoint(small_.sheet, row.p, row.number, &index, false);
    EXPECT_EQ(bus != 0, row.found) << row.p.v << "," << row.p.h << " number " << row.number;
    if (bus) {
      EXPECT_EQ(index, 1);
    }
  }
}

TEST_F(SheetQueries, ABoxSegmentIsHitAlongItsLine) {
  BusSegment diagonal{};
  // For a diagonal segment the rectangle only holds the two ends of a line. The point (120, 121)
  // is one off that line and hits, while (110, 130) is inside the rectangle but 20 off and misses.
  diagonal.rect = Rect{100, 100, 140, 140};  // the line from (100, 100) to (140, 140)
  diagonal.flags[0] = kSegmentDiagonal;
  diagonal.number = 9;
  AddBusSegment(small_.bus, diagonal);
  int16_t index = 0;
  EXPECT_EQ(FindBusAtPoint(small_.sheet, Point{120, 121}, 0, &index, false), small_.bus);
  // The index is the place in the bus, counted from 1, and not the segment's own number 9: the bar
  // comes first and the added segment second.
  EXPECT_EQ(index, 2);
  EXPECT_EQ(FindBusAtPoint(small_.sheet, Point{110, 130}, 0, &index, false), Handle(0));
  // The same point that hit above finds nothing once the last argument is true.
  EXPECT_EQ(FindBusAtPoint(small_.sheet, Point{120, 121}, 0, &index, true), Handle(0));
}

TEST_F(SheetQueries, TheDrawingFlagsNestNineDeep) {
  gSheetDrawFlags = 0x09;
  for (int32_t i = 0; i < kDrawFlagStackDepth; ++i) EXPECT_TRUE(PushSheetDrawFlags());
  // A push on a full stack is refused, so only the pushes that succeeded are matched by pops
  // below.
  EXPECT_FALSE(PushSheetDrawFlags());
  // The flags are cleared first so that the value seen after the pops can only have come from the
  // stack.
  gSheetDrawFlags = 0;
  for (int32_t i = 0; i < kDrawFlagStackDepth; ++i) PopSheetDrawFlags();
  EXPECT_EQ(gSheetDrawFlags, 0x09u);
  ASSERT_TRUE(BeginPixelHitTest(Point{10, 10}));
  // The hit test drops bit 0x01 and keeps 0x08 while it runs, and its end brings back the full
  // 0x09.
  EXPECT_EQ(gSheetDrawFlags, 0x08u);
  EndPixelHitTest();
  EXPECT_EQ(gSheetDrawFlags, 0x09u);
  // The flags are global and the fixture does not reset them, so they are cleared for the tests
  // that follow.
  gSheetDrawFlags = 0;
}

TEST_F(SheetQueries, ComponentTextsAreFoundByKindAndOwner) {
  SheetRecord* sheet = small_.sheet;
  SheetComponent* c = small_.component;
  SheetText* name = AddText(sheet, kTextName, "RES", 1);
  SheetText* value = AddText(sheet, kTextValue, "10K", 1);
  SheetText* attribute = AddText(sheet, kTextValue, "PN{X}", 1);
  // The attribute has the same kind and owner as the value before it and differs by this flag.
  // Attribute lookups by place then give the value at 0 and this text at 1.
  SetTextFlagsWord(attribute, kTextFlagAttribute);
  SheetText* pinText = AddText(sheet, 1, " IN ", 1);
  SetTextFlagsWord(pinText, kTextFlagFree);
  // A net label belongs to a wire through its owner number, not to a component, so its owner id
  // stays 0. Wire 1 is the pin wire, and wire 2, the bus wire, is left without a label.
  SetSheetTextOwnerNumber(AddText(sheet, kTextNetLabel, "NET1", 0), 1);
  EXPECT_EQ(FindComponentNameText(c, sheet->firstText), name);
  EXPECT_EQ(FindComponentRefDesText(sheet->firstText, 1), small_.refDes);
  EXPECT_EQ(FindComponentAttributeText(c, sheet->firstText, 0), value);
  EXPECT_EQ(FindComponentAttributeText(c, sheet->firstText, 1), attribute);
  EXPECT_EQ(FindComponentAttributeText(c, sheet->firstText, 2), nullptr);
  EXPECT_EQ(FindComponentAttributeText(c, sheet->firstText, 7), nullptr);
  // The blanks around " IN " are trimmed. Where the owner has no text to give, as for 2 in the
  // next check, the number itself comes back as text.
  EXPECT_EQ(GetOwnerTextString(sheet->firstText, sheet->namePool, 1, 1), "IN");
  EXPECT_EQ(GetOwnerTextString(sheet->firstText, sheet->namePool, 1, 2), "2");
  EXPECT_EQ(FindSheetWireLabelText(sheet, small_.pinWire)->stored.textKind, kTextNetLabel);
  EXPECT_EQ(FindSheetWireLabelText(sheet, small_.busWire), nullptr);
  SheetNet* net = nullptr;
  EXPECT_EQ(FindSheetWireByNumber(sheet->firstNet, 2, &net), small_.busWire);
  EXPECT_EQ(net, small_.net);
  EXPECT_EQ(FindSheetWireByNumber(sheet->firstNet, 3, &net), nullptr);
}

// The place of the net in the sheet's net list.
int32_t NetOrder(const SheetRecord* sheet, const SheetNet* net) {
  int32_t order = 0;
  for (const SheetNet* n = WalkSheetNets(sheet); n; n = n->next, ++order)
    if (n == net) return order;
  return -1;
}

// The pin find by component answers as the plain walk's exact find with that
// component's selector, at every point of the stretch, and names the found
// node's net by its place in the list.
void ExpectPinFindsOfPlainWalk(SheetRecord* sheet, const SheetPointIndex& index, std::initializer_list<int32_t> ids,
                               int16_t top, int16_t bottom, int16_t left, int16_t right) {
  // Counts the hits, because a scan in which both sides found nothing anywhere would agree without
  // proving anything.
  int32_t found = 0;
  for (int16_t v = top; v <= bottom; ++v)
    for (int16_t h = left; h <= right; ++h)
      for (int32_t id : ids) {
        Point plain{v, h};
        // A component's selector is its id negated, so id 3 asks with -3. An id of 0 or -1
        // therefore turns into selector 0 or 1, which do not name a component.
        SheetNetNode* expected = FindSheetNetAtPoint(sheet, &plain, true, -id);
        // No answer can be -2, so a lookup that leaves the order unwritten shows up, on a miss as
        // well, where -1 is expected.
        int32_t order = -2;
        ASSERT_EQ(index.FindPinNodeAt(id, Point{v, h}, &order), expected) << v << "," << h << " component " << id;
        ASSERT_EQ(order, expected ? NetOrder(sheet, expected->net) : -1) << v << "," << h << " component " << id;
        found += expected != nullptr;
      }
  EXPECT_GT(found, 0);
}

// The index, and the wire tool's layout index, answer every point lookup as
// the plain walk does: the same node, component, pin, moved point and
// direction, over a scan of every point of a stretch of a sheet where nodes of
// neighbouring nets share positions and components' search areas overlap.
TEST(SheetPointIndexTest, EveryLookupGivesThePlainWalksAnswer) {
  SheetRecord* sheet = BuildLargeSheet(80, 400);
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next) SetSheetComponentBounds(c, SheetComponentBounds(c));
  // A lone net with a node on a pin of the second component, after the others.
  SheetNet* extra = NewSheetNet();
  AppendSheetNet(extra, &sheet->firstNet, &sheet->lastNet);
  AddNode(extra, Point{100, 160}, nullptr);
  // The bounds are taken after the node is added, because a node outside its net's bounds is not
  // found.
  GetSheetNetBounds(extra);
  // The index is built once the sheet is complete, and the test adds no nets, nodes or bounds
  // after this.
  const SheetPointIndex index(sheet);
  int32_t nodesFound = 0, pinsFound = 0;
  for (int16_t v = 60; v <= 150; ++v)
    for (int16_t h = 40; h <= 360; ++h)
      for (bool exact : {false, true}) {
        for (int32_t selector : {0, 1, 4, -2, -3}) {
          // Each lookup may move its point, so each gets its own copy, and the moved points are
          // compared as well as the nodes.
          Point plain{v, h}, indexed{v, h};
          SheetNetNode* expected = FindSheetNetAtPoint(sheet, &plain, exact, selector);
          ASSERT_EQ(index.FindNetAtPoint(&indexed, exact, selector), expected)
              << v << "," << h << " exact " << exact << " selector " << selector;
          ASSERT_EQ(indexed.v, plain.v);
          ASSERT_EQ(indexed.h, plain.h);
          Point laidOut{v, h};
          ASSERT_EQ(FindSheetNetAtPointIndexed(sheet, &laidOut, exact, selector), expected)
              << v << "," << h << " exact " << exact << " selector " << selector;
          ASSERT_EQ(laidOut.v, plain.v);
          ASSERT_EQ(laidOut.h, plain.h);
          nodesFound += expected != nullptr;
        }
        Point plain{v, h}, indexed{v, h};
        SheetElement *plainPin = nullptr, *indexedPin = nullptr;
        // Both directions start from the same odd value, so on a miss the index must also leave
        // the caller's variable just as the plain walk does.
        int16_t plainDirection = -7, indexedDirection = -7;
        SheetComponent* expected =
            FindSymbolPinAtPoint(sheet, sheet->firstComponent, &plain, exact, &plainPin, &plainDirection);
        ASSERT_EQ(index.FindSymbolPinAtPoint(&indexed, exact, &indexedPin, &indexedDirection), expected)
            << v << "," << h << " exact " << exact;
        ASSERT_EQ(indexedPin, plainPin);
        ASSERT_EQ(indexedDirection, plainDirection);
        ASSERT_EQ(indexed.v, plain.v);
        ASSERT_EQ(indexed.h, plain.h);
        Point laidOut{v, h};
        SheetElement* laidOutPin = nullptr;
        int16_t laidOutDirection = -7;
        // This lookup is handed the sheet and no index object, so it is held against the plain
        // walk separately.
        ASSERT_EQ(FindSymbolPinAtPointIndexed(sheet, &laidOut, exact, &laidOutPin, &laidOutDirection), expected)
            << v << "," << h << " exact " << exact;
        ASSERT_EQ(laidOutPin, plainPin);
        ASSERT_EQ(laidOutDirection, plainDirection);
        ASSERT_EQ(laidOut.v, plain.v);
        ASSERT_EQ(laidOut.h, plain.h);
        pinsFound += expected != nullptr;
      }
  EXPECT_GT(nodesFound, 0);
  EXPECT_GT(pinsFound, 0);
  ExpectPinFindsOfPlainWalk(sheet, index, {1, 2, 3, 4, 80, 81}, 60, 150, 40, 360);
  DisposeSheetRecord(sheet);
}

// A pin node outside its net's bounds, pin nodes whose component ids lie far
// apart (a damaged sheet) and ids of no selector (0 and below: the plain find
// then takes any node, or junctions) are answered as by the plain walk.
TEST(SheetPointIndexTest, PinFindsHoldForStrayNodesAndScatteredIds) {
  SheetRecord* sheet = BuildLargeSheet(8, 40);
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next) SetSheetComponentBounds(c, SheetComponentBounds(c));
  SheetNet* extra = NewSheetNet();
  AppendSheetNet(extra, &sheet->firstNet, &sheet->lastNet);
  SheetNetNode* inside = AddNode(extra, Point{100, 160}, sheet->firstComponent);
  SheetNetNode* stray = AddNode(extra, Point{120, 170}, sheet->firstComponent);
  // Set by hand, since computed bounds would take in both nodes. The stray one at (120, 170) lies
  // past the bottom edge 110 and the right edge 165.
  SetSheetNetBounds(extra, Rect{90, 150, 110, 165});  // holds the first, not the stray one
  const int32_t id = sheet->firstComponent->stored.componentId;
  for (bool scattered : {false, true}) {
    // Only the two nodes get the far-off id, and the component keeps its own. The index is built
    // anew below in each round, so it sees the ids of that round.
    if (scattered) inside->componentId = stray->componentId = 5000000;
    const SheetPointIndex index(sheet);
    const int32_t asked = scattered ? 5000000 : id;
    ExpectPinFindsOfPlainWalk(sheet, index, {asked, 1, 2, 3, 0, -1}, 60, 180, 40, 360);
    int32_t order = -2;
    EXPECT_EQ(index.FindPinNodeAt(asked, Point{100, 160}, &order), inside);
    EXPECT_EQ(order, NetOrder(sheet, extra));
    // The stray node has the right component and position but is refused because of its net's
    // bounds, as in the plain walk.
    EXPECT_EQ(index.FindPinNodeAt(asked, Point{120, 170}, &order), nullptr);
    // This id has no positive counterpart in 32 bits, so it cannot be negated into a selector for
    // the plain walk and is put to the index alone.
    EXPECT_EQ(index.FindPinNodeAt(INT32_MIN, Point{100, 160}, &order), nullptr);
    EXPECT_EQ(order, -1);
  }
  DisposeSheetRecord(sheet);
}

}  // namespace
