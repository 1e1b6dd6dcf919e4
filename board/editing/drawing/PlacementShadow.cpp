#include "board/editing/drawing/PlacementShadow.h"

#include <algorithm>

#include "board/editing/drawing/ElementDrawing.h"
#include "board/editing/drawing/PickedDevice.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/state/EditingState.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/DesignWindows.h"
#include "board/shell/designs/LibraryChannels.h"
#include "platform/core/Coordinates.h"
#include "platform/core/Memory.h"
#include "platform/draw/Geometry.h"
#include "platform/ui/Events.h"

uint8_t gRulerMarksShown = 0;
Point gRulerMarkPoint = {0, 0};
PlacementShadowState gPlacementShadow = {nullptr, {0, 0, 0, 0}, 0, 1, 0, 0, 1};
Point gPlacementPoint = kNoPlacementPoint;

namespace {

// The shadow bitmap stays below this many pixels; larger footprints are
// reduced up to nine times, then only framed.
constexpr int64_t kShadowPixelLimit = 81920;
constexpr int16_t kShadowDivisorLimit = 9;

// The window whose rulers carry the marks.
WindowRef gRulerMarksWindow = nullptr;
// Where the shadow stands while shown.
Point gShadowShownAt = kNoPoint;
// The shadow's picture is in the design area of gShadowDesign (drawn and
// not yet erased or wiped by a redraw of that area): whatever tool is chosen
// meanwhile, it is erased with the picture it was drawn with, and only there.
bool gShadowOnScreen = false;
DesignRecord* gShadowDesign = nullptr;

bool HasRulerPanes(WindowRef window) {
  Rect r;
  GetWindowPaneRect(window, kHorizontalBarPane, &r);
  return r.right > r.left && r.bottom > r.top;
}

// Units per pixel along the ruler of the pane.
int16_t RulerPenWidth(WindowRef window, int16_t pane) {
  int16_t sh = 100, sv = 100;
  GetWindowScale(window, &sh, &sv);
  int16_t scale = std::max<int16_t>(pane == kHorizontalBarPane ? sh : sv, 1);
  return Clamp16(std::max<int32_t>(1, (100 + scale - 1) / scale));
}

// One mark in XOR on its ruler pane (the pane's port is current): a line
// across the ruler from 0 to 11 pixels at the coordinate.
void DrawOneMark(WindowRef window, int16_t pane, int16_t at) {
  PenNormal();
  ForeColorPacked(kPackedBlack);
  PenMode(patXor);
  if (pane == kHorizontalBarPane) {
    PenSize(RulerPenWidth(window, pane), 1);
    MoveTo(at, 0);
    LineTo(at, 11);
  } else {
    PenSize(1, RulerPenWidth(window, pane));
    MoveTo(0, at);
    LineTo(11, at);
  }
  PenNormal();
}

void MarkOnPane(WindowRef window, int16_t pane, int16_t at) {
  SetWindowPane(window, pane);
  SetPortWindowPort(window);
  DrawOneMark(window, pane, at);
}

DesignRecord* FrontDesign(WindowRef* window) {
  WindowRef front = FrontWindow();
  DesignRecord* design = front ? DesignOfWindow(front) : nullptr;
  if (window) *window = design ? static_cast<WindowRef>(design->window) : nullptr;
  return design;
}

bool InVisible(WindowRef window, Point p) {
  Rect visible;
  GetWindowVisibleRect(window, &visible);
  return p.h >= visible.left && p.h < visible.right && p.v >= visible.top && p.v < visible.bottom;
}

// Copies the shadow (or frames its bounds) in XOR with its origin at the point.
void ShadowAt(Point at) {
  PlacementShadowState& s = gPlacementShadow;
  Rect place = s.bounds;
  OffsetRect(&place, at.h, at.v);
  if (s.tooBig || !s.bitmap) {
    PenNormal();
    ForeColorPacked(kPackedBlack);
    PenMode(patXor);
    FrameRect(&place);
    PenNormal();
    return;
  }
  GrafPtr port = GetPort();
  Rect source = s.bitmap->portRect;
  CopyBits(s.bitmap, port, &source, &place, srcXor, nullptr);
}

}  // namespace

// ---- Ruler marks ---------------------------------------------------------------------------

