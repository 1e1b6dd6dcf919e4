#include "schematic/editor/tools/SheetWireDrag.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/core/Memory.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Events.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/labels/SheetLabels.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/wiring/NetTidy.h"
#include "schematic/database/wiring/WireConnect.h"
#include "schematic/database/wiring/WireShapes.h"
#include "schematic/editor/drawing/SheetDrawing.h"
#include "schematic/editor/editing/NetMaintenance.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/tools/SheetSelectionTool.h"
#include "schematic/editor/tools/SheetStubDirection.h"
#include "schematic/editor/tools/SheetTools.h"
#include "schematic/editor/tools/ToolTracking.h"
#include "schematic/editor/undo/SheetUndo.h"
#include "schematic/editor/windows/SelectionHilite.h"

using namespace tool_tracking;

namespace {

bool IsNoPoint(Point p) { return SamePoint(p, kNoPoint); }

// Vertex i of the wire, the start counting as 0 and the end as n + 1.
Point& WireVertex(SheetWire* wire, int32_t i) {
  if (i <= 0) return wire->start;
  if (i > wire->vertexCount) return wire->end;
  return WireVertices(wire)[i - 1];
}

// One wire of a drag: the vertex that follows the mouse (moved), the next
// one along (neighbour) and the fixed ones either side, for the feedback.
struct WireDragEntry {
  SheetWire* wire = nullptr;
  int32_t segment = 0;  // the grabbed segment, from vertex segment - 1 to vertex segment
  Point previous = kNoPoint, moved = kNoPoint, neighbour = kNoPoint, following = kNoPoint;
  int16_t orientation = 0;  // odd: the segment lies horizontally and moves up and down
  bool stub = false;
};

struct WireDragSet {
  SheetNetNode* anchor = nullptr;  // a junction dragged, or none for a segment
  std::vector<WireDragEntry> entries;
  bool moveTogether = false;  // a bus entry: the neighbour moves by the same change
};

// What a press changed in the wires before it knew whether the mouse would
// move: undone when it did not, so a click leaves the sheet as it was.
struct PreparedWires {
  std::vector<SheetWire*> reversed;
  std::vector<std::pair<SheetWire*, int32_t>> inserted;  // in the order made

  bool Insert(SheetWire* wire, int32_t index, Point p) {
    if (!InsertSheetWireVertex(wire, index, p)) return false;
    inserted.emplace_back(wire, index);
    return true;
  }
  void Undo() {
    for (auto it = inserted.rbegin(); it != inserted.rend(); ++it) {
      SheetWire* wire = it->first;
      if (wire->vertexCount == 1) {
        // The removal keeps a bus entry's only corner; this one was never there.
        DisposeHandle(wire->vertices);
        wire->vertices = 0;
        wire->vertexCount = 0;
      } else {
        RemoveSheetWireVertex(wire, it->second);
      }
    }
    for (SheetWire* wire : reversed) ReverseSheetWire(wire);
    inserted.clear();
    reversed.clear();
  }
};

void DrawDragPolyline(const WireDragEntry& e) {
  bool started = false;
  for (Point p : {e.previous, e.moved, e.neighbour, e.following}) {
    if (IsNoPoint(p)) continue;
    if (started) {
      LineTo(p.h, p.v);
    } else {
      MoveTo(p.h, p.v);
      started = true;
    }
  }
}

void DrawDragSet(const SheetRecord* sheet, const WireDragSet& set) {
  if (!FocusSheet(sheet)) return;
  PenNormal();
  PenMode(patXor);
  for (const WireDragEntry& e : set.entries) DrawDragPolyline(e);
  PenNormal();
}

void StepEntry(WireDragEntry& e, const WireDragSet& set, Point p, Point last) {
  if (e.orientation & 1) {
    e.moved.v = p.v;
    e.neighbour.v = set.moveTogether ? int16_t(e.neighbour.v + p.v - last.v) : p.v;
  } else {
    e.moved.h = p.h;
    e.neighbour.h = set.moveTogether ? int16_t(e.neighbour.h + p.h - last.h) : p.h;
  }
  if (!set.anchor) return;
  if (e.stub) {
    // A stub at a dragged junction moves whole, keeping its length and direction.
    e.moved = p;
    e.neighbour = MovedInDirection(p, e.wire->startSlot, kBridgeLength);
  } else if (IsNoPoint(e.previous)) {
    e.moved = p;
  } else {
    e.neighbour = p;
  }
}

// Follows the mouse from start (the grabbed junction, or the point of the
// grabbed stretch under the press), moving the set's points; true when it
// moved at all (even back to where it began). The press, on or beside what it
// grabbed, and start itself leave the wires where they are, so that they can
// be put back exactly and a click moves nothing; elsewhere the mouse snaps.
bool TrackWireEnds(SheetRecord* sheet, Point press, Point start, WireDragSet* set) {
  Point last = start;
  bool moved = false, shown = false;
  auto constrain = [&](Point* p) {
    if (SamePoint(*p, press) || SamePoint(*p, start))
      *p = start;
    else
      ClampAndSnapPoint(p);
  };
  const bool stayed = TrackMouseFrom(sheet, start, constrain, [&](Point p) {
    if (shown) DrawDragSet(sheet, *set);
    for (WireDragEntry& e : set->entries) StepEntry(e, *set, p, last);
    last = p;
    moved = true;
    DrawDragSet(sheet, *set);
    shown = true;
  });
  if (shown && stayed) DrawDragSet(sheet, *set);
  return moved && stayed;
}

}  // namespace

