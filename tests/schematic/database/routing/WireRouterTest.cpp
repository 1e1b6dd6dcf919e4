// The wire router: paths worked out by hand from the search for small scenes,
// scenes whose routes must stay clear of every component body, a sheet walled
// in so tightly that the two fronts fill the path array, the cleanup passes
// on their own, and rerouting wires of a sheet in place.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/ScriptedPresenter.h"
#include "platform/ui/Events.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/routing/WireRouter.h"
#include "tests/schematic/support/SheetFixtures.h"

using namespace sheet_fixture;

namespace {

using Path = std::vector<Point>;

std::string Describe(const Path& path) {
  std::ostringstream out;
  for (Point p : path) out << "(" << p.v << "," << p.h << ")";
  return out.str();
}

class WireRouter : public ::testing::Test {
 protected:
  void SetUp() override {
    sheet_ = NewSheetRecord();
    saved_ = gCurrentSheet;
    gCurrentSheet = sheet_;
  }
  void TearDown() override {
    gCurrentSheet = saved_;
    DisposeSheetRecord(sheet_);
  }
  // A component whose body is the rectangle (top, left, bottom, right).
  SheetComponent* Body(Rect bounds, bool transparent = false) {
    SheetComponent* c = AddComponent(sheet_, ++lastId_, Point{bounds.top, bounds.left}, "BODY");
    SetSheetComponentBounds(c, bounds);
    if (transparent) c->stored.componentFlags[0] |= 0x02;
    return c;
  }
  Path Route(Point start, int16_t startDirection, Point end, int16_t endDirection) {
    Point path[kRoutePathPoints];
    int16_t count = -1;
    RouteWire(path, &count, start, startDirection, end, endDirection);
    EXPECT_GE(count, 2);
    EXPECT_LE(count, kRoutePathPoints);
    if (count < 2 || count > kRoutePathPoints) return {};
    return Path(path, path + count);
  }
  // The body a segment of the path runs through or along (its edge counts).
  int32_t CrossedBody(const Path& path) const {
    return ComponentCrossedByPath(sheet_, path.data(), int32_t(path.size()), 1);
  }

