// The kind name of a generated footprint: the generator's keyword (by the
// tool's element kind) followed by the three values the generator left,
// each behind a TAB, as in "VDIP\t14\t300\t50". It becomes the footprint
// description of what the generator made, and the parts-list import names
// generators by these keywords.
//
//   FootprintKindName(kind, gFootprintNameValues, gGeneratedName);
#pragma once

#include <cstdint>

// The name of the kind with the values; kinds with a placeholder name
// ("Undef..") and kind 39 ("UnKnown") carry no values; kinds without a name
// give the empty string.
void FootprintKindName(int16_t kind, const int16_t values[3], unsigned char* name);
// The keyword alone ("" for none).
const char* FootprintKindKeyword(int16_t kind);
