// Moving and rotating the selection with its wiring, rerouting, and the
// Signal Information dialogs of nets and buses, on sheets built in code; the
// nets' invariants are checked after every step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/core/Resources.h"
#include "platform/core/Strings.h"
#include "platform/core/Testing.h"
#include "platform/draw/Geometry.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/records/NumberSets.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/routing/WireRouter.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/database/wiring/WireShapes.h"
#include "schematic/database/wiring/WiringHooks.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/editing/NetMaintenance.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "schematic/editor/windows/SheetWindows.h"
#include "schematic/editor/windows/WiringHookup.h"
#include "tests/schematic/editor/editing/EditingFixture.h"
#include "tests/schematic/editor/editing/NetInvariants.h"
#include "tests/schematic/support/SheetFixtures.h"

using editing_test::NetInvariantFaults;
using sheet_fixture::AddComponent;
using sheet_fixture::AddNode;
using sheet_fixture::AddText;
using sheet_fixture::AddWire;

namespace {

std::vector<Point> PointsOf(const SheetWire* w) {
  std::vector<Point> points{w->start};
  for (int32_t i = 0; i < w->vertexCount; ++i) points.push_back(WireVertices(w)[i]);
  points.push_back(w->end);
  return points;
}
std::string Describe(const std::vector<Point>& points) {
  std::string out;
  for (Point p : points) out += "(" + std::to_string(p.v) + "," + std::to_string(p.h) + ")";
  return out;
}
std::vector<Point> Shifted(std::vector<Point> points, int16_t dv, int16_t dh, size_t from, size_t to) {
  for (size_t i = from; i < to && i < points.size(); ++i) {
    points[i].v = int16_t(points[i].v + dv);
    points[i].h = int16_t(points[i].h + dh);
  }
  return points;
}

using NetMaintenance = editing_test::EditingSheet;

TEST_F(NetMaintenance, MovingStretchesOrCarriesTheWiresByTheirMovingEnds) {
  struct Case {
    const char* shows;
    bool moveA, moveB;
    size_t shiftFrom, shiftTo;  // the points of the wire that move
  };
  const Case cases[] = {
      {"one moving end: only that end changes, the corners stay", true, false, 0, 1},
      {"the other end alone", false, true, 3, 4},
      {"both ends: the wire moves whole with its corners", true, true, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shows);
    RenewSheet();
    BuildPair();
    if (c.moveA) Select(a_);
    if (c.moveB) Select(b_);
    const std::vector<Point> before = PointsOf(wire_);
    const Point pinA = a_->stored.position;
    MoveSheetSelection(sheet_, 18, -9);
    EXPECT_EQ(Describe(PointsOf(wire_)), Describe(Shifted(before, -9, 18, c.shiftFrom, c.shiftTo)));
    EXPECT_EQ(a_->stored.position.h, pinA.h + (c.moveA ? 18 : 0));
    EXPECT_EQ(wire_->flags[0] & (kWireMovedWhole | kWireEndMoved), 0) << "the pass's marks are cleared";
    EXPECT_TRUE(SheetIsModified(sheet_));
    EXPECT_EQ(NetInvariantFaults(sheet_), "");
  }
}

// A move's wiring scratch is made whole before anything moves, so marking a
// wire carried whole can never run short of memory half-way through a move.
TEST(NetMaintenanceScratch, HoldsEveryWireNumberWithoutGrowing) {
  Handle set = NewWireNumberScratch();
  ASSERT_NE(set, Handle{0});
  const Size size = GetHandleSize(set);
  for (int32_t n : {1, 4096, int32_t(kMaxSixteenBitNumber)}) {
    EXPECT_FALSE(NumberInUse(set, n)) << n;
    EXPECT_TRUE(ReserveNumber(set, n, kMaxSixteenBitNumber)) << n;
    EXPECT_TRUE(NumberInUse(set, n)) << n;
  }
  EXPECT_EQ(GetHandleSize(set), size);
  DisposeHandle(set);
}

TEST_F(NetMaintenance, AStretchedWireIsReroutedWhenThePreferenceAsks) {
  gSchematicPrefs->drawingOptions |= kAutoReroute;
  BuildPair();
  Select(a_);
  MoveSheetSelection(sheet_, 0, -45);
  const std::vector<Point> points = PointsOf(wire_);
  EXPECT_EQ(points.front().v, 55);
  EXPECT_EQ(points.front().h, 100);
  EXPECT_EQ(points.back().v, 150);
  EXPECT_EQ(points.back().h, 300);
  for (size_t i = 1; i < points.size(); ++i)
    EXPECT_TRUE(points[i].v == points[i - 1].v || points[i].h == points[i - 1].h)
        << "segment " << i << " is orthogonal: " << Describe(points);
  EXPECT_EQ(wire_->flags[0] & (kWireMovedWhole | kWireEndMoved), 0);
  EXPECT_EQ(NetInvariantFaults(sheet_), "");
}

// A drag with rerouting tests each leg of a route against the bodies near it
// only: the component list is walked as often for 24 stretched wires as for
// 6, and the bodies tested grow neither with the wires' share of a walk nor
// with bodies far from them (a block of 600, then of 2,400).
TEST_F(NetMaintenance, ReroutingAfterAMoveTestsOnlyTheBodiesNearTheWires) {
  struct Work {
    uint64_t walks, tests;
  };
  auto drag = [&](int32_t wires, int32_t farRows) {
    RenewSheet();
    gSchematicPrefs->drawingOptions |= kAutoReroute;
    int16_t id = 0;
    std::vector<SheetWire*> stretched;
    for (int32_t k = 0; k < wires; ++k) {
      const int16_t v = int16_t(100 + 60 * k);
      SheetNet* net = Net(("W" + std::to_string(k)).c_str());
      SheetNetNode *pa, *pb;
      Select(Part(++id, Point{v, 100}, net, &pa));
      Part(++id, Point{int16_t(v + 30), 400}, net, &pb);
      // A body between the two that the route must go around.
      SheetComponent* wall = AddComponent(sheet_, ++id, Point{v, 200}, "WALL");
      SetSheetComponentBounds(wall, Rect{int16_t(v - 10), 200, int16_t(v + 40), 260});
      SheetWire* w = AddWire(sheet_, pa, 1, pb, 1, Point{v, 100}, Point{int16_t(v + 30), 400}, int16_t(k + 1));
      InsertSheetWireVertex(w, 0x7FFF, Point{v, 300});
      InsertSheetWireVertex(w, 0x7FFF, Point{int16_t(v + 30), 300});
      GetSheetWireBounds(w);
      GetSheetNetBounds(net);
      stretched.push_back(w);
    }
    for (int32_t r = 0; r < farRows; ++r)
      for (int32_t c = 0; c < 60; ++c) {
        const int16_t top = int16_t(3000 + 40 * r), left = int16_t(100 + 40 * c);
        SheetComponent* far = AddComponent(sheet_, ++id, Point{top, left}, "FAR");
        SetSheetComponentBounds(far, Rect{top, left, int16_t(top + 20), int16_t(left + 20)});
      }
    const Work before{SheetListWalks(kSheetComponentList), RouteObstacleTests()};
    MoveSheetSelection(sheet_, 9, 0);
    const Work done{SheetListWalks(kSheetComponentList) - before.walks, RouteObstacleTests() - before.tests};
    for (SheetWire* w : stretched) {
      const std::vector<Point> points = PointsOf(w);
      EXPECT_EQ(points.front().h, 109);
      EXPECT_EQ(points.back().h, 400);
      for (size_t i = 1; i < points.size(); ++i)
        EXPECT_TRUE(points[i].v == points[i - 1].v || points[i].h == points[i - 1].h) << Describe(points);
    }
    EXPECT_EQ(NetInvariantFaults(sheet_), "");
    return done;
  };
  const Work few = drag(6, 10), many = drag(24, 10);
  EXPECT_EQ(many.walks, few.walks);
  const Work small = drag(24, 10), large = drag(24, 40);
  EXPECT_GT(small.tests, 0u);
  EXPECT_LE(large.tests, small.tests * 3 / 2) << small.tests << " then " << large.tests;
}

// A sheet of 5 rows of 7 parts, each with a pin on every side, at random
// places a little off a grid: pins wired to pins of other parts near them
// (straight, or turning once), wires ending open beyond a pin, wires split by
// a junction that a third pin is wired to, and a random block of the parts
// selected.
SheetRecord* RandomWiredSheet(uint32_t seed) {
  std::mt19937 random(seed);
  SheetRecord* sheet = NewSheetRecord();
  CurrentSheetFor current(sheet);
  struct Pin {
    SheetComponent* part;
    Point at;
    int16_t direction;
  };
  std::vector<Pin> free;
  int16_t id = 0;
  auto number = [sheet] { return int16_t(TakeLowestNumber(sheet->wireNumberSet, kMaxSixteenBitNumber)); };
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 7; ++c) {
      const Point centre{int16_t(60 + 70 * r + int(random() % 12)), int16_t(60 + 70 * c + int(random() % 12))};
      SheetComponent* part = AddComponent(sheet, ++id, centre, "PART");
      AppendSheetElement(NewRectElement(kElementRect, Point{int16_t(centre.v - 8), int16_t(centre.h - 8)},
                                        Point{int16_t(centre.v + 8), int16_t(centre.h + 8)}, 1, 0, 0, false),
                         &part->firstElement, &part->lastElement);
      for (int16_t d = 1; d <= 4; ++d) {
        const Point end = MovedInDirection(centre, d, 16);
        AppendSheetElement(NewNodeElement(end, MovedInDirection(centre, d, 8), 1, d, 0, 0, 0, false),
                           &part->firstElement, &part->lastElement);
        free.push_back(Pin{part, end, d});
      }
      GetComponentBounds(part);
    }
  auto takePin = [&](const Pin* near) {
    for (int tries = 0; tries < 50; ++tries) {
      const size_t k = random() % free.size();
      const Pin pin = free[k];
      if (near && (pin.part == near->part || std::abs(pin.at.v - near->at.v) + std::abs(pin.at.h - near->at.h) > 180))
        continue;
      free.erase(free.begin() + std::ptrdiff_t(k));
      return std::optional<Pin>(pin);
    }
    return std::optional<Pin>();
  };
  std::vector<SheetWire*> wires;
  for (int k = 0; k < 45; ++k) {
    const std::optional<Pin> a = takePin(nullptr);
    if (!a) break;
    SheetNet* net = editing_test::AddNamedNet(sheet, ("N" + std::to_string(k)).c_str());
    SheetNetNode* na = AddNode(net, a->at, a->part);
    const int kind = int(random() % 4);
    const std::optional<Pin> b = kind == 0 ? std::nullopt : takePin(&*a);
    if (!b) {
      // Open beyond the pin.
      AddWire(sheet, na, 1, nullptr, 0, a->at, MovedInDirection(a->at, a->direction, 10 + int(random() % 40)),
              number());
    } else {
      SheetNetNode* nb = AddNode(net, b->at, b->part);
      SheetWire* w = AddWire(sheet, na, 1, nb, 1, a->at, b->at, number());
      if (kind >= 2 && a->at.v != b->at.v && a->at.h != b->at.h) {
        InsertSheetWireVertex(w, 0x7FFF, kind == 2 ? Point{a->at.v, b->at.h} : Point{b->at.v, a->at.h});
        GetSheetWireBounds(w);
        // A third pin on a junction at the corner.
        const std::optional<Pin> c = kind == 3 ? takePin(&*a) : std::nullopt;
        const Point corner = WireVertices(w)[0];
        SheetNetNode* junction = c ? SplitSheetWire(w, corner) : nullptr;
        const int16_t towards = !c ? 0 : c->at.h > corner.h ? 1 : c->at.v < corner.v ? 2 : c->at.h < corner.h ? 3 : 4;
        if (junction && !junction->wireSlots[towards - 1]) {
          SheetWire* third =
              AddWire(sheet, junction, uint8_t(towards), AddNode(net, c->at, c->part), 1, corner, c->at, number());
          wires.push_back(third);
        }
      }
      wires.push_back(w);
    }
    GetSheetNetBounds(net);
  }
  const int16_t top = int16_t(40 + random() % 200), left = int16_t(40 + random() % 300);
  const Rect block{top, left, int16_t(top + 60 + random() % 200), int16_t(left + 60 + random() % 250)};
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next)
    if (PtInRect(c->stored.position, &block)) {
      c->stored.componentFlags[0] |= kComponentSelected;
      ++sheet->selectedComponentCount;
    }
  return sheet;
}

