/*
 * Turns board elements into QuickDraw calls. DrawBoardElement is the main path:
 * PrepareElementShape copies an element into a shape at the wanted scale, SetElementLayerStyle
 * sets colour and pattern, and DrawElementShape picks the routine for the kind. That order
 * matters, since the routines rely on the pen already set. The drawn extent goes back to callers
 * through gLastDrawnRect, while gZoomScale, gOutlinePads and gPrinting change how shapes come out.
 * The rest draws markers, the sheet frame, page breaks and the locator cross, and snaps points to
 * the grid of the front window.
 */
#include "board/editing/drawing/ElementDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/NetDrawing.h"
#include "board/database/records/BoardPredicates.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/state/EditingState.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/settings/BuiltInTables.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/BitStrings.h"
#include "platform/core/Coordinates.h"
#include "platform/core/Memory.h"
#include "platform/core/Ticks.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Printing.h"
#include "platform/ui/Windows.h"
#include "suite/drawing/MarkerSymbols.h"
#include "suite/drawing/PageBreaks.h"

// Either flag alone is enough for DrawDesignPageBreaks to draw; with both at zero it returns
// before it looks at the print record.
uint8_t gPageBreaksForPrinting = 1;
uint8_t gPageBreaksForPlotting = 0;

namespace {

// Far end of the lines drawn across the sheet and the upper limit of its frame; it stays below
// 32767, so it fits a 16-bit QuickDraw coordinate.
constexpr int16_t kExtent = 32000;

// A zoom of 10 means unreduced. Zero or a negative zoom reads as 10 too, which keeps the divisions
// by this value away from zero. At zoom 20, Scale(50) is 50 * 10 / 20 = 25.
int16_t ZoomDivisor() { return gZoomScale > 0 ? gZoomScale : 10; }
// size x 10 / gZoomScale, truncating toward zero.
int16_t Scale(int32_t v) { return Clamp16(v * 10 / ZoomDivisor()); }

void StandardPenPattern(int16_t index) {
  Pattern pat;
  GetStandardPattern(index, &pat);
  PenPat(&pat);
}

// Takes the corners in any order and sorts them, so shapes with negative extents still give a
// proper rectangle. The arguments run left, top, right, bottom, whereas Rect itself is filled top,
// left, bottom, right.
Rect MakeRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return Rect{Clamp16(std::min(top, bottom)), Clamp16(std::min(left, right)), Clamp16(std::max(top, bottom)),
              Clamp16(std::max(left, right))};
}

// The two distances are half extents, horizontal first, so the result is twice as wide and twice
// as high as the values passed.
Rect Around(Point p, int32_t halfH, int32_t halfV) {
  return MakeRect(p.h - halfH, p.v - halfV, p.h + halfH, p.v + halfV);
}

// A line between two points with a square pen of the width, centred.
void CentredLine(int32_t h0, int32_t v0, int32_t h1, int32_t v1, int32_t width) {
  // A QuickDraw pen hangs below and to the right of its position, so both ends move up and left by
  // half the width. With width 10, a line at v 100 runs at 95 and covers 95 to 105. The pen size
  // stays changed for the caller.
  if (width < 1) width = 1;
  int16_t w = Clamp16(width);
  PenSize(w, w);
  MoveTo(Clamp16(h0 - w / 2), Clamp16(v0 - w / 2));
  LineTo(Clamp16(h1 - w / 2), Clamp16(v1 - w / 2));
}

// Painted shapes are framed with the 1-unit pen while gOutlinePads is set.
void PaintShape(bool oval, const Rect& r) {
  // Only the pen size is altered for the outline, and the saved state brings it back, so the
  // layer's colour and pattern also apply to whatever the caller draws next.
  if (gOutlinePads) {
    PenState saved;
    GetPenState(&saved);
    PenSize(1, 1);
    if (oval)
      FrameOval(&r);
    else
      FrameRect(&r);
    SetPenState(&saved);
    return;
  }
  if (oval)
    PaintOval(&r);
  else
    PaintRect(&r);
}

// The hole of a pad: erased. In XOR mode an erase would leave pixels that a
// second draw cannot take back, so the disc is drawn in XOR too (painted over
// a painted pad it clears the hole and comes back off the second time; over an
// outlined pad its outline shows).
void EraseHole(const Rect& r, bool xorMode) {
  // An empty hole is legal input: DrawHoleElement gets one when its ring leaves no room inside.
  if (r.right <= r.left || r.bottom <= r.top) return;
  if (!xorMode) {
    EraseOval(&r);
    return;
  }
  PenState saved;
  GetPenState(&saved);
  PenMode(srcXor);
  if (gOutlinePads) {
    PenSize(1, 1);
    FrameOval(&r);
  } else {
    PaintOval(&r);
  }
  SetPenState(&saved);
}

int16_t SignOf(int32_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

}  // namespace

// ---- Pads ------------------------------------------------------------------------------

// The pad rectangle of a pad kind, its shape, and the radius of its hole.
namespace {
// Result of PadGeometry, shared by the drawing routines and by DrawBoardElement when it records
// the area of a gap pad, so that both use the same extent.
struct PadShape {
  Rect rect;
  bool oval;
  int32_t holeRadius;
};

// Halves the diameters: width gives the pad's radius, param2 the hole's, and param3 the long side
// of oblong pads. Width 60 with param2 28 gives a pad radius of 30 and a hole radius of 14; a
// horizontal oval with param3 100 then reaches 50 to each side and 30 up and down.
static PadShape PadGeometry(int16_t kind, const ElementShape& e) {
  int32_t r = e.width / 2, h = e.param2 / 2;
  // A hole as large as the pad or larger is dropped, as it would leave nothing of the pad to see.
  if (r <= h) h = 0;
  // Reduced pads can shrink to a radius of zero; they are kept at 1 so that they still show,
  // without a hole.
  if (r < 1) {
    r = 1;
    h = 0;
  }
  int32_t halfL = e.param3 / 2;
  int32_t hh = r, vh = r;
  bool oval = false;
  switch (kind) {
    case kRoundPadKind:
    case kSpokePadRoundKind:
      oval = true;
      break;
    case kOvalPadHKind:  // L wide, W tall
      oval = true;
      hh = halfL;
      break;
    case kOvalPadVKind:
    case kSpokePadOvalKind:  // W wide, L tall
      oval = true;
      vh = halfL;
      break;
    case kSquarePadKind:
    case kSpokePadSquareKind:
      break;
    case kRectPadHKind:
      hh = halfL;
      break;
    case kRectPadVKind:
    case kSpokePadRectKind:
      vh = halfL;
      break;
    default:
      break;
  }
  return PadShape{Around(e.p1, hh, vh), oval, h};
}
}  // namespace

