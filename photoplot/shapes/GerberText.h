// Texts of the Gerber output, written with the board's stroke font as moves
// and draws of the selected aperture, one record per point of a glyph. The
// layer generator writes every text of a layer at the default aperture in
// pass 3:
//
//   WriteGerberText(start, topLeft, bottomRight, rotation, stacked, mirrored,
//                   bold, singlePenPass, stackStep, "R12");
//
// The characters share the text's bounds: each is the bounds' width divided
// by the number of characters wide (less a small margin) and the bounds'
// height high; stacked texts put each character on a line of its own.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/Types.h"

// The text from the start point (the first character's baseline origin) in
// the bounds, turned by rotation (0, 90, 180, 270) and mirrored; bold texts
// are written twice, the second time a pen step further, unless the user
// asked for a single pen pass. An empty text writes nothing.
void WriteGerberText(Point start, Point topLeft, Point bottomRight, int16_t rotation, bool stacked, bool mirrored,
                     bool bold, bool singlePenPass, int16_t stackStep, std::string_view text);
// One character at the pen, height high and height x 10 / divisor per tenth
// across; the pen moves on to where the next character starts. A code
// outside the font is written as a space.
void WriteStrokeCharacter(Point* pen, int16_t divisor, int16_t height, int16_t rotation, uint8_t character,
                          bool mirrored);