// Random sheets (RandomWiredSheet) whose selected block is nudged a dozen
// times by up to 9 points, with automatic rerouting on: the routes are
// weighed against what the look at each press kept (as the arrow keys and a
// drag do) on one copy and against a walk of the moved sheet on the other,
// and both copies refuse the same presses and save the same bytes. The look
// answers most presses without the walk, and some routes keep their
// stretches (they would run across what they do not join).
TEST_F(NetMaintenance, RoutesWeighedByTheLookOfTheMoveOrByAWalkLeaveTheSameSheet) {
  gSchematicPrefs->drawingOptions |= kAutoReroute;
  int32_t presses = 0, refused = 0, kept = 0;
  uint64_t lookWalks = 0, walkWalks = 0;
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    SheetRecord* looked = RandomWiredSheet(seed);
    SheetRecord* walked = RandomWiredSheet(seed);
    walked->stored.drawingNumber = looked->stored.drawingNumber;  // made from the clock
    std::mt19937 random(seed);
    for (int press = 0; press < 12; ++press) {
      int16_t dh = int16_t(int(random() % 9) - 4), dv = int16_t(int(random() % 9) - 4);
      if (!dh && !dv) continue;
      ++presses;
      bool refusals[2] = {};
      for (SheetRecord* sheet : {looked, walked}) {
        gCurrentSheet = sheet;
        SelectionLook look;
        const uint64_t walks = SheetListWalks(kSheetNetList);
        const bool stopped = RefuseSelectionMove(sheet, Point{dv, dh}, 0, sheet == looked ? &look : nullptr);
        if (!stopped) {
          MarkSheetModified(sheet, true, true);
          MoveSheetSelection(sheet, dh, dv, sheet == looked ? &look : nullptr);
        }
        refusals[sheet == walked] = stopped;
        (sheet == looked ? lookWalks : walkWalks) += SheetListWalks(kSheetNetList) - walks;
      }
      SCOPED_TRACE("seed " + std::to_string(seed) + ", press " + std::to_string(press));
      EXPECT_EQ(refusals[0], refusals[1]);
      refused += refusals[0];
      if (refusals[0]) continue;
      const std::string bytes = sheet_fixture::WriteSheetBytes(looked), other = sheet_fixture::WriteSheetBytes(walked);
      ASSERT_TRUE(bytes == other) << sheet_fixture::FirstDifference(bytes, other);
      // A stretched wire that kept its stretch runs on a slant.
      for (SheetNet* net = looked->firstNet; net; net = net->next)
        for (SheetWire* w : SheetNetWires(net)) {
          const std::vector<Point> points = PointsOf(w);
          if (w->startNode && w->endNode && IsPinNode(w->startNode) && IsPinNode(w->endNode) &&
              (w->startNode->component->stored.componentFlags[0] & kComponentSelected) !=
                  (w->endNode->component->stored.componentFlags[0] & kComponentSelected) &&
              points.front().v != points.back().v && points.front().h != points.back().h)
            for (size_t i = 1; i < points.size(); ++i)
              if (points[i].v != points[i - 1].v && points[i].h != points[i - 1].h) {
                ++kept;
                break;
              }
        }
    }
    gCurrentSheet = sheet_;
    EXPECT_EQ(NetInvariantFaults(looked), "") << "seed " << seed;
    DisposeSheetRecord(looked);
    DisposeSheetRecord(walked);
  }
  EXPECT_GT(presses - refused, 100);
  EXPECT_GT(refused, 0);
  EXPECT_GT(kept, 0);
  EXPECT_LT(lookWalks, walkWalks) << "the look answered no press";
}

