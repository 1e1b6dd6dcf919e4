// The two primitives every schematic picture is built from: graphic elements
// (lines, arrows, shapes, arcs, polygons, pins) and texts, drawn through the
// QuickDraw calls of the current port so that the screen, pixel hit images,
// printed pages and pictures share one path. Also the drawing-mode flags and
// the eight sheet colours every other drawing routine of the editor uses.
//
//   PushSheetDrawFlags();
//   gSheetDrawFlags &= ~(kSheetDrawColor | kSheetDrawPinMarkers);
//   DrawSheetComponent(component);
//   PopSheetDrawFlags();
#pragma once

#include <cstdint>

#include "platform/draw/QuickDraw.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/SheetRecords.h"

// ---- Drawing-mode flags ---------------------------------------------------------------------

// The drawing-mode word, its flags and its stack are the queries' (a pixel
// hit test draws through the same routines).

// ---- Colours --------------------------------------------------------------------------------

enum SheetColorIndex : int16_t {
  kSheetColorSymbols = 0,
  kSheetColorPins = 1,
  kSheetColorText = 2,
  kSheetColorWires = 3,
  kSheetColorBusses = 4,
  kSheetColorBackground = 5,
  kSheetColorGrid = 6,
  kSheetColorHilite = 7,
};
constexpr int16_t kSheetColorCount = 8;
constexpr int16_t kSheetHiliteBit = 0x40;  // an index with this bit means Hilite

// What drawing reads of the preferences: the eight colours, the colour mode
// and the smallest view scale (percent) at which texts are drawn. The
// preferences file fills it at start-up and after every change.
struct SheetDrawingSettings {
  PackedColor colors[kSheetColorCount];
  bool colorMode;
  int16_t smallestTextScale;
};
extern SheetDrawingSettings gSheetDrawingSettings;
void SetDefaultSheetColors(PackedColor colors[kSheetColorCount]);
// The colour an index draws in now (flags, mode, printer port).
PackedColor SheetDrawColor(int16_t index);
void SetSheetDrawColor(int16_t index);
// The Background colour in colour mode on the screen, else white.
PackedColor SheetBackColor();
void SetSheetBackColor();

// ---- Elements -------------------------------------------------------------------------------

void DrawSheetElement(SheetElement* element, bool outlineOnly, bool xorMode);
// Every element of the component; a net symbol under kSheetDrawNetSymbol.
void DrawSheetComponent(SheetComponent* component);

// The arrow head's four points (tip, the two barbs, tip) and the end of the
// shaft; false when the arrow is shorter than its head (the shaft then runs
// to the tip and head is left alone).
bool GetArrowGeometry(const SheetElement* element, Point head[4], Point* shaftEnd);
// The pin's direction (0 none, 1 right, 2 up, 3 left, 4 down), the dot's
// rectangle (empty when it has no dot) and the end of the pin line.
int16_t GetPinGeometry(const SheetElement* element, Rect* dot, Point* lineEnd);

// ---- Texts ----------------------------------------------------------------------------------

// The view scale of the current port in percent, when it is a sheet or
// symbol editor window's; 100 elsewhere.
int16_t CurrentPortScalePercent();
void DrawSheetText(SheetText* text, StringPool pool);