// Paints the pad first and opens the hole afterwards, since the hole is made by erasing or by XOR
// over the painted pad. The recorded area is the pad's rectangle, whatever happens to the hole.
static void DrawPadKind(int16_t kind, const ElementShape& e) {
  PadShape pad = PadGeometry(kind, e);
  PaintShape(pad.oval, pad.rect);
  if (e.recordArea) gLastDrawnRect = pad.rect;
  int32_t h = pad.holeRadius;
  // On paper the design's hole mode decides: 0 keeps the true hole, 1 limits its radius to 7, and
  // other values leave the pad solid. A hole radius of 14 thus prints as 7 in mode 1.
  if (gPrinting) {
    int16_t mode = gCurrentDesign ? ViewState(gCurrentDesign)->printPadHoleMode : 0;
    if (mode == 1)
      h = std::min<int32_t>(h, 7);
    else if (mode != 0)
      h = 0;
  }
  if (e.param2 != 0 && h > 0) EraseHole(Around(e.p1, h, h), e.xorMode);
}

void DrawRoundPad(const ElementShape& e) { DrawPadKind(kRoundPadKind, e); }
void DrawOvalPadH(const ElementShape& e) { DrawPadKind(kOvalPadHKind, e); }
void DrawOvalPadV(const ElementShape& e) { DrawPadKind(kOvalPadVKind, e); }
void DrawSquarePad(const ElementShape& e) { DrawPadKind(kSquarePadKind, e); }
void DrawRectPadH(const ElementShape& e) { DrawPadKind(kRectPadHKind, e); }
void DrawRectPadV(const ElementShape& e) { DrawPadKind(kRectPadVKind, e); }

// Spoke pads 40..43: the pad, its spokes of width Gap, and the hole.
static void DrawSpokePad(int16_t kind, const ElementShape& e) {
  // Draws the pad, then the two crossing spokes, then the hole once more, because the spokes run
  // through the centre and cover the hole that DrawPadKind made.
  PadShape pad = PadGeometry(kind, e);
  {
    PenState saved;
    GetPenState(&saved);
    DrawPadKind(kind, e);
    SetPenState(&saved);
  }
  // When the area is being recorded the spokes follow the computed pad; otherwise they follow the
  // element's own bounds, already scaled if the drawing is.
  Rect spokes = e.recordArea ? pad.rect : e.bounds;
  int32_t gap = std::max<int32_t>(e.param4, 1);
  // Upright spokes run Gap past the rectangle at both ends and are Gap wide, so they stick out on
  // all four sides.
  if (!e.diagonalSpokes) {
    CentredLine(e.p1.h, spokes.top - gap, e.p1.h, spokes.bottom + gap, gap);
    CentredLine(spokes.left - gap, e.p1.v, spokes.right + gap, e.p1.v, gap);
  } else {
    int32_t inset;
    if (kind == kSpokePadRoundKind || kind == kSpokePadOvalKind) {
      int32_t d = std::min<int32_t>(e.width, kind == kSpokePadRoundKind ? e.width : e.param3);
      // Places the ends on the diagonal at Gap beyond the round edge, 707/1000 standing for the
      // cosine of 45 degrees. For width 100 and Gap 10 the inset is 50 - 60 * 707 / 1000 = 8, so
      // each end lies 42 from the centre both ways, about 60 along the diagonal.
      inset = d / 2 - (gap + d / 2) * 707 / 1000;
    } else {
      // A negative inset widens the rectangle, which carries the diagonals past the corners of
      // square and rectangular pads.
      inset = -gap;
    }
    Rect r = MakeRect(spokes.left + inset, spokes.top + inset, spokes.right - inset, spokes.bottom - inset);
    CentredLine(r.left, r.top, r.right, r.bottom, gap);
    CentredLine(r.left, r.bottom, r.right, r.top, gap);
  }
  // This is a diameter, unlike the radius in DrawPadKind. The limit of 15 for mode 1 halves to 7,
  // the same printed hole size as there.
  int32_t id = e.param2;
  if (gPrinting) {
    int16_t mode = gCurrentDesign ? ViewState(gCurrentDesign)->printPadHoleMode : 0;
    if (mode == 1)
      id = std::min<int32_t>(id, 15);
    else if (mode != 0)
      id = 0;
  }
  if (id / 2 > 0) {
    // The white pattern goes on for the hole only; the saved state then returns the layer's
    // pattern to the pen.
    PenState saved;
    GetPenState(&saved);
    Pattern white;
    GetStandardPattern(0, &white);
    PenPat(&white);
    Rect hole = Around(e.p1, id / 2, id / 2);
    PaintOval(&hole);
    SetPenState(&saved);
  }
  if (e.recordArea) gLastDrawnRect = pad.rect;
}

void DrawSpokePadRound(const ElementShape& e) {
  DrawSpokePad(e.kind == kSpokePadOvalKind ? kSpokePadOvalKind : kSpokePadRoundKind, e);
}
void DrawSpokePadRect(const ElementShape& e) {
  DrawSpokePad(e.kind == kSpokePadRectKind ? kSpokePadRectKind : kSpokePadSquareKind, e);
}

// The rectangle of thermal rings and squares.
static Rect ThermalRect(const ElementShape& e) {
  // While recording, the rectangle comes from the centre, width and height of the element, so its
  // stored bounds need not be up to date; otherwise the bounds are taken as they are.
  if (e.recordArea) return Around(e.p1, e.width / 2, e.param3 / 2);
  return e.bounds;
}

void DrawThermalRing(const ElementShape& e) {
  Rect r = ThermalRect(e);
  int16_t gap = int16_t(std::max<int32_t>(e.param4, 1));
  PenSize(gap, gap);
  // Four arcs of 60 degrees leave openings of 30 degrees centred on the top, right, bottom and
  // left: the first arc covers 15 to 75 and the next starts at 105, so the right-hand opening runs
  // from 75 to 105.
  for (int16_t start : {15, 105, 195, 285}) FrameArc(&r, start, 60);
}

// Draws four separate corners with an opening in the middle of each side. Right and bottom strokes
// are pulled in by the pen width, as the pen hangs right and down, which keeps them inside the
// rectangle.
void DrawThermalSquare(const ElementShape& e) {
  Rect r = ThermalRect(e);
  int32_t g = std::max<int32_t>(e.param4, 1);
  PenSize(Clamp16(g), Clamp16(g));
  int32_t h = e.p1.h, v = e.p1.v;
  auto path = [](std::initializer_list<std::pair<int32_t, int32_t>> pts) {
    bool first = true;
    for (auto [x, y] : pts) {
      if (first)
        MoveTo(Clamp16(x), Clamp16(y));
      else
        LineTo(Clamp16(x), Clamp16(y));
      first = false;
    }
  };
  // The openings are 2 * g wide once the pen width is counted. With h 100 and g 10, this corner
  // starts at 110, and the top left one ends its pen at 80, which covers up to 90.
  path({{h + g, r.top}, {r.right - g, r.top}, {r.right - g, v - 2 * g}});
  path({{r.right - g, v + g}, {r.right - g, r.bottom - g}, {h + g, r.bottom - g}});
  path({{h - 2 * g, r.top}, {r.left, r.top}, {r.left, v - 2 * g}});
  path({{r.left, v + g}, {r.left, r.bottom - g}, {h - 2 * g, r.bottom - g}});
}

