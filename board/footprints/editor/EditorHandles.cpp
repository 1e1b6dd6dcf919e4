/*
 * Places, paints and drags the two square handles by which the footprint editor resizes its
 * current element. Elements fall into two families, centred shapes with handles at the corners of
 * their bounds and two-point shapes with handles at their ends; other kinds get none. A drag works
 * on a copy of the element: each mouse offset is applied afresh to the starting state and shown in
 * XOR, and the result is written back after the release. The drag also leaves its points and kind
 * in the editor record, from which DrawResizeOutline draws.
 */
#include <algorithm>
#include <cstdlib>

#include "board/editing/drawing/ElementDrawing.h"
#include "board/editing/selection/MoveSelection.h"
#include "board/footprints/editor/EditorTools.h"
#include "board/footprints/editor/EditorToolsInternal.h"
#include "board/shell/designs/DesignState.h"
#include "kit/BitStrings.h"
#include "platform/core/Coordinates.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/QuickDraw.h"

using namespace editor_tools;

namespace {

constexpr int16_t kHandleSize = 50;

// Pads, holes, targets and the other shapes centred on their point: the
// handles sit on the corners of their bounds.
bool IsCentredKind(int16_t kind) {
  return IsFlashedPadKind(kind) || kind == kHoleKind || kind == kTargetKind || kind == kArcKind ||
         kind == kArcWedgeKind || kind == kMarkerKind;
}

// Lines, frames, ovals and triangles from a start point by (PARAM2, PARAM3):
// the handles sit on the start and the end point.
bool IsTwoPointKind(int16_t kind) {
  switch (kind) {
    case kLineKind:
    case kRectFrameKind:
    case kOvalFrameKind:
    case kRectFilledKind:
    case kOvalFilledKind:
    case kTriangleFrameKind:
    case kTriangleFilledKind:
    case kLinePadKind:
      return true;
    default:
      return false;
  }
}

// param[1] is the horizontal and param[2] the vertical distance from the start; the sums are
// clamped to 16 bits.
Point EndPoint(const DesignElement& e) {
  return Point{Clamp16(e.point.v + e.param[2]), Clamp16(e.point.h + e.param[1])};
}

// The two handle squares of the element; false for kinds without handles.
bool HandleRectsOf(const DesignElement& e, Rect out[2]) {
  Point a, b;
  if (IsCentredKind(e.kind)) {
    a = Point{e.bounds.top, e.bounds.left};
    b = Point{e.bounds.bottom, e.bounds.right};
  } else if (IsTwoPointKind(e.kind)) {
    a = e.point;
    b = EndPoint(e);
  } else {
    return false;
  }
  // Outside the corners, away from the element.
  auto square = [](Point corner, int16_t dh, int16_t dv) {
    Rect r;
    // Pt2Rect puts the corners in order, so negative offsets also give a proper rectangle.
    Pt2Rect(corner, Point{Clamp16(corner.v + dv), Clamp16(corner.h + dh)}, &r);
    return r;
  };
  // The horizontal order alone decides which end gets the upper left square. With a at h 100, v
  // 100 and b at h 300, v 200, handle A covers 50 to 100 both ways and B covers h 300 to 350, v
  // 200 to 250. If b is not to the right of a, the sides swap.
  if (a.h < b.h) {
    out[kHandleA] = square(a, -kHandleSize, -kHandleSize);
    out[kHandleB] = square(b, kHandleSize, kHandleSize);
  } else {
    out[kHandleA] = square(a, kHandleSize, kHandleSize);
    out[kHandleB] = square(b, -kHandleSize, -kHandleSize);
  }
  return true;
}

// Half the horizontal and vertical extent a centred kind's parameters give.
Point HalfExtent(const DesignElement& e) {
  switch (e.kind) {
    case kOvalPadHKind:
    case kRectPadHKind:
      return Point{int16_t(e.param[0] / 2), int16_t(e.param[2] / 2)};
    case kOvalPadVKind:
    case kRectPadVKind:
    case kSpokePadOvalKind:
    case kSpokePadRectKind:
      return Point{int16_t(e.param[2] / 2), int16_t(e.param[0] / 2)};
    default:
      return Point{int16_t(e.param[0] / 2), int16_t(e.param[0] / 2)};
  }
}

// Painting twice in XOR restores the screen. Empty rectangles, which stand for no handle, are
// skipped, and the caller's pen comes back.
void PaintHandles(const Rect handles[2], bool xorMode) {
  PenState pen;
  GetPenState(&pen);
  PenNormal();
  if (xorMode) PenMode(patXor);
  for (int i = 0; i < 2; ++i)
    if (handles[i].right > handles[i].left) PaintRect(&handles[i]);
  SetPenState(&pen);
}

// What the read-out shows while a handle is dragged: the size, as (h, v).
Point SizeReadOut(const DesignElement& e, bool starting) {
  const bool second =
      (starting && (e.kind == kArcKind || e.kind == kArcWedgeKind)) || (!starting && IsTwoPointKind(e.kind));
  return Point{e.param[2], second ? e.param[1] : e.param[0]};
}

void SetOutlinePoints(FootprintEditorRecord* editor, const DesignElement& e) {
  if (IsTwoPointKind(e.kind)) {
    editor->resizeOutline[0] = e.point;
    editor->resizeOutline[1] = EndPoint(e);
  } else {
    editor->resizeOutline[0] = Point{e.bounds.top, e.bounds.left};
    editor->resizeOutline[1] = Point{e.bounds.bottom, e.bounds.right};
  }
}

}  // namespace

