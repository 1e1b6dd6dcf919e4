#include "board/editing/selection/Dragging.h"

#include <cstring>

#include "board/database/connectivity/NetDrawing.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/editing/drawing/StatusTexts.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/selection/MoveSelection.h"
#include "board/editing/selection/Selection.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/state/Undo.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Events.h"
#include "platform/ui/Windows.h"

namespace {

// Saves the pen and the colours, draws in black on white, and puts them back.
class DragPenScope {
 public:
  DragPenScope() {
    GetPenState(&pen_);
    fore_ = GetForeColorPacked();
    back_ = GetBackColorPacked();
    ForeColorPacked(kPackedBlack);
    BackColorPacked(kPackedWhite);
  }
  ~DragPenScope() {
    SetPenState(&pen_);
    ForeColorPacked(fore_);
    BackColorPacked(back_);
  }

 private:
  PenState pen_;
  PackedColor fore_, back_;
};

void GrayXorPen() {
  Pattern gray;
  GetStandardPattern(2, &gray);
  PenNormal();
  PenPat(&gray);
  PenMode(patXor);
  PenSize(2, 2);
}

Rect Moved(Rect r, Point by) {
  OffsetRect(&r, by.h, by.v);
  return r;
}

Point Plus(Point p, Point by) { return Point{int16_t(p.v + by.v), int16_t(p.h + by.h)}; }

// Lets the window scroll towards the mouse while the frame animation waits.
void ScrollTowards(DesignRecord* design, Point mouse) {
  auto* window = static_cast<WindowRef>(design->window);
  if (!window || !IsValidWindow(window)) return;
  EditState(design)->frameAnimationHeld = 1;
  AutoScrollWindow(window, mouse);
  EditState(design)->frameAnimationHeld = 0;
  FocusDesignWindow();
}

void ShowHitPoint(DesignRecord* design, const DesignElement* element, Point offset) {
  if (element) ShowDesignCoordinates(design, Plus(element->point, offset));
}

// The element of the current object that the click hit, when there is one.
bool CurrentHitElement(DesignRecord* design, DesignElement* out) {
  DesignEditState* edit = EditState(design);
  if (!IsValidHandle(edit->currentObject) || edit->currentElement < 1) return false;
  const DesignObject* o = HandleAs<DesignObject>(edit->currentObject);
  if (!IsValidHandle(o->elements) || edit->currentElement > o->elementCount ||
      edit->currentElement * kElementSize > GetHandleSize(o->elements))
    return false;
  *out = HandleAs<DesignElement>(o->elements)[edit->currentElement - 1];
  return true;
}

// Both rectangles of a drag that moved are redrawn.
void InvalidateBoth(DesignRecord* design, const Rect& a, const Rect& b) {
  InvalidateDesignArea(design, a);
  InvalidateDesignArea(design, b);
}

// The outline a drag moves: a frame and, when the click hit an element of
// the current object, that element's box, drawn with the drag's pen.
struct DragOutline {
  Rect frame;
  bool haveHit = false;
  DesignElement hit{};
  void (*pen)(DesignRecord* design) = nullptr;

