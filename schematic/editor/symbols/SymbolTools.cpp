/*
 * Edits the contents of a symbol editor window: hit testing and dragging of handles, moving and
 * turning the selection, undo, pin numbering, and the making of polygons and other shapes. The
 * functions work on one SymbolEditorRecord, whose symbol holds linked lists of elements and texts
 * and whose flag bytes mark what is selected, in reshape mode or last moved. A changing operation
 * alters the elements, calls MarkSymbolModified, which drops the old undo record, and only then
 * fills in a new one. Handles are derived from the single selected element, so
 * ComputeSymbolHandles has to follow a change to its geometry or mode.
 */
#include "schematic/editor/symbols/SymbolTools.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/core/Coordinates.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Events.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/wiring/WiringHooks.h"
#include "schematic/editor/pintexts/PinTexts.h"
#include "schematic/editor/symbols/SymbolEditor.h"
#include "schematic/editor/windows/SheetWindows.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int16_t kHandleReach = 3;
constexpr int16_t kMiddleHandleSpan = 28;

// The rectangle of an element's two stored points.
Rect StoredRect(const SheetElement* e) {
  return Rect{e->head.points[0].v, e->head.points[0].h, e->head.points[1].v, e->head.points[1].h};
}

// The rectangle the corner and side handles of the element frame: an arc's
// bounds, the stored points otherwise.
Rect HandleFrame(const SheetElement* e) { return e->head.kind == kElementArc ? e->head.bounds : StoredRect(e); }

// A polygon keeps its points in the element's data words, two words to a point with v first, so 8
// data words are 4 points.
int16_t PolyPointCount(const SheetElement* e) { return int16_t(e->head.dataWords / 2); }
Point PolyPoint(const SheetElement* e, int32_t i) {
  const int16_t* d = SheetElementData(e);
  return Point{d[2 * i], d[2 * i + 1]};
}
void SetPolyPoint(SheetElement* e, int32_t i, Point p) {
  int16_t* d = SheetElementData(e);
  d[2 * i] = p.v;
  d[2 * i + 1] = p.h;
}
// A closed polygon repeats its first point as its last one. A triangle therefore has four stored
// points, and code that walks the corners has to leave out the repeat.
bool PolyClosed(const SheetElement* e) {
  const int16_t n = PolyPointCount(e);
  return n > 2 && SamePoint(PolyPoint(e, 0), PolyPoint(e, n - 1));
}

// The point of the element's oval at a QuickDraw angle (0 at the top, clockwise).
Point OvalPointAt(Rect oval, int32_t degrees) {
  // Each axis is scaled by its own half-size, so on an oval that is not round the angle is that of
  // the circle before stretching. With top 0, left 0, bottom 20, right 40, an angle of 90 gives v
  // 10, h 40, the middle of the right side.
  const double cv = (oval.top + oval.bottom) / 2.0, ch = (oval.left + oval.right) / 2.0;
  const double rv = (oval.bottom - oval.top) / 2.0, rh = (oval.right - oval.left) / 2.0;
  const double a = degrees * kPi / 180.0;
  return Point{Clamp16Symmetric(std::lround(cv - rv * std::cos(a))),
               Clamp16Symmetric(std::lround(ch + rh * std::sin(a)))};
}
// The QuickDraw angle of a point about the oval's centre, 0..359.
int16_t OvalAngleOf(Rect oval, Point p) {
  // The reverse of OvalPointAt: the offsets are divided by the half-sizes before the angle is
  // taken, so a point made there gives its angle back, up to rounding. The half-sizes are held at
  // 1 or more so that a flat oval causes no division by zero.
  const double cv = (oval.top + oval.bottom) / 2.0, ch = (oval.left + oval.right) / 2.0;
  const double rv = std::max(1.0, (oval.bottom - oval.top) / 2.0), rh = std::max(1.0, (oval.right - oval.left) / 2.0);
  double a = std::atan2((p.h - ch) / rh, -(p.v - cv) / rv) * 180.0 / kPi;
  int32_t d = int32_t(std::lround(a));
  // atan2 yields -180 to 180, and % keeps the sign in C++, hence the second step: -90 becomes 270,
  // and 360 becomes 0.
  return int16_t(((d % 360) + 360) % 360);
}

// The direction of the line from a to b in degrees (mathematical, v downward).
double LineAngle(Point a, Point b) { return std::atan2(double(b.v - a.v), double(b.h - a.h)) * 180.0 / kPi; }
double Distance(Point a, Point b) { return std::hypot(double(b.h - a.h), double(b.v - a.v)); }

// Sets the rectangle sides a corner or side slot names, moved by delta;
// normalised, an empty side grown by one.
Rect MoveSides(Rect r, int16_t slot, Point delta) {
  // Slots 0 to 3 are the corners top left, top right, bottom left and bottom right; 4 to 7 are the
  // middles of the top, bottom, left and right sides. A corner moves two sides, a middle handle
  // one.
  const bool top = slot == 0 || slot == 1 || slot == 4, bottom = slot == 2 || slot == 3 || slot == 5;
  const bool left = slot == 0 || slot == 2 || slot == 6, right = slot == 1 || slot == 3 || slot == 7;
  if (top) r.top = Clamp16Symmetric(r.top + delta.v);
  if (bottom) r.bottom = Clamp16Symmetric(r.bottom + delta.v);
  if (left) r.left = Clamp16Symmetric(r.left + delta.h);
  if (right) r.right = Clamp16Symmetric(r.right + delta.h);
  // A side may be dragged past the opposite one. With top 10 and bottom 30, moving the top by 25
  // gives 35, and the swap makes the result 30 to 35.
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top == r.bottom) r.bottom = Clamp16Symmetric(r.bottom + 1);
  if (r.left == r.right) r.right = Clamp16Symmetric(r.right + 1);
  return r;
}

// A polygon's points mapped from one frame onto another.
void MapPolyPoints(SheetElement* e, const SheetElement* original, Rect from, Rect to) {
  // A frame with no width or height is given scale 1, which avoids a division by zero and just
  // shifts the points. When left goes from 10..30 to 10..50 the scale is 2 and a point at h 20
  // lands at 30.
  const double sh = from.right > from.left ? double(to.right - to.left) / (from.right - from.left) : 1.0;
  const double sv = from.bottom > from.top ? double(to.bottom - to.top) / (from.bottom - from.top) : 1.0;
  for (int32_t i = 0; i < PolyPointCount(e); ++i) {
    // Points are read from the original and not from e, so rounding does not build up over the
    // steps of a drag. Both elements must hold the same number of points.
    const Point p = PolyPoint(original, i);
    SetPolyPoint(e, i,
                 Point{Clamp16Symmetric(to.top + std::lround((p.v - from.top) * sv)),
                       Clamp16Symmetric(to.left + std::lround((p.h - from.left) * sh))});
  }
}

