/*
 * Runs the windows in which component and net symbols are drawn: it builds an editor record with
 * its window and two panes, turns window messages into changes of the record's element and text
 * lists, and saves or frees the result. The handlers find the record from the window and pass
 * clicks to the current tool, the tool column or the palette. Changes mostly end in an invalidated
 * area and appear at the next update, while drag feedback is drawn at once in XOR. Typing lives in
 * a text box outside the lists until EndSymbolTextEdit commits it, so a tool change or a close
 * settles it first.
 */
#include "schematic/editor/symbols/SymbolEditor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "kit/TextStyle.h"
#include "platform/core/Strings.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/HitImage.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/netsymbols/NetSymbols.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/records/SheetTextStyles.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/drawing/ElementDrawing.h"
#include "schematic/editor/drawing/SheetDrawing.h"
#include "schematic/editor/editing/CurrentLibrarySymbol.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/icons/IconEditor.h"
#include "schematic/editor/libraries/SymbolLibraryMenus.h"
#include "schematic/editor/pintexts/PinTexts.h"
#include "schematic/editor/symbols/SymbolClipboard.h"
#include "schematic/editor/symbols/SymbolTools.h"
#include "schematic/editor/tools/SheetTools.h"
#include "schematic/editor/windows/SheetWindows.h"

// The editor last created, reopened or activated, null when no symbol editor window is left.
// DisposeSymbolEditor chooses a successor, so the pointer does not stay on a freed record.
SymbolEditorRecord* gCurrentSymbol = nullptr;

