/*
 * Changes the scale and scroll position of a design window, from the Scale menu, a dragged frame
 * or a given rectangle. The scale on screen is the currentScale of the draw fields, while
 * viewScale and viewOrigin in the record hold the view to go back to. The paths that fit a
 * rectangle first put the current scale in viewScale, then go through ZoomDesignToRectKeepView to
 * ZoomDesignToRect, which does the arithmetic. Undo entries and drag flags sit in a map beside the
 * records.
 */
#include "board/shell/designs/Zoom.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "board/database/records/DesignRunState.h"
#include "board/database/records/DesignSettings.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/DesignWindows.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/settings/CommandContext.h"
#include "board/shell/settings/Preferences.h"
#include "kit/BitStrings.h"
#include "platform/core/Coordinates.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "suite/dialogs/CommonDialogs.h"

namespace {

// Keyed by the record's address, so an entry must be erased when its design goes, or a later
// record at the same address would inherit it. Map nodes do not move, so a pointer to an entry
// holds until that entry is erased.
std::map<const DesignRecord*, DesignZoomState>& ShellZoomStates() {
  static std::map<const DesignRecord*, DesignZoomState> states;
  return states;
}

// The first request for a design creates its entry, with every field zero.
DesignZoomState* ShellZoomState(DesignRecord* design) { return design ? &ShellZoomStates()[design] : nullptr; }

WindowRef WindowOf(DesignRecord* design) {
  auto* w = design ? static_cast<WindowRef>(design->window) : nullptr;
  return w && IsValidWindow(w) ? w : nullptr;
}

void MarkChanged(DesignRecord* design) { BitSet(design->designFlags, kDesignChangedBit); }

int16_t ClampScale(int32_t s) { return int16_t(std::clamp<int32_t>(s, kMinDesignScale, kMaxDesignScale)); }

// Scrolls the window so that the point (board units) is the visible centre.
void CentreOn(WindowRef window, int32_t h, int32_t v) {
  // The visible size depends on the scale, so a new scale must be set before this runs. With 400
  // units visible across and h = 1000, the left edge goes to 800.
  Rect visible;
  GetWindowVisibleRect(window, &visible);
  int32_t width = visible.right - visible.left, height = visible.bottom - visible.top;
  ScrollWindowTo(window, Clamp16(h - width / 2), Clamp16(v - height / 2));
}

Point VisibleTopLeft(WindowRef window) {
  Rect visible;
  GetWindowVisibleRect(window, &visible);
  return Point{visible.top, visible.left};
}

// Applies a scale chosen in the Scale menu to the front design.
void ApplyScale(DesignRecord* design, int16_t scale) {
  DesignDrawFields* draw = DrawFields(design);
  // The scale the window has already changes nothing: the design is not
  // marked, so that closing it asks nothing for it.
  if (scale == draw->currentScale) return;
  MarkChanged(design);
  // The scale being left is kept here, where ApplyDesignZoom picks it up.
  design->viewScale = ClampScale(draw->currentScale);
  draw->currentScale = scale;
  if (WindowRef w = WindowOf(design)) SetWindowScale(w, scale, scale);
}

}  // namespace

DesignZoomState* DesignZoomStateOf(DesignRecord* design) { return ShellZoomState(design); }

void ForgetDesignZoomState(DesignRecord* design) { ShellZoomStates().erase(design); }

// A client area 1200 pixels wide spans 12000 units at scale 10. Scales of zero or less count as 1,
// which avoids a division by zero.
void ViewExtentAtScale(int16_t scale, int32_t* width, int32_t* height) {
  Rect client;
  GetMDIClientRect(&client);
  int32_t s = scale > 0 ? scale : 1;
  *width = int32_t(client.right - client.left) * 100 / s;
  *height = int32_t(client.bottom - client.top) * 100 / s;
}

bool ViewFitsAtScale(int16_t scale) {
  int32_t w = 0, h = 0;
  ViewExtentAtScale(scale, &w, &h);
  return w <= kMaxViewSpan && h <= kMaxViewSpan;
}

