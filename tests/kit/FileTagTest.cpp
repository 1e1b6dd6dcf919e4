/*
 * Checks the tag at the start of a file: the bytes written, the values read back in either byte
 * order, and the errors for streams that are not tagged files. The writer and the reader both work
 * from offset 0 whatever the stream position, and the reader leaves the stream at the body, whose
 * offset comes from the header.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kit/FileTag.h"
#include "tests/kit/KitTestSupport.h"

using namespace kit_test;

namespace {

// Takes a count because a literal of NUL bytes would end at the first one.
std::string Zeros(size_t n) { return std::string(n, '\0'); }

}  // namespace

TEST(FileTag, WritesInMemoryOrder) {
  BlockStream b("previous contents that the tag overwrites from offset 0");
  SetStreamPosition(b.s, 20);
  ASSERT_EQ(WriteFileTag(b.s, FourCC("ABCD"), 818), noErr);
  // 818 is 0x0332, stored low byte first as 32 03; the type and the tag are reversed likewise. The
  // length of 16 keeps the literal's NUL bytes.
  const std::string expected =
      std::string("\x32\x03\xFF\xFF\x44\x43\x42\x41\x44\x41\x45\x4C\x20\0\0\0", 16) + Zeros(16);
  EXPECT_EQ(b.Bytes().substr(0, 32), expected);
  EXPECT_EQ(GetStreamPosition(b.s), 32);
}

TEST(FileTag, ReadsBothByteOrdersAndRefusesOtherFiles) {
  const std::string little = std::string("\x32\x03\xFF\xFF\x44\x43\x42\x41\x44\x41\x45\x4C\x20\0\0\0", 16);
  const std::string big = std::string("\x03\x32\0\0ABCDLEAD\0\0\0\x20", 16);
  struct Case {
    const char* name;
    std::string bytes;
    OSErr err;
    bool swapped;
    int32_t body;
  } cases[] = {
      {"little-endian", little + Zeros(16) + "body", noErr, false, 32},
      {"big-endian", big + Zeros(16), noErr, true, 32},
      {"header size 40", std::string(little).replace(12, 1, "\x28") + Zeros(30), noErr, false, 40},
      {"only 16 bytes", little, kErrEndOfFile, false, -1},
      {"15 bytes", little.substr(0, 15), kErrBadFileTag, false, -1},
      {"empty", "", kErrBadFileTag, false, -1},
      {"marker 0x0001", std::string(little).replace(2, 2, std::string("\x01\0", 2)) + Zeros(16), kErrBadFileTag, false,
       -1},
      {"wrong tag", std::string(little).replace(8, 4, "LEAF") + Zeros(16), kErrBadFileTag, false, -1},
      {"big-endian tag in a little-endian file", std::string(little).replace(8, 4, "LEAD") + Zeros(16), kErrBadFileTag,
       false, -1},
  };
  for (const auto& c : cases) {
    BlockStream b(c.bytes);
    OSType type = 0;
    uint16_t version = 0;
    // Non-zero at the start, so a reader that never set it would fail the little-endian rows.
    Boolean swapped = 2;
    EXPECT_EQ(ReadFileTag(b.s, &type, &version, &swapped), c.err) << c.name;
    if (c.body < 0 || c.err) continue;
    EXPECT_EQ(type, FourCC("ABCD")) << c.name;
    EXPECT_EQ(version, 818) << c.name;
    EXPECT_EQ(swapped != 0, c.swapped) << c.name;
    // In the row with header size 40, byte 12 is 0x28, so the body starts at 40 instead of 32.
    EXPECT_EQ(GetStreamPosition(b.s), c.body) << c.name;
    // The reader leaves the stream's own flag to the caller.
    EXPECT_FALSE(StreamIsSwapped(b.s)) << c.name;
  }
  EXPECT_EQ(0x20002B5C, kErrBadFileTag);
}

TEST(FileTag, RoundTripsAndGivesTheHeaderSizeAsBody) {
  BlockStream b;
  ASSERT_EQ(WriteFileTag(b.s, FourCC("QBDD"), 816), noErr);
  WriteStream(b.s, "xyz", 3);
  OSType type = 0;
  uint16_t version = 0;
  Boolean swapped = 1;
  // The stream stands behind the body here; the reader goes back to the tag by itself.
  ASSERT_EQ(ReadFileTag(b.s, &type, &version, &swapped), noErr);
  EXPECT_EQ(type, FourCC("QBDD"));
  EXPECT_EQ(version, 816);
  EXPECT_FALSE(swapped);
  char body[3];
  ASSERT_EQ(ReadStreamExactly(b.s, body, 3), noErr);
  EXPECT_EQ(std::string(body, 3), "xyz");
}