namespace {

// Counted up before it is used, so the first untitled symbol is "New Symbol 1"; closing a window
// does not give its number back.
int32_t gNewSymbolCount = 0;
constexpr uint16_t kSymbolWindowStyle =
    kWindowCloseBox | kWindowGrowBox | kWindowZoomBox | kWindowHorizontalScrollBar | kWindowVerticalScrollBar;
constexpr Point kOpenedSymbolCorner = {36, 36};

// The tool column's entries: {top, left, bottom, right}.
struct ToolEntry {
  int16_t tool;
  Rect rect;
};
// Drawing and hit testing share this table. InRect leaves out the right and bottom edges, so the
// gaps between the boxes belong to no tool: in the top row h 22 is the pointer, h 23 nothing, h 24
// the text tool.
constexpr ToolEntry kToolEntries[] = {
    {kSymbolPointerTool, {0, 0, 19, 23}},    {kSymbolTextTool, {0, 24, 19, 47}},
    {kSymbolLineTool, {20, 0, 39, 23}},      {kSymbolArrowTool, {20, 24, 39, 47}},
    {kSymbolRectTool, {40, 0, 59, 23}},      {kSymbolOvalTool, {40, 24, 59, 47}},
    {kSymbolRoundRectTool, {60, 0, 79, 23}}, {kSymbolArcTool, {60, 24, 79, 47}},
    {kSymbolTriangleTool, {80, 0, 99, 23}},  {kSymbolPolygonTool, {80, 24, 99, 47}},
    {kSymbolPinTool, {100, 0, 119, 47}},
};
// The palette's entries 1 to 11.
constexpr Rect kPaletteEntries[] = {
    {0, 0, 31, 28},     {0, 29, 31, 57},  {0, 58, 31, 86},   {0, 87, 15, 115},   {16, 87, 31, 115},  {0, 116, 15, 144},
    {16, 116, 31, 144}, {0, 145, 8, 173}, {8, 145, 15, 173}, {15, 145, 22, 173}, {22, 145, 31, 173},
};

// Left and top belong to the rectangle, right and bottom do not. Palette entries 8 and 9 meet at v
// 8, and this rule gives that line to entry 9 alone.
bool InRect(Point p, const Rect& r) { return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom; }

// The list of open editors, built at the first call. A record enters it only once its window and
// both panes exist, and leaves it in DisposeSymbolEditor just before it is deleted; the vector
// itself frees no record.
std::vector<SymbolEditorRecord*>& Editors() {
  static std::vector<SymbolEditorRecord*> editors;
  return editors;
}

// Climbs from a pane to the window that holds it, so that a message sent to the tool column or the
// palette finds the same record as one sent to the drawing. Null gives null.
WindowRef RootWindow(WindowRef window) {
  while (window && GetWindowParent(window)) window = GetWindowParent(window);
  return window;
}

// Mouse positions and drawing refer to the current port and pane, so outside an update this has to
// come before GetMouse, XOR feedback or text measuring; otherwise they would work in whatever
// window was current last.
void FocusEditor(const SymbolEditorRecord* r) {
  SetPortWindowPort(r->window);
  SetWindowPane(r->window, kMainPane);
}

// Does nothing while the window is not there yet or is already gone, so callers need not check.
// The area is passed by value and grows only here: {10, 10, 20, 20} with a grow of 4 invalidates
// {6, 6, 24, 24}.
void InvalEditor(const SymbolEditorRecord* r, Rect area, int16_t grow) {
  if (!r->window || !IsValidWindow(r->window)) return;
  InsetRect(&area, int16_t(-grow), int16_t(-grow));
  InvalWindowRect(r->window, &area);
}
void InvalEditorAll(const SymbolEditorRecord* r) { InvalEditor(r, kDrawingArea, 0); }

int16_t SymbolToolCursor(int16_t tool) {
  return tool == kSymbolPointerTool ? kArrowCursor : tool == kSymbolTextTool ? kIBeamCursor : kCrossCursor;
}

void SnapSymbolPoint(const SymbolEditorRecord* r, Point* p) {
  if (r->gridLock) RoundPointToGrid(p, r->gridSize);
}

// Follows the mouse while the button is held; false when the window went away.
template <typename Step>
bool FollowSymbolMouse(SymbolEditorRecord* r, Step step) {
  for (bool down = true; down;) {
    // The button is read before the step but tested after it, so the step also sees the position
    // at the release and runs once even for a quick click.
    down = StillDown();
    if (!IsValidWindow(r->window)) return false;
    FocusEditor(r);
    Point p{};
    GetMouse(&p);
    // The drawing area's right and bottom are outside it, hence the minus one: a mouse dragged
    // past the edge yields the last position that InRect still accepts.
    p.h = std::clamp<int16_t>(p.h, kDrawingArea.left, int16_t(kDrawingArea.right - 1));
    p.v = std::clamp<int16_t>(p.v, kDrawingArea.top, int16_t(kDrawingArea.bottom - 1));
    step(p);
  }
  return true;
}

// Drawing the same shape twice in XOR restores the pixels, so callers use one call to show it and
// a second to remove it. The element must be unchanged between the two, or the first outline stays
// on the screen.
void XorElement(SheetElement* e) {
  PenNormal();
  DrawSheetElement(e, true, true);
  PenNormal();
}

void XorLine(Point a, Point b) {
  PenNormal();
  PenMode(patXor);
  MoveTo(a.h, a.v);
  LineTo(b.h, b.v);
  PenNormal();
}

// Takes out of the list (first, last) every item the test picks, handing it
// to dispose; the others keep their order.
template <typename T, typename Pick, typename Dispose>
void RemoveFromList(T** first, T** last, Pick pick, Dispose dispose) {
  // Survivors are linked again one by one, and both ends of the list are written back after the
  // walk; when every item goes, both become null. Until then the caller's first pointer may name a
  // freed item, so dispose must not walk the same list.
  T* kept = nullptr;
  T* tail = nullptr;
  for (T* item = *first; item;) {
    // Read before dispose, which frees the item, and before the item's link is cleared for its new
    // place.
    T* next = item->next;
    if (pick(item)) {
      dispose(item);
    } else {
      item->next = nullptr;
      if (tail)
        tail->next = item;
      else
        kept = item;
      tail = item;
    }
    item = next;
  }
  *first = kept;
  *last = tail;
}

// A pin's texts carry its number as their kind, with owner 0. The test above zero keeps a pin
// numbered 0 from claiming texts whose kind is not a pin number.
bool IsPinTextOf(const SheetText* t, int16_t pinNumber) {
  return t->stored.ownerId == 0 && t->stored.textKind == pinNumber && pinNumber > 0;
}

// Callers gather the texts first and remove them here in one pass, so no list is walked while it
// is being taken apart. A text entered twice in the vector is still freed once.
void DisposeSymbolTexts(SymbolEditorRecord* r, const std::vector<SheetText*>& doomed) {
  RemoveFromList(
      &r->symbol.firstText, &r->symbol.lastText,
      [&](SheetText* t) { return std::find(doomed.begin(), doomed.end(), t) != doomed.end(); }, DisposeSheetText);
}

// The shape tool's drag: the new element follows the mouse in XOR.
void TrackSymbolShape(SymbolEditorRecord* r, const WindowMessage* m) {
  Point start = m->where;
  SnapSymbolPoint(r, &start);
  // A scratch element for the feedback only, never linked into the symbol. It is freed after the
  // drag, and AddSymbolShape builds the lasting one from the same start and end.
  SheetElement* shape = NewSymbolShape(r->tool, r->lineWidth, r->fillNew, m->optionDown != 0);
  if (!shape) return;
  Point end = start;
  bool shown = false;
  FollowSymbolMouse(r, [&](Point p) {
    SnapSymbolPoint(r, &p);
    if (p.h == end.h && p.v == end.v && shown) return;
    // The old outline has to be taken away before ShapeFromDrag changes the geometry, as only an
    // identical drawing cancels it.
    if (shown) XorElement(shape);
    end = p;
    ShapeFromDrag(shape, r->tool, start, end);
    XorElement(shape);
    shown = true;
  });
  // The last outline is still on the screen and is removed by drawing it once more, before the
  // scratch element is freed.
  if (shown && IsValidWindow(r->window)) XorElement(shape);
  DisposeSheetElement(shape);
  if (SheetElement* e = AddSymbolShape(r, r->tool, start, end, m->optionDown != 0)) InvalEditor(r, e->head.bounds, 4);
}

// A pin of a row gets a visible number text, the lowest not in use.
void GiveRowPinNumberText(SymbolEditorRecord* r, SheetElement* pin) {
  // Made anew for each pin of the row because it copies the first element pointer by value: a
  // context made while the symbol was empty would go on holding null after the first pin was
  // added.
  PinTextContext context;
  DescribeSymbolTexts(r, &context);
  AddNextPinNumberText(context, pin);
}

// The pin tool: a single pin from the drag's start, or with the option
// modifier (grid above 5) a row of pins over the dragged rectangle.
void TrackPinTool(SymbolEditorRecord* r, const WindowMessage* m) {
  const bool row = m->optionDown && r->gridSize > 5;
  const bool lock = r->gridLock;
  // A row is laid on the grid even when the user has the lock off. The user's setting is put back
  // right after the drag, ahead of every return further down.
  if (row) r->gridLock = true;
  Point start = m->where;
  SnapSymbolPoint(r, &start);
  Point end = start;
  bool shown = false;
  auto feedback = [&] {
    if (row) {
      // Sorted so that a drag up or to the left still gives a proper rectangle: a start at v 50, h
      // 40 and an end at v 20, h 70 make top 20, left 40, bottom 50, right 70.
      Rect box{std::min(start.v, end.v), std::min(start.h, end.h), std::max(start.v, end.v), std::max(start.h, end.h)};
      PenNormal();
      PenMode(patXor);
      FrameRect(&box);
      PenNormal();
    } else {
      XorLine(start, end);
    }
  };
  FollowSymbolMouse(r, [&](Point p) {
    SnapSymbolPoint(r, &p);
    if (shown && p.h == end.h && p.v == end.v) return;
    if (shown) feedback();
    end = p;
    feedback();
    shown = true;
  });
  if (shown && IsValidWindow(r->window)) feedback();
  r->gridLock = lock;
  // A click, or a drag whose end snaps back to its start, makes no pin. The feedback is gone and
  // the grid lock restored by now.
  if (start.h == end.h && start.v == end.v) return;
  if (row) {
    if (AddSymbolPinRow(r, start, end, r->gridSize, GiveRowPinNumberText) > 0) InvalEditorAll(r);
    return;
  }
  SheetElement* pin = NewSymbolPin(r, start, end);
  if (!pin) {
    ReportSymbolPinsFull();
    return;
  }
  // The pin enters the list before the context is described, so that the context's first element
  // is right even when this is the symbol's first.
  AddSymbolPin(r, pin);
  InvalEditor(r, pin->head.bounds, 4);
  PinTextContext context;
  DescribeSymbolTexts(r, &context);
  if (!EditSymbolPinTexts(context, pin)) {
    // Cancel discards the new pin.
    SetSymbolElementSelected(pin, true);
    // Deleting by way of the selection also gives the pin's number back and removes texts already
    // made for it; freeing the element alone would leave both behind.
    DeleteSymbolSelection(r);
  }
}

// Reshaping by a handle: the element follows the mouse, the result is
// checked when the button comes up. The press (on or beside the handle) is
// snapped as every later point is, and only a point that differs from it
// reshapes, once the mouse has left the small square around the press
// (PressLeftClickSquare): a click, also one whose hand drifts across a
// snapping line, leaves the element as it was.
void TrackSymbolHandle(SymbolEditorRecord* r, int16_t slot, Point press) {
  SheetElement* e = r->singleElement;
  // Keeps the shape as it was at the press, and is handed to every step together with the point.
  // Without a single element, or without memory for the copy, nothing is tracked and the element
  // stays as it is.
  SheetElement* original = e ? CopySheetElement(e, nullptr, nullptr) : nullptr;
  if (!original) return;
  const Rect before = e->head.bounds;
  // While this is set, DrawSymbolContents leaves the element out, so an update in the middle of
  // the drag does not paint a solid copy beneath the XOR outline.
  r->building = e;
  Point last = press;
  SnapSymbolPoint(r, &last);
  bool moved = false;
  FollowSymbolMouse(r, [&](Point p) {
    if (!PressLeftClickSquare()) return;
    SnapSymbolPoint(r, &p);
    if (p.h == last.h && p.v == last.v) return;
    XorElement(e);
    DragSymbolHandle(e, original, slot, p);
    XorElement(e);
    last = p;
    moved = true;
  });
  r->building = nullptr;
  // The reshape itself starts from the shape the drag began with.
  DragSymbolHandle(e, original, kNoSymbolHandle, last);
  DisposeSheetElement(original);
  if (moved) ReshapeSymbolElement(r, slot, last);
  // The old place and the new one both need redrawing. The old bounds were copied before the drag
  // because the element's own bounds follow its shape.
  InvalEditor(r, before, 25);
  InvalEditor(r, e->head.bounds, 25);
}

// Takes only elements lying wholly inside, with touching edges allowed: for an area from h 10 to
// 50, an element from 10 to 50 counts and one from 10 to 51 does not. Toggling flips the elements
// inside and leaves those outside as they were. Texts are not selected this way.
void SelectSymbolItemsInRect(SymbolEditorRecord* r, Rect area, bool toggle) {
  for (SheetElement* e = r->symbol.firstElement; e; e = e->next) {
    const Rect& b = e->head.bounds;
    if (b.left < area.left || b.right > area.right || b.top < area.top || b.bottom > area.bottom) continue;
    const bool selected = toggle ? !IsSymbolElementSelected(e) : true;
    SetSymbolElementSelected(e, selected);
  }
  UpdateSymbolSingleSelection(r);
  InvalEditorAll(r);
}

// The element drawn under the point: each is drawn into the hit image
// around it, nearest first (within 0, then 1, then 2 pixels); the last drawn,
// on top, wins. An outline is hit on its line, a filled shape anywhere.
SheetElement* FindSymbolElementAt(SymbolEditorRecord* r, Point p) {
  // When the hit image cannot be set up the answer is null, which PointerClick treats as a press
  // on empty space.
  if (!BeginPixelHitTest(p)) return nullptr;
  SheetElement* hit = nullptr;
  for (int16_t tolerance = 0; tolerance <= 2 && !hit; ++tolerance)
    for (SheetElement* e = r->symbol.firstElement; e; e = e->next) {
      // Cleared for each element, so that a hit can only come from the one just drawn. The loop
      // does not stop at a hit, because a later element lies on top and has to win.
      ClearHitBitmap();
      DrawSheetElement(e, false, false);
      if (TestHitBitmap(tolerance)) hit = e;
    }
  EndPixelHitTest();
  return hit;
}

// The selection moves by the mouse's travel from the press, both snapped;
// a click moves nothing, also when the hand drifts across a snapping line
// without leaving the square around the press (PressLeftClickSquare).
void DragSymbolSelection(SymbolEditorRecord* r, Point start) {
  Point last = start;
  FollowSymbolMouse(r, [&](Point p) {
    if (PressLeftClickSquare()) last = p;
  });
  Point a = start, b = last;
  // Both ends are snapped before they are subtracted, which makes the travel a whole number of
  // grid steps: with a grid of 9, a press at h 20 and a release at h 31 snap to 18 and 27, a move
  // of 9 and not of 11.
  SnapSymbolPoint(r, &a);
  SnapSymbolPoint(r, &b);
  const int16_t dh = int16_t(b.h - a.h), dv = int16_t(b.v - a.v);
  if (!dh && !dv) return;
  // The elements move once, after the release; during the drag only the position is noted.
  InvalEditor(r, MoveSymbolSelection(r, dh, dv), 0);
}

// Dialog 1029 on the net symbol being edited; a change marks it modified.
void EditNetSymbolSettingsOf(SymbolEditorRecord* r) {
  bool show = r->showNetName;
  int16_t output = r->simulationOutput;
  if (!EditNetSymbolSettings(&show, &output) || show == r->showNetName) return;
  r->showNetName = show;
  MarkSymbolModified(r, false);
}

// The tests run from the most specific to the least: a handle of the single element, then an
// element under the point, then a double click on empty space, and last a selection rectangle.
// Each of the first three returns when it applies.
void PointerClick(SymbolEditorRecord* r, const WindowMessage* m) {
  const Point p = m->where;
  // Done ahead of all the tests because several of them return early, and every pointer click is
  // to set where the next paste lands.
  SetScrapOriginBySymbolClick(r, p);
  if (r->singleElement) {
    const int16_t slot = FindSymbolHandleAt(r, p);
    if (slot == 8 && m->kind == kDoubleClickMessage && r->singleElement->head.kind == kElementNode) {
      // A net symbol keeps no texts (its table entry holds elements only):
      // its pin's double click edits the symbol's settings instead.
      if (r->netSymbol) {
        EditNetSymbolSettingsOf(r);
        return;
      }
      PinTextContext context;
      DescribeSymbolTexts(r, &context);
      EditSymbolPinTexts(context, r->singleElement);
      return;
    }
    if (slot != kNoSymbolHandle) {
      TrackSymbolHandle(r, slot, p);
      return;
    }
  }
  // With the option modifier the press counts as one on empty space, so a selection rectangle can
  // begin on top of a filled shape.
  SheetElement* hit = m->optionDown ? nullptr : FindSymbolElementAt(r, p);
  if (hit) {
    const bool secondary = m->button == kSecondaryButton;
    // Shift takes a selected element out and adds an unselected one. Without shift, a press on an
    // unselected element replaces the selection, while one on a selected element keeps all of it,
    // so that several elements can be dragged together.
    if (m->shiftDown && IsSymbolElementSelected(hit)) {
      SetSymbolElementSelected(hit, false);
    } else {
      if (!m->shiftDown && !IsSymbolElementSelected(hit)) DeselectAllSymbolItems(r);
      SetSymbolElementSelected(hit, true);
      if (secondary)
        hit->head.elementFlags[0] |= kSymbolElementReshape;
      else
        hit->head.elementFlags[0] &= uint8_t(~kSymbolElementReshape);
    }
    // Comes after the selected and reshape flags are final, since it recounts the selection from
    // the flags and computes the handles.
    UpdateSymbolSingleSelection(r);
    InvalEditorAll(r);
    // An element that shift has just taken out of the selection does not start a drag.
    if (IsSymbolElementSelected(hit)) DragSymbolSelection(r, p);
    return;
  }
  if (m->kind == kDoubleClickMessage) {
    if (r->netSymbol) {
      EditNetSymbolSettingsOf(r);
      return;
    }
    // The symbol's item dialog: its name, class and attribute texts.
    PinTextContext context;
    DescribeSymbolTexts(r, &context);
    if (EditComponentTexts(context)) InvalEditorAll(r);
    return;
  }
  if (!m->shiftDown) DeselectAllSymbolItems(r);
  Rect area{};
  // A width or a height is enough, so a thin drag still selects. A mere click selects nothing;
  // without shift it has already cleared the selection above.
  if (DragGrayRect(p, &area) && (area.right > area.left || area.bottom > area.top))
    SelectSymbolItemsInRect(r, area, m->shiftDown != 0);
  InvalEditorAll(r);
}

void SymbolContentClick(SymbolEditorRecord* r, const WindowMessage* m) {
  if (r->magnifier) {
    // The click only drags the rectangle to zoom to; one too small, or
    // cancelled, leaves the magnifier armed.
    if (InRect(m->where, kDrawingArea)) ZoomSymbolWindow(r, &m->where, Rect{});
    return;
  }
  // A secondary click leaves any drawing tool and then acts as a pointer click, because the switch
  // below reads the tool after the change. The change also commits open typing and finishes a
  // polygon under construction.
  if (m->button == kSecondaryButton && r->tool != kSymbolPointerTool) SetSymbolEditorTool(r, kSymbolPointerTool);
  switch (r->tool) {
    case kSymbolPolygonTool: {
      Point p = m->where;
      if (!InRect(p, kDrawingArea)) return;
      SnapSymbolPoint(r, &p);
      r->rubberEnd = kNoHandle;  // the window is redrawn without it
      // True means that the polygon is complete; going back to the pointer then finishes it
      // through SetSymbolEditorTool.
      if (AddSymbolPolygonPoint(r, p)) SetSymbolEditorTool(r, kSymbolPointerTool);
      InvalEditorAll(r);
      return;
    }
    case kSymbolPinTool:
      TrackPinTool(r, m);
      return;
    case kSymbolPointerTool:
      PointerClick(r, m);
      return;
    case kSymbolTextTool:
      SymbolTextToolClick(r, m->where, m->shiftDown != 0);
      return;
    default:
      TrackSymbolShape(r, m);
      return;
  }
}

void DrawToolGlyph(int16_t tool, Rect box) {
  // The box is a copy, so the caller's rectangle stays whole for the highlight. A tool box 23 wide
  // and 19 high leaves 13 by 11 for the glyph.
  InsetRect(&box, 5, 4);
  const int16_t midV = int16_t((box.top + box.bottom) / 2);
  switch (tool) {
    case kSymbolPointerTool:
      MoveTo(box.left + 3, box.top), LineTo(box.left + 3, box.bottom), LineTo(box.left + 6, box.bottom - 3),
          LineTo(box.right, box.bottom - 3), LineTo(box.left + 3, box.top);
      break;
    case kSymbolTextTool:
      MoveTo(box.left + 2, box.top), LineTo(box.right - 2, box.top);
      MoveTo(int16_t((box.left + box.right) / 2), box.top), LineTo(int16_t((box.left + box.right) / 2), box.bottom);
      break;
    case kSymbolLineTool:
      MoveTo(box.left, box.bottom), LineTo(box.right, box.top);
      break;
    case kSymbolArrowTool:
      MoveTo(box.left, box.bottom), LineTo(box.right, box.top), LineTo(box.right - 5, box.top);
      MoveTo(box.right, box.top), LineTo(box.right, box.top + 5);
      break;
    case kSymbolRectTool:
      FrameRect(&box);
      break;
    case kSymbolOvalTool:
      FrameOval(&box);
      break;
    case kSymbolRoundRectTool:
      FrameRoundRect(&box, 6, 6);
      break;
    case kSymbolArcTool: {
      // An oval twice as wide and as high as the box, placed so that its top right quarter fills
      // the box: {0, 0, 10, 10} gives {0, -10, 20, 10}. FrameArc counts clockwise from the top, so
      // 0 to 90 is that quarter.
      Rect oval{box.top, int16_t(box.left - (box.right - box.left)), int16_t(box.bottom + (box.bottom - box.top)),
                box.right};
      FrameArc(&oval, 0, 90);
      break;
    }
    case kSymbolTriangleTool:
      MoveTo(box.left, box.top), LineTo(box.right, midV), LineTo(box.left, box.bottom), LineTo(box.left, box.top);
      break;
    case kSymbolPolygonTool:
      MoveTo(box.left, box.bottom), LineTo(box.left + 3, box.top), LineTo(box.right, box.top + 4),
          LineTo(box.right - 3, box.bottom), LineTo(box.left, box.bottom);
      break;
    case kSymbolPinTool:
      MoveTo(box.left + 4, midV), LineTo(box.right - 4, midV);
      MoveTo(box.left + 2, int16_t(midV - 2)), LineTo(box.left + 2, int16_t(midV + 2));
      break;
    default:
      break;
  }
}

void DrawSymbolToolStrip(SymbolEditorRecord* r) {
  for (const ToolEntry& entry : kToolEntries) {
    // A net symbol is not offered the pin tool. SymbolToolAt skips the same entry, and the two
    // must agree, or an empty place in the column would answer clicks.
    if (entry.tool == kSymbolPinTool && r->netSymbol) continue;
    Rect box = entry.rect;
    EraseRect(&box);
    PenNormal();
    FrameRect(&box);
    DrawToolGlyph(entry.tool, box);
    if (entry.tool == r->tool) {
      InsetRect(&box, 1, 1);
      InvertRect(&box);
    }
  }
}

// The current line width marked beside the palette's width entries (8 to
// 11): the 6-unit bands at their left and right erased, and two small
// triangles pointing inward at the height 7 x width - 3, their tips 4 units
// inside the left edge and 5 inside the right, their bases 3 units back and
// 3 units long each way.
void DrawLineWidthIndicator(SymbolEditorRecord* r) {
  const Rect top = kPaletteEntries[7], bottom = kPaletteEntries[10];
  Rect left{int16_t(top.top + 1), int16_t(top.left + 1), int16_t(bottom.bottom - 1), int16_t(top.left + 6)};
  Rect right{int16_t(top.top + 1), int16_t(top.right - 6), int16_t(bottom.bottom - 1), int16_t(top.right - 1)};
  EraseRect(&left);
  EraseRect(&right);
  // Keeps the mark beside one of the four entries even when the width lies outside 1 to 4.
  const int16_t width = std::clamp<int16_t>(SymbolIndicatedLineWidth(r), 1, 4);
  // Widths 1 to 4 give v 4, 11, 18 and 25, each within its own entry, as these span 0 to 8, 8 to
  // 15, 15 to 22 and 22 to 31.
  const int16_t v = int16_t(top.top + 7 * width - 3);
  PenNormal();
  for (int16_t back = 0; back <= 3; ++back) {
    const int16_t lh = int16_t(top.left + 4 - back), rh = int16_t(top.right - 5 + back);
    MoveTo(lh, int16_t(v - back)), LineTo(lh, int16_t(v + back));
    MoveTo(rh, int16_t(v - back)), LineTo(rh, int16_t(v + back));
  }
}

void DrawSymbolPalette(SymbolEditorRecord* r) {
  PenNormal();
  for (int16_t i = 0; i < 11; ++i) {
    Rect box = kPaletteEntries[i];
    EraseRect(&box);
    FrameRect(&box);
    Rect inner = box;
    InsetRect(&inner, 6, 6);
    switch (i + 1) {
      case 1:  // grid dots
        for (int16_t v = inner.top; v < inner.bottom; v += 5)
          for (int16_t h = inner.left; h < inner.right; h += 5) MoveTo(h, v), LineTo(h, v);
        break;
      case 2:
        FrameOval(&inner);
        break;
      case 3:
        if (r->fillNew)
          PaintRect(&inner);
        else
          FrameRect(&inner);
        break;
      default:
        if (i + 1 >= 8) {
          // Entries 8 to 11 stand for widths 1 to 4 and show a bar of that thickness. Entry 11
          // spans v 22 to 31, so its middle is 26 and its bar runs from 24 to 28.
          const int16_t w = int16_t(i + 1 - 7);
          const int16_t mid = int16_t((box.top + box.bottom) / 2);
          Rect bar{int16_t(mid - w / 2), int16_t(box.left + 6), int16_t(mid - w / 2 + w), int16_t(box.right - 6)};
          PaintRect(&bar);
        } else {
          MoveTo(inner.left, inner.bottom), LineTo(inner.right, inner.top);
        }
        break;
    }
    // Only the grid lock and the armed magnifier appear inverted; the fill entry shows its state
    // by a painted or a framed rectangle.
    const bool hilite = (i + 1 == 1 && r->gridLock) || (i + 1 == 2 && r->magnifier);
    if (hilite) {
      InsetRect(&box, 1, 1);
      InvertRect(&box);
    }
  }
  // Has to follow the loop, which erases the very boxes the marks lie in.
  DrawLineWidthIndicator(r);
}

void PaletteClick(SymbolEditorRecord* r, int16_t entry, bool doubleClick) {
  switch (entry) {
    case 1:
      ToggleSymbolGridLock(r);
      break;
    case 2:
      if (doubleClick && r->undoCopy.kind == kSymbolUndoView) {
        // Back to the view the magnifier's last zoom left.
        const Rect saved = r->undoCopy.viewVisible;
        // ZoomSymbolWindow stores the view it leaves in undoCopy, so the next double click returns
        // to this one and the two views alternate.
        ZoomSymbolWindow(r, nullptr, saved);
        // A successful zoom has already disarmed the magnifier; this covers a zoom that fails,
        // after the first click of the pair armed it.
        EndSymbolMagnifier(r);
      } else if (r->magnifier) {
        EndSymbolMagnifier(r);
      } else {
        r->magnifier = true;
        SetCursorByID(kMagnifierCursor);
      }
      break;
    case 3: {
      // The opposite of the single element's fill, or of the fill of new shapes.
      bool fill = false;
      // With a single element its own fill is reversed and the setting for new shapes stays.
      // Otherwise the setting is reversed, and whatever is selected takes the new value.
      if (r->singleElement) {
        fill = !(r->singleElement->head.elementFlags[0] & kElementFilled);
      } else {
        r->fillNew = !r->fillNew;
        fill = r->fillNew;
      }
      InvalEditor(r, SetSymbolSelectionAttributes(r, kSymbolSetFill, 0, 0, fill), 0);
      break;
    }
    case 8:
    case 9:
    case 10:
    case 11: {
      const int16_t width = int16_t(entry - 7);
      // Changing the width of one selected shape leaves the width for new shapes alone; with none
      // or several selected, the new width applies to both.
      if (!r->singleElement) r->lineWidth = width;
      InvalEditor(r, SetSymbolSelectionAttributes(r, kSymbolSetPen, width, 0, false), 0);
      break;
    }
    case 4:
    case 5:
    case 6:
    case 7: {
      // Indexed by the entry less 4: entry 4 sends -90, entry 5 sends 1, entry 6 sends 90 and
      // entry 7 sends 2.
      static constexpr int16_t kCodes[] = {-90, 1, 90, 2};
      Rect changed{};
      // Brings the two counts up to date, as the test below relies on them to skip an empty
      // selection.
      UpdateSymbolSingleSelection(r);
      if (r->selectedElements + r->selectedTexts > 0 &&
          RotateFlipSymbolSelection(r, nullptr, kCodes[entry - 4], &changed))
        InvalEditor(r, changed, 0);
      break;
    }
    default:
      break;
  }
  if (r->palettePane) {
    Rect all{0, 0, kSymbolPaletteHeight, 400};
    InvalWindowRect(r->palettePane, &all);
  }
}

}  // namespace

