/*
 * Carries out moves of the selection in the current design: by a given offset, to the place grid
 * or to a typed point. The align commands work out one offset and pass it to a common step, which
 * moves the selection and then invalidates the areas it left and reached. Within a move the undo
 * record comes first, then objects with their texts, then nets, then texts selected on their own.
 * Nets follow through a moving mark on their ties, which has to be brought up to date from the
 * object selection before net points are transformed. Snapping several devices instead selects
 * them one at a time, so that each gets its own offset and takes its own pins along.
 */
#include "board/editing/selection/MoveSelection.h"

#include <algorithm>
#include <cstdlib>

#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetDrawing.h"
#include "board/database/connectivity/NetStore.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/state/Undo.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "kit/BitStrings.h"
#include "platform/core/Coordinates.h"
#include "platform/draw/Geometry.h"
#include "platform/ui/Windows.h"

namespace {

constexpr int16_t kObjectMargin = 11;
constexpr int16_t kTieMargin = 25;
// The marker of SnapSelectionToGrid (object flag bit 10).
constexpr int32_t kSnapMarkBit = 10;

// The point is taken as a rectangle of no size and grown on each side: a tie at v 100, h 200 gives
// top 75, left 175, bottom 125, right 225.
Rect TieArea(Point p) { return OutsetRect(Rect{p.v, p.h, p.v, p.h}, kTieMargin); }

// A text selected for moving may draw past its bounds to the right.
Rect MovingTextArea(const Rect& bounds) {
  Rect r = OutsetRect(bounds, 10);
  // The sum is formed in 32 bits and capped, since a text near the right limit would otherwise
  // wrap to a negative side: 32610 + 300 becomes 32767.
  r.right = int16_t(std::min<int32_t>(r.right + 300, 32767));
  return r;
}

void Shift(Point* p, Point offset) {
  p->v = int16_t(p->v + offset.v);
  p->h = int16_t(p->h + offset.h);
}

void ShiftRect(Rect* r, Point offset) { OffsetRect(r, offset.h, offset.v); }

// A null area means the caller does not collect redraw areas, so the move routines can pass theirs
// on unchecked.
void AddArea(Rect* area, const Rect& r) {
  if (area) AddToBounds(area, r);
}

bool ObjectSelected(const DesignObject* o) { return BitTst(o->flags, 0); }

// The stored count is held to what the handle's block has room for, so a count of 10 over a block
// of 8 elements gives 8 and the loop stays inside the block.
int32_t UsableElements(const DesignObject* o) {
  if (!IsValidHandle(o->elements) || o->elementCount <= 0) return 0;
  return std::min<int32_t>(o->elementCount, GetHandleSize(o->elements) / kElementSize);
}

// Moves one object's bounds, datum and elements (last to first).
void OffsetObjectOnly(DesignObject* o, Point offset, Rect* oldArea, Rect* newArea) {
  // The old area has to be taken before the bounds shift and the new one after it.
  AddArea(oldArea, OutsetRect(o->bounds, kObjectMargin));
  ShiftRect(&o->bounds, offset);
  Shift(&o->datum, offset);
  AddArea(newArea, OutsetRect(o->bounds, kObjectMargin));
  auto* elements = HandleAs<DesignElement>(o->elements);
  for (int32_t e = UsableElements(o) - 1; e >= 0; --e) {
    Shift(&elements[e].point, offset);
    ShiftRect(&elements[e].bounds, offset);
  }
}

// The point of the offset that takes a coordinate pair to its grid.
Point GridOffset(Point p, int32_t step) {
  // With a step of 25, a point at v 107, h -13 has remainders 7 and -13, so the offset is -7, 13
  // and the point lands on 100, 0. Coordinates thus go towards zero, not to the nearest grid line.
  return Point{int16_t(-GridRemainder(p.v, step)), int16_t(-GridRemainder(p.h, step))};
}

template <typename Visit>
void ForEachObject(DesignRecord* design, Visit&& visit) {
  for (Handle h = design->objectListHead; IsValidHandle(h);) {
    auto* o = HandleAs<DesignObject>(h);
    // The successor is read before the visit, so the walk does not depend on the object after
    // visit has worked on it.
    Handle next = o->next;
    visit(h, o);
    h = next;
  }
}

// The move itself works on gCurrentDesign, so design must be that same record. With moveBounds
// false the selection bounds stay as they are and add nothing to the redraw areas.
void MoveAndShow(DesignRecord* design, Point offset, bool moveBounds) {
  Rect before = kEmptyBounds, after = kEmptyBounds;
  Rect& bounds = EditFields(design)->selectionBounds;
  // The selection frame goes with the bounds: drawn again where it was and
  // where it goes, since it may lie beyond what moved.
  const bool frame = moveBounds && !EmptyRect(&bounds);
  if (frame) AddToBounds(&before, OutsetRect(bounds, 11));
  MoveSelectionByOffset(offset, &before, &after);
  // MoveSelectionByOffset shifts selectionFrame but not selectionBounds, so the bounds are shifted
  // here, between the two frame areas.
  if (moveBounds) ShiftRect(&bounds, offset);
  if (frame) AddToBounds(&after, OutsetRect(bounds, 11));
  InvalidateDesignArea(design, before);
  InvalidateDesignArea(design, after);
}

// The selection moves by the point typed in dialog 1258 (starting at the
// point given) minus that point; a cancelled dialog moves it by nothing,
// which still counts as the last move. The point is typed as the status bar
// reads it (from the datum, up positive), within the board's 0..32000 seen
// from there; one range serves both fields, so a typed point is held to the
// board afterwards.
void MoveToTypedPoint(DesignRecord* design, Point from, bool moveBounds) {
  FocusDesignWindow();
  const Point origin = ViewState(design)->rulerOrigin;
  // Up is positive in the readout, so the board's bottom edge gives the lowest vertical value and
  // its top edge the highest; hence v and h take opposite limits in the two corners.
  const Point low = ReadoutFromBoard(Point{kBoardLimit, 0}, origin);
  const Point high = ReadoutFromBoard(Point{0, kBoardLimit}, origin);
  const Point shown = ReadoutFromBoard(from, origin);
  Point typed = shown;
  AskHorzVertValues(std::min(low.v, low.h), std::max(high.v, high.h), &typed);
  Point target = from;
  // An unchanged entry keeps the target exactly at the start. Otherwise the clamp below would move
  // a point that already lies off the board, for example from -5 to 0.
  if (typed.v != shown.v || typed.h != shown.h) {
    target = BoardFromReadout(typed, origin);
    target.v = std::clamp<int16_t>(target.v, 0, kBoardLimit);
    target.h = std::clamp<int16_t>(target.h, 0, kBoardLimit);
  }
  MoveAndShow(design, Point{int16_t(target.v - from.v), int16_t(target.h - from.h)}, moveBounds);
}

}  // namespace