// Applies one offset to the element in place. Two-point shapes and arcs set their bounds
// themselves and return; centred shapes go on to the common code at the end.
void ResizeElementStep(DesignElement* element, int16_t handle, Point offset) {
  DesignElement& e = *element;
  const int32_t dh = offset.h, dv = offset.v;
  // Outward is down and right for handle B, up and left for A, so the sign makes an outward drag
  // grow the shape from either handle.
  const int32_t sign = handle == kHandleB ? 1 : -1;
  // Taken before the switch changes the parameters, as the bounds move by the difference.
  const Point before = HalfExtent(e);
  switch (e.kind) {
    case kRoundPadKind:
    case kOvalPadHKind:
    case kSquarePadKind:
    case kRectPadHKind:
    case kTargetKind:
    case kMarkerKind:
    case kHoleKind:
      // Doubled because both sides move. Dragging B of a kRectPadHKind right by 10 takes param[2]
      // from 60 to 80; the half width goes from 30 to 40, so each side moves 10 and the corner
      // follows the mouse.
      e.param[0] = Clamp16(e.param[0] + sign * 2 * dv);
      e.param[2] = Clamp16(e.param[2] + sign * 2 * dh);
      break;
    case kOvalPadVKind:
    case kRectPadVKind:
      e.param[0] = Clamp16(e.param[0] + sign * 2 * dh);
      e.param[2] = Clamp16(e.param[2] + sign * 2 * dv);
      break;
    case kSpokePadRoundKind:
    case kSpokePadOvalKind:
    case kSpokePadSquareKind:
    case kSpokePadRectKind:
    case kThermalRoundKind:
    case kThermalOvalKind:
    case kThermalSquareKind:
    case kThermalRectKind:
      // These kinds have one size to drag, and it follows the vertical movement alone.
      e.param[0] = Clamp16(e.param[0] + sign * 2 * dv);
      break;
    case kLineKind:
    case kRectFrameKind:
    case kOvalFrameKind:
    case kRectFilledKind:
    case kOvalFilledKind:
    case kTriangleFrameKind:
    case kTriangleFilledKind:
    case kLinePadKind: {
      // The bounds keep the margin they had round the two points.
      const Point a0 = e.point, b0 = EndPoint(e);
      // Must be read before the points move. With the left end at 100 and bounds.left at 95 the
      // margin is 5, and it is put round the new points below.
      const int32_t margin = std::min<int32_t>(a0.h, b0.h) - e.bounds.left;
      if (handle == kHandleB) {
        e.param[1] = Clamp16(e.param[1] + dh);
        e.param[2] = Clamp16(e.param[2] + dv);
      } else {
        // Moving the start takes the same amount off the distances, so the far end stays put:
        // start 100 and distance 200, moved by 10, give 110 and 190, still ending at 300.
        e.point = Point{Clamp16(e.point.v + dv), Clamp16(e.point.h + dh)};
        e.param[1] = Clamp16(e.param[1] - dh);
        e.param[2] = Clamp16(e.param[2] - dv);
      }
      Rect r;
      Pt2Rect(e.point, EndPoint(e), &r);
      e.bounds = OutsetRect(r, std::max<int32_t>(margin, 0));
      return;
    }
    case kArcKind:
    case kArcWedgeKind:
      // For arcs the dragged corner of the bounds moves and the parameters stay unchanged.
      if (handle == kHandleB) {
        e.bounds.bottom = Clamp16(e.bounds.bottom + dv);
        e.bounds.right = Clamp16(e.bounds.right + dh);
      } else {
        e.bounds.top = Clamp16(e.bounds.top + dv);
        e.bounds.left = Clamp16(e.bounds.left + dh);
      }
      return;
    default:
      return;
  }
  // A centred kind grows or shrinks about its point.
  const Point after = HalfExtent(e);
  e.bounds.left = Clamp16(e.bounds.left - (after.h - before.h));
  e.bounds.right = Clamp16(e.bounds.right + (after.h - before.h));
  e.bounds.top = Clamp16(e.bounds.top - (after.v - before.v));
  e.bounds.bottom = Clamp16(e.bounds.bottom + (after.v - before.v));
}

void PlaceElementHandles(FootprintEditorRecord* editor) {
  if (!editor) return;
  // Cleared first, so that without a current element, or with a kind that has no handles, both
  // squares stay empty.
  editor->handleRects[0] = editor->handleRects[1] = Rect{0, 0, 0, 0};
  const DesignElement* e = CurrentElement(editor);
  if (!e || !HandleRectsOf(*e, editor->handleRects)) return;
  Invalidate(editor, OutsetRect(editor->handleRects[0], 1));
  Invalidate(editor, OutsetRect(editor->handleRects[1], 1));
}

