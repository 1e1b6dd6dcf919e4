// Names in natural order: runs of digits compare by their value, so that R2
// comes before R10 and U1 and U01 are one name; and the search-text match of
// Find. Every program sorts with these (reference designators, net names,
// library entries, the titles of its Window menu).
//
//   NaturalKey("r10 ") == "R00000010"
//   CompareNamesNatural("DIP8A", "DIP14") < 0
//   CompareLabelsNatural("Untitled 9", "untitled 10") < 0
#pragma once

#include <string>
#include <string_view>

// The natural key of a name: every run of at most 8 digits left-padded with
// "0" to 8 digits, other characters kept, trimmed of blanks and upper-cased.
// Keys compare byte by byte. A run of more than 8 digits (no room to pad)
// keeps its value order too: it becomes ":" + its length in two digits + its
// digits without leading zeros, which sorts after every shorter number.
std::string NaturalKey(std::string_view name);
// Every run of decimal digits widened to 10 digits with leading zeros (a
// longer run is kept as it is), other characters kept: compared byte by
// byte, R2 comes before R10. The schematic's report tables and resequencing
// order designators and net names by it.
std::string WidenDigitRuns(std::string_view text);
// WidenDigitRuns(a) compared with WidenDigitRuns(b) byte by byte (below 0,
// 0, above 0), without making either: a sort compares the same names many
// times over.
int CompareWidenedDigitRuns(std::string_view a, std::string_view b);
// The library sort's comparison: each name upper-cased is split into its
// letters before the first digit, the first run of digits as a number (0
// when there is none) and the characters after it up to the next digit; the
// parts compare in that order. Below 0, 0 or above 0.
int CompareNamesNatural(std::string_view a, std::string_view b);
// Find's test: the name upper-cased equals the search text, or with partial
// matches allowed contains it.
bool MatchFindText(std::string_view searchText, std::string_view name, bool partial);
// The natural order of two titles: runs of digits compare by value, letters
// without case. Negative, 0 or positive.
int CompareLabelsNatural(const std::string& a, const std::string& b);
