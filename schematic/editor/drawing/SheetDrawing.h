// A sheet's picture: grid, page breaks and paper frame, then components,
// buses, nets with their wires and junction dots, and texts, drawn into the
// current port in sheet points (the port's scale is the view's zoom). The
// window's update handler erases the background, sets the port and calls
// DrawSheet; the tools call the small routines to redraw what they change.
//
//   SetPortWindowPort(window);
//   PushSheetDrawFlags();
//   gSheetDrawFlags = (gSheetDrawFlags & ~kSheetDrawPrinting) | kSheetDrawColor | kSheetDrawPinMarkers;
//   DrawSheet(sheet, &updateRect, &state);
//   PopSheetDrawFlags();
#pragma once

#include <cstdint>
#include <string>

#include "platform/draw/QuickDraw.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/netsymbols/NetSymbols.h"
#include "schematic/database/records/SheetRecords.h"

// The drawing area of every sheet: 46 by 36 inches of points.
constexpr Rect kSheetDrawingArea = {0, 0, 2592, 3312};
// The grid step a sheet or the preferences fall back on when theirs is below 1.
constexpr int16_t kDefaultSheetGridStep = 9;

// What the window knows of the moment it draws in: the current tool, whether
// the mouse is held by a tracker (which draws the current wire and bus
// segment itself) and whether the window is active.
struct SheetDrawState {
  int16_t tool = 0;
  bool mousePressed = false;
  bool windowActive = false;
};

// The whole sheet, limited to the update rectangle (none: all of it).
void DrawSheet(SheetRecord* sheet, const Rect* update, const SheetDrawState* state);

// The step the grid is drawn at: below 1 the default, then doubled until it
// spans more than 3 pixels at the scale (percent).
int32_t SheetGridDrawStep(int32_t step, int16_t scale);
// Grid dots over the current port's visible area, cut to the clip rectangle
// when one is given and to the drawing area.
void DrawSheetGrid(int32_t step, const Rect* clip);

// The paper frame's width and height (h, v) for a media code, turned when
// the sheet is; (0, 0) for codes outside 1..5.
Point MediaFrameSize(int16_t media, bool turned);
void DrawMediaFrame(SheetRecord* sheet);

// The printer's page: size in dots and dots per inch. The printing code
// above hands down its reading of a sheet's print record at start-up
// (InstallSheetOutputs); without it, or when it answers false, a sheet shows
// no page breaks.
struct PrinterPageInfo {
  int32_t widthDots;
  int32_t heightDots;
  int32_t resolution;
};
void HandSheetPageInfo(bool (*pageInfo)(SheetRecord* sheet, PrinterPageInfo* info));
bool SheetPageInfoHanded();
// The page in sheet points (v = height, h = width) at the output scale
// (percent; 0 means 100): dots / (resolution / ((100 / scale) x 72)), in
// floating point. False when the page or the resolution is not positive.
bool PrintPageInPoints(const PrinterPageInfo& info, int16_t scale, Point* size);
void DrawPageBreaks(SheetRecord* sheet);

// Rulers: the horizontal (pane 0) or vertical (pane 1) ruler over the visible
// span of the drawing area, and the corner square between them.
void DrawSheetRuler(int16_t pane, const Rect& visible, int32_t gridStep, int16_t scale);
void DrawSheetRulerCorner();

// Wires, junctions and buses.
void DrawWirePath(const SheetWire* wire, int16_t colorIndex, int16_t penMode);
void DrawWireArrow(const SheetWire* wire);
void DrawSheetWire(const SheetWire* wire, bool hilite, bool xorMode);
void DrawNetJunction(const SheetNetNode* node, bool hollow, bool xorMode);
// The wires held in the node's slots, except skip. A wire is reached from both
// of its end nodes but drawn once: a wire with both ends connected is marked
// when drawn, and the mark is cleared instead when it is reached again.
void DrawNodeWiresOnce(SheetNetNode* node, const SheetWire* skip);
void DrawBusSegment(Handle bus, int32_t n, bool hilite, bool erase);
void DrawSheetBus(Handle bus, int32_t first, int32_t last, bool hilite, bool erase, bool plain);

// ---- Anchor handles and the current wire ------------------------------------------------

// An absent anchor is kNoPoint (both coordinates -32768).
// The two ends of a bus segment as its anchors: from the rectangle's top-left
// and bottom-right; a horizontal bar moves the first 1 left and the second 2
// up, a vertical one the first 1 up and 1 right and the second 1 left (a
// diagonal segment keeps its corners). Without a segment both are kNoPoint.
void AnchorsFromBusSegment(const BusSegment* segment, Point anchors[2]);
// A 5 x 5 square on each anchor that is there, painted or inverted.
void DrawAnchorHandles(const Point anchors[2], bool invert);
// The first anchor whose square grown to 7 x 7 holds the point, else -1.
int16_t HitAnchorHandle(const Point anchors[2], Point where);
// A wire of fewer than 2 corners whose ends lie less than 5 apart both ways.
bool IsTinyWire(const SheetWire* wire);

// ---- The palette's symbol preview and net-symbol buttons -----------------------------------

// The preview of the current library symbol in the palette: the preview area
// erased; the open library's name (none: nothing) with its baseline 2 above
// the name area and the symbol's name, "EMPTY" without a symbol, 2 above the
// name area's bottom, both in the standard font; the symbol's elements,
// centred on the area and cut to it, without colours or pin markers; the area
// inverted while the library view is on.
void DrawSymbolPreview(const Rect& preview, const Rect& nameArea, const std::string& libraryName,
                       const std::string& symbolName, SheetElement* firstElement, const Rect& symbolBounds,
                       bool libraryView);
// Where the preview draws the symbol: inside its frame, above the library's
// name when there is one.
Rect SymbolPreviewRoom(const Rect& preview, bool libraryName);
// A net symbol's button: its 23 x 19 one-bit image (a clear bit is ink),
// centred on the button and cut to it, over the button's background.
void DrawNetSymbolButton(Handle image, const Rect& button);
