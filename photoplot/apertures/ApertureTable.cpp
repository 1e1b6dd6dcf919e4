/*
 * Keeps the aperture tables and the rules that number, order, normalize and name their entries.
 * OutputOrderPosition turns a step of the output loop into a table position, and DcodeOfPosition
 * then gives the code to write for it. Both ask SequentialDcodes, so numbering and order change
 * together with the design defaults.
 */
#include "photoplot/apertures/ApertureTable.h"

#include <utility>

#include "board/shell/settings/DefaultsRecord.h"

ApertureTable gApertureTable = [] {
  ApertureTable table;
  InitApertureTable(&table);
  return table;
}();
// Must stay below gApertureTable: initialization runs in definition order, and this copies the
// finished table.
ApertureTable gApertureDialogTable = gApertureTable;

void InitApertureTable(ApertureTable* table) {
  for (ApertureEntry& e : table->entries) e = ApertureEntry{0, 0, kStyleRound, kFlashCode, 0};
  ApertureAt(*table, kFirstAperturePosition) = ApertureEntry{10, 10, kStyleRound, kDrawCode, kAllLayers};
}

// Even the smallest top, 33, lies past the reordered steps 20..31, so a loop up to it still visits
// each position once.
int16_t ApertureTopPosition() {
  int16_t top = gDesignDefaults ? gDesignDefaults->photoTopDCode : kLastAperturePosition;
  return (top == 33 || top == 73) ? top : kLastAperturePosition;
}

bool SequentialDcodes() { return !gDesignDefaults || gDesignDefaults->photoSequentialDCodes != 0; }

int16_t DcodeOfPosition(int16_t position) {
  return (SequentialDcodes() || position < 30) ? position : int16_t(position + 40);
}

// Without sequential codes, step 20 gives position 30, written as D70, and step 22 gives position
// 20, written as D20.
int16_t OutputOrderPosition(int16_t w) {
  if (SequentialDcodes() || w < 20 || w >= 32) return w;
  if (w <= 21) return int16_t(w + 10);  // 20, 21 give 30, 31
  return int16_t(w - 2);                // 22..31 give 20..29
}

// Swapping the sizes also flips the orientation, so the shape stays the same: a round 60 x 20
// becomes a horizontal oval stored as 20, 60, and a horizontal oval stored as 60, 20 becomes a
// vertical one stored as 20, 60.
bool NormalizeApertureStyle(ApertureEntry* e) {
  int16_t a = e->firstSize, b = e->secondSize;
  auto becomes = [e](int16_t style, bool swap) {
    e->style = style;
    if (swap) std::swap(e->firstSize, e->secondSize);
    return true;
  };
  switch (e->style) {
    case kStyleRound:
    case kStyleSquare:
      if (a == b) return false;
      if (b < a) return becomes(e->style == kStyleRound ? kStyleOvalH : kStyleRectH, true);
      return becomes(e->style == kStyleRound ? kStyleOvalV : kStyleRectV, false);
    case kStyleThermalRound:
    case kStyleThermalSquare:
    case kStyleRingRound:
    case kStyleRingSquare:
      // Relies on each oblong code following its even-sided one (40 to 41, 47 to 48); sizes are
      // not swapped here, so the first may stay larger.
      return a != b && becomes(int16_t(e->style + 1), false);
    case kStyleOvalH:
    case kStyleRectH:
      if (a == b) return becomes(e->style == kStyleOvalH ? kStyleRound : kStyleSquare, false);
      if (b < a) return becomes(e->style == kStyleOvalH ? kStyleOvalV : kStyleRectV, true);
      return false;
    case kStyleOvalV:
    case kStyleRectV:
      if (a == b) return becomes(e->style == kStyleOvalV ? kStyleRound : kStyleSquare, false);
      if (b < a) return becomes(e->style == kStyleOvalV ? kStyleOvalH : kStyleRectH, true);
      return false;
    case kStyleThermalOval:
    case kStyleThermalRect:
    case kStyleRingOval:
    case kStyleRingRect:
      return a == b && becomes(int16_t(e->style - 1), false);
    default:
      return false;
  }
}

int16_t NextApertureStyle(int16_t style) {
  auto inCycle = [](int32_t s) { return (s >= 1 && s <= 6) || (s >= 40 && s <= 48 && s != 44); };
  int32_t s = style;
  // Steps over the gaps: 6 leads to 40, 43 to 45, and 48 runs on past 88 to 1.
  do {
    ++s;
    if (s > 88 || s < 1) s = 1;
  } while (!inCycle(s));
  return int16_t(s);
}

std::string ApertureStyleName(int16_t style) {
  switch (style) {
    case kStyleRound:
      return "Round";
    case kStyleOvalH:
    // Both orientations share a name; the listing tells them apart by its H and V sizes.
    case kStyleOvalV:
      return "Oval";
    case kStyleSquare:
      return "Square";
    case kStyleRectH:
    case kStyleRectV:
      return "RCT";
    case kStyleTarget:
      return "Target";
    case kStyleThermalRound:
      return "Thrml Round";
    case kStyleThermalOval:
      return "Thrml Oval";
    case kStyleThermalSquare:
      return "Thrml Sqr";
    case kStyleThermalRect:
      return "Thrml RCT";
    case kStyleRingRound:
      return "Neg Thrml Rnd";
    case kStyleRingOval:
      return "Neg Thrml Oval";
    case kStyleRingSquare:
      return "Neg Thrml Sqr";
    case kStyleRingRect:
      return "Neg Thrml RCT";
    case kStyleAnnularRound:
      return "Anulr Ring";
    case kStyleAnnularRect:
      return "Anulr RCT";
    case kStyleDrillTarget:
      return "Drill Target";
    default:
      return "Style " + std::to_string(style);
  }
}