void tool_tracking::SettleDraggedWires(SheetRecord* sheet, const std::vector<int16_t>& numbers) {
  CurrentSheetFor acting(sheet);
  for (int16_t number : numbers) {
    SheetNet* net = nullptr;
    if (SheetWire* wire = FindSheetWireByNumber(sheet->firstNet, number, &net)) InvalSheetWire(wire);
  }
  std::vector<SheetNet*> nets;
  for (int16_t number : numbers) {
    SheetNet* net = nullptr;
    SheetWire* wire = FindSheetWireByNumber(sheet->firstNet, number, &net);
    if (!wire) continue;
    JoinCollinearWires(wire);
    if (std::find(nets.begin(), nets.end(), net) == nets.end()) nets.push_back(net);
  }
  for (SheetNet* net : nets) {
    bool still = false;
    for (SheetNet* n = sheet->firstNet; n && !still; n = n->next) still = n == net;
    if (!still) continue;
    NormalizeSheetNet(&net, false);
    if (net) GetSheetNetBounds(net);
  }
}

namespace {

// The bus segment of the number with the rectangle grown to reach the point
// (along its bar); the area changed goes to dirty.
void StretchBusSegmentTo(SheetRecord* sheet, int16_t number, Point end, Rect* dirty) {
  int16_t index = 0;
  Handle bus = FindBusAtPoint(sheet, Point{}, number, &index, false);
  if (!bus || index <= 0) return;
  BusSegment& s = SegmentsOf(bus)[index - 1];
  if (s.flags[0] & kSegmentDiagonal) return;
  Rect reach = SpanOf(Point{s.rect.top, s.rect.left}, end);
  MakeBusSegmentRect(&reach);
  UnionRect(&s.rect, &reach, &s.rect);
  UniteChanged(dirty, s.rect);
}

// Alt on a bus entry: its end jumps to 9 points before or beyond the wire's
// last corner along the bus, never anywhere between, as the mouse leaves the
// press (a click leaves it where it is).
void SlideBusEntry(SheetRecord* sheet, SheetNet* net, SheetWire* wire, Point press) {
  int16_t index = 0;
  Handle bus = FindBusAtPoint(sheet, Point{}, wire->busSegment, &index, false);
  if (!bus || index <= 0 || wire->vertexCount == 0) return;
  const Rect bar = SegmentsOf(bus)[index - 1].rect;
  const bool horizontal = bar.bottom - bar.top < 5;
  const Point corner = WireVertices(wire)[wire->vertexCount - 1];
  const int16_t c = horizontal ? corner.h : corner.v;
  int16_t& along = horizontal ? wire->end.h : wire->end.v;
  const int16_t was = along;
  auto draw = [&]() {
    if (!FocusSheet(sheet)) return;
    PenNormal();
    PenMode(patXor);
    MoveTo(corner.h, corner.v);
    LineTo(wire->end.h, wire->end.v);
    PenNormal();
  };
  draw();
  const bool stayed = TrackMouseFrom(
      sheet, press, [](Point*) {},
      [&](Point p) {
        const int16_t m = horizontal ? p.h : p.v;
        const int16_t next = int16_t(m < c ? c - 9 : c + 9);
        if (next == along) return;
        draw();
        along = next;
        draw();
      });
  draw();
  if (!stayed || along == was) {
    along = was;
    return;
  }
  MarkSheetModified(sheet, true, true);
  Rect dirty = wire->bounds;
  GetSheetWireBounds(wire);
  UniteChanged(&dirty, wire->bounds);
  GetSheetNetBounds(net);
  StretchBusSegmentTo(sheet, wire->busSegment, wire->end, &dirty);
  InvalSheetRect(sheet, dirty, 4);
}

// Alt on a wire: two corners at the snapped point on the segment, so that a
// drag can bend it there; an X marks the place.
bool InsertWireCorner(SheetRecord* sheet, SheetNet* net, SheetWire* wire, int16_t segment, Point click) {
  if (!IsSheetWireSegmentOrthogonal(wire, segment)) return false;
  Point q = click;
  SnapSheetPoint(&q);
  const Point from = WireVertex(wire, segment - 1);
  const int16_t direction = SheetWireSegmentDirection(wire, segment, false);
  if (direction == 1 || direction == 3)
    q.v = from.v;
  else
    q.h = from.h;
  if (!InsertSheetWireVertex(wire, segment, q)) return false;
  if (!InsertSheetWireVertex(wire, segment, q)) {
    RemoveSheetWireVertex(wire, segment);
    return false;
  }
  sheet->currentNet = net;
  sheet->currentWire = wire;
  MarkSheetModified(sheet, true, true);
  InvalSheetRect(sheet, wire->bounds, 4);
  if (FocusSheet(sheet)) {
    PenNormal();
    MoveTo(int16_t(q.h - 5), int16_t(q.v - 5));
    LineTo(int16_t(q.h + 5), int16_t(q.v + 5));
    MoveTo(int16_t(q.h + 5), int16_t(q.v - 5));
    LineTo(int16_t(q.h - 5), int16_t(q.v + 5));
  }
  return true;
}

// Alt on a bridge stub at a junction: turned, it is taken off and made again
// in its new direction; a click, or a turn back to where it was, leaves it.
void TurnStub(SheetRecord* sheet, SheetWire* stub, Point press) {
  SheetNetNode* node = stub->startNode;
  SheetNet* net = node->net;
  const Point at = node->stored.position;
  const bool arrow = (stub->flags[1] & kWireArrowBridge) != 0;
  const int16_t direction = TrackStubTurn(sheet, stub, press);
  InvalSheetRect(sheet, stub->bounds, 1);
  if (direction == 0 || direction == stub->startSlot) return;
  SheetText* label = FindSheetWireLabelText(sheet, stub);
  {
    CurrentSheetFor acting(sheet);
    DeleteSheetWire(stub, false);
  }
  CreateSheetWire(at, net, node, direction, arrow);
  sheet->currentNet = net;
  sheet->currentWire = node->wireSlots[direction - 1];
  if (sheet->currentWire) InvalSheetRect(sheet, sheet->currentWire->bounds, 4);
  MarkSheetModified(sheet, true, true);
  if (label && sheet->currentWire) {
    // The label stays with the stub in its new direction.
    InvalSheetRect(sheet, label->stored.bounds, 1);
    SetSheetTextOwnerNumber(label, sheet->currentWire->number);
    PositionSheetWireLabel(sheet, sheet->currentWire, label);
    InvalSheetRect(sheet, label->stored.bounds, 1);
  }
}

// A junction's wires, each turned to start at it, entered in slot order.
bool FillJunctionDrag(SheetNetNode* node, WireDragSet* set, PreparedWires* prepared) {
  set->anchor = node;
  for (SheetWire* wire : node->wireSlots) {
    if (!wire) continue;
    if (wire->startNode != node) {
      ReverseSheetWire(wire);
      prepared->reversed.push_back(wire);
    }
    WireDragEntry e;
    e.wire = wire;
    e.segment = 1;
    e.stub = (wire->flags[0] & kWireBridge) != 0;
    e.orientation = SheetWireSegmentDirection(wire, 1, false);
    if (e.orientation == 0) e.orientation = wire->startSlot;
    if (!e.stub && wire->vertexCount == 0 && !prepared->Insert(wire, 1, wire->end)) return false;
    // A bus entry keeps its last stretch's shape.
    if (!wire->endNode && (wire->flags[0] & kWireBusEnd) && wire->vertexCount == 1 &&
        !prepared->Insert(wire, 1, WireVertices(wire)[0]))
      return false;
    e.moved = node->stored.position;
    if (e.stub) {
      e.neighbour = wire->end;
    } else {
      e.neighbour = WireVertex(wire, 1);
      e.following = WireVertex(wire, 2);
    }
    set->entries.push_back(e);
  }
  return !set->entries.empty();
}

// The grabbed segment k of the wire; corners are added where the ends rest
// in nodes, so the nodes stay where they are.
bool FillSegmentDrag(SheetRecord* sheet, SheetWire* wire, int32_t k, bool busEnd, WireDragSet* set,
                     PreparedWires* prepared) {
  WireDragEntry e;
  e.wire = wire;
  e.orientation = SheetWireSegmentDirection(wire, k, false);
  int32_t n = wire->vertexCount;
  if (!wire->endNode && (wire->flags[0] & kWireBusEnd) && k >= n && n >= 1) {
    if (!prepared->Insert(wire, n + 1, WireVertices(wire)[n - 1])) return false;
    ++n;
  }
  if (busEnd) {
    k = n + 1;
    int16_t index = 0;
    Handle bus = FindBusAtPoint(sheet, Point{}, wire->busSegment, &index, false);
    if (!bus || index <= 0) return false;
    const Rect bar = SegmentsOf(bus)[index - 1].rect;
    e.orientation = bar.right - bar.left < 5 ? 1 : 2;
    set->moveTogether = true;
  }
  if (k == 1 && wire->startNode) {
    if (!prepared->Insert(wire, 1, wire->start)) return false;
    ++k, ++n;
  }
  if (n < k && wire->endNode) {
    if (!prepared->Insert(wire, n + 1, wire->end)) return false;
    ++n;
  }
  e.segment = k;
  e.previous = k >= 2 ? WireVertex(wire, k - 2) : kNoPoint;
  e.moved = WireVertex(wire, k - 1);
  e.neighbour = WireVertex(wire, k);
  e.following = k + 1 <= n + 1 ? WireVertex(wire, k + 1) : kNoPoint;
  set->entries.push_back(e);
  return true;
}

// The system's four-way, north-south and west-east arrows.
void SetDragCursor(const WireDragSet& set) {
  if (set.anchor)
    SetCursorByID(32646);
  else if (!set.entries.empty() && (set.entries[0].orientation & 1))
    SetCursorByID(32645);
  else
    SetCursorByID(32644);
}

}  // namespace

