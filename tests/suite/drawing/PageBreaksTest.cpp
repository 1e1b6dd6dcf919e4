// The printed page's size in a drawing's units: the printer's dots at its
// resolution and the print scale, in board units (1000 an inch) and in
// points (72 an inch).
#include <gtest/gtest.h>

#include "suite/drawing/PageBreaks.h"

namespace {

TEST(PageBreaks, ThePrintedPageInTheDrawingsUnits) {
  struct Row {
    const char* what;
    int32_t dots, dotsPerInch;
    int16_t scale;
    int32_t unitsPerInch;
    double expected;
  } rows[] = {
      {"eight inches at full size", 2400, 300, 100, 1000, 8000.0},
      {"at half size a page holds twice as much", 2400, 300, 50, 1000, 16000.0},
      {"at twice the size half as much", 2400, 300, 200, 1000, 4000.0},
      {"eleven inches in points", 3300, 300, 100, 72, 792.0},
      {"a scale above 100 in points", 3300, 300, 400, 72, 198.0},
      {"half a unit stays a half for the caller to round", 1, 2000, 100, 1000, 0.5},
  };
  for (const Row& r : rows)
    EXPECT_DOUBLE_EQ(PrintedPageUnits(r.dots, r.dotsPerInch, r.scale, r.unitsPerInch), r.expected) << r.what;
}

}  // namespace
