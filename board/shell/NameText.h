// Small services on the length-prefixed names that dialogs and records hold:
// trimming, upper-casing, cutting to a limit.
#pragma once

#include "platform/core/Types.h"

// The longest net name or reference designator.
constexpr int kMaxShortName = 17;

// Removes leading and trailing blanks and line feeds in place.
void TrimBlanks(unsigned char* name);
// Upper-cases the ASCII letters in place; names are compared upper-cased.
void UpperCaseName(unsigned char* name);
// Trims the name and replaces each inner blank by an underscore, in place.
void UnderscoreNameBlanks(unsigned char* name);
// True when the string was longer than maximum and has been cut to it; false
// (unchanged) otherwise. A negative maximum counts as 0.
bool LimitStringLength(unsigned char* string, int maximum);
// The destination becomes the first min(length, 17) characters of the source.
void CopyNameMax17(const unsigned char* source, unsigned char* destination);
