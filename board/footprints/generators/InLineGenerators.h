// The footprints whose pads stand in straight rows: dual-in-line packages
// (through-hole and surface-mount), small-outline packages, D connectors and
// EURO connectors. Each appends its pads to the object it is given, numbers
// them with gPadNumberCounter, gives each its pin-number text in the texts of
// the window kind, leaves the three name values in gFootprintNameValues and,
// with the outline flag, adds a body outline on layer 1. The two row routines
// are also the building blocks of the chip carriers.
//
//   MakeDualInLine(p, kDipVKind, object, true, hole, layer, kDesignWindowKind);  // ICs settings
//   MakeDbConnector(p, kDConnectorVKind, false, true, object, hole, layer, kind);  // DBs settings
//
// Coordinates are board units, h to the right and v downwards; P is the
// snapped click point.
#pragma once

#include <cstdint>

#include "platform/core/Memory.h"
#include "platform/core/Types.h"

// How the pads of a row are numbered: by the counter in decimal, or by the
// chip-carrier pin number of the counter for that style.
struct RowNumbering {
  bool chipCarrier = false;
  int16_t style = 0;
};

// The pad kinds of a row for a requested pad shape: the kind of its pads and
// the partner kind that pin 1 gets when it is marked.
enum class RowFamily { vertical, horizontal, verticalDb, horizontalDb, euro };
void RowPadKinds(RowFamily family, int16_t requested, int16_t* padKind, int16_t* pin1Kind);

// Variants 9 and 21 (vertical rows) and 10 and 22 (horizontal) from the ICs
// settings; 23 (vertical) and 24 (horizontal) small outlines from the SOIC
// settings with no holes and no pin-1 mark. Name values (2 x pins per row,
// row spacing, W).
void MakeDualInLine(Point p, int16_t variant, Handle object, bool outline, int16_t hole, int16_t layer,
                    int16_t windowKind);

// Two rows of n pads: the first from P going down (vertical) or right
// (horizontal), the second S to the right going up, or S above going left.
// Pin 1, the first pad, gets the partner kind when marked.
void MakeVerticalRows(Handle object, Point p, int32_t pitch, int32_t n, int16_t w, int16_t hole, int32_t length,
                      int32_t spacing, int16_t padShape, int16_t layer, int16_t windowKind, bool markPin1, bool outline,
                      RowNumbering numbering);
void MakeHorizontalRows(Handle object, Point p, int32_t pitch, int32_t n, int16_t w, int16_t hole, int32_t length,
                        int32_t spacing, int16_t padShape, int16_t layer, int16_t windowKind, bool markPin1,
                        bool outline, RowNumbering numbering);

// Variants 13 and 19 (vertical, pad shape 2) and 14 and 20 (horizontal,
// the generator pad shape): pitch 109, gConnectorPins pins, W 56, L 112,
// the second row 112 beside the first (the other side when mirrored) and 55
// along. Name values (gConnectorPins, 0, 0).
void MakeDbConnector(Point p, int16_t variant, bool mirrored, bool outline, Handle object, int16_t hole, int16_t layer,
                     int16_t windowKind);
void MakeDbVertical(Handle object, Point p, int32_t pitch, int32_t pins, int16_t w, int16_t hole, int32_t length,
                    int32_t offset, int16_t padShape, int16_t layer, int16_t windowKind, bool markPin1, bool outline,
                    bool mirrored);
void MakeDbHorizontal(Handle object, Point p, int32_t pitch, int32_t pins, int16_t w, int16_t hole, int32_t length,
                      int32_t offset, int16_t padShape, int16_t layer, int16_t windowKind, bool markPin1, bool outline,
                      bool mirrored);

// The EURO connector of a style: rows A, B and C of 32 pads at pitch 100,
// 100 apart upwards, named "A1".."A32", "B1".., "C1"..; style 1 rows A and B,
// 2 rows A and C, 3 all three; any other style makes no pads. Name values
// (style, hole, 0).
void MakeEuro(Point p, int16_t style, bool outline, Handle object, int16_t hole, int16_t layer, int16_t windowKind);
void MakeEuroConnector(Handle object, Point p, int32_t pitch, int32_t pinsPerRow, int16_t w, int16_t hole,
                       int32_t length, int32_t spacing, int16_t padShape, int16_t layer, int16_t windowKind,
                       bool markPin1, bool outline, int16_t style);
