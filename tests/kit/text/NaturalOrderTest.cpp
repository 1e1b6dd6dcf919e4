// Natural order: keys and comparisons where runs of digits count by their
// value, and Find's match of a search text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit/text/NaturalOrder.h"

namespace {

std::vector<std::string> SortedNatural(std::vector<std::string> names) {
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return NaturalKey(a) < NaturalKey(b); });
  return names;
}

TEST(NaturalOrder, KeysPadDigitRunsTrimAndUpperCase) {
  struct Case {
    const char* name;
    const char* key;
  } cases[] = {
      {"R1", "R00000001"},
      {"r10", "R00000010"},
      {" U01 ", "U00000001"},
      {"U1A", "U00000001A"},
      {"C12X3", "C00000012X00000003"},
      {"GND", "GND"},
      {"", ""},
      {"12345678", "12345678"},
      {"N123456789", "N:09123456789"},
      {"N000000001", "N00000001"},
  };
  for (const Case& c : cases) EXPECT_EQ(NaturalKey(c.name), c.key) << c.name;
  EXPECT_EQ(SortedNatural({"R10", "R2", "R1"}), (std::vector<std::string>{"R1", "R2", "R10"}));
  EXPECT_EQ(SortedNatural({"U1B", "U10", "U1A", "U2"}), (std::vector<std::string>{"U1A", "U1B", "U2", "U10"}));
  // A run too long to pad still sorts after every shorter number.
  EXPECT_LT(NaturalKey("N99999999"), NaturalKey("N100000000"));
  EXPECT_LT(NaturalKey("N100000000"), NaturalKey("N200000000"));
}

TEST(NaturalOrder, FootprintNamesCompareByLettersNumberAndSuffix) {
  std::vector<std::string> names{"DIP14", "DIP8", "DIP8A", "SO8", "CAP", "dip10"};
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return CompareNamesNatural(a, b) < 0; });
  EXPECT_EQ(names, (std::vector<std::string>{"CAP", "DIP8", "DIP8A", "dip10", "DIP14", "SO8"}));
  EXPECT_EQ(CompareNamesNatural("DIP8", "dip8"), 0);
}

TEST(NaturalOrder, FindMatchesWholeNamesOrPartsInAnyCase) {
  struct Case {
    const char* search;
    const char* name;
    bool partial;
    bool match;
  } cases[] = {
      {"U1", "u1", false, true},   {"U1", "U10", false, false}, {"U1", "U10", true, true},
      {"GND", "agnd", true, true}, {"X", "U1", true, false},    {"N1", "N1", false, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchFindText(c.search, c.name, c.partial), c.match) << c.search << " " << c.name;
}

TEST(NaturalOrder, TitlesCompareByDigitRunsAndLettersWithoutCase) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"a9", "a10", -1},
      {"a10", "B", -1},                                         // letters without case
      {"Untitled 007", "untitled 7", 0},                        // leading zeros do not count
      {"Board 2 (copy)", "Board 2", 1},                         // a longer title after its start
      {"x99999999999999999999", "x100000000000000000000", -1},  // runs of any length
      {"R1", "R1", 0},
      {"", "a", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareLabelsNatural(c.a, c.b), c.order) << c.a << " / " << c.b;
    EXPECT_EQ(CompareLabelsNatural(c.b, c.a), -c.order) << c.b << " / " << c.a;
  }
}

TEST(NaturalOrder, WidenDigitRunsPadsEachRunToTenDigits) {
  const struct {
    const char* name;
    const char* widened;
  } cases[] = {
      {"R2", "R0000000002"},
      {"U10A3", "U0000000010A0000000003"},
      {"1234567890", "1234567890"},      // ten digits already
      {"X12345678901", "X12345678901"},  // longer runs stay as they are
      {"GND", "GND"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(WidenDigitRuns(c.name), c.widened) << c.name;
}

// The comparison without the widened names orders every pair as the widened
// names compare byte by byte: short and long runs, runs at the start and the
// end, a run against a letter, bytes above 127, one name a prefix of the other.
TEST(NaturalOrder, WidenedNamesCompareWithoutBeingMade) {
  const std::vector<std::string> names = {
      "",
      "R",
      "R2",
      "R10",
      "R02",
      "R0000000002",
      "R12345678901",
      "R123456789",
      "R1234567890",
      "U1A",
      "U1",
      "U1B2",
      "10",
      "9",
      "0",
      "A0",
      "A",
      "A ",
      "a",
      "\xE9",
      "N1_0_2",
      "N1_0_10",
      "G99",
      "G9",
      "1234567890123",
      "99999999999",
      "R2X",
      "R2 ",
      "R/2",
      "RR",
  };
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (const std::string& a : names)
    for (const std::string& b : names)
      EXPECT_EQ(sign(CompareWidenedDigitRuns(a, b)), sign(WidenDigitRuns(a).compare(WidenDigitRuns(b))))
          << "\"" << a << "\" / \"" << b << "\"";
}

}  // namespace