// ---- Lines, rectangles, ovals, arcs ------------------------------------------------------

void DrawTickedLine(const ElementShape& e) {
  // Works on the unscaled start, delta and line width, because DrawThickLineArea does the scaling.
  // A line without length has no direction for the tick and ends after the first call.
  Point delta = e.delta;
  DrawThickLineArea(&e.start, &delta, e.lineWidth, e.recordArea);
  Rect first = gLastDrawnRect;
  if (delta.h == 0 && delta.v == 0) return;
  int32_t t = e.kind == kTickedLineLeftKind ? 50 : -50;
  Point mid{Clamp16(e.start.v + delta.v / 2), Clamp16(e.start.h + delta.h / 2)};
  // The tick is the line's direction turned by a quarter, using signs only, so its length does not
  // depend on the line. A left tick on a line going right has v -50 and h 0, straight up; on a
  // diagonal line it goes 50 both ways.
  Point tick{Clamp16(-SignOf(delta.h) * t), Clamp16(SignOf(delta.v) * t)};
  DrawThickLineArea(&mid, &tick, e.lineWidth, e.recordArea);
  // The second call replaced the recorded area with the tick's, so the line's own area, kept in
  // first, is joined to it again.
  if (e.recordArea) UnionRect(&first, &gLastDrawnRect, &gLastDrawnRect);
}

void DrawNothing(const ElementShape&) {}

// The opposite corner p2 was derived from param2 and param3, either of which may be negative;
// MakeRect sorts the corners. A framed rectangle keeps its pen width inside r, so r is the full
// drawn extent.
static void DrawRectShape(const ElementShape& e, bool paint) {
  Rect r = MakeRect(e.p1.h, e.p1.v, e.p2.h, e.p2.v);
  if (paint) {
    PaintShape(false, r);
  } else {
    PenSize(e.width, e.width);
    FrameRect(&r);
  }
  if (e.recordArea) gLastDrawnRect = r;
}

static void DrawOvalShape(const ElementShape& e, bool paint) {
  if (e.param2 == 0) return;  // dX 0: nothing
  Rect r = MakeRect(e.p1.h, e.p1.v, e.p2.h, e.p2.v);
  if (paint) {
    PaintShape(true, r);
  } else {
    PenSize(e.width, e.width);
    FrameOval(&r);
  }
  if (e.recordArea) gLastDrawnRect = r;
}

void DrawRectFrameOrFill(const ElementShape& e) { DrawRectShape(e, e.kind == kRectFilledKind); }
void DrawRectFilledAlt(const ElementShape& e) { DrawRectShape(e, true); }
void DrawOvalFrameOrFill(const ElementShape& e) { DrawOvalShape(e, e.kind == kOvalFilledKind); }
void DrawOvalFilledAlt(const ElementShape& e) { DrawOvalShape(e, true); }

void DrawHoleElement(const ElementShape& e) {
  // The element is a ring 5 units thick: param2 of 30 gives a disc of radius 15 and an inner hole
  // of radius 10. At radius 5 or less the inner rectangle is empty and the disc stays solid.
  int32_t radius = std::max<int32_t>(e.param2 / 2, 1);
  Rect disc = Around(e.p1, radius, radius);
  PaintShape(true, disc);
  Rect inner = disc;
  InsetRect(&inner, 5, 5);
  EraseHole(inner, e.xorMode);
  if (e.recordArea) gLastDrawnRect = disc;
}

void DrawTargetElement(const ElementShape& e) {
  ResetPen();
  // The circle has the element's width as its diameter, and the cross reaches half as far again.
  // For width 100 the radius is 50 and each arm 75 long.
  int32_t radius = std::max<int32_t>(e.width / 2, 1);
  Rect circle = Around(e.p1, radius, radius);
  FrameOval(&circle);
  // The cross: its points are already scaled, so it is drawn unscaled.
  int32_t arm = e.width * 3 / 4;
  CentredLine(e.p1.h - arm, e.p1.v, e.p1.h + arm, e.p1.v, 10);
  CentredLine(e.p1.h, e.p1.v - arm, e.p1.h, e.p1.v + arm, 10);
  if (e.recordArea) gLastDrawnRect = circle;
}

void DrawTickedArc(const ElementShape& e) {
  const int16_t kind = e.kind == kTickedArcInKind ? kTickedArcInKind : kTickedArcOutKind;
  DrawArcElementShape(&e.bounds, e.param4, e.pin, e.width, false);
  // The middle angle of the arc decides where the tick goes. The remainder keeps its sign in C++,
  // so each quadrant is tested with a positive and a negative range: -315 and 45 both pick the top
  // right corner.
  int32_t m = (e.pin / 2 + e.param4) % 360;
  // A seventh of the box, stepped in from a corner, lands almost on the curve. In a box of 140 the
  // corner is about 99 from the centre; 20 inward both ways leaves about 71, against a radius of
  // 70. The outward tick therefore covers corner to curve, and the inward one starts at the curve
  // and goes the same distance further in.
  int32_t q = (e.bounds.right - e.bounds.left) / 7;
  int32_t v = (e.bounds.bottom - e.bounds.top) / 7;
  int32_t ch, cv, dh, dv;  // the corner and the direction toward the centre
  if ((m >= 0 && m <= 90) || (m >= -359 && m <= -271)) {
    ch = e.bounds.right, cv = e.bounds.top, dh = -1, dv = 1;
  } else if ((m >= 91 && m <= 180) || (m >= -270 && m <= -181)) {
    ch = e.bounds.right, cv = e.bounds.bottom, dh = -1, dv = -1;
  } else if ((m >= 181 && m <= 270) || (m >= -180 && m <= -91)) {
    ch = e.bounds.left, cv = e.bounds.bottom, dh = 1, dv = -1;
  } else {
    ch = e.bounds.left, cv = e.bounds.top, dh = 1, dv = 1;
  }
  // The bounds have already been scaled if scaling was wanted, and DrawThickLineArea would divide
  // by the zoom again. The zoom is set to 10 for this one call and must be put back afterwards.
  int16_t savedZoom = gZoomScale;
  gZoomScale = 10;
  Point from, delta{Clamp16(dv * v), Clamp16(dh * q)};
  if (kind == kTickedArcInKind)
    from = Point{Clamp16(cv + dv * v), Clamp16(ch + dh * q)};
  else
    from = Point{Clamp16(cv), Clamp16(ch)};
  DrawThickLineArea(&from, &delta, e.width, false);
  gZoomScale = savedZoom;
}