void MoveRulerMarks(WindowRef window, Point point) {
  if (!window || !HasRulerPanes(window)) return;
  GrafPtr savedPort = GetPort();
  int16_t savedPane = GetWindowPane(window);
  PenState pen;
  GetPenState(&pen);
  PackedColor fore = GetForeColorPacked();
  if (gRulerMarksShown && gRulerMarksWindow != window) {
    // The marks stand on another window's rulers: they go first.
    if (gRulerMarksWindow && IsValidWindow(gRulerMarksWindow)) {
      int16_t otherPane = GetWindowPane(gRulerMarksWindow);
      MarkOnPane(gRulerMarksWindow, kHorizontalBarPane, gRulerMarkPoint.h);
      MarkOnPane(gRulerMarksWindow, kVerticalBarPane, gRulerMarkPoint.v);
      SetWindowPane(gRulerMarksWindow, otherPane);
    }
    gRulerMarksShown = 0;
  }
  if (InVisible(window, point)) {
    SetWindowPane(window, kMainPane);
    SetPortWindowPort(window);
    SnapToGrid(&point, false);
    if (!gRulerMarksShown || point.h != gRulerMarkPoint.h) {
      if (gRulerMarksShown) MarkOnPane(window, kHorizontalBarPane, gRulerMarkPoint.h);
      MarkOnPane(window, kHorizontalBarPane, point.h);
    }
    if (!gRulerMarksShown || point.v != gRulerMarkPoint.v) {
      if (gRulerMarksShown) MarkOnPane(window, kVerticalBarPane, gRulerMarkPoint.v);
      MarkOnPane(window, kVerticalBarPane, point.v);
    }
    gRulerMarkPoint = point;
    gRulerMarksShown = 1;
    gRulerMarksWindow = window;
  } else if (gRulerMarksShown) {
    MarkOnPane(window, kHorizontalBarPane, gRulerMarkPoint.h);
    MarkOnPane(window, kVerticalBarPane, gRulerMarkPoint.v);
    gRulerMarksShown = 0;
  }
  SetWindowPane(window, savedPane);
  SetPort(savedPort);
  SetPenState(&pen);
  ForeColorPacked(fore);
}

void TrackRulerMarks() {
  WindowRef window = nullptr;
  if (!FrontDesign(&window) || !window) return;
  GrafPtr savedPort = GetPort();
  int16_t savedPane = GetWindowPane(window);
  SetWindowPane(window, kMainPane);
  SetPortWindowPort(window);
  Point mouse;
  GetMouse(&mouse);
  SetWindowPane(window, savedPane);
  SetPort(savedPort);
  MoveRulerMarks(window, mouse);
}

void DrawRulerMarks(WindowRef window, int16_t pane) {
  if (!gRulerMarksShown || window != gRulerMarksWindow) return;
  WindowRef front = nullptr;
  FrontDesign(&front);
  if (front != window) return;
  PenState pen;
  GetPenState(&pen);
  PackedColor fore = GetForeColorPacked();
  if (pane == kHorizontalBarPane) DrawOneMark(window, pane, gRulerMarkPoint.h);
  if (pane == kVerticalBarPane) DrawOneMark(window, pane, gRulerMarkPoint.v);
  SetPenState(&pen);
  ForeColorPacked(fore);
}

void ForgetRulerMarks(WindowRef window) {
  if (gRulerMarksWindow != window) return;
  gRulerMarksWindow = nullptr;
  gRulerMarksShown = 0;
}

// ---- Placement shadow ----------------------------------------------------------------------

void RequestPlacementShadow() { gPlacementShadow.rebuildRequested = 1; }

void DisposePlacementShadow() {
  PlacementShadowState& s = gPlacementShadow;
  if (s.bitmap) DisposeOffscreenPort(s.bitmap);
  s.bitmap = nullptr;
  s.built = 0;
  s.tooBig = 0;
}

namespace {

// The footprint the shadow should show now.
bool CurrentShadowFootprint(DesignRecord* design, ShadowFootprint* f) {
  *f = ShadowFootprint{};
  if (design && ToolMode(design) == kToolPlaceDevice && PickedShadowFootprint(design, f)) return true;
  *f = ShadowFootprint{};
  return gBoardEditingHooks.shadowFootprint(f);
}

// What the shadow was built from, so that a footprint put into the
// placement buffer since is noticed without being told.
ShadowFootprint gShadowSource{};

bool SameFootprint(const ShadowFootprint& a, const ShadowFootprint& b) {
  return a.elements == b.elements && a.count == b.count && a.channel == b.channel && EqualRect(&a.bounds, &b.bounds);
}

bool ShadowBelongs(DesignRecord* design) {
  const PlacementShadowState& s = gPlacementShadow;
  if (!s.built) return false;
  return (design && ToolMode(design) == kToolPlaceDevice) || s.channel == gLibraryChannelIndex;
}

}  // namespace