void AppendToSymbol(SymbolEditorRecord* r, SheetElement* e) {
  AppendSheetElement(e, &r->symbol.firstElement, &r->symbol.lastElement);
}

}  // namespace

// ---- The record's upkeep -------------------------------------------------------------------

void DropSymbolUndo(SymbolEditorRecord* record) {
  // The record owns the saved shape but not undo.element, which belongs to the symbol's list, so
  // only the former is disposed of.
  if (record->undo.saved) DisposeSheetElement(record->undo.saved);
  record->undo = SymbolUndoRecord{};
}

// With dropUndo set, this wipes the undo record and frees its saved shape. A caller that records a
// new undo must therefore fill it in after this call, never before.
void MarkSymbolModified(SymbolEditorRecord* record, bool dropUndo) {
  if (!record) return;
  record->flags |= kSymbolModified;
  if (dropUndo) DropSymbolUndo(record);
}

bool IsSymbolElementSelected(const SheetElement* element) {
  return (element->head.elementFlags[0] & kSymbolElementSelected) != 0;
}
// Deselecting also ends reshape mode, so an element selected again later starts with its ordinary
// handles.
void SetSymbolElementSelected(SheetElement* element, bool selected) {
  if (selected)
    element->head.elementFlags[0] |= kSymbolElementSelected;
  else
    element->head.elementFlags[0] &= uint8_t(~(kSymbolElementSelected | kSymbolElementReshape));
}

// ---- Handles -------------------------------------------------------------------------------

void ClearSymbolHandles(SymbolEditorRecord* record) {
  std::fill(std::begin(record->handles), std::end(record->handles), kNoHandle);
  record->polygonHandles.clear();
}

// Slots 0 to 7 lie on the frame, 8 and 9 are the stored end points, 10 is the arrow head, 11 the
// rounded corner, 12 and 13 the start and end of an arc. Negative slots are polygon points: -1 is
// point 0, -4 is point 3. DragSymbolHandle and FindSymbolHandleAt use the same numbering, so the
// three must change together.
Point SymbolHandlePoint(const SheetElement* e, bool reshape, int16_t slot) {
  const Rect f = HandleFrame(e);
  const int16_t midH = int16_t((f.left + f.right) / 2), midV = int16_t((f.top + f.bottom) / 2);
  switch (slot) {
    case 0:
      return Point{f.top, f.left};
    case 1:
      return Point{f.top, f.right};
    case 2:
      return Point{f.bottom, f.left};
    case 3:
      return Point{f.bottom, f.right};
    case 4:
      return Point{f.top, midH};
    case 5:
      return Point{f.bottom, midH};
    case 6:
      return Point{midV, f.left};
    case 7:
      return Point{midV, f.right};
    case 8:
      return e->head.points[0];
    case 9:
      return e->head.points[1];
    case 10: {  // the head length back from the arrow's end along its line
      const Point a = e->head.points[0], b = e->head.points[1];
      // Data word 0 is the head length. For an arrow from h 0 to h 100 with a head of 20 the
      // handle sits at h 80. An arrow of no length would divide by zero, so its end point is
      // returned instead.
      const double len = Distance(a, b), head = e->head.dataWords >= 1 ? SheetElementData(e)[0] : 0;
      if (len <= 0) return b;
      return Point{Clamp16Symmetric(std::lround(b.v + (a.v - b.v) * head / len)),
                   Clamp16Symmetric(std::lround(b.h + (a.h - b.h) * head / len))};
    }
    case 11: {
      const int16_t* d = SheetElementData(e);
      // Words 0 and 1 are the width and height of the corner oval; the handle lies at half of
      // each, the oval's centre. A corner of 18 by 18 puts it 9 in from the top left.
      return Point{Clamp16Symmetric(f.top + d[1] / 2), Clamp16Symmetric(f.left + d[0] / 2)};
    }
    case 12:
    case 13: {
      const int16_t* d = SheetElementData(e);
      // Word 0 is the start angle and word 1 the extent, not the end. A start of 270 with an
      // extent of 90 ends at 360, which wraps to 0, the top.
      const int32_t angle = slot == 12 ? d[0] : (d[0] + d[1]) % 360;
      return OvalPointAt(StoredRect(e), angle);
    }
    default:
      // The test against the point count keeps a stale negative slot from reading past the data.
      // Other values, kNoSymbolHandle among them, have no point.
      if (slot < 0 && -slot <= PolyPointCount(e)) return PolyPoint(e, -slot - 1);
      (void)reshape;
      return kNoHandle;
  }
}

void ComputeSymbolHandles(SymbolEditorRecord* record) {
  ClearSymbolHandles(record);
  const SheetElement* e = record->singleElement;
  if (!e) return;
  // The reshape mark picks a different set of handles: ordinary ones resize the frame, reshape
  // ones change the arrow head, the corner oval, the arc's angles or single polygon points.
  const bool reshape = (e->head.elementFlags[0] & kSymbolElementReshape) != 0;
  auto set = [&](int16_t slot) { record->handles[slot] = SymbolHandlePoint(e, reshape, slot); };
  auto frame = [&] {
    const Rect f = HandleFrame(e);
    for (int16_t s = 0; s < 4; ++s) set(s);
    // Middle handles appear only on sides of 28 or more, where they stand at least 14 from the
    // corners, so on a small element they do not crowd the corner handles.
    if (f.right - f.left >= kMiddleHandleSpan) set(4), set(5);
    if (f.bottom - f.top >= kMiddleHandleSpan) set(6), set(7);
  };
  switch (e->head.kind) {
    case kElementLine:
    case kElementNode:
      set(8), set(9);
      break;
    case kElementArrow:
      if (reshape)
        set(10);
      else
        set(8), set(9);
      break;
    case kElementRect:
    case kElementOval:
      frame();
      break;
    case kElementRoundRect:
      if (reshape)
        set(11);
      else
        frame();
      break;
    case kElementArc:
      if (reshape)
        set(12), set(13);
      else
        frame();
      break;
    case kElementPoly:
      if (reshape) {
        // The repeated last point of a closed polygon gets no handle of its own, as it would sit
        // exactly on the first. DragSymbolHandle moves the pair together.
        const int16_t n = int16_t(PolyPointCount(e) - (PolyClosed(e) ? 1 : 0));
        for (int16_t i = 0; i < n; ++i) record->polygonHandles.push_back(PolyPoint(e, i));
      } else {
        frame();
      }
      break;
    default:
      break;
  }
}

