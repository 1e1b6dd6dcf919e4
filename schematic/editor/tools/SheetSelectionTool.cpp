/*
 * Turns clicks, double clicks and marquees on a sheet into selecting, dragging and editing its
 * elements. A click tries its targets in a fixed order and the first that takes it ends the
 * search; a component or text hit updates the selection and may go on into DragSheetSelection,
 * while a press that hits nothing ends in the marquee. Selection is held twice, as a flag bit in
 * the element and as counts in the sheet record, so both must change together. After a change
 * FindSingleSelectedItems refreshes the single-item pointers from those counts, and
 * RebuildSheetHilite must run before a drag, which measures and draws the hilite.
 */
#include "schematic/editor/tools/SheetSelectionTool.h"

#include <algorithm>

#include "platform/draw/Geometry.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Events.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/labels/SheetLabels.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/editor/clipboard/SheetClipboard.h"
#include "schematic/editor/drawing/SheetDrawing.h"
#include "schematic/editor/editing/NetMaintenance.h"
#include "schematic/editor/editing/SheetPinTexts.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/tools/SheetBusDrag.h"
#include "schematic/editor/tools/SheetTools.h"
#include "schematic/editor/tools/SheetWireDrag.h"
#include "schematic/editor/tools/ToolTracking.h"
#include "schematic/editor/windows/SelectionHilite.h"
#include "schematic/editor/windows/SheetWindows.h"

using namespace tool_tracking;

// The first hit in list order wins where extents overlap. Edges count as inside: with tolerance 2,
// an extent from 100 to 140 is hit from 98 to 142. Null when nothing is hit.
SheetComponent* FindComponentAtPoint(SheetComponent* first, Point p, int16_t tolerance) {
  for (SheetComponent* c = first; c; c = c->next) {
    Rect b = ComponentExtent(c);
    InsetRect(&b, int16_t(-tolerance), int16_t(-tolerance));
    if (p.h >= b.left && p.h <= b.right && p.v >= b.top && p.v <= b.bottom) return c;
  }
  return nullptr;
}

// Moves the whole selection, not just the component, which serves for grid alignment and is null
// when a text was pressed. The sheet itself stays unchanged until tracking has ended; until then
// the hilite outline alone follows the mouse.
void DragSheetSelection(SheetRecord* sheet, SheetComponent* component, Point press) {
  WindowRef window = WindowOfSheet(sheet);
  SelectionHilite* hilite = SheetHilite(sheet);
  if (!window || !hilite) return;
  Rect b{};
  GetHiliteBounds(hilite, &b);
  // The limits below are measured from the part of the hilite that lies inside the drawing area.
  b.left = std::max(b.left, kDrawingArea.left), b.top = std::max(b.top, kDrawingArea.top);
  b.right = std::min(b.right, kDrawingArea.right), b.bottom = std::min(b.bottom, kDrawingArea.bottom);
  // The mouse may range so far that the selection never leaves the drawing area.
  const Rect limit{int16_t(press.v - b.top), int16_t(press.h - b.left),
                   int16_t(kDrawingArea.bottom + press.v - b.bottom), int16_t(kDrawingArea.right + press.h - b.right)};
  // The limits are mouse positions, not offsets: a press at h 50 on a selection whose left edge is
  // 30 gives a left limit of 20, where that edge reaches 0. The std::max keeps the upper bound
  // from falling below the lower one, which std::clamp requires.
  auto constrain = [&](Point* p) {
    p->h = std::clamp(p->h, limit.left, std::max(limit.left, limit.right));
    p->v = std::clamp(p->v, limit.top, std::max(limit.top, limit.bottom));
    SnapSheetPoint(p);
  };
  // The offset is the travel from the press's own point, snapped as every
  // later point is: a click that does not move the mouse moves nothing.
  Point start = press;
  constrain(&start);
  Point offset{0, 0};
  bool shown = false;
  const bool stayed = TrackMouseFrom(sheet, start, constrain, [&](Point p) {
    Point next{int16_t(p.v - start.v), int16_t(p.h - start.h)};
    // With no travel the correction is skipped, so a plain click does not pull an off-grid
    // component onto the grid.
    if (component && (next.v || next.h)) {
      // Moved, the component's own position lands on the grid.
      Point at{int16_t(component->stored.position.v + next.v), int16_t(component->stored.position.h + next.h)};
      // The snapping error of the landing position is added to the offset. A component at h 13
      // with a travel of 10 would land at 23; if that snaps to 20, the offset becomes 10 + 20 - 23
      // = 7.
      Point snapped = at;
      SnapSheetPoint(&snapped);
      next.v = int16_t(next.v + snapped.v - at.v), next.h = int16_t(next.h + snapped.h - at.h);
    }
    // The offset starts at zero, so shown is tested too: otherwise a first point without travel
    // would count as already drawn.
    if (shown && SamePoint(next, offset)) return;
    // The outline is drawn again at the old offset to take it off, so this must come before offset
    // is overwritten.
    if (shown) DrawHiliteDisplaced(hilite, offset.h, offset.v);
    offset = next;
    DrawHiliteDisplaced(hilite, offset.h, offset.v);
    shown = true;
  });
  if (!stayed) return;
  if (shown) DrawHiliteDisplaced(hilite, offset.h, offset.v);
  if (offset.h == 0 && offset.v == 0) return;
  int16_t dh = offset.h, dv = offset.v;
  // The limit may change the offset, hence the second test for zero. Mind the argument orders
  // below: Point takes v first, MoveSheetSelection takes dh first.
  LimitSelectionOffset(sheet, &dh, &dv);
  if (dh == 0 && dv == 0) return;
  // A pin dropped on a wire it is not joined to: nothing moves, nothing is marked.
  SelectionLook look;
  if (RefuseSelectionMove(sheet, Point{dv, dh}, 0, &look)) return;
  MarkSheetModified(sheet, true, true);
  MoveSheetSelection(sheet, dh, dv, &look);
}

