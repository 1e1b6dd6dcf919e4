/*
 * Turns times into fixed-format text and does small integer geometry. FormatTimeStamp passes the
 * current time to FormatTimeStampAt, which joins the date and time halves, both worked out from
 * the same instant.
 */
#include "board/shell/support/ShellUtilities.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/Strings.h"

// ---- Time stamps ------------------------------------------------------------------

namespace {
std::tm LocalTime(std::time_t when) {
  std::tm parts{};
  localtime_r(&when, &parts);
  return parts;
}
}  // namespace

std::string ShortDateText(std::time_t when) {
  std::tm t = LocalTime(when);
  char buffer[32];
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 print as 2024-03.
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  return buffer;
}

std::string ShortTimeText(std::time_t when) {
  std::tm t = LocalTime(when);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d", t.tm_hour, t.tm_min);
  return buffer;
}

void FormatTimeStampAt(std::time_t when, unsigned char* text) {
  StringToPStr(ShortDateText(when) + " @ " + ShortTimeText(when), text);
}

void FormatTimeStamp(unsigned char* text) { FormatTimeStampAt(std::time(nullptr), text); }

// ---- Conversions ------------------------------------------------------------------

int16_t gPictureOutputScale = 10;

void DesignPointToPicture(Point point, Point* result) {
  // A scale of 0 or less counts as 10, which leaves points unchanged and avoids a division by
  // zero.
  int32_t scale = gPictureOutputScale > 0 ? gPictureOutputScale : 10;
  // Multiplying before dividing keeps the precision: 300 at scale 20 gives 150.
  result->v = int16_t(int32_t(point.v) * 10 / scale);
  result->h = int16_t(int32_t(point.h) * 10 / scale);
}

// Halves are cut towards zero: edges 10 and 15 give 12.
Point RectCentre(const Rect* rect) {
  return Point{int16_t((rect->top + rect->bottom) / 2), int16_t((rect->left + rect->right) / 2)};
}