TEST_F(NetMaintenance, AWireOnAnUnselectedBusKeepsItsBusEnd) {
  std::vector<SheetWire*> wires;
  Handle bus = BuildBus({200}, &wires);
  Select(sheet_->lastComponent);
  MoveSheetSelection(sheet_, 9, 0);
  EXPECT_EQ(Describe(PointsOf(wires[0])), "(350,209)(400,200)") << "only the pin end moves";
  EXPECT_EQ(BusOf(bus)->segmentCount, 1);
  EXPECT_EQ(NetInvariantFaults(sheet_), "");
}

TEST_F(NetMaintenance, MovingASegmentAwayFromStayingWiresSplitsIt) {
  std::vector<SheetWire*> wires;
  Handle bus = BuildBus({200, 300, 400}, &wires);
  // The segment and the part of the wire at 300 move down by 18; the others stay.
  BusOf(bus)->flags[0] |= kSegmentSelected;
  SegmentsOf(bus)[0].flags[0] |= kSegmentSelected;
  sheet_->selectedSegmentCount = 1;
  for (SheetComponent* c = sheet_->firstComponent; c; c = c->next)
    if (c->stored.position.h == 300) Select(c);
  MoveSheetSelection(sheet_, 0, 18);

  ASSERT_EQ(BusOf(bus)->segmentCount, 2);
  const BusSegment& stays = SegmentsOf(bus)[0];
  const BusSegment& moved = SegmentsOf(bus)[1];
  EXPECT_EQ(stays.rect.top, 400) << "the segment stays for the wires that stay";
  EXPECT_EQ(stays.rect.left, 100);
  EXPECT_EQ(stays.rect.right, 501);
  EXPECT_FALSE(stays.flags[0] & kSegmentSelected);
  EXPECT_TRUE(moved.flags[0] & kSegmentSelected);
  EXPECT_NE(moved.number, stays.number);
  // One wire moved: the new segment covers its end, 9 beyond on each side.
  EXPECT_EQ(moved.rect.top, 418);
  EXPECT_EQ(moved.rect.left, 300 - 9);
  EXPECT_EQ(moved.rect.right, 301 + 9);
  EXPECT_EQ(wires[1]->busSegment, moved.number);
  EXPECT_EQ(Describe(PointsOf(wires[1])), "(368,300)(418,300)");
  EXPECT_EQ(wires[0]->busSegment, stays.number);
  EXPECT_EQ(wires[2]->busSegment, stays.number);
  EXPECT_EQ(NetInvariantFaults(sheet_), "");
}

