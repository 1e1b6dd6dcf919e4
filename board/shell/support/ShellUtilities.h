// Small routines used all over the board editor: time stamps, element-kind
// and layer predicates, layer-order lookups, point and rectangle conversions;
// and, from the suite, the error reports (suite/dialogs/CommonDialogs.h) and
// the busy cursor (suite/dialogs/BusyCursor.h).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "board/database/records/BoardPredicates.h"
#include "platform/core/Types.h"
#include "suite/dialogs/BusyCursor.h"
#include "suite/dialogs/CommonDialogs.h"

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
// IsElementLayered, IsGapPadKind and IsRouterElementKind live in the design
// database (BoardPredicates.h); IsFlashedPadKind beside the kinds (ElementKinds.h).

// The scale of picture copies: a design point is drawn at point * 10 / scale.
extern int16_t gPictureOutputScale;
void DesignPointToPicture(Point point, Point* result);
Point RectCentre(const Rect* rect);
