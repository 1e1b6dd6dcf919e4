// Chip carriers and flat packs: surface pads on all four sides of a square
// or rectangular body, in one of the built-in package styles of the SMT menu
// (1 to 17 "LCC", 21 to 24 "Mini Flat Pack") or in the custom pattern of the
// defaults record. The built-in styles are two pairs of rows (the row
// routines of InLineGenerators.h); their pads are numbered counter-clockwise
// from pin 1 by ChipCarrierPinNumber.
//
//   MakeChipCarrier(p, extent, object, true, false, hole, layer, kDesignWindowKind);
//   MakeCustomChipCarrier(gDesignDefaults->chipCarrier, p, kind, object, layer, true);
#pragma once

#include <cstdint>

#include "board/shell/settings/DefaultsRecord.h"
#include "platform/core/Memory.h"
#include "platform/core/Types.h"

// The geometry of a style: A pads on the left and right sides, B on the
// bottom and top, the pitch, the spans X (left to right column) and Y
// (bottom to top row), and the offset (o1, o2) of the bottom row's first pad
// from P. Styles 18 to 20 and unknown styles take style 1's (pitch 40 above 20).
struct ChipCarrierShape {
  int16_t a, b, pitch, x, y, o1, o2;
};
ChipCarrierShape ChipCarrierGeometry(int16_t style);
// Half the pad length of a style (37 for styles without an entry).
int16_t ChipCarrierPadLength(int16_t style);
// The pin number of the n-th pad (from 1) in generation order: left side top
// to bottom, right side bottom to top, bottom side left to right, top side
// right to left. Styles 21 and 24 leave one position of every side
// unnumbered (-1). n beyond the last pad gives n.
int16_t ChipCarrierPinNumber(int16_t style, int16_t n);

// Half length from the style, or the extent's h when points are given; W
// gSoicPadWidth, L twice the half length. Name values (style, 0, 0).
void MakeChipCarrier(Point p, Point extent, Handle object, bool outline, bool pointsGiven, int16_t hole, int16_t layer,
                     int16_t windowKind);
// Adds 20 to gChipCarrierStyle (the setting keeps the new value) and makes
// that chip carrier.
void MakeFlatPack(Point p, Point extent, Handle object, bool outline, bool pointsGiven, int16_t hole, int16_t layer,
                  int16_t windowKind);
// The four sides of a built-in style (kind-5 columns, kind-6 rows, no holes)
// with a body outline L inside the pads.
void MakeChipCarrierRing(Handle object, Point p, int16_t style, int16_t w, int32_t length, int16_t layer,
                         int16_t windowKind, bool outline);

// The custom pattern: P is where the left column's line meets the top row's;
// pads are numbered from the pin-1 offset. Name values (0, 0, 0).
void MakeCustomChipCarrier(const CustomChipCarrierPattern& pattern, Point p, int16_t windowKind, Handle object,
                           int16_t layer, bool outline);
// (total - offset + index) modulo total, 0 read as total.
int32_t CustomPinNumber(int32_t offset, int32_t total, int32_t index);
