/*
 * Sets trace widths on the design's current link, on a link handed in, or on every link of the
 * current net. The current net and link are found through indices in the net state, where zero or
 * less means none, and the setters then change nothing. Width is kept per segment, in the link's
 * start, corners and end, so link bounds are computed again after the widths, and net bounds after
 * the links'.
 */
#include "board/editing/commands/LinkWidths.h"

#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetStore.h"
#include "board/editing/selection/MoveSelection.h"
#include "board/editing/state/EditingState.h"
#include "board/shell/app/Dispatcher.h"
#include "kit/ElementArray.h"
#include "platform/core/Memory.h"

namespace {

NetRecord* CurrentNet(DesignRecord* design) {
  const int32_t net = NetState(design)->currentNet;
  if (net <= 0 || !design->netStore) return nullptr;
  return static_cast<NetRecord*>(ElementPointer(design->netStore, net));
}

// Both ends and every corner take the width.
void SetEveryWidth(LinkRecord* link, int16_t width) {
  link->start.width = width;
  link->end.width = width;
  if (IsValidHandle(link->corners))
    for (int16_t i = 0; i < link->cornerCount; ++i) HandleAs<TrackCorner>(link->corners)[i].track.width = width;
}

// The corner number picks the segment. With three corners, 1 sets the start and corners[0], 2 sets
// corners[1], 4 sets the end and 5 sets nothing, while 0 sets both start and end.
void Apply(LinkRecord* link, int16_t width, int16_t corner, bool allCorners) {
  TrackCorner* corners = IsValidHandle(link->corners) ? HandleAs<TrackCorner>(link->corners) : nullptr;
  const int16_t count = corners ? link->cornerCount : int16_t(0);
  if (corner < 2) link->start.width = width;
  if (count == 0) {
    link->start.width = width;
    link->end.width = width;
  }
  if (corner > 0) {
    if (allCorners) {
      SetEveryWidth(link, width);
      return;
    }
    if (corner <= count) {
      corners[corner - 1].track.width = width;
      return;
    }
    if (corner == count + 2) return;
  }
  link->end.width = width;
}

}  // namespace

LinkRecord* CurrentLink(DesignRecord* design) {
  NetRecord* net = design ? CurrentNet(design) : nullptr;
  const int32_t link = design ? NetState(design)->currentLink : 0;
  if (!net || link <= 0 || !net->links) return nullptr;
  return static_cast<LinkRecord*>(ElementPointer(net->links, link));
}

void SetLinkWidth(DesignRecord* design, LinkRecord* link, int16_t width, bool allCorners) {
  if (!design) return;
  if (!link) link = CurrentLink(design);
  if (!link) return;
  gStatusRefresh = 1;
  // The old bounds must be invalidated before the width changes: after narrowing, the new bounds
  // alone would leave the trace's former edges on screen.
  InvalidateDesignArea(design, OutsetRect(link->bounds, 2));
  Apply(link, width, NetState(design)->currentCorner, allCorners);
  ComputeLinkBounds(link);
  InvalidateDesignArea(design, OutsetRect(link->bounds, 2));
  if (NetRecord* net = CurrentNet(design)) ComputeNetBoundsOf(net);
}

void SetWholeLinkWidth(LinkRecord* link, int16_t width) {
  SetEveryWidth(link, width);
  ComputeLinkBounds(link);
}

void SetNetLinkWidths(DesignRecord* design, int16_t width) {
  NetRecord* net = design ? CurrentNet(design) : nullptr;
  if (!net) return;
  int32_t index = 0;
  void* p = nullptr;
  if (net->links)
    while (NextUsedElement(net->links, &index, &p)) SetWholeLinkWidth(static_cast<LinkRecord*>(p), width);
  ComputeNetBoundsOf(net);
}
