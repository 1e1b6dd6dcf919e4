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
    c->stored.bounds = bounds;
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
  // No segment of the path shares area with a body (a segment drawn along a
  // body's edge would touch it: the band is one point wide on each side).
  std::string CrossedBody(const Path& path) const {
    for (size_t i = 1; i < path.size(); ++i) {
      Point a = path[i - 1], b = path[i];
      int top = std::min(a.v, b.v) - 1, bottom = std::max(a.v, b.v) + 1;
      int left = std::min(a.h, b.h) - 1, right = std::max(a.h, b.h) + 1;
      for (const SheetComponent* c = sheet_->firstComponent; c; c = c->next) {
        if (c->stored.componentFlags[0] & 0x02) continue;
        const Rect& r = c->stored.bounds;
        if (std::max<int>(top, r.top) < std::min<int>(bottom, r.bottom) &&
            std::max<int>(left, r.left) < std::min<int>(right, r.right)) {
          std::ostringstream out;
          out << "segment " << i << " crosses body " << c->stored.componentId;
          return out.str();
        }
      }
    }
    return "";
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
      {"a stub right, then down", false, false, {100, 100}, 1, {200, 109}, 0,
       {{100, 100}, {100, 109}, {200, 109}}},
      {"no directions: along the start's row first", false, false, {100, 100}, 0, {200, 300}, 0,
       {{100, 100}, {100, 300}, {200, 300}}},
      {"pins facing across a body go round its nearer side", true, false, {100, 100}, 1, {100, 200}, 3,
       {{100, 100}, {100, 130}, {75, 130}, {75, 191}, {100, 191}, {100, 200}}},
      {"the same searched from the other end", true, false, {100, 200}, 3, {100, 100}, 1,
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
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    DisposeSheetComponentList(sheet_->firstComponent);
    sheet_->firstComponent = sheet_->lastComponent = nullptr;
    for (Rect r : row.bodies) Body(r);
    Path path = Route(row.start, row.startDirection, row.end, row.endDirection);
    ASSERT_FALSE(path.empty());
    SCOPED_TRACE(Describe(path));
    EXPECT_EQ(CrossedBody(path), "");
    EXPECT_EQ(path.front().v, row.start.v);
    EXPECT_EQ(path.front().h, row.start.h);
    EXPECT_EQ(path.back().v, row.end.v);
    EXPECT_EQ(path.back().h, row.end.h);
    ExpectOrthogonalAndTidy(path);
  }
}

// The start sits in a narrow pocket walled in on three sides by bodies, so
// the front keeps backing up and the passes run out; the halves are joined as
// they are and the path stays within the array, from the start to the end.
TEST_F(WireRouter, AWalledInStartRunsOutOfPassesAndStillEndsAtTheEnd) {
  Body(Rect{0, 90, 96, 300});     // above
  Body(Rect{104, 90, 200, 300});  // below
  Body(Rect{96, 120, 104, 300});  // the pocket's far end
  Path path = Route(Point{100, 100}, 0, Point{100, 400}, 0);
  ASSERT_FALSE(path.empty());
  SCOPED_TRACE(Describe(path));
  EXPECT_EQ(path.front().h, 100);
  EXPECT_EQ(path.back().v, 100);
  EXPECT_EQ(path.back().h, 400);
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
      {"a loop that overshoots and comes back", {{0, 0}, {0, 10}, {5, 10}, {5, 5}, {-20, 5}},
       {{0, 0}, {0, 5}, {-20, 5}}},
      {"a slanted middle segment", {{0, 0}, {0, 10}, {10, 20}, {10, 40}, {30, 40}}, {{0, 0}, {0, 40}, {30, 40}}},
      {"a slanted last segment gets a corner", {{0, 0}, {0, 10}, {10, 10}, {20, 30}},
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