// Draws a right-angled triangle with its apex at p1 and the middle of its long side at p2, after
// p2 has been moved to the nearest of eight directions. The points are already scaled, so the
// sides use DrawLinePoints, which does not scale.
static void DrawTriangle(const ElementShape& e, bool filled) {
  int32_t dv = e.p2.v - e.p1.v, dh = e.p2.h - e.p1.h;
  int32_t av = std::abs(dv), ah = std::abs(dh);
  // The direction counts as diagonal while the longer leg is less than three times the shorter,
  // and the shorter is then raised to match. With dh 100, a dv of 40 becomes 100, whereas a dv of
  // 30 becomes 0 and the triangle points along the axis.
  if (dv != 0 && dh != 0 && std::max(av, ah) < 3 * std::min(av, ah)) {
    if (av < ah)
      dv = SignOf(dv) * ah;
    else
      dh = SignOf(dh) * av;
  } else if (av < ah) {
    dv = 0;
  } else {
    dh = 0;
  }
  int32_t h = e.p1.h, v = e.p1.v;
  Point a = e.p1, b, c;
  auto P = [](int32_t ph, int32_t pv) { return Point{Clamp16(pv), Clamp16(ph)}; };
  // Along an axis the long side lies at the given distance and spreads equally to both sides. In
  // the diagonal cases the two other corners lie on the axes through p1 at twice the distance,
  // which puts the middle of the long side at the same place.
  if (dv == 0) {
    b = P(h + dh, v + dh);
    c = P(h + dh, v - dh);
  } else if (dh == 0) {
    b = P(h - dv, v + dv);
    c = P(h + dv, v + dv);
  } else if (SignOf(dv) == SignOf(dh)) {
    b = P(h, v + 2 * dv);
    c = P(h + 2 * dv, v);
  } else {
    b = P(h + 2 * dh, v);
    c = P(h, v - 2 * dh);
  }
  DrawLinePoints(&a, &b, e.width);
  DrawLinePoints(&b, &c, e.width);
  DrawLinePoints(&c, &a, e.width);
  if (filled) {
    // The polygon is recorded from the same three corners and closed back to the first; it fills
    // the inside that the outlines leave open. It must be released after use, and a failed
    // OpenPoly leaves just the outlines.
    PolyHandle poly = OpenPoly();
    MoveTo(a.h, a.v);
    LineTo(b.h, b.v);
    LineTo(c.h, c.v);
    LineTo(a.h, a.v);
    ClosePoly();
    if (poly) {
      if (gOutlinePads) {
        PenSize(1, 1);
        FramePoly(poly);
      } else {
        PaintPoly(poly);
      }
      KillPoly(poly);
    }
  }
  // Two sides from the apex span all three corners. The widening by half the line width takes in
  // the strokes, and the area is set here whether or not recordArea is on.
  Rect ab = MakeRect(a.h, a.v, b.h, b.v), ac = MakeRect(a.h, a.v, c.h, c.v);
  UnionRect(&ab, &ac, &gLastDrawnRect);
  InsetRect(&gLastDrawnRect, int16_t(-e.width / 2), int16_t(-e.width / 2));
}

void DrawTriangleFramed(const ElementShape& e) { DrawTriangle(e, false); }
void DrawTriangleFilled(const ElementShape& e) { DrawTriangle(e, true); }

// Position and size come from the design's image slot, not from the element that triggers the
// drawing. Image numbers run from 1 to 4 and index the slots from 0; other numbers, or a slot
// without an image, draw nothing. The srcOr mode leaves what lies beneath the white parts visible.
void DrawBackgroundImage() {
  DesignRecord* design = gCurrentDesign;
  if (!design) return;
  DesignViewState* view = ViewState(design);
  int16_t n = view->backgroundImageNumber;
  if (n < 1 || n > 4) return;
  const BackgroundImageSlot& slot = view->backgroundImages[n - 1];
  if (!slot.image) return;
  CopyBits(slot.image, GetPort(), &slot.bounds, &slot.destination, srcOr, nullptr);
}

// False for the straight line kinds: DrawThickLineArea divides those by the zoom itself, so
// scaling them in PrepareElementShape as well would shrink them twice.
static bool IsScaledByDrawing(int16_t kind) {
  return kind != kLineKind && kind != kLinePadKind && kind != kTickedLineKind && kind != kTickedLineRightKind &&
         kind != kTickedLineLeftKind;
}

// ---- Layer style ---------------------------------------------------------------------------

const uint8_t* TableSelectionPattern(const LayerDisplaySettings* table) {
  // The design's own selection pattern applies only when the table is that design's table,
  // compared by address; another table or none gets the first frame pattern.
  if (gCurrentDesign && table == &gCurrentDesign->layerDisplayTable) return gCurrentDesign->selectionPattern;
  return gFramePatterns[0];
}

// Sets foreground colour and pen pattern for a layer, and skips the work when layer and selection
// state match the last call. The table is not part of that check, so a caller that switches tables
// must have gPenLayerState reset in between, as DrawBoardElement does after each element.
void SetElementLayerStyle(int16_t layer, bool selected, const LayerDisplaySettings* table) {
  uint16_t state = selected ? 1 : 0;
  if (gCachedDrawLayer == layer && gPenLayerState == state) return;
  if (!table) {
    ForeColorPacked(kPackedBlack);
    StandardPenPattern(1);
  } else {
    // Layers outside 1 to 32 borrow the style of the nearest valid layer, though the cache below
    // keeps the number as passed.
    GetLayerDrawStyle(std::clamp<int16_t>(layer, 1, 32), &gLayerDrawStyle, table, selected);
    ForeColorPacked(PackedColor(gLayerDrawStyle.colour));
    // The layer's standard pattern, or the selection pattern for a selected
    // element on screen.
    if (selected && !gPrinting && !gAllLayersMode) {
      Pattern pat;
      std::memcpy(pat.pat, TableSelectionPattern(table), 8);
      PenPat(&pat);
    } else {
      int16_t index = gLayerDrawStyle.pattern;
      Pattern pat;
      // A pattern number that cannot be found falls back to standard pattern 1, so the pen never
      // receives an unfilled pattern.
      if (!GetStandardPattern(index, &pat)) GetStandardPattern(1, &pat);
      PenPat(&pat);
    }
  }
  gCachedDrawLayer = layer;
  gPenLayerState = state;
}

// ---- Elements ------------------------------------------------------------------------------

