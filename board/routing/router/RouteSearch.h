// The path search of the autorouter: a greedy walk from both ends of a
// connection that finds a rectilinear path keeping clear of the pads of
// nearby devices and, while trace avoidance is in force, of vias and traces
// on the routing layer. In each round the left walker tries to reach the
// other with one corner; when that is blocked it steps 70 % of the way
// towards the nearest obstacle or the target, or detours around one obstacle
// with three points; when it is stuck it backs up and changes layer.
//
// All tests are rectangle intersections over what lies near the connection
// (the area spanned by its ends grown by 500, grown again when a detour
// leaves it), so a search costs what its neighbourhood holds, not what the
// board holds. Integer arithmetic throughout, truncating towards zero.
#pragma once

#include <cstdint>
#include <vector>

#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/records/DesignRecords.h"
#include "platform/core/Memory.h"
#include "platform/core/Types.h"

// A point of a route: its position and layer.
using RoutePoint = RoutePathEntry;

constexpr int32_t kRouteWorkSlots = 100;
constexpr int32_t kRouteRoundLimit = 100;
constexpr int16_t kDirectJoinHalf = 26;
constexpr int16_t kNearRouteMargin = 500;

// Flag bits (kit numbering) of the records the search marks.
enum : int32_t {
  kRouteHandledBit = 1,   // link: routed in this run
  kRouteVisitedBit = 2,   // link: walked in this run
  kRouteNearBit = 8,      // object, element, link, segment rectangle: near the route
  kRouteExcludedBit = 9,  // element: an end pad taken out of the obstacles (bounds inverted)
};
// Bits of a segment rectangle's flags.
enum : int32_t {
  kSegmentDiagonalBit = 1,
  kSegmentDiagonalFlippedBit = 2,
  kSegmentConflictBit = 3,
};

#pragma pack(push, 2)
// One segment of a link as an obstacle: the rectangle of its two points grown
// by (width + gap) / 2 + 1, and its flags.
struct SegmentRect {
  Rect rect;
  uint8_t flags[2];
};
#pragma pack(pop)
static_assert(sizeof(SegmentRect) == 10);

// The current routing layer (1..32); left where the last search ended.
extern int16_t gRouteLayer;
// Vias and traces are obstacles while it is set.
extern uint8_t gAvoidanceActive;
// The working path: slot 1 the start, slot 100 the end (slot 0 unused).
extern RoutePoint gRouteWorkPath[kRouteWorkSlots + 1];

// ---- Trace-avoidance buffers ---------------------------------------------------------
// The segmentRects buffer of a link of the current design ((corners + 1)
// SegmentRects), kept beside the design's records by net and link index (the
// link record itself holds no room for it); null when the link has none.
std::vector<SegmentRect>* LinkSegmentRects(int32_t net, int32_t link);
// Puts the buffer in place (an empty one removes it).
void SetLinkSegmentRects(int32_t net, int32_t link, std::vector<SegmentRect> buffer);
// Disposes every buffer of the current design; a design that goes disposes
// its own (ForgetSegmentRects, called by DisposeDesign).
void FreeAllSegmentRects();
void ForgetSegmentRects(const DesignRecord* design);
// The designs that have buffers.
int32_t SegmentRectDesignCount();
// The layer of segment k (1-based): that of its end corner, the link's end
// layer for the last.
int16_t LinkSegmentLayer(const LinkRecord* link, int32_t k);

// ---- The search ------------------------------------------------------------------
// Fills gRoutePath and gRoutePathCount (at least 2) from start to end; stop
// is set when the search was stopped by its limits (100 rounds, or the
// working path full), cleared otherwise. Changes gRouteLayer.
void RouteConnection(Point start, Point end, uint8_t* stop);
// The next layer to route on: first a routing layer of the class, then one of
// the other class, skipping those already tried (which it adds to); the
// current layer when none is left.
int16_t NextRoutingLayer(uint32_t* tried, int16_t layerClass);
// Grows the area by 500 and marks the objects, pads, links and segments
// that lie in it; with clearFirst the old marks go first.
void MarkObjectsNearRoute(Rect* area, bool mark, bool clearFirst);
// Rectangles are (top, left, bottom, right): exchanges the corners.
void InvertRectCorners(Rect* r);
// The simplification of gRouteWorkPath[1 .. gRoutePathCount].
void SimplifyRoutePath();
void StraightenRouteSegments();
void MarkCollinearRoutePoints();
void RemoveDuplicateRoutePoints();
void ShortcutRouteLoops();

// The router's settings as the search reads them from the defaults record.
struct RouteSettings {
  int16_t grid;       // routerGrid (below 1: 25)
  int16_t gap;        // minGap (below 2: 10)
  uint8_t onGrid;     // routeOnGrid
  int16_t lineWidth;  // routeLineWidth
};
RouteSettings CurrentRouteSettings();
