// The custom footprint pattern dialogs: "Custom Device Patterns" (200) for
// chip carriers with pins on four sides (SMT menu), "Custom BGA Device
// Patterns" (201) and "Custom PGA Device Patterns" (202) for grid arrays
// (PGA/BGA menu). Lengths are kept in mils and shown and typed in mils or
// millimetres (the record's metric flag), with two decimals.
//
//   if (CustomChipPatternDialog(&gDesignDefaults->chipCarrier)) gChipCarrierStyle = -1;
#pragma once

#include <cstdint>
#include <string>

#include "board/shell/settings/DefaultsRecord.h"

enum : int32_t {
  kCustomChipDialogId = 200,
  kCustomBgaDialogId = 201,
  kCustomPgaDialogId = 202,
};

// Items the tests name.
enum : int16_t {
  kChipPin1Offset = 3,
  kChipMils = 4,
  kChipMetric = 5,
  kChipVerticalCount = 11,
  kChipVerticalPitch = 12,
  kChipVerticalSpan = 13,
  kChipHorizontalCount = 18,
  kChipHorizontalPitch = 19,
  kChipHorizontalSpan = 20,
  kChipPadLength = 25,
  kChipPadWidth = 26,
  kChipDrill = 27,
  kArrayMils = 3,
  kArrayMetric = 4,
  kArrayPinsPerEdge = 8,
  kArrayPitch = 10,
  kArrayPadDiameter = 12,
  kArrayPadLayer = 14,
  kBgaViaDiameter = 16,
  kBgaViaLayer = 18,
  kBgaDrill = 20,
  kBgaStagger = 25,
  kBgaViaOn45 = 26,
  kPgaDrill = 16,
  kPgaStagger = 21,
};

// The longest length a field takes, in mils.
constexpr double kChipLengthLimit = 4000.0;
constexpr double kArrayLengthLimit = 3000.0;

// A length in mils as the dialogs show it: value x factor with two decimals
// (factor 1 for mils, 0.0254 for millimetres), whatever the locale.
std::string FormatPatternLength(double mils, bool metric);

// Each edits its record; the record changes only on OK. The OK flag.
bool CustomChipPatternDialog(CustomChipCarrierPattern* pattern);
bool CustomBgaPatternDialog(GridArrayPattern* pattern);
bool CustomPgaPatternDialog(GridArrayPattern* pattern);