void PrepareElementShape(const DesignElement* element, bool recordArea, bool xorMode, bool scaled,
                         uint8_t diagonalSpokes, ElementShape* shape) {
  // Fills the shape with two sets of values: start, delta, lineWidth and markerSize stay in board
  // units for routines that scale themselves, while p1, bounds, width and param2 to param4 are
  // scaled when asked. At zoom 20 a pad of width 50 gets width 25, and a line keeps its lineWidth
  // of 50.
  const DesignElement& el = *element;
  const int16_t kind = el.kind;
  ElementShape e{};
  e.kind = kind;
  e.recordArea = recordArea;
  e.xorMode = xorMode;
  e.scaled = scaled;
  e.diagonalSpokes = diagonalSpokes;
  e.pin = el.pinIndex;
  e.start = el.point;
  // Point takes v first, so param[2] is the vertical part and param[1] the horizontal one.
  e.delta = Point{el.param[2], el.param[1]};
  e.lineWidth = el.param[0];
  e.markerSize = el.param[3];
  if (scaled && IsScaledByDrawing(kind)) {
    e.p1 = Point{Scale(el.point.v), Scale(el.point.h)};
    e.bounds = Rect{Scale(el.bounds.top), Scale(el.bounds.left), Scale(el.bounds.bottom), Scale(el.bounds.right)};
    e.width = Scale(el.param[0]);
    e.param2 = Scale(el.param[1]);
    e.param3 = Scale(el.param[2]);
    // Only for gap pads is this value a length. For arcs it is the start angle, which must not
    // change with the zoom.
    e.param4 = IsGapPadKind(kind) ? Scale(el.param[3]) : el.param[3];
  } else {
    e.p1 = el.point;
    e.bounds = el.bounds;
    e.width = el.param[0];
    e.param2 = el.param[1];
    e.param3 = el.param[2];
    e.param4 = el.param[3];
  }
  // Opposite corner of rectangles and ovals, and the direction point of triangles; it is worked
  // out from scaled values so that it agrees with p1.
  e.p2 = Point{Clamp16(e.p1.v + e.param3), Clamp16(e.p1.h + e.param2)};
  if (e.width < 2) e.width = 1;
  *shape = e;
}

// Expects colour, pattern and mode to be set already. Thermal kinds record no area here;
// DrawBoardElement does that for them afterwards.
void DrawElementShape(const ElementShape& e) {
  switch (e.kind) {
    case kRoundPadKind:
      DrawRoundPad(e);
      break;
    case kOvalPadHKind:
      DrawOvalPadH(e);
      break;
    case kOvalPadVKind:
      DrawOvalPadV(e);
      break;
    case kSquarePadKind:
      DrawSquarePad(e);
      break;
    case kRectPadHKind:
      DrawRectPadH(e);
      break;
    case kRectPadVKind:
      DrawRectPadV(e);
      break;
    case kLineKind:
    case kLinePadKind: {
      // Lines scale themselves (when the zoom reduces).
      Point delta = e.delta;
      DrawThickLineArea(&e.start, &delta, e.lineWidth, e.recordArea);
      break;
    }
    case kRectFrameKind:
    case kRectFilledKind:
      DrawRectFrameOrFill(e);
      break;
    case kHoleKind:
      DrawHoleElement(e);
      break;
    case kOvalFrameKind:
    case kOvalFilledKind:
      DrawOvalFrameOrFill(e);
      break;
    case kTargetKind:
      DrawTargetElement(e);
      break;
    case kArcKind:
    case kArcWedgeKind:
      // For arcs the start angle is in param4 and the arc angle in pin. The arc routine records
      // nothing itself, so the element's bounds are stored after it.
      DrawArcElementShape(&e.bounds, e.param4, e.pin, e.width, e.kind == kArcWedgeKind);
      if (e.recordArea) gLastDrawnRect = e.bounds;
      break;
    case kTriangleFrameKind:
      DrawTriangleFramed(e);
      break;
    case kTriangleFilledKind:
      DrawTriangleFilled(e);
      break;
    case kSpokePadRoundKind:
    case kSpokePadOvalKind:
      DrawSpokePadRound(e);
      break;
    case kSpokePadSquareKind:
    case kSpokePadRectKind:
      DrawSpokePadRect(e);
      break;
    case kThermalRoundKind:
    case kThermalOvalKind:
      DrawThermalRing(e);
      break;
    case kThermalSquareKind:
    case kThermalRectKind:
      DrawThermalSquare(e);
      break;
    case kMarkerKind:
      // The position is already scaled but the size is not: the symbol routine has to apply the
      // design's size limit to the true size before it scales.
      DrawMarkerSymbol(e.p1, e.markerSize, e.pin, 0, e.recordArea, e.scaled);
      break;
    case kTickedLineKind:
    case kTickedLineRightKind:
    case kTickedLineLeftKind:
      DrawTickedLine(e);
      break;
    case kTickedArcInKind:
    case kTickedArcOutKind:
      DrawTickedArc(e);
      if (e.recordArea) gLastDrawnRect = e.bounds;
      break;
    case kAreaRectKind:
      DrawRectFilledAlt(e);
      break;
    case kAreaOvalKind:
      DrawOvalFilledAlt(e);
      break;
    case kBackgroundImageKind:
      DrawBackgroundImage();
      break;
    default:  // 11 and unknown kinds: nothing
      DrawNothing(e);
      break;
  }
}

// Draws one element from start to finish and leaves the pen reset. It takes the layer style first,
// lets the special modes override it, draws, and then marks the style as no longer valid.
void DrawBoardElement(uint8_t diagonalSpokes, const DesignElement* element, uint8_t recordArea, uint8_t selected,
                      uint8_t xorMode, uint8_t scaled, const LayerDisplaySettings* table) {
  if (!element) return;
  ElementShape e;
  PrepareElementShape(element, recordArea != 0, xorMode != 0, scaled != 0, diagonalSpokes, &e);
  SetElementLayerStyle(element->layer, selected != 0, table);
  // The special modes exclude one another and the first one set wins. They must come after the
  // layer style, since they replace its colour or pattern, and the hiding mode reads the back
  // colour from it. Only the ordinary case chooses the pen mode here.
  if (gMaskDrawing) {
    ForeColorPacked(xorMode ? kPackedWhite : kPackedBlack);
    StandardPenPattern(1);
  } else if (gHideFlaggedElements) {
    if (BitTst(element->flags, 15)) ForeColorPacked(PackedColor(gLayerDrawStyle.backColour));
  } else if (gPatternedObject) {
    StandardPenPattern(7);
  } else {
    PenMode(xorMode ? srcXor : srcCopy);
  }
  DrawElementShape(e);
  ResetPen();
  // ResetPen has discarded the layer's pattern, and 0xFFFF matches neither state 0 nor 1, so the
  // next element is forced to set its style again.
  gPenLayerState = 0xFFFF;
  // For unscaled gap pads the area is computed from the element's dimensions at the end. This is
  // the one place where thermal kinds get their area; the spoke kinds come out with the pad's
  // rectangle without the spokes.
  if (recordArea && !scaled && IsGapPadKind(e.kind)) {
    if (e.kind <= kSpokePadRectKind)
      gLastDrawnRect = PadGeometry(e.kind, e).rect;
    else
      gLastDrawnRect = ThermalRect(e);
  }
}

// ---- Shapes --------------------------------------------------------------------------------