// Changes only how later points are snapped; elements already drawn off the grid stay where they
// are.
void ToggleSymbolGridLock(SymbolEditorRecord* r) {
  r->gridLock = !r->gridLock;
  if (r->palettePane && IsValidWindow(r->palettePane)) {
    Rect entry = kPaletteEntries[0];
    InvalWindowRect(r->palettePane, &entry);
  }
}

void SetSymbolRulers(SymbolEditorRecord* r, bool show) {
  r->showRulers = show;
  SetWindowRulers(r->window, show);
}

namespace {

void InvalStrips(SymbolEditorRecord* r) {
  // One rectangle serves both panes, being larger than the tool boxes, which end at v 119, and the
  // palette entries, which end at h 173.
  Rect all{0, 0, 200, 400};
  if (r->toolPane && IsValidWindow(r->toolPane)) InvalWindowRect(r->toolPane, &all);
  if (r->palettePane && IsValidWindow(r->palettePane)) InvalWindowRect(r->palettePane, &all);
}

// The polygon's last point, where its rubber band starts.
Point LastPolygonPoint(const SheetElement* poly) {
  // The data hold the points as pairs of words, v before h: 6 words are 3 points, and the last one
  // is in words 4 and 5. At least one point is required, since with none the index would be
  // negative.
  const int16_t* d = SheetElementData(poly);
  const int32_t n = poly->head.dataWords / 2;
  return Point{d[2 * (n - 1)], d[2 * (n - 1) + 1]};
}

// The rubber band from the polygon's last point follows the snapped mouse
// inside the visible area (drawn in XOR: drawing it again takes it away).
void UpdatePolygonRubberBand(SymbolEditorRecord* r) {
  if (!r->window || FrontWindow() != r->window) return;
  FocusEditor(r);
  Point p{};
  GetMouse(&p);
  Rect visible{};
  GetWindowVisibleRect(r->window, &visible);
  // Tested before snapping, which could carry a point near the edge across it.
  const bool inside = InRect(p, visible);
  SnapSymbolPoint(r, &p);
  const Point last = LastPolygonPoint(r->building);
  const Point end = inside ? p : kNoHandle;
  if (end.h == r->rubberEnd.h && end.v == r->rubberEnd.v) return;
  // An end of kNoHandle means that no band is on the screen. Otherwise the old band is removed by
  // drawing it again from the same last point, so whoever adds a point has to reset the end first,
  // as SymbolContentClick does.
  if (r->rubberEnd.h != kNoHandle.h) XorLine(last, r->rubberEnd);
  if (inside) XorLine(last, end);
  r->rubberEnd = end;
}

// A pane of the window: its drawing on update, its clicks.
uint8_t PaneMessage(WindowRef pane, const WindowMessage* m, void (*draw)(SymbolEditorRecord*),
                    void (*click)(SymbolEditorRecord*, const WindowMessage*)) {
  SymbolEditorRecord* r = SymbolEditorOfWindow(pane);
  if (!r) return 0;
  if (m->kind == kUpdateMessage) {
    draw(r);
    return 1;
  }
  if (m->kind == kMouseDownMessage || m->kind == kDoubleClickMessage) {
    click(r, m);
    return 1;
  }
  return 0;
}

}  // namespace

