#include "board/footprints/generators/KindNames.h"

#include <cstring>

#include "platform/core/Strings.h"

namespace {

// Keywords of the generator kinds; these carry the three values.
struct Keyword {
  int16_t first, last;
  const char* name;
};
constexpr Keyword kKeywords[] = {
    {1, 3, "PADS"},        {4, 6, "RTPAD"},     {9, 9, "VDIP"},        {10, 10, "HVIP"},
    {13, 13, "VDBS"},      {14, 14, "HDBS"},    {15, 15, "TOS"},       {21, 21, "VSMDIP"},
    {22, 22, "HSMDIP"},    {23, 23, "VSOT"},    {24, 24, "HSOT"},      {25, 25, "CCP"},
    {26, 26, "FLTPK"},     {30, 31, "EDGECON"}, {32, 32, "ARRY"},      {35, 35, "EURO"},
    {36, 36, "PADPR"},     {40, 41, "THERMOV"}, {42, 43, "THERMTRCT"}, {45, 46, "THERMNOV"},
    {47, 48, "THERMNRCT"}, {74, 74, "SMTPR"},
};

// Placeholder names of the other kinds; these carry no values.
struct Placeholder {
  int16_t first, last;
  const char* name;
};
constexpr Placeholder kPlaceholders[] = {
    {7, 7, "Undef29"},   {8, 8, "Undef28"},   {11, 11, "Undef1"},  {12, 12, "Undef2"},
    {16, 16, "Undef3"},  {17, 17, "Undef27"}, {18, 18, "Undef4"},  {19, 19, "Undef5"},
    {20, 20, "Undef6"},  {27, 27, "Undef25"}, {28, 28, "Undef26"}, {29, 29, "Undef7"},
    {33, 33, "Undef23"}, {34, 34, "Undef24"}, {37, 37, "Undef21"}, {38, 38, "Undef22"},
    {39, 39, "UnKnown"}, {44, 44, "Undef30"}, {49, 49, "Undef8"},  {50, 50, "Undef9"},
    {55, 55, "Undef20"}, {56, 61, "Undef35"}, {62, 62, "Undef11"}, {63, 63, "Undef10"},
    {64, 64, "Undef12"}, {65, 65, "Undef13"}, {66, 66, "Undef14"}, {67, 67, "Undef15"},
    {68, 68, "Undef16"}, {69, 69, "Undef17"}, {70, 70, "Undef18"}, {71, 71, "Undef19"},
    {72, 72, "Undef20"}, {75, 75, "Undef31"}, {76, 76, "Undef32"}, {77, 77, "Undef33"},
    {78, 78, "Undef34"},
};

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
  if (kind <= 0 || kind > 78) return;
  CToPStr(FootprintKindKeyword(kind), name);
  if (!KeywordOf(kind)) return;
  for (int i = 0; i < 3; ++i) {
    Str255 digits;
    NumToString(values[i], digits);
    PStrCatC(name, "\t");
    PStrCat(name, digits);
  }
}