// Returns a slot from 0 up, a negative number for a polygon point (index 0 gives -1), or
// kNoSymbolHandle. Because negative results are valid hits, a caller must compare with
// kNoSymbolHandle and not test the sign. Where handles overlap, the first one found wins.
int16_t FindSymbolHandleAt(const SymbolEditorRecord* record, Point p) {
  auto near = [&](Point h) {
    return !SamePoint(h, kNoHandle) && std::abs(h.h - p.h) <= kHandleReach && std::abs(h.v - p.v) <= kHandleReach;
  };
  for (int16_t s = 0; s < kSymbolHandleSlots; ++s)
    if (near(record->handles[s])) return s;
  for (size_t i = 0; i < record->polygonHandles.size(); ++i)
    if (near(record->polygonHandles[i])) return int16_t(-int32_t(i) - 1);
  return kNoSymbolHandle;
}

// The squares are inverted, so a second call over the same handles takes them off the screen
// again. To erase them, call this before ComputeSymbolHandles or ClearSymbolHandles changes the
// points. Each square is 5 by 5, centred on its handle.
void DrawSymbolHandles(const SymbolEditorRecord* record) {
  auto square = [](Point h) {
    if (SamePoint(h, kNoHandle)) return;
    const Rect r{int16_t(h.v - 2), int16_t(h.h - 2), int16_t(h.v + 3), int16_t(h.h + 3)};
    InvertRect(&r);
  };
  for (Point h : record->handles) square(h);
  for (Point h : record->polygonHandles) square(h);
}

void DragSymbolHandle(SheetElement* e, const SheetElement* original, int16_t slot, Point mouse) {
  // Every step starts again from the shape the drag began with.
  std::memcpy(&e->head, &original->head, sizeof e->head);
  // The data is copied by the original's word count, so e must have been made with at least that
  // much room; a copy of the element fits. Only head and data are overwritten, and e keeps its
  // place in the list.
  std::memcpy(SheetElementData(e), SheetElementData(original),
              size_t(2 * std::max<int16_t>(original->head.dataWords, 0)));
  const bool reshape = (original->head.elementFlags[0] & kSymbolElementReshape) != 0;
  int16_t* d = SheetElementData(e);
  if (slot >= 0 && slot <= 7) {
    // The shift is measured from where the handle was. For an arc the handles sit on its visible
    // bounds while the stored points describe the whole oval, so the oval's sides move by the
    // distance the mouse has travelled, not to the mouse itself.
    const Point at = SymbolHandlePoint(original, reshape, slot);
    const Point delta{int16_t(mouse.v - at.v), int16_t(mouse.h - at.h)};
    const Rect from = StoredRect(original);
    const Rect to = MoveSides(from, slot, delta);
    if (e->head.kind == kElementPoly) MapPolyPoints(e, original, from, to);
    e->head.points[0] = Point{to.top, to.left};
    e->head.points[1] = Point{to.bottom, to.right};
  } else if (slot == 8 || slot == 9) {
    e->head.points[slot - 8] = mouse;
  } else if (slot == 10 && e->head.dataWords >= 2) {
    const Point a = e->head.points[0], b = e->head.points[1];
    // The head can grow no longer than the arrow.
    d[0] = Clamp16Symmetric(std::lround(std::min(Distance(b, mouse), Distance(a, b))));
    // Measures the angle at the tip between the shaft and the mouse. Directions of 170 and -170
    // differ by 340, which the next step turns into the true 20; the result is then held to 45 at
    // most.
    double diff = std::fabs(LineAngle(b, a) - LineAngle(b, mouse));
    if (diff > 180) diff = 360 - diff;
    d[1] = Clamp16Symmetric(std::lround(std::min(diff, 45.0)));
  } else if (slot == 11 && e->head.dataWords >= 2) {
    const Rect f = StoredRect(e);
    // Doubling reverses the halving in SymbolHandlePoint: the mouse 9 in from the left gives a
    // corner width of 18. The limits keep the corner oval between nothing and the full side.
    d[0] = Clamp16Symmetric(std::max<int32_t>(0, std::min<int32_t>(f.right - f.left, 2 * (mouse.h - f.left))));
    d[1] = Clamp16Symmetric(std::max<int32_t>(0, std::min<int32_t>(f.bottom - f.top, 2 * (mouse.v - f.top))));
  } else if ((slot == 12 || slot == 13) && e->head.dataWords >= 2) {
    const int16_t angle = OvalAngleOf(StoredRect(e), mouse);
    // Dragging one end leaves the other where it was, so the extent is worked out anew. A start of
    // 300 and an end of 30 give -270, corrected to 90. When both ends meet, the arc becomes a full
    // turn of 360 and not an empty one.
    const int32_t start = slot == 12 ? angle : d[0];
    const int32_t end = slot == 13 ? angle : (d[0] + d[1]) % 360;
    int32_t arc = end - start;
    if (arc < 0) arc += 360;
    if (arc == 0) arc = 360;
    d[0] = int16_t(start);
    d[1] = int16_t(arc);
  } else if (slot < 0 && e->head.kind == kElementPoly && -slot <= PolyPointCount(e)) {
    const int32_t i = -slot - 1;
    // On a closed polygon the repeated last point follows the first; otherwise the outline would
    // come open.
    if (i == 0 && PolyClosed(original)) SetPolyPoint(e, PolyPointCount(e) - 1, mouse);
    SetPolyPoint(e, i, mouse);
  }
  GetSheetElementBounds(e);
}

