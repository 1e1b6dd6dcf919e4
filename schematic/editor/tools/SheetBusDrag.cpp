/*
 * Selects the bus segment under a press and drags it, or drags one end of the current segment.
 * Both gestures follow the mouse with an XOR outline and change segment geometry only once
 * tracking has ended normally. A body drag first tests where the wires resting on the bars would
 * land, then records undo, moves segments, wire ends and labels by one offset, and settles the
 * wires last. An end drag rewrites one segment's rect and may refuse the result. Both then merge
 * overlapping segments and set the handles again from the current segment.
 */
#include "schematic/editor/tools/SheetBusDrag.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/draw/Geometry.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Events.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/wiring/WireShapes.h"
#include "schematic/editor/drawing/SheetDrawing.h"
#include "schematic/editor/editing/NetMaintenance.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/tools/SheetTools.h"
#include "schematic/editor/tools/ToolTracking.h"
#include "schematic/editor/undo/SheetUndo.h"
#include "schematic/editor/windows/SelectionHilite.h"

using namespace tool_tracking;

namespace {

// The handles at the current bus segment's ends (none without one).
void SetAnchorsOfCurrentSegment(SheetRecord* sheet) {
  // Both points start as none, so a missing bus or an index outside 1..segmentCount clears the old
  // handles instead of leaving them behind.
  Point anchors[2] = {kNoPoint, kNoPoint};
  const int16_t index = sheet->currentSegment;  // its 1-based place in the bus
  if (sheet->currentBus && index >= 1 && index <= BusOf(sheet->currentBus)->segmentCount)
    AnchorsFromBusSegment(&SegmentsOf(sheet->currentBus)[index - 1], anchors);
  sheet->anchorStart = anchors[0];
  sheet->anchorEnd = anchors[1];
}

}  // namespace

namespace {

// The wires resting on the selected bus segments as a move by the offset
// leaves them: their last corner and their end go along.
MoveOutcome CarriedEntries(const SheetRecord* sheet, Point offset) {
  // Works on copies of the wire shapes, so the caller can refuse the outcome while the sheet is
  // still unchanged.
  MoveOutcome move;
  for (Handle b = sheet->firstBus; b; b = BusOf(b)->next) {
    // The bus's own flag stands for its segments' flags, so an unflagged bus is skipped without
    // looking at them.
    if (!(BusOf(b)->flags[0] & kSegmentSelected)) continue;
    for (int32_t n = 0; n < BusOf(b)->segmentCount; ++n) {
      const BusSegment& s = SegmentsOf(b)[n];
      if (!(s.flags[0] & kSegmentSelected)) continue;
      for (int32_t m = 0; m < BusOf(b)->memberCount; ++m) {
        SheetNet* net = MembersOf(b)[m];
        for (SheetWire* w : SheetNetWires(net)) {
          // A wire rests on this bar when it has no end node, is flagged as ending on a bus and
          // names the bar's number. That number is the segment's own, not its index in the bus.
          if (w->endNode || !(w->flags[0] & kWireBusEnd) || w->busSegment != s.number) continue;
          MovedWire carried;
          carried.wire = w;
          carried.net = net;
          carried.before = WireShape(w);
          carried.after = carried.before;
          // The first index moved is chosen so that point 0 stays: a shape of four points moves
          // points 2 and 3, a shape of two moves only point 1, and a single point does not move.
          for (size_t i = carried.after.size() - std::min<size_t>(2, carried.after.size() - 1);
               i < carried.after.size(); ++i)
            carried.after[i] = Point{int16_t(carried.after[i].v + offset.v), int16_t(carried.after[i].h + offset.h)};
          move.wires.push_back(std::move(carried));
        }
      }
    }
  }
  return move;
}

}  // namespace