void BuildPlacementShadow(DesignRecord* design) {
  PlacementShadowState& s = gPlacementShadow;
  s.rebuildRequested = 0;
  DisposePlacementShadow();
  ShadowFootprint f{};
  const bool any = CurrentShadowFootprint(design, &f);
  gShadowSource = f;
  if (!any || !f.elements || f.count <= 0 || EmptyRect(&f.bounds)) return;
  s.channel = f.channel;
  s.bounds = f.bounds;
  s.built = 1;
  const int64_t width = int64_t(f.bounds.right) - f.bounds.left;
  const int64_t height = int64_t(f.bounds.bottom) - f.bounds.top;
  int16_t d = 1;
  while (d < kShadowDivisorLimit && (width / d) * (height / d) > kShadowPixelLimit) ++d;
  s.divisor = d;
  if ((width / d) * (height / d) >= kShadowPixelLimit) {
    s.tooBig = 1;
    return;
  }
  Rect reduced{Clamp16(f.bounds.top / d), Clamp16(f.bounds.left / d), Clamp16(f.bounds.bottom / d + 1),
               Clamp16(f.bounds.right / d + 1)};
  GrafPtr bitmap = nullptr;
  if (NewOffscreenPort(&bitmap, 1, &reduced) != noErr || !bitmap) {
    s.tooBig = 1;
    return;
  }
  GrafPtr saved = GetPort();
  SetPort(bitmap);
  const int16_t savedZoom = gZoomScale;
  const uint8_t savedMask = gMaskDrawing;
  gZoomScale = int16_t(10 * d);
  gMaskDrawing = 1;
  const int32_t count = std::min<int32_t>(f.count, int32_t(GetHandleSize(f.elements) / int32_t(sizeof(DesignElement))));
  for (int32_t i = 0; i < count; ++i) {
    const DesignElement* e = reinterpret_cast<const DesignElement*>(HandleData(f.elements)) + i;
    DrawBoardElement(design ? design->diagonalSpokes : 0, e, 0, 0, 0, 1, nullptr);
  }
  gMaskDrawing = savedMask;
  gZoomScale = savedZoom;
  SetPort(saved);
  s.bitmap = bitmap;
}

void DrawPlacementShadow(DesignRecord* design, Point from, Point to) {
  PlacementShadowState& s = gPlacementShadow;
  ShadowFootprint now{};
  CurrentShadowFootprint(design, &now);
  const bool rebuild = s.rebuildRequested || !SameFootprint(now, gShadowSource);
  PackedColor fore = GetForeColorPacked(), back = GetBackColorPacked();
  PenState pen;
  GetPenState(&pen);
  ForeColorPacked(kPackedBlack);
  BackColorPacked(kPackedWhite);
  PenPat(&qd.black);
  // The old shadow is erased with the picture it was drawn with, in the
  // design area it was drawn in.
  if ((from.h != kNoPoint.h || from.v != kNoPoint.v) && gShadowOnScreen && gShadowDesign == design) {
    ShadowAt(from);
    gShadowOnScreen = false;
  }
  if (rebuild) BuildPlacementShadow(design);
  if ((to.h != kNoPoint.h || to.v != kNoPoint.v) && ShadowBelongs(design)) {
    ShadowAt(to);
    gShadowOnScreen = true;
    gShadowDesign = design;
  }
  SetPenState(&pen);
  ForeColorPacked(fore);
  BackColorPacked(back);
}

void DrawToolCursorShape(DesignRecord* design, Point from, Point to) {
  if (!design) return;
  const int16_t mode = ToolMode(design);
  if (mode != kToolPlace && mode != kToolPlaceDevice) return;
  DrawPlacementShadow(design, from, to);
}

namespace {

// Draws in the design window's main pane (the port and pane given back after).
template <typename Draw>
void InMainPane(DesignRecord* design, Draw draw) {
  if (!design || !design->window || !IsValidWindow(static_cast<WindowRef>(design->window))) return;
  GrafPtr saved = GetPort();
  WindowRef window = static_cast<WindowRef>(design->window);
  int16_t pane = GetWindowPane(window);
  SetWindowPane(window, kMainPane);
  SetPortWindowPort(window);
  draw();
  SetWindowPane(window, pane);
  SetPort(saved);
}

// A tool without a shadow was chosen while the shadow stood in the design
// area (no idle pass saw the mouse leave it): the shadow is erased, or it
// stays XORed over the devices below it (half pads, gaps) until they are
// drawn again.
void EraseLeftShadow(DesignRecord* design) {
  if (!gShadowOnScreen || gShadowDesign != design) return;
  InMainPane(design, [&] { DrawPlacementShadow(design, gShadowShownAt, kNoPoint); });
  gShadowOnScreen = false;
}

}  // namespace

