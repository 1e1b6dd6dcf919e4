// Small routines used all over the board editor: error reports, time stamps,
// element-kind and layer predicates, layer-order lookups, point and rectangle
// conversions, the busy cursor.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "board/database/records/BoardPredicates.h"
#include "platform/core/Types.h"

// ---- Errors -----------------------------------------------------------------------
// Shows a file-system or memory error code as a stop alert (not logged). Code
// 0, and 995 (cancelled, or already reported), show nothing.
void ReportOSError(OSErr code);
// The text ReportOSError shows for a code.
std::string ErrorCodeText(OSErr code);

// ---- Time stamps ------------------------------------------------------------------
// The short date and the time without seconds, in local time, independent of
// the locale: "YYYY-MM-DD @ HH:MM" (24-hour clock), for example
// "2024-03-07 @ 09:05".
void FormatTimeStamp(unsigned char* text);
void FormatTimeStampAt(std::time_t when, unsigned char* text);
// The two halves: "YYYY-MM-DD" and "HH:MM".
std::string ShortDateText(std::time_t when);
std::string ShortTimeText(std::time_t when);

// ---- Element kinds ----------------------------------------------------------------
// IsElementLayered, IsElementKindPadOrShape, IsGapPadKind and
// IsRouterElementKind live in the design database (BoardPredicates.h).

// ---- Conversions ------------------------------------------------------------------
// A length-prefixed decimal text as a 32-bit float (the C library's
// conversion; 0 when the text holds no number).
void PStringToFloat(const unsigned char* text, float* value);
bool LowBit(int32_t value);
// Both coordinates divided by divisor (truncating); a divisor of 0 leaves the
// point as it is.
void DividePoint(int16_t divisor, Point point, Point* result);
// The scale of picture copies: a design point is drawn at point * 10 / scale.
extern int16_t gPictureOutputScale;
void DesignPointToPicture(Point point, Point* result);
// Both corners through DesignPointToPicture; never zero wide or high.
void DesignRectToScreen(const Rect* rect, Rect* result);
Point RectCentre(const Rect* rect);

// ---- Busy cursor ------------------------------------------------------------------
enum : int16_t {
  kArrowCursor = 0,
  kWatchCursor = 4,
  kFirstSpinCursor = 1258,
  kLastSpinCursor = 1263,
};
// Makes the cursor resource current (0 or a missing resource: the arrow; 4:
// the watch).
void SetAppCursor(int16_t id);
// The cursor made current last.
int16_t GetAppCursor();
// Called in every long loop: turns the watch one step every 22 ticks, starting
// again at 1258 after an idle time of more than 360 ticks.
void IdleSpinCursor();
