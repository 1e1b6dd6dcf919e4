// The route path search: direct joins, straight lines, detours round one pad
// on the side the rule gives, the layer rules, the round limit, the end pads
// and the grid, and the simplification of the working path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "board/routing/router/RouteSearch.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "tests/board/routing/RoutingFixture.h"

namespace routing_test {
namespace {

std::string PathText() {
  std::string out;
  for (int32_t k = 0; k < gRoutePathCount; ++k)
    out += (k ? " " : "") + std::to_string(gRoutePath[k].point.v) + "," + std::to_string(gRoutePath[k].point.h) + "@" +
           std::to_string(gRoutePath[k].layer);
  return out;
}

// Every segment of the path runs horizontally or vertically.
bool Rectilinear() {
  for (int32_t k = 1; k < gRoutePathCount; ++k)
    if (gRoutePath[k].point.h != gRoutePath[k - 1].point.h && gRoutePath[k].point.v != gRoutePath[k - 1].point.v)
      return false;
  return true;
}

// The smallest distance between the path's segments (drawn with the routing
// width) and the rectangle, in units of clear copper: negative when they touch.
int ClearanceTo(const Rect& r, int width) {
  int best = 1 << 20;
  for (int32_t k = 1; k < gRoutePathCount; ++k) {
    Point a = gRoutePath[k - 1].point, b = gRoutePath[k].point;
    int top = std::min(a.v, b.v) - width / 2, bottom = std::max(a.v, b.v) + width / 2;
    int left = std::min(a.h, b.h) - width / 2, right = std::max(a.h, b.h) + width / 2;
    int dh = std::max({r.left - right, left - r.right, 0});
    int dv = std::max({r.top - bottom, top - r.bottom, 0});
    int d = std::max(dh, dv);
    if (dh == 0 && dv == 0) d = -1;
    best = std::min(best, d);
  }
  return best;
}

class RouteSearchTest : public RoutingTest {
 protected:
  std::string Route(Point from, Point to, uint8_t* stop = nullptr) {
    uint8_t stopped = 0;
    RouteConnection(from, to, &stopped);
    if (stop) *stop = stopped;
    return PathText();
  }
};

TEST_F(RouteSearchTest, EndsCloseTogetherAreJoinedDirectly) {
  // A pad between them changes nothing: 51 apart both ways.
  AddDevice({Pad(Pt(1025, 1025), 20)});
  uint8_t stop = 1;
  EXPECT_EQ(Route(Pt(1000, 1000), Pt(1051, 1051), &stop), "1000,1000@3 1051,1051@3");
  EXPECT_EQ(stop, 0);
  // 52 apart is searched: the pad (grown by the gap to 1005..1045) is passed
  // on its left, on the grid of 25.
  EXPECT_EQ(Route(Pt(1000, 1000), Pt(1052, 1000)),
            "1000,1000@3 975,1000@3 975,975@3 1050,975@3 1050,1000@3 1052,1000@3");
}

TEST_F(RouteSearchTest, StraightAndOneCornerPaths) {
  struct Case {
    Point from, to;
    const char* path;
  } cases[] = {
      {Pt(1000, 500), Pt(1000, 1500), "1000,500@3 1000,1500@3"},
      {Pt(500, 1000), Pt(1500, 1000), "500,1000@3 1500,1000@3"},
      {Pt(1500, 1500), Pt(500, 500), "1500,1500@3 500,1500@3 500,500@3"},
      {Pt(500, 500), Pt(1500, 1500), "500,500@3 500,1500@3 1500,1500@3"},
      {Pt(1500, 500), Pt(500, 1500), "1500,500@3 500,500@3 500,1500@3"},
  };
  for (const Case& c : cases) EXPECT_EQ(Route(c.from, c.to), c.path);
}

TEST_F(RouteSearchTest, OnePadAcrossTheLineIsPassedOnTheNearerSide) {
  gDesignDefaults->routeOnGrid = 0;
  struct Case {
    Point padAt;
    bool horizontal;
    int expectSide;  // -1 above / left, +1 below / right
  } cases[] = {
      {Pt(1000, 1000), true, +1},   // equally near: below
      {Pt(1010, 1000), true, -1},   // the pad lies lower: above
      {Pt(990, 1000), true, +1},    // the pad lies higher: below
      {Pt(1000, 1000), false, +1},  // vertical, equally near: right
      {Pt(1000, 1010), false, -1},  // the pad lies to the right: left
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.padAt.v) + "," + std::to_string(c.padAt.h) + (c.horizontal ? " across" : " down"));
    SetUpBoardAgain();
    gDesignDefaults->routeOnGrid = 0;
    DesignElement pad = Pad(c.padAt, 60);
    AddDevice({pad});
    Point from = c.horizontal ? Pt(1000, 500) : Pt(500, 1000);
    Point to = c.horizontal ? Pt(1000, 1500) : Pt(1500, 1000);
    uint8_t stop = 1;
    Route(from, to, &stop);
    EXPECT_EQ(stop, 0);
    EXPECT_TRUE(Rectilinear()) << PathText();
    EXPECT_EQ(gRoutePath[0].point.h, from.h);
    EXPECT_EQ(gRoutePath[gRoutePathCount - 1].point.h, to.h);
    EXPECT_EQ(gRoutePath[gRoutePathCount - 1].point.v, to.v);
    // Clear of the pad by the gap, and on the expected side.
    EXPECT_GE(ClearanceTo(pad.bounds, 15), 10) << PathText();
    int side = 0;
    for (int32_t k = 0; k < gRoutePathCount; ++k) {
      int off = c.horizontal ? gRoutePath[k].point.v - 1000 : gRoutePath[k].point.h - 1000;
      if (off != 0) side = off > 0 ? +1 : -1;
    }
    EXPECT_EQ(side, c.expectSide) << PathText();
    // The pad is as it was.
    DesignObject* o = HandleAs<DesignObject>(board_->Design()->objectListHead);
    const DesignElement& e = HandleAs<DesignElement>(o->elements)[0];
    EXPECT_EQ(std::memcmp(&e.bounds, &pad.bounds, sizeof(Rect)), 0);
    EXPECT_FALSE(BitTst(e.flags, kRouteExcludedBit));
  }
}