// Tells whether a drag has shrunk an element to nothing usable. Lines and pins fail only when
// their ends coincide, since a horizontal or vertical one has an empty rectangle by nature. An arc
// also fails when its visible part is under 3 both ways, even if its oval is large.
bool IsDegenerateSymbolElement(const SheetElement* e) {
  const Rect r = StoredRect(e);
  const bool emptySpan = r.right <= r.left || r.bottom <= r.top;
  switch (e->head.kind) {
    case kElementLine:
    case kElementNode:
      return SamePoint(e->head.points[0], e->head.points[1]);
    case kElementRect:
    case kElementOval:
    case kElementPoly:
      return emptySpan;
    case kElementArc:
      return emptySpan ||
             (e->head.bounds.right - e->head.bounds.left < 3 && e->head.bounds.bottom - e->head.bounds.top < 3);
    default:
      return false;
  }
}

bool ReshapeSymbolElement(SymbolEditorRecord* record, int16_t slot, Point mouse) {
  SheetElement* e = record->singleElement;
  if (!e) return false;
  // The copy serves twice: as the shape the drag is computed from, and afterwards as the undo
  // shape. On success the undo record takes it over; on a degenerate result it is disposed of here
  // and the earlier undo record stays untouched.
  SheetElement* saved = CopySheetElement(e, nullptr, nullptr);
  if (!saved) return false;
  DragSymbolHandle(e, saved, slot, mouse);
  if (IsDegenerateSymbolElement(e)) {
    DragSymbolHandle(e, saved, kNoSymbolHandle, mouse);  // the saved shape back, unchanged
    DisposeSheetElement(saved);
    MessageBeep(0);
    return false;
  }
  MarkSymbolModified(record, true);
  record->undo.kind = kSymbolUndoReshape;
  record->undo.element = e;
  record->undo.saved = saved;
  record->undo.savedReshapeMode = (saved->head.elementFlags[0] & kSymbolElementReshape) != 0;
  ComputeSymbolHandles(record);
  return true;
}

// Exchanges the current and the saved shape, so a second call brings the reshaped form back and
// redo needs no storage of its own.
bool UndoSymbolReshape(SymbolEditorRecord* record) {
  SymbolUndoRecord& u = record->undo;
  if (u.kind != kSymbolUndoReshape || !u.element || !u.saved) return false;
  SheetElement* e = u.element;
  // Same kind and size: swap the shapes, the link kept.
  if (e->head.dataWords != u.saved->head.dataWords) return false;
  // Head and data are copied as one block, which relies on the data words directly following the
  // head. Equal word counts, checked above, keep both copies inside their elements.
  const size_t bytes = sizeof e->head + size_t(2 * std::max<int16_t>(e->head.dataWords, 0));
  std::vector<uint8_t> scratch(bytes);
  std::memcpy(scratch.data(), &e->head, bytes);
  std::memcpy(&e->head, &u.saved->head, bytes);
  std::memcpy(&u.saved->head, scratch.data(), bytes);
  record->flags |= kSymbolModified;
  // The swap also exchanges the flag bytes, reshape mark included, so both the handle positions
  // and the set of handles may differ now.
  if (record->singleElement == e) ComputeSymbolHandles(record);
  return true;
}

// ---- Moving, rotating, mirroring -------------------------------------------------------------

namespace {

bool IsTextSelected(const SheetText* t) { return (TextFlagsWord(t) & kTextFlagSelected) != 0; }

// Texts that go with the selection: selected ones and those of selected pins.
bool TextGoesWithSelection(const SymbolEditorRecord* r, const SheetText* t) {
  if (IsTextSelected(t)) return true;
  // A text with owner 0 and a kind of 1 or more belongs to the pin of that number, and is matched
  // by number because there is no pointer between the two. A text of kind 5 goes along when pin 5
  // is selected.
  if (t->stored.ownerId != 0 || t->stored.textKind < 1) return false;
  for (const SheetElement* e = r->symbol.firstElement; e; e = e->next)
    if (e->head.kind == kElementNode && IsSymbolElementSelected(e) &&
        SheetElementData(e)[kNodePinNumber] == t->stored.textKind)
      return true;
  return false;
}

// The union of the selection's bounds; false when nothing is selected.
bool SelectionBounds(const SymbolEditorRecord* r, Rect* bounds) {
  // The bounds are written only when something is selected, so the first rectangle is taken as it
  // is and not joined with whatever the caller had there.
  bool any = false;
  auto add = [&](const Rect& b) {
    if (!any)
      *bounds = b;
    else
      UnionRect(bounds, &b, bounds);
    any = true;
  };
  for (const SheetElement* e = r->symbol.firstElement; e; e = e->next)
    if (IsSymbolElementSelected(e)) add(e->head.bounds);
  for (const SheetText* t = r->symbol.firstText; t; t = t->next)
    if (TextGoesWithSelection(r, t)) add(t->stored.bounds);
  return any;
}

bool InsideDrawingArea(const Rect& r) {
  return r.left >= kDrawingArea.left && r.top >= kDrawingArea.top && r.right <= kDrawingArea.right &&
         r.bottom <= kDrawingArea.bottom;
}

// A pin text moved or turned alone learns its offset from its pin (Ctrl
// held), or becomes a free text when its pin is gone.
void TrackSingleMovedPinText(SymbolEditorRecord* r) {
  // Does nothing if an element is selected or if more than one text is: a text carried along by
  // its pin keeps its offset, and only a lone pin text has a new one to learn.
  for (const SheetElement* e = r->symbol.firstElement; e; e = e->next)
    if (IsSymbolElementSelected(e)) return;
  SheetText* one = nullptr;
  for (SheetText* t = r->symbol.firstText; t; t = t->next) {
    if (!IsTextSelected(t)) continue;
    if (one) return;
    one = t;
  }
  if (!one || one->stored.ownerId != 0 || one->stored.textKind <= 0) return;
  PinTextContext context;
  DescribeSymbolTexts(r, &context);
  TrackPinText(context, one);
}

}  // namespace

