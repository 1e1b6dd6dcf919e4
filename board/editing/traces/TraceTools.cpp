/*
 * Lays traces click by click, re-routes existing segments and pastes a copied trace. State lives
 * in the design between clicks, not in locals: the current net, link and corner, the start of the
 * running segment, and what the last click reached. Laying and pasting take the same path: an
 * anchor is looked up at each end, both go into the two connection ends, and AddRoutedConnection
 * builds the link from them. Net and link are kept as indexes, and their pointers are fetched
 * again after steps that may rebuild or delete a link. The XOR-style rubber band has to be erased
 * before the design under it changes.
 */
#include "board/editing/traces/TraceTools.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/LinkConnect.h"
#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetDrawing.h"
#include "board/database/connectivity/NetMerge.h"
#include "board/database/connectivity/NetStore.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/editing/selection/ElementHitTest.h"
#include "board/editing/selection/MoveSelection.h"
#include "board/editing/state/EditingState.h"
#include "board/shell/designs/DesignState.h"
#include "platform/core/Coordinates.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Events.h"

namespace {

bool Same(Point a, Point b) { return a.v == b.v && a.h == b.h; }
// Right and bottom edges are outside, so a rectangle whose opposite edges coincide holds no point.
bool Inside(Point p, const Rect& r) { return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom; }

// Keeps the stored width within 1..2000: 0 becomes 1, 5000 becomes 2000.
int16_t ToolWidth(DesignRecord* design) { return Clamp16(std::clamp<int32_t>(design->toolLineWidth, 1, 2000)); }

// What a click of a trace tool landed on.
struct TraceHit {
  // FindTraceAnchor starts this at the clicked point, and the pick may move it onto what it found.
  Point point;
  int16_t result = 0;  // -1: the tie the trace starts at
  int32_t tie = 0;
  int32_t net = 0;
  Handle object = 0;
  int32_t element = 0;
  int16_t layer = 0;
  Rect pinBox = kEmptyBounds;
  // A point over empty board has neither tie nor object; callers then treat it as a free end.
  bool Anything() const { return tie > 0 || object != 0; }
};

// Looks up a tie or pin at the point. startTie is the tie the trace already starts at (0 for
// none), which makes a hit on it come back as a negative result. The layer is the current drawing
// layer unless a pad was hit, whose own layer then wins.
TraceHit FindTraceAnchor(DesignRecord* design, Point point, int32_t startTie) {
  TraceHit hit;
  hit.point = point;
  int32_t tieIndex = 0, link = 0;
  // Emptied before the pick so that the box read below cannot be one left by an earlier pick.
  NetState(design)->pickedPinBounds = kEmptyBounds;
  hit.result = PickConnectionPoint(&hit.point, &hit.tie, startTie, 0, &hit.object, &hit.element, &hit.net, &tieIndex,
                                   &link, true);
  hit.layer = CurrentDrawingLayer(design);
  if (hit.object) {
    hit.pinBox = NetState(design)->pickedPinBounds;
    if (const DesignElement* pad = ObjectElement(hit.object, hit.element)) hit.layer = pad->layer;
  }
  return hit;
}

ConnectionEnd EndOf(Point point, int32_t tie, int32_t net, Handle object, int32_t element) {
  ConnectionEnd end{};
  end.point = point;
  end.tie = tie;
  end.net = net;
  end.pinObject = object;
  end.pinElement = int16_t(element);
  return end;
}

void ClearTarget(TraceToolState* trace) {
  trace->targetBox = kEmptyBounds;
  trace->targetPin = 0;
  trace->targetObject = 0;
}

// Stops the trace but leaves the start and pending fields alone; ResetTraceState clears those, and
// a paste needs both calls.
void EndTrace(DesignRecord* design) {
  DesignEditState* edit = EditState(design);
  DesignNetState* state = NetState(design);
  edit->traceInProgress = 0;
  state->currentNet = 0;
  state->currentLink = 0;
  state->currentCorner = 0;
  edit->trace.startBox = kEmptyBounds;
}

// A net that a trace joined to a pin gets a name of its own when it has
// none yet (a fragment's "?" name or the unconnected one).
void NameJoinedNet(NetRecord* net) {
  // Names carry their length in the first byte, so the comparison below covers ten bytes, the
  // length 9 and the nine characters. A name of length 3 reading "?12" counts as a fragment
  // because name[1] is the question mark.
  if (!net) return;
  const unsigned char* name = net->name;
  static const unsigned char kUnconnected[] = "\x09** N/C **";
  const bool fragment = name[0] > 0 && name[1] == '?';
  const bool unconnected = std::memcmp(name, kUnconnected, sizeof kUnconnected - 1) == 0;
  if (fragment || unconnected || name[0] == 0) AssignNetNumberName(net, false);
}

// The first tie of the link (its second when the first end is free).
int32_t FirstTieOf(const LinkRecord* link) { return int32_t(link->startTie ? link->startTie : link->endTie); }

// Starts the trace at what the point hit: its anchor, tie, net, pin and layer;
// no net or link is current until a segment is laid.
void StartTraceAt(DesignRecord* design, const TraceHit& hit) {
  TraceToolState* ts = &EditState(design)->trace;
  EditState(design)->traceStart = hit.point;
  ts->startTie = hit.tie;
  ts->net = hit.net;
  ts->startObject = hit.object;
  ts->startElement = int16_t(hit.element);
  ts->startLayer = hit.layer;
  NetState(design)->currentNet = 0;
  NetState(design)->currentLink = 0;
}

}  // namespace