  testing_platform::ScriptedPresenter presenter_;
  SheetRecord* sheet_ = nullptr;
  SheetRecord* saved_ = nullptr;
  int16_t lastId_ = 0;
};

void ExpectOrthogonalAndTidy(const Path& path) {
  for (size_t i = 1; i < path.size(); ++i) {
    EXPECT_TRUE(path[i - 1].v == path[i].v || path[i - 1].h == path[i].h) << "slanted segment " << i;
    EXPECT_FALSE(path[i - 1].v == path[i].v && path[i - 1].h == path[i].h) << "repeated point " << i;
  }
  for (size_t i = 2; i < path.size(); ++i) {
    Point a = path[i - 2], b = path[i - 1], c = path[i];
    EXPECT_FALSE((a.v == b.v && b.v == c.v) || (a.h == b.h && b.h == c.h)) << "redundant corner " << i - 1;
  }
}

TEST_F(WireRouter, PathsOfSmallScenesAreTheOnesTheSearchGives) {
  const Rect between = {80, 140, 130, 160};  // rows 80..130, columns 140..160
  const struct {
    const char* what;
    bool obstacle;
    bool transparent;
    Point start;
    int16_t startDirection;
    Point end;
    int16_t endDirection;
    Path expected;
  } rows[] = {
      {"one row, nothing between", false, false, {100, 100}, 0, {100, 200}, 0, {{100, 100}, {100, 200}}},
      {"end left of the start", false, false, {100, 200}, 0, {100, 100}, 0, {{100, 200}, {100, 100}}},
      {"start on the end", false, false, {100, 100}, 0, {100, 100}, 0, {{100, 100}, {100, 100}}},
      {"a stub right, then down", false, false, {100, 100}, 1, {200, 109}, 0, {{100, 100}, {100, 109}, {200, 109}}},
      {"no directions: along the start's row first",
       false,
       false,
       {100, 100},
       0,
       {200, 300},
       0,
       {{100, 100}, {100, 300}, {200, 300}}},
      {"pins facing across a body go round its nearer side",
       true,
       false,
       {100, 100},
       1,
       {100, 200},
       3,
       {{100, 100}, {100, 130}, {75, 130}, {75, 191}, {100, 191}, {100, 200}}},
      {"the same searched from the other end",
       true,
       false,
       {100, 200},
       3,
       {100, 100},
       1,
       {{100, 200}, {100, 191}, {75, 191}, {75, 130}, {100, 130}, {100, 100}}},
      {"a transparent body is crossed", true, true, {100, 100}, 1, {100, 200}, 3, {{100, 100}, {100, 200}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    DisposeSheetComponentList(sheet_->firstComponent);
    sheet_->firstComponent = sheet_->lastComponent = nullptr;
    if (row.obstacle) Body(between, row.transparent);
    Path path = Route(row.start, row.startDirection, row.end, row.endDirection);
    EXPECT_EQ(Describe(path), Describe(row.expected));
  }
}

// The start lies well inside a body: the first pass moves the front out
// toward the end by the overlap's shorter side plus 10.
TEST_F(WireRouter, AStartInsideABodyEscapesAlongTheShorterSide) {
  Body(Rect{50, 50, 150, 150});
  // Box of the two points against the body shrunk by 2: rows 120..148 (28)
  // are fewer than columns 100..130 (30), so the front moves down 38.
  Path path = Route(Point{120, 100}, 0, Point{300, 130}, 0);
  EXPECT_EQ(Describe(path), Describe({{120, 100}, {158, 100}, {158, 130}, {300, 130}}));
}

TEST_F(WireRouter, TheCursorIsTheWatchDuringTheSearchAndTheArrowAfter) {
  SetCursorByID(kCrossCursor);
  Route(Point{100, 100}, 0, Point{100, 200}, 0);
  EXPECT_EQ(GetCursorID(), kArrowCursor);
}

// Scenes with a few bodies between the ends; every end lies outside the
// bodies and leaves them the way a pin would.
TEST_F(WireRouter, RoutesOfClearScenesNeverCrossABody) {
  const struct {
    const char* what;
    std::vector<Rect> bodies;
    Point start;
    int16_t startDirection;
    Point end;
    int16_t endDirection;
  } rows[] = {
      {"one body, ends level", {{80, 140, 130, 160}}, {100, 100}, 1, {100, 200}, 3},
      {"one body, end below", {{80, 140, 130, 160}}, {100, 100}, 1, {200, 220}, 2},
      {"one body, end above", {{80, 140, 130, 160}}, {100, 100}, 1, {20, 220}, 4},
      {"two bodies in a row", {{80, 140, 130, 160}, {60, 200, 150, 230}}, {100, 100}, 1, {100, 300}, 3},
      {"staggered bodies", {{80, 140, 130, 160}, {110, 200, 200, 230}}, {100, 100}, 1, {150, 300}, 3},
      {"the end's own body", {{80, 140, 130, 160}, {180, 300, 260, 340}}, {100, 100}, 1, {220, 291}, 1},
      // A detour passes the end's column, the fronts change places, and the
      // end's front then goes on round a body over several passes: its
      // points stay on its own half of the path.
      {"a search turned round",
       {{100, 100, 200, 200}, {220, 178, 240, 260}, {200, 185, 212, 195}},
       {50, 150},
       0,
       {250, 180},
       0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    DisposeSheetComponentList(sheet_->firstComponent);
    sheet_->firstComponent = sheet_->lastComponent = nullptr;
    for (Rect r : row.bodies) Body(r);
    Path path = Route(row.start, row.startDirection, row.end, row.endDirection);
    ASSERT_FALSE(path.empty());
    SCOPED_TRACE(Describe(path));
    EXPECT_EQ(CrossedBody(path), 0);
    EXPECT_EQ(path.front().v, row.start.v);
    EXPECT_EQ(path.front().h, row.start.h);
    EXPECT_EQ(path.back().v, row.end.v);
    EXPECT_EQ(path.back().h, row.end.h);
    ExpectOrthogonalAndTidy(path);
  }
}

// The start sits in a narrow pocket walled in by bodies: the front cannot
// step toward the far wall (the step along its row is 0) and no detour fits,
// so it stays where it is, one copy a pass, until the array is full; the
// halves are joined as they are: straight through the wall.
TEST_F(WireRouter, AFullArrayJoinsTheHalvesAsTheyAre) {
  Body(Rect{0, 90, 96, 300});     // above
  Body(Rect{104, 90, 200, 300});  // below
  Body(Rect{96, 120, 104, 300});  // the pocket's far end
  const int32_t beeps = presenter_.Beeps();
  Path path = Route(Point{100, 100}, 0, Point{100, 400}, 3);
  EXPECT_EQ(Describe(path), Describe({{100, 100}, {100, 400}}));
  EXPECT_EQ(presenter_.Beeps(), beeps);
}

// The far end of the pocket is within 10 of the start and the pocket's floor
// within 10 below it: both steps are close and both legs blocked, a dead end.
// The front backs up to the start pass after pass until the passes run out;
// the two-point path keeps its slanted join, and the search beeps once.
TEST_F(WireRouter, ADeadEndBeepsAndStillDeliversAPath) {
  Body(Rect{0, 90, 96, 300});
  Body(Rect{104, 90, 200, 300});
  Body(Rect{96, 105, 104, 300});
  const int32_t beeps = presenter_.Beeps();
  Path path = Route(Point{100, 100}, 0, Point{150, 400}, 0);
  EXPECT_EQ(Describe(path), Describe({{100, 100}, {150, 400}}));
  EXPECT_EQ(presenter_.Beeps(), beeps + 1);
}

// A wire from a pin that points right (its body on the left) at (100, 100)
// to an open end at (200, 300), rerouted in place.
class RerouteWireTest : public WireRouter {
 protected:
  void SetUp() override {
    WireRouter::SetUp();
    component_ = Body(Rect{90, 60, 110, 95});
    AppendSheetElement(NewNodeElement(Point{100, 100}, Point{100, 82}, 1, 1, 8, 1, 0, false), &component_->firstElement,
                       &component_->lastElement);
    net_ = NewSheetNet();
    AppendSheetNet(net_, &sheet_->firstNet, &sheet_->lastNet);
    pin_ = AddNode(net_, Point{100, 100}, component_);
  }
  SheetWire* Wire(Point end, const Path& vertices, bool busEnd) {
    SheetWire* wire = AddWire(sheet_, pin_, 1, nullptr, 0, Point{100, 100}, end, 1);
    for (Point v : vertices) EXPECT_TRUE(InsertSheetWireVertex(wire, 0x7FFF, v));
    if (busEnd) wire->flags[0] |= kWireBusEnd;
    GetSheetWireBounds(wire);
    return wire;
  }
  static Path Vertices(const SheetWire* wire) {
    return wire->vertexCount ? Path(WireVertices(wire), WireVertices(wire) + wire->vertexCount) : Path();
  }

  SheetComponent* component_ = nullptr;
  SheetNet* net_ = nullptr;
  SheetNetNode* pin_ = nullptr;
};

TEST_F(RerouteWireTest, TheWireTakesTheRoutedCornersAndKeepsItsEnds) {
  const struct {
    const char* what;
    Path old;
    bool busEnd;
    bool ignoreOld;
    Path expected;
  } rows[] = {
      // The end's old segment arrives from the right: kept, the new wire
      // leaves the end to the right too, through its stub.
      {"old directions ignored", {{100, 350}, {200, 350}}, false, true, {{100, 300}}},
      {"old directions kept", {{100, 350}, {200, 350}}, false, false, {{100, 309}, {200, 309}}},
      // The bus-entry segment after the last vertex stays; the route ends there.
      {"a bus entry keeps its last vertex", {{150, 100}, {150, 300}}, true, true, {{100, 300}, {150, 300}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    SheetWire* wire = Wire(Point{200, 300}, row.old, row.busEnd);
    RerouteWire(wire, row.ignoreOld);
    EXPECT_EQ(Describe(Vertices(wire)), Describe(row.expected));
    EXPECT_EQ(wire->start.v, 100);
    EXPECT_EQ(wire->start.h, 100);
    EXPECT_EQ(wire->end.v, 200);
    EXPECT_EQ(wire->end.h, 300);
    Rect bounds = wire->bounds;
    GetSheetWireBounds(wire);
    EXPECT_EQ(std::vector<int16_t>({bounds.top, bounds.left, bounds.bottom, bounds.right}),
              std::vector<int16_t>({wire->bounds.top, wire->bounds.left, wire->bounds.bottom, wire->bounds.right}));
    DeleteSheetWire(wire, false);
  }
}

TEST_F(RerouteWireTest, AWireOpenAtItsStartIsTurnedFirst) {
  SheetWire* wire = AddWire(sheet_, pin_, 1, nullptr, 0, Point{100, 100}, Point{200, 300}, 1);
  ReverseSheetWire(wire);  // now open at its start
  RerouteWire(wire, true);
  EXPECT_EQ(wire->startNode, pin_);
  EXPECT_EQ(Describe(Vertices(wire)), Describe({{100, 300}}));
  DeleteSheetWire(wire, false);
}

TEST_F(RerouteWireTest, APinNodeWithoutItsPinIsReported) {
  component_->firstElement->head.points[0] = Point{120, 100};  // the pin moved away from its node
  SheetWire* wire = Wire(Point{200, 300}, {}, false);
  presenter_.AnswerMessage(1);
  RerouteWire(wire, true);
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(presenter_.Messages().back().request.text, "A diagnostic error #12 has been detected.");
  DeleteSheetWire(wire, false);
}

// Pins in the middle of the edges of a grid of bodies, joined at random
// (fixed seed): every route leaves and reaches its pins exactly, turns only
// at right angles and runs through no body (its end segments touch their
// own bodies at the pins).
TEST_F(WireRouter, RoutesBetweenPinsOnAGridOfBodiesNeverCrossABody) {
  constexpr int kRows = 6, kColumns = 8;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c)
      Body(Rect{int16_t(100 + 60 * r), int16_t(100 + 60 * c), int16_t(120 + 60 * r), int16_t(130 + 60 * c)});
  uint32_t seed = 7;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 8) % n);
  };
  auto pin = [&](int16_t* direction) {
    int top = 100 + 60 * next(kRows), left = 100 + 60 * next(kColumns);
    *direction = int16_t(1 + next(4));
    switch (*direction) {
      case 1:
        return Point{int16_t(top + 10), int16_t(left + 30)};
      case 2:
        return Point{int16_t(top), int16_t(left + 15)};
      case 3:
        return Point{int16_t(top + 10), int16_t(left)};
      default:
        return Point{int16_t(top + 20), int16_t(left + 15)};
    }
  };
  for (int i = 0; i < 300; ++i) {
    int16_t startDirection = 0, endDirection = 0;
    Point start = pin(&startDirection), end = pin(&endDirection);
    if (start.v == end.v && start.h == end.h) continue;
    Path path = Route(start, startDirection, end, endDirection);
    ASSERT_FALSE(path.empty());
    SCOPED_TRACE(Describe(path));
    EXPECT_EQ(ComponentCrossedByPath(sheet_, path.data(), int32_t(path.size()), 0), 0);
    EXPECT_TRUE(path.front().v == start.v && path.front().h == start.h);
    EXPECT_TRUE(path.back().v == end.v && path.back().h == end.h);
    for (size_t k = 1; k < path.size(); ++k)
      EXPECT_TRUE(path[k - 1].v == path[k].v || path[k - 1].h == path[k].h) << "slanted segment " << k;
  }
}

TEST_F(WireRouter, CleanupLeavesNoRedundantCornerAndKeepsTheEnds) {
  const struct {
    const char* what;
    Path in;
    Path expected;
  } rows[] = {
      {"collinear points", {{0, 0}, {0, 10}, {0, 20}, {10, 20}}, {{0, 0}, {0, 20}, {10, 20}}},
      {"a spike back along the row", {{0, 0}, {0, 30}, {0, 20}, {10, 20}}, {{0, 0}, {0, 20}, {10, 20}}},
      {"repeated points", {{0, 0}, {0, 10}, {0, 10}, {10, 10}, {10, 10}}, {{0, 0}, {0, 10}, {10, 10}}},
      {"a loop that overshoots and comes back",
       {{0, 0}, {0, 10}, {5, 10}, {5, 5}, {-20, 5}},
       {{0, 0}, {0, 5}, {-20, 5}}},
      {"a slanted middle segment", {{0, 0}, {0, 10}, {10, 20}, {10, 40}, {30, 40}}, {{0, 0}, {0, 40}, {30, 40}}},
      {"a slanted last segment gets a corner",
       {{0, 0}, {0, 10}, {10, 10}, {20, 30}},
       {{0, 0}, {0, 10}, {10, 10}, {10, 30}, {20, 30}}},
      {"three points stay as they are", {{0, 0}, {5, 5}, {9, 9}}, {{0, 0}, {5, 5}, {9, 9}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Point path[kRoutePathPoints];
    std::copy(row.in.begin(), row.in.end(), path);
    int16_t count = int16_t(row.in.size());
    CleanRoutePath(path, &count);
    EXPECT_EQ(Describe(Path(path, path + count)), Describe(row.expected));
  }
}

}  // namespace
