// Trimming blanks off texts and names, and telling a name's ending without case:
// the helpers every program's dialogs and readers share.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Strings.h"

namespace {

TEST(TrimBlanks, TextLosesOnlyOuterSpaces) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"  74LS00  ", "74LS00"}, {"", ""},         {"    ", ""},
      {"U 7  A", "U 7  A"},     {"\tDIP14\n", "\tDIP14\n"},  // tabs and line feeds stay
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
      {"board.qbd", ".QBD", true}, {"BOARD.QBD", ".qbd", true}, {".SCM", ".scm", true},
      {"board.qb", ".QBD", false}, {"QBD", ".QBD", false},      {"name\xe9", "NAME\xc9", false},
      {"anything", "", true},
  };
  for (const auto& c : cases) EXPECT_EQ(EndsWithNoCase(c.text, c.ending), c.ends) << c.text << ' ' << c.ending;
}

}  // namespace