// Forgets start, target and pending data only. The in-progress flag and the current net and link
// stay as they are.
void ResetTraceState(DesignRecord* design) {
  TraceToolState* trace = &EditState(design)->trace;
  trace->startTie = 0;
  trace->net = 0;
  trace->startObject = 0;
  trace->startElement = 0;
  trace->startLayer = 0;
  trace->startBox = kEmptyBounds;
  ClearTarget(trace);
  trace->pendingPromote = 0;
  trace->pendingLayer = 0;
  trace->pendingTie = 0;
  trace->pendingNet = 0;
  trace->pendingObject = 0;
  trace->pendingElement = 0;
  trace->pendingBox = kEmptyBounds;
}

// Lays a copy of the trace between its own end points. The start must hit a tie or pin, otherwise
// the result is noStart; by then a trace that was in progress has already been ended. An end that
// hits nothing, or only the start tie, becomes a free end on the grid.
TracePaste PasteTraceTemplate(DesignRecord* design, const LinkRecord& trace) {
  DesignEditState* edit = EditState(design);
  DesignNetState* state = NetState(design);
  DesignToolState* tools = ToolState(design);
  TraceToolState* ts = &edit->trace;
  EndTrace(design);
  ResetTraceState(design);
  const TraceHit start = FindTraceAnchor(design, trace.startPoint, 0);
  if (!start.Anything()) return TracePaste::noStart;
  StartTraceAt(design, start);
  edit->traceInProgress = 1;
  TraceHit end = FindTraceAnchor(design, trace.endPoint, start.tie);
  const bool joined = end.result >= 0 && end.Anything();
  if (!joined) {
    end = TraceHit{};
    end.point = trace.endPoint;
    SnapToGrid(&end.point, false);
  }
  edit->traceEnd = end.point;
  state->ends[0] = EndOf(start.point, start.tie, start.net, start.object, start.element);
  state->ends[1] = EndOf(end.point, end.tie, end.net, end.object, end.element);
  // The connection follows the copied path: the trace tool with a template.
  const LinkRecord savedTemplate = state->traceTemplate;
  const uint8_t savedHas = state->hasTraceTemplate;
  const int16_t savedMode = tools->toolMode;
  // AddRoutedConnection takes no arguments, so template and tool mode are lent to it through the
  // state. They are put back right after the call, before its result is looked at, so a failure
  // cannot leave them changed.
  state->traceTemplate = trace;
  state->hasTraceTemplate = 1;
  tools->toolMode = kToolTemplateTrace;
  const bool added = AddRoutedConnection();
  tools->toolMode = savedMode;
  state->traceTemplate = savedTemplate;
  state->hasTraceTemplate = savedHas;
  NetRecord* net = nullptr;
  LinkRecord* link = nullptr;
  if (!added || !GetCurrentNetTie(design, &net, &link)) {
    EndTrace(design);
    return TracePaste::failed;
  }
  // The template's end keeps the copied width and layer.
  link->end = trace.end;
  // The bounds must be computed after the end's width and layer are replaced, and before the
  // redraw below, which uses them.
  ComputeLinkBounds(link);
  ComputeNetLayers(net);
  ComputeNetBoundsOf(net);
  MarkDesignChanged();
  InvalidateDesignArea(design, link->bounds);
  if (!joined) {
    // The trace goes on from its free end.
    edit->traceStart = edit->traceEnd;
    ts->startTie = 0;
    ts->net = state->currentNet;
    // Segments count from 1, and a link with n corners has n + 1 of them. With 3 corners the last
    // is 4, so 5 stands for the segment still to be laid.
    state->currentCorner = int16_t(LinkCornerCount(link) + 2);
    return TracePaste::laid;
  }
  edit->traceInProgress = 0;
  NameJoinedNet(net);
  if (state->currentLink > 0) {
    // Normalising can remove the link altogether; its index is then cleared so that later code
    // does not use a vanished link. The link pointer must not be used after this.
    const int16_t result = NormalizeLink(net, state->currentLink, true);
    if (result == kLinkDeleted || result == kLinkSlotFree) state->currentLink = 0;
  }
  return TracePaste::laid;
}

