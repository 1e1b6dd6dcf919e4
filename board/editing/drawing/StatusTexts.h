// The texts of the status bars, drawn in their 7-point slots: the cursor's
// coordinates (absolute, or relative to a reference Shift-Tab sets), the
// layer name and the object description, in the design window's and the
// footprint editor's status bar. The coordinate read-out sits below the tools
// and drags, which show the point they move; the window's read-outs
// (window/StatusReadouts.h) draw their texts here too.
//
//   ShowDesignCoordinates(design, point);   // a drag shows where it is
//   ShowCursorCoordinates(mouse, true, false, kDesignWindowKind);
#pragma once

#include <cstdint>
#include <string>

#include "board/database/records/DesignRecord.h"
#include "platform/core/Types.h"
#include "platform/ui/Windows.h"

// ---- Read-out state, shared by both window kinds ------------------------------------------
// gRelativeReadout and gReadoutReset are the design window's
// (EditingState.h): Shift-Tab toggles the first and sets the second.
extern Point gReadoutReference;  // the origin of the relative read-out
extern uint8_t gReadoutShown;    // drawn at least once
extern Point gLastReadoutPoint;  // the point last shown (board coordinates)
extern Point gReadoutOffset;     // added when the caller asks for it

// A coordinate as the read-out writes it: the number of mils, or with the
// metric units the value in centimetres with two decimals, truncated toward
// zero (1000 -> "2.54", -100 -> "-0.25", 3 -> "0.00").
std::string FormatCoordinate(int32_t value, bool metric);
// The whole read-out: "X: 10  Y: -5 " or, relative, "dX: 10 dY: -5 ".
std::string CoordinateReadoutText(int32_t x, int32_t y, bool relative, bool metric);

// The status bar of a window kind and the datum its coordinates count from.
struct ReadoutWindow {
  WindowRef statusBar;
  Point rulerOrigin;
};
// The status bar of the window kind; false without its window. The footprint
// editor's (kind 265) comes through gBoardEditingHooks.editorReadoutWindow.
bool FindReadoutWindow(int16_t windowKind, ReadoutWindow* window);

// What the status bars show now: the texts last drawn (their lengths decide
// whether the next, shorter text erases first).
enum class StatusText { kCoordinates, kLayerName, kDescription };
const std::string& ShownStatusText(StatusText which);
// Draws a text of a status bar in 7-point black, its box erased first (our
// text is drawn without a background, so a text drawn over another of the
// same length would leave the old one showing through).
void DrawStatusText(WindowRef status, StatusText which, int16_t windowKind, const std::string& text);

// The coordinate read-out of the window kind's status bar (264 the current
// design's, 265 the footprint editor's). The point is in the window's
// coordinates and shown from its ruler origin, the vertical axis pointing up.
void ShowCursorCoordinates(Point point, int16_t show, int16_t addOffset, int16_t windowKind);
// The same for the design's status bar (the design current while it draws).
void ShowDesignCoordinates(DesignRecord* design, Point point);

// Shift-Tab: the read-out switches between absolute and relative, and the
// next point shown becomes the reference.
void ToggleRelativeReadout();

// The read-out state and the shown texts back to their start values.
void ResetStatusReadouts();