// ---- Shared parts ------------------------------------------------------------------------

Rect OutsetRect(const Rect& r, int32_t d) {
  return Rect{Clamp16(r.top - d), Clamp16(r.left - d), Clamp16(r.bottom + d), Clamp16(r.right + d)};
}

int16_t GridRemainder(int16_t coordinate, int32_t step) {
  // A step of 0 would divide by zero; with 1 the remainder is 0 and aligning moves nothing.
  if (step < 1) step = 1;
  return int16_t(int32_t(coordinate) % step);
}

void InvalidateDesignArea(DesignRecord* design, const Rect& area) {
  if (!design || EmptyRect(&area)) return;
  auto* window = static_cast<WindowRef>(design->window);
  if (!window || !IsValidWindow(window)) return;
  // The area is in the main pane's coordinates, so that pane is set for the call and the caller's
  // pane is put back afterwards.
  int16_t pane = GetWindowPane(window);
  SetWindowPane(window, kMainPane);
  InvalWindowRect(window, &area);
  SetWindowPane(window, pane);
}

std::vector<bool> SelectedObjectNumbers(DesignRecord* design) {
  // One entry for each 16-bit value; the unsigned cast lets a number stored as negative index the
  // table too, -1 as 65535.
  std::vector<bool> numbers(65536, false);
  ForEachObject(design, [&](Handle, DesignObject* o) {
    if (ObjectSelected(o) && o->number != 0) numbers[uint16_t(o->number)] = true;
  });
  return numbers;
}