// The buses' scratch is made with the wiring's before anything moves: a move
// short of memory for either changes nothing and says so; otherwise the whole
// move is made.
TEST_F(NetMaintenance, AMoveShortOfMemoryMovesNothingOrEverything) {
  auto build = [&] {
    std::vector<SheetWire*> wires;
    Handle bus = BuildBus({200, 300}, &wires);
    BusOf(bus)->flags[0] |= kSegmentSelected;
    SegmentsOf(bus)[0].flags[0] |= kSegmentSelected;
    sheet_->selectedSegmentCount = 1;
    for (SheetComponent* c = sheet_->firstComponent; c; c = c->next) Select(c);
  };
  // What the move changes: everything but the sheet's own stored block (its date).
  auto geometry = [&] {
    const std::string d = sheet_fixture::DescribeSheet(sheet_);
    return d.substr(d.find('\n') + 1);
  };
  build();
  const std::string before = geometry();
  MoveSheetSelection(sheet_, 0, 18);
  const std::string moved = geometry();
  ASSERT_NE(before, moved);
  int32_t refused = 0;
  bool lastMoved = false;
  // Far enough on, every allocation the move makes succeeds.
  for (int32_t after = 0; after < 40; ++after) {
    SCOPED_TRACE(after);
    RenewSheet();
    build();
    const size_t messages = presenter_.Messages().size();
    {
      // Sticky: the memory cushion cannot hide the shortage.
      testing_platform::FailingAllocation fail(after, true);
      MoveSheetSelection(sheet_, 0, 18);
    }
    const std::string now = geometry();
    lastMoved = now != before;
    if (!lastMoved) {
      ++refused;
      EXPECT_GT(presenter_.Messages().size(), messages);
    } else {
      EXPECT_EQ(now, moved);
    }
    EXPECT_EQ(NetInvariantFaults(sheet_), "");
  }
  EXPECT_TRUE(lastMoved);
  // The wiring's and the bus's scratch sets each refused a move.
  EXPECT_GE(refused, 2);
}

