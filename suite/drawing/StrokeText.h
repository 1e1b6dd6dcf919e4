// Texts written with the stroke font (suite/text/StrokeFont.h), whatever
// draws them: the screen's lines, the rulers' numbers, the pen plot's
// commands, the Gerber film's records, the sheet's pen plot. Each scales a
// glyph's entries its own way; what they do alike is here: the glyph a
// character is drawn with, how many of its entries are drawn, and which way
// a turned or mirrored text runs.
//
//   const StrokeGlyph& glyph = StrokeGlyphOf(code);
//   const StrokeDirections d = StrokeTextDirections(rotation, mirrored);
//   const int32_t n = StrokeGlyphLength(glyph);
//   for (int32_t k = 0; k < n; ++k) Stroke(glyph[k], d);   // glyph[n]: where the next begins
#pragma once

#include <cstdint>

#include "suite/text/StrokeFont.h"

// The glyph of a character code: the space's for a code the font lacks.
const StrokeGlyph& StrokeGlyphOf(int32_t code);

// How many entries of the glyph are drawn: those before its end entry, or
// all of them when it has none.
int32_t StrokeGlyphLength(const StrokeGlyph& glyph);

// For a text turned by rotation (90, 180 or 270 degrees; any other value
// counts as 0), mirrored or not: the sign of a glyph's run across its cell
// and of its height, and whether the writing runs up or down the page
// (across) rather than along it.
struct StrokeDirections {
  int32_t along, up;
  bool across;
};
StrokeDirections StrokeTextDirections(int16_t rotation, bool mirrored);