// ---- Creation ---------------------------------------------------------------------------------

const std::vector<SymbolEditorRecord*>& OpenSymbolEditors() { return Editors(); }

SymbolEditorRecord* SymbolEditorOfWindow(WindowRef window) {
  window = RootWindow(window);
  // The reference value is a SymbolEditorRecord only in windows of this kind, so the kind is
  // checked before the cast. Any pane of the window may be passed, and null gives null.
  if (!window || !IsValidWindow(window) || GetWindowKind(window) != kSymbolEditorWindowKind) return nullptr;
  return static_cast<SymbolEditorRecord*>(GetWRefCon(window));
}

SymbolEditorRecord* NewSymbolEditor(const std::string& name) {
  auto* r = new (std::nothrow) SymbolEditorRecord;
  if (!r) return nullptr;
  std::string title = name;
  if (title.empty()) title = "New Symbol " + std::to_string(++gNewSymbolCount);
  // The cut has to precede both copies below, which take the title's length unchecked: one goes to
  // the record's plain name, the other behind the length byte of the symbol's name.
  title.resize(std::min<size_t>(title.size(), kMaxSymbolNameLength));
  std::memcpy(r->name, title.data(), title.size());
  r->symbol.name[0] = uint8_t(title.size());
  std::memcpy(r->symbol.name + 1, title.data(), title.size());
  r->gridSize = gDefaultGrid > 0 ? gDefaultGrid : 9;
  r->symbol.namePool = NewStringPool(gApplicationZone, 256);
  r->symbol.textStyles = NewTextStyleList(gApplicationZone);
  r->symbol.defaultStyle = NewTextStyle(gApplicationZone, DefaultTextStyle());
  // One part missing gives up the whole editor. The record is neither in the list nor tied to a
  // window yet, so the symbol and the record are all there is to free.
  if (!r->symbol.namePool || !r->symbol.textStyles || !r->symbol.defaultStyle) {
    DisposeLibrarySymbol(&r->symbol);
    delete r;
    return nullptr;
  }
  // An entry's ordinal means something only together with the library it belongs to; the stamp is
  // compared with the open library's whenever an editor is matched to an entry.
  if (gOpenSymbolLibrary.open) r->libraryStamp = gOpenSymbolLibrary.header.creationTime;
  ClearSymbolHandles(r);
  Rect frame{50, 50, 300, 300};
  WindowRef window = NewDocumentWindow(&frame, title, false, kSymbolEditorWindowKind, kSymbolWindowStyle,
                                       SymbolEditorHandler, r, WindowKindIconId(kSymbolEditorWindowKind));
  if (!window) {
    DisposeLibrarySymbol(&r->symbol);
    delete r;
    return nullptr;
  }
  SetWindowMinimumSize(window, kSheetWindowMinWidth, kSheetWindowMinHeight);
  SetWindowDrawingInset(window, kSymbolToolColumnWidth + 2, kSymbolPaletteHeight + 2);
  SetWindowExtent(window, &kDrawingArea);
  const Rect toolRect{1, 1, 32001, kSymbolToolColumnWidth + 1};
  const Rect paletteRect{1, kSymbolToolColumnWidth + 2, kSymbolPaletteHeight + 1, 32001};
  r->toolPane = NewChildWindow(window, &toolRect, kSymbolToolPaneKind, SymbolToolStripHandler, r);
  r->palettePane = NewChildWindow(window, &paletteRect, kSymbolPalettePaneKind, SymbolPaletteHandler, r);
  if (!r->toolPane || !r->palettePane) {
    DisposeWindow(window);
    DisposeLibrarySymbol(&r->symbol);
    delete r;
    return nullptr;
  }
  // The window has carried the record since its creation, so a message may reach the handlers
  // while this field is still null. InvalEditor allows for that.
  r->window = window;
  Editors().push_back(r);
  gCurrentSymbol = r;
  ShowWindow(window);
  SelectWindow(window);
  return r;
}