bool ZoomDesignToRect(WindowRef window, const WindowMessage* mouse, Rect* rect, int16_t* scale, ZoomUndoEntry* undo,
                      bool alternative) {
  if (!window || !rect || !scale) return false;
  if (mouse) {
    SetPortWindowPort(window);
    Rect dragged;
    // The caller's rectangle is overwritten only once the drag is accepted; a cancelled or too
    // small one leaves it as it was.
    if (!DragGrayRect(mouse->where, &dragged)) return false;
    int16_t h = 0, v = 0;
    GetWindowScale(window, &h, &v);
    // The drag is measured in board units and tested in pixels: at scale 10, 80 units make 8
    // pixels and are refused, 90 make 9 and pass.
    if (int32_t(dragged.right - dragged.left) * h / 100 < 9 || int32_t(dragged.bottom - dragged.top) * v / 100 < 9)
      return false;
    *rect = dragged;
  }
  Rect pane;
  // An empty or inverted rectangle counts as one unit, so the divisions below stay defined.
  GetWindowPaneRect(window, kMainPane, &pane);
  double w = std::max(1, rect->right - rect->left), h = std::max(1, rect->bottom - rect->top);
  // The tighter direction decides. A 600 by 400 pane and a 2000 by 1000 rectangle give ratios 0.3
  // and 0.4, so 0.3 is taken and the scale becomes floor(29.5) = 29.
  double fit = std::min((pane.right - pane.left) / w, (pane.bottom - pane.top) / h);
  int16_t s = ClampScale(int32_t(std::floor(100.0 * fit - 0.5)));
  while (!ViewFitsAtScale(s) && s < kMaxDesignScale) ++s;
  if (s == *scale) return false;
  // The view must be recorded before the window is rescaled, since the visible rectangle changes
  // with the scale. Flags survive only when the bit of value 2 is set.
  if (undo) {
    if (!(undo->flags & 2)) undo->flags = 0;
    undo->kind = kZoomUndoKind;
    GetWindowVisibleRect(window, &undo->visible);
    undo->scale = *scale;
  }
  InvalWindowPane(window, kMainPane);
  SetWindowScale(window, s, s);
  *scale = s;
  CentreOn(window, (int32_t(rect->left) + rect->right) / 2, (int32_t(rect->top) + rect->bottom) / 2);
  return true;
}

void ZoomDesignToRectKeepView(DesignRecord* design, const Rect* rect, bool alternative) {
  WindowRef w = WindowOf(design);
  if (!w || !rect) return;
  int16_t rememberedScale = design->viewScale;
  Point rememberedOrigin = VisibleTopLeft(w);
  // ZoomDesignToRect compares its result with this value to detect an unchanged scale, so callers
  // must have put the current scale in viewScale beforehand.
  int16_t scale = design->viewScale;
  Rect r = *rect;
  DesignZoomState* state = DesignZoomStateOf(design);
  if (!ZoomDesignToRect(w, nullptr, &r, &scale, state ? &state->undo : nullptr, alternative)) return;
  DrawFields(design)->currentScale = scale;
  // Stored only after a successful zoom, so a refused one leaves the other view and the changed
  // mark alone.
  design->viewScale = rememberedScale;
  design->viewOrigin = rememberedOrigin;
  MarkChanged(design);
}

bool TrackZoomRect(DesignRecord* design, Point start) {
  WindowRef w = WindowOf(design);
  if (!w) return false;
  DesignDrawFields* draw = DrawFields(design);
  // The view is saved before tracking starts, so both a drag and a click leave the starting view
  // as the one to return to.
  design->viewScale = ClampScale(draw->currentScale);
  design->viewOrigin = VisibleTopLeft(w);
  const bool control = IsKeyDown(kVKControl);
  SetPortWindowPort(w);
  SetWindowPane(w, kMainPane);
  Rect frame{start.v, start.h, start.v, start.h};
  bool drawn = false;
  Point last = start;
  PenMode(patXor);
  while (StillDown()) {
    Point p;
    GetMouse(&p);
    if (p.h == last.h && p.v == last.v) continue;
    // Under the xor pen, drawing the same frame a second time erases it; each old frame must go
    // before the next is drawn, and the last one after the loop.
    if (drawn) FrameRect(&frame);
    frame = Rect{std::min(start.v, p.v), std::min(start.h, p.h), std::max(start.v, p.v), std::max(start.h, p.h)};
    FrameRect(&frame);
    drawn = true;
    last = p;
  }
  if (drawn) FrameRect(&frame);
  PenNormal();
  InvalWindowPane(w, kMainPane);
  int32_t widthPixels = int32_t(frame.right - frame.left) * draw->currentScale / 100;
  int32_t heightPixels = int32_t(frame.bottom - frame.top) * draw->currentScale / 100;
  DesignZoomState* state = DesignZoomStateOf(design);
  // The lower the scale, the longer the drag needed. At scale 10, a frame of 210 units is 21
  // pixels and 21 x 10 = 210 counts as a drag; 200 units give exactly 200 and count as a click.
  if (std::max(widthPixels, heightPixels) * design->viewScale > 200) {
    Rect visible;
    GetWindowVisibleRect(w, &visible);
    // A frame with no width or height cannot be fitted, so a long straight drag zooms nothing yet
    // still returns true.
    if (frame.right > frame.left && frame.bottom > frame.top && visible.right > visible.left &&
        visible.bottom > visible.top)
      ZoomDesignToRectKeepView(design, &frame, control);
    if (state) state->dragFlags[0] = 1, state->dragFlags[1] = control ? 0 : 1;
    return true;
  }
  if (control) {
    if (draw->currentScale > 1) DoMenuCommandId(nullptr, 2712);
  } else if (draw->currentScale < kMaxDesignScale) {
    DoMenuCommandId(nullptr, 2711);
  }
  // Centring follows the menu command because the new scale changes how much is visible around the
  // point.
  CentreOn(w, start.h, start.v);
  if (state) state->dragFlags[1] = control ? 0 : 1;
  return false;
}