// Once a segment is hit the result is true on every path, also when the drag is broken off or
// refused, so the caller does not go on as if the press had missed.
bool ClickBusSegment(SheetRecord* sheet, const WindowMessage* message, bool dragAllowed) {
  int16_t index = 0;
  Handle bus = FindBusAtPoint(sheet, message->where, 0, &index, false);
  if (!bus || index <= 0) return false;
  const bool shift = message->shiftDown != 0;
  BusSegment& segment = SegmentsOf(bus)[index - 1];
  // Shift takes a segment out of the selection only when dragging is allowed. Otherwise a Shift
  // press on a selected segment keeps it selected and makes it current.
  if (shift && dragAllowed && (segment.flags[0] & kSegmentSelected)) {
    segment.flags[0] &= uint8_t(~kSegmentSelected);
    --sheet->selectedSegmentCount;
    // Current bus, current segment and handles are cleared together, so TrackBusSegmentEnd finds
    // nothing to drag on a bar that is no longer selected.
    if (sheet->currentBus == bus && sheet->currentSegment == index) {
      sheet->anchorStart = sheet->anchorEnd = kNoPoint;
      sheet->currentBus = 0;
      sheet->currentSegment = 0;
    }
    // The bus keeps its flag while another of its segments is selected; the move loops skip a bus
    // without it.
    bool any = false;
    for (int32_t n = 0; n < BusOf(bus)->segmentCount; ++n) any |= (SegmentsOf(bus)[n].flags[0] & kSegmentSelected) != 0;
    if (!any) BusOf(bus)->flags[0] &= uint8_t(~kSegmentSelected);
    InvalSheetRect(sheet, segment.rect, 4);
    return true;
  }
  // A press on a segment already selected leaves the selection alone, so several selected bars can
  // be dragged together.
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
  // A free bar may move in both directions: a diagonal, a bar dragged with the secondary button,
  // or one without wires resting on it.
  const bool free =
      diagonal || message->button == kSecondaryButton || CountBusSegmentWires(bus, index, false, false).count == 0;
  // A straight bar's rect is only a few points thick, so a width under 5 marks a vertical one.
  const bool vertical = grabbed.rect.right - grabbed.rect.left < 5;
  // The press is snapped as every later point is: a click moves nothing.
  Point start = message->where;
  ClampAndSnapPoint(&start);
  Rect copy = grabbed.rect;
  Point last = start;
  bool moved = false, shown = false;
  // XOR drawing makes a second pass over the same copy erase the first. Straight bars stop one
  // point short because their right and bottom lie one past the end point, while a diagonal's rect
  // holds both end points as they are.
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
  auto constrain = [&](Point* p) {
    ClampAndSnapPoint(p);
    // With wires resting on it, a bar moves only across its length.
    if (!free) {
      if (vertical)
        p->v = last.v;
      else
        p->h = last.h;
    }
  };
  // The old outline has to be erased before the copy is shifted, or the second pass would miss it
  // and leave a trace on the sheet.
  const bool stayed = TrackMouseFrom(sheet, start, constrain, [&](Point p) {
    if (shown) draw();
    OffsetRect(&copy, int16_t(p.h - last.h), int16_t(p.v - last.v));
    last = p;
    moved = true;
    draw();
    shown = true;
  });
  if (shown && stayed) draw();
  if (!stayed) return true;
  // Only the total distance counts: from h 100 to h 116 the offset is 16, and a drag that returns
  // to its start counts as no move.
  const Point offset{int16_t(last.v - start.v), int16_t(last.h - start.h)};
  if (offset.v == 0 && offset.h == 0) {
    if (moved) InvalSheetRect(sheet, grabbed.rect, 4);
    return true;
  }
  // An entry carried across a pin, a junction or a wire end it does not
  // join, or along another net's wire: nothing moves, the bar is drawn again.
  if (RefuseMoveOutcome(sheet, CarriedEntries(sheet, offset))) {
    InvalSheetRect(sheet, grabbed.rect, 4);
    return true;
  }
  // Undo gives back the buses, the nets resting on them and their labels as they are now.
  const bool recorded = RecordSheetBusChange(sheet);
  MarkSheetModified(sheet, !recorded, true);
  CurrentSheetFor acting(sheet);
  Rect dirty = kEmptySheetRect;
  // Used twice: it keeps a wire met again from being shifted a second time, and it tells
  // SettleDraggedWires which wires moved.
  std::vector<int16_t> numbers;
  // Numbers are noted before any merging, since the labels further down are found by the number of
  // the segment that owns them.
  std::vector<int16_t> movedSegments;
  for (Handle b = sheet->firstBus; b; b = BusOf(b)->next) {
    if (!(BusOf(b)->flags[0] & kSegmentSelected)) continue;
    for (int32_t n = 0; n < BusOf(b)->segmentCount; ++n) {
      BusSegment& s = SegmentsOf(b)[n];
      if (!(s.flags[0] & kSegmentSelected)) continue;
      movedSegments.push_back(s.number);
      // The place before and the place after both go into the dirty area, so the old bar is wiped
      // as well as the new one drawn.
      UniteChanged(&dirty, s.rect);
      OffsetRect(&s.rect, offset.h, offset.v);
      UniteChanged(&dirty, s.rect);
      // The wires resting on it keep their entries: the last corner and the end move along.
      for (int32_t m = 0; m < BusOf(b)->memberCount; ++m)
        for (SheetNetNode* node = MembersOf(b)[m]->firstNode; node; node = node->next)
          for (SheetWire* w : node->wireSlots) {
            // This test has to match the one in CarriedEntries, so that the wires moved are the
            // wires whose new shapes were checked.
            if (!w || w->endNode || !(w->flags[0] & kWireBusEnd) || w->busSegment != s.number) continue;
            if (std::find(numbers.begin(), numbers.end(), w->number) != numbers.end()) continue;
            UniteChanged(&dirty, w->bounds);
            w->end.v = int16_t(w->end.v + offset.v), w->end.h = int16_t(w->end.h + offset.h);
            // A wire without corners moves its end alone, as its two-point shape did in the check.
            if (w->vertexCount > 0) {
              Point& corner = WireVertices(w)[w->vertexCount - 1];
              corner.v = int16_t(corner.v + offset.v), corner.h = int16_t(corner.h + offset.h);
            }
            GetSheetWireBounds(w);
            UniteChanged(&dirty, w->bounds);
            numbers.push_back(w->number);
          }
    }
    // Merging waits until the bus's selected segments have all moved, because it can change the
    // list that the loop above walks by index.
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
  // The result is noted after merging and settling, so it takes in what those steps changed too.
  if (recorded) NoteSheetBusChangeResult(sheet);
  // Merging can leave fewer segments; an index now past the end simply clears the handles.
  SetAnchorsOfCurrentSegment(sheet);
  RebuildSheetHilite(sheet);
  InvalSheetRect(sheet, dirty, 5);
  return true;
}

void TrackBusSegmentEnd(SheetRecord* sheet, int16_t handle, Point press) {
  Handle bus = sheet->currentBus;
  const int16_t index = sheet->currentSegment;
  if (!bus || index < 1 || index > BusOf(bus)->segmentCount) return;
  // A copy, since the old rect is still needed for redrawing after the record has been
  // overwritten.
  const BusSegment old = SegmentsOf(bus)[index - 1];
  const bool wasDiagonal = (old.flags[0] & kSegmentDiagonal) != 0;
  const bool wasVertical = old.rect.right - old.rect.left < 5;
  Point ends[2] = {Point{old.rect.top, old.rect.left}, Point{old.rect.bottom, old.rect.right}};
  // Turns the thick rect back into end points: top 100, bottom 103, left 40, right 141 is 3 high,
  // so the bar runs from h 40 to h 140 at v 100.
  if (!wasDiagonal) {
    if (old.rect.bottom - old.rect.top < 4)
      ends[1] = Point{old.rect.top, int16_t(old.rect.right - 1)};
    else
      ends[1] = Point{int16_t(old.rect.bottom - 1), old.rect.left};
  }
  const Point fixed = ends[handle == 0 ? 1 : 0];
  const Point start = ends[handle == 0 ? 0 : 1];
  Point end = start;
  auto constrain = [&](Point* p) {
    // The press (on or beside the handle) and the end itself leave the end
    // where it is, so that it can be put back exactly; elsewhere it snaps.
    if (SamePoint(*p, press) || SamePoint(*p, start)) {
      *p = start;
      return;
    }
    ClampAndSnapPoint(p);
    // The longer distance decides. If it is at least twice the shorter one the bar is straight,
    // otherwise it goes to 45 degrees: 40 down and 15 across becomes vertical, 40 down and 30
    // across becomes 40 by 40.
    const int32_t dh = p->h - fixed.h, dv = p->v - fixed.v;
    const int32_t ah = std::abs(dh), av = std::abs(dv);
    if (av >= ah && av / 2 >= ah) {
      p->h = fixed.h;  // vertical
    } else if (av >= ah) {
      p->h = int16_t(fixed.h + (dh < 0 ? -av : av));  // 45 degrees, as long as the move down
    } else if (ah / 2 < av) {
      p->v = int16_t(fixed.v + (dv < 0 ? -ah : ah));  // 45 degrees, as long as the move across
    } else {
      p->v = fixed.v;  // horizontal
    }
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
  // The outline is put up before tracking, so each step can begin by erasing; the draw after
  // tracking takes the last one off.
  draw();
  const bool stayed = TrackMouseFrom(sheet, start, constrain, [&](Point p) {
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
  // A diagonal's rect is the fixed end followed by the dragged end, so its bottom may lie above
  // its top. A straight bar is ordered and thickened instead.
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
  // Shortening a bar past a wire is not refused; the bar is stretched back to reach it. A vertical
  // bar dragged to bottom 80 with wire bounds down to 95 ends at 96.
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
  // The diagonal's own rect may be reversed, so the ordered span of its two ends is added instead.
  UniteChanged(&dirty, diagonal ? SpanOf(fixed, end) : rect);
  MergeOverlappingBusSegments(bus, false, &dirty);
  SetAnchorsOfCurrentSegment(sheet);
  InvalSheetRect(sheet, dirty, 4);
  MarkSheetModified(sheet, true, false);
}
