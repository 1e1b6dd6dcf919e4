/*
 * Turns an element kind into a Pascal-string name by searching two constant tables, first the
 * generator keywords and then the placeholder names. The table that supplies the name decides the
 * rest: the three values follow a keyword but not a placeholder. A kind found in neither table
 * gives an empty text. Nothing is kept between calls; the caller supplies both the values and the
 * buffer.
 */
#include "board/footprints/generators/KindNames.h"

#include <cstring>

#include "board/database/records/ElementKinds.h"
#include "platform/core/Strings.h"

namespace {

// Keywords of the generator kinds; these carry the three values.
struct Keyword {
  // Both ends belong to the range, so an entry whose first is above its last matches nothing, and
  // kinds sharing one entry must have consecutive numbers.
  int16_t first, last;
  const char* name;
};
constexpr Keyword kKeywords[] = {
    {kRoundPadKind, kOvalPadVKind, "PADS"},
    {kSquarePadKind, kRectPadVKind, "RTPAD"},
    {kDipVKind, kDipVKind, "VDIP"},
    {kDipHKind, kDipHKind, "HVIP"},
    {kDConnectorVKind, kDConnectorVKind, "VDBS"},
    {kDConnectorHKind, kDConnectorHKind, "HDBS"},
    {kToPackageKind, kToPackageKind, "TOS"},
    {kSmDipVKind, kSmDipVKind, "VSMDIP"},
    {kSmDipHKind, kSmDipHKind, "HSMDIP"},
    {kSoicVKind, kSoicVKind, "VSOT"},
    {kSoicHKind, kSoicHKind, "HSOT"},
    {kChipCarrierKind, kChipCarrierKind, "CCP"},
    {kFlatPackKind, kFlatPackKind, "FLTPK"},
    {kEdgeConnectorHKind, kEdgeConnectorVKind, "EDGECON"},
    {kPadArrayKind, kPadArrayKind, "ARRY"},
    {kEuroConnectorKind, kEuroConnectorKind, "EURO"},
    {kPadPairKind, kPadPairKind, "PADPR"},
    {kSpokePadRoundKind, kSpokePadOvalKind, "THERMOV"},
    {kSpokePadSquareKind, kSpokePadRectKind, "THERMTRCT"},
    {kThermalRoundKind, kThermalOvalKind, "THERMNOV"},
    {kThermalSquareKind, kThermalRectKind, "THERMNRCT"},
    {kSmtPadPairKind, kSmtPadPairKind, "SMTPR"},
};

// Placeholder names of the other kinds; these carry no values.
struct Placeholder {
  int16_t first, last;
  const char* name;
};
// The names do not identify a kind: 55 and 72 both give "Undef20", and 56 to 61 all give
// "Undef35".
constexpr Placeholder kPlaceholders[] = {
    {7, 7, "Undef29"},   {8, 8, "Undef28"},   {11, 11, "Undef1"},  {12, 12, "Undef2"},  {16, 16, "Undef3"},
    {17, 17, "Undef27"}, {18, 18, "Undef4"},  {19, 19, "Undef5"},  {20, 20, "Undef6"},  {27, 27, "Undef25"},
    {28, 28, "Undef26"}, {29, 29, "Undef7"},  {33, 33, "Undef23"}, {34, 34, "Undef24"}, {37, 37, "Undef21"},
    {38, 38, "Undef22"}, {39, 39, "UnKnown"}, {44, 44, "Undef30"}, {49, 49, "Undef8"},  {50, 50, "Undef9"},
    {55, 55, "Undef20"}, {56, 61, "Undef35"}, {62, 62, "Undef11"}, {63, 63, "Undef10"}, {64, 64, "Undef12"},
    {65, 65, "Undef13"}, {66, 66, "Undef14"}, {67, 67, "Undef15"}, {68, 68, "Undef16"}, {69, 69, "Undef17"},
    {70, 70, "Undef18"}, {71, 71, "Undef19"}, {72, 72, "Undef20"}, {75, 75, "Undef31"}, {76, 76, "Undef32"},
    {77, 77, "Undef33"}, {78, 78, "Undef34"},
};

// Null, rather than an empty string, marks a kind without a keyword; FootprintKindName uses that
// to decide whether values follow.
const char* KeywordOf(int16_t kind) {
  for (const Keyword& k : kKeywords)
    if (kind >= k.first && kind <= k.last) return k.name;
  return nullptr;
}

}  // namespace

const char* FootprintKindKeyword(int16_t kind) {
  if (const char* keyword = KeywordOf(kind)) return keyword;
  for (const Placeholder& p : kPlaceholders)
    if (kind >= p.first && kind <= p.last) return p.name;
  return "";
}

void FootprintKindName(int16_t kind, const int16_t values[3], unsigned char* name) {
  name[0] = 0;
  // The length byte is already zero here, so a kind outside the limits still leaves a valid, empty
  // Pascal string.
  if (kind <= kNoElementKind || kind > kArcFrameKind) return;
  CToPStr(FootprintKindKeyword(kind), name);
  if (!KeywordOf(kind)) return;
  // The longest result is a 9-letter keyword plus three times a TAB and up to six characters
  // (-32768), 30 in all, and the buffer needs one more byte for the length.
  for (int i = 0; i < 3; ++i) {
    Str255 digits;
    NumToString(values[i], digits);
    PStrCatC(name, "\t");
    PStrCat(name, digits);
  }
}
