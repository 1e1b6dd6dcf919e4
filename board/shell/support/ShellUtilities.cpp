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

void PStringToFloat(const unsigned char* text, float* value) {
  char buffer[256];
  PToCStr(text, buffer);
  *value = float(TextToDoubleC(buffer));
}

bool LowBit(int32_t value) { return (value & 1) != 0; }

void DividePoint(int16_t divisor, Point point, Point* result) {
  if (divisor == 0) {
    *result = point;
    return;
  }
  result->v = int16_t(point.v / divisor);
  result->h = int16_t(point.h / divisor);
}

int16_t gPictureOutputScale = 10;

void DesignPointToPicture(Point point, Point* result) {
  int32_t scale = gPictureOutputScale > 0 ? gPictureOutputScale : 10;
  result->v = int16_t(int32_t(point.v) * 10 / scale);
  result->h = int16_t(int32_t(point.h) * 10 / scale);
}

void DesignRectToScreen(const Rect* rect, Rect* result) {
  Point topLeft, bottomRight;
  DesignPointToPicture(Point{rect->top, rect->left}, &topLeft);
  DesignPointToPicture(Point{rect->bottom, rect->right}, &bottomRight);
  Rect r{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
  if (r.right == r.left) ++r.right;
  if (r.bottom == r.top) ++r.bottom;
  *result = r;
}

Point RectCentre(const Rect* rect) {
  return Point{int16_t((rect->top + rect->bottom) / 2), int16_t((rect->left + rect->right) / 2)};
}
