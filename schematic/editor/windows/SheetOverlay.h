// What a sheet window draws over its sheet and between updates: the
// selection hilite, the current wire and bus segment hilited (with the
// segment's anchor handles), the blinking of the current wire, and the marks
// in both rulers at the snapped mouse position.
//
//   DrawSheetOverlay(sheet, active, false);   // at the end of an update
//   DrawCurrentWire(true);                    // after the current wire changed
//   if (WireBlinkDue(sheet, TickCount())) BlinkCurrentWire(sheet);   // idle
//   UpdateRulerMarks(window, &point);         // idle: the mouse in the drawing
#pragma once

#include <cstdint>

#include "platform/ui/Windows.h"
#include "schematic/database/records/SheetRecords.h"

// Ticks between two blinks (more than this many).
constexpr uint32_t kWireBlinkTicks = 4;
// The circle a tiny wire blinks as, around its start.
constexpr int16_t kTinyWireBlinkRadius = 8;

// The overlay of an update, in the window's port: the selection hilite with
// the selection tool; unless the mouse is pressed, in the active window, the
// current wire hilited and the current bus segment hilited with its anchor
// handles.
void DrawSheetOverlay(SheetRecord* sheet, bool windowActive, bool mousePressed);

// The current sheet's current wire redrawn in its window, hilited or plain.
void DrawCurrentWire(bool hilite);

// The blinking of the current wire: enabled per sheet; while enabled the
// idle pass blinks it every few ticks. Stopping draws the wire hilited (a
// tiny wire's circle erased) and disables it.
void EnableWireBlink(SheetRecord* sheet, bool enable);
bool IsWireBlinking(const SheetRecord* sheet);
bool WireBlinkDue(const SheetRecord* sheet, uint32_t now);
void BlinkCurrentWire(SheetRecord* sheet);
void StopWireBlink(SheetRecord* sheet);
// The blink phase: true while the wire shows in the hilite colour.
bool WireBlinkPhase(const SheetRecord* sheet);

// Moves the XOR marks in the window's rulers to the mouse point (document
// units, snapped as the tools snap); none, or a window without rulers: the
// marks go. A mark moves only when its coordinate changed.
void UpdateRulerMarks(WindowRef window, const Point* mouse);
// A ruler pane drawn afresh shows its mark again.
void RedrawRulerMark(WindowRef window, int16_t pane);
// A sheet leaving its window takes its blinking and the window's marks along.
// The sheet may be freed already: only its address and the window are used.
void ForgetSheetOverlay(const SheetRecord* sheet, WindowRef window);
// Where the marks are now; false when none are shown.
bool RulerMarksShown(Point* where);
