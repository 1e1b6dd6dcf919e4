#include "board/routing/router/Autorouter.h"

#include <algorithm>
#include <array>
#include <new>
#include <string>
#include <vector>

#include "board/database/connectivity/ConnectivityHooks.h"
#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/LinkConnect.h"
#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetCheck.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/records/BoardPredicates.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/state/EditingState.h"
#include "board/routing/RoutingGeometry.h"
#include "board/routing/router/RouteClearance.h"
#include "board/routing/router/RouteGrid.h"
#include "board/routing/router/RouteSearch.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/BitStrings.h"
#include "platform/core/Coordinates.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Events.h"
#include "platform/ui/Windows.h"

int16_t gSplitLinkCount = 0;
RouteConflictCounts gRouteConflictCounts;
RouterRunCounts gRouterRunCounts;

namespace {

using routing_geometry::Inside;
using routing_geometry::Meets;
using routing_geometry::Unite;

constexpr Rect kNoRedraw{32767, 32767, -32767, -32767};
constexpr char kCrLf[] = "\r\n";

NetRecord* Net(int32_t n) { return gCurrentDesign ? GetNet(gCurrentDesign->netStore, n) : nullptr; }
LinkRecord* Link(int32_t n, int32_t l) { return GetNetLink(l, Net(n)); }

std::vector<int32_t> UsedSlots(ElementArray array) {
  std::vector<int32_t> out;
  int32_t index = 0;
  while (array && NextUsedElement(array, &index, nullptr)) out.push_back(index);
  return out;
}

int32_t PieceCount(const int32_t* split) {
  int32_t n = 0;
  while (n < kMaxLayerPieces && split[n] > 0) ++n;
  return n;
}

// The link's bounds recomputed and united into the redraw rectangle.
void Rebound(int32_t net, int32_t link, Rect* redraw) {
  if (LinkRecord* l = Link(net, link)) {
    ComputeLinkBounds(l);
    Unite(redraw, l->bounds);
  }
}

bool gOutOfMemory = false;
// The narrowest trace on the board when the run began.
int16_t gNarrowestTrace = 0;

// The copper of the design being routed, kept up to date with every trace
// the run lays: no path is installed that comes closer to another net's
// copper than the design-rule check allows.
RouteClearance& RunCopper() {
  static RouteClearance copper;
  return copper;
}

// The buffers of the link and of its listed pieces, marked.
void RebuildWithPieces(int32_t net, int32_t link, const int32_t* split, Rect* redraw) {
  if (!BuildLinkSegmentRects(net, link, true)) gOutOfMemory = true;
  Rebound(net, link, redraw);
  for (int32_t i = 0; i < gSplitLinkCount; ++i) {
    LinkRecord* piece = Link(net, split[i]);
    if (!piece || split[i] == link) continue;
    BitSet(piece->flags, kRouteHandledBit);
    Rebound(net, split[i], redraw);
    if (!BuildLinkSegmentRects(net, split[i], true)) gOutOfMemory = true;
  }
  gSplitLinkCount = 0;
}

void Finish(const Rect& redraw, DesignRecord* design) {
  if (redraw.bottom > redraw.top && redraw.right > redraw.left && design->window)
    InvalWindowRect(static_cast<WindowRef>(design->window), &redraw);
  ShowPen();
  SetCursorByID(kArrowCursor);
}

// The routing layers of the design, the first one a search starts on first.
int32_t RoutingLayers(int16_t layers[2]) {
  const int16_t saved = gRouteLayer;
  uint32_t tried = 0;
  layers[0] = NextRoutingLayer(&tried, 0);
  gRouteLayer = layers[0];
  layers[1] = NextRoutingLayer(&tried, 0);
  gRouteLayer = saved;
  return layers[1] == layers[0] ? 1 : 2;
}

// The layers a trace may leave a tie on: those that meet a pin's pad, any at
// a via.
uint32_t TieLayers(const NetRecord* net, uint32_t tieIndex) {
  const TieRecord* tie = GetNetTie(int32_t(tieIndex), net);
  if (!tie || tie->kind != kTiePin || !tie->object || !IsValidHandle(Handle(tie->object))) return ~0u;
  const DesignElement* pad = ObjectElement(Handle(tie->object), int32_t(tie->element));
  if (!pad) return ~0u;
  uint32_t mask = 0;
  for (int16_t layer = 1; layer <= 32; ++layer)
    if (layer == pad->layer || LayersShareFabTool(layer, pad->layer)) mask |= 1u << (layer - 1);
  return mask;
}

// Whether the path leaves the link's start and reaches its end on layers the
// ties have there: the walk changes layer wherever it is stuck, also at its
// first or last point, and a trace that left a top-only pad on the bottom
// copper would be open (a via is made only where two segments differ).
bool EndsOnTieLayers(int32_t net, const LinkRecord& link, const RoutePathEntry* path, int32_t count) {
  if (count < 2) return true;
  auto has = [](uint32_t layers, int16_t layer) { return layer >= 1 && layer <= 32 && ((layers >> (layer - 1)) & 1u); };
  return has(TieLayers(Net(net), link.startTie), PathSegmentLayer(path, count, 1)) &&
         has(TieLayers(Net(net), link.endTie), PathSegmentLayer(path, count, count - 1));
}

// The narrowest trace the board already has, rat lines aside (0: none).
int16_t NarrowestTrace(DesignRecord* design) {
  int16_t narrowest = 0;
  for (int32_t n : UsedSlots(design->netStore)) {
    const NetRecord* net = GetNet(design->netStore, n);
    if (!net) continue;
    for (int32_t l : UsedSlots(net->links)) {
      const LinkRecord* link = GetNetLink(l, net);
      if (!link || BitTst(link->flags, kLinkWorkMarkBit)) continue;
      TrackCorner v;
      for (int32_t k = 1; k <= LinkCornerCount(link) + 1; ++k) {
        GetLinkVertex(link, k, &v);
        if (v.track.width >= 1 && (narrowest == 0 || v.track.width < narrowest)) narrowest = v.track.width;
      }
    }
  }
  return narrowest;
}

// The copper of a tie: its pin's pad, or its via's extent.
Rect TieCopper(const NetRecord* net, uint32_t tieIndex, Point at) {
  const TieRecord* tie = GetNetTie(int32_t(tieIndex), net);
  if (tie && tie->kind == kTiePin && tie->object && IsValidHandle(Handle(tie->object)))
    if (const DesignElement* pad = ObjectElement(Handle(tie->object), int32_t(tie->element))) return pad->bounds;
  if (tie && tie->kind != kTiePin && tie->viaStack >= 0 && tie->viaStack < kViaStackCount && gCurrentDesign) {
    Rect r = gCurrentDesign->viaStackRects[tie->viaStack];
    return Rect{Clamp16(r.top + at.v), Clamp16(r.left + at.h), Clamp16(r.bottom + at.v), Clamp16(r.right + at.h)};
  }
  return Rect{at.v, at.h, at.v, at.h};
}

// Whether a trace of the width can leave an end of the link cleanly on a
// routing layer it may take there: straight out from the end point in one of
// the four directions or over a diagonal, to the gap and the trace's width
// beyond its copper.
bool EndLeavable(const RouteClearance& copper, int32_t net, const LinkRecord& link, bool start, int16_t width) {
  const uint32_t tieIndex = start ? link.startTie : link.endTie;
  const Point p = start ? link.startPoint : link.endPoint;
  const Rect pad = TieCopper(Net(net), tieIndex, p);
  const uint32_t allowed = TieLayers(Net(net), tieIndex);
  int16_t layers[2];
  const int32_t count = RoutingLayers(layers);
  const int32_t beyond = copper.Gap() + width;
  const int16_t right = Clamp16(pad.right + beyond), left = Clamp16(pad.left - beyond),
                bottom = Clamp16(pad.bottom + beyond), top = Clamp16(pad.top - beyond);
  // Diagonally as far out as the further side.
  const int32_t across = std::max({right - p.h, p.h - left, bottom - p.v, p.v - top});
  const Point out[8] = {Point{p.v, right},
                        Point{p.v, left},
                        Point{bottom, p.h},
                        Point{top, p.h},
                        Point{Clamp16(p.v + across), Clamp16(p.h + across)},
                        Point{Clamp16(p.v + across), Clamp16(p.h - across)},
                        Point{Clamp16(p.v - across), Clamp16(p.h + across)},
                        Point{Clamp16(p.v - across), Clamp16(p.h - across)}};
  for (int32_t k = 0; k < count; ++k) {
    if (layers[k] < 1 || layers[k] > 32 || !((allowed >> (layers[k] - 1)) & 1u)) continue;
    for (const Point& to : out)
      if (copper.SegmentClear(net, p, to, width, layers[k])) return true;
  }
  return false;
}

// One grid search at one width.
bool TryGrid(int32_t net, const LinkRecord* link, int16_t width, const RouteClearance& copper,
             int32_t margin = GridRouteRequest{}.margin) {
  GridRouteRequest request;
  request.margin = margin;
  request.net = net;
  request.start = link->startPoint;
  request.end = link->endPoint;
  request.width = width;
  request.layerCount = RoutingLayers(request.layers);
  request.startLayers = TieLayers(Net(net), link->startTie);
  request.endLayers = TieLayers(Net(net), link->endTie);
  std::vector<RoutePathEntry> path;
  if (!GridRoute(copper, request, &path) || !copper.PathClear(net, path.data(), int32_t(path.size()), width))
    return false;
  std::copy(path.begin(), path.end(), gRoutePath);
  gRoutePathCount = int16_t(path.size());
  return true;
}

// The narrower widths the grid search tries in turn (0: none).
std::array<int32_t, 2> NarrowerGridWidths() {
  return {gDesignDefaults ? int32_t(gDesignDefaults->defaultTraceWidth) : 0, int32_t(gNarrowestTrace)};
}

// The grid search for a link the greedy walk could not route cleanly; its
// path goes to gRoutePath and *width is the width it was found for: the
// router's line width, or where that cannot pass (between fine-pitch pads,
// out of a crowded pad) the narrower trace width the design gives new
// connections, or the narrowest trace the board already has (a fine-pitch
// row's pad is left straight out along its length with a width that keeps
// the gap from its neighbours). No width narrower than what the board shows
// can be made is tried.
bool RouteOnGrid(int32_t net, const LinkRecord* link, int16_t* width, const RouteClearance& copper) {
  if (TryGrid(net, link, *width, copper)) return true;
  int32_t tried = *width;
  for (int32_t narrow : NarrowerGridWidths()) {
    if (narrow < 1 || narrow >= tried) continue;
    tried = narrow;
    if (!TryGrid(net, link, int16_t(narrow), copper)) continue;
    *width = int16_t(narrow);
    return true;
  }
  // Last, the narrowest with twice the room round the connection, for a
  // path that must go further round what lies between its ends.
  if (!TryGrid(net, link, int16_t(tried), copper, 2 * GridRouteRequest{}.margin)) return false;
  *width = int16_t(tried);
  return true;
}

}  // namespace

