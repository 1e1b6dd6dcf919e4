#include "suite/drawing/PageBreaks.h"

double PrintedPageUnits(int32_t dots, int32_t dotsPerInch, int16_t scale, int32_t unitsPerInch) {
  // Printer dots per unit of the drawing at the scale; whole-number division
  // would give 0 for every scale above 100.
  const double dotsPerUnit = double(dotsPerInch) / ((100.0 / scale) * double(unitsPerInch));
  return dots / dotsPerUnit;
}
