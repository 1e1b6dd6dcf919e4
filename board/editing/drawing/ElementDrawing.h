// Drawing of design elements by kind into the current port, in a layer's
// colour and pattern, optionally scaled for reduced output and optionally in
// XOR; the marker and drill symbols; the integer trigonometry of elements; the
// drawing-sheet frame, the printer page breaks, the locator cross; snapping
// points to the grid.
//
// Coordinates are board units (16-bit); angles whole degrees clockwise from
// 12 o'clock. A scaled draw divides sizes by gZoomScale / 10 (10 is 1:1),
// truncating toward zero. Wide lines are centred on their points (the pen is
// moved up and left by half its width).
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignRecords.h"
#include "board/database/records/DesignSettings.h"
#include "platform/core/Types.h"
#include "platform/ui/Windows.h"

// ---- Elements -------------------------------------------------------------------------
// Draws one element. diagonalSpokes chooses x spokes for kinds 40 to 43;
// recordArea leaves the drawn area in gLastDrawnRect; selected draws in the
// selected style; xorMode draws in XOR (white in mask drawing); scaled applies
// gZoomScale; a null table draws solid black. The element is not changed.
void DrawBoardElement(uint8_t diagonalSpokes, const DesignElement* element, uint8_t recordArea, uint8_t selected,
                      uint8_t xorMode, uint8_t scaled, const LayerDisplaySettings* table);

// The layer style of the element drawing: fetches it (gLayerDrawStyle) and
// sets the pen's colour and pattern unless the pen already holds that layer
// in that selected state.
void SetElementLayerStyle(int16_t layer, bool selected, const LayerDisplaySettings* table);
// The selection pattern that belongs to a display table: the design's (or the
// table's owner's) fill pattern, the first frame pattern for a table of no design.
const uint8_t* TableSelectionPattern(const LayerDisplaySettings* table);

// ---- Per-kind routines ----------------------------------------------------------------
// The values of an element prepared for drawing: P1, P2 and the bounds, the
// width (PARAM1, at least 1), PARAM2..PARAM4 (scaled when asked, PARAM4 only
// for kinds 40..48), the pin index; and, for the lines that scale themselves,
// their unscaled start, delta (dX, dY) and width; the marker size unscaled.
struct ElementShape {
  int16_t kind;
  Point p1;
  Point p2;
  int16_t width;
  int16_t param2;
  int16_t param3;
  int16_t param4;
  int16_t pin;
  Rect bounds;
  Point start;
  Point delta;
  int16_t lineWidth;
  int16_t markerSize;
  bool recordArea;
  bool xorMode;
  bool scaled;
  uint8_t diagonalSpokes;
};
void PrepareElementShape(const DesignElement* element, bool recordArea, bool xorMode, bool scaled,
                         uint8_t diagonalSpokes, ElementShape* shape);
// Draws the shape by its kind with the pen and colour already set.
void DrawElementShape(const ElementShape& shape);
// One routine per kind (or pair of kinds), as DrawElementShape calls them.
void DrawRoundPad(const ElementShape& shape);         // 1
void DrawOvalPadH(const ElementShape& shape);         // 2
void DrawOvalPadV(const ElementShape& shape);         // 3
void DrawSquarePad(const ElementShape& shape);        // 4
void DrawRectPadH(const ElementShape& shape);         // 5
void DrawRectPadV(const ElementShape& shape);         // 6
void DrawRectFrameOrFill(const ElementShape& shape);  // 8, 27
void DrawNothing(const ElementShape& shape);          // 11
void DrawHoleElement(const ElementShape& shape);      // 12
void DrawOvalFrameOrFill(const ElementShape& shape);  // 17, 28
void DrawTargetElement(const ElementShape& shape);    // 18
void DrawTriangleFramed(const ElementShape& shape);   // 37
void DrawTriangleFilled(const ElementShape& shape);   // 38
void DrawSpokePadRound(const ElementShape& shape);    // 40, 41
void DrawSpokePadRect(const ElementShape& shape);     // 42, 43
void DrawThermalRing(const ElementShape& shape);      // 45, 46
void DrawThermalSquare(const ElementShape& shape);    // 47, 48
void DrawTickedLine(const ElementShape& shape);       // 56..58
void DrawTickedArc(const ElementShape& shape);        // 59, 60
void DrawRectFilledAlt(const ElementShape& shape);    // 75
void DrawOvalFilledAlt(const ElementShape& shape);    // 76
void DrawBackgroundImage();                           // 88

// ---- Shapes other code calls directly ---------------------------------------------------
// A line from start by delta with a square pen of width, centred; scaled by
// the zoom when gZoomScale exceeds 10; with recordArea gLastDrawnRect is the
// rectangle of its ends outset by width / 2 + 1.
void DrawThickLineArea(const Point* start, const Point* delta, int16_t width, bool recordArea);
// a to b, width: zoom-scaled, and unscaled.
void DrawLineBetween(const Point* a, const Point* b, int16_t width);
void DrawLinePoints(const Point* a, const Point* b, int16_t width);
// The arc of the oval in rect from start through arc, framed with a pen of
// width, or painted as a wedge.
void DrawArcElementShape(const Rect* rect, int16_t startAngle, int16_t arcAngle, int16_t width, bool paint);
// A quarter arc between two points; gives its rectangle (outset by width / 2)
// and start angle.
void QuarterArcBetweenPoints(const Point* a, const Point* b, bool paint, Rect* rect, int16_t width,
                             int16_t* startAngle);
void PointsToWidenedRect(const Point* a, const Point* b, bool wanted, Rect* rect, int16_t margin);
// A pin mark: nothing for a number below 2; modes 0 and 1 draw a cross of arms
// size / 2, modes 0 and 2 write the number.
void DrawPinMark(Point centre, int16_t size, int16_t number, int16_t mode, bool recordArea);
// Marker and drill symbol 0..21 (others as 0) at the centre.
void DrawMarkerSymbol(Point centre, int16_t size, int16_t symbol, int16_t pinMarkMode, bool recordArea, bool scaled);
// The text of a pin or drill number: the drill letter of that size, else decimal.
void PinNumberText(int16_t number, unsigned char* text);

// ---- Integer trigonometry ----------------------------------------------------------------
// IntSine and IntCosine are the shell's (board/shell/settings/BuiltInTables.h).
int16_t CircleOffsetH(int16_t radius, int16_t angle);
int16_t CircleOffsetV(int16_t radius, int16_t angle);
void PointOnCircle(Point centre, int16_t radiusH, int16_t radiusV, int16_t angle, Point* point);

// ---- Sheet, pages, locator, grid -----------------------------------------------------------
// The colour of the grid, the rulers and the board frame: the design's grid
// colour, black when it has none.
PackedColor RulerColour(DesignRecord* design);
// The frame of the design's sheet (0, 0)..(width, height), each at most 32000,
// in the port's colours.
void DrawBoardFrame(DesignRecord* design, bool xorMode);
// The printer page breaks of the design (when a print record and the page
// information exist; otherwise pageBreaksShown is cleared).
void DrawDesignPageBreaks(DesignRecord* design, bool xorMode);
// Flashes a cross through the point across the whole extent.
void FlashLocatorCross(Point point, int16_t scale);
// Snaps to the front window's grid: a design window's trace grid (flag set) or
// place grid while its snap is on.
void SnapToGrid(Point* point, bool useTraceGrid);

// Whether page breaks are shown for printing and for plotting (the shell's two
// switches); printing on at start.
extern uint8_t gPageBreaksForPrinting;
extern uint8_t gPageBreaksForPlotting;
