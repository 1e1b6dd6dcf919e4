// The wire router: finds an orthogonal path for a schematic wire between two
// points, leaving each end in a given direction and going around the bodies of
// the components of the current sheet (all but the Transparent ones; wires,
// texts and other nets are no obstacle). It advances one front from each end
// until they meet and never fails: out of room or of passes it joins the two
// fronts as they are and straightens the result.
//
// Direction codes at the ends: 0 none, else the code of a pin or of an old
// wire's end segment, which is the direction the new wire leaves that end
// (1 right, 2 up, 3 left, 4 down: a pin's code 1 has its body on the left).
//
//   Point path[kRoutePathPoints];
//   int16_t count = 0;
//   RouteWire(path, &count, start, startDirection, end, endDirection);
//   // path[0] == start, path[count - 1] == end, 2 <= count <= kRoutePathPoints
#pragma once

#include <cstdint>

#include "platform/core/Types.h"

struct SheetWire;

constexpr int kRoutePathPoints = 100;

// Fills the path from start to end, both included, and sets the count. The
// watch cursor shows during the call and the arrow after it; a search that
// met a dead end beeps.
void RouteWire(Point path[kRoutePathPoints], int16_t* count, Point start, int16_t startDirection, Point end,
               int16_t endDirection);

// Reroutes a wire of the current sheet in place. Without ignoreOldDirections
// each end leaves the way the old wire's end segment did; an end on a pin
// leaves the way the pin points. A wire that ends in a bus entry keeps its
// last vertex and the bus-entry segment after it.
void RerouteWire(SheetWire* wire, bool ignoreOldDirections);

// A pass that reroutes many wires of the current sheet while its components
// stay where they are (only wires and nets change): while one is open, the
// routes and the look-ups of the pins at the wires' ends share one index of
// the components, made at the first that needs it. Outside a pass the index
// is kept only while nothing on the sheet's component or net lists changes.
//
//   { RouteObstaclePass pass; for (...) RerouteWire(w, false); }
class RouteObstaclePass {
 public:
  RouteObstaclePass();
  ~RouteObstaclePass();
  RouteObstaclePass(const RouteObstaclePass&) = delete;
  RouteObstaclePass& operator=(const RouteObstaclePass&) = delete;
};
// How many component bodies the router tested against a leg, a segment or an
// end so far: a route tests the bodies near it, not every body of the sheet.
uint64_t RouteObstacleTests();

// ---- The cleanup passes, in the order the router runs them -----------------------------

// Each point from the third on that follows a slanted segment takes its
// predecessor's column (after a vertical segment) or row; the last point
// stays and a slanted last segment gets a corner when the path has room.
void StraightenRoutePath(Point* path, int16_t* count);
// The middle one of three points on one row or column becomes a copy of the first.
void DropCollinearRoutePoints(Point* path, int16_t count);
// Equal consecutive points are merged.
void DropDuplicateRoutePoints(Point* path, int16_t* count);
// A loop of five points that overshoots and comes back is cut to a corner.
void DropRouteJogs(Point* path, int16_t count);
// Runs the passes above (the jogs only on paths of more than four points).
void CleanRoutePath(Point* path, int16_t* count);