// Takes the rubber band off by drawing it a second time, so gCrossHairShown has to tell truly
// whether it is on screen. The drawing works on gCurrentDesign, which is switched for the call and
// restored.
void EraseTraceRubberBand(DesignRecord* design) {
  if (!gCrossHairShown) return;
  DesignRecord* previous = gCurrentDesign;
  gCurrentDesign = design;
  FocusDesignWindow();
  DrawCursorCrossHair();
  gCrossHairShown = 0;
  gCurrentDesign = previous;
}

// Snaps to the grid, then lines the point up with an off-grid start. If the start has h 103 and
// its grid point is 100, a click snapped to h 100 gets h 103, which keeps the segment straight
// instead of slightly slanted.
void SnapTracePoint(DesignRecord* design, Point* point) {
  SnapToGrid(point, true);
  const int16_t mode = ToolMode(design);
  if (mode != kToolTrace && mode != kToolAutoTrace) return;
  const Point start = EditState(design)->traceStart;
  Point nearest = start;
  SnapToGrid(&nearest, true);
  if (point->v == nearest.v) point->v = start.v;
  if (point->h == nearest.h) point->h = start.h;
}

// The first click only sets the start; each later one lays a connection from there to the click
// and makes its end the next start. Reaching a pin ends the trace, while reaching a tie or empty
// board lets it go on.
void TraceToolClick(DesignRecord* design, const WindowMessage* message) {
  DesignEditState* edit = EditState(design);
  DesignNetState* state = NetState(design);
  TraceToolState* trace = &edit->trace;
  const int16_t mode = ToolMode(design);
  Point click = message->where;
  if (!edit->traceInProgress) {
    ResetTraceState(design);
  } else {
    SnapTracePoint(design, &click);
    // Clicks within the box of the pin the trace started at lay nothing.
    if (Inside(click, trace->startBox)) return;
    // The previous click ended on a tie. Only now, when the trace really continues, does that tie
    // become the start.
    if (trace->pendingPromote == 1) {
      trace->startTie = trace->pendingTie;
      trace->net = trace->pendingNet;
      trace->startObject = trace->pendingObject;
      trace->startElement = trace->pendingElement;
      trace->startLayer = trace->pendingLayer;
      trace->startBox = trace->pendingBox;
      // The trace goes on from the tie it reached: a new link starts there.
      state->currentLink = 0;
      trace->pendingPromote = 0;
      trace->pendingTie = trace->pendingNet = 0;
      trace->pendingObject = 0;
      trace->pendingElement = 0;
      trace->pendingBox = kEmptyBounds;
      trace->targetBox = kEmptyBounds;
    }
  }
  TraceHit hit = FindTraceAnchor(design, click, trace->startTie);

  if (!edit->traceInProgress) {
    gCrossHairPoint = hit.point;
    StartTraceAt(design, hit);
    // A miss, or a pin whose layer is not above 0, leaves the trace not in progress, so the next
    // click is again a first click.
    if (hit.tie > 0 || (hit.object && hit.layer > 0)) {
      MessageBeep(0);
      state->currentNet = hit.net;
      trace->startBox = hit.object ? hit.pinBox : kEmptyBounds;
      edit->traceInProgress = 1;
      gCrossHairShown = 0;
    }
    return;
  }
  // A negative result means the click hit the tie the trace starts at; a segment there would lead
  // back to itself.
  if (hit.result < 0) return;

  if (!hit.Anything()) {
    // The pick may have moved the point, so an empty hit goes back to the snapped click.
    hit.point = click;
    if (Same(hit.point, edit->traceStart) && trace->startLayer == trace->pendingLayer) return;
  }
  // Also refuses the tie where the current link begins, which would close the link on itself.
  if (hit.tie > 0 && state->currentLink > 0) {
    NetRecord* net = GetNet(design->netStore, state->currentNet);
    if (const LinkRecord* link = net ? GetNetLink(state->currentLink, net) : nullptr)
      if (link->startTie == uint32_t(hit.tie) && hit.net == state->currentNet) return;
  }
  if (Same(hit.point, edit->traceStart) && hit.tie == trace->startTie) return;
  edit->traceEnd = hit.point;
  ClearTarget(trace);
  MarkDesignChanged();
  if (mode == kToolTrace || mode == kToolSteer) EraseTraceRubberBand(design);
  const bool pinHit = hit.object != 0;
  if (pinHit) MessageBeep(0);
  trace->pendingTie = hit.tie;
  trace->pendingNet = hit.net;
  trace->pendingObject = hit.object;
  trace->pendingElement = int16_t(hit.element);
  trace->pendingLayer = hit.layer;
  trace->pendingBox = hit.pinBox;
  // A trace that reached a tie goes on from that tie with a link of its own.
  trace->pendingPromote = hit.tie > 0 && !pinHit ? 1 : 0;

  DesignToolState* tools = ToolState(design);
  tools->traceWidth = ToolWidth(design);
  tools->cornerStyle = mode == kToolTrace ? gBendStyle : 0;
  state->ends[0] = EndOf(edit->traceStart, trace->startTie, trace->net > 0 ? trace->net : state->currentNet,
                         trace->startObject, trace->startElement);
  state->ends[1] = EndOf(hit.point, hit.tie, hit.net, hit.object, hit.element);
  if (AddRoutedConnection()) {
    NetRecord* net = nullptr;
    LinkRecord* link = nullptr;
    if (!GetCurrentNetTie(design, &net, &link)) {
      EndTrace(design);
    } else {
      FocusDesignWindow();
      DrawLink(link, false, false, true, false, false, 0);
      InstallCurrentLinkEdit(design);
      // Fetched anew, since installing the edited link may have made the earlier pointers stale.
      if (GetCurrentNetTie(design, &net, &link)) {
        trace->startTie = FirstTieOf(link);
        trace->net = state->currentNet;
        // The tie reached may have been renumbered when its net joined this
        // one: the link's end there names it now.
        if (trace->pendingPromote) {
          const bool atEnd = Same(link->endPoint, edit->traceEnd);
          const bool atStart = Same(link->startPoint, edit->traceEnd);
          trace->pendingTie = int32_t(atEnd ? link->endTie : atStart ? link->startTie : 0);
          trace->pendingNet = state->currentNet;
          // Neither end of the link lies on the clicked point, so there is no tie to go on from
          // and the next click extends the current link.
          if (trace->pendingTie == 0) trace->pendingPromote = 0;
        }
      }
      edit->traceStart = edit->traceEnd;
      if (pinHit) {
        edit->traceInProgress = 0;
        net = GetNet(design->netStore, state->currentNet);
        NameJoinedNet(net);
        if (net && state->currentLink > 0) {
          const int16_t result = NormalizeLink(net, state->currentLink, true);
          if (result == kLinkDeleted || result == kLinkSlotFree) state->currentLink = 0;
        }
      }
      // Normalising may have cleared currentLink, so the link is looked up again; without one the
      // corner becomes 0.
      net = GetNet(design->netStore, state->currentNet);
      link = net ? GetNetLink(state->currentLink, net) : nullptr;
      state->currentCorner = int16_t(link ? LinkCornerCount(link) + 2 : 0);
    }
  }
  ClearNetsChangedFlag(design);
}