TEST_F(NetMaintenance, RotatingOutOfTheDrawingAreaLeavesTheSheetUnchanged) {
  BuildPair();
  Select(a_);
  Select(b_);
  const std::string before = sheet_fixture::WriteSheetBytes(sheet_);
  const std::string described = sheet_fixture::DescribeSheet(sheet_);
  // Turned about a point near the right edge, the parts would land above the top.
  EXPECT_FALSE(TransformSheetSelection(sheet_, Point{100, 3300}, kRotate90));
  EXPECT_EQ(sheet_fixture::WriteSheetBytes(sheet_), before);
  EXPECT_EQ(sheet_fixture::DescribeSheet(sheet_), described);
  EXPECT_FALSE(SheetIsModified(sheet_));
  // About a point inside, the same turn is made.
  EXPECT_TRUE(TransformSheetSelection(sheet_, Point{300, 300}, kRotate90));
  EXPECT_NE(sheet_fixture::DescribeSheet(sheet_), described);
  EXPECT_EQ(NetInvariantFaults(sheet_), "");
}

TEST_F(NetMaintenance, NudgesStopAtTheEdgeOfTheDrawingArea) {
  BuildPair();
  Select(a_);  // its body spans h 50..91, v 80..121; its designator h 20..40, v 10..22
  struct Case {
    const char* shows;
    int16_t dh, dv, limitedH, limitedV;
  };
  const Case cases[] = {
      {"inside: the offset stays", 9, -9, 9, -9},
      {"to the left edge and no further: the designator goes along", -90, 0, -20, 0},
      {"up to the top edge", 0, -200, 0, -10},
      {"far right: up to the right edge", 4000, 0, int16_t(kDrawingArea.right - 91), 0},
      {"far down: up to the bottom edge", 0, 4000, 0, int16_t(kDrawingArea.bottom - 121)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shows);
    int16_t dh = c.dh, dv = c.dv;
    LimitSelectionOffset(sheet_, &dh, &dv);
    EXPECT_EQ(dh, c.limitedH);
    EXPECT_EQ(dv, c.limitedV);
  }
}

TEST_F(NetMaintenance, TurningAndTurningBackRestoresTheSheet) {
  BuildPair();
  Select(a_);
  Select(b_);
  const Point centre{297, 306};
  // The first turn leaves the marks of what moved; from then on they stay.
  ASSERT_TRUE(TransformSheetSelection(sheet_, centre, kRotate180));
  ASSERT_TRUE(TransformSheetSelection(sheet_, centre, kRotate180));
  const std::string described = sheet_fixture::DescribeSheet(sheet_);
  for (int16_t code : {kRotate90, kRotate180, kMirrorHorizontal, kMirrorVertical}) {
    SCOPED_TRACE(code);
    ASSERT_TRUE(TransformSheetSelection(sheet_, centre, code));
    EXPECT_EQ(NetInvariantFaults(sheet_), "");
    EXPECT_NE(sheet_fixture::DescribeSheet(sheet_), described);
    const int16_t back = code == kRotate90 ? int16_t(kRotateMinus90) : code;
    ASSERT_TRUE(TransformSheetSelection(sheet_, centre, back));
    EXPECT_EQ(sheet_fixture::DescribeSheet(sheet_), described);
  }
}