bool MoveAlignedSegments(SheetRecord* sheet, Point grab, int16_t orientation, Point offset, Rect* bounds) {
  CurrentSheetFor acting(sheet);
  std::vector<SheetNet*> changed;
  for (SheetNet* net = sheet->firstNet; net; net = net->next) {
    const Rect& nb = net->stored.bounds;
    if (grab.h < nb.left || grab.h > nb.right || grab.v < nb.top || grab.v > nb.bottom) continue;
    for (SheetWire* wire : SheetNetWires(net)) {
      const Rect& wb = wire->bounds;
      if (grab.h < wb.left || grab.h > wb.right || grab.v < wb.top || grab.v > wb.bottom) continue;
      Point at = grab, from{}, to{};
      int16_t direction = 0;
      const int16_t k = HitTestSheetWire(wire, false, &at, &from, &to, &direction, false);
      // Only an interior stretch lying the same way moves: both its corners.
      if (k < 2 || k > wire->vertexCount || (direction & 1) != (orientation & 1)) continue;
      Point& a = WireVertex(wire, k - 1);
      Point& b = WireVertex(wire, k);
      Rect was = SpanOf(a, b);
      InsetRect(&was, -3, -3);
      UniteChanged(bounds, was);
      a.v = int16_t(a.v + offset.v), a.h = int16_t(a.h + offset.h);
      b.v = int16_t(b.v + offset.v), b.h = int16_t(b.h + offset.h);
      Rect now = SpanOf(a, b);
      InsetRect(&now, -3, -3);
      UniteChanged(bounds, now);
      InvalSheetWire(wire);
      GetSheetWireBounds(wire);
      if (std::find(changed.begin(), changed.end(), net) == changed.end()) changed.push_back(net);
    }
  }
  // Joining collinear stretches may free wires: each net's wires are joined after the walk.
  for (SheetNet* net : changed) {
    std::vector<int16_t> numbers;
    for (SheetWire* w : SheetNetWires(net)) numbers.push_back(w->number);
    for (int16_t number : numbers) {
      SheetNet* holder = nullptr;
      if (SheetWire* w = FindSheetWireByNumber(sheet->firstNet, number, &holder)) JoinCollinearWires(w);
    }
    SheetNet* tidy = net;
    NormalizeSheetNet(&tidy, false);
    if (tidy) GetSheetNetBounds(tidy);
  }
  return !changed.empty();
}

