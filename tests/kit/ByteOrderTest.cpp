/*
 * Checks byte swapping driven by template strings, where a letter gives the field kind and a
 * number after it the repeat count, and the lower-level calls that swap runs of words and longs.
 * Expected bytes are written out in full, so bytes beyond the template are checked as untouched
 * too.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kit/ByteOrder.h"

namespace {
// Takes the bytes by value, so the caller's input stays unchanged from case to case.
std::vector<uint8_t> Swapped(std::vector<uint8_t> bytes, const char* templ) {
  SwapByTemplate(bytes.data(), templ);
  return bytes;
}
}  // namespace

TEST(ByteOrder, TemplatesConvertTheFieldsTheyName) {
  const std::vector<uint8_t> in{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  struct Case {
    const char* templ;
    std::vector<uint8_t> expected;
  } cases[] = {
      {"L", {4, 3, 2, 1, 5, 6, 7, 8, 9, 10}},
      {"W2", {2, 1, 4, 3, 5, 6, 7, 8, 9, 10}},
      {"B4L", {1, 2, 3, 4, 8, 7, 6, 5, 9, 10}},
      {"l2w", {4, 3, 2, 1, 8, 7, 6, 5, 10, 9}},
      {"L 2 W", {4, 3, 2, 1, 8, 7, 6, 5, 10, 9}},
      {"L0W", {2, 1, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"3L", {4, 3, 2, 1, 5, 6, 7, 8, 9, 10}},
      {"X4L", {1, 2, 3, 4, 8, 7, 6, 5, 9, 10}},
      {"F", {8, 7, 6, 5, 4, 3, 2, 1, 9, 10}},
      {"W3 5", {2, 1, 4, 3, 6, 5, 8, 7, 10, 9}},  // several numbers: the last counts
      {"", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
  };
  for (const auto& c : cases) EXPECT_EQ(Swapped(in, c.templ), c.expected) << c.templ;
}

TEST(ByteOrder, FTwoConvertsTwoDoublesAndNothingMore) {
  std::vector<uint8_t> in(18);
  for (int i = 0; i < 18; ++i) in[size_t(i)] = uint8_t(i + 1);
  auto out = Swapped(in, "F2");
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(out[size_t(i)], 8 - i);
    EXPECT_EQ(out[size_t(8 + i)], 16 - i);
  }
  EXPECT_EQ(out[16], 17);
  EXPECT_EQ(out[17], 18);
}

TEST(ByteOrder, ConvertingTwiceRestoresAndSizesAddUp) {
  std::vector<uint8_t> record(30);
  for (size_t i = 0; i < record.size(); ++i) record[i] = uint8_t(i * 7);
  auto twice = Swapped(Swapped(record, "W3B2LB6L2B2W"), "W3B2LB6L2B2W");
  EXPECT_EQ(twice, record);
  // The sizes add up as 6 + 2 + 4 + 6 + 8 + 2 + 2 = 30, the length of the record above.
  EXPECT_EQ(TemplateSize("W3B2LB6L2B2W"), 30);
  EXPECT_EQ(TemplateSize("WB2L3"), 16);
}

TEST(ByteOrder, RunsAndExchanges) {
  uint8_t b[7] = {1, 2, 3, 4, 5, 6, 7};
  // The length is in bytes: five hold two whole words, and the odd fifth byte stays put.
  SwapWords(b, 5);
  EXPECT_EQ(std::memcmp(b, "\x02\x01\x04\x03\x05\x06\x07", 7), 0);
  SwapWords(b, 1);  // below 2: nothing
  EXPECT_EQ(b[0], 2);
  uint8_t l[6] = {1, 2, 3, 4, 5, 6};
  SwapLongs(l, 6);
  EXPECT_EQ(std::memcmp(l, "\x04\x03\x02\x01\x05\x06", 6), 0);
  uint8_t* cursor = l;
  // Here the count is in items, so two words move the cursor four bytes.
  SwapTemplateRun(&cursor, 'w', 2);
  EXPECT_EQ(cursor, l + 4);
}