void RouteLink(int32_t net, int32_t* linkIndex, bool* attempted, uint8_t* stop, int32_t* split, Rect* redraw) {
  LinkRecord* link = Link(net, *linkIndex);
  if (!link || link->startTie == 0 || link->endTie == 0 || BitTst(link->flags, kRouteHandledBit)) return;
  *attempted = true;
  Unite(redraw, link->bounds);
  // A rat line is a connection still to be made; a trace that cannot be
  // laid again stays the trace it was.
  const bool ratLine = BitTst(link->flags, kLinkWorkMarkBit);
  if (ratLine) ++gRouterRunCounts.connections;
  RouteConnection(link->startPoint, link->endPoint, stop);
  // The link keeps its own end points and takes the path's corners between
  // them: the path is tested and laid as it will stand (the walk may bring
  // an end back moved onto the router's grid).
  if (gRoutePathCount >= 2) {
    gRoutePath[0].point = link->startPoint;
    gRoutePath[gRoutePathCount - 1].point = link->endPoint;
  }
  ++gRouterRunCounts.attempted;
  int16_t width = gDesignDefaults ? gDesignDefaults->routeLineWidth : 15;
  RouteClearance& copper = RunCopper();
  if (!copper.Built()) copper.Build(gCurrentDesign, CurrentRouteSettings().gap);
  // A path that would come too close to another net's copper, or leave an
  // end on a layer its pad lacks, is not laid. Where the walk gave up or its
  // path was refused, the grid search tries; what it
  // cannot route either stays a rat line.
  link = Link(net, *linkIndex);
  if (!link) return;
  const bool refused = !*stop && (!EndsOnTieLayers(net, *link, gRoutePath, gRoutePathCount) ||
                                  !copper.PathClear(net, gRoutePath, gRoutePathCount, width));
  // A via at an end is shown, and looked at by the check, once a trace
  // reaches it: one closer than the gap to a pad or via stays a rat line.
  bool endsClear = true;
  for (uint32_t t : {link->startTie, link->endTie})
    if (const TieRecord* tie = GetNetTie(int32_t(t), Net(net)))
      endsClear = endsClear && copper.TieViaClear(net, int32_t(t), *tie);
  if (!endsClear) {
    *stop = 1;
    ++gRouterRunCounts.refused;
  } else if (*stop || refused) {
    if (RouteOnGrid(net, link, &width, copper)) {
      *stop = 0;
      ++gRouterRunCounts.gridRouted;
    } else {
      *stop = 1;
      if (refused) ++gRouterRunCounts.refused;
    }
  }
  if (*stop) ++gRouterRunCounts.stopped;
  if (!*stop) {
    const int32_t n = gRoutePathCount;
    Handle corners = 0;
    if (n > 2) {
      corners = NewHandle(int32_t(sizeof(TrackCorner)) * (n - 2));
      if (!corners) {
        // No room for the corners: the link stays as it was.
        *stop = 1;
        gOutOfMemory = true;
      }
    }
    if (!*stop) {
      if (link->corners) DisposeHandle(link->corners);
      link->corners = 0;
      link->cornerCount = int16_t(n - 2);
      link->start.width = link->end.width = width;
      link->start.layer = link->end.layer = gRoutePath[0].layer;
      // A routed link is a trace, no longer a connection still to be made.
      BitClr(link->flags, kLinkWorkMarkBit);
      if (n > 2) {
        link->end.layer = gRoutePath[n - 2].layer;
        TrackCorner* c = HandleAs<TrackCorner>(corners);
        for (int32_t k = 1; k <= n - 2; ++k) {
          c[k - 1] = TrackCorner{gRoutePath[k].point, TrackEnd{width, gRoutePath[k].layer, 0}};
          int16_t layer = gRoutePath[k].layer;
          if (layer >= 1 && layer <= 32 && gCurrentDesign) BitSet(gCurrentDesign->visibleLayers, layer - 1);
        }
        link->corners = corners;
      }
      copper.AddPath(net, gRoutePath, n, width);
    }
  }
  if (ratLine && BitTst(link->flags, kLinkWorkMarkBit)) {
    ++gRouterRunCounts.unrouted;
    // As narrow as the narrowest the searches tried.
    int16_t narrowest = width;
    for (int32_t w : NarrowerGridWidths())
      if (w >= 1 && w < narrowest) narrowest = int16_t(w);
    if (!endsClear)
      ++gRouterRunCounts.viaEnds;
    else if (!EndLeavable(copper, net, *link, true, narrowest) || !EndLeavable(copper, net, *link, false, narrowest))
      ++gRouterRunCounts.shutEnds;
  }
  for (int32_t i = 0; i < kMaxLayerPieces; ++i) split[i] = 0;
  SplitLinkAtLayerChanges(Net(net), linkIndex, split, 0);
  gSplitLinkCount = int16_t(PieceCount(split));
  // The pieces are routed already: a pass that meets them later leaves them.
  for (int32_t i = 0; i < gSplitLinkCount; ++i)
    if (LinkRecord* piece = Link(net, split[i])) BitSet(piece->flags, kRouteHandledBit);
  Rebound(net, *linkIndex, redraw);
  if (LinkRecord* last = Link(net, *linkIndex)) BitSet(last->flags, kRouteHandledBit);
}