// Returns the area to redraw, covering the old and the new place with a margin of 3, or an empty
// rectangle when nothing is selected. It does not check the drawing area, so limiting the distance
// is up to the caller.
Rect MoveSymbolSelection(SymbolEditorRecord* record, int16_t dh, int16_t dv) {
  Rect before{};
  if (!SelectionBounds(record, &before)) return Rect{};
  for (SheetElement* e = record->symbol.firstElement; e; e = e->next) {
    const bool moved = IsSymbolElementSelected(e);
    if (moved) OffsetSheetElement(e, Point{dv, dh});
    // The mark is set on what moves and cleared on the rest, leaving exactly this operation's
    // elements marked. UndoSymbolChange reselects by it, even if the user has selected something
    // else since.
    if (moved)
      e->head.elementFlags[0] |= kSymbolElementMoved;
    else
      e->head.elementFlags[0] &= uint8_t(~kSymbolElementMoved);
  }
  for (SheetText* t = record->symbol.firstText; t; t = t->next)
    if (TextGoesWithSelection(record, t)) OffsetRect(&t->stored.bounds, dh, dv);
  Rect after = before;
  OffsetRect(&after, dh, dv);
  UnionRect(&before, &after, &before);
  InsetRect(&before, -3, -3);
  MarkSymbolModified(record, true);
  record->undo.kind = kSymbolUndoMove;
  // The opposite distance is kept, so undoing is simply another move: after a move by dh 9 the
  // record holds h -9.
  record->undo.offset = Point{int16_t(-dv), int16_t(-dh)};
  TrackSingleMovedPinText(record);
  ComputeSymbolHandles(record);
  return before;
}

bool RotateFlipSymbolSelection(SymbolEditorRecord* record, const Point* centre, int16_t code, Rect* changed) {
  Rect bounds{};
  if (!SelectionBounds(record, &bounds)) return false;
  Point c =
      centre ? *centre : Point{int16_t((bounds.top + bounds.bottom) / 2), int16_t((bounds.left + bounds.right) / 2)};
  // Only a centre worked out here is put on the grid. A centre passed in is used exactly, which
  // undo needs in order to turn about the same point.
  if (!centre && record->gridLock) RoundPointToGrid(&c, record->gridSize);
  // The turned bounds are tested before any element is touched, so a refusal leaves the symbol and
  // its undo record as they were.
  const Rect turned = TransformSymbolRect(bounds, c, code, 0);
  if (!InsideDrawingArea(turned)) {
    MessageBeep(0);
    return false;
  }
  for (SheetElement* e = record->symbol.firstElement; e; e = e->next) {
    const bool turns = IsSymbolElementSelected(e);
    if (turns) TransformSheetElement(e, c, code);
    if (turns)
      e->head.elementFlags[0] |= kSymbolElementMoved;
    else
      e->head.elementFlags[0] &= uint8_t(~kSymbolElementMoved);
  }
  for (SheetText* t = record->symbol.firstText; t; t = t->next)
    if (TextGoesWithSelection(record, t)) TransformSheetText(t, c, code);
  if (changed) {
    UnionRect(&bounds, &turned, changed);
    InsetRect(changed, -3, -3);
  }
  MarkSymbolModified(record, true);
  record->undo.kind = kSymbolUndoRotate;
  record->undo.centre = c;
  // The two quarter turns undo each other, hence the changed sign. Other codes are kept as they
  // are, to be applied a second time.
  record->undo.code = code == kRotate90 || code == kRotateMinus90 ? int16_t(-code) : code;
  TrackSingleMovedPinText(record);
  ComputeSymbolHandles(record);
  return true;
}

bool UndoSymbolChange(SymbolEditorRecord* record, Rect* changed) {
  // A copy is needed because the move and rotate cases call functions that reset record->undo and
  // fill it with the inverse operation. The copy is shallow: its saved pointer is still owned by
  // the record.
  const SymbolUndoRecord u = record->undo;
  bool done = false;
  *changed = Rect{};
  switch (u.kind) {
    case kSymbolUndoMove:
    case kSymbolUndoRotate:
      // What the operation moved is selected again, and only that.
      for (SheetElement* e = record->symbol.firstElement; e; e = e->next)
        SetSymbolElementSelected(e, (e->head.elementFlags[0] & kSymbolElementMoved) != 0);
      for (SheetText* t = record->symbol.firstText; t; t = t->next)
        SetTextFlagsWord(t, uint16_t(TextFlagsWord(t) & ~kTextFlagSelected));
      record->singleElement = nullptr;
      for (SheetElement* e = record->symbol.firstElement; e; e = e->next)
        if (IsSymbolElementSelected(e)) record->singleElement = record->singleElement ? nullptr : e;
      if (u.kind == kSymbolUndoMove) {
        *changed = MoveSymbolSelection(record, u.offset.h, u.offset.v);
        done = true;
      } else {
        done = RotateFlipSymbolSelection(record, &u.centre, u.code, changed);
      }
      break;
    case kSymbolUndoReshape: {
      // Taken by value before the swap, which overwrites the element's bounds; both areas have to
      // be redrawn.
      const Rect before = u.element ? u.element->head.bounds : Rect{};
      done = UndoSymbolReshape(record);
      if (done) {
        UnionRect(&before, &u.element->head.bounds, changed);
        InsetRect(changed, -4, -4);
      }
      break;
    }
    case kSymbolUndoView:
      // The view kept goes back on the window, and the view left is kept.
      if (record->window && IsValidWindow(record->window) && u.viewScale > 0) {
        int16_t scaleH = 100, scaleV = 100;
        // The present scale and visible area are read before the window changes and then stored in
        // the undo record, so undo and redo trade places. At 200 with 100 kept, this sets 100 and
        // keeps 200.
        GetWindowScale(record->window, &scaleH, &scaleV);
        Rect visible{};
        GetWindowVisibleRect(record->window, &visible);
        SetWindowScale(record->window, u.viewScale, u.viewScale);
        ScrollWindowTo(record->window, u.viewVisible.left, u.viewVisible.top);
        record->scale = u.viewScale;
        record->undo.viewScale = scaleH;
        record->undo.viewVisible = visible;
        *changed = kDrawingArea;
        done = true;
      }
      break;
    default:
      break;
  }
  // Has to come last: a move or rotation has just made a fresh record with redo false. Taking the
  // value from the copy makes the menu alternate between Undo and Redo.
  if (done) record->undo.redo = !u.redo;
  return done;
}

// An empty string means there is nothing to undo.
std::string SymbolUndoMenuText(const SymbolEditorRecord* record) {
  const char* name = record->undo.kind == kSymbolUndoMove      ? "Move"
                     : record->undo.kind == kSymbolUndoReshape ? "Reshape"
                     : record->undo.kind == kSymbolUndoRotate  ? "Rotate/Flip"
                     : record->undo.kind == kSymbolUndoView    ? "Zoom"
                                                               : nullptr;
  if (!name) return std::string();
  return std::string(record->undo.redo ? "Redo " : "Undo ") + name;
}

