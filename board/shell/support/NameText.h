// Small services on the length-prefixed names that dialogs and records hold:
// trimming, upper-casing, cutting to a limit.
#pragma once

#include "board/database/records/BoardPredicates.h"
#include "platform/core/Strings.h"
#include "platform/core/Types.h"

// The longest net name or reference designator.
constexpr int kMaxShortName = 17;

// TrimBlanks (leading and trailing blanks and line feeds removed in place) lives in
// platform/core/Strings.h.
// UpperCaseName and CopyNameMax17 live in the design database (BoardPredicates.h).
// Trims the name and replaces each inner blank by an underscore, in place.
void UnderscoreNameBlanks(unsigned char* name);
// True when the string was longer than maximum and has been cut to it; false
// (unchanged) otherwise. A negative maximum counts as 0.
bool LimitStringLength(unsigned char* string, int maximum);