  void DrawFrame(DesignRecord* design, Point by) const {
    pen(design);
    const Rect r = Moved(frame, by);
    FrameRect(&r);
  }
  void DrawHit(DesignRecord* design, Point by) const {
    if (!haveHit) return;
    pen(design);
    const Rect r = Moved(hit.bounds, by);
    FrameRect(&r);
  }
};

void GrayDragPen(DesignRecord*) { GrayXorPen(); }

// Follows the mouse with the outline (its frame already drawn), showing the
// hit element's point; the box of the hit element goes at the end, the frame
// stays where it is for the caller.
bool FollowMouse(DesignRecord* design, SelectionContext* c, const DragOutline& outline, Point* offset) {
  const DesignElement* hit = outline.haveHit ? &outline.hit : nullptr;
  *offset = Point{0, 0};
  outline.DrawHit(design, *offset);
  ShowHitPoint(design, hit, *offset);
  const bool moved = TrackDragOutline(
      design, c->clickPoint,
      [&](Point by) {
        outline.DrawFrame(design, by);
        outline.DrawHit(design, by);
      },
      offset, [&](Point by) { ShowHitPoint(design, hit, by); });
  outline.DrawHit(design, *offset);
  return moved;
}

// The drag of a multiple selection by its frame.
void DragWholeSelection(DesignRecord* design, SelectionContext* c) {
  DesignEditState* edit = EditState(design);
  Rect& bounds = EditFields(design)->selectionBounds;
  DragOutline outline;
  outline.frame = bounds;
  outline.haveHit = c->hitInObject && CurrentHitElement(design, &outline.hit);
  outline.pen = SetDragPen;
  edit->selectionFrame = bounds;
  if (c->hitInObject) SetScrapSelection(design, true);
  Point offset{0, 0};
  bool moved;
  {
    DragPenScope scope;
    // The frame is shown already: it is the outline at the start, and the
    // frame of the selection where the drag ends.
    moved = FollowMouse(design, c, outline, &offset);
  }
  if (moved) {
    Rect second = kEmptyBounds;
    MoveSelectionByOffset(offset, &c->redrawRect, &second);
    OffsetRect(&bounds, offset.h, offset.v);
    InvalidateBoth(design, c->redrawRect, second);
  }
  edit->selectionFrameShown = 1;
}

// The drag of the one object hit, with a gray outline.
void DragOneObject(DesignRecord* design, SelectionContext* c) {
  DesignEditState* edit = EditState(design);
  Rect& bounds = EditFields(design)->selectionBounds;
  // A press already let go is a click, unless it was let go beyond the click
  // square: a quick flick of the hand that the program takes in only after
  // its release is the same drag as a slow one.
  if (!StillDown() && !PressLeftClickSquare()) return;
  DragOutline outline;
  outline.frame = bounds;
  outline.haveHit = CurrentHitElement(design, &outline.hit);
  outline.pen = GrayDragPen;
  Point offset{0, 0};
  bool moved;
  {
    DragPenScope scope;
    outline.DrawFrame(design, offset);
    edit->selectionFrameShown = 1;
    edit->framePhase = 1;
    Pattern gray;
    GetStandardPattern(2, &gray);
    std::memcpy(edit->framePattern, gray.pat, 8);
    moved = FollowMouse(design, c, outline, &offset);
    outline.DrawFrame(design, offset);
  }
  edit->selectionFrameShown = 0;
  edit->framePhase = 0;
  if (!moved) return;
  OffsetRect(&bounds, offset.h, offset.v);
  AddToBounds(&c->redrawRect, bounds);
  Rect second = kEmptyBounds;
  OffsetObjectElements(offset, edit->currentObject, design->textListHead, &c->redrawRect, &second);
  UndoParameters undo{};
  undo.point = offset;
  RecordUndo(kUndoMove, undo);
  MoveNetsWithSelection(offset, &c->redrawRect, &second);
  InvalidateBoth(design, c->redrawRect, second);
}

// The frame of the selection goes round all that is selected (after Shift
// changed it), when anything is.
void FrameWholeSelection(DesignRecord* design) {
  Rect all;
  SelectionBounds(kDesignWindowKind, &all);
  if (EmptyRect(&all)) return;
  EditFields(design)->selectionBounds = all;
  EditState(design)->bandBounds = all;
  EditState(design)->selectionFrameShown = 1;
  DrawSelectionFrame(design, false);
}

// The rubber band from the click point to the mouse (not snapped); false
// when the mouse did not move.
bool TrackRubberBand(DesignRecord* design, Point click, bool eraseAtEnd, Rect* band) {
  DragPenScope scope;
  DesignEditState* edit = EditState(design);
  // The band stays as the selection frame of phase 1.
  edit->framePhase = 1;
  std::memcpy(edit->framePattern, gFramePatterns[0], 8);
  DragWindow w{nullptr, [&](Point mouse) { ScrollTowards(design, mouse); }, nullptr};
  const bool drawn = TrackBandInWindow(
      w, click,
      [&](const Rect& r) {
        SetDragPen(design);
        FrameRect(&r);
      },
      band);
  if (drawn && eraseAtEnd) {
    SetDragPen(design);
    FrameRect(band);
  }
  return drawn;
}

}  // namespace

void SetDragPen(DesignRecord* design) { SetDragPenPattern(EditState(design)->framePattern); }

void SetDragPenPattern(const uint8_t* pattern) {
  ForeColorPacked(kPackedBlack);
  BackColorPacked(kPackedWhite);
  PenMode(patXor);
  PenSize(2, 2);
  Pattern pen;
  std::memcpy(pen.pat, pattern, 8);
  PenPat(&pen);
}

bool TrackDragOutline(DesignRecord* design, Point clickPoint, const std::function<void(Point offset)>& draw,
                      Point* offset, const std::function<void(Point offset)>& step) {
  DragPenScope scope;
  DragWindow w{[](Point* p) { SnapToGrid(p, false); }, [&](Point mouse) { ScrollTowards(design, mouse); },
               [] { MarkDesignChanged(); }};
  return TrackDragInWindow(w, clickPoint, draw, offset, step);
}