void DrawElementHandles(FootprintEditorRecord* editor, bool xorMode) {
  if (!editor || !CurrentElement(editor)) return;
  Focus(editor);
  PaintHandles(editor->handleRects, xorMode);
}

void EraseElementHandles(FootprintEditorRecord* editor) {
  if (!editor) return;
  Rect area = kEmptyBounds;
  for (const Rect& r : editor->handleRects)
    if (r.right > r.left) AddToBounds(&area, r);
  if (const DesignElement* e = CurrentElement(editor)) AddToBounds(&area, e->bounds);
  // The area covers the old handles and the element, with 20 units to spare. It is invalidated
  // before the squares are cleared, since it is computed from them.
  if (area.right > area.left) Invalidate(editor, OutsetRect(area, 20));
  editor->handleRects[0] = editor->handleRects[1] = Rect{0, 0, 0, 0};
}

void ResizeElementByHandle(FootprintEditorRecord* editor, Point point) {
  DesignElement* current = CurrentElement(editor);
  if (!current) return;
  // A point outside handle B counts as handle A, so the caller has to make sure that a handle was
  // hit.
  const int16_t handle = PtInRect(point, &editor->handleRects[kHandleB]) ? kHandleB : kHandleA;
  DesignElement start = *current;
  // The working copy is drawn unselected; the bit is set again in the result.
  BitClr(start.flags, kElementSelectedBit);
  editor->toolElementKind = start.kind;
  ShowCoordinates(SizeReadOut(start, true));
  const Rect oldBounds = start.bounds;
  Rect oldHandles[2] = {editor->handleRects[0], editor->handleRects[1]};
  // The element and its handles at an offset, in XOR: a second draw erases.
  auto outline = [&](Point by) {
    // Starts from the unchanged element each time, so clamping at one mouse position does not
    // carry over to the next.
    DesignElement e = start;
    ResizeElementStep(&e, handle, by);
    Rect handles[2] = {};
    if (!HandleRectsOf(e, handles)) return;
    DrawElement(editor, e, false, true);
    Focus(editor);
    PaintHandles(handles, true);
  };
  // The handles are drawn as they are: the outline starts as them.
  Focus(editor);
  PaintHandles(oldHandles, true);
  DrawElement(editor, start, false, true);
  Point offset{0, 0};
  const bool moved = TrackDragInWindow(DragWindowOf(editor, true), point, outline, &offset, [&](Point by) {
    DesignElement e = start;
    ResizeElementStep(&e, handle, by);
    SetOutlinePoints(editor, e);
    ShowCoordinates(SizeReadOut(e, false));
    HideElementInfo(editor);
  });
  // Draws once more at the last offset, which takes the remaining outline off the screen.
  outline(offset);
  DesignElement result = start;
  if (moved) ResizeElementStep(&result, handle, offset);
  // An inward drag can bring the size to zero or below; 1 is the least that is stored.
  if (result.param[0] < 1) result.param[0] = 1;
  BitSet(result.flags, kElementSelectedBit);
  editor->toolElementKind = kNoElementKind;
  // The element is looked up again after the drag loop, and nothing is written if there is no
  // current one any more.
  if (DesignElement* e = CurrentElement(editor)) *e = result;
  Invalidate(editor, OutsetRect(oldBounds, 2));
  Invalidate(editor, OutsetRect(result.bounds, 2));
  for (const Rect& r : oldHandles) Invalidate(editor, r);
  // Comes after the write-back because the new squares are computed from the stored element.
  PlaceElementHandles(editor);
}

void DrawResizeOutline(FootprintEditorRecord* editor) {
  // Kinds up to kRoundPadKind have no outline here.
  if (!editor || editor->toolElementKind <= kRoundPadKind) return;
  Focus(editor);
  PenState pen;
  GetPenState(&pen);
  // The sign of the line width is dropped and the pen is at least 1 wide: -8 gives 8, 0 gives 1.
  const int16_t width = int16_t(std::max<int32_t>(1, std::abs(editor->lineWidth)));
  PenNormal();
  // In XOR a second call with the same points erases the first.
  PenMode(patXor);
  PenSize(width, width);
  const Point a = editor->resizeOutline[0], b = editor->resizeOutline[1];
  Rect r;
  Pt2Rect(a, b, &r);
  switch (editor->toolElementKind) {
    case kLineKind:
      // A line is shown as the frame of a rectangle widened by half the pen, not as a stroke.
      PointsToWidenedRect(&a, &b, true, &r, int16_t(width / 2));
      FrameRect(&r);
      break;
    case kRectFrameKind:
      FrameRect(&r);
      break;
    case kRectFilledKind:
      PaintRect(&r);
      break;
    case kOvalFrameKind:
      FrameOval(&r);
      break;
    case kOvalFilledKind:
      PaintOval(&r);
      break;
    default:
      break;
  }
  SetPenState(&pen);
}
