#include "board/footprints/creation/DragPreviews.h"

#include <cstdlib>
#include <functional>

#include "board/database/records/DesignRecords.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/editing/drawing/StatusTexts.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/state/EditingState.h"
#include "board/footprints/generators/GeneratedPads.h"
#include "board/shell/designs/DesignState.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Events.h"

namespace {

// The pen and colours of a preview for the life of the loop. A drag in the
// design window draws and reads the mouse in its main pane; any other window
// (the footprint editor) was focused by its own click, and stays so.
class PreviewPen {
 public:
  explicit PreviewPen(int16_t windowKind) {
    if (windowKind == kDesignWindowKind) FocusDesignWindow();
    GetPenState(&pen_);
    fore_ = GetForeColorPacked();
    back_ = GetBackColorPacked();
    ForeColorPacked(kPackedBlack);
    BackColorPacked(kPackedWhite);
  }
  ~PreviewPen() {
    SetPenState(&pen_);
    ForeColorPacked(fore_);
    BackColorPacked(back_);
  }
  PreviewPen(const PreviewPen&) = delete;
  PreviewPen& operator=(const PreviewPen&) = delete;

 private:
  PenState pen_;
  PackedColor fore_, back_;
};

void XorPen(int16_t width) {
  PenNormal();
  PenMode(patXor);
  const int16_t w = width > 0 ? width : 1;
  PenSize(w, w);
}

void ShowCoordinates(Point p) {
  if (gCurrentDesign) ShowDesignCoordinates(gCurrentDesign, p);
}

int16_t Sign(int32_t x) { return x < 0 ? -1 : 1; }

bool Same(Point a, Point b) { return a.h == b.h && a.v == b.v; }
bool IsZero(const Rect& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

Rect Ordered(Point a, Point b) {
  return Rect{std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
}

// Shift makes the drag's two distances equal: the smaller takes the
// greater's size with its own sign.
Point SquareUp(Point start, Point mouse) {
  int32_t dh = mouse.h - start.h, dv = mouse.v - start.v;
  if (std::abs(dv) > std::abs(dh))
    dh = Sign(dh) * std::abs(dv);
  else
    dv = Sign(dv) * std::abs(dh);
  return Point{ClampToInt16(start.v + dv), ClampToInt16(start.h + dh)};
}

// The common loop: while the button is held, and once more for the point
// where it went up, the mouse point is constrained and snapped; a point that
// differs from the last one goes to step (which erases the shape last drawn
// and draws the next). The coordinates follow each new point (every step
// with everyStep). The return is the last point reached.
Point Track(Point start, bool square, bool everyStep, const std::function<void(Point)>& step) {
  Point last = start;
  ShowCoordinates(start);
  for (bool down = true; down;) {
    down = StillDown();
    Point mouse;
    GetMouse(&mouse);
    if (square) mouse = SquareUp(start, mouse);
    SnapToGrid(&mouse, false);
    if (Same(mouse, last)) {
      if (everyStep) ShowCoordinates(mouse);
      continue;
    }
    step(mouse);
    last = mouse;
    ShowCoordinates(mouse);
  }
  return last;
}

}  // namespace

namespace {

// The frame of a rectangle or an oval in the rectangle that `spanned` gives
// for the start and the mouse point; Shift held at the start makes it square.
void DragFramedShape(Point start, Rect* rect, int16_t penWidth, bool oval, int16_t windowKind,
                     const std::function<Rect(Point)>& spanned) {
  PreviewPen pen(windowKind);
  const bool square = IsKeyDown(kVKShift);
  Rect shown{0, 0, 0, 0};
  auto frame = [&](const Rect& r) {
    XorPen(penWidth);
    if (oval)
      FrameOval(&r);
    else
      FrameRect(&r);
  };
  Track(start, square, false, [&](Point mouse) {
    if (!IsZero(shown)) frame(shown);
    shown = spanned(mouse);
    frame(shown);
  });
  if (!IsZero(shown)) frame(shown);
  *rect = shown;
}

}  // namespace

void DragRectangle(Point start, Rect* rect, int16_t penWidth, int16_t windowKind) {
  DragFramedShape(start, rect, penWidth, false, windowKind, [&](Point mouse) { return Ordered(start, mouse); });
}

void DragOval(Point start, Rect* rect, int16_t penWidth, int16_t windowKind) {
  DragFramedShape(start, rect, penWidth, true, windowKind, [&](Point mouse) {
    const int32_t e = std::max<int32_t>(mouse.h - start.h, mouse.v - start.v);
    return Ordered(start, Point{ClampToInt16(start.v + e), ClampToInt16(start.h + e)});
  });
}

void DrawGeneratorPreview(int16_t shapeKind, Point* start, Point* extent, int16_t penWidth, int16_t windowKind) {
  SnapToGrid(start, false);
  Rect r{0, 0, 0, 0};
  if (shapeKind == kOvalFrameKind)
    DragOval(*start, &r, penWidth, windowKind);
  else
    DragRectangle(*start, &r, penWidth, windowKind);
  *extent = Point{0, 0};
  if (IsZero(r)) return;
  *start = Point{r.top, r.left};
  *extent = Point{int16_t(r.bottom - r.top), int16_t(r.right - r.left)};
  SnapToGrid(extent, false);
}

void DragLine(Point start, Point* delta, int16_t penWidth, int16_t windowKind) {
  PreviewPen pen(windowKind);
  Point shown{0, 0};
  auto line = [&](Point d) {
    XorPen(penWidth);
    DrawThickLineArea(&start, &d, penWidth, false);
  };
  gRubberBandFlag = 1;
  Track(start, false, true, [&](Point mouse) {
    int32_t dh = mouse.h - start.h, dv = mouse.v - start.v;
    if (!IsKeyDown(kVKControl) && dh != 0 && dv != 0) {
      const int32_t ah = std::abs(dh), av = std::abs(dv);
      if (ah < av)
        dh = av / ah >= 3 ? 0 : Sign(dh) * av;
      else
        dv = ah / av >= 3 ? 0 : Sign(dv) * ah;
    }
    line(shown);
    shown = Point{ClampToInt16(dv), ClampToInt16(dh)};
    line(shown);
  });
  line(shown);
  gRubberBandFlag = 0;
  *delta = shown;
}

void DragArc(Point start, Point* end, Rect* rect, int16_t* startAngle, bool paint, int16_t penWidth,
             int16_t windowKind) {
  PreviewPen pen(windowKind);
  const bool square = IsKeyDown(kVKShift);
  Point shownEnd = start;
  Rect shown{0, 0, 0, 0};
  int16_t angle = 0;
  auto arc = [&](Point to, Rect* r, int16_t* a) {
    XorPen(penWidth);
    QuarterArcBetweenPoints(&start, &to, paint, r, penWidth, a);
  };
  Track(start, square, false, [&](Point mouse) {
    if (!IsZero(shown)) arc(shownEnd, nullptr, nullptr);
    shownEnd = mouse;
    arc(shownEnd, &shown, &angle);
  });
  // The arc element is drawn in its place once it is made.
  if (!IsZero(shown)) arc(shownEnd, nullptr, nullptr);
  *end = shownEnd;
  *rect = shown;
  *startAngle = angle;
}

void DragTriangle(Point start, Point* end, Rect* rect, bool paint, int16_t penWidth, int16_t windowKind) {
  PreviewPen pen(windowKind);
  Point shownEnd = start;
  Rect shown{0, 0, 0, 0};
  auto triangle = [&](Point to) {
    DesignElement e;
    SetElement(&e, penWidth, int16_t(to.h - start.h), int16_t(to.v - start.v), 0, 0, 0,
               paint ? kTriangleFilledKind : kTriangleFrameKind, 1, start, Ordered(start, to));
    XorPen(penWidth);
    DrawBoardElement(0, &e, 1, 0, 1, 0, nullptr);
    return gLastDrawnRect;
  };
  Track(start, false, false, [&](Point mouse) {
    if (!IsZero(shown)) triangle(shownEnd);
    shownEnd = mouse;
    shown = triangle(shownEnd);
  });
  if (!IsZero(shown)) triangle(shownEnd);
  *end = shownEnd;
  *rect = shown;
}