SymbolEditorRecord* EditCurrentLibrarySymbol() {
  const SymbolLibrary& lib = gOpenSymbolLibrary;
  const int16_t ordinal = lib.currentOrdinal;
  // Ordinals count from 1, so the last valid one equals the number of entries, and 0 or less means
  // that no symbol is current.
  if (!lib.open || ordinal < 1 || size_t(ordinal) > lib.entries.size()) return nullptr;
  // An entry that is already open comes to the front instead of getting a second editor, whose
  // save would overwrite the first one's. The stamp keeps an entry of another library with the
  // same ordinal from matching.
  for (SymbolEditorRecord* r : Editors())
    if (r->libraryEntry == ordinal && r->libraryStamp == lib.header.creationTime && !r->netSymbol) {
      SelectWindow(r->window);
      gCurrentSymbol = r;
      return r;
    }
  LibrarySymbolRecord symbol{};
  if (ReadLibrarySymbol(lib, ordinal, &symbol) != noErr) {
    DisposeLibrarySymbol(&symbol);
    return nullptr;
  }
  const std::string name(reinterpret_cast<const char*>(symbol.name + 1),
                         std::min<size_t>(symbol.name[0], kMaxSymbolNameLength));
  SymbolEditorRecord* r = NewSymbolEditor(name);
  if (!r) {
    DisposeLibrarySymbol(&symbol);
    return nullptr;
  }
  // From here on the record stands for a stored entry: without the flag, a plain save does not ask
  // for a name.
  r->flags &= uint16_t(~kSymbolNeverSaved);
  r->libraryEntry = ordinal;
  r->libraryStamp = lib.header.creationTime;
  r->gridSize = symbol.grid > 0 ? symbol.grid : 9;
  r->symbolClass = int32_t(symbol.classId);
  // The drawing, its visible texts included, starts near (36, 36), moved by
  // a whole number of grid steps: a text standing left of or above the
  // shapes stays on the drawing area.
  ComputeSymbolBounds(&symbol);
  Rect drawing = symbol.elementBounds;
  for (const SheetText* t = symbol.firstText; t; t = t->next)
    if (!(TextFlagsWord(t) & kTextFlagHidden)) {
      if (EmptyRect(&drawing))
        drawing = t->stored.bounds;
      else
        UnionRect(&drawing, &t->stored.bounds, &drawing);
    }
  // A drawing whose top is 126 and left 54 gets an offset of v -90 and h -18; with a grid of 9
  // these are whole steps, and it lands exactly on (36, 36). Other offsets are rounded, so the
  // corner lands near it.
  Point offset{int16_t(kOpenedSymbolCorner.v - drawing.top), int16_t(kOpenedSymbolCorner.h - drawing.left)};
  RoundPointToGrid(&offset, r->gridSize);
  for (SheetElement* e = symbol.firstElement; e; e = e->next) OffsetSheetElement(e, offset);
  for (SheetText* t = symbol.firstText; t; t = t->next) OffsetRect(&t->stored.bounds, offset.h, offset.v);
  std::memcpy(symbol.name, r->symbol.name, sizeof symbol.name);
  // Frees the empty pool and style lists that NewSymbolEditor made, as the assignment below would
  // overwrite the only pointers to them. The local symbol must not be disposed after that.
  DisposeLibrarySymbol(&r->symbol);
  r->symbol = symbol;  // the editor owns the symbol's lists now
  // The first byte is the low one: 0x34 and 0x12 make 0x1234. SaveSymbol splits the value in the
  // same order.
  r->symbolFlags = uint16_t(symbol.componentFlags[0] | symbol.componentFlags[1] << 8);
  // Rebuilds the map of used numbers from the pins just loaded; until then it describes the empty
  // symbol, and a new pin could get a number already taken.
  CollectSymbolPinNumbers(r);
  InvalEditorAll(r);
  return r;
}

// ---- Selection --------------------------------------------------------------------------------

void SetSymbolEditorTool(SymbolEditorRecord* r, int16_t tool) {
  r->magnifier = false;
  if (tool == kSymbolTextTool && r->netSymbol) {
    // A net symbol's text is its icon: the icon editor, then the pointer again.
    Handle image = GetNetSymbolImage(r->netSymbol);
    // Only the first icon edit since the copy was last cleared needs one, so later edits do not
    // replace the image that DisposeSymbolEditor may have to put back.
    Handle before = image && !r->iconBeforeEdit ? NewHandle(GetHandleSize(image)) : 0;
    if (before) std::memcpy(HandleData(before), HandleData(image), size_t(GetHandleSize(image)));
    if (EditNetSymbolIcon(r->netSymbol)) {
      MarkSymbolModified(r, false);
      // An accepted edit hands the copy to the record and leaves 0 behind, so the disposal below
      // frees it only when it was not kept.
      if (!r->iconBeforeEdit) std::swap(r->iconBeforeEdit, before);
    }
    if (before) DisposeHandle(before);
    tool = kSymbolPointerTool;
  }
  // Must run while the tool is still the polygon's, as that is the sign of a polygon under
  // construction.
  if (r->tool == kSymbolPolygonTool && tool != kSymbolPolygonTool) FinishSymbolPolygon(r, tool == kSymbolPointerTool);
  // Commits what was typed, so neither choosing another tool nor pressing Escape, which also comes
  // through here, loses text.
  EndSymbolTextEdit(r);
  r->rubberEnd = kNoHandle;
  DeselectAllSymbolItems(r);
  r->tool = tool;
  if (r->window && IsValidWindow(r->window)) {
    SetCursorByID(SymbolToolCursor(tool));
    InvalStrips(r);
    InvalEditorAll(r);
  }
}

namespace {

// The view the window shows now: what Undo of a view change goes back to.
struct SymbolView {
  int16_t scale = 100;
  Rect visible{};
};
SymbolView CurrentSymbolView(const SymbolEditorRecord* r) {
  SymbolView view;
  int16_t scaleV = 100;
  // Only the horizontal scale is kept; SetSymbolViewScale sets both directions alike.
  GetWindowScale(r->window, &view.scale, &scaleV);
  GetWindowVisibleRect(r->window, &view.visible);
  return view;
}
// The window now shows the scale: the view it left becomes the view change
// that Undo takes back (whatever was to undo before is dropped).
void NoteSymbolViewChange(SymbolEditorRecord* r, const SymbolView& before, int16_t scale) {
  r->scale = scale;
  // The old undo is dropped before the new fields are filled in, as dropping it afterwards would
  // clear them.
  DropSymbolUndo(r);
  r->undo.kind = kSymbolUndoView;
  r->undo.viewScale = before.scale;
  r->undo.viewVisible = before.visible;
  InvalEditorAll(r);
}

}  // namespace

bool ZoomSymbolWindow(SymbolEditorRecord* r, const Point* mouse, Rect rect) {
  if (!r->window || !IsValidWindow(r->window)) return false;
  FocusEditor(r);
  // Taken before the zoom changes the window, since afterwards the old view could no longer be
  // read.
  const SymbolView before = CurrentSymbolView(r);
  int16_t scale = 0;
  // With a mouse point the user drags out the rectangle; with null the given rectangle is used. On
  // failure the view, the undo and an armed magnifier stay as they were.
  if (!ZoomWindowToRect(r->window, mouse, rect, &scale)) return false;
  NoteSymbolViewChange(r, before, scale);
  // A second copy for the palette's double click, which still finds this view after a later edit
  // has replaced the undo.
  r->undoCopy = r->undo;
  EndSymbolMagnifier(r);
  return true;
}

void SetSymbolViewScale(SymbolEditorRecord* r, int16_t scale) {
  if (!r->window || !IsValidWindow(r->window)) return;
  const SymbolView before = CurrentSymbolView(r);
  SetWindowScale(r->window, scale, scale);
  NoteSymbolViewChange(r, before, scale);
}

void SetSymbolEditorCursor(const SymbolEditorRecord* r) {
  SetCursorByID(r->magnifier ? int16_t(kMagnifierCursor) : SymbolToolCursor(r->tool));
}

void EndSymbolMagnifier(SymbolEditorRecord* r) {
  if (!r->magnifier) return;
  r->magnifier = false;
  if (!r->window || !IsValidWindow(r->window)) return;
  SetCursorByID(SymbolToolCursor(r->tool));
  InvalStrips(r);
}

// Clears the flags together with the counts, pointers and handles derived from them, so no recount
// is needed afterwards. It invalidates nothing, which is left to the caller.
void DeselectAllSymbolItems(SymbolEditorRecord* r) {
  for (SheetElement* e = r->symbol.firstElement; e; e = e->next) SetSymbolElementSelected(e, false);
  for (SheetText* t = r->symbol.firstText; t; t = t->next)
    SetTextFlagsWord(t, uint16_t(TextFlagsWord(t) & ~kTextFlagSelected));
  r->selectedElements = r->selectedTexts = 0;
  r->singleElement = nullptr;
  r->singleText = nullptr;
  ClearSymbolHandles(r);
}

void UpdateSymbolSingleSelection(SymbolEditorRecord* r) {
  r->selectedElements = r->selectedTexts = 0;
  SheetElement* one = nullptr;
  SheetText* text = nullptr;
  for (SheetElement* e = r->symbol.firstElement; e; e = e->next)
    if (IsSymbolElementSelected(e)) ++r->selectedElements, one = e;
  for (SheetText* t = r->symbol.firstText; t; t = t->next)
    if (TextFlagsWord(t) & kTextFlagSelected) ++r->selectedTexts, text = t;
  // The two rules differ: a single element requires that no text is selected, while a single text
  // may have selected elements beside it. One element and one text selected give a null element
  // and that text.
  r->singleElement = r->selectedElements == 1 && r->selectedTexts == 0 ? one : nullptr;
  r->singleText = r->selectedTexts == 1 ? text : nullptr;
  ComputeSymbolHandles(r);
  // The palette marks the single element's line width.
  if (r->window && IsValidWindow(r->window)) InvalStrips(r);
}

void DeleteSymbolSelection(SymbolEditorRecord* r) {
  std::vector<SheetText*> doomedTexts;
  for (SheetText* t = r->symbol.firstText; t; t = t->next)
    if (TextFlagsWord(t) & kTextFlagSelected) doomedTexts.push_back(t);
  bool any = !doomedTexts.empty();
  RemoveFromList(&r->symbol.firstElement, &r->symbol.lastElement, IsSymbolElementSelected, [&](SheetElement* e) {
    if (e->head.kind == kElementNode) {
      const int16_t n = SheetElementData(e)[kNodePinNumber];
      // The number becomes free for the next pin, so its texts have to go as well, selected or
      // not, or they would attach themselves to that pin.
      ReleaseSymbolPinNumber(r->usedPinNumbers, n);
      for (SheetText* t = r->symbol.firstText; t; t = t->next)
        if (IsPinTextOf(t, n) && std::find(doomedTexts.begin(), doomedTexts.end(), t) == doomedTexts.end())
          doomedTexts.push_back(t);
    }
    // The undo may refer to the element that is about to be freed.
    if (r->undo.element == e) DropSymbolUndo(r);
    DisposeSheetElement(e);
    any = true;
  });
  DisposeSymbolTexts(r, doomedTexts);
  r->singleElement = nullptr;
  r->singleText = nullptr;
  r->selectedElements = r->selectedTexts = 0;
  ClearSymbolHandles(r);
  // Delete with nothing selected leaves the symbol unmodified and keeps its undo.
  if (any) {
    MarkSymbolModified(r, true);
    InvalEditorAll(r);
  }
}