// Ends the re-routing of one segment. The current net stays chosen, so the next steer click picks
// another segment of it, while link and corner go back to 0.
void FinishSteeredSegment(DesignRecord* design) {
  DesignEditState* edit = EditState(design);
  DesignNetState* state = NetState(design);
  EraseTraceRubberBand(design);
  edit->traceInProgress = 0;
  NetRecord* net = nullptr;
  LinkRecord* link = nullptr;
  if (GetCurrentNetTie(design, &net, &link)) {
    MarkDesignChanged();
    ComputeLinkBounds(link);
    ComputeNetBounds(design->netStore, state->currentNet);
    const int16_t layer = CurrentDrawingLayer(design);
    // Past the last corner the segment's width and layer are held by the link's end. With 3
    // corners this applies from segment 4 on; segment 1 also writes the link's start below.
    if (state->currentCorner > LinkCornerCount(link)) {
      link->end.width = ToolWidth(design);
      link->end.layer = layer;
    }
    SetLinkWorkMark(link, false);
    if (state->currentCorner == 1) {
      link->start.width = ToolWidth(design);
      link->start.layer = layer;
    }
    FocusDesignWindow();
    HighlightNet(design->netStore, state->currentNet, false);
    InstallCurrentLinkEdit(design);
    if (GetCurrentNetTie(design, &net, &link)) edit->trace.startTie = FirstTieOf(link);
  }
  state->currentLink = 0;
  state->currentCorner = 0;
  ClearTarget(&edit->trace);
}

