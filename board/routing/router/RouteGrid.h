// The router's second search, for a connection its greedy walk gives up on
// (or whose path came too close to another net's copper): the shortest path
// over a grid of points around the connection (the rectangle of its two ends
// grown by a margin, so that its cost follows the connection, not the board),
// on whichever of the board's routing layers both ends can be reached on
// (the path keeps to one layer: a via the router makes may take another
// stack than the one it was tested with, as a plane net's do). A point of the
// grid is open on a layer when a trace centred on it keeps the design-rule
// gap from every other net's copper there outside the net's own pads
// (RouteClearance); a path steps to the eight points round a point (a
// diagonal step 1.4 times as long), so that it can leave a ball of a ball
// grid between its neighbours. A pad of the net that holds neither end is
// passed only over its centre, where the trace covers it whole. The path
// found is tested once more, exactly, before the caller lays it.
//
//   GridRouteRequest r{net, start, end, width, {3, 6}, 2, startLayers, endLayers};
//   std::vector<RoutePathEntry> path;
//   if (GridRoute(copper, r, &path)) ...   // start first, layers as installed
#pragma once

#include <cstdint>
#include <vector>

#include "board/routing/router/RouteClearance.h"

struct GridRouteRequest {
  int32_t net = 0;
  Point start{}, end{};
  int16_t width = 15;
  int16_t layers[2] = {3, 6};  // the routing layers, the preferred first
  int32_t layerCount = 2;
  uint32_t startLayers = ~0u;  // layers (bit n - 1) the path may leave the start on
  uint32_t endLayers = ~0u;    // and reach the end on
  int32_t margin = 300;        // room round the connection's rectangle for paths that go round
};

// The path from start to end in gRoutePath's form (each point with the layer
// of the segment that ends at it, the start with the first segment's, the
// end with the last's); false when the grid holds none.
bool GridRoute(const RouteClearance& copper, const GridRouteRequest& request, std::vector<RoutePathEntry>* path);

// What the grid searches since the counts were last cleared looked at: the
// points of their grids (every layer's) and those whose room they worked
// out. A search works out the points it reaches, not its whole grid.
struct GridRouteCounts {
  int64_t gridPoints = 0;
  int64_t pointsWorkedOut = 0;
};
extern GridRouteCounts gGridRouteCounts;
