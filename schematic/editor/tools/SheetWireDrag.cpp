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
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/tools/SheetTools.h"
#include "schematic/editor/tools/SheetWindowHandler.h"
#include "schematic/editor/tools/ToolTracking.h"
#include "schematic/editor/undo/SheetUndo.h"
#include "schematic/editor/windows/SelectionHilite.h"

using namespace tool_tracking;

namespace {

bool IsNoPoint(Point p) { return SamePlace(p, kNoPoint); }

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

// Follows the mouse from start, moving the set's points; true when it moved
// at all (even back to where it began). The start point is not snapped, so
// the wires can be put back exactly.
bool TrackWireEnds(SheetRecord* sheet, Point start, WireDragSet* set) {
  Point last = start;
  bool moved = false, shown = false;
  const bool stayed = FollowMouse(sheet, [&](Point p) {
    if (!SamePlace(p, start)) ClampAndSnapPoint(&p);
    if (SamePlace(p, last)) return;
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

// The wires that changed are simplified and measured, joined with collinear
// neighbours (looked up by number: joining may free one) and their net tidied.
void SettleDraggedWires(SheetRecord* sheet, const std::vector<int16_t>& numbers) {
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
// last corner along the bus, never anywhere between.
void SlideBusEntry(SheetRecord* sheet, SheetNet* net, SheetWire* wire) {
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
  const bool stayed = FollowMouse(sheet, [&](Point p) {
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

// Alt on a bridge stub at a junction: it is taken off and turned again.
void TurnStub(SheetRecord* sheet, SheetWire* stub) {
  SheetNetNode* node = stub->startNode;
  SheetNet* net = node->net;
  const Point at = node->stored.position;
  const bool arrow = (stub->flags[1] & kWireArrowBridge) != 0;
  SheetText* label = FindSheetWireLabelText(sheet, stub);
  InvalSheetRect(sheet, stub->bounds, 1);
  {
    CurrentSheetFor acting(sheet);
    DeleteSheetWire(stub, false);
  }
  TrackWireStubDirection(sheet, at, net, node, arrow);
  MarkSheetModified(sheet, true, true);
  if (label && sheet->currentWire) {
    // The label stays with the stub in its new direction.
    InvalSheetRect(sheet, label->stored.bounds, 1);
    label->stored.ownerNumber = sheet->currentWire->number;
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
// The handles at the current bus segment's ends (none without one).
void SetAnchorsOfCurrentSegment(SheetRecord* sheet) {
  Point anchors[2] = {kNoPoint, kNoPoint};
  const int16_t index = sheet->currentSegment;  // its 1-based place in the bus
  if (sheet->currentBus && index >= 1 && index <= BusOf(sheet->currentBus)->segmentCount)
    AnchorsFromBusSegment(&SegmentsOf(sheet->currentBus)[index - 1], anchors);
  sheet->anchorStart = anchors[0];
  sheet->anchorEnd = anchors[1];
}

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
      if (alt && wire->startNode && !IsPinNode(wire->startNode)) TurnStub(sheet, wire);
      return true;
    }
    if (busEnd && alt) {
      sheet->currentNet = net;
      sheet->currentWire = wire;
      if (net) SlideBusEntry(sheet, net, wire);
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
  const bool moved = TrackWireEnds(sheet, p, &set);
  SetSheetToolCursor(sheet);
  if (!moved) {
    // A click without moving leaves every wire as it was.
    prepared.Undo();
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
    const bool refilled = grabbedNode ? FillJunctionDrag(grabbedNode, &again, &prepared)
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

bool ClickBusSegment(SheetRecord* sheet, const WindowMessage* message, bool dragAllowed) {
  int16_t index = 0;
  Handle bus = FindBusAtPoint(sheet, message->where, 0, &index, false);
  if (!bus || index <= 0) return false;
  const bool shift = message->shiftDown != 0;
  BusSegment& segment = SegmentsOf(bus)[index - 1];
  if (shift && dragAllowed && (segment.flags[0] & kSegmentSelected)) {
    segment.flags[0] &= uint8_t(~kSegmentSelected);
    --sheet->selectedSegmentCount;
    if (sheet->currentBus == bus && sheet->currentSegment == index) {
      sheet->anchorStart = sheet->anchorEnd = kNoPoint;
      sheet->currentBus = 0;
      sheet->currentSegment = 0;
    }
    bool any = false;
    for (int32_t n = 0; n < BusOf(bus)->segmentCount; ++n) any |= (SegmentsOf(bus)[n].flags[0] & kSegmentSelected) != 0;
    if (!any) BusOf(bus)->flags[0] &= uint8_t(~kSegmentSelected);
    InvalSheetRect(sheet, segment.rect, 4);
    return true;
  }
  if (!(segment.flags[0] & kSegmentSelected)) {
    if (!shift) {
      ClearSheetSelection(sheet);
      RebuildSheetHilite(sheet);
    }
    BusSegment& s = SegmentsOf(bus)[index - 1];
    s.flags[0] |= kSegmentSelected;
    ++sheet->selectedSegmentCount;
  }
  BusOf(bus)->flags[0] |= kSegmentSelected;
  sheet->currentBus = bus;
  sheet->currentSegment = index;
  SetAnchorsOfCurrentSegment(sheet);
  InvalSheetRect(sheet, SegmentsOf(bus)[index - 1].rect, 4);
  if (!dragAllowed) return true;

  const BusSegment grabbed = SegmentsOf(bus)[index - 1];
  const bool diagonal = (grabbed.flags[0] & kSegmentDiagonal) != 0;
  const bool free = diagonal || message->button == kSecondaryButton || CountBusSegmentWires(bus, index, false, false).count == 0;
  const bool vertical = grabbed.rect.right - grabbed.rect.left < 5;
  const Point start = message->where;
  Rect copy = grabbed.rect;
  Point last = start;
  bool moved = false, shown = false;
  auto draw = [&]() {
    if (!FocusSheet(sheet)) return;
    PenNormal();
    PenMode(patXor);
    PenSize(2, 2);
    if (diagonal) {
      MoveTo(copy.left, copy.top);
      LineTo(copy.right, copy.bottom);
    } else if (vertical) {
      MoveTo(copy.left, copy.top);
      LineTo(copy.left, int16_t(copy.bottom - 1));
    } else {
      MoveTo(copy.left, copy.top);
      LineTo(int16_t(copy.right - 1), copy.top);
    }
    PenNormal();
  };
  const bool stayed = FollowMouse(sheet, [&](Point p) {
    ClampAndSnapPoint(&p);
    // With wires resting on it, a bar moves only across its length.
    if (!free) {
      if (vertical)
        p.v = last.v;
      else
        p.h = last.h;
    }
    if (SamePlace(p, last)) return;
    if (shown) draw();
    OffsetRect(&copy, int16_t(p.h - last.h), int16_t(p.v - last.v));
    last = p;
    moved = true;
    draw();
    shown = true;
  });
  if (shown && stayed) draw();
  if (!stayed) return true;
  const Point offset{int16_t(last.v - start.v), int16_t(last.h - start.h)};
  if (offset.v == 0 && offset.h == 0) {
    if (moved) InvalSheetRect(sheet, grabbed.rect, 4);
    return true;
  }
  // Undo gives back the buses, the nets resting on them and their labels as they are now.
  const bool recorded = RecordSheetBusChange(sheet);
  MarkSheetModified(sheet, !recorded, true);
  CurrentSheetFor acting(sheet);
  Rect dirty = kEmptySheetRect;
  std::vector<int16_t> numbers;
  std::vector<int16_t> movedSegments;
  for (Handle b = sheet->firstBus; b; b = BusOf(b)->next) {
    if (!(BusOf(b)->flags[0] & kSegmentSelected)) continue;
    for (int32_t n = 0; n < BusOf(b)->segmentCount; ++n) {
      BusSegment& s = SegmentsOf(b)[n];
      if (!(s.flags[0] & kSegmentSelected)) continue;
      movedSegments.push_back(s.number);
      UniteChanged(&dirty, s.rect);
      OffsetRect(&s.rect, offset.h, offset.v);
      UniteChanged(&dirty, s.rect);
      // The wires resting on it keep their entries: the last corner and the end move along.
      for (int32_t m = 0; m < BusOf(b)->memberCount; ++m)
        for (SheetNetNode* node = MembersOf(b)[m]->firstNode; node; node = node->next)
          for (SheetWire* w : node->wireSlots) {
            if (!w || w->endNode || !(w->flags[0] & kWireBusEnd) || w->busSegment != s.number) continue;
            if (std::find(numbers.begin(), numbers.end(), w->number) != numbers.end()) continue;
            UniteChanged(&dirty, w->bounds);
            w->end.v = int16_t(w->end.v + offset.v), w->end.h = int16_t(w->end.h + offset.h);
            if (w->vertexCount > 0) {
              Point& corner = WireVertices(w)[w->vertexCount - 1];
              corner.v = int16_t(corner.v + offset.v), corner.h = int16_t(corner.h + offset.h);
            }
            GetSheetWireBounds(w);
            UniteChanged(&dirty, w->bounds);
            numbers.push_back(w->number);
          }
    }
    MergeOverlappingBusSegments(b, false, &dirty);
  }
  for (SheetText* t = sheet->firstText; t; t = t->next) {
    if (t->stored.textKind != kTextBusLabel ||
        std::find(movedSegments.begin(), movedSegments.end(), t->stored.ownerNumber) == movedSegments.end())
      continue;
    UniteChanged(&dirty, t->stored.bounds);
    OffsetRect(&t->stored.bounds, offset.h, offset.v);
    UniteChanged(&dirty, t->stored.bounds);
  }
  SettleDraggedWires(sheet, numbers);
  if (recorded) NoteSheetBusChangeResult(sheet);
  SetAnchorsOfCurrentSegment(sheet);
  RebuildSheetHilite(sheet);
  InvalSheetRect(sheet, dirty, 5);
  return true;
}

void TrackBusSegmentEnd(SheetRecord* sheet, int16_t handle) {
  Handle bus = sheet->currentBus;
  const int16_t index = sheet->currentSegment;
  if (!bus || index < 1 || index > BusOf(bus)->segmentCount) return;
  const BusSegment old = SegmentsOf(bus)[index - 1];
  const bool wasDiagonal = (old.flags[0] & kSegmentDiagonal) != 0;
  const bool wasVertical = old.rect.right - old.rect.left < 5;
  Point ends[2] = {Point{old.rect.top, old.rect.left}, Point{old.rect.bottom, old.rect.right}};
  if (!wasDiagonal) {
    if (old.rect.bottom - old.rect.top < 4)
      ends[1] = Point{old.rect.top, int16_t(old.rect.right - 1)};
    else
      ends[1] = Point{int16_t(old.rect.bottom - 1), old.rect.left};
  }
  const Point fixed = ends[handle == 0 ? 1 : 0];
  const Point start = ends[handle == 0 ? 0 : 1];
  Point end = start;
  auto constrain = [&](Point p) {
    if (!SamePlace(p, start)) ClampAndSnapPoint(&p);
    const int32_t dh = p.h - fixed.h, dv = p.v - fixed.v;
    const int32_t ah = std::abs(dh), av = std::abs(dv);
    if (av >= ah && av / 2 >= ah) {
      p.h = fixed.h;  // vertical
    } else if (av >= ah) {
      p.h = int16_t(fixed.h + (dh < 0 ? -av : av));  // 45 degrees, as long as the move down
    } else if (ah / 2 < av) {
      p.v = int16_t(fixed.v + (dv < 0 ? -ah : ah));  // 45 degrees, as long as the move across
    } else {
      p.v = fixed.v;  // horizontal
    }
    return p;
  };
  auto draw = [&]() {
    if (!FocusSheet(sheet)) return;
    PenNormal();
    PenMode(patXor);
    PenSize(2, 2);
    MoveTo(fixed.h, fixed.v);
    LineTo(end.h, end.v);
    PenNormal();
  };
  bool moved = false;
  draw();
  const bool stayed = FollowMouse(sheet, [&](Point p) {
    p = constrain(p);
    if (SamePlace(p, end)) return;
    draw();
    end = p;
    moved = true;
    draw();
  });
  draw();
  if (!stayed || !moved) {
    InvalSheetRect(sheet, old.rect, 4);
    return;
  }
  const bool diagonal = fixed.h != end.h && fixed.v != end.v;
  Rect rect = diagonal ? Rect{fixed.v, fixed.h, end.v, end.h} : SpanOf(fixed, end);
  if (!diagonal) MakeBusSegmentRect(&rect);
  const bool longEnough = std::abs(end.v - fixed.v) > 8 || std::abs(end.h - fixed.h) > 8;
  const BusSegmentWires wires = CountBusSegmentWires(bus, index, false, true);
  const bool vertical = !diagonal && rect.right - rect.left < 5;
  // With wires resting on it the bar keeps its direction and still reaches every wire.
  const bool keepsWires = wires.count == 0 || (!diagonal && !wasDiagonal && vertical == wasVertical);
  if (!longEnough || !keepsWires) {
    MessageBeep(0);
    InvalSheetRect(sheet, old.rect, 4);
    return;
  }
  if (wires.count > 0 && wires.bounds.left <= wires.bounds.right) {
    if (vertical) {
      rect.top = std::min(rect.top, wires.bounds.top);
      rect.bottom = std::max<int16_t>(rect.bottom, int16_t(wires.bounds.bottom + 1));
    } else {
      rect.left = std::min(rect.left, wires.bounds.left);
      rect.right = std::max<int16_t>(rect.right, int16_t(wires.bounds.right + 1));
    }
  }
  BusSegment& s = SegmentsOf(bus)[index - 1];
  s.rect = rect;
  if (diagonal)
    s.flags[0] |= kSegmentDiagonal;
  else
    s.flags[0] &= uint8_t(~kSegmentDiagonal);
  Rect dirty = old.rect;
  UniteChanged(&dirty, diagonal ? SpanOf(fixed, end) : rect);
  MergeOverlappingBusSegments(bus, false, &dirty);
  SetAnchorsOfCurrentSegment(sheet);
  InvalSheetRect(sheet, dirty, 4);
  MarkSheetModified(sheet, true, false);
}

SheetText* FindTextAtPoint(SheetText* first, Point p, int16_t tolerance) {
  for (SheetText* t = first; t; t = t->next) {
    if (TextFlagsWord(t) & kTextFlagHidden) continue;
    Rect r = t->stored.bounds;
    InsetRect(&r, int16_t(-tolerance), int16_t(-tolerance));
    if (p.h >= r.left && p.h <= r.right && p.v >= r.top && p.v <= r.bottom) return t;
  }
  return nullptr;
}

namespace {

void SetTextSelected(SheetRecord* sheet, SheetText* t, bool selected) {
  const uint16_t flags = TextFlagsWord(t);
  if (((flags & kTextFlagSelected) != 0) == selected) return;
  SetTextFlagsWord(t, selected ? uint16_t(flags | kTextFlagSelected) : uint16_t(flags & ~kTextFlagSelected));
  const int16_t step = selected ? 1 : -1;
  sheet->selectedTextCount = int16_t(sheet->selectedTextCount + step);
  if (IsRemovableSheetText(t)) sheet->selectedRemovableTextCount = int16_t(sheet->selectedRemovableTextCount + step);
}

void SetComponentSelected(SheetRecord* sheet, SheetComponent* c, bool selected) {
  if (((c->stored.componentFlags[0] & kComponentSelected) != 0) == selected) return;
  if (selected)
    c->stored.componentFlags[0] |= kComponentSelected;
  else
    c->stored.componentFlags[0] &= uint8_t(~kComponentSelected);
  sheet->selectedComponentCount = int16_t(sheet->selectedComponentCount + (selected ? 1 : -1));
}

bool Meets(const Rect& a, const Rect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}
bool Inside(const Rect& inner, const Rect& outer) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom;
}

}  // namespace

void ClickSheetText(SheetRecord* sheet, SheetText* text, const WindowMessage* message) {
  const bool selected = (TextFlagsWord(text) & kTextFlagSelected) != 0;
  if (message->shiftDown && selected) {
    SetTextSelected(sheet, text, false);
    FindSingleSelectedItems(sheet);
    RebuildSheetHilite(sheet);
    return;
  }
  if (!selected) {
    if (!message->shiftDown) ClearSheetSelection(sheet);
    SetTextSelected(sheet, text, true);
  }
  FindSingleSelectedItems(sheet);
  RebuildSheetHilite(sheet);
  DragSheetSelection(sheet, nullptr, message->where);
}

void SelectInSheetRect(SheetRecord* sheet, Rect r, bool alt) {
  if (!alt) {
    const int16_t before = sheet->selectedComponentCount;
    for (SheetComponent* c = sheet->firstComponent; c; c = c->next) {
      const bool enclosedRule = (c->stored.componentFlags[0] & kComponentDrawnOnSheet) != 0;
      const bool taken = enclosedRule ? Inside(c->stored.bounds, r) : Meets(c->stored.bounds, r);
      if (taken) SetComponentSelected(sheet, c, !(c->stored.componentFlags[0] & kComponentSelected));
    }
    for (Handle bus = sheet->firstBus; bus; bus = BusOf(bus)->next) {
      bool any = false;
      for (int32_t n = 0; n < BusOf(bus)->segmentCount; ++n) {
        BusSegment& s = SegmentsOf(bus)[n];
        if (Inside(s.rect, r)) {
          s.flags[0] ^= kSegmentSelected;
          sheet->selectedSegmentCount =
              int16_t(sheet->selectedSegmentCount + ((s.flags[0] & kSegmentSelected) ? 1 : -1));
          InvalSheetRect(sheet, s.rect, 2);
        }
        any |= (s.flags[0] & kSegmentSelected) != 0;
      }
      if (any)
        BusOf(bus)->flags[0] |= kSegmentSelected;
      else
        BusOf(bus)->flags[0] &= uint8_t(~kSegmentSelected);
    }
    if (sheet->selectedComponentCount == 0 && before > 0) {
      // The components that carried the junctions went: so do the junctions' marks.
      ClearNodeMarks(sheet);
    } else if (sheet->selectedComponentCount > 0) {
      for (SheetNet* net = sheet->firstNet; net; net = net->next) {
        if (!Meets(net->stored.bounds, r)) continue;
        for (SheetNetNode* node = net->firstNode; node; node = node->next) {
          const Point at = node->stored.position;
          if (IsPinNode(node) || at.h < r.left || at.h > r.right || at.v < r.top || at.v > r.bottom) continue;
          node->stored.flags[0] ^= kNodeSelected;
          InvalSheetRect(sheet, Rect{at.v, at.h, at.v, at.h}, 4);
        }
      }
    }
  }
  for (SheetText* t = sheet->firstText; t; t = t->next) {
    if (TextFlagsWord(t) & kTextFlagHidden) continue;
    if (!alt && t->stored.textKind != kTextLoose) continue;
    if (Meets(t->stored.bounds, r)) SetTextSelected(sheet, t, !(TextFlagsWord(t) & kTextFlagSelected));
  }
  FindSingleSelectedItems(sheet);
  RebuildSheetHilite(sheet);
}

void FindSingleSelectedItems(SheetRecord* sheet) {
  sheet->singleSelectedComponent = nullptr;
  sheet->singleSelectedText = nullptr;
  if (sheet->selectedComponentCount == 1)
    for (SheetComponent* c = sheet->firstComponent; c && !sheet->singleSelectedComponent; c = c->next)
      if (c->stored.componentFlags[0] & kComponentSelected) sheet->singleSelectedComponent = c;
  if (sheet->selectedTextCount == 1)
    for (SheetText* t = sheet->firstText; t && !sheet->singleSelectedText; t = t->next)
      if (TextFlagsWord(t) & kTextFlagSelected) sheet->singleSelectedText = t;
}

void ClearNodeMarks(SheetRecord* sheet) {
  for (SheetNet* net = sheet->firstNet; net; net = net->next)
    for (SheetNetNode* node = net->firstNode; node; node = node->next) {
      if (!(node->stored.flags[0] & kNodeSelected)) continue;
      node->stored.flags[0] &= uint8_t(~kNodeSelected);
      const Point at = node->stored.position;
      InvalSheetRect(sheet, Rect{at.v, at.h, at.v, at.h}, 4);
    }
}