bool TrackDragInWindow(const DragWindow& window, Point clickPoint, const std::function<void(Point offset)>& draw,
                       Point* offset, const std::function<void(Point offset)>& step) {
  Point start = clickPoint;
  if (window.snap) window.snap(&start);
  Point last = start;
  // The point where the button went up is the last one of the drag. Until
  // the mouse leaves the click square the press is a click and follows
  // nothing, however a hand's drift falls across the grid; from then on
  // the travel counts from the press.
  for (bool down = true; down;) {
    down = StillDown();
    if (!PressLeftClickSquare()) continue;
    Point mouse;
    GetMouse(&mouse);
    if (window.snap) window.snap(&mouse);
    if (mouse.h == last.h && mouse.v == last.v) continue;
    draw(Point{int16_t(last.v - start.v), int16_t(last.h - start.h)});
    if (down && window.scroll) window.scroll(mouse);
    const Point now{int16_t(mouse.v - start.v), int16_t(mouse.h - start.h)};
    draw(now);
    if (step) step(now);
    last = mouse;
  }
  *offset = Point{int16_t(last.v - start.v), int16_t(last.h - start.h)};
  const bool moved = offset->h != 0 || offset->v != 0;
  // A drag brought back to where it began changed nothing.
  if (moved && window.changed) window.changed();
  return moved;
}

bool TrackBandInWindow(const DragWindow& window, Point click, const std::function<void(const Rect& band)>& frame,
                       Rect* band) {
  Point last = click;
  bool drawn = false;
  // The point where the button went up is the band's last corner. A band
  // let go inside the click square is a click on the board: a band as wide
  // as a hand's drift would take what lies beside the click.
  for (bool down = true; down;) {
    down = StillDown();
    if (!PressLeftClickSquare()) continue;
    Point mouse;
    GetMouse(&mouse);
    if (mouse.h == last.h && mouse.v == last.v) continue;
    if (drawn) frame(*band);
    if (down && window.scroll) window.scroll(mouse);
    Pt2Rect(click, mouse, band);
    frame(*band);
    drawn = true;
    last = mouse;
  }
  return drawn;
}

uint8_t DragSelection(DesignRecord* design, Point clickPoint) {
  if (!design) return 0;
  SetScrapSelection(design, false);
  FocusDesignWindow();
  SelectionContext c = NewSelectionContext(design, clickPoint);
  DesignEditState* edit = EditState(design);
  // 2. A click inside a multiple selection drags all of it; outside, it ends it.
  if (!c.shiftDown && edit->selectedCount > 1) {
    if (PtInRect(clickPoint, &EditFields(design)->selectionBounds)) {
      HitTestObjects(false, &c);
      DragWholeSelection(design, &c);
      return c.found;
    }
    EraseSelectionFrame(design);
    edit->framePhase = 0;
    edit->selectionFrameShown = 0;
    edit->selectedCount = 0;
    edit->selectedTextCount = 0;
    edit->selectionFrame = kEmptyBounds;
    c.found = 0;
    c.count = 0;
  }
  // 3. A click on an object, then on a text.
  if (c.shiftDown) EndSelectionFrame(design);
  HitTestObjects(true, &c);
  c.count = edit->selectedCount;
  if (HitOrDragText(design, clickPoint, false) == 1) return 1;
  const bool objectHit = IsValidHandle(edit->currentObject);
  if (!objectHit) {
    // 4. A rubber band.
    Rect band{};
    if (TrackRubberBand(design, clickPoint, c.shiftDown != 0, &band)) {
      edit->selectionFrameShown = 1;
      edit->framePhase = 1;
      EditFields(design)->selectionBounds = band;
      edit->bandBounds = band;
      c.redrawRect = band;
      SelectObjectsInBand(&c);
      EditFields(design)->selectionBounds = band;
      edit->bandBounds = band;
      if (c.shiftDown) FrameWholeSelection(design);
      if (edit->selectedCount < 2) {
        EndSelectionFrame(design);
        // A single item keeps bounds of its own, so that the commands on
        // the selection (rotation, alignment) find it.
        if (edit->selectedCount == 1 && !EmptyRect(&edit->selectionFrame))
          EditFields(design)->selectionBounds = OutsetRect(edit->selectionFrame, 11);
      }
      InvalidateDesignArea(design, OutsetRect(band, 2));
    }
    return c.found;
  }
  if (c.shiftDown) {
    // 5. Shift adds the object: the frame goes round the whole selection.
    FrameWholeSelection(design);
    return c.found;
  }
  // 6. One object: it is dragged.
  if (edit->selectedCount < 2) DragOneObject(design, &c);
  return c.found;
}