void DrawThickLineArea(const Point* start, const Point* delta, int16_t width, bool recordArea) {
  if (!start || !delta) return;
  int32_t fv = start->v, fh = start->h, dv = delta->v, dh = delta->h, w = width;
  // Only reducing zooms above 10 scale the line. The end point is scaled as a point and the delta
  // taken from it, so lines that share a point still meet. At zoom 30, start 50 with delta 50
  // gives 16 and 33, a delta of 17; scaling the delta alone would end at 32.
  if (gZoomScale > 10) {
    fv = fv * 10 / gZoomScale;
    fh = fh * 10 / gZoomScale;
    dv = (int32_t(start->v) + delta->v) * 10 / gZoomScale - fv;
    dh = (int32_t(start->h) + delta->h) * 10 / gZoomScale - fh;
    w = w * 10 / gZoomScale;
  }
  if (w < 1) w = 1;
  // A line that shrinks to nothing is not drawn, and gLastDrawnRect then keeps its earlier value.
  if (dv == 0 && dh == 0) return;
  CentredLine(fh, fv, fh + dh, fv + dv, w);
  if (recordArea) {
    gLastDrawnRect = MakeRect(fh, fv, fh + dh, fv + dv);
    // Half the pen width plus one unit is added on each side, so width 10 widens the area by 6 and
    // covers the stroke with a margin.
    int16_t out = Clamp16(-(w / 2 + 1));
    InsetRect(&gLastDrawnRect, out, out);
  }
  if (gPrinting) PenSize(1, 1);
}

void DrawLineBetween(const Point* a, const Point* b, int16_t width) {
  if (!a || !b) return;
  // Takes board coordinates and goes through the scaling line routine, unlike DrawLinePoints,
  // whose points are used as they are.
  Point delta{Clamp16(b->v - a->v), Clamp16(b->h - a->h)};
  DrawThickLineArea(a, &delta, width, false);
}

void DrawLinePoints(const Point* a, const Point* b, int16_t width) {
  if (!a || !b) return;
  CentredLine(a->h, a->v, b->h, b->v, width);
}

// Angles follow QuickDraw: 0 is at the top and positive angles run clockwise. A painted arc is a
// wedge to the centre and ignores the width; a framed one draws its pen inside the rectangle.
void DrawArcElementShape(const Rect* rect, int16_t startAngle, int16_t arcAngle, int16_t width, bool paint) {
  if (!rect) return;
  if (paint) {
    if (gOutlinePads) {
      PenSize(1, 1);
      FrameArc(rect, startAngle, arcAngle);
    } else {
      PaintArc(rect, startAngle, arcAngle);
    }
    return;
  }
  int16_t w = std::max<int16_t>(width, 1);
  PenSize(w, w);
  FrameArc(rect, startAngle, arcAngle);
}

void QuarterArcBetweenPoints(const Point* a, const Point* b, bool paint, Rect* rect, int16_t width,
                             int16_t* startAngle) {
  if (!a || !b) return;
  // The box between the points is one quarter of an ellipse, so it is doubled away from the curve
  // in both directions to get the full ellipse. From (0,0) to (100,100), as h and v, the box
  // becomes -100 to 100 by 0 to 200; starting at 0, the arc leaves the top at (0,0) and reaches
  // the right side at (100,100).
  Rect r = MakeRect(a->h, a->v, b->h, b->v);
  int32_t wd = r.right - r.left, ht = r.bottom - r.top;
  int16_t start;
  int32_t top = r.top, left = r.left, bottom = r.bottom, right = r.right;
  if (a->h < b->h) {
    bottom += ht;
    if (a->v < b->v) {
      start = 0;
      left -= wd;
    } else {
      start = -90;
      right += wd;
    }
  } else {
    top -= ht;
    if (a->v < b->v) {
      start = 90;
      left -= wd;
    } else {
      start = 180;
      right += wd;
    }
  }
  r = MakeRect(left, top, right, bottom);
  // The arc is framed inside its rectangle, so widening by half the line width centres the stroke
  // on both points. The rectangle handed back includes this widening.
  InsetRect(&r, int16_t(-width / 2), int16_t(-width / 2));
  DrawArcElementShape(&r, start, 90, width, paint);
  if (rect) *rect = r;
  if (startAngle) *startAngle = start;
}

void PointsToWidenedRect(const Point* a, const Point* b, bool wanted, Rect* rect, int16_t margin) {
  if (!a || !b) return;
  // The line is drawn with the current pen in every case; the flag governs only the rectangle,
  // which is widened by margin + 1 on each side.
  MoveTo(a->h, a->v);
  LineTo(b->h, b->v);
  if (wanted && rect) {
    *rect = MakeRect(a->h, a->v, b->h, b->v);
    InsetRect(rect, int16_t(-(margin + 1)), int16_t(-(margin + 1)));
  }
}

// Writes a Pascal string, the length in the first byte and no terminator. A size listed in the
// drill table gives its single letter, and others their decimal digits, so 28 without a letter
// becomes 2, '2', '8'. The buffer needs up to 7 bytes, for -32768. Entries with size 0 count as
// unused.
void PinNumberText(int16_t number, unsigned char* text) {
  for (const DrillSymbolLetter& entry : gDrillSymbolLetters) {
    if (entry.holeSize == number && entry.holeSize != 0 && entry.letter) {
      text[0] = 1;
      text[1] = uint8_t(entry.letter);
      return;
    }
  }
  char buffer[16];
  int n = std::snprintf(buffer, sizeof buffer, "%d", int(number));
  text[0] = uint8_t(n);
  std::memcpy(text + 1, buffer, size_t(n));
}

// Mode 0 draws the cross with the number beside it, 1 only the cross, and 2 only the number near
// the centre. Numbers below 2 draw nothing and leave the recorded area alone.
void DrawPinMark(Point centre, int16_t size, int16_t number, int16_t mode, bool recordArea) {
  if (number < 2) return;
  TextMode(srcOr);
  PenSize(2, 2);
  int32_t arm = size / 2;
  if (mode == 0 || mode == 1) {
    MoveTo(Clamp16(centre.h - arm), centre.v);
    LineTo(Clamp16(centre.h + arm), centre.v);
    MoveTo(centre.h, Clamp16(centre.v - arm));
    LineTo(centre.h, Clamp16(centre.v + arm));
  }
  if (recordArea) gLastDrawnRect = Around(centre, arm, arm);
  if (mode == 0 || mode == 2) {
    Str255 text;
    PinNumberText(number, text);
    if (mode == 2)
      MoveTo(Clamp16(centre.h - 5), Clamp16(centre.v + 5));
    else
      MoveTo(Clamp16(centre.h + 5), Clamp16(centre.v + size / 2));
    DrawString(text);
  }
  ResetPen();
}

// ---- Markers ------------------------------------------------------------------------------

