// The number formats of the reports: lengths in mils or millimetres and the
// padding of fixed fields.
#include "board/outputs/reports/ReportFormats.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct LengthCase {
  int32_t mils;
  const char* inches;
  const char* millimetres;
};

// Millimetres are mils * 127 / 50 hundredths, truncated towards zero.
const LengthCase kLengths[] = {
    {0, "0", ".00"},
    {1, "1", ".02"},
    {2, "2", ".05"},
    {10, "10", ".25"},
    {39, "39", ".99"},
    {40, "40", "1.01"},
    {50, "50", "1.27"},
    {1000, "1000", "25.40"},
    {-2, "-2", "-.05"},
    {-10, "-10", "-.25"},
    {-40, "-40", "-1.01"},
    {-125, "-125", "-3.17"},
    // Past 32,767 hundredths (12,900 mils, about 33 cm) the value stays true
    // instead of wrapping round to a negative number.
    {12900, "12900", "327.66"},
    {12901, "12901", "327.68"},
    {13000, "13000", "330.20"},
    {15000, "15000", "381.00"},
    {-16500, "-16500", "-419.10"},
    {32000, "32000", "812.80"},
    {-64000, "-64000", "-1625.60"},
};

TEST(ReportFormats, LengthsInMilsAndMillimetres) {
  for (const LengthCase& c : kLengths) {
    SCOPED_TRACE(c.mils);
    EXPECT_EQ(FormatReportLengthIn(c.mils, false), c.inches);
    EXPECT_EQ(FormatReportLengthIn(c.mils, true), c.millimetres);
  }
}

struct PadCase {
  const char* text;
  int width;
  const char* padded;
};

TEST(ReportFormats, ZerosInFrontCountTheSignApart) {
  const PadCase kCases[] = {
      {"50", 5, "00050"},      {"-50", 5, "-00050"},  {"1.27", 5, "01.27"},
      {"-1.27", 5, "-01.27"},  {"25.40", 5, "25.40"}, {"-279.40", 5, "-279.40"},
      {"123456", 5, "123456"}, {"7", 3, "007"},       {"-7", 5, "-00007"},
      {"", 2, "00"},
  };
  for (const PadCase& c : kCases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    ZeroPadNumber(c.width, &text);
    EXPECT_EQ(text, c.padded);
    if (c.width == 5) {
      std::string again = c.text;
      PadCoordinateDigits(&again);
      EXPECT_EQ(again, c.padded);
    }
  }
}

TEST(ReportFormats, DecimalPointAndFixedColumns) {
  std::string text = "00050";
  InsertDecimalPoint(3, &text);
  EXPECT_EQ(text, "00.050");
  text = "12";
  InsertDecimalPoint(3, &text);  // too short: left alone
  EXPECT_EQ(text, "12");

  EXPECT_EQ(PadToWidth("LM358", ' ', 37, 39), "LM358" + std::string(34, ' '));
  EXPECT_EQ(PadToWidth("ABCDEFGH", ' ', 5, 6), "ABCDE ");
  EXPECT_EQ(PadToWidth("", '.', 4, 3), "...");
  EXPECT_EQ(PadToWidth("TOOLONG", ' ', 9, 4), "TOOL") << "the result always has the width";
}

}  // namespace
