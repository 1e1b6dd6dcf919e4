// Settings blocks that a board design shares with the defaults record of the
// board editor: the window settings (custom values of the tool menus), the
// layer display settings (colours and patterns per display mode and layer)
// and the print settings. They are stored byte for byte in design files and
// in the preferences file, so their layouts bind.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/Types.h"

// Colours are 0x0PRRGGBB; the top byte names a preset colour.
constexpr int32_t kColourWhite = 0x0BFFFFFF;
constexpr int32_t kColourBlack = 0x07000000;
constexpr int32_t kColourRed = 0x01FF0000;
constexpr int32_t kColourGreen = 0x0200FF00;
constexpr int32_t kColourBlue = 0x030000FF;
constexpr int32_t kColourCyan = 0x0400FFFF;
constexpr int32_t kColourMagenta = 0x05FF00FF;
constexpr int32_t kColourYellow = 0x06FFFF00;

// Display modes of the layer display settings.
enum : int16_t { kDisplayBlackWhite = 0, kDisplayReverseBlackWhite = 1, kDisplayColour = 2 };

#pragma pack(push, 2)

// The custom values of the tool menus (and the grid style). The menus show
// the low 16 bits of each 32-bit value.
struct WindowSettings {
  uint8_t gridStyle;  // 1 standard (lines), 0 points
  uint8_t reserved1;
  int32_t customPlaceGrid;        // Layout menu
  int32_t customPadWidth[2];      // Pads menu, items 2801 and 2802
  int32_t customLineWidth[2];     // Line menu, items 2901 and 2902
  int32_t customHoleSize[2];      // Holes menu
  int32_t toRadius;               // TOs menu: radius
  int32_t toLeads;                // TOs menu: leads on the radius
  int32_t toStartAngle;           // TOs menu: start angle
  int32_t toStepAngle;            // TOs menu: stepping angle
  int32_t icPins;                 // ICs menu: pins per row
  int32_t icPadWidth;             // ICs menu: pad width
  int32_t icRowSpacing;           // ICs menu: in-line space
  int32_t soicPins;               // SOIC menu: pins per row
  int32_t soicPadWidth;           // SOIC menu: pad width
  int32_t soicRowSpacing;         // SOIC menu: in-line space
  int32_t customTextSize;         // Text menu
  int32_t customSpacing[2];       // Space menu (5000)
  int32_t customSmtPadWidth[2];   // Pad_W menu
  int32_t customSmtPadLength[2];  // Pad_L menu
  int32_t customSmtPadSpace[2];   // Space menu (5500)
  int32_t customScale;            // Scale menu, tenths of the normal scale
  int32_t unshownValues[3];       // shown by no menu item; kept within 1..1000
  int32_t soicPadSpace;           // SOIC menu: pad space
  int32_t icPadSpace;             // ICs menu: pad space
  int32_t customTraceGrid;        // Layout menu (0 or less reads as 100)
  uint8_t reserved134[44];
};
static_assert(sizeof(WindowSettings) == 178);
static_assert(offsetof(WindowSettings, customPlaceGrid) == 2);
static_assert(offsetof(WindowSettings, customPadWidth) == 6);
static_assert(offsetof(WindowSettings, customLineWidth) == 14);
static_assert(offsetof(WindowSettings, customHoleSize) == 22);
static_assert(offsetof(WindowSettings, toRadius) == 30);
static_assert(offsetof(WindowSettings, toLeads) == 34);
static_assert(offsetof(WindowSettings, toStartAngle) == 38);
static_assert(offsetof(WindowSettings, toStepAngle) == 42);
static_assert(offsetof(WindowSettings, icPins) == 46);
static_assert(offsetof(WindowSettings, icPadWidth) == 50);
static_assert(offsetof(WindowSettings, icRowSpacing) == 54);
static_assert(offsetof(WindowSettings, soicPins) == 58);
static_assert(offsetof(WindowSettings, soicPadWidth) == 62);
static_assert(offsetof(WindowSettings, soicRowSpacing) == 66);
static_assert(offsetof(WindowSettings, customTextSize) == 70);
static_assert(offsetof(WindowSettings, customSpacing) == 74);
static_assert(offsetof(WindowSettings, customSmtPadWidth) == 82);
static_assert(offsetof(WindowSettings, customSmtPadLength) == 90);
static_assert(offsetof(WindowSettings, customSmtPadSpace) == 98);
static_assert(offsetof(WindowSettings, customScale) == 106);
static_assert(offsetof(WindowSettings, unshownValues) == 110);
static_assert(offsetof(WindowSettings, soicPadSpace) == 122);
static_assert(offsetof(WindowSettings, icPadSpace) == 126);
static_assert(offsetof(WindowSettings, customTraceGrid) == 130);
static_assert(offsetof(WindowSettings, reserved134) == 134);