// ---- Attributes of the selection -------------------------------------------------------------

Rect SetSymbolSelectionAttributes(SymbolEditorRecord* record, int16_t mask, int16_t lineWidth, int16_t bubble,
                                  bool fill) {
  Rect changed{};
  bool any = false;
  for (SheetElement* e = record->symbol.firstElement; e; e = e->next) {
    if (!IsSymbolElementSelected(e)) continue;
    // The head as it was is compared with the result below. An element that already had the
    // requested settings is skipped, so a call that changes nothing neither marks the symbol
    // modified nor drops the undo record.
    const SheetElementHead before = e->head;
    const bool pin = e->head.kind == kElementNode;
    if ((mask & kSymbolSetBubble) && pin) {
      // A pin has no line width; its pen byte holds the bubble value plus one. Bubble 0 is stored
      // as 1, which counts as no bubble, and the fill mark goes with it.
      e->head.pen = uint8_t(std::clamp<int32_t>(bubble + 1, 1, 255));
      if (e->head.pen <= 1) e->head.elementFlags[0] &= uint8_t(~kElementFilled);
    }
    // Lines, arrows and pins without a bubble have nothing to fill. Since the bubble is set first,
    // one call can give a pin a bubble and fill it.
    if ((mask & kSymbolSetFill) && e->head.kind != kElementLine && e->head.kind != kElementArrow &&
        !(pin && e->head.pen < 2)) {
      if (fill)
        e->head.elementFlags[0] |= kElementFilled;
      else
        e->head.elementFlags[0] &= uint8_t(~kElementFilled);
    }
    if ((mask & kSymbolSetPen) && !pin) e->head.pen = uint8_t(lineWidth);
    if (std::memcmp(&before, &e->head, sizeof before) == 0) continue;
    GetSheetElementBounds(e);
    Rect area = before.bounds;
    UnionRect(&area, &e->head.bounds, &area);
    InsetRect(&area, -4, -4);
    if (any)
      UnionRect(&changed, &area, &changed);
    else
      changed = area;
    any = true;
    MarkSymbolModified(record, true);
  }
  return changed;
}

int16_t SymbolIndicatedLineWidth(const SymbolEditorRecord* record) {
  const SheetElement* one = record->singleElement;
  // A pin's pen byte is its bubble and not a width, so for a pin, as for no single selection, the
  // width for new elements is shown.
  return one && one->head.kind != kElementNode ? int16_t(one->head.pen) : record->lineWidth;
}

// ---- Pins ----------------------------------------------------------------------------------

int16_t TakeSymbolPinNumber(uint8_t set[kSymbolPinSetBytes]) {
  // Gives out the lowest free number and marks it in the set; 0 means all are taken. Pin 1 is the
  // top bit of byte 0, and pin 10 is byte 1 with mask 0x40.
  for (int16_t n = 1; n <= kMaxSymbolPinNumber; ++n) {
    uint8_t& byte = set[(n - 1) / 8];
    const uint8_t mask = uint8_t(0x80 >> ((n - 1) % 8));
    if (!(byte & mask)) {
      byte |= mask;
      return n;
    }
  }
  return 0;
}

void ReleaseSymbolPinNumber(uint8_t set[kSymbolPinSetBytes], int16_t n) {
  // Numbers out of range are ignored, which keeps the index inside the set.
  if (n >= 1 && n <= kMaxSymbolPinNumber) set[(n - 1) / 8] &= uint8_t(~(0x80 >> ((n - 1) % 8)));
}

void CollectSymbolPinNumbers(SymbolEditorRecord* record) {
  // Rebuilds the set from the pins themselves, so numbers of pins no longer in the symbol become
  // free again.
  std::memset(record->usedPinNumbers, 0, sizeof record->usedPinNumbers);
  for (const SheetElement* e = record->symbol.firstElement; e; e = e->next) {
    if (e->head.kind != kElementNode) continue;
    const int16_t n = SheetElementData(e)[kNodePinNumber];
    if (n >= 1 && n <= kMaxSymbolPinNumber) record->usedPinNumbers[(n - 1) / 8] |= uint8_t(0x80 >> ((n - 1) % 8));
  }
}

void ReportSymbolPinsFull() { ShowInfoMessage(kSymbolPinsFullMessage); }

SheetElement* NewSymbolPin(SymbolEditorRecord* record, Point a, Point b) {
  // The number is taken from a scratch copy, so a pin that is discarded before being added uses
  // none up. Until AddSymbolPin runs, a second call would return the same number.
  uint8_t trial[kSymbolPinSetBytes];
  std::memcpy(trial, record->usedPinNumbers, sizeof trial);
  const int16_t n = TakeSymbolPinNumber(trial);
  if (!n) return nullptr;
  return NewNodeElement(a, b, 1, n, 0, 0, int16_t((n - 1) & 63), false);
}

// The pin passes to the symbol's list, and only now does its number count as used. It must carry a
// number from 1 to kMaxSymbolPinNumber, as NewSymbolPin gives, because the number indexes the set
// directly.
void AddSymbolPin(SymbolEditorRecord* record, SheetElement* pin) {
  AppendToSymbol(record, pin);
  const int16_t n = SheetElementData(pin)[kNodePinNumber];
  record->usedPinNumbers[(n - 1) / 8] |= uint8_t(0x80 >> ((n - 1) % 8));
  MarkSymbolModified(record, true);
}

int32_t AddSymbolPinRow(SymbolEditorRecord* record, Point start, Point end, int16_t grid,
                        SymbolRowPinTextProc giveTexts) {
  if (grid < 1 || SamePoint(start, end)) return 0;
  const int32_t width = std::abs(end.h - start.h), height = std::abs(end.v - start.v);
  // The pins stand across the longer side of the drag. A drag 36 wide and 18 high on a grid of 9
  // makes 36 / 9 + 1 = 5 vertical pins, at 0, 9, 18, 27 and 36 from the start, each 18 long.
  const bool vertical = width > height;
  const int32_t count = (vertical ? width : height) / grid + 1;
  const int32_t step = (vertical ? (end.h >= start.h ? grid : -grid) : (end.v >= start.v ? grid : -grid));
  int32_t made = 0;
  for (int32_t i = 0; i < count; ++i) {
    Point a = start, b = end;
    if (vertical)
      a.h = b.h = Clamp16Symmetric(start.h + i * step);
    else
      a.v = b.v = Clamp16Symmetric(start.v + i * step);
    // A perfectly straight drag leaves the pins no length, so none are made and the result is 0.
    if (SamePoint(a, b)) continue;
    SheetElement* pin = NewSymbolPin(record, a, b);
    if (!pin) {
      // Said once, and the row ends there; the pins already made stay and are counted in the
      // result.
      ReportSymbolPinsFull();
      break;
    }
    AddSymbolPin(record, pin);
    if (giveTexts) giveTexts(record, pin);
    ++made;
  }
  return made;
}