// A click on a component: selected (Shift toggles it) and dragged.
static void ClickSheetComponent(SheetRecord* sheet, SheetComponent* c, const WindowMessage* message) {
  // The state before the click decides: a selected component clicked without Shift leaves the
  // selection as it is, so a group can be dragged by any of its components.
  const bool selected = (c->stored.componentFlags[0] & kComponentSelected) != 0;
  if (selected && message->shiftDown) {
    c->stored.componentFlags[0] &= uint8_t(~kComponentSelected);
    --sheet->selectedComponentCount;
  } else if (!selected) {
    if (!message->shiftDown) ClearSheetSelection(sheet);
    c->stored.componentFlags[0] |= kComponentSelected;
    ++sheet->selectedComponentCount;
  }
  FindSingleSelectedItems(sheet);
  RebuildSheetHilite(sheet);
  InvalWindowPane(WindowOfSheet(sheet), kMainPane);
  // A component just taken out of the selection by Shift starts no drag of the others.
  if (selected && message->shiftDown) return;
  DragSheetSelection(sheet, c, message->where);
}

static void ClampAndSnapDragPoint(Point* point, void*) { ClampAndSnapPoint(point); }

// The selection tool's click: a junction or wire, a bus segment, a
// component, a text, or else a marquee over what is to be selected.
void ClickWithSelectionTool(SheetRecord* sheet, const WindowMessage* message) {
  SetScrapOriginByClick(sheet, message->where);  // the next paste lands here
  const Point anchors[2] = {sheet->anchorStart, sheet->anchorEnd};
  // The handles are tried before the bus segments, and only while there is a current bus; -1
  // stands for no handle hit.
  if (const int16_t handle = sheet->currentBus ? HitAnchorHandle(anchors, message->where) : int16_t(-1); handle >= 0) {
    TrackBusSegmentEnd(sheet, handle, message->where);
    return;
  }
  if (ClickSheetNetItem(sheet, message, true)) return;
  if (ClickBusSegment(sheet, message, true)) return;
  // With Option down components are passed over, so a text lying within a component's extent can
  // be reached.
  if (SheetComponent* c =
          message->optionDown ? nullptr : FindComponentAtPoint(sheet->firstComponent, message->where, 2)) {
    ClickSheetComponent(sheet, c, message);
    return;
  }
  if (SheetText* t = FindTextAtPoint(sheet->firstText, message->where, 1)) {
    ClickSheetText(sheet, t, message);
    return;
  }
  // Shift keeps the old selection, and the marquee then flips what it covers instead of starting
  // afresh.
  if (!message->shiftDown) {
    ClearSheetSelection(sheet);
    ClearNodeMarks(sheet);
    RebuildSheetHilite(sheet);
  }
  // The band shows from the first movement, but one let go before the mouse
  // left the square around the press is a click on the paper, which selects
  // nothing: a hand's drift across a snapping line would make it a grid step
  // wide and take the part or junction beside the click.
  Rect marquee{};
  // The order of the tests matters: the rectangle is filled by the drag, and only then can its
  // size be judged. A band that is flat in one direction still selects.
  if (FocusSheet(sheet) && DragGrayRect(message->where, &marquee, ClampAndSnapDragPoint) && PressLeftClickSquare() &&
      (marquee.right > marquee.left || marquee.bottom > marquee.top))
    SelectInSheetRect(sheet, marquee, message->optionDown != 0);
  InvalWindowPane(WindowOfSheet(sheet), kMainPane);
}

