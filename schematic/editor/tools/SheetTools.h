// The tools of a sheet window: which tool is current, what each one snaps
// and constrains a mouse point to, the cursor it shows, and the work in
// progress a wire or bus tool carries from one click to the next. The sheet's
// current tool is its record's; the rest of a window's tool state (palette
// page, magnifier, rubber-line anchor) is kept here, keyed by the sheet and
// its window, so a sheet in a new window starts afresh.
//
//   SetSheetTool(sheet, kBusTool);            // a palette click
//   Point p = mouse;
//   SnapSheetPoint(&p);                       // the grid, when locked
//   ConstrainTo45Degrees(ToolStateOf(sheet).anchor, &p);
//   EndPendingWireEdit(sheet);                // Escape, another tool
#pragma once

#include <cstdint>

#include "platform/core/Types.h"
#include "schematic/database/records/SheetRecords.h"
#include "schematic/database/wiring/WiringHooks.h"

// Tool numbers of a sheet (the record's currentTool). The connection, net-symbol
// and net-name tools are the wiring code's (kConnectionTool, kConnectSymbolTool,
// kNetNameTool, kFirstNetSymbolTool..kLastNetSymbolTool).
enum : int16_t {
  kSelectTool = 1,
  kTextTool = 2,
  kOvalTool = 3,
  kRectangleTool = 4,
  kPlaceSymbolTool = 5,
  kWireTool = 10,
  kStraightWireTool = 11,
  kBusTool = 12,
  kBusBreakOutTool = 13,
  // Not tools: the buttons that turn the palette to page 0..4.
  kFirstPageButton = 300,
  kLastPageButton = 304,
};
constexpr int16_t kPalettePages = 5;

// True for a number that names a tool (1-8, 10-13, 30-53); page buttons and
// anything else are not tools.
bool IsSheetTool(int16_t id);
// Tools that draw a wire click by click (7, 10, 11, 13, 30-53).
bool IsWireDrawingTool(int16_t tool);
// The net-symbol tools: 7 and 30-53 (counted as 7 for feedback and cursors).
inline bool IsNetSymbolWireTool(int16_t tool) { return tool == kConnectSymbolTool || IsNetSymbolTool(tool); }

// The cursor a tool shows: the magnifier's (resource 1002) in magnifier mode,
// the arrow for tool 1, the I-beam for tool 2, the cross-hair for the others.
constexpr int16_t kMagnifierCursor = 1002;
int16_t SheetToolCursorId(int16_t tool, bool magnifier);

// What a sheet window's tools carry between messages.
struct SheetToolState {
  void* window = nullptr;           // the window the state belongs to
  int16_t palettePage = 0;          // 0..4
  bool magnifier = false;           // the next click zooms
  bool editInProgress = false;      // a wire or bus is being drawn
  Point anchor = {-32768, -32768};  // the last fixed point of that wire or bus
  Point elbow = {-32768, -32768};   // the bus-entry corner of the break-out tool
  Point feedback = {-1, -1};        // where the rubber band was drawn last; (-1, -1): not shown
  bool feedbackShown = false;
  Handle bus = 0;  // the bus a bus line extends, none for a new one
};
// The sheet's state (made on first use, and again for another window; a
// sheet without a tool then takes the selection tool).
SheetToolState& ToolStateOf(SheetRecord* sheet);
// A new window's state (a window may take the place of one that closed),
// with the selection tool.
void ResetToolState(SheetRecord* sheet);
// A sheet being freed takes its state along: a sheet made later in the same
// place (and shown in a window made in the place of its window) starts afresh
// instead of taking the old one's state, which left it without a tool until its
// window was first drawn, so that a click before then did nothing.
void ForgetToolState(SheetRecord* sheet);

// ---- Points --------------------------------------------------------------------------------

// Rounds the point to the grid of the front sheet window when its grid lock is
// on (a step below 1 counts as 1); other windows leave it.
void SnapSheetPoint(Point* point);
// Pins the point into the drawing area, then snaps it.
void ClampAndSnapPoint(Point* point);
// Relative to the anchor: steep moves go onto the vertical, flat ones onto
// the horizontal, the rest onto the 45-degree diagonal at the larger distance.
void ConstrainTo45Degrees(Point anchor, Point* point);
// The break-out wire leaving a bus at the anchor: the point is snapped when
// snap is set, the elbow goes 9 points short of it along the main direction,
// and the point ends 9 across from the elbow, so the last stretch runs at 45
// degrees. An elbow that would lie behind the anchor puts both on the anchor.
void BusEntryPoint(Point anchor, Point* point, Point* elbow, bool snap);

// ---- Tools -----------------------------------------------------------------------------------

// Makes tool (or a page button's remembered tool) current: ends the edit in
// progress and clears the selection first, even when the tool is current
// already. The palette and cursor follow.
void SetSheetTool(SheetRecord* sheet, int16_t tool);
// The window's cursor for the sheet's current tool.
void SetSheetToolCursor(SheetRecord* sheet);
// Disarms the magnifier: its strip entry plain, the tool's cursor again
// (nothing when it is not armed).
void EndSheetMagnifier(SheetRecord* sheet);
// Finishes the wire, bus or net-symbol edit in progress; the bus break-out
// sequence ends with it.
void EndPendingWireEdit(SheetRecord* sheet);
