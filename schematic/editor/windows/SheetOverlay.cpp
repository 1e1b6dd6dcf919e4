/*
 * Draws the feedback that lies over a sheet's own picture: the selection hilite and anchor handles
 * during an update, the blinking wire between updates, and the mouse marks in the rulers. Blink
 * state sits in a map keyed by sheet address and the marks in one global record, so
 * ForgetSheetOverlay has to run when a sheet leaves its window. The idle pass asks WireBlinkDue
 * and then calls BlinkCurrentWire, while StopWireBlink ends the cycle and repairs the picture.
 * Ruler marks are XOR lines, so the record must match the pixels exactly: drawing a mark a second
 * time removes it.
 */
#include "schematic/editor/windows/SheetOverlay.h"

#include <map>

#include "platform/core/Ticks.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Events.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/wiring/WiringHooks.h"
#include "schematic/editor/drawing/ElementDrawing.h"
#include "schematic/editor/drawing/SheetDrawing.h"
#include "schematic/editor/windows/SelectionHilite.h"
#include "schematic/editor/windows/SheetWindows.h"

namespace {

// The selection tool's number: its hilite is drawn over the sheet.
constexpr int16_t kHiliteTool = 1;

// The phase tells which colour was drawn last, so that stopping knows whether a circle is still
// visible.
struct WireBlink {
  bool enabled = false;
  bool phase = false;
  uint32_t lastTick = 0;
};
std::map<const SheetRecord*, WireBlink>& Blinks() {
  static std::map<const SheetRecord*, WireBlink> blinks;
  return blinks;
}

// One record serves all windows, so at most one window shows marks at a time.
struct RulerMarks {
  WindowRef window = nullptr;
  bool shown = false;
  Point at{};
};
RulerMarks gMarks;

WindowRef WindowOf(const SheetRecord* sheet) {
  WindowRef window = sheet ? static_cast<WindowRef>(sheet->window) : nullptr;
  return window && IsValidWindow(window) ? window : nullptr;
}

// The port of the sheet's drawing, or false when it has no window.
bool FocusSheetDrawing(const SheetRecord* sheet) {
  WindowRef window = WindowOf(sheet);
  if (!window) return false;
  SetPortWindowPort(window);
  SetWindowPane(window, kMainPane);
  return true;
}

// Rect takes top, left, bottom, right: a start at h 100, v 50 gives {42, 92, 58, 108}.
Rect TinyWireCircle(const SheetWire* wire) {
  return Rect{int16_t(wire->start.v - kTinyWireBlinkRadius), int16_t(wire->start.h - kTinyWireBlinkRadius),
              int16_t(wire->start.v + kTinyWireBlinkRadius), int16_t(wire->start.h + kTinyWireBlinkRadius)};
}

void DrawTinyWireCircle(const SheetWire* wire, int16_t color) {
  PenNormal();
  SetSheetDrawColor(color);
  Rect circle = TinyWireCircle(wire);
  FrameOval(&circle);
}

void DrawAnchors(const SheetRecord* sheet, bool invert) {
  const Point anchors[2] = {sheet->anchorStart, sheet->anchorEnd};
  DrawAnchorHandles(anchors, invert);
}

// One ruler's mark: an XOR line across the ruler at the coordinate.
void XorRulerMark(WindowRef window, int16_t pane, int16_t at) {
  // The port and pane stay on the ruler afterwards, so later drawing in the sheet must select its
  // own pane.
  SetPortWindowPort(window);
  SetWindowPane(window, pane);
  PenNormal();
  PenMode(patXor);
  ForeColorPacked(kPackedBlack);
  if (pane == kHorizontalBarPane) {
    MoveTo(at, 0);
    LineTo(at, 11);
  } else {
    MoveTo(0, at);
    LineTo(11, at);
  }
  PenNormal();
}

void HideMarks() {
  if (gMarks.shown && gMarks.window && IsValidWindow(gMarks.window)) {
    XorRulerMark(gMarks.window, kHorizontalBarPane, gMarks.at.h);
    XorRulerMark(gMarks.window, kVerticalBarPane, gMarks.at.v);
  }
  // The record is cleared even when the window is no longer valid and nothing could be erased.
  gMarks = RulerMarks{};
}

bool HasRulers(WindowRef window) {
  Rect bar{};
  GetWindowPaneRect(window, kHorizontalBarPane, &bar);
  return !EmptyRect(&bar);
}

}  // namespace

void DrawSheetOverlay(SheetRecord* sheet, bool windowActive, bool mousePressed) {
  if (!sheet) return;
  if (sheet->currentTool == kHiliteTool)
    if (SelectionHilite* hilite = SheetHilite(sheet)) DrawSelectionHilite(hilite);
  // The selection hilite above is drawn regardless of these conditions; only the anchors depend on
  // them.
  if (mousePressed || !windowActive) return;
  if (sheet->currentBus && sheet->currentSegment > 0) DrawAnchors(sheet, false);
}

