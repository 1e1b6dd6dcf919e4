/*
 * Picks a character's glyph, counts its drawn entries and turns rotation and mirroring into signs
 * for the caller's strokes.
 */
#include "suite/drawing/StrokeText.h"

const StrokeGlyph& StrokeGlyphOf(int32_t code) {
  const int32_t g = code - kStrokeFirstCode;
  return gStrokeFont[g >= 0 && g < kStrokeGlyphCount ? g : 0];
}

int32_t StrokeGlyphLength(const StrokeGlyph& glyph) {
  int32_t k = 0;
  while (k < kStrokeGlyphEntries && glyph[k].h != kStrokeEndH) ++k;
  return k;
}

StrokeDirections StrokeTextDirections(int16_t rotation, bool mirrored) {
  StrokeDirections d{1, 1, false};
  switch (rotation) {
    case 90:
      d = {-1, 1, true};
      break;
    case 180:
      d = {-1, -1, false};
      break;
    case 270:
      d = {1, -1, true};
      break;
    default:
      break;
  }
  // Only along flips: 180 degrees mirrored gives {1, -1}, with across still false.
  if (mirrored) d.along = -d.along;
  return d;
}
