// Files told apart by their first bytes, and suffixes cut off file names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/files/FileSniffing.h"
#include "platform/testing/Testing.h"

namespace {

using testing_platform::WriteWholeFile;

TEST(FileSniffing, KeywordsAreFoundInTheFirst512Bytes) {
  testing_platform::ScratchFolder scratch;
  // The keyword has 20 characters, so after 492 others it ends exactly at byte 512 and is found,
  // while after 500 it would end at 520 and is not. Zero bytes before it do not stop the search,
  // and case does not matter.
  struct Case {
    const char* shows;
    std::string bytes;
    bool ascii;
  } cases[] = {
      {"an ASCII design", "*QUORL_LAMINA_LAYOUT\r\n*DOCVERSION 818\r\n", true},
      {"the keyword in small letters", "* made by hand\n*quorl_lamina_layout\n", true},
      {"a file of 100 bytes", std::string(70, ' ') + "*QUORL_LAMINA_LAYOUT" + std::string(10, 'x'), true},
      {"the keyword ending at byte 512", std::string(492, 'x') + "*QUORL_LAMINA_LAYOUT", true},
      {"the keyword crossing byte 512", std::string(500, 'x') + "*QUORL_LAMINA_LAYOUT", false},
      {"an empty file", "", false},
      {"a truncated keyword", "*QUORL_LAMINA_LAY", false},
      {"a design file's binary tag", std::string("\x03\x32\x00\x01QBDDLEAD", 12) + std::string(40, '\0'), false},
      {"zero bytes before the keyword", std::string(20, '\0') + "*QUORL_LAMINA_LAYOUT", true},
  };
  for (const Case& c : cases) {
    WriteWholeFile(scratch.File("f"), c.bytes);
    FSSpec spec;
    ASSERT_EQ(FSMakeFSSpec(scratch.Path(), "f", &spec), 0);
    EXPECT_EQ(ReadFileHeadBytes(&spec, "*QUORL_LAMINA_LAYOUT", nullptr), c.ascii) << c.shows;
  }
  FSSpec missing;
  ASSERT_EQ(FSMakeFSSpec(scratch.Path(), "missing", &missing), 0);
  // Static, so that the lambda can reach it without a capture and still convert to a plain
  // function pointer.
  static std::vector<OSErr> shown;
  // A file that cannot be opened counts as not matching, and its error is reported once through
  // the callback. Without a callback the result is the same and the error goes unreported.
  EXPECT_FALSE(ReadFileHeadBytes(&missing, "*QUORL_LAMINA_LAYOUT", [](OSErr code) { shown.push_back(code); }));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0], noErr);
  EXPECT_FALSE(ReadFileHeadBytes(&missing, "*QUORL_LAMINA_LAYOUT", nullptr));  // shown nowhere
}

TEST(FileSniffing, TextHeadsAreToldFromUtf16AndBinaryOnes) {
  // Texts with zero bytes are given their length, as the constructor would stop at the first zero.
  // UTF-16 is recognised by its mark or, without one, by zeros in every other byte. Zeros alone do
  // not count as UTF-16, and one control byte such as 0x01 makes a text kOther, though tabs, line
  // ends, form feeds and vertical tabs are allowed.
  struct Case {
    const char* shows;
    std::string bytes;
    TextHead head;
  } cases[] = {
      {"nothing", "", TextHead::kEmpty},
      {"a packaging text", "DIP14,U,HDIP\r\n\t7400,0\r\n", TextHead::kText},
      {"Windows-1252 letters", "R\xe9sistance\f\v", TextHead::kText},
      {"UTF-16 with its mark",
       std::string("\xff\xfe"
                   "D\0I\0",
                   6),
       TextHead::kUtf16},
      {"UTF-16 of the other byte order", std::string("\xfe\xff\0D\0I", 6), TextHead::kUtf16},
      {"UTF-16 without a mark", std::string("D\0I\0P\0\r\0\n\0", 10), TextHead::kUtf16},
      {"UTF-16 without a mark, high bytes first", std::string("\0D\0I\0P", 6), TextHead::kUtf16},
      {"a design file's binary tag", std::string("\x03\x32\x00\x01QBDDLEAD", 12), TextHead::kOther},
      {"zero bytes", std::string(8, '\0'), TextHead::kOther},
      {"a control byte in a text",
       "AB\x01"
       "CD",
       TextHead::kOther},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyTextHead(c.bytes.data(), c.bytes.size()), c.head) << c.shows;
  testing_platform::ScratchFolder scratch;
  WriteWholeFile(scratch.File("t"), std::string(600, 'x') + std::string(4, '\0'));
  FSSpec spec;
  ASSERT_EQ(FSMakeFSSpec(scratch.Path(), "t", &spec), 0);
  EXPECT_EQ(ClassifyFileTextHead(&spec), TextHead::kText) << "only the first 512 bytes count";
  ASSERT_EQ(FSMakeFSSpec(scratch.Path(), "missing", &spec), 0);
  // A missing file is kOther and not kEmpty, so callers can tell it from an empty one.
  EXPECT_EQ(ClassifyFileTextHead(&spec), TextHead::kOther);
}

TEST(FileSniffing, SuffixesAreCutWithoutRegardToCase) {
  // A name that consists of the suffix alone is left whole, so no name becomes empty. An empty
  // suffix cuts at the first dot, turning "a.b.c.d" into "a".
  struct Case {
    const char* suffix;
    const char* name;
    const char* cut;
  } cases[] = {
      {".QBD", "board.qbd", "board"},     {".qbd", "BOARD.QBD", "BOARD"}, {".QBD", ".QBD", ".QBD"},
      {".QBD", "board.ASC", "board.ASC"}, {"", "a.b.c.d", "a"},           {"", "plain", "plain"},
      {".SCM", "sheet.scm", "sheet"},     {".SPR", "QBD", "QBD"},
  };
  for (const Case& c : cases) {
    char name[64];
    std::strcpy(name, c.name);
    // The name is cut in place, and the result is true exactly when something was removed.
    EXPECT_EQ(StripFileSuffix(c.suffix, name), std::strcmp(c.name, c.cut) != 0) << c.suffix << " " << c.name;
    EXPECT_STREQ(name, c.cut) << c.suffix << " " << c.name;
  }
}

}  // namespace
