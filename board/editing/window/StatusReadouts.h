// The read-outs of the status bars: the cursor's coordinates and the layer
// name in the design window's and the footprint editor's status bar, and the
// one-line description of the current object in the design window's.
//
// The idle passes call them; they draw only what changed:
//
//   ShowCursorCoordinates(mouse, true, false, kDesignWindowKind);
//   ShowLayerName(layer, kFootprintWindowKind);
//   gStatusRefresh = 1;  ...  DescribeObject(design);  // at the next idle pass
//
// A read-out of the footprint editor needs its status bar and datum, which
// the editor's code gives through gBoardEditingHooks.editorReadoutWindow.
#pragma once

#include <cstdint>
#include <string>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignRecords.h"
#include "platform/core/Types.h"
#include "platform/ui/Windows.h"

// ---- Read-out state, shared by both window kinds ------------------------------------------
// gRelativeReadout and gReadoutReset are the design window's
// (EditingState.h): Shift-Tab toggles the first and sets the second.
extern Point gReadoutReference;  // the origin of the relative read-out
extern uint8_t gReadoutShown;    // drawn at least once
extern Point gLastReadoutPoint;  // the point last shown (board coordinates)
extern Point gReadoutOffset;     // added when the caller asks for it
// DescribeObject shows the current link's length instead of its width while
// Layout > Design Info > Show Track Length is checked (gShowTrackLength).

// A coordinate as the read-out writes it: the number of mils, or with the
// metric units the value in centimetres with two decimals, truncated toward
// zero (1000 -> "2.54", -100 -> "-0.25", 3 -> "0.00").
std::string FormatCoordinate(int32_t value, bool metric);
// The whole read-out: "X: 10  Y: -5 " or, relative, "dX: 10 dY: -5 ".
std::string CoordinateReadoutText(int32_t x, int32_t y, bool relative, bool metric);

// The square root of dh² + dv², truncated; the length of a link from its
// start through its corners to its end (0 for none).
int32_t PointDistance(Point a, Point b);
int32_t LinkLength(const LinkRecord* link);

// The status bar of a window kind and the datum its coordinates count from.
struct ReadoutWindow {
  WindowRef statusBar;
  Point rulerOrigin;
};
// The footprint editor's (kind 265) comes through
// gBoardEditingHooks.editorReadoutWindow.

// The coordinate read-out of the window kind's status bar (264 the current
// design's, 265 the footprint editor's). The point is in the window's
// coordinates and shown from its ruler origin, the vertical axis pointing up.
void ShowCursorCoordinates(Point point, int16_t show, int16_t addOffset, int16_t windowKind);
// The layer's name (the current design's layer label; nothing without a
// design or outside 1..32) in the window kind's status bar.
void ShowLayerName(int16_t layer, int16_t windowKind);
// The same with the layer names of a given design.
void ShowDesignLayerName(DesignRecord* names, int16_t layer, int16_t windowKind);

// The description of the design's current object, link or text as the
// status bar shows it, cut to 16 characters.
std::string ObjectDescription(DesignRecord* design);
// Draws it in the design's status bar when gStatusRefresh asks for it, and
// clears gStatusRefresh.
void DescribeObject(DesignRecord* design);

// What the status bars show now: the texts last drawn (their lengths decide
// whether the next, shorter text erases first).
enum class StatusText { kCoordinates, kLayerName, kDescription };
const std::string& ShownStatusText(StatusText which);

// Shift-Tab: the read-out switches between absolute and relative, and the
// next point shown becomes the reference.
void ToggleRelativeReadout();

// The design window's read-out hook goes to ShowCursorCoordinates.
void InstallStatusReadouts();
// The read-out state and the shown texts back to their start values.
void ResetStatusReadouts();