bool BuildLinkSegmentRects(int32_t net, int32_t linkIndex, bool mark) {
  SetLinkSegmentRects(net, linkIndex, {});
  const LinkRecord* link = Link(net, linkIndex);
  if (!link) return false;
  const int16_t gap = CurrentRouteSettings().gap;
  int32_t corners = LinkCornerCount(link);
  std::vector<SegmentRect> buffer;
  try {
    buffer.assign(size_t(corners) + 1, SegmentRect{});
  } catch (const std::bad_alloc&) {
    ShowErrorAlert("More RAM Memory is required! Router can not function properly.");
    return false;
  }
  Point prev = link->startPoint;
  for (int32_t i = 1; i <= corners + 1; ++i) {
    Point to = i <= corners ? LinkCorners(link)[i - 1].point : link->endPoint;
    int16_t width = i <= corners ? LinkCorners(link)[i - 1].track.width : link->end.width;
    SegmentRect& entry = buffer[size_t(i - 1)];
    int32_t half = (width + gap) / 2 + 1;
    Rect r{std::min(prev.v, to.v), std::min(prev.h, to.h), std::max(prev.v, to.v), std::max(prev.h, to.h)};
    if (prev.h != to.h && prev.v != to.v) {
      BitSet(entry.flags, kSegmentDiagonalBit);
      if (prev.h != r.left || prev.v != r.top) BitSet(entry.flags, kSegmentDiagonalFlippedBit);
    }
    entry.rect = Rect{Clamp16(r.top - half), Clamp16(r.left - half), Clamp16(r.bottom + half), Clamp16(r.right + half)};
    if (mark) BitSet(entry.flags, kRouteNearBit);
    prev = to;
  }
  SetLinkSegmentRects(net, linkIndex, std::move(buffer));
  return true;
}