void ForEachDesignTie(DesignRecord* design, const std::function<void(TieRecord* tie)>& visit) {
  int32_t n = 0;
  void* p = nullptr;
  while (design->netStore && NextUsedElement(design->netStore, &n, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    // The slot cursor starts again from 0 for each net.
    int32_t t = 0;
    void* q = nullptr;
    while (net->ties && NextUsedElement(net->ties, &t, &q)) visit(static_cast<TieRecord*>(q));
  }
}

void MarkSelectedPinTies(DesignRecord* design) {
  ForEachDesignTie(design, [](TieRecord* tie) {
    if (tie->kind != kTiePin) return;
    Handle object = Handle(tie->object);
    const bool selected = IsValidHandle(object) && ObjectSelected(HandleAs<DesignObject>(object));
    // The mark is written in both cases, so a pin whose object is no longer selected, or has no
    // valid handle, loses a mark left from an earlier move.
    BitPut(tie->viaFlags, kTieMovingBit, selected);
  });
}

bool SelectionCarriesAnything(DesignRecord* design) {
  bool any = false;
  ForEachObject(design, [&](Handle, DesignObject* o) { any = any || ObjectSelected(o); });
  for (const TextRecord* t = design->textListHead; t && !any; t = t->next) any = TextFlag(t, kTextSelected2);
  // Pin ties are left out because their marks merely follow the objects, already tested above, and
  // may be out of date until MarkSelectedPinTies runs.
  if (!any)
    ForEachDesignTie(
        design, [&](TieRecord* tie) { any = any || (tie->kind != kTiePin && BitTst(tie->viaFlags, kTieMovingBit)); });
  return any;
}

// Relies on the moving marks as they stand and changes none of them. Trace ends hold their own
// copy of the position, so they need the same transform as their ties to stay joined.
void TransformMovingNetPoints(DesignRecord* design, const std::function<void(Point*)>& transform, Rect* oldArea,
                              Rect* newArea) {
  int32_t n = 0;
  void* p = nullptr;
  while (design->netStore && NextUsedElement(design->netStore, &n, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    bool moved = false;
    int32_t t = 0;
    void* q = nullptr;
    while (net->ties && NextUsedElement(net->ties, &t, &q)) {
      auto* tie = static_cast<TieRecord*>(q);
      if (!BitTst(tie->viaFlags, kTieMovingBit)) continue;
      AddArea(oldArea, TieArea(tie->point));
      transform(&tie->point);
      AddArea(newArea, TieArea(tie->point));
      moved = true;
    }
    // Index 0 stands for a free end, which has no tie and so never counts as moving by itself.
    auto moving = [&](uint32_t index) {
      const TieRecord* tie = index > 0 ? GetNetTie(int32_t(index), net) : nullptr;
      return tie && BitTst(tie->viaFlags, kTieMovingBit);
    };
    int32_t l = 0;
    while (net->links && NextUsedElement(net->links, &l, &q)) {
      auto* link = static_cast<LinkRecord*>(q);
      const bool startMoves = moving(link->startTie), endMoves = moving(link->endTie);
      // A free end goes with the other end.
      const bool moveStart = startMoves || (endMoves && link->startTie == 0);
      // If the start is on a marked tie and the end is free, both move and the trace keeps its
      // shape. If the end is on an unmarked tie, only the start point moves. Two free ends stay
      // put.
      const bool moveEnd = endMoves || (startMoves && link->endTie == 0);
      if (!moveStart && !moveEnd) continue;
      AddArea(oldArea, link->bounds);
      if (moveStart) transform(&link->startPoint);
      if (moveEnd) transform(&link->endPoint);
      // With one end moving the corners stay and the segment to them stretches.
      if (moveStart && moveEnd) {
        TrackCorner* corners = LinkCorners(link);
        for (int32_t c = 0, count = LinkCornerCount(link); c < count; ++c) transform(&corners[c].point);
      }
      // The bounds must be computed again before they are added to the new area, which would
      // otherwise cover the old place.
      ComputeLinkBounds(link);
      AddArea(newArea, link->bounds);
      gRoutePending = gRouterEngaged && design == gRouterDesign;
      moved = true;
    }
    // Done after both ties and traces have moved, and skipped for nets in which nothing did.
    if (moved) ComputeNetBoundsOf(net);
  }
}

void OffsetSelectedObjects(DesignRecord* design, Point offset, Rect* oldArea, Rect* newArea) {
  bool any = false;
  ForEachObject(design, [&](Handle, DesignObject* o) {
    if (!ObjectSelected(o)) return;
    OffsetObjectOnly(o, offset, oldArea, newArea);
    any = true;
  });
  if (!any) return;
  const std::vector<bool> numbers = SelectedObjectNumbers(design);
  for (TextRecord* t = design->textListHead; t; t = t->next) {
    // Texts selected for moving are left to OffsetMovingTexts; shifting them here as well would
    // move them twice in one move. Free texts have number 0, which is not marked, so they stay.
    if (TextFlag(t, kTextSelected2) || !numbers[uint16_t(t->stored.objectIndex)]) continue;
    AddArea(oldArea, t->stored.bounds);
    ShiftRect(&t->stored.bounds, offset);
    AddArea(newArea, t->stored.bounds);
  }
}

void OffsetMovingTexts(DesignRecord* design, Point offset, Rect* oldArea, Rect* newArea) {
  for (TextRecord* t = design->textListHead; t; t = t->next) {
    if (!TextFlag(t, kTextSelected2)) continue;
    AddArea(oldArea, MovingTextArea(t->stored.bounds));
    ShiftRect(&t->stored.bounds, offset);
    AddArea(newArea, MovingTextArea(t->stored.bounds));
  }
}

// ---- Moves ---------------------------------------------------------------------------------

void MoveNetsWithSelection(Point offset, Rect* oldArea, Rect* newArea) {
  DesignRecord* design = gCurrentDesign;
  if (!design) return;
  int32_t n = 0;
  void* p = nullptr;
  while (design->netStore && NextUsedElement(design->netStore, &n, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    ClearLinkFlags(net);
  }
  // Must come before the transform, which looks at the marks alone. SnapSelectionToGrid depends on
  // this refresh to switch from one device's pins to the next.
  MarkSelectedPinTies(design);
  TransformMovingNetPoints(
      design, [offset](Point* point) { Shift(point, offset); }, oldArea, newArea);
}

void MoveSelectionByOffset(Point offset, Rect* oldArea, Rect* newArea) {
  DesignRecord* design = gCurrentDesign;
  if (!design) return;
  UndoParameters undo{};
  undo.point = offset;
  RecordUndo(kUndoMove, undo);
  OffsetSelectedObjects(design, offset, oldArea, newArea);
  MoveNetsWithSelection(offset, oldArea, newArea);
  OffsetMovingTexts(design, offset, oldArea, newArea);
  ShiftRect(&EditState(design)->selectionFrame, offset);
  ResetPen();
}

// ---- Align commands ----------------------------------------------------------------------

void AlignDeviceToGrid(Handle object) {
  DesignRecord* design = gCurrentDesign;
  if (!design || !IsValidHandle(object)) return;
  FocusDesignWindow();
  // The object's datum sets the offset for the whole selection: with a step of 25 and a datum at v
  // 107, h 260, everything selected moves by -7, -10 and keeps its spacing.
  MoveAndShow(design, GridOffset(HandleAs<DesignObject>(object)->datum, design->placeGridStep), false);
}

void AlignDeviceToPoint(Handle object) {
  DesignRecord* design = gCurrentDesign;
  if (!design || !IsValidHandle(object)) return;
  MoveToTypedPoint(design, HandleAs<DesignObject>(object)->datum, false);
}

void AlignAreaToGrid() {
  DesignRecord* design = gCurrentDesign;
  if (!design) return;
  FocusDesignWindow();
  const Rect bounds = EditFields(design)->selectionBounds;
  if (EmptyRect(&bounds)) return;
  MoveAndShow(design, GridOffset(Point{bounds.top, bounds.left}, design->placeGridStep), true);
}

void AlignAreaToPoint() {
  DesignRecord* design = gCurrentDesign;
  if (!design) return;
  const Rect bounds = EditFields(design)->selectionBounds;
  MoveToTypedPoint(design, Point{bounds.top, bounds.left}, true);
}

void SnapSelectionToGrid() {
  DesignRecord* design = gCurrentDesign;
  if (!design) return;
  FocusDesignWindow();
  // Any answer but 1 leaves before a flag or a point has changed.
  if (ConfirmAlert(std::string_view("This operation can not be undone!! Do you wish to continue?"), "YES", "NO") != 1)
    return;
  // The selection is remembered in the snap mark and then cleared, so that the loop below can
  // select a single device at a time.
  ForEachObject(design, [](Handle, DesignObject* o) {
    if (!ObjectSelected(o)) return;
    BitSet(o->flags, kSnapMarkBit);
    BitClr(o->flags, 0);
  });
  // Via marks are cleared too; a via still marked would be shifted again with each device.
  ForEachDesignTie(design, [](TieRecord* tie) { BitClr(tie->viaFlags, kTieMovingBit); });
  Rect before = kEmptyBounds, after = kEmptyBounds;
  ForEachObject(design, [&](Handle h, DesignObject* o) {
    if (!BitTst(o->flags, kSnapMarkBit)) return;
    BitSet(o->flags, 0);
    // Each device has its own offset, so spacing can change: with a step of 25, datums at h 107
    // and h 120 both land on 100.
    const Point offset = GridOffset(o->datum, design->placeGridStep);
    OffsetObjectElements(offset, h, design->textListHead, &before, &after);
    MoveNetsWithSelection(offset, &before, &after);
    // Deselected again before the next device, or its pins would also take the next offset. The
    // object is reached through its handle once more instead of through o.
    BitClr(HandleAs<DesignObject>(h)->flags, 0);
  });
  // Puts the object selection back from the snap marks and removes them, so none is left for a
  // later snap to pick up.
  ForEachObject(design, [](Handle, DesignObject* o) {
    if (!BitTst(o->flags, kSnapMarkBit)) return;
    BitSet(o->flags, 0);
    BitClr(o->flags, kSnapMarkBit);
  });
  InvalidateDesignArea(design, before);
  InvalidateDesignArea(design, after);
}