// ---- Polygons ------------------------------------------------------------------------------

bool AddSymbolPolygonPoint(SymbolEditorRecord* record, Point p) {
  // Returns true when the point ended the polygon, either by falling within 2 of the last point,
  // as a double click does, or within 2 of the first one. A first point only starts a new polygon
  // and returns false.
  SheetElement* poly = record->building;
  if (!poly) {
    poly = NewPolyElement(1, 0, record->lineWidth, false);
    if (!poly) return false;
    SetPolyPoint(poly, 0, p);
    GetSheetElementBounds(poly);
    record->building = poly;
    return false;
  }
  const int16_t n = PolyPointCount(poly);
  const Point last = PolyPoint(poly, n - 1), first = PolyPoint(poly, 0);
  auto near = [](Point a, Point b) { return std::abs(a.h - b.h) <= 2 && std::abs(a.v - b.v) <= 2; };
  if (near(p, last)) {
    FinishSymbolPolygon(record, true);
    return true;
  }
  // An element's data has a fixed size, so each new point needs a new element one point larger.
  // The old one is disposed of only after its points are copied, and if no element can be made the
  // polygon so far stays as it is.
  SheetElement* grown = NewPolyElement(int16_t(n + 1), 0, poly->head.pen, false);
  if (!grown) return false;
  std::memcpy(SheetElementData(grown), SheetElementData(poly), size_t(4 * n));
  const bool closes = n >= 2 && near(p, first);
  // The closing point is set exactly on the first, not where the mouse was, because PolyClosed
  // compares for equality.
  SetPolyPoint(grown, n, closes ? first : p);
  GetSheetElementBounds(grown);
  DisposeSheetElement(poly);
  record->building = grown;
  if (closes) {
    FinishSymbolPolygon(record, true);
    return true;
  }
  return false;
}

void FinishSymbolPolygon(SymbolEditorRecord* record, bool select) {
  SheetElement* poly = record->building;
  if (!poly || poly->head.kind != kElementPoly) return;
  // Cleared first, since the element is about to be either disposed of or handed to the symbol's
  // list.
  record->building = nullptr;
  const int16_t n = PolyPointCount(poly);
  SheetElement* made = nullptr;
  // Two points become an ordinary line, or nothing if they coincide; a single point is dropped.
  // Only three or more stay a polygon, and the fill setting is applied to it here because the
  // pieces were built unfilled.
  if (n == 2) {
    const Point a = PolyPoint(poly, 0), b = PolyPoint(poly, 1);
    if (!SamePoint(a, b)) made = NewRectElement(-kElementLine, a, b, poly->head.pen, 0, 0, false);
    DisposeSheetElement(poly);
  } else if (n >= 3) {
    if (record->fillNew) poly->head.elementFlags[0] |= kElementFilled;
    GetSheetElementBounds(poly);
    made = poly;
  } else {
    DisposeSheetElement(poly);
  }
  if (!made) return;
  AppendToSymbol(record, made);
  MarkSymbolModified(record, true);
  if (select) {
    SetSymbolElementSelected(made, true);
    ++record->selectedElements;
  }
}

// ---- Shapes --------------------------------------------------------------------------------

SheetElement* NewSymbolShape(int16_t tool, int16_t pen, bool fill, bool dashed) {
  // Shapes start with both points at zero; ShapeFromDrag gives them their real geometry. Tools
  // that draw no shape here, such as the pin and polygon tools, yield nullptr.
  const Point o{0, 0};
  SheetElement* e = nullptr;
  switch (tool) {
    case kSymbolLineTool:
      e = NewRectElement(-kElementLine, o, o, pen, 0, 0, false);
      if (e && dashed) e->head.elementFlags[1] |= kElementDashed;
      break;
    case kSymbolArrowTool: {
      int16_t size = 0, angle = 0;
      GetArrowHeadShape(pen, &size, &angle);
      e = NewArrowElement(o, o, pen, size, angle);
      break;
    }
    case kSymbolRectTool:
    case kSymbolOvalTool:
      // The tool number is passed on as the element kind, so these two tools must keep the same
      // numbers as their kinds.
      e = NewRectElement(tool, o, o, pen, 0, 0, fill);
      break;
    case kSymbolRoundRectTool:
      e = NewRectElement(kElementRoundRect, o, o, pen, 18, 18, fill);
      break;
    case kSymbolArcTool:
      e = NewArcElement(o, o, 0, 90, pen, fill);
      break;
    case kSymbolTriangleTool:
      // Four points, because the closed outline repeats the first corner.
      e = NewPolyElement(4, 0, pen, fill);
      break;
    default:
      break;
  }
  return e;
}

void TrianglePoints(Point p, int16_t dh, int16_t dv, Point out[4]) {
  if (dh && dv) {
    const int32_t big = std::max(std::abs(dh), std::abs(dv)), small = std::min(std::abs(dh), std::abs(dv));
    // A drag much longer one way is taken as straight. Integer division sets the limit: 30 by 10
    // gives 3 and drops the shorter part, while 29 by 10 gives 2 and stays slanted.
    if (big / small > 2) (std::abs(dh) < std::abs(dv) ? dh : dv) = 0;
  }
  out[0] = out[3] = p;
  // Straight drags put the right angle at p, with the long side crossing the mouse. From v 0, h 0
  // with dh 20 the other corners are v 20, h 20 and v -20, h 20. A drag of no length puts every
  // corner at p.
  if (dv == 0) {
    out[1] = Point{Clamp16Symmetric(p.v + dh), Clamp16Symmetric(p.h + dh)};
    out[2] = Point{Clamp16Symmetric(p.v - dh), Clamp16Symmetric(p.h + dh)};
  } else if (dh == 0) {
    out[1] = Point{Clamp16Symmetric(p.v + dv), Clamp16Symmetric(p.h - dv)};
    out[2] = Point{Clamp16Symmetric(p.v + dv), Clamp16Symmetric(p.h + dv)};
  } else if ((dh > 0) == (dv > 0)) {
    // Slanted drags also have the right angle at p, but with legs along the axes, each twice the
    // drag. With dh and dv both 10 the legs are 20 long and the middle of the long side lies at
    // the mouse. The signs point the legs into the mouse's quadrant.
    out[1] = Point{Clamp16Symmetric(p.v + 2 * dv), p.h};
    out[2] = Point{p.v, Clamp16Symmetric(p.h + 2 * dv)};
  } else {
    out[1] = Point{p.v, Clamp16Symmetric(p.h + 2 * dh)};
    out[2] = Point{Clamp16Symmetric(p.v - 2 * dh), p.h};
  }
}

