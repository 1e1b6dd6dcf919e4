// The shared predicates, conversions, names and time stamps, as tables of
// cases.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/shell/support/NameText.h"
#include "board/shell/support/ShellUtilities.h"
#include "platform/core/Strings.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "tests/board/support/ShellTestSupport.h"

using testing_platform::ScriptedPresenter;

namespace {

std::string P(const unsigned char* s) { return PStrToString(s); }

TEST(ElementKinds, PredicatesOverEveryKind) {
  // Kinds 0..80; the sets each predicate is true for.
  auto in = [](int k, std::initializer_list<std::pair<int, int>> ranges) {
    for (auto [a, b] : ranges)
      if (k >= a && k <= b) return true;
    return false;
  };
  // Starts at -1 so that a negative kind is shown to belong to no set. Kind 44 tells the sets
  // apart: it is layered and a router element, but neither a flashed pad nor a gap pad. Kind 12 is
  // a router element only.
  for (int k = -1; k <= 80; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(IsElementLayered(k), in(k, {{1, 6}, {40, 48}}));
    EXPECT_EQ(IsFlashedPadKind(k), in(k, {{1, 6}, {40, 43}, {45, 48}}));
    EXPECT_EQ(IsGapPadKind(k), in(k, {{40, 43}, {45, 48}}));
    EXPECT_EQ(IsRouterElementKind(k), in(k, {{1, 6}, {12, 12}, {40, 48}}));
  }
}

TEST(Conversions, PicturePointsAndCentres) {
  Point p;
  int16_t savedScale = gPictureOutputScale;
  struct Case {
    int16_t scale;
    Point in, out;
  } cases[] = {{10, {123, -45}, {123, -45}}, {20, {123, -45}, {61, -22}}, {5, {100, 3}, {200, 6}}};
  // A scale of 10 leaves points as they are, 20 halves them and 5 doubles them. Halves are cut
  // toward zero: 123 gives 61 and -45 gives -22, not -23.
  for (const auto& c : cases) {
    gPictureOutputScale = c.scale;
    DesignPointToPicture(c.in, &p);
    EXPECT_EQ(p.v, c.out.v) << c.scale;
    EXPECT_EQ(p.h, c.out.h) << c.scale;
  }
  // The scale is a global that other tests share, so it is put back by hand.
  gPictureOutputScale = savedScale;

  Rect c{-3, 0, 4, 7};
  Point centre = RectCentre(&c);
  // The sums are halved toward zero as well: (-3 + 4) / 2 is 0 and (0 + 7) / 2 is 3.
  EXPECT_EQ(centre.v, 0);
  EXPECT_EQ(centre.h, 3);
}

TEST(NameText, TrimUpperCaseLimitAndCopy) {
  struct Case {
    const char* in;
    const char* trimmed;
    const char* underscored;
  } cases[] = {
      {"  R12 \n", "R12", "R12"},  {"\n\n", "", ""}, {"", "", ""}, {" U 7  A ", "U 7  A", "U_7__A"},
      {"\tTAB", "\tTAB", "\tTAB"},  // only blanks and line feeds are trimmed
  };
  for (const auto& c : cases) {
    Str255 s;
    StringToPStr(c.in, s);
    TrimBlanks(s);
    EXPECT_EQ(P(s), c.trimmed);
    // Loaded again because trimming changed the string in place. The underscore version trims the
    // ends by itself, then replaces each inner blank, so two blanks give two underscores.
    StringToPStr(c.in, s);
    UnderscoreNameBlanks(s);
    EXPECT_EQ(P(s), c.underscored);
  }
  Str255 s;
  // The last byte lies outside ASCII and must pass through unchanged.
  StringToPStr("gnd_1\xe9", s);
  UpperCaseName(s);
  EXPECT_EQ(P(s), "GND_1\xe9");

  StringToPStr("ABCDEFG", s);
  // The result tells whether anything was cut: a string exactly at the limit returns false and
  // stays whole.
  EXPECT_FALSE(LimitStringLength(s, 7));
  EXPECT_EQ(P(s), "ABCDEFG");
  EXPECT_TRUE(LimitStringLength(s, 3));
  EXPECT_EQ(P(s), "ABC");

  Str255 longName, shortName;
  StringToPStr("ABCDEFGHIJKLMNOPQRSTU", longName);
  CopyNameMax17(longName, shortName);
  EXPECT_EQ(P(shortName), "ABCDEFGHIJKLMNOPQ");
  StringToPStr("VCC", longName);
  CopyNameMax17(longName, shortName);
  EXPECT_EQ(P(shortName), "VCC");
}

TEST(TimeStamps, ShortDateAndTimeWithoutSeconds) {
  std::tm parts{};
  parts.tm_year = 2024 - 1900;
  parts.tm_mon = 2;
  parts.tm_mday = 7;
  parts.tm_hour = 9;
  parts.tm_min = 5;
  parts.tm_sec = 59;
  // Leaves it to mktime to find out whether daylight saving time applies. The 59 seconds are
  // dropped, not rounded up, so the time reads 09:05.
  parts.tm_isdst = -1;
  std::time_t when = std::mktime(&parts);
  Str255 text;
  FormatTimeStampAt(when, text);
  EXPECT_EQ(P(text), "2024-03-07 @ 09:05");
  EXPECT_EQ(ShortDateText(when), "2024-03-07");
  EXPECT_EQ(ShortTimeText(when), "09:05");
}

}  // namespace
