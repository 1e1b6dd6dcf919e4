// The number formats of the manufacturing reports (drill lists, Excellon
// programs, placement files, the IPC-D-356A net list): a length in design
// units (mils) as the report's units show it, and the padding rules of their
// fixed fields.
//
//   std::string x = FormatReportLength(point.h - datum.h);  // "1250" or "31.75"
//   PadCoordinateDigits(&x);                                 // "01250" or "31.75"
//   line += PadToWidth(name, ' ', 37, 39);                   // a fixed column
//
// Millimetres are hundredths written with a decimal point before the last two
// digits. The value is kept in 32 bits, so a board larger than about 33 cm
// keeps its true lengths.
#pragma once

#include <cstdint>
#include <string>

// A length in mils as the reports write it: with gMetricUnits clear the plain
// decimal number ("50", "-125"); with it set the millimetres of v * 127 / 50
// hundredths (truncated towards zero) with two decimals and no leading zero
// ("25.40", ".25", "-.05", "330.20").
std::string FormatReportLength(int32_t value);
// The same in the units asked for, whatever gMetricUnits says.
std::string FormatReportLengthIn(int32_t value, bool metric);

// Inserts '.' before the last n characters (n > 0; the text holds at least n).
void InsertDecimalPoint(int n, std::string* text);
// '0's in front of the digits until a text without '-' has 5 characters, or
// one with a leading '-' has 6; longer texts stay as they are.
void PadCoordinateDigits(std::string* text);
// The same rule with width characters (width + 1 for a negative text).
void ZeroPadNumber(int width, std::string* text);
// The first cut characters of the text (all when shorter), then the fill
// character until the result has width characters.
std::string PadToWidth(const std::string& text, char fill, int cut, int width);