// A move and a flip of many parts carry exactly the texts of the moving parts
// and the selected texts; a net label keeps its place whatever its owner
// field holds. At two sizes, four times apart.
TEST_F(NetMaintenance, MovingOrFlippingManyPartsCarriesExactlyTheirTextsAndTheSelectedOnes) {
  for (int32_t selected : {20, 80}) {
    SCOPED_TRACE(selected);
    RenewSheet();
    sheet_fixture::AddDesignatedParts(sheet_, 4 * selected, selected);
    SheetText* label = AddText(sheet_, kTextNetLabel, "N1", 1);
    SheetText* loose = AddText(sheet_, kTextLoose, "NOTE", 0);
    SetTextFlagsWord(loose, kTextFlagSelected);
    ++sheet_->selectedTextCount;
    auto moving = [&](const SheetText* t) {
      return t == loose || (t->stored.textKind == kTextRefDes && t->stored.ownerId <= selected);
    };
    for (int16_t code : {int16_t(0), int16_t(kMirrorHorizontal)}) {
      SCOPED_TRACE(code);
      std::vector<Rect> before;
      for (SheetText* t = sheet_->firstText; t; t = t->next) before.push_back(t->stored.bounds);
      if (code == 0)
        MoveSheetSelection(sheet_, 6, 0);
      else
        ASSERT_TRUE(TransformSheetSelection(sheet_, kNoSheetPoint, code));
      size_t k = 0, moved = 0;
      for (SheetText* t = sheet_->firstText; t; t = t->next, ++k) {
        const bool changed = std::memcmp(&before[k], &t->stored.bounds, sizeof(Rect)) != 0;
        EXPECT_EQ(changed, moving(t)) << SheetTextString(t, sheet_->namePool);
        moved += changed;
      }
      EXPECT_EQ(moved, size_t(selected) + 1);
      EXPECT_EQ(label->stored.bounds.left, before[size_t(4 * selected)].left);
    }
  }
}

// ---- The Signal Information dialogs ---------------------------------------------------------

// Two sheets of a project, each with bus "BUS:1" and its member net "NET1"
// registered in the project tables.
class BusInformation : public NetMaintenance {
 protected:
  void SetUp() override {
    NetMaintenance::SetUp();
    DisposeSheetRecord(sheet_);
    sheet_ = nullptr;
    SetUpProjectState(SpecOf("design.SPR"));
    gProject.sheets.resize(3);
    for (int16_t s = 1; s <= 2; ++s) {
      sheet_fixture::SmallSheet small = sheet_fixture::BuildSmallSheet();
      small.sheet->projectSheetNumber = s;
      small.net->stored.flags[0] |= kNetBusMember;
      small.net->bus = small.bus;
      gCurrentSheet = small.sheet;
      ReserveSheetNetNumber(small.net);
      RegisterProjectBus(small.bus, small.sheet);
      LinkNetToProject(small.net, small.sheet);
      sheets_[s - 1] = small;
    }
    gCurrentSheet = sheets_[0].sheet;
    sheets_[0].sheet->currentBus = sheets_[0].bus;
    sheets_[0].sheet->currentSegment = 1;
  }
  void TearDown() override {
    gCurrentSheet = nullptr;
    for (sheet_fixture::SmallSheet& s : sheets_) {
      s.sheet->projectSheetNumber = 0;  // its packages are its own, not the project's
      DisposeSheetRecord(s.sheet);
    }
    CloseProjectState();
    NetMaintenance::TearDown();
  }
  FSSpec SpecOf(const std::string& name) {
    FSSpec spec{};
    FSMakeFSSpec(scratch_.Path(), name, &spec);
    return spec;
  }
  // The project's bus and net tables with the sheets each is on.
  static std::string Tables() {
    std::string out;
    for (int32_t i = 0; i < int32_t(gProject.buses.size()); ++i) {
      out += "bus " + gProject.buses[size_t(i)].name + ":";
      for (int32_t s = 1; s <= 2; ++s)
        if (BusUsedOnSheet(i, s)) out += " " + std::to_string(s);
      out += "\n";
    }
    for (int32_t i = 0; i < int32_t(gProject.nets.size()); ++i) {
      out += "net " + gProject.nets[size_t(i)].name + " bus " + std::to_string(gProject.nets[size_t(i)].bus) + ":";
      for (int32_t s = 1; s <= 2; ++s)
        if (NetUsedOnSheet(i, s)) out += " " + std::to_string(s);
      out += "\n";
    }
    return out;
  }
  testing_platform::ScratchFolder scratch_;
  sheet_fixture::SmallSheet sheets_[2];
};