// Works in stages told apart by the current net, link and corner: pick a net, pick one of its
// segments, then drop points that bend the segment until a drop on its end finishes it.
void SteerToolClick(DesignRecord* design, const WindowMessage* message) {
  DesignEditState* edit = EditState(design);
  DesignNetState* state = NetState(design);
  TraceToolState* trace = &edit->trace;
  const Point click = message->where;
  ElementArray store = design->netStore;

  // Both must be set for a drop. Picking a net by its trace sets the link too, but its corner
  // stays 0, so the next click still picks a segment.
  if (state->currentLink <= 0 || state->currentCorner <= 0) {
    if (state->currentNet <= 0) {
      // The first click picks the net: of a pin, else of a trace.
      Point p = click;
      int32_t element = 0, netIndex = 0, tieIndex = 0;
      Rect bounds;
      Handle object = 0;
      int32_t found = 0;
      // A pin without a net does not count; the search then goes on to traces from the original
      // click, as p may have been moved.
      if (FindPinAtPoint(&p, false, nullptr, &element, &netIndex, &tieIndex, &bounds, &object, 0) && netIndex > 0) {
        found = netIndex;
      } else {
        p = click;
        int32_t segment = 0;
        LinkRecord* link = nullptr;
        NetRecord* net = nullptr;
        if (const int32_t l = FindLinkAtPoint(&p, false, &segment, false, &link, &net); l && net) {
          found = NetIndexOf(store, net);
          state->currentLink = l;
        }
      }
      if (found > 0) {
        state->currentNet = found;
        state->currentCorner = 0;
        FocusDesignWindow();
        HighlightNet(store, found, true);
      }
      return;
    }
    // The second click picks a segment of that net.
    NetRecord* net = GetNet(store, state->currentNet);
    Point p = click;
    int32_t segment = 0, linkIndex = 0;
    if (!net || !FindNetLinkNearPoint(&p, net, &segment, &linkIndex)) return;
    LinkRecord* link = GetNetLink(linkIndex, net);
    gCrossHairPoint = click;
    state->currentCorner = int16_t(segment);
    state->currentLink = linkIndex;
    edit->traceInProgress = 1;
    TrackCorner a, b;
    // Segment k runs from vertex k - 1 to vertex k, vertex 0 being the link's start.
    GetLinkVertex(link, segment - 1, &a);
    GetLinkVertex(link, segment, &b);
    auto distance = [](Point x, Point y) { return std::abs(x.v - y.v) + std::abs(x.h - y.h); };
    // The link runs away from the end nearer the pick, so that the bends
    // grow from there and a drop on the far end finishes the segment.
    if (distance(click, b.point) < distance(click, a.point)) {
      ReverseLink(link);
      std::swap(a, b);
      // Reversing the link renumbers its segments: with 3 corners, segment 1 becomes 4 and segment
      // 2 becomes 3.
      state->currentCorner = int16_t(LinkCornerCount(link) - state->currentCorner + 2);
    }
    edit->traceStart = a.point;
    edit->traceEnd = b.point;
    Point end = b.point;
    DesignElement pad;
    int32_t padIndex = 0;
    Rect padBounds;
    Handle padObject = 0;
    if (FindNetPinAtPoint(net, &end, &pad, &padIndex, &padBounds, &padObject) && Same(end, b.point)) {
      edit->traceEnd = end;
      trace->targetBox = padBounds;
      trace->targetPin = int16_t(padIndex);
      trace->targetObject = padObject;
    } else {
      // Without a pin at the end, the target is a square around it: width 25 reaches 12 to each
      // side, and widths of 0 or 1 still reach 1.
      const int16_t half = int16_t(std::max(1, b.track.width / 2));
      trace->targetBox = Rect{Clamp16(b.point.v - half), Clamp16(b.point.h - half), Clamp16(b.point.v + half),
                              Clamp16(b.point.h + half)};
      trace->targetPin = 0;
      trace->targetObject = 0;
    }
    FocusDesignWindow();
    DrawLinkSegment(link, state->currentCorner);
    gCrossHairShown = 0;
    return;
  }

  // The drop: on the segment's end it finishes, elsewhere it bends.
  EraseTraceRubberBand(design);
  Point p = click;
  SnapToGrid(&p, true);
  Point end = edit->traceEnd;
  SnapToGrid(&end, true);
  edit->traceEnd = end;
  bool finish;
  // What counts as the end depends on the target: a plain end takes its box or the same grid
  // point, a pin with an element takes the element's own shape, and the box serves when no element
  // is found. These tests use the unsnapped click.
  if (!trace->targetObject)
    finish = Inside(click, trace->targetBox) || Same(p, end);
  else if (trace->targetPin < 1)
    finish = Inside(click, trace->targetBox);
  else if (const DesignElement* pad = ObjectElement(trace->targetObject, trace->targetPin))
    finish = ElementHitTest(pad, click, false, design->elementDrawStyle);
  else
    finish = Inside(click, trace->targetBox);
  if (finish) {
    FinishSteeredSegment(design);
    ClearNetsChangedFlag(design);
    return;
  }
  NetRecord* net = nullptr;
  LinkRecord* link = nullptr;
  if (!GetCurrentNetTie(design, &net, &link)) {
    EndTrace(design);
    return;
  }
  const int32_t position = state->currentCorner;
  if (SetLinkCorners(link, position, p, false)) {
    // Positions count from 1 but the corner array from 0; the minimum keeps the index within the
    // corners the link now has.
    TrackCorner& made = LinkCorners(link)[std::min(position, LinkCornerCount(link)) - 1];
    made.track.width = ToolWidth(design);
    made.track.layer = CurrentDrawingLayer(design);
    // The first segment's width and layer are held by the link's start as well, so both must
    // agree.
    if (position == 1) link->start = made.track;
    MarkDesignChanged();
    ComputeLinkBounds(link);
    ComputeNetBounds(store, state->currentNet);
    InvalidateDesignArea(design, link->bounds);
    // The rest of the segment now runs from the new corner to the unchanged end.
    edit->traceStart = p;
    gCrossHairPoint = p;
    trace->startTie = 0;
    trace->startObject = 0;
    trace->startElement = 0;
    trace->startLayer = 0;
    // The new corner splits the segment: after a bend in segment 2, the part still being steered
    // is segment 3.
    state->currentCorner = int16_t(state->currentCorner + 1);
    SetLinkWorkMark(link, false);
  }
  ClearNetsChangedFlag(design);
}
