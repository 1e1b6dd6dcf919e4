// The platform's font table: 16-bit font numbers for the installed font
// families, and metrics that are the same on every machine.
//
// Fonts are pinned to Debian's fonts-liberation so that text metrics (which
// end up in stored bounds) do not depend on the machine:
//
//   number  name              drawn with
//     20    Times             Liberation Serif
//     21    Helvetica         Liberation Sans
//     22    Courier           Liberation Mono
//     24    Arial             Liberation Sans
//     25    Times New Roman   Liberation Serif
//     26    Courier New       Liberation Mono
//     27    Liberation Sans
//     28    Liberation Serif
//     29    Liberation Mono
//
// These numbers never change. The other installed families follow from 256
// up, in case-insensitive alphabetical order (so their numbers may differ
// between machines; documents keep fonts by name). Number 0 stands for the
// system font and 1 for the application font.
//
// The application font is Arial (24), the fixed-pitch font Courier New (26),
// and the system font Arial at 12, plain.
//
// Sizes are pixels (points at 72 dots per inch); size 0 means 12, and sizes
// are limited to 1..2048. Widths are the fonts' design advances, unhinted,
// rounded to whole pixels per character, so that they do not depend on the
// machine's hinting settings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Types.h"

constexpr int16_t systemFont = 0;
constexpr int16_t applFont = 1;

// The number of the installed family of that name (case-insensitive; names
// are Windows-1252 bytes). False, and *familyID 0, when no such font is
// installed.
bool GetFNum(std::string_view name, int16_t* familyID);
bool GetFNum(ConstStringPtr name, int16_t* familyID);

// The name of a font number (length-prefixed, at most 255 bytes); empty when
// the number is not in the table. 0 and 1 give the system and application
// fonts' names.
void GetFontName(int16_t familyID, StringPtr name);
std::string GetFontNameString(int16_t familyID);

// The installed font names for the Font menu, in case-insensitive order, each
// family once.
std::vector<std::string> GetInstalledFontNames();
// A family as the font list shows it: without the " [Foundry]" that tells
// apart the copies several foundries provide, without surrounding blanks.
std::string FontMenuFamilyName(std::string_view family);

// Whether the fonts the suite's names are pinned to (Liberation Sans, Serif
// and Mono, Debian's fonts-liberation) are installed; *missing names those
// that are not. Text metrics differ from machine to machine without them.
bool PinnedFontsInstalled(std::string* missing = nullptr);

int16_t GetAppFont();
int16_t GetFixedPitchFont();
int16_t GetSysFont();
int16_t GetSysFontSize();
int16_t GetSysFontFace();

// Metrics of a font number, size and face: ascent and descent (whole pixels
// holding every glyph's extent above and below the baseline), the widest
// character's width, the leading between lines, and the internal leading
// (ascent + descent - size, at least 0). The same in every port.
struct FontMetrics {
  int16_t ascent;
  int16_t descent;
  int16_t widMax;
  int16_t leading;
  int16_t internalLeading;
};
void GetFontMetrics(int16_t familyID, int16_t size, int16_t face, FontMetrics* metrics);

// Width of the bytes in that font, size and face.
int16_t MeasureFontText(int16_t familyID, int16_t size, int16_t face, const void* text, int32_t byteCount);