void ApplyDesignZoom(DesignRecord* design) {
  WindowRef w = WindowOf(design);
  if (!w) return;
  DesignDrawFields* draw = DrawFields(design);
  // Both halves of the current view are read before anything changes and stored as the other view
  // at the end, so a second call swaps back: 10 on screen with 29 stored becomes 29 with 10
  // stored.
  int16_t rememberedScale = draw->currentScale;
  Point rememberedOrigin = VisibleTopLeft(w);
  BitSet(design->designFlags, kDesignZoomingBit);
  int16_t scale = ClampScale(design->viewScale);
  SetWindowScale(w, scale, scale);
  draw->currentScale = scale;
  MarkChanged(design);
  InvalWindowPane(w, kMainPane);
  // Scrolling comes after rescaling, so the stored origin is applied at the scale it goes with.
  ScrollWindowTo(w, design->viewOrigin.h, design->viewOrigin.v);
  BitClr(design->designFlags, kDesignZoomingBit);
  InvalWindowPane(w, kAllPanes);
  design->viewScale = ClampScale(rememberedScale);
  design->viewOrigin = rememberedOrigin;
}

// ---- The Scale menu -------------------------------------------------------------------

int16_t ZoomInScale(int16_t s) {
  // Steps are 1 below 10 and 10 from there on: 9 gives 10, 10 gives 20, and 95 stops at 100.
  int32_t next = s >= 10 ? s + 10 : s + 1;
  return int16_t(std::min<int32_t>(next, kMaxDesignScale));
}

int16_t ZoomOutScale(int16_t s) {
  // The large step starts at 20, not 10, so 20 gives 10 while 19 gives 18; 2 stays 2.
  int32_t next = s >= 20 ? s - 10 : s - 1;
  return int16_t(std::max<int32_t>(next, kMinDesignScale));
}

void AskCustomScale(WindowSettings* settings, int16_t kind) {
  if (!gSetCustomValueRequested || !settings) return;
  // Cleared before the dialog, so Cancel does not leave the request pending for the next choice.
  gSetCustomValueRequested = 0;
  int32_t percent = settings->customScale > 0 ? settings->customScale * 10 : 100;
  if (!AskLimitedNumber(20, 1000, &percent, "")) return;
  // The custom scale it has already is no change.
  if (percent / 10 == settings->customScale) return;
  // The division drops the last digit, so 255 percent is kept as 25. The dialog's limits of 20 and
  // 1000 become 2 and 100, the ends of the scale range.
  settings->customScale = percent / 10;
  MarkPreferencesDirty(kPrefsDefaultsBit);
  MarkWindowDocumentDirty(kind);
}

uint8_t DoScaleMenu(int16_t kind, uint16_t id, WindowSettings* settings) {
  if (kind == kFootprintWindowKind)
    return gBoardShellHooks.editorScaleMenu ? gBoardShellHooks.editorScaleMenu(id, settings) : 1;
  DesignRecord* design = kind == kDesignWindowKind ? gCurrentDesign : nullptr;
  if (!design || !WindowOf(design)) return 1;
  // Indexed by command number from 2702, so the order must match the menu: 2702 gives 100, 2705
  // gives 10 and 2709 gives 2.
  static constexpr int16_t kFixedScales[] = {100, 50, 20, 10, 7, 5, 3, 2};
  const int16_t current = DrawFields(design)->currentScale;
  if (id == 2701) {
    AskCustomScale(settings, kind);
    ApplyScale(design, ClampScale(settings ? settings->customScale : kNormalDesignScale));
  } else if (id >= 2702 && id <= 2709) {
    ApplyScale(design, kFixedScales[id - 2702]);
  } else if (id == 2711) {
    ApplyScale(design, ZoomInScale(current));
  } else if (id == 2712) {
    if (ViewFitsAtScale(int16_t(current - 1))) ApplyScale(design, ZoomOutScale(current));
  } else if (id == 2713) {
    Rect board;
    GetBoardBounds(&board);
    if (board.bottom <= board.top || board.right <= board.left) {
      ShowErrorAlert("Unable to locate or determine a valid board perimeter.");
    } else {
      // Negative insets grow the rectangle, leaving 100 board units of margin on each side.
      InsetRect(&board, -100, -100);
      // Gives ZoomDesignToRectKeepView the scale on screen, both to compare with and to keep as
      // the other view.
      design->viewScale = ClampScale(current);
      ZoomDesignToRectKeepView(design, &board, false);
      RefreshWindowControls(kind, 1);
    }
  } else if (id == 2714) {
    ApplyDesignZoom(design);
    RefreshWindowControls(kind, 1);
  }
  return 1;
}
