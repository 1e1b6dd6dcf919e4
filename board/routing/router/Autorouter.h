// The autorouter's driver: which links are routed, the installation of a
// found path into a link (corners, widths, layers, vias at layer changes),
// the trace-avoidance buffers of the links, and the Route menu's conflict
// check over those buffers.
//
// A run starts from the design window's idle pass while gRoutePending is set
// (and the router is engaged): with a current link only that link is routed,
// otherwise every link of every net in store order; Escape stops a run over
// all nets after the link in hand.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignRecords.h"
#include "platform/core/Types.h"

// Link pieces that the last installation listed (at most 30).
extern int16_t gSplitLinkCount;

// One routing run on the current design.
void RunRouter();
// The design window's idle hook: makes the design current and runs.
void RunRouterForDesign(DesignRecord* design);
// Routes one link and installs its path. *linkIndex names the last piece
// afterwards; split gets the pieces (30 entries). *attempted is set when it
// routed; *stop when the search was stopped by its limits. The link's old and
// new bounds are united into *redraw.
void RouteLink(int32_t net, int32_t* linkIndex, bool* attempted, uint8_t* stop, int32_t* split, Rect* redraw);
// Rebuilds the link's segment rectangles; with mark every entry gets the
// near mark. False when memory ran out (the link then has none).
bool BuildLinkSegmentRects(int32_t net, int32_t link, bool mark);
// Disposes the segment rectangles of every link of the current design.
void FreeLinkRouteBuffers();
// The records of the net store less the dummy in slot 0.
int32_t CountRoutableNets();
// The Route menu's conflict check: rebuilds every buffer, then checks.
void RunConflictCheck();
// Pad-to-trace and trace-to-trace conflicts over the buffers, with the
// report alert; gives the total.
int32_t CheckRouteConflicts();
// What the last run did: links routed (attempted: rat lines and traces laid
// again alike); those the grid search routed after the greedy walk gave up or
// came too close to another net's copper (gridRouted); and those left as they
// were (stopped), of them those whose walk's path was refused as too close
// and for which the grid had none (refused). Of the links, the rat lines
// (connections) and those of them still rat lines afterwards (unrouted): an
// all-nets run that leaves any tells how many. Of the unrouted, those with an
// end at a via already closer than the gap to a pad or via (viaEnds), and
// those with an end that no trace as narrow as the narrowest tried can leave
// straight out (shutEnds); the rest were blocked further on.
struct RouterRunCounts {
  int32_t attempted = 0;
  int32_t stopped = 0;
  int32_t refused = 0;
  int32_t gridRouted = 0;
  int32_t connections = 0;
  int32_t unrouted = 0;
  int32_t viaEnds = 0;
  int32_t shutEnds = 0;
};
extern RouterRunCounts gRouterRunCounts;
// The counts of the last check.
struct RouteConflictCounts {
  int32_t padToTrace = 0;
  int32_t traceToTrace = 0;
};
extern RouteConflictCounts gRouteConflictCounts;
