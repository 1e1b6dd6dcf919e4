// Where the page breaks of a drawing fall: the printed page's size in the
// drawing's own units, from the printer's page in dots, its resolution and
// the print scale. The board (thousandths of an inch) and the sheet
// (points) mark their breaks each in their own way, at this size, rounded
// each by its own rule.
//
//   const double width = PrintedPageUnits(pageDots, dotsPerInch, scale, 1000);
//   const int32_t w = int32_t(std::nearbyint(width));
#pragma once

#include <cstdint>

// dots of the printer at dotsPerInch, printed at scale percent (100: full
// size; a positive value), in units of which unitsPerInch make an inch.
double PrintedPageUnits(int32_t dots, int32_t dotsPerInch, int16_t scale, int32_t unitsPerInch);