TEST_F(RouteSearchTest, EndPadsNeverBlockAndComeBackUnchanged) {
  DesignElement a = Pad(Pt(1000, 500), 60), b = Pad(Pt(1000, 1500), 60);
  AddDevice({a});
  AddDevice({b});
  uint8_t stop = 1;
  EXPECT_EQ(Route(Pt(1000, 500), Pt(1000, 1500), &stop), "1000,500@3 1000,1500@3");
  EXPECT_EQ(stop, 0);
  int index = 0;
  for (Handle h = board_->Design()->objectListHead; h; h = HandleAs<DesignObject>(h)->next, ++index) {
    const DesignElement& e = HandleAs<DesignElement>(HandleAs<DesignObject>(h)->elements)[0];
    const DesignElement& before = index == 0 ? a : b;
    EXPECT_EQ(std::memcmp(&e.bounds, &before.bounds, sizeof(Rect)), 0);
    EXPECT_FALSE(BitTst(e.flags, kRouteExcludedBit));
  }
}

TEST_F(RouteSearchTest, TheLayerRules) {
  // The factory flags: layers 3 and 6 route, 3 first; once both were tried
  // the layer stays.
  uint32_t tried = 0;
  gRouteLayer = 1;
  EXPECT_EQ(NextRoutingLayer(&tried, 0), 3);
  EXPECT_EQ(NextRoutingLayer(&tried, 0), 6);
  gRouteLayer = 6;
  EXPECT_EQ(NextRoutingLayer(&tried, 0), 6);
  tried = 0;
  EXPECT_EQ(NextRoutingLayer(&tried, 1), 3);  // no layer of class 1: the other class
  // Layer 5 made a routing layer of class 1.
  gDesignDefaults->routingLayerFlags[4][0] = 0x40;
  tried = 0;
  EXPECT_EQ(NextRoutingLayer(&tried, 1), 5);
  EXPECT_EQ(NextRoutingLayer(&tried, 1), 3);
  gDesignDefaults->routingLayerFlags[4][0] = 0xC0;
  // A search starts on layer 3 whatever layer it was on.
  gRouteLayer = 6;
  Route(Pt(1000, 500), Pt(1000, 1500));
  EXPECT_EQ(gRouteLayer, 3);
}