TEST_F(BusInformation, CancelLeavesTheNumberAndTheProjectLinksAsTheyWere) {
  SheetRecord* sheet = sheets_[0].sheet;
  const std::string tables = Tables();
  ASSERT_EQ(tables, "bus BUS:1: 1 2\nnet NET1 bus 0: 1 2\n");
  const std::string bytes = sheet_fixture::WriteSheetBytes(sheet);
  presenter_.ExpectDialog(kItemNameDialogId).ExpectText(3, "BUS:1").Paste(3, "DATA").Hit(2);
  EditBusInformation(sheet);
  EXPECT_EQ(Tables(), tables);
  EXPECT_TRUE(NumberInUse(sheet->busNumberSet, 1)) << "the automatic number is still reserved";
  EXPECT_EQ(sheet_fixture::WriteSheetBytes(sheet), bytes);
  EXPECT_FALSE(SheetIsModified(sheet));
}

TEST_F(BusInformation, MarkingAProjectSheetModifiedUpdatesEveryMarkThatChanged) {
  for (int16_t s = 1; s <= 2; ++s) gProject.sheets[size_t(s)].sheet = sheets_[s - 1].sheet;
  sheets_[1].sheet->sheetState[0] |= kSheetModified;  // changed without its mark shown
  MarkSheetModified(sheets_[0].sheet, false, false);
  EXPECT_TRUE(SheetIsModified(sheets_[0].sheet));
  EXPECT_EQ(sheets_[0].sheet->shownModifiedMark, 1);
  EXPECT_EQ(sheets_[1].sheet->shownModifiedMark, 1);
  ClearSheetModified(sheets_[0].sheet);
  ClearSheetModified(sheets_[1].sheet);
  UpdateProjectModifiedMarks(sheets_[0].sheet);
  EXPECT_EQ(sheets_[0].sheet->shownModifiedMark, 0);
  EXPECT_EQ(sheets_[1].sheet->shownModifiedMark, 0);
  for (int16_t s = 1; s <= 2; ++s) gProject.sheets[size_t(s)].sheet = nullptr;
}

TEST_F(BusInformation, SheetsListsTheSheetsOfTheBusAndChangesNothing) {
  SheetRecord* sheet = sheets_[0].sheet;
  const std::string tables = Tables();
  presenter_.ExpectDialog(kItemNameDialogId).Paste(3, "DATA").Hit(6);
  presenter_.ExpectDialog(kSheetListDialogId).Hit(2);
  EditBusInformation(sheet);
  const testing_platform::ShownDialog* list = presenter_.LastDialog(kSheetListDialogId);
  ASSERT_NE(list, nullptr);
  int32_t rows = 0;
  for (const testing_platform::ItemSnapshot& item : list->items) rows += int32_t(item.rows.size());
  EXPECT_EQ(rows, 2) << "both sheets hold the bus";
  EXPECT_EQ(Tables(), tables);
  EXPECT_EQ(PStrToString(BusOf(sheets_[0].bus)->name), "BUS:1");
  EXPECT_FALSE(SheetIsModified(sheet));
}

TEST_F(BusInformation, OkRenamesTheBusAndMovesItsProjectLinks) {
  SheetRecord* sheet = sheets_[0].sheet;
  presenter_.ExpectDialog(kItemNameDialogId).Paste(3, "data").Hit(1);
  EditBusInformation(sheet);
  EXPECT_EQ(PStrToString(BusOf(sheets_[0].bus)->name), "DATA");
  EXPECT_FALSE(NumberInUse(sheet->busNumberSet, 1)) << "a typed name frees the automatic number";
  EXPECT_EQ(Tables(), "bus BUS:1: 2\nbus DATA: 1\nnet NET1 bus 0: 2\nnet NET1 bus 1: 1\n");
  EXPECT_TRUE(SheetIsModified(sheet));
  EXPECT_TRUE(sheet->sheetState[0] & kSheetNetsChanged);
  EXPECT_EQ(NetInvariantFaults(sheet), "");
}