void FreeLinkRouteBuffers() { FreeAllSegmentRects(); }

int32_t CountRoutableNets() {
  if (!gCurrentDesign || !gCurrentDesign->netStore) return 0;
  return CountElements(gCurrentDesign->netStore) - 1;
}

void RunRouterForDesign(DesignRecord* design) {
  if (design) gCurrentDesign = design;
  RunRouter();
}

void RunRouter() {
  gRoutePending = 0;
  DesignRecord* design = gCurrentDesign;
  if (!design) return;
  // Every piece of a routed connection takes a trace number: each search
  // goes on from the last one.
  LinkNumberRun numbers;
  // Routing lays copper where rat lines were: the checks of the nets it
  // routes take no pin out of its net (a net of one pin, which has nothing
  // to route, stays as the person or a deletion of parts left it).
  NetPinsKept pinsKept;
  if (design->window) FocusDesignWindow();
  Rect redraw = kNoRedraw;
  SetCursorByID(kWatchCursor);
  BitSet(design->designFlags, 0);
  HidePen();
  int32_t split[kMaxLayerPieces] = {};
  gOutOfMemory = false;
  gRouterRunCounts = RouterRunCounts{};
  RunCopper().Build(design, CurrentRouteSettings().gap);
  gNarrowestTrace = NarrowestTrace(design);

  DesignNetState* state = NetState(design);
  NetRecord* currentNet = nullptr;
  LinkRecord* currentLink = nullptr;
  if (GetCurrentNetTie(design, &currentNet, &currentLink)) {
    const int32_t n = state->currentNet;
    int32_t l = state->currentLink;
    BitClr(currentLink->flags, kRouteHandledBit);
    BitClr(currentLink->flags, kRouteVisitedBit);
    gRouteLayer = currentLink->end.layer;
    bool attempted = false;
    uint8_t stop = 0;
    RouteLink(n, &l, &attempted, &stop, split, &redraw);
    state->currentLink = l;
    if (LinkRecord* link = Link(n, l)) BitClr(link->flags, kRouteHandledBit);
    for (int32_t i = 0; i < gSplitLinkCount; ++i)
      if (LinkRecord* piece = Link(n, split[i])) BitClr(piece->flags, kRouteHandledBit);
    if (attempted && Link(n, l)) {
      Rect bounds = Link(n, l)->bounds;
      LockElementArray(design->netStore);
      SplitNetByConnectivity(Net(n), &l);
      UnlockElementArray(design->netStore);
      state->currentLink = l;
      NetRecord* net = Net(n);
      CheckNet(&net, false, true, false, bounds);
      if (!net) state->currentNet = state->currentLink = 0;
    }
    if (gAvoidanceActive && state->currentNet > 0 && Link(n, state->currentLink))
      RebuildWithPieces(n, state->currentLink, split, &redraw);
    gSplitLinkCount = 0;
    ClearNetsChangedFlag(design);
  } else {
    if (gTraceAvoidance) FreeLinkRouteBuffers();
    gAvoidanceActive = gTraceAvoidance;
    int32_t remaining = CountRoutableNets();
    bool stopped = false;
    for (int32_t n : UsedSlots(design->netStore)) {
      if (stopped) break;
      if (n == 0 || !Net(n)) continue;
      if (gAvoidanceActive) ShowStatusNote(std::to_string(remaining) + " Nets remaining to be processed.");
      --remaining;
      LockElementArray(Net(n)->links);
      int32_t index = 0;
      while (!stopped && Net(n) && NextUsedElement(Net(n)->links, &index, nullptr)) {
        LinkRecord* link = Link(n, index);
        if (!link || BitTst(link->flags, kRouteVisitedBit)) continue;
        gRouteLayer = link->end.layer;
        int32_t l = index;
        bool attempted = false;
        uint8_t stop = 0;
        RouteLink(n, &l, &attempted, &stop, split, &redraw);
        if (LinkRecord* routed = Link(n, index)) BitSet(routed->flags, kRouteHandledBit);
        if (gAvoidanceActive)
          RebuildWithPieces(n, index, split, &redraw);
        else
          gSplitLinkCount = 0;
        if (LinkRecord* routed = Link(n, index)) BitSet(routed->flags, kRouteVisitedBit);
        if (IsEscapeKeyDown()) stopped = true;
      }
      NetRecord* net = Net(n);
      if (!net) continue;
      ClearLinkFlags(net);
      UnlockElementArray(net->links);
      CheckNet(&net, false, true, false, kZeroRect);
    }
    if (gAvoidanceActive) HideStatusNote();
    // What the run could not route is told, so that no rat line goes unseen.
    if (gRouterRunCounts.unrouted > 0)
      ShowErrorAlert(std::to_string(gRouterRunCounts.unrouted) + " of " + std::to_string(gRouterRunCounts.connections) +
                     " connections could not be routed and are left as rat lines.");
    if (gTraceAvoidance && gOutOfMemory)
      ShowErrorAlert(
          "The Router ran out of memory at some point during this last session. Visually "
          "inspect the finished routes.");
  }
  RunCopper().Clear();
  Finish(redraw, design);
}

