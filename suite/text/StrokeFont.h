// The stroke font: the vector glyphs that texts drawn as vectors, pen plots
// and Gerber photoplots write with, read once at start from the font
// resource shared by every program.
//
//   std::string error;
//   if (InitStrokeFont(&error)) ShowInfoMessage(error);   // blank glyphs then
//   const StrokeGlyph& glyph = gStrokeFont[code - kStrokeFirstCode];
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Types.h"

// Glyph g draws character code 32 + g. Each entry is a point {v, h}: v the
// height in twelfths of the glyph size (the baseline at 3, capitals up to 11,
// descenders down to 1, the overbar at 13), h the position across in tenths
// of the character cell (the cell is 7 wide). h < 0 moves to (v, -h) with the
// pen up, h >= 0 draws a line to (v, h); h = -9 ends the glyph, and the end
// entry's point (always (3, 9)) is where the next character begins. Every
// glyph has its end entry within its 17 entries; the slots after it hold end
// entries too, except that the space (glyph 0), which ends at its first entry,
// keeps the overbar stroke (13, 1) to (13, 9) in entries 1 and 2.
#pragma pack(push, 2)
struct StrokeGlyphEntry {
  int16_t v;
  int16_t h;
};
#pragma pack(pop)
static_assert(sizeof(StrokeGlyphEntry) == 4);

constexpr int16_t kStrokeFirstCode = 32;
constexpr int32_t kStrokeGlyphCount = 96;
constexpr int32_t kStrokeGlyphEntries = 17;
constexpr int16_t kStrokeEndH = -9;
constexpr int16_t kStrokeEndV = 3;
constexpr int16_t kStrokeMaxV = 13;
constexpr int16_t kStrokeMaxH = 9;
using StrokeGlyph = StrokeGlyphEntry[kStrokeGlyphEntries];
extern StrokeGlyph gStrokeFont[kStrokeGlyphCount];
static_assert(sizeof(StrokeGlyph) == 68);

// The font's resource (docs/resources.md describes its format).
constexpr const char* kStrokeFontResource = "data/strokefont.txt";

// Reads the text form of the stroke font into glyphs (kStrokeGlyphCount of
// them). Every line, code, count and value is checked; on any fault glyphs
// is left untouched, *error (when given) names the line and the fault, and
// the result is kErrInvalidParameter.
OSErr ParseStrokeFont(std::string_view text, StrokeGlyph* glyphs, std::string* error = nullptr);
// Fills gStrokeFont from the font resource. Without the resource
// (kErrFileNotFound) or with a damaged one (kErrInvalidParameter) every glyph
// becomes blank (it ends at once, so texts keep their spacing but draw
// nothing) and *error says why. May be called again; a good resource fills
// the same table each time.
OSErr InitStrokeFont(std::string* error = nullptr, const char* resource = kStrokeFontResource);
