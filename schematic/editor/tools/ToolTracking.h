// What the sheet tools' files share among themselves: the sheet window's main
// pane as the port, following the mouse while the button is held, small point
// and rectangle helpers, and the few routines and values one tool's file
// keeps that another's uses.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/Coordinates.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Events.h"
#include "platform/ui/Windows.h"
#include "schematic/database/records/SheetRecords.h"
#include "schematic/editor/windows/SheetWindows.h"

namespace tool_tracking {

inline bool InDrawingArea(Point p) {
  return p.h >= kDrawingArea.left && p.h < kDrawingArea.right && p.v >= kDrawingArea.top && p.v < kDrawingArea.bottom;
}

inline WindowRef WindowOfSheet(const SheetRecord* sheet) {
  WindowRef window = static_cast<WindowRef>(sheet->window);
  return window && IsValidWindow(window) ? window : nullptr;
}

// Drawing of the tools happens in the main pane of the sheet's window.
inline bool FocusSheet(const SheetRecord* sheet) {
  WindowRef window = WindowOfSheet(sheet);
  if (!window) return false;
  SetPortWindowPort(window);
  SetWindowPane(window, kMainPane);
  return true;
}

// Follows the mouse while the button is held, handing each point (in sheet
// points) to step; false when the window went away meanwhile.
inline bool FollowMouse(const SheetRecord* sheet, const std::function<void(Point)>& step) {
  WindowRef window = WindowOfSheet(sheet);
  if (!window) return false;
  for (bool down = true; down;) {
    down = StillDown();
    if (!IsValidWindow(window)) return false;
    FocusSheet(sheet);
    Point p{};
    GetMouse(&p);
    step(p);
  }
  return true;
}

// Follows the mouse as the tools' drags do: each mouse point is constrained
// (pinned, snapped, put on a line) and step hears of it only when the
// constrained point differs from the last one it heard of, the first time
// from start, the press's own point as constrain leaves it. Until the mouse
// leaves the small square around the press (PressLeftClickSquare: a few
// pixels of the screen at any scale) the press is a click and step hears of
// nothing, however the drift falls across the grid's snapping lines; from
// then on the points are taken as they are, so the travel still counts from
// the press. So a click moves nothing. False when the window went away
// meanwhile.
inline bool TrackMouseFrom(const SheetRecord* sheet, Point start, const std::function<void(Point*)>& constrain,
                           const std::function<void(Point)>& step) {
  Point last = start;
  return FollowMouse(sheet, [&](Point p) {
    if (!PressLeftClickSquare()) return;
    constrain(&p);
    if (SamePoint(p, last)) return;
    last = p;
    step(p);
  });
}

inline void InvalSheetRect(const SheetRecord* sheet, Rect r, int16_t grow) {
  if (!FocusSheet(sheet)) return;
  InsetRect(&r, int16_t(-grow), int16_t(-grow));
  InvalWindowRect(WindowOfSheet(sheet), &r);
}

inline Rect SpanOf(Point a, Point b) {
  return Rect{std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
}

// The wires of the numbers, moved by a drag, are simplified and measured,
// joined with collinear neighbours (looked up by number: joining may free
// one) and their nets tidied (SheetWireDrag).
void SettleDraggedWires(SheetRecord* sheet, const std::vector<int16_t>& numbers);

// The wire and bus tools' edit: the sheet's wire ends forgotten, and the
// edit in progress ended (SheetWireTool).
void ClearWireFields(SheetRecord* sheet);
void EndEdit(SheetRecord* sheet);

// The net-symbol tools' symbol (SheetNetSymbolTool): kept as the tool strip
// turned it, to be read again for the drag image, and the serial counting
// its readings and turns.
extern bool gKeepNetSymbolBuffer;
extern bool gNetSymbolBufferStale;
extern uint32_t gNetSymbolBufferSerial;

}  // namespace tool_tracking
