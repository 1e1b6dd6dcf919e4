// The names an old sheet's nets take: numbered unconnected nets, translated
// names marked with "!", clashes told apart within 17 characters.
#include <gtest/gtest.h>

#include "symbolutility/updaters/OldNetNames.h"

namespace {

using NetNames = std::vector<std::string>;

// Each row converts a whole list in one call, because the name a net gets depends on the other
// names in its list.
TEST(OldNetNames, EachRuleGivesItsName) {
  // A literal is split after \xA5 where a hex digit such as A follows, since the escape would
  // otherwise take it in.
  const struct {
    const char* what;
    NetNames old;
    // In the order of old. A name already in its final form keeps it even when it comes later:
    // CLK, second in its row, stays while Clk before it becomes CLK1.
    NetNames expected;
  } cases[] = {
      {"blanks and case", {"data bus 1", "Clk"}, {"DATA_BUS_1", "CLK"}},
      {"unconnected nets numbered", {"** N/C **", "A", "** N/C **"}, {"** N/C 1 **", "A", "** N/C 2 **"}},
      {"a number a net is named by at that moment is skipped",
       {"** N/C **", "** N/C 1 **"},
       {"** N/C 2 **", "**_N/C_1_**"}},
      {"an old character translated and marked", {"V\xA5"}, {"!V8"}},
      {"cut to 17 characters",
       {"\xA5"
        "ABCDEFGHIJKLMNOPQRS"},
       {"!8ABCDEFGHIJKLMNO"}},
      {"the mark keeps a translated name apart", {"A8", "A\xA5"}, {"A8", "!A8"}},
      {"a short name that clashes grows by a digit", {"!A8", "A\xA5"}, {"!A8", "!A81"}},
      {"names apart only by case stay apart", {"Clk", "CLK", "clk"}, {"CLK1", "CLK", "CLK2"}},
      {"blanks and underscores stay apart",
       {"DATA_BUS", "data bus", "DATA BUS"},
       {"DATA_BUS", "DATA_BUS1", "DATA_BUS2"}},
      {"a full name changed gives up its last character",
       {"ABCDEFGHIJKLMNOPQ", "abcdefghijklmnopq"},
       {"ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOP1"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ConvertOldNetNames(c.old), c.expected) << c.what;
}

TEST(OldNetNames, ManyClashesStayWithin17CharactersAndApart) {
  // Twelve nets whose translated names are the same 17 characters.
  NetNames old;
  // 15 characters and two old ones make 17. The mark makes 18, so the cut drops what \xB0 gives
  // and the 8 from \xA5 ends the name.
  for (int i = 0; i < 12; ++i)
    old.push_back(
        "LONGNAME_OF_NET\xA5"
        "\xB0");
  NetNames names = ConvertOldNetNames(old);
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_LE(names[i].size(), 17u) << names[i];
    for (size_t j = 0; j < i; ++j) EXPECT_NE(names[i], names[j]);
  }
  EXPECT_EQ(names[0], "!LONGNAME_OF_NET8");
  EXPECT_EQ(names[1], "!LONGNAME_OF_NET1");
  EXPECT_EQ(names[8], "!LONGNAME_OF_NET9");  // 8 is the first net's own
  // A number of two digits takes the place of two characters, so the T goes too and the length
  // stays 17.
  EXPECT_EQ(names[9], "!LONGNAME_OF_NE10");
}

}  // namespace