namespace {

// A symbol's centre (h, v), its full size s and its half size r, which DrawMarkerSymbol keeps at 1
// or more.
struct Marker {
  int32_t h, v, s, r;
};

// Start point plus offset, not two end points: the last two values are the distance to draw.
void MLine(int32_t h, int32_t v, int32_t dh, int32_t dv) {
  MoveTo(Clamp16(h), Clamp16(v));
  Line(Clamp16(dh), Clamp16(dv));
}

void CentreDot(const Marker& m) {
  Rect r = MakeRect(m.h - 1, m.v - 1, m.h + 3, m.v + 3);
  FrameRect(&r);
}
void Cross(const Marker& m, int32_t r) {
  MLine(m.h - r, m.v - r, 2 * r, 2 * r);
  MLine(m.h - r, m.v + r, 2 * r, -2 * r);
}
void Plus(const Marker& m) {
  MLine(m.h, m.v - m.s / 2, 0, m.s);
  MLine(m.h - m.s / 2, m.v, m.s, 0);
}
void Diamond(const Marker& m) {
  MoveTo(Clamp16(m.h), Clamp16(m.v - m.r));
  Line(Clamp16(-m.r), Clamp16(m.r));
  Line(Clamp16(m.r), Clamp16(m.r));
  Line(Clamp16(m.r), Clamp16(-m.r));
  Line(Clamp16(-m.r), Clamp16(-m.r));
}
// Six points around the centre, starting at the top and closing there. With s 20, a is 10 and b is
// 5, giving upright sides at 10 to the left and right and tips 10 above and below. The minimums
// keep a tiny symbol from collapsing into a line.
void Hexagon(const Marker& m) {
  int32_t a = std::max<int32_t>(m.s / 2, 2), b = std::max<int32_t>(a / 2, 1);
  MoveTo(Clamp16(m.h), Clamp16(m.v - a));
  Line(Clamp16(-a), Clamp16(b));
  Line(0, Clamp16(a));
  Line(Clamp16(a), Clamp16(b));
  Line(Clamp16(a), Clamp16(-b));
  Line(0, Clamp16(-a));
  Line(Clamp16(-a), Clamp16(-b));
}
// The sign of k sets the direction: 1 points up, -1 turns every offset round and points down. With
// s 20 and k 1 the apex is 10 above the centre and the base, 20 wide, 8 below it.
void Triangle(const Marker& m, int32_t k) {
  int32_t t = m.s * k, a = t / 2, c = t * 9 / 10;
  if (std::abs(a) < 3) a = 3 * k;
  if (std::abs(c) < 2) c = 2 * k;
  MoveTo(Clamp16(m.h), Clamp16(m.v - a));
  Line(Clamp16(-a), Clamp16(c));
  Line(Clamp16(t), 0);
  Line(Clamp16(-a), Clamp16(-c));
}
// The square of the framed square and circle: (h - r, v - r)..(h + r + 2, v + r + 2).
Rect FrameSquare(const Marker& m) { return MakeRect(m.h - m.r, m.v - m.r, m.h + m.r + 2, m.v + m.r + 2); }
// A line from a corner of the symbol's square towards another, s long in
// each direction it goes (s - 2 when it stays inside the framed square).
void CornerLine(const Marker& m, const MarkerPart& part) {
  const MarkerOffset from = MarkerCornerOffset(part.from, m.r);
  const MarkerOffset to = MarkerCornerOffset(part.to, m.r);
  const int32_t length = part.shortOnScreen ? m.s - 2 : m.s;
  // An axis on which both corners agree gets no movement, so the same code yields horizontal,
  // vertical and diagonal lines.
  auto step = [&](int32_t a, int32_t b) { return a == b ? 0 : (b > a ? length : -length); };
  MLine(m.h + from.h, m.v + from.v, step(from.h, to.h), step(from.v, to.v));
}

// The screen's strokes: QuickDraw lines and frames of a 1-unit pen.
struct ScreenStrokes : MarkerStrokes {
  explicit ScreenStrokes(const Marker& marker) : m(marker) {}
  void Dot() override { CentreDot(m); }
  void X() override { Cross(m, m.r); }
  void HalfX() override { Cross(m, std::max<int32_t>(m.r / 2, 1)); }
  // The leading colons are needed: inside the struct the plain name finds the member function,
  // which hides the drawing function of the same name.
  void Plus() override { ::Plus(m); }
  void Triangle(int32_t k) override { ::Triangle(m, k); }
  void Hexagon() override { ::Hexagon(m); }
  void Diamond() override { ::Diamond(m); }
  void Circle(const MarkerPart& part) override {
    Rect sq = FrameSquare(m);
    FrameOval(&sq);
    // An enclosing circle or frame replaces the area set by DrawMarkerSymbol, because its square
    // reaches 2 units further to the right and down.
    if (part.encloses) gLastDrawnRect = sq;
  }
  void Frame(const MarkerPart& part) override {
    Rect sq = FrameSquare(m);
    FrameRect(&sq);
    if (part.encloses) gLastDrawnRect = sq;
  }
  void Line(const MarkerPart& part) override { CornerLine(m, part); }
  const Marker m;
};

}  // namespace

void DrawMarkerSymbol(Point centre, int16_t size, int16_t symbol, int16_t pinMarkMode, bool recordArea, bool scaled) {
  // The design's limits are applied to the true size, then the zoom, then the minimum of 5 that
  // keeps a symbol recognisable. At zoom 20 a size of 60 left as it is by the limits gives s 30
  // and a half size of 15.
  int32_t s = size;
  if (const DesignRecord* design = gCurrentDesign)
    s = MarkerSymbolSize(s, design->drillSymbolMode, design->drillSymbolSizeLimit);
  if (scaled) s = s * 10 / ZoomDivisor();
  if (s < 5) s = 5;
  // Symbol numbers out of range fall back to 0, the cross with text. That text is made from the
  // unscaled size, so a marker of 60 is still labelled from 60 when it is drawn at 30.
  if (symbol < 0 || symbol > kMarkerSymbolKinds) symbol = 0;
  Marker m{centre.h, centre.v, s, std::max<int32_t>(s / 2, 1)};
  if (recordArea) gLastDrawnRect = Around(centre, s / 2, s / 2);
  if (symbol == 0) {
    DrawPinMark(centre, int16_t(s), size, pinMarkMode, recordArea);
    return;
  }
  ScreenStrokes strokes(m);
  DrawMarkerParts(symbol, kMarkerOnScreen, strokes);
}

// ---- Trigonometry -------------------------------------------------------------------------

int16_t CircleOffsetH(int16_t radius, int16_t angle) {
  // The angle is brought into 0 to 359 in 32 bits, so -90 becomes 270 and 450 becomes 90, with no
  // overflow near the 16-bit limits.
  int32_t a = angle;
  while (a < 0) a += 360;
  a %= 360;
  int16_t v = 0;
  IntSine(radius, a, &v);
  return v;
}

int16_t CircleOffsetV(int16_t radius, int16_t angle) {
  int32_t a = angle;
  while (a < 0) a += 360;
  a %= 360;
  int16_t v = 0;
  IntCosine(radius, a, &v);
  // Vertical coordinates grow downward, so the cosine is negated: angle 0 lies above the centre
  // and angles run clockwise, as in the arc routines.
  return Clamp16(-int32_t(v));
}

// Two radii allow ellipses as well as circles; results beyond the 16-bit range are held at its
// ends.
void PointOnCircle(Point centre, int16_t radiusH, int16_t radiusV, int16_t angle, Point* point) {
  if (!point) return;
  point->h = Clamp16(centre.h + CircleOffsetH(radiusH, angle));
  point->v = Clamp16(centre.v + CircleOffsetV(radiusV, angle));
}

// ---- Sheet, pages, locator, grid ------------------------------------------------------------