// Signal Information on a bus member of a project sheet that an off-page
// connector ends offers "Link to other sheets": ticked, the net is linked and
// the project's entry marks this sheet linked; cleared again, the entry keeps
// the sheet only as using the net. The net's pin is the connector's, which
// keeps the link through the net's tidying.
TEST_F(BusInformation, TheLinkOptionLinksTheNetToTheOtherSheetsAndBack) {
  SheetRecord* sheet = sheets_[0].sheet;
  SheetNet* net = sheets_[0].net;
  sheets_[0].component->stored.componentFlags[0] |= kComponentNetSymbol | kComponentOffPage;
  sheets_[0].pinWire->flags[0] |= kWireNetSymbolEnd;
  sheet->currentBus = 0;
  sheet->currentNet = net;
  sheet->currentWire = sheets_[0].busWire;
  // Whether the project's entry of the net marks each sheet linked.
  auto linkedSheets = [] {
    std::string out;
    for (int32_t i = 0; i < int32_t(gProject.nets.size()); ++i)
      for (int32_t s = 1; s <= 2; ++s)
        if (ProjectNetSheetState(i, s)) out += gProject.nets[size_t(i)].name + " linked on " + std::to_string(s) + "\n";
    return out;
  };
  ASSERT_EQ(linkedSheets(), "");
  presenter_.ExpectDialog(kItemNameAttributesDialogId).ExpectVisible(12, true).ExpectValue(12, 0).Toggle(12).Hit(1);
  EditNetInformation(sheet, nullptr);
  EXPECT_TRUE(net->stored.flags[0] & kNetLinked);
  EXPECT_EQ(linkedSheets(), "NET1 linked on 1\n");
  EXPECT_EQ(Tables(), "bus BUS:1: 1 2\nnet NET1 bus 0: 1 2\n");
  EXPECT_TRUE(SheetIsModified(sheet));
  EXPECT_TRUE(sheet->sheetState[0] & kSheetNetsChanged);
  presenter_.ExpectDialog(kItemNameAttributesDialogId).ExpectValue(12, 1).Toggle(12).Hit(1);
  EditNetInformation(sheet, nullptr);
  EXPECT_FALSE(net->stored.flags[0] & kNetLinked);
  EXPECT_EQ(linkedSheets(), "");
  EXPECT_EQ(Tables(), "bus BUS:1: 1 2\nnet NET1 bus 0: 1 2\n");
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(NetInvariantFaults(sheet), "");
}

TEST_F(NetMaintenance, RenamingANetShowsItsNewNameBesideTheWire) {
  BuildPair();
  sheet_->currentWire = wire_;
  sheet_->currentNet = net_;
  presenter_.ExpectDialog(kItemNameAttributesDialogId)
      .ExpectText(3, "N1")
      .ExpectValue(4, 0)
      .ExpectVisible(12, false)  // "Link to other sheets": no project
      .Paste(3, "clk")
      .Paste(11, "PN{ 42 }")
      .Toggle(4)
      .Hit(1);
  EditNetInformation(sheet_, nullptr);
  Str255 name, attributes;
  GetSheetNetName(net_, sheet_->namePool, name);
  GetSheetNetAttributes(net_, sheet_->namePool, attributes);
  EXPECT_EQ(PStrToString(name), "CLK");
  EXPECT_EQ(PStrToString(attributes), "PN{ 42 }");
  SheetText* label = FindSheetWireLabelText(wire_);
  ASSERT_NE(label, nullptr) << "Visible adds the net-name label";
  EXPECT_EQ(label->stored.textKind, kTextNetLabel);
  EXPECT_EQ(label->stored.ownerNumber, wire_->number);
  EXPECT_TRUE(SheetIsModified(sheet_));
  EXPECT_EQ(NetInvariantFaults(sheet_), "");
  // Visible cleared again: the label goes, the name stays.
  presenter_.ExpectDialog(kItemNameAttributesDialogId).ExpectText(3, "CLK").ExpectValue(4, 1).Toggle(4).Hit(1);
  EditNetInformation(sheet_, nullptr);
  EXPECT_EQ(FindSheetWireLabelText(wire_), nullptr);
  GetSheetNetName(net_, sheet_->namePool, name);
  EXPECT_EQ(PStrToString(name), "CLK");
}

TEST_F(NetMaintenance, ANetNameOfAnotherBusIsRefusedAndTheDialogReopens) {
  std::vector<SheetWire*> wires;
  BuildBus({200}, &wires);
  Handle other = NewSheetBus();
  StringToPStr("E", BusOf(other)->name);
  AppendSheetBus(other, &sheet_->firstBus, &sheet_->lastBus);
  SheetNet* taken = Net("TAKEN");
  taken->stored.flags[0] |= kNetBusMember;
  AddNetToBus(other, taken);
  taken->bus = other;
  SheetNetNode* pin;
  Part(40, Point{600, 600}, taken, &pin);
  sheet_->currentWire = wires[0];
  sheet_->currentNet = wires[0]->startNode->net;
  presenter_.ExpectDialog(kItemNameAttributesDialogId).Paste(3, "TAKEN").Hit(1);
  presenter_.ExpectDialog(kItemNameAttributesDialogId).ExpectText(3, "TAKEN").Hit(2);
  EditNetInformation(sheet_, nullptr);
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(presenter_.Messages()[0].request.text, "A Net with that name already exists.");
  Str255 name;
  GetSheetNetName(sheet_->currentNet, sheet_->namePool, name);
  EXPECT_EQ(PStrToString(name), "D200");
  EXPECT_FALSE(SheetIsModified(sheet_));
}

}  // namespace