// A net-name label moved by hand carries this in its flags word.
constexpr uint16_t kTextFlagLabelMovedByHand = 0x0100;

// Returns false only when nothing was hit. A text hit returns true even if no label had to be put
// back.
bool HandleSheetDoubleClick(SheetRecord* sheet, const WindowMessage* message) {
  const Point where = message->where;
  if (EditSheetPinAtPoint(sheet, where)) return true;
  if (ClickSheetNetItem(sheet, message, false)) {
    EditNetInformation(sheet, nullptr);
    return true;
  }
  if (ClickBusSegment(sheet, message, false)) {
    EditBusInformation(sheet);
    return true;
  }
  if (SheetComponent* c = FindComponentAtPoint(sheet->firstComponent, where, 2)) {
    // A net symbol opens the information of its net, any other component its own texts.
    if (c->stored.componentFlags[0] & kComponentNetSymbol)
      EditNetInformation(sheet, c);
    else
      EditSheetComponentTexts(sheet, c);
    return true;
  }
  SheetText* t = FindTextAtPoint(sheet->firstText, where, 1);
  if (!t) return false;
  SheetNet* net = nullptr;
  SheetWire* wire = t->stored.textKind == kTextNetLabel && (TextFlagsWord(t) & kTextFlagLabelMovedByHand)
                        ? FindSheetWireByNumber(sheet->firstNet, t->stored.ownerNumber, &net)
                        : nullptr;
  if (wire) {
    // The label goes back to its place beside its wire.
    InvalSheetRect(sheet, t->stored.bounds, 1);
    SetTextFlagsWord(t, uint16_t(TextFlagsWord(t) & ~kTextFlagLabelMovedByHand));
    PositionSheetWireLabel(sheet, wire, t);
    RebuildSheetHilite(sheet);
    InvalSheetRect(sheet, t->stored.bounds, 1);
    MarkSheetModified(sheet, true, true);
  }
  return true;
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

// Does nothing when the text is already in the wanted state, which keeps the counts from being
// stepped twice. Removable texts are counted a second time in their own total.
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

// Touching is enough: a rectangle ending at 50 meets one starting at 50.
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

// Flips the state of what it takes rather than setting it, so a second marquee over the same items
// deselects them. With alt it takes visible texts of every kind and nothing else; without it
// components, bus segments, junctions and loose texts.
void SelectInSheetRect(SheetRecord* sheet, Rect r, bool alt) {
  if (!alt) {
    const int16_t before = sheet->selectedComponentCount;
    for (SheetComponent* c = sheet->firstComponent; c; c = c->next) {
      // Components with this flag must lie wholly inside; for the others an overlap will do. An
      // extent from 10 to 40 and a marquee from 30 to 60 take only the second sort.
      const bool enclosedRule = (c->stored.componentFlags[0] & kComponentDrawnOnSheet) != 0;
      const Rect extent = ComponentExtent(c);
      const bool taken = enclosedRule ? Inside(extent, r) : Meets(extent, r);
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
        // Segments outside the marquee count as well, since the bus keeps its flag as long as one
        // of its segments is selected.
        any |= (s.flags[0] & kSegmentSelected) != 0;
      }
      if (any)
        BusOf(bus)->flags[0] |= kSegmentSelected;
      else
        BusOf(bus)->flags[0] &= uint8_t(~kSegmentSelected);
    }
    // The count from before the marquee tells a selection just emptied from one that was empty all
    // along: going from 2 to 0 clears the marks, staying at 0 leaves them.
    if (sheet->selectedComponentCount == 0 && before > 0) {
      // The components that carried the junctions went: so do the junctions' marks.
      ClearNodeMarks(sheet);
    } else if (sheet->selectedComponentCount > 0) {
      for (SheetNet* net = sheet->firstNet; net; net = net->next) {
        if (!Meets(net->stored.bounds, r)) continue;
        for (SheetNetNode* node = net->firstNode; node; node = node->next) {
          const Point at = node->stored.position;
          // Pin nodes are never marked here; other nodes are flipped when their position lies in
          // the marquee, edges included.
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

// Both pointers are cleared first, so they stay null when none or several are selected. The counts
// must already be up to date, because the lists are searched only when a count is exactly 1.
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

// Only nodes that carry the mark are redrawn. The selection of components and texts is left alone.
void ClearNodeMarks(SheetRecord* sheet) {
  for (SheetNet* net = sheet->firstNet; net; net = net->next)
    for (SheetNetNode* node = net->firstNode; node; node = node->next) {
      if (!(node->stored.flags[0] & kNodeSelected)) continue;
      node->stored.flags[0] &= uint8_t(~kNodeSelected);
      const Point at = node->stored.position;
      InvalSheetRect(sheet, Rect{at.v, at.h, at.v, at.h}, 4);
    }
}