PackedColor RulerColour(DesignRecord* design) {
  // A grid colour of 0 counts as not set and gives black.
  return PackedColor(design->layerDisplayTable.gridColour ? design->layerDisplayTable.gridColour : kColourBlack);
}

void DrawBoardFrame(DesignRecord* design, bool xorMode) {
  if (!design) return;
  // Sheet sizes are held between 0 and 32000. In XOR mode a second call with the same sizes takes
  // the frame off again.
  int32_t w = std::clamp<int32_t>(int32_t(design->sheetFrameWidth), 0, kExtent);
  int32_t h = std::clamp<int32_t>(int32_t(design->sheetFrameHeight), 0, kExtent);
  Pattern pat;
  std::memcpy(pat.pat, gFramePatterns[1], 8);
  PenPat(&pat);
  PenMode(xorMode ? patXor : patCopy);
  PenSize(15, 15);
  Rect frame = MakeRect(0, 0, w, h);
  FrameRect(&frame);
  ResetPen();
}

namespace {

// The printer page of a design: its size in printer pixels and the pixels per
// inch, and the print scale in percent (0 reads as 100). False when the design
// has no valid print record.
bool PrintPageInfo(DesignRecord* design, int32_t* pageWidth, int32_t* pageHeight, int32_t* hRes, int32_t* vRes,
                   int16_t* scalePercent) {
  // The handle's size is checked before the record is read, as a shorter block would be read past
  // its end. The outputs are written only on success, so callers must preset them.
  Handle record = design ? design->printTrailer.printRecord : 0;
  if (!record || !IsValidHandle(record) || GetHandleSize(record) < Size(sizeof(TPrint))) return false;
  const TPrint* print = HandleAs<TPrint>(record);
  if (!IsValidPrintRecord(*print)) return false;
  // Paper sizes and margins are in thousandths of a millimetre, 25400 to the inch. Landscape swaps
  // the paper's sides but not the margins. A width of 210000 with margins of 10000 on both sides
  // at 300 pixels per inch gives 190000 * 300 / 25400 = 2244 pixels.
  int64_t res = print->resolution;
  int64_t paperW = print->orientation == kLandscapeOrientation ? print->paperHeight : print->paperWidth;
  int64_t paperH = print->orientation == kLandscapeOrientation ? print->paperWidth : print->paperHeight;
  int64_t w = paperW - print->marginLeft - print->marginRight;
  int64_t h = paperH - print->marginTop - print->marginBottom;
  *pageWidth = int32_t(w * res / 25400);
  *pageHeight = int32_t(h * res / 25400);
  *hRes = int32_t(res);
  *vRes = int32_t(res);
  *scalePercent = design->printSettings.scale;
  return true;
}

}  // namespace

void DrawDesignPageBreaks(DesignRecord* design, bool xorMode) {
  if (!design) return;
  PenMode(xorMode ? patXor : patCopy);
  if (!gPageBreaksForPrinting && !gPageBreaksForPlotting) return;
  int32_t pageW = 0, pageH = 0, hRes = 0, vRes = 0;
  int16_t scale = 0;
  bool have = PrintPageInfo(design, &pageW, &pageH, &hRes, &vRes, &scale);
  if (scale == 0) scale = 100;
  // Without a usable page size the design's page-break display is switched off, and the default
  // layout sizes keep their old values.
  if (!have || pageW <= 0 || pageH <= 0 || hRes <= 0 || vRes <= 0 || scale < 0) {
    ViewState(design)->pageBreaksShown = 0;
    return;
  }
  // Board units (thousandths of an inch); the vertical resolution serves
  // both ways, and halves round to even.
  int32_t w = int32_t(std::nearbyint(PrintedPageUnits(pageW, vRes, scale, 1000)));
  int32_t h = int32_t(std::nearbyint(PrintedPageUnits(pageH, vRes, scale, 1000)));
  if (gDesignDefaults) {
    gDesignDefaults->printLayoutWidth = w;
    gDesignDefaults->printLayoutHeight = h;
  }
  Pattern pat;
  std::memcpy(pat.pat, gFramePatterns[3], 8);
  PenPat(&pat);
  PenMode(xorMode ? patXor : patCopy);
  PenSize(20, 20);
  Point origin = design->printSettings.origin;
  if (w > 0) {
    // One line per page edge, starting at the print origin and ending beyond the sheet. Origin 500
    // and width 8000 give lines at 500, 8500, 16500 and 24500; 32500 is past the limit and stops
    // the loop. The first line is drawn even if the origin is out of range, and the test for w > 0
    // guarantees progress.
    for (int32_t k = 0;; ++k) {
      int32_t x = origin.h + k * w;
      if (k > 0 && (x < 0 || x > kExtent)) break;
      MoveTo(Clamp16(x), origin.v);
      LineTo(Clamp16(x), kExtent);
      if (k > kExtent) break;
    }
  }
  if (h > 0) {
    for (int32_t k = 0;; ++k) {
      int32_t y = origin.v + k * h;
      if (k > 0 && (y < 0 || y > kExtent)) break;
      MoveTo(origin.h, Clamp16(y));
      LineTo(kExtent, Clamp16(y));
      if (k > kExtent) break;
    }
  }
  ResetPen();
}

void FlashLocatorCross(Point point, int16_t scale) {
  ResetPen();
  PenMode(patXor);
  // The pen gets thinner as the scale grows, but not below 3: scale 10 gives 20, scale 100 gives
  // 3, and zero or a negative scale gives 3 as well.
  int16_t width = int16_t(std::max<int32_t>(scale > 0 ? 200 / scale : 3, 3));
  auto draw = [&] {
    PenSize(width, width);
    MoveTo(0, point.v);
    LineTo(kExtent, point.v);
    MoveTo(point.h, 0);
    LineTo(point.h, kExtent);
  };
  // The second XOR pass restores the screen, so both passes must use the same pen and points, with
  // nothing drawn over the cross during the pause of 5 ticks.
  draw();
  Delay(5);
  draw();
  ResetPen();
}

void SnapToGrid(Point* point, bool useTraceGrid) {
  if (!point) return;
  // The grid comes from the front window, not from gCurrentDesign. A design window rounds only
  // while its snap flag is on; a footprint window asks its hook, which may be absent or decline.
  // In the other cases the point stays unchanged.
  WindowRef front = FrontWindow();
  if (!front) return;
  if (GetWindowKind(front) == kDesignWindowKind) {
    auto* design = static_cast<DesignRecord*>(GetWRefCon(front));
    if (!design || !design->snapToGridFlag) return;
    int32_t step = useTraceGrid ? design->trackGridStep : design->placeGridStep;
    RoundPointToGrid(point, Clamp16(step));
  } else if (GetWindowKind(front) == kFootprintWindowKind && gBoardEditingHooks.editorSnapGrid) {
    int32_t step = 0;
    if (gBoardEditingHooks.editorSnapGrid(front, useTraceGrid, &step)) RoundPointToGrid(point, Clamp16(step));
  }
}
