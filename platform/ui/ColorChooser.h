// The colour chooser: a person picks a colour, helped by the 16 custom colours
// that the chooser keeps from one call to the next. A program keeps them with
// its preferences, as Windows colour references:
//
//   SetCustomColors(stored);                      // at start
//   RGBColor chosen;
//   if (GetColor("Choose a color.", current, &chosen)) ...
//   GetCustomColors(stored);                      // before the preferences are saved
//
// The custom colours are 0x00FFFFFF (white) until a program sets them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/draw/QuickDraw.h"

// A Windows colour reference: 0x00BBGGRR.
using ColorRef = uint32_t;
constexpr int kCustomColorCount = 16;

// The colour reference of a packed colour (QuickDraw.h; a preset gives its RGB).
ColorRef PackedColorToColorRef(PackedColor color);

void SetCustomColors(const ColorRef colors[kCustomColorCount]);
void GetCustomColors(ColorRef colors[kCustomColorCount]);

// Shows the chooser with the prompt as its title (Windows-1252) and inColor
// chosen at first. True, with the colour in *outColor, when the person chose
// one; false when cancelled (*outColor is then inColor). Custom colours the
// person changed are kept either way.
bool GetColor(std::string_view prompt, const RGBColor& inColor, RGBColor* outColor);

// What the presenter shows and answers (colours as 0x00RRGGBB).
struct ColorChooserRequest {
  std::string prompt;  // Windows-1252
  uint32_t color = 0;
  std::array<uint32_t, kCustomColorCount> customColors{};
};
struct ColorChooserAnswer {
  bool chosen = false;
  uint32_t color = 0;
  std::array<uint32_t, kCustomColorCount> customColors{};
};
