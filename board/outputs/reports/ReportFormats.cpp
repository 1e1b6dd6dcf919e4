/*
 * Turns design lengths into report text in plain units or millimetres, and pads text to fixed
 * fields; only the default length formatter reads shared state, gMetricUnits.
 */
#include "board/outputs/reports/ReportFormats.h"

#include <cstdlib>

#include "board/database/records/BoardPredicates.h"

std::string FormatReportLength(int32_t value) { return FormatReportLengthIn(value, gMetricUnits); }

std::string FormatReportLengthIn(int32_t value, bool metric) {
  if (!metric) return std::to_string(value);
  // Hundredths of a millimetre; 64 bits so that no design length can wrap.
  int64_t hundredths = int64_t(value) * 127 / 50;
  std::string digits = std::to_string(std::llabs(hundredths));
  // Two digits are needed for the point's position: 1 mil gives 2, then "02", then ".02".
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
  // Below one millimetre no zero stands before the point (".25").
  digits.insert(digits.size() - 2, 1, '.');
  return hundredths < 0 ? "-" + digits : digits;
}

void InsertDecimalPoint(int n, std::string* text) {
  if (n <= 0 || size_t(n) > text->size()) return;
  text->insert(text->size() - size_t(n), 1, '.');
}

void ZeroPadNumber(int width, std::string* text) {
  bool negative = !text->empty() && (*text)[0] == '-';
  // The sign gets its own column, so at width 5 "-50" becomes "-00050"; a decimal point counts as
  // a character.
  size_t wanted = size_t(width) + (negative ? 1 : 0);
  if (text->size() >= wanted) return;
  text->insert(negative ? 1 : 0, wanted - text->size(), '0');
}

void PadCoordinateDigits(std::string* text) { ZeroPadNumber(5, text); }

std::string PadToWidth(const std::string& text, char fill, int cut, int width) {
  std::string out = text.substr(0, size_t(cut < 0 ? 0 : cut));
  // When cut exceeds width, this trim keeps the unsigned subtraction below from wrapping.
  if (out.size() > size_t(width)) out.resize(size_t(width));
  out.append(size_t(width) - out.size(), fill);
  return out;
}