void RefreshSymbolEditor(SymbolEditorRecord* r) {
  if (r->tool != kSymbolPointerTool) SetSymbolEditorTool(r, kSymbolPointerTool);
  // The selected flag serves below as the mark of elements to remove, so the user's selection has
  // to be cleared first, or it would be deleted with them.
  DeselectAllSymbolItems(r);
  std::vector<Point> pinEnds;
  for (SheetElement* e = r->symbol.firstElement; e; e = e->next) {
    GetSheetElementBounds(e);
    const Rect& b = e->head.bounds;
    bool doomed = b.right <= b.left || b.bottom <= b.top;
    if (e->head.kind == kElementNode) {
      const Point end = e->head.points[0];
      // Of several pins with the same first point only the earliest in the list stays. A pin with
      // empty bounds is not entered, so it does not crowd out a proper one at that point.
      for (Point p : pinEnds) doomed |= p.h == end.h && p.v == end.v;
      if (!doomed) pinEnds.push_back(end);
    }
    SetSymbolElementSelected(e, doomed);
  }
  // Pin texts whose pin is gone become free texts.
  CollectSymbolPinNumbers(r);
  for (SheetElement* e = r->symbol.firstElement; e; e = e->next)
    if (IsSymbolElementSelected(e) && e->head.kind == kElementNode) {
      // A pin about to go keeps its texts only when another pin holds its number.
      const int16_t n = SheetElementData(e)[kNodePinNumber];
      bool other = false;
      for (SheetElement* o = r->symbol.firstElement; o; o = o->next)
        other |= o != e && o->head.kind == kElementNode && !IsSymbolElementSelected(o) &&
                 SheetElementData(o)[kNodePinNumber] == n;
      if (!other) ReleaseSymbolPinNumber(r->usedPinNumbers, n);
    }
  for (SheetText* t = r->symbol.firstText; t; t = t->next) {
    const int16_t owner = t->stored.textKind;
    if (t->stored.ownerId != 0 || owner < 1) continue;
    // One bit for each number, starting with the top bit of byte 0: number 10 is bit 0x40 of byte
    // 1. The range is tested first, so a larger number does not index past the map.
    const bool held =
        owner <= kMaxSymbolPinNumber && (r->usedPinNumbers[(owner - 1) / 8] & uint8_t(0x80 >> ((owner - 1) % 8)));
    if (held) continue;
    MakeFreeSymbolText(t);
    SetTextFlagsWord(t, uint16_t(TextFlagsWord(t) & ~(kTextFlagHidden | kTextFlagSelected)));
  }
  // Only the doomed elements are selected now; their texts go with the pins.
  RemoveFromList(&r->symbol.firstElement, &r->symbol.lastElement, IsSymbolElementSelected, DisposeSheetElement);
  for (SheetElement* e = r->symbol.firstElement; e; e = e->next)
    e->head.elementFlags[0] &= uint8_t(~(kSymbolElementReshape | kSymbolElementMoved));
  // The undo could refer to elements that were just freed.
  DropSymbolUndo(r);
  if (r->symbol.textStyles) PurgeUnusedTextStyles(r->symbol.textStyles, r->symbol.firstText);
  InvalEditorAll(r);
}

// ---- Saving and closing -----------------------------------------------------------------------

namespace {

// The name of a save as, asked with the symbol's own.
bool AskSaveSymbolName(uint8_t name[18]) {
  SymbolNameRequest request;
  // The name has a length byte in front. It is offered as the proposal and overwritten only when
  // the dialog is confirmed, so Cancel leaves it unchanged.
  request.name = PStrToString(name);
  request.message = kSaveSymbolAsPrompt;
  if (!AskSymbolName(request)) return false;
  StringToPStr(request.name.substr(0, kMaxSymbolNameLength), name);
  return true;
}

// Saves under newName, or under a name asked for (saveAs, or a symbol never
// saved), or its own.
bool SaveSymbol(SymbolEditorRecord* r, const unsigned char* newName, bool saveAs) {
  // Changes the symbol itself, so its removals remain even when the save then fails or its name
  // dialog is cancelled.
  RefreshSymbolEditor(r);
  // While the editor is open, dialogs change the class and flags in the record through the text
  // context; here they go back into the symbol that is written.
  r->symbol.classId = uint32_t(r->symbolClass);
  r->symbol.componentFlags[0] = uint8_t(r->symbolFlags);
  r->symbol.componentFlags[1] = uint8_t(r->symbolFlags >> 8);
  SymbolSaveState state;
  state.libraryStamp = r->libraryStamp;
  state.entryOrdinal = r->libraryEntry;
  state.modified = (r->flags & kSymbolModified) != 0;
  state.storedOrigin = r->origin;
  state.saveAs = !newName && (saveAs || (r->flags & kSymbolNeverSaved));
  state.askName = AskSaveSymbolName;
  // On failure the entry, the stamp and the modified flag keep their values, so closing the window
  // asks about saving again.
  if (SaveLibrarySymbol(&r->symbol, &state, newName) != noErr) return false;
  r->libraryEntry = state.entryOrdinal;
  r->libraryStamp = state.libraryStamp;
  r->flags &= uint16_t(~(kSymbolModified | kSymbolNeverSaved));
  r->symbolFlags = uint16_t(r->symbol.componentFlags[0] | r->symbol.componentFlags[1] << 8);
  const size_t length = std::min<size_t>(r->symbol.name[0], kMaxSymbolNameLength);
  // Cleared first, so that a shorter name does not end in the tail of a longer one.
  std::memset(r->name, 0, sizeof r->name);
  std::memcpy(r->name, r->symbol.name + 1, length);
  if (r->window && IsValidWindow(r->window)) SetWTitle(r->window, r->name);
  // The pins were numbered anew by the save.
  CollectSymbolPinNumbers(r);
  BuildLibrarySymbolMenu();
  SelectLibrarySymbol(state.entryOrdinal);
  return true;
}

}  // namespace

bool SaveSymbolEditor(SymbolEditorRecord* r, const unsigned char* newName) { return SaveSymbol(r, newName, false); }

bool SaveSymbolEditorAs(SymbolEditorRecord* r) { return SaveSymbol(r, nullptr, true); }

void RenameCurrentLibrarySymbol() {
  SymbolLibrary& lib = gOpenSymbolLibrary;
  if (!lib.open || lib.currentOrdinal < 1 || size_t(lib.currentOrdinal) > lib.entries.size()) return;
  const int16_t ordinal = lib.currentOrdinal;
  SymbolNameRequest request;
  request.name = PStrToString(lib.entries[size_t(ordinal - 1)].stored.name);
  request.message = "Rename symbol as:";
  if (!AskSymbolName(request)) return;
  unsigned char name[kMaxSymbolNameLength + 1] = {};
  StringToPStr(request.name.substr(0, kMaxSymbolNameLength), name);
  // The library tells a failure; then nothing is renamed.
  if (RenameLibrarySymbol(name) != noErr) return;
  std::memcpy(gPlacementSymbol.name, name, sizeof name);
  // An open editor of the renamed entry holds the name twice, for its title and in the symbol it
  // saves, and both have to follow the library.
  for (SymbolEditorRecord* r : Editors()) {
    if (r->netSymbol || r->libraryEntry != ordinal || r->libraryStamp != lib.header.creationTime) continue;
    std::memset(r->name, 0, sizeof r->name);
    std::memcpy(r->name, name + 1, name[0]);
    std::memcpy(r->symbol.name, name, sizeof name);
    if (r->window && IsValidWindow(r->window)) SetWTitle(r->window, r->name);
  }
  BuildLibrarySymbolMenu();
  RefreshSymbolPreview();
}

bool CloseSymbolEditor(SymbolEditorRecord* r) {
  EndSymbolTextEdit(r);  // what was typed is part of the symbol to save
  // Tested after the typing has ended, because committing a text is itself what may set the flag.
  if (r->flags & kSymbolModified) {
    const SaveChangesAnswer answer = AskSaveChanges(r->name);
    if (answer == kCancelClose) return false;
    FinishSymbolPolygon(r, false);
    if (r->tool != kSymbolPointerTool) SetSymbolEditorTool(r, kSymbolPointerTool);
    if (answer == kSaveChanges && !r->netSymbol && !gOpenSymbolLibrary.open) {
      // Nowhere to save it: say so, and the window stays.
      ShowInfoMessage(kNoLibraryToSaveMessage);
      return false;
    }
    // A save that fails or is cancelled keeps the window and its changes. Only a successful save,
    // or an answer that discards the changes, goes on to the disposal.
    if (answer == kSaveChanges && !(r->netSymbol ? SaveEditedNetSymbol(r, false) : SaveSymbolEditor(r, nullptr)))
      return false;
  }
  // Frees the record, so a caller that gets true must not use it again.
  DisposeSymbolEditor(r);
  return true;
}