namespace {

// Refuses (told) a drag that would put the dragged junction, or an open end of a
// dragged wire, down on a wire, junction, pin or wire end of another net
// (drawn joined, but not joined), or that would run a dragged wire across
// such a point, along another net's wire or onto its corner.
// With Shift (aligned given: the grab point) the stretches of other wires
// lying on the grabbed one go along, as MoveAlignedSegments moves them.
bool RefuseDragRestingOnUnjoined(const SheetRecord* sheet, const SheetNet* net, const WireDragSet& set,
                                 const Point* aligned) {
  MoveOutcome move;
  std::vector<RestingPoint>& points = move.after;
  if (set.anchor) {
    if (!set.entries.empty()) points.push_back(RestingPoint{set.entries.front().moved, net});
  } else if (!set.moveTogether) {
    for (const WireDragEntry& e : set.entries) {
      const SheetWire* wire = e.wire;
      if (e.segment == 1 && !wire->startNode) points.push_back(RestingPoint{e.moved, net});
      if (e.segment == wire->vertexCount + 1 && !wire->endNode && !(wire->flags[0] & kWireBusEnd))
        points.push_back(RestingPoint{e.neighbour, net});
    }
  }
  // Each dragged wire as the drag leaves it (see the release below).
  for (const WireDragEntry& e : set.entries) {
    MovedWire changed;
    changed.wire = e.wire;
    changed.net = net;
    changed.before = WireShape(e.wire);
    changed.after = changed.before;
    if (set.anchor) {
      changed.after.front() = e.moved;
      changed.after[e.stub ? changed.after.size() - 1 : 1] = e.neighbour;
    } else {
      changed.after[size_t(e.segment - 1)] = e.moved;
      changed.after[size_t(e.segment)] = e.neighbour;
    }
    move.wires.push_back(std::move(changed));
  }
  if (aligned && !set.anchor && !set.moveTogether && !set.entries.empty()) {
    const WireDragEntry& e = set.entries.front();
    const Point grab = *aligned;
    const Point offset =
        (e.orientation & 1) ? Point{int16_t(e.moved.v - grab.v), 0} : Point{0, int16_t(e.moved.h - grab.h)};
    for (SheetNet* other = WalkSheetNets(sheet); other && (offset.v || offset.h); other = other->next) {
      const Rect& nb = other->stored.bounds;
      if (grab.h < nb.left || grab.h > nb.right || grab.v < nb.top || grab.v > nb.bottom) continue;
      for (SheetWire* wire : SheetNetWires(other)) {
        const Rect& wb = wire->bounds;
        if (wire == e.wire || grab.h < wb.left || grab.h > wb.right || grab.v < wb.top || grab.v > wb.bottom) continue;
        Point at = grab, from{}, to{};
        int16_t direction = 0;
        const int16_t k = HitTestSheetWire(wire, false, &at, &from, &to, &direction, false);
        if (k < 2 || k > wire->vertexCount || (direction & 1) != (e.orientation & 1)) continue;
        MovedWire along;
        along.wire = wire;
        along.net = other;
        along.before = WireShape(wire);
        along.after = along.before;
        for (int16_t i : {int16_t(k - 1), k})
          along.after[size_t(i)] =
              Point{int16_t(along.after[size_t(i)].v + offset.v), int16_t(along.after[size_t(i)].h + offset.h)};
        move.wires.push_back(std::move(along));
      }
    }
  }
  return RefuseMoveOutcome(sheet, move);
}

}  // namespace