void ShapeFromDrag(SheetElement* e, int16_t tool, Point start, Point mouse) {
  switch (tool) {
    case kSymbolLineTool:
    case kSymbolArrowTool:
      e->head.points[0] = start;
      e->head.points[1] = mouse;
      break;
    case kSymbolRectTool:
    case kSymbolOvalTool:
    case kSymbolRoundRectTool:
      // The points are sorted so that the first is top left whichever way the mouse went; the
      // frame handles depend on that order.
      e->head.points[0] = Point{std::min(start.v, mouse.v), std::min(start.h, mouse.h)};
      e->head.points[1] = Point{std::max(start.v, mouse.v), std::max(start.h, mouse.h)};
      break;
    case kSymbolArcTool: {
      const int16_t w = int16_t(std::abs(mouse.h - start.h)), ht = int16_t(std::abs(mouse.v - start.v));
      const bool right = mouse.h >= start.h, up = mouse.v < start.v;
      // The arc is a quarter of an oval that has start and mouse on its axes. From v 50, h 10 to v
      // 20, h 40 the centre is v 50, h 40 and the angle 270: the arc runs from start, the oval's
      // left, to the mouse at its top.
      int16_t angle = right ? (up ? 270 : 180) : (up ? 0 : 90);
      Point c{start.v, mouse.h};
      // The other setting puts the centre at the opposite corner of the drag, so the arc bulges
      // the other way between the same two points. The angle turns by 180: in the example above,
      // 90 with the centre at v 20, h 10.
      if (!gWireCornerChoice) {
        c = Point{mouse.v, start.h};
        angle = int16_t((angle + 180) % 360);
      }
      e->head.points[0] = Point{Clamp16Symmetric(c.v - ht), Clamp16Symmetric(c.h - w)};
      e->head.points[1] = Point{Clamp16Symmetric(c.v + ht), Clamp16Symmetric(c.h + w)};
      SheetElementData(e)[0] = angle;
      SheetElementData(e)[1] = 90;
      break;
    }
    case kSymbolTriangleTool: {
      Point t[4];
      TrianglePoints(start, int16_t(mouse.h - start.h), int16_t(mouse.v - start.v), t);
      for (int32_t i = 0; i < 4; ++i) SetPolyPoint(e, i, t[i]);
      break;
    }
    default:
      break;
  }
  GetSheetElementBounds(e);
}

SheetElement* AddSymbolShape(SymbolEditorRecord* record, int16_t tool, Point start, Point end, bool dashed) {
  // A click without a drag makes nothing, and the undo record is kept.
  if (SamePoint(start, end)) return nullptr;
  SheetElement* e = NewSymbolShape(tool, record->lineWidth, record->fillNew, dashed);
  if (!e) return nullptr;
  ShapeFromDrag(e, tool, start, end);
  AppendToSymbol(record, e);
  MarkSymbolModified(record, true);
  return e;
}

// ---- Pin ends ------------------------------------------------------------------------------

Rect AlignSymbolPinEnds(SymbolEditorRecord* record) {
  Rect body{};
  bool any = false;
  // Only the drawn body counts here. Pins are left out, since their own ends would otherwise push
  // the box outwards.
  for (const SheetElement* e = record->symbol.firstElement; e; e = e->next) {
    if (e->head.kind == kElementNode) continue;
    if (!any)
      body = e->head.bounds;
    else
      UnionRect(&body, &e->head.bounds, &body);
    any = true;
  }
  if (!any) return Rect{};
  const int16_t g = std::max<int16_t>(record->gridSize, 1);
  // A negative inset enlarges the box, leaving about a grid step between the body and the pin ends
  // before the corners are rounded to the grid.
  InsetRect(&body, int16_t(-g), int16_t(-g));
  Point tl{body.top, body.left}, br{body.bottom, body.right};
  RoundPointToGrid(&tl, g);
  RoundPointToGrid(&br, g);
  body = Rect{tl.v, tl.h, br.v, br.h};
  Rect changed = body;
  for (SheetElement* e = record->symbol.firstElement; e; e = e->next) {
    if (e->head.kind != kElementNode) continue;
    UnionRect(&changed, &e->head.bounds, &changed);
    // Only the first point moves; the second stays, so a pin grows or shrinks along its line.
    // Being a reference, a changes the element directly, which is why its old value is kept in
    // before.
    Point& a = e->head.points[0];
    const Point b = e->head.points[1], before = a;
    const bool slanted = a.h != b.h && a.v != b.v;
    // Directions 3, 1, 2 and 4 stand for the left, right, top and bottom edge. A slanted pin is
    // sent to the default case by 0: with edges at 0 and 90, an end at h 70 goes to 90.
    switch (slanted ? 0 : SymbolPinDirection(e)) {
      case 3:
        a.h = body.left;
        break;
      case 1:
        a.h = body.right;
        break;
      case 2:
        a.v = body.top;
        break;
      case 4:
        a.v = body.bottom;
        break;
      default:  // slanted: the nearer edge each way
        a.h = std::abs(a.h - body.left) <= std::abs(a.h - body.right) ? body.left : body.right;
        a.v = std::abs(a.v - body.top) <= std::abs(a.v - body.bottom) ? body.top : body.bottom;
        break;
    }
    if (SamePoint(a, b)) a = before;  // never a pin of no length
    GetSheetElementBounds(e);
    // The pin's bounds are joined in before and after the change, so the returned area covers what
    // has to be erased as well as what is drawn.
    UnionRect(&changed, &e->head.bounds, &changed);
  }
  MarkSymbolModified(record, true);
  InsetRect(&changed, -10, -10);
  return changed;
}