void DisposeSymbolEditor(SymbolEditorRecord* r) {
  if (!r) return;
  // Drops typing without committing it; CloseSymbolEditor commits it before it comes here.
  if (r->textEdit) TEDispose(r->textEdit);
  r->textEdit = nullptr;
  // The smaller of the two sizes limits the copy back, so an image whose size changed is neither
  // read nor written past its end.
  if (r->iconBeforeEdit) {
    // Closed without saving: the icon edits go too.
    if (Handle image = GetNetSymbolImage(r->netSymbol))
      std::memcpy(HandleData(image), HandleData(r->iconBeforeEdit),
                  size_t(std::min(GetHandleSize(image), GetHandleSize(r->iconBeforeEdit))));
    DisposeHandle(r->iconBeforeEdit);
    r->iconBeforeEdit = 0;
  }
  // Only an unfinished polygon belongs to this pointer alone. During a handle drag it points at an
  // element of the symbol's own list, which DisposeLibrarySymbol frees, and freeing it here too
  // would free it twice.
  if (r->building && r->building->head.kind == kElementPoly && r->tool == kSymbolPolygonTool)
    DisposeSheetElement(r->building);
  r->building = nullptr;
  DropSymbolUndo(r);
  DisposeLibrarySymbol(&r->symbol);
  auto& editors = Editors();
  editors.erase(std::remove(editors.begin(), editors.end(), r), editors.end());
  WindowRef window = r->window;
  delete r;
  if (window && IsValidWindow(window)) DisposeWindow(window);
  // Cleared before the search, as it may name the record just deleted; it stays null when no other
  // symbol editor is found.
  gCurrentSymbol = nullptr;
  if (WindowRef next = FindWindowOfKind(nullptr, kSymbolEditorWindowKind, 0))
    gCurrentSymbol = SymbolEditorOfWindow(next);
}

// ---- Typing text ------------------------------------------------------------------------------

namespace {

// The style new texts are typed in.
TextStyle* TypingStyle(SymbolEditorRecord* r) {
  return r->symbol.defaultStyle ? r->symbol.defaultStyle : DefaultTextStyle();
}

void UsePortStyle(const TextStyle* style) {
  TextFont(style->fontNumber);
  TextSize(style->size);
  TextFace(style->face);
}

int16_t TypedWidth(const TextStyle* style, std::string_view text) {
  unsigned char s[256];
  // StringWidth takes a string behind a length byte, so at most 255 characters are measured. The
  // port keeps the given style afterwards.
  const size_t n = std::min<size_t>(text.size(), 255);
  s[0] = uint8_t(n);
  std::memcpy(s + 1, text.data(), n);
  UsePortStyle(style);
  return StringWidth(s);
}

// A typing box at the top-left corner holding the string in the style: as
// wide as the string and one "_" more plus 3, as tall as a line. False, with
// the shortage reported, when the box cannot be made.
bool OpenTyping(SymbolEditorRecord* r, Point corner, TextStyle* style, const std::string& text) {
  FocusEditor(r);
  TextStyleMetrics metrics{};
  GetTextStyleMetrics(style, &metrics);
  // At v 100, h 50, with ascent 9, descent 3, leading 1, a string 40 wide and "_" 6 wide, the box
  // is {100, 50, 113, 99}.
  Rect box{corner.v, corner.h, int16_t(corner.v + metrics.ascent + metrics.descent + metrics.leading),
           int16_t(corner.h + TypedWidth(style, text) + TypedWidth(style, "_") + 3)};
  UsePortStyle(style);
  r->textEdit = TENew(&box, &box);
  if (!r->textEdit) {
    ReportSchematicError(kErrNoMemory);
    return false;
  }
  TESetTextStyle(style->fontNumber, style->size, style->face, r->textEdit);
  TESetTextMode(srcOr, r->textEdit);
  TESetText(text.data(), int32_t(text.size()), r->textEdit);
  TEActivate(r->textEdit);
  r->textStyle = style;
  InvalEditor(r, box, 2);
  return true;
}

bool IsTurnedText(const SheetText* t) {
  return (TextFlagsWord(t) & (kTextFlagRotated90 | kTextFlagRotated180 | kTextFlagRotated270)) != 0;
}

}  // namespace

void SymbolTextToolClick(SymbolEditorRecord* r, Point p, bool shiftDown) {
  if (r->textEdit) {
    Rect near{};
    TEHandle te = r->textEdit;
    TEGetRects(te, &near, nullptr);
    InsetRect(&near, -5, -5);
    // A click in the box or up to 5 units beside it moves the insertion point. One farther off
    // commits the text and then goes on as a fresh click, which may open another text or start a
    // new one.
    if (PtInRect(p, &near)) {
      FocusEditor(r);
      TEClick(p, shiftDown, te);
      return;
    }
    EndSymbolTextEdit(r);
  }
  if (!InRect(p, kDrawingArea)) return;
  // A free text that is not turned opens again for typing.
  for (SheetText* t = r->symbol.firstText; t; t = t->next) {
    if (t->stored.textKind != kTextRefDes || !(TextFlagsWord(t) & kTextFlagFree) ||
        (TextFlagsWord(t) & kTextFlagHidden) || IsTurnedText(t))
      continue;
    Rect hit = t->stored.bounds;
    InsetRect(&hit, -1, -1);
    if (!PtInRect(p, &hit)) continue;
    const std::string text = SheetTextString(t, r->symbol.namePool);
    TextStyle* style = t->style ? t->style : TypingStyle(r);
    const Point corner{t->stored.bounds.top, t->stored.bounds.left};
    // The text leaves the symbol only once the box holding it is open.
    if (!OpenTyping(r, corner, style, text)) return;
    InvalEditor(r, t->stored.bounds, 2);
    if (r->singleText == t) r->singleText = nullptr;
    // The box holds its own copy of the string by now. The text is freed here, so the loop must
    // return without taking its next link.
    DeleteSheetText(t, &r->symbol.firstText, &r->symbol.lastText);
    MarkSymbolModified(r, true);
    return;
  }
  // Only a new text starts on the grid; a reopened one keeps its own corner.
  SnapSymbolPoint(r, &p);
  OpenTyping(r, p, TypingStyle(r), std::string());
}

bool SymbolTextKey(SymbolEditorRecord* r, int16_t key) {
  if (!r->textEdit) return false;
  MarkSymbolModified(r, true);
  // Return is swallowed, as a typed text is a single line.
  if (key == kReturnKey) return true;
  FocusEditor(r);
  if (key >= 32 && key <= 255 && key != 127) {
    // Room for the text and two characters more, or the box widens.
    Rect box{}, view{};
    TEGetRects(r->textEdit, &box, &view);
    const std::string& text = TEGetText(r->textEdit);
    const char typed = char(key);
    // With a text 40 wide and a typed character 6 wide, 52 are needed, so a box 49 wide grows to
    // 52. It is widened before the key is inserted and does not shrink again while typing.
    const int16_t needed =
        int16_t(TypedWidth(r->textStyle, text) + 2 * TypedWidth(r->textStyle, std::string_view(&typed, 1)));
    if (needed > box.right - box.left) {
      box.right = int16_t(box.left + needed);
      TESetRects(&box, &box, r->textEdit);
      InvalEditor(r, box, 2);
    }
  }
  TEKey(key, r->textEdit);
  return true;
}

void EndSymbolTextEdit(SymbolEditorRecord* r) {
  if (!r || !r->textEdit) return;
  TEHandle te = r->textEdit;
  // Cleared before anything else happens, so that a redraw or a second call no longer finds the
  // box that is about to be disposed.
  r->textEdit = nullptr;
  Rect box{};
  TEGetRects(te, &box, nullptr);
  InvalEditor(r, box, 2);
  const std::string text = TEGetText(te).substr(0, 255);
  TEDispose(te);
  // Nothing typed leaves no text. A text opened again and emptied is gone this way, since it left
  // the list when its box opened.
  if (text.empty()) return;
  // The text gets a style from the symbol's list, not the default style itself, which
  // ApplySymbolTextAttribute changes in place and which would restyle the text later.
  TextStyle* style = InternTextStyle(r->textStyle ? r->textStyle : TypingStyle(r), r->symbol.textStyles);
  SheetText* t = style ? NewSheetText(&r->symbol.firstText, &r->symbol.lastText) : nullptr;
  if (!t) {
    ReportSchematicError(kErrNoMemory);
    return;
  }
  t->style = style;
  MakeFreeSymbolText(t);
  t->stored.bounds = Rect{box.top, box.left, box.top, box.left};
  SetSheetTextString(t, r->symbol.namePool, text);
  if (t->stored.string == 0) {
    // The name pool could not grow: no empty text is kept in the typing's place.
    DeleteSheetText(t, &r->symbol.firstText, &r->symbol.lastText);
    ReportSchematicError(kErrNoMemory);
    return;
  }
  MarkSymbolModified(r, true);
  InvalEditor(r, t->stored.bounds, 2);
}

namespace {

// The typing takes the attribute in a style of the symbol's list (the one it
// commits into), its box fitted to the text in it again.
void RestyleSymbolTyping(SymbolEditorRecord* r, const TextStyle* style, int32_t mask) {
  // A scratch style: the present one with only the masked parts replaced. The list supplies the
  // lasting entry and the scratch is freed either way; when memory runs short, the typing goes on
  // in its old style.
  TextStyle* wanted = NewTextStyle(gApplicationZone, r->textStyle ? r->textStyle : TypingStyle(r));
  if (wanted) CopyTextStyleParts(style, wanted, mask);
  TextStyle* kept = wanted ? InternTextStyle(wanted, r->symbol.textStyles) : nullptr;
  if (wanted) DisposeTextStyle(wanted);
  if (!kept) {
    ReportSchematicError(kErrNoMemory);
    return;
  }
  r->textStyle = kept;
  FocusEditor(r);
  TESetTextStyle(kept->fontNumber, kept->size, kept->face, r->textEdit);
  Rect box{}, view{};
  TEGetRects(r->textEdit, &box, &view);
  // The new box may be smaller than the old one, so both areas are invalidated.
  const Rect before = box;
  TextStyleMetrics metrics{};
  GetTextStyleMetrics(kept, &metrics);
  box.bottom = int16_t(box.top + metrics.ascent + metrics.descent + metrics.leading);
  box.right = int16_t(box.left + TypedWidth(kept, TEGetText(r->textEdit)) + TypedWidth(kept, "_") + 3);
  TESetRects(&box, &box, r->textEdit);
  InvalEditor(r, before, 2);
  InvalEditor(r, box, 2);
  MarkSymbolModified(r, true);
}

}  // namespace