TEST_F(RouteSearchTest, AWalledInEndStopsTheSearch) {
  // The end lies inside a closed square of pads: no path reaches it.
  std::vector<DesignElement> wall;
  for (int i = -3; i <= 3; ++i) {
    wall.push_back(Pad(Pt(1000 + 60 * i, 1320), 60));
    wall.push_back(Pad(Pt(1000 + 60 * i, 1680), 60));
    wall.push_back(Pad(Pt(820, 1500 + 60 * i), 60));
    wall.push_back(Pad(Pt(1180, 1500 + 60 * i), 60));
  }
  AddDevice(wall);
  uint8_t stop = 0;
  Route(Pt(1000, 300), Pt(1000, 1500), &stop);
  EXPECT_EQ(stop, 1);
  EXPECT_GE(gRoutePathCount, 2);
  EXPECT_LE(gRoutePathCount, kRouteWorkSlots);
  EXPECT_EQ(gRoutePath[0].point.h, 300);
  EXPECT_EQ(gRoutePath[gRoutePathCount - 1].point.h, 1500);
  // The grid and the snap of the design are as they were.
  EXPECT_EQ(board_->Design()->placeGridStep, 0);
  EXPECT_EQ(board_->Design()->snapToGridFlag, 0);
}

TEST_F(RouteSearchTest, PointsSnapToTheRouterGridOnlyWhenAsked) {
  AddDevice({Pad(Pt(1000, 1000), 60)});
  gDesignDefaults->routeOnGrid = 1;
  gDesignDefaults->routerGrid = 25;
  Route(Pt(1003, 503), Pt(1003, 1497));
  for (int32_t k = 1; k + 1 < gRoutePathCount; ++k) {
    EXPECT_EQ(gRoutePath[k].point.h % 25 == 0 || gRoutePath[k].point.h == 503 || gRoutePath[k].point.h == 1497, true)
        << PathText();
  }
  gDesignDefaults->routeOnGrid = 0;
  Route(Pt(1003, 503), Pt(1003, 1497));
  bool offGrid = false;
  for (int32_t k = 1; k + 1 < gRoutePathCount; ++k)
    offGrid |= gRoutePath[k].point.h % 25 != 0 && gRoutePath[k].point.h != 503;
  EXPECT_TRUE(offGrid) << PathText();
}

// ---- Simplification ------------------------------------------------------------

std::string WorkText() {
  std::string out;
  for (int32_t k = 1; k <= gRoutePathCount; ++k)
    out += (k > 1 ? " " : "") + std::to_string(gRouteWorkPath[k].point.v) + "," +
           std::to_string(gRouteWorkPath[k].point.h);
  return out;
}

TEST(RouteSimplifyTest, Table) {
  struct Case {
    std::vector<Point> in;
    const char* out;
  } cases[] = {
      // Collinear points and duplicates go.
      {{Pt(0, 0), Pt(0, 100), Pt(0, 100), Pt(0, 300)}, "0,0 0,300"},
      {{Pt(0, 0), Pt(0, 100), Pt(0, 200), Pt(100, 200), Pt(100, 200)}, "0,0 0,200 100,200"},
      // A diagonal step takes the line of the segment before it, and so do
      // the points after it (the first segment is never changed).
      {{Pt(0, 0), Pt(0, 100), Pt(50, 150), Pt(50, 300)}, "0,0 0,300"},
      {{Pt(0, 0), Pt(40, 100), Pt(40, 200)}, "0,0 40,100 40,200"},
      // A loop out and back is cut short at its corner.
      {{Pt(0, 0), Pt(0, 200), Pt(100, 200), Pt(100, 100), Pt(-50, 100)}, "0,0 0,100 -50,100"},
      // A detour that is no loop stays.
      {{Pt(0, 0), Pt(0, 100), Pt(100, 100), Pt(100, 50), Pt(200, 50)}, "0,0 0,100 100,100 100,50 200,50"},
  };
  for (const Case& c : cases) {
    int32_t k = 0;
    for (Point p : c.in) gRouteWorkPath[++k] = RoutePoint{p, 3};
    gRoutePathCount = int16_t(k);
    SimplifyRoutePath();
    EXPECT_EQ(WorkText(), c.out);
  }
}

}  // namespace
}  // namespace routing_test