// How a layer is drawn in one display mode.
struct LayerDrawStyle {
  int32_t colour;      // LAYERCOLOR=
  int32_t backColour;  // LAYERBKCOLOR=
  int16_t patternId;   // PATID=
  int16_t pattern;     // PATTERN=
};
static_assert(sizeof(LayerDrawStyle) == 12);

// One layer's styles for display modes 0, 1 and 2.
struct LayerDisplayEntry {
  LayerDrawStyle modes[3];
};
static_assert(sizeof(LayerDisplayEntry) == 36);

struct LayerDisplaySettings {
  int16_t reserved0;
  int16_t displayMode;  // kDisplayBlackWhite, kDisplayReverseBlackWhite, kDisplayColour
  int32_t gridColour;   // White or Black in the black-and-white modes
  uint8_t reserved8[4];
  int32_t secondColour;  // set to White by every reset
  uint8_t reserved16[2];
  LayerDisplayEntry entries[33];  // entry k for data layer k; entry 0 the general entry
  int32_t colourBackground;       // background in colour mode
  int32_t bwBackground;           // background in the black-and-white modes
  uint8_t reserved1214[2];
  int16_t resetFlag;  // set to 1 by every reset
};
static_assert(sizeof(LayerDisplaySettings) == 1218);
static_assert(offsetof(LayerDisplaySettings, displayMode) == 2);
static_assert(offsetof(LayerDisplaySettings, gridColour) == 4);
static_assert(offsetof(LayerDisplaySettings, secondColour) == 12);
static_assert(offsetof(LayerDisplaySettings, entries) == 18);
static_assert(offsetof(LayerDisplaySettings, colourBackground) == 1206);
static_assert(offsetof(LayerDisplaySettings, bwBackground) == 1210);
static_assert(offsetof(LayerDisplaySettings, resetFlag) == 1216);

// The print settings a design keeps and the defaults give new designs.
struct PrintSettings {
  int16_t reserved0;
  int16_t scale;        // SCALE=
  int16_t printerType;  // PRINTERTYPE=
  Point origin;         // ORIGIN=
  uint8_t mirror;       // MIRRORH=
  uint8_t reserved11;
  int16_t printMode;  // PRINTMODE=
  int16_t sheetType;  // SHTTYPE=
  int32_t hSize;      // HSIZE=
  int32_t vSize;      // VSIZE=
  int32_t further[6];
};
static_assert(sizeof(PrintSettings) == 48);
static_assert(offsetof(PrintSettings, scale) == 2);
static_assert(offsetof(PrintSettings, printerType) == 4);
static_assert(offsetof(PrintSettings, origin) == 6);
static_assert(offsetof(PrintSettings, mirror) == 10);
static_assert(offsetof(PrintSettings, printMode) == 12);
static_assert(offsetof(PrintSettings, sheetType) == 14);
static_assert(offsetof(PrintSettings, hSize) == 16);
static_assert(offsetof(PrintSettings, vSize) == 20);
static_assert(offsetof(PrintSettings, further) == 24);

#pragma pack(pop)
