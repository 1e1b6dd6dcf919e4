// Trimming blanks off texts and names, telling a name's ending without case and
// the case of names: the helpers every program's dialogs and readers share.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/core/Strings.h"

namespace {

TEST(TrimBlanks, TextLosesOnlyOuterSpaces) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"  74LS00  ", "74LS00"},   {"", ""}, {"    ", ""}, {"U 7  A", "U 7  A"},
      {"\tDIP14\n", "\tDIP14\n"},  // tabs and line feeds stay
  };
  for (const auto& c : cases) EXPECT_EQ(TrimBlanks(std::string(c.in)), c.out) << '"' << c.in << '"';
}

TEST(TrimBlanks, NameLosesOuterBlanksAndLineFeedsInPlace) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"  R12 \n", "R12"}, {"\n\n", ""}, {"", ""}, {" U 7  A ", "U 7  A"}, {"\tTAB", "\tTAB"},
  };
  for (const auto& c : cases) {
    Str255 name;
    StringToPStr(c.in, name);
    TrimBlanks(name);
    EXPECT_EQ(PStrToString(name), c.out) << '"' << c.in << '"';
  }
}

TEST(EndsWithNoCase, ComparesTheEndingWithoutCase) {
  struct Case {
    const char* text;
    const char* ending;
    bool ends;
  } cases[] = {
      {"board.qbd", ".QBD", true}, {"BOARD.QBD", ".qbd", true},     {".SCM", ".scm", true}, {"board.qb", ".QBD", false},
      {"QBD", ".QBD", false},      {"name\xe9", "NAME\xc9", false}, {"anything", "", true},
  };
  for (const auto& c : cases) EXPECT_EQ(EndsWithNoCase(c.text, c.ending), c.ends) << c.text << ' ' << c.ending;
}

TEST(UpperAscii, OnlyTheAsciiLettersChangeWhateverTheLocale) {
  // A name read from a file compares alike on every machine: the bytes above
  // 127 (Windows-1252 letters such as 0xE9) stay, whatever LC_CTYPE says.
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  for (const char* locale : {"C", "de_DE.UTF-8", "de_DE.ISO-8859-1"}) {
    if (!std::setlocale(LC_CTYPE, locale)) continue;
    for (int b = 0; b < 256; ++b) {
      const char c = char(b);
      const char upper = b >= 'a' && b <= 'z' ? char(b - 'a' + 'A') : c;
      const char lower = b >= 'A' && b <= 'Z' ? char(b - 'A' + 'a') : c;
      EXPECT_EQ(UpperAscii(c), upper) << locale << ' ' << b;
      EXPECT_EQ(LowerAscii(c), lower) << locale << ' ' << b;
    }
    EXPECT_EQ(UpperAscii(std::string_view("r12 \xe9t\xe9 _7z")), "R12 \xe9T\xe9 _7Z") << locale;
  }
  std::setlocale(LC_CTYPE, before.c_str());
  EXPECT_EQ(UpperAscii(std::string_view()), "");
}

}  // namespace