void DrawCurrentWire(bool hilite) {
  SheetRecord* sheet = gCurrentSheet;
  if (!sheet || !sheet->currentWire || !FocusSheetDrawing(sheet)) return;
  DrawSheetWire(sheet->currentWire, hilite, false);
}

void EnableWireBlink(SheetRecord* sheet, bool enable) {
  if (!sheet) return;
  // Enabling again restarts the cycle: with the phase false, the first blink shows the hilite
  // colour.
  if (enable)
    Blinks()[sheet] = WireBlink{true, false, TickCount()};
  else
    Blinks().erase(sheet);
}

bool IsWireBlinking(const SheetRecord* sheet) {
  auto it = Blinks().find(sheet);
  return it != Blinks().end() && it->second.enabled;
}

bool WireBlinkDue(const SheetRecord* sheet, uint32_t now) {
  auto it = Blinks().find(sheet);
  // The unsigned difference stays right when the tick count wraps. With a last blink at 100, the
  // next is due from 105 on.
  return it != Blinks().end() && it->second.enabled && sheet->currentWire &&
         now - it->second.lastTick > kWireBlinkTicks;
}

bool WireBlinkPhase(const SheetRecord* sheet) {
  auto it = Blinks().find(sheet);
  return it != Blinks().end() && it->second.phase;
}

void BlinkCurrentWire(SheetRecord* sheet) {
  auto it = Blinks().find(sheet);
  if (it == Blinks().end() || !sheet->currentWire || !FocusSheetDrawing(sheet)) return;
  WireBlink& blink = it->second;
  blink.phase = !blink.phase;
  blink.lastTick = TickCount();
  const int16_t color = blink.phase ? kSheetColorHilite : kSheetColorBackground;
  if (IsTinyWire(sheet->currentWire))
    DrawTinyWireCircle(sheet->currentWire, color);
  else
    DrawWirePath(sheet->currentWire, color, srcCopy);
}

void StopWireBlink(SheetRecord* sheet) {
  auto it = Blinks().find(sheet);
  if (it == Blinks().end()) return;
  // Read before the erase, which invalidates the iterator. The entry goes even when there is no
  // wire or window to redraw.
  const bool phase = it->second.phase;
  Blinks().erase(it);
  SheetWire* wire = sheet->currentWire;
  if (!wire || !FocusSheetDrawing(sheet)) return;
  if (IsTinyWire(wire)) {
    if (phase) DrawTinyWireCircle(wire, kSheetColorBackground);
    Rect square = TinyWireCircle(wire);
    // Negative insets grow the square by a pixel on each side, so the update also restores what
    // the circle was drawn over.
    InsetRect(&square, -1, -1);
    InvalWindowRect(WindowOf(sheet), &square);
  }
  DrawSheetWire(wire, true, false);
}

void UpdateRulerMarks(WindowRef window, const Point* mouse) {
  if (!window || !mouse || !HasRulers(window)) {
    // A call for some other window without a mouse point or rulers leaves the marks where they
    // are.
    if (!window || window == gMarks.window) HideMarks();
    return;
  }
  // Hiding also clears the shown flag, so both marks are drawn afresh in the new window.
  if (gMarks.window != window) HideMarks();
  Point at = *mouse;
  if (gSchematicDatabaseHooks.snapSheetPoint) gSchematicDatabaseHooks.snapSheetPoint(&at);
  if (gMarks.shown && at.h == gMarks.at.h && at.v == gMarks.at.v) return;
  // Each ruler is handled separately: moving from h 100, v 50 to h 109, v 50 erases at 100 and
  // draws at 109, leaving the vertical ruler alone.
  if (!gMarks.shown || at.h != gMarks.at.h) {
    if (gMarks.shown) XorRulerMark(window, kHorizontalBarPane, gMarks.at.h);
    XorRulerMark(window, kHorizontalBarPane, at.h);
  }
  if (!gMarks.shown || at.v != gMarks.at.v) {
    if (gMarks.shown) XorRulerMark(window, kVerticalBarPane, gMarks.at.v);
    XorRulerMark(window, kVerticalBarPane, at.v);
  }
  gMarks.window = window;
  gMarks.shown = true;
  gMarks.at = at;
}

// Call this only after the ruler has been erased and redrawn; over a mark still on screen the XOR
// would remove it.
void RedrawRulerMark(WindowRef window, int16_t pane) {
  if (!gMarks.shown || gMarks.window != window) return;
  if (pane == kHorizontalBarPane) XorRulerMark(window, pane, gMarks.at.h);
  if (pane == kVerticalBarPane) XorRulerMark(window, pane, gMarks.at.v);
}

void ForgetSheetOverlay(const SheetRecord* sheet, WindowRef window) {
  Blinks().erase(sheet);
  // The record is dropped without drawing, unlike in HideMarks.
  if (window && gMarks.window == window) gMarks = RulerMarks{};
}

bool RulerMarksShown(Point* where) {
  // The caller's point is left untouched when no marks are shown.
  if (gMarks.shown && where) *where = gMarks.at;
  return gMarks.shown;
}