void ApplySymbolTextAttribute(SymbolEditorRecord* r, const TextStyle* style, int32_t mask, bool remember) {
  // The attribute goes to the first taker: open typing, then the selected texts, and only when
  // neither is there the default style that later texts start from.
  if (!r || !style) return;
  if (r->textEdit) {
    RestyleSymbolTyping(r, style, mask);
    return;
  }
  PinTextContext texts;
  DescribeSymbolTexts(r, &texts);
  if (RestyleSelectedTexts(texts, style, mask)) return;
  if (r->symbol.defaultStyle) CopyTextStyleParts(style, r->symbol.defaultStyle, mask);
  if (remember && (mask & 2)) r->customTextSize = style->size;
}

// ---- Texts ----------------------------------------------------------------------------------

void DescribeSymbolTexts(SymbolEditorRecord* r, PinTextContext* c) {
  // The context points into the record and its functions capture it, so it must not outlive the
  // editor. Texts are reached through the list's own pointers, but the first element and the
  // selection state are copied now, so it should be described right before use.
  c->windowKind = kSymbolEditorWindowKind;
  c->firstText = &r->symbol.firstText;
  c->lastText = &r->symbol.lastText;
  c->namePool = r->symbol.namePool;
  c->styles = r->symbol.textStyles;
  c->currentStyle = r->symbol.defaultStyle;
  c->ownerId = 0;
  c->component = nullptr;
  c->firstElement = r->symbol.firstElement;
  c->newNumbersVisible = &r->newNumbersVisible;
  c->newLabelsVisible = &r->newLabelsVisible;
  c->symbolClass = &r->symbolClass;
  c->symbolFlags = &r->symbolFlags;
  c->markModified = [r](bool dropUndo) { MarkSymbolModified(r, dropUndo); };
  c->deselectText = [r](SheetText* t) {
    SetTextFlagsWord(t, uint16_t(TextFlagsWord(t) & ~kTextFlagSelected));
    UpdateSymbolSingleSelection(r);
  };
  c->invalidate = [r](const Rect& area) { InvalEditor(r, area, 2); };
  c->showHilite = [](bool) {};
  c->textSelected = [](const SheetText* t) { return (TextFlagsWord(t) & kTextFlagSelected) != 0; };
  c->ownerSelected = [](int16_t) { return false; };
  c->textsSelected = r->selectedTexts > 0;
  c->devicesSelected = false;
}

// ---- Drawing ----------------------------------------------------------------------------------

void DrawSymbolContents(SymbolEditorRecord* r) {
  SetSheetBackColor();
  Rect all = kDrawingArea;
  EraseRect(&all);
  if (r->showGrid) DrawSheetGrid(SheetGridDrawStep(r->gridSize, r->scale), nullptr);
  for (SheetElement* e = r->symbol.firstElement; e; e = e->next) {
    // An element being reshaped or built is left to its XOR feedback; the polygon is drawn
    // separately below.
    if (e == r->building) continue;
    SetSheetDrawColor(e->head.kind == kElementNode ? kSheetColorPins : kSheetColorSymbols);
    DrawSheetElement(e, false, false);
  }
  if (r->scale >= gSheetDrawingSettings.smallestTextScale) {
    SetSheetDrawColor(kSheetColorText);
    for (SheetText* t = r->symbol.firstText; t; t = t->next)
      if (!(TextFlagsWord(t) & kTextFlagHidden)) DrawSheetText(t, r->symbol.namePool);
  }
  ForeColorPacked(0x000000);
  PenNormal();
  if (r->building && r->tool == kSymbolPolygonTool) {
    DrawSheetElement(r->building, true, false);
    // The erase above wiped the band, while rubberEnd still records it as shown. Drawing it again
    // keeps the two in step, so the next mouse move removes the band instead of adding a stray
    // line.
    if (r->rubberEnd.h != kNoHandle.h) XorLine(LastPolygonPoint(r->building), r->rubberEnd);
  }
  // Selected elements are framed; the single one shows its handles.
  for (SheetElement* e = r->symbol.firstElement; e; e = e->next)
    if (IsSymbolElementSelected(e) && e != r->singleElement) {
      Rect b = e->head.bounds;
      PenPat(&qd.gray);
      FrameRect(&b);
      PenNormal();
    }
  DrawSymbolHandles(r);
  // Drawn last, so that the typing lies on top of elements, texts and handles.
  if (r->textEdit) {
    Rect all2 = kDrawingArea;
    TEUpdate(&all2, r->textEdit);
  }
}

// ---- Window procedures ------------------------------------------------------------------------

uint8_t SymbolEditorHandler(WindowRef window, const WindowMessage* m) {
  SymbolEditorRecord* r = SymbolEditorOfWindow(window);
  if (!r) return 0;
  switch (m->kind) {
    case kIdleMessage:
      // The band has to follow a mouse whose button is up, so it is driven by idle messages and
      // not by a tracking loop.
      if (r->tool == kSymbolPolygonTool && r->building) UpdatePolygonRubberBand(r);
      if (r->textEdit) {
        FocusEditor(r);
        TEIdle(r->textEdit);
      }
      // The pointer shows the cross over a handle of the selected element.
      if (r->tool == kSymbolPointerTool && !r->magnifier && r->singleElement) {
        FocusEditor(r);
        Point p{};
        GetMouse(&p);
        const int16_t cursor = FindSymbolHandleAt(r, p) != kNoSymbolHandle ? kCrossCursor : kArrowCursor;
        if (GetCursorID() != cursor) SetCursorByID(cursor);
      }
      return 0;
    case kCloseBoxMessage:
      // After a successful close the record is gone, so nothing may touch it before the return. A
      // refused close has to be cancelled, so that the window stays.
      if (!CloseSymbolEditor(r)) CancelWindowClose();
      return 1;
    case kActivateMessage:
      if (m->activating) {
        gCurrentSymbol = r;
        if (r->textEdit) TEActivate(r->textEdit);
      } else {
        // What was typed becomes part of the symbol before another window
        // takes the focus (a modal dialog takes none from the window).
        EndSymbolMagnifier(r);
        EndSymbolTextEdit(r);
        DeselectAllSymbolItems(r);
        InvalEditorAll(r);
      }
      InvalStrips(r);
      return 0;
    case kUpdateMessage:
      if (m->pane != kMainPane) {
        DrawWindowRulerPane(r->window, m->pane, m->updateRect, r->gridSize);
        return 1;
      }
      DrawSymbolContents(r);
      return 1;
    case kMouseDownMessage:
    case kDoubleClickMessage:
      if (m->pane != kMainPane) return 0;
      SymbolContentClick(r, m);
      return 1;
    case kKeyMessage:
      // Tested before the typing gets the key, so Escape ends the typing, keeps its text and
      // returns to the pointer.
      if (m->key == kVKEscape) {
        SetSymbolEditorTool(r, kSymbolPointerTool);
        return 1;
      }
      // While a box is open it takes the remaining keys, so Delete, digits and arrows do not act
      // on the selection.
      if (r->textEdit) return SymbolTextKey(r, m->key) ? 1 : 0;
      if (m->key == kBackspaceKey || m->key == kDeleteKey) {
        DeleteSymbolSelection(r);
        return 1;
      }
      if (r->tool == kSymbolPointerTool && m->key >= '0' && m->key <= '9') {
        // A digit d gives the selected pins bubbles of size d + 1 (0: none).
        InvalEditor(r, SetSymbolSelectionAttributes(r, kSymbolSetBubble, 0, int16_t(m->key - '0'), false), 0);
        return 1;
      }
      if (r->tool == kSymbolPointerTool && m->key >= kUpArrowKey && m->key <= kLeftArrowKey) {
        // One unit in the arrow's direction.
        static constexpr Point kSteps[] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}};
        // Indexed by the key's distance from the up arrow, which relies on the codes running up,
        // down, right, left. Each step is v before h, so up is {-1, 0}; it is one unit whatever
        // the grid size.
        const Point step = kSteps[m->key - kUpArrowKey];
        InvalEditor(r, MoveSymbolSelection(r, step.h, step.v), 0);
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}

int16_t SymbolToolAt(const SymbolEditorRecord* r, Point where) {
  for (const ToolEntry& entry : kToolEntries) {
    // Without a record the pin tool counts as present, as only a net symbol hides it.
    if (entry.tool == kSymbolPinTool && r && r->netSymbol) continue;
    if (InRect(where, entry.rect)) return entry.tool;
  }
  return 0;
}

// Entries count from 1, and 0 means none. A click at v 10, h 150 lies in the ninth rectangle and
// returns 9, which PaletteClick takes as width 2.
int16_t SymbolPaletteEntryAt(Point where) {
  for (int16_t i = 0; i < 11; ++i)
    if (InRect(where, kPaletteEntries[i])) return int16_t(i + 1);
  return 0;
}

uint8_t SymbolToolStripHandler(WindowRef pane, const WindowMessage* m) {
  // PaneMessage takes plain function pointers, so this function cannot capture anything and
  // receives the record as an argument.
  return PaneMessage(pane, m, DrawSymbolToolStrip, [](SymbolEditorRecord* r, const WindowMessage* click) {
    const int16_t tool = SymbolToolAt(r, click->where);
    if (!tool) return;
    SetSymbolEditorTool(r, tool);
    // Shift also lines up the pin ends, after the tool change has committed typing and finished
    // any polygon.
    if (tool == kSymbolPinTool && click->shiftDown) InvalEditor(r, AlignSymbolPinEnds(r), 0);
  });
}

uint8_t SymbolPaletteHandler(WindowRef pane, const WindowMessage* m) {
  return PaneMessage(pane, m, DrawSymbolPalette, [](SymbolEditorRecord* r, const WindowMessage* click) {
    // Only entry 2 treats a double click specially. Elsewhere it counts as one more click, so on
    // entry 1 it switches the grid lock again.
    if (const int16_t entry = SymbolPaletteEntryAt(click->where))
      PaletteClick(r, entry, click->kind == kDoubleClickMessage);
  });
}