bool ClickSheetNetItem(SheetRecord* sheet, const WindowMessage* message, bool dragAllowed) {
  sheet->currentNet = nullptr;
  sheet->currentWire = nullptr;
  const bool alt = message->optionDown != 0 && dragAllowed;
  Point p = message->where;
  WireDragSet set;
  PreparedWires prepared;
  SheetNet* net = nullptr;
  // What was grabbed, to prepare the same drag again (see below).
  SheetNetNode* grabbedNode = nullptr;
  SheetWire* grabbedWire = nullptr;
  int16_t grabbedSegment = 0;
  bool grabbedBusEnd = false;
  if (SheetNetNode* node = FindSheetNetAtPoint(sheet, &p, false, 4)) {
    grabbedNode = node;
    net = node->net;
    sheet->currentNet = net;
    if (!dragAllowed) return true;
    if (!FillJunctionDrag(node, &set, &prepared)) {
      prepared.Undo();
      return true;
    }
  } else {
    int16_t segment = 0;
    bool busEnd = true;
    SheetWire* wire = FindSheetWireAtPoint(sheet, &p, false, &segment, &busEnd, false);
    if (!wire) return false;
    SheetNetNode* home = wire->startNode ? wire->startNode : wire->endNode;
    net = home ? home->net : nullptr;
    if (wire->flags[0] & kWireBridge) {
      sheet->currentNet = net;
      sheet->currentWire = wire;
      // A stub moves only with its junction; Alt turns it there.
      if (alt && wire->startNode && !IsPinNode(wire->startNode)) TurnStub(sheet, wire, message->where);
      return true;
    }
    if (busEnd && alt) {
      sheet->currentNet = net;
      sheet->currentWire = wire;
      if (net) SlideBusEntry(sheet, net, wire, message->where);
      return true;
    }
    if (wire->vertexCount == 0 && SheetWireSegmentDirection(wire, 1, false) == 0) return false;
    if (alt) return InsertWireCorner(sheet, net, wire, segment, message->where);
    sheet->currentNet = net;
    sheet->currentWire = wire;
    InvalSheetRect(sheet, wire->bounds, 4);
    if (!dragAllowed) return true;
    grabbedWire = wire;
    grabbedSegment = segment;
    grabbedBusEnd = busEnd;
    if (!FillSegmentDrag(sheet, wire, segment, busEnd, &set, &prepared)) {
      prepared.Undo();
      return true;
    }
  }
  SetDragCursor(set);
  const bool moved = TrackWireEnds(sheet, message->where, p, &set);
  SetSheetToolCursor(sheet);
  if (!moved) {
    // A click without moving leaves every wire as it was.
    prepared.Undo();
    return true;
  }
  if (RefuseDragRestingOnUnjoined(sheet, net, set, message->shiftDown ? &p : nullptr)) {
    // Everything goes back as before the press, drawn again where the drag
    // wiped it.
    Rect dirty = kEmptySheetRect;
    for (const WireDragEntry& e : set.entries) UniteChanged(&dirty, e.wire->bounds);
    prepared.Undo();
    for (const WireDragEntry& e : set.entries) UniteChanged(&dirty, e.wire->bounds);
    InvalSheetRect(sheet, dirty, 4);
    sheet->currentWire = nullptr;
    sheet->currentNet = nullptr;
    return true;
  }
  // Undo keeps the net as it was before the press: the press's corners and
  // turned wires are taken back while the copy is made, then made again and
  // given the places the drag reached. A bus entry's drag also stretches its
  // bar, which a net's copy cannot give back: it records no undo.
  bool recorded = false;
  if (net && !set.moveTogether) {
    const std::vector<WireDragEntry> tracked = set.entries;
    prepared.Undo();
    recorded = RecordSheetWireChange(sheet, net);
    WireDragSet again;
    const bool refilled = grabbedNode
                              ? FillJunctionDrag(grabbedNode, &again, &prepared)
                              : FillSegmentDrag(sheet, grabbedWire, grabbedSegment, grabbedBusEnd, &again, &prepared);
    if (!refilled || again.entries.size() != tracked.size()) {
      // Short of memory for a corner: nothing moves, as before the press.
      prepared.Undo();
      DisposeSheetUndo(sheet);
      ReportSchematicError(kErrNoMemory);
      return true;
    }
    for (size_t i = 0; i < tracked.size(); ++i) {
      again.entries[i].moved = tracked[i].moved;
      again.entries[i].neighbour = tracked[i].neighbour;
    }
    set = std::move(again);
  }
  MarkSheetModified(sheet, !recorded, true);
  Rect dirty = kEmptySheetRect;
  std::vector<int16_t> numbers;
  for (const WireDragEntry& e : set.entries) {
    SheetWire* wire = e.wire;
    UniteChanged(&dirty, wire->bounds);
    if (set.anchor) {
      wire->start = e.moved;
      if (e.stub)
        wire->end = e.neighbour;
      else
        WireVertex(wire, 1) = e.neighbour;
    } else {
      WireVertex(wire, e.segment - 1) = e.moved;
      WireVertex(wire, e.segment) = e.neighbour;
    }
    GetSheetWireBounds(wire);
    UniteChanged(&dirty, wire->bounds);
    if (set.moveTogether) StretchBusSegmentTo(sheet, wire->busSegment, wire->end, &dirty);
    numbers.push_back(wire->number);
  }
  if (set.anchor) set.anchor->stored.position = set.entries.front().moved;
  ClearNodeMarks(sheet);
  SettleDraggedWires(sheet, numbers);
  if (!set.anchor && message->shiftDown && !set.moveTogether) {
    // Shift takes along the stretches of other wires lying on the grabbed
    // one, by the move across it.
    const WireDragEntry& e = set.entries.front();
    const Point offset = (e.orientation & 1) ? Point{int16_t(e.moved.v - p.v), 0} : Point{0, int16_t(e.moved.h - p.h)};
    // Other nets changed too: the one net's undo could not give them back.
    if ((offset.v || offset.h) && MoveAlignedSegments(sheet, p, e.orientation, offset, &dirty) && recorded) {
      DisposeSheetUndo(sheet);
      recorded = false;
    }
  }
  if (recorded) {
    // Tidying may have put another net in the dragged one's place.
    SheetNet* left = nullptr;
    for (int16_t number : numbers) {
      SheetNet* holder = nullptr;
      if (FindSheetWireByNumber(sheet->firstNet, number, &holder)) {
        left = holder;
        break;
      }
    }
    if (left)
      NoteSheetWireChangeResult(sheet, left, dirty);
    else
      DisposeSheetUndo(sheet);
  }
  sheet->currentWire = nullptr;
  sheet->currentNet = nullptr;
  InvalSheetRect(sheet, dirty, 4);
  return true;
}