int32_t CheckRouteConflicts() {
  DesignRecord* design = gCurrentDesign;
  gRouteConflictCounts = RouteConflictCounts{};
  if (!design) return 0;
  ShowStatusNote(std::string_view("Clearing Markers."));
  std::vector<int32_t> nets = UsedSlots(design->netStore);
  for (int32_t n : nets)
    for (int32_t l : UsedSlots(Net(n)->links))
      if (std::vector<SegmentRect>* buffer = LinkSegmentRects(n, l))
        for (SegmentRect& s : *buffer) BitClr(s.flags, kSegmentConflictBit);
  ShowStatusNote(std::string_view("Checking Pad to trace conflicts.    -0-"));

  int32_t p = 0;
  for (Handle h = design->objectListHead; h && IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
    SpinBoardBusyCursor();
    const Rect objectBounds = HandleAs<DesignObject>(h)->bounds;
    const DesignObject* o = HandleAs<DesignObject>(h);
    int32_t count =
        o->elements && IsValidHandle(o->elements)
            ? std::min<int32_t>(o->elementCount, GetHandleSize(o->elements) / int32_t(sizeof(DesignElement)))
            : 0;
    for (int32_t n : nets) {
      SpinBoardBusyCursor();
      NetRecord* net = Net(n);
      if (!net || !Meets(net->bounds, objectBounds)) continue;
      for (int32_t l : UsedSlots(net->links)) {
        const LinkRecord* link = Link(n, l);
        std::vector<SegmentRect>* buffer = LinkSegmentRects(n, l);
        if (!link || !buffer || !Meets(link->bounds, objectBounds)) continue;
        for (SegmentRect& segment : *buffer) {
          const DesignElement* e = HandleAs<DesignElement>(HandleAs<DesignObject>(h)->elements);
          for (int32_t i = count - 1; i >= 0; --i) {
            if (!IsElementLayered(e[i].kind) || !Meets(e[i].bounds, segment.rect)) continue;
            if (Inside(link->startPoint, e[i].bounds) || Inside(link->endPoint, e[i].bounds)) continue;
            BitSet(segment.flags, kSegmentConflictBit);
            ++p;
          }
        }
      }
    }
  }
  ShowStatusNote("         Pad to Trace conflicts.     -" + std::to_string(p) + "-" + kCrLf +
                 "Checking Trace to Trace conflicts.    -0-");

  int32_t t = 0;
  for (size_t k = 1; k < nets.size(); ++k) {
    NetRecord* later = Net(nets[k]);
    NetRecord* earlier = Net(nets[k - 1]);
    if (!later || !earlier || !Meets(later->bounds, earlier->bounds)) continue;
    for (int32_t la : UsedSlots(later->links)) {
      const LinkRecord* a = Link(nets[k], la);
      std::vector<SegmentRect>* bufferA = LinkSegmentRects(nets[k], la);
      if (!a || !bufferA || !Meets(a->bounds, earlier->bounds)) continue;
      for (int32_t lb : UsedSlots(earlier->links)) {
        const LinkRecord* b = Link(nets[k - 1], lb);
        std::vector<SegmentRect>* bufferB = LinkSegmentRects(nets[k - 1], lb);
        if (!b || !bufferB || !Meets(b->bounds, a->bounds)) continue;
        for (size_t i = 0; i < bufferA->size(); ++i)
          for (size_t j = 0; j < bufferB->size(); ++j) {
            if (LinkSegmentLayer(a, int32_t(i) + 1) != LinkSegmentLayer(b, int32_t(j) + 1)) continue;
            if (!Meets((*bufferA)[i].rect, (*bufferB)[j].rect)) continue;
            BitSet((*bufferA)[i].flags, kSegmentConflictBit);
            BitSet((*bufferB)[j].flags, kSegmentConflictBit);
            ++t;
          }
      }
    }
  }
  HideStatusNote();
  gRouteConflictCounts = RouteConflictCounts{p, t};
  ShowErrorAlert("         Pad to Trace conflicts.     -" + std::to_string(p) + "-" + kCrLf +
                 "         Trace to Trace conflicts.  -" + std::to_string(t) + "-" + kCrLf +
                 "       Checking Done....  Total  -" + std::to_string(p + t) + "-");
  return p + t;
}

void RunConflictCheck() {
  if (!gCurrentDesign) return;
  FreeLinkRouteBuffers();
  for (int32_t n : UsedSlots(gCurrentDesign->netStore)) {
    SpinBoardBusyCursor();
    NetRecord* net = Net(n);
    if (!net) continue;
    for (int32_t l : UsedSlots(net->links)) {
      if (const LinkRecord* link = Link(n, l)) gRouteLayer = link->start.layer;
      BuildLinkSegmentRects(n, l, false);
    }
  }
  CheckRouteConflicts();
}