void EraseCursorCrossHair(DesignRecord* design) {
  if (!gCrossHairShown || gCrossHairDesign != design) return;
  InMainPane(design, [&] { DrawToolCursorShape(design, gShadowShownAt, kNoPoint); });
  gCrossHairShown = 0;
}

void NotePlacementShadowWiped(DesignRecord* design) {
  if (gShadowDesign == design) gShadowOnScreen = false;
}

void EraseShadowBeforeRedraw(DesignRecord* design) {
  if (!gShadowOnScreen || gShadowDesign != design) return;
  // The update clips the port to the area it redraws: the shadow is erased
  // over the whole design area, or its part outside that area stays.
  GrafPtr port = GetPort();
  RgnHandle clip = NewRgn();
  GetClip(clip);
  Rect whole = port->portRect;
  ClipRect(&whole);
  DrawPlacementShadow(design, gShadowShownAt, kNoPoint);
  SetClip(clip);
  DisposeRgn(clip);
  gShadowOnScreen = false;
}

void ForgetPlacementShadow(DesignRecord* design) {
  if (gShadowDesign == design) {
    gShadowDesign = nullptr;
    gShadowOnScreen = false;
  }
  if (gCrossHairDesign == design) {
    gCrossHairDesign = nullptr;
    gCrossHairShown = 0;
  }
}

void TrackToolCursor(DesignRecord* design, Point point, bool force) {
  if (!design || !design->window) return;
  auto* window = static_cast<WindowRef>(design->window);
  WindowRef front = nullptr;
  if (FrontDesign(&front) != design || front != window || !IsWindowVisible(window)) {
    // A window behind takes away only what stands in it: the shown flag of
    // the window in front is not its to clear.
    if (gCrossHairShown && gCrossHairDesign == design && ToolMode(design) == kToolPlaceDevice)
      EraseRatsOfShadow(design);
    EraseCursorCrossHair(design);
    EraseLeftShadow(design);
    return;
  }
  // What still stands in another window (the one in front before this one)
  // goes first, while the points still tell where it stands.
  if (DesignRecord* other = gCrossHairShown ? gCrossHairDesign : nullptr; other && other != design) {
    if (ToolMode(other) == kToolPlaceDevice) EraseRatsOfShadow(other);
    EraseCursorCrossHair(other);
  }
  if (gCrossHairDesign != design) gCrossHairShown = 0;
  if (gShadowOnScreen && gShadowDesign && gShadowDesign != design) EraseLeftShadow(gShadowDesign);
  const int16_t mode = ToolMode(design);
  const bool tracing = mode == kToolTrace && EditState(design)->traceInProgress;
  if ((mode != kToolPlace && mode != kToolTrace && mode != kToolPlaceDevice) || (mode == kToolTrace && !tracing)) {
    EraseLeftShadow(design);
    gCrossHairShown = 0;
    return;
  }
  if (!InVisible(window, point)) {
    if (gCrossHairShown && mode == kToolPlaceDevice) EraseRatsOfShadow(design);
    EraseCursorCrossHair(design);
    gCrossHairPoint = kNoPoint;
    gPlacementPoint = kNoPlacementPoint;
    return;
  }
  SnapToGrid(&point, false);
  if (!force && gCrossHairShown && point.h == gCrossHairPoint.h && point.v == gCrossHairPoint.v) return;
  if (gCrossHairShown) {
    DrawToolCursorShape(design, gShadowShownAt, point);
    if (mode == kToolPlaceDevice) {
      EraseRatsOfShadow(design);
      MoveRatsWithShadow(design, point, true);
    }
  } else {
    // A shadow still on the screen (its flag cleared without an erase) goes
    // before the new one is drawn.
    DrawToolCursorShape(design, gShadowOnScreen && gShadowDesign == design ? gShadowShownAt : kNoPoint, point);
    gCrossHairShown = 1;
    gCrossHairDesign = design;
    if (mode == kToolPlaceDevice) MoveRatsWithShadow(design, point, false);
  }
  gPlacementPoint = point;
  gShadowShownAt = point;
  gCrossHairPoint = point;
}

void EraseToolCursor(DesignRecord* design) {
  if (design && ToolMode(design) == kToolPlaceDevice && gCrossHairShown) EraseRatsOfShadow(design);
  EraseCursorCrossHair(design);
}

void InstallPlacementShadow() {
  static bool releaseRegistered = false;
  if (!releaseRegistered) {
    ReleaseAtExit(DisposePlacementShadow);
    releaseRegistered = true;
  }
}
