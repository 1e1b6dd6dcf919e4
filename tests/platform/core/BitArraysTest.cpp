// Bit arrays as number pools: bits numbered the Toolbox way, setting past the
// end grows the array, and taking the lowest free bit of a full array grows it
// instead of failing.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/core/BitArrays.h"
#include "platform/testing/Testing.h"

namespace {

TEST(BitArrays, BitsAreNumberedFromTheHighBitOfTheFirstByte) {
  Handle array = BitArrayNew(16);
  ASSERT_NE(array, 0u);
  EXPECT_EQ(BitArrayBits(array), 16);
  struct Row {
    int32_t bit;
    int32_t byte;
    uint8_t mask;
  } rows[] = {{0, 0, 0x80}, {7, 0, 0x01}, {8, 1, 0x80}, {13, 1, 0x04}};
  for (const Row& r : rows) {
    BitArrayClearAll(array);
    ASSERT_TRUE(BitArraySet(array, r.bit));
    const auto* bytes = reinterpret_cast<const uint8_t*>(HandleData(array));
    EXPECT_EQ(bytes[r.byte], r.mask) << "bit " << r.bit;
    EXPECT_TRUE(BitArrayTest(array, r.bit));
    BitArrayClear(array, r.bit);
    EXPECT_FALSE(BitArrayTest(array, r.bit));
  }
  // Negative bits are ignored; setting past the end grows the array.
  EXPECT_FALSE(BitArraySet(array, -1));
  EXPECT_TRUE(BitArraySet(array, 40));
  EXPECT_GE(BitArrayBits(array), 41);
  EXPECT_TRUE(BitArrayTest(array, 40));
  EXPECT_FALSE(BitArrayTest(array, 39));
  DisposeHandle(array);
}

TEST(BitArrays, TakingFromAFullArrayGrowsIt) {
  Handle array = BitArrayNew(128);
  ASSERT_NE(array, 0u);
  ASSERT_EQ(BitArrayBits(array), 128);
  for (int32_t n = 0; n < 128; ++n) ASSERT_EQ(BitArrayTakeFree(array), n);
  EXPECT_EQ(BitArrayFindFree(array), -1);  // finding alone does not grow
  EXPECT_EQ(BitArrayTakeFree(array), 128);
  EXPECT_GT(BitArrayBits(array), 128);
  EXPECT_TRUE(BitArrayTest(array, 128));
  EXPECT_FALSE(BitArrayTest(array, 129));
  EXPECT_EQ(BitArrayTakeFree(array), 129);

  // A number given back is the next one taken.
  BitArrayClear(array, 5);
  EXPECT_EQ(BitArrayFindFree(array), 5);
  EXPECT_EQ(BitArrayTakeFree(array), 5);
  EXPECT_EQ(BitArrayTakeFree(array), 130);
  DisposeHandle(array);
}

// The lowest free bit wherever it lies: in the first byte, behind whole full
// words, in the last bytes of an array whose size is no multiple of a word.
TEST(BitArrays, TheLowestFreeBitIsFoundAnywhere) {
  for (const int32_t free : {0, 7, 64, 70, 127, 160, 167}) {
    Handle array = BitArrayNew(168);  // 21 bytes
    ASSERT_EQ(BitArrayBits(array), 168);
    for (int32_t n = 0; n < 168; ++n)
      if (n != free) BitArraySet(array, n);
    EXPECT_EQ(BitArrayFindFree(array), free);
    BitArraySet(array, free);
    EXPECT_EQ(BitArrayFindFree(array), -1);
    DisposeHandle(array);
  }
}

// From a bit on: the lowest clear bit at or past it, wherever it starts (in
// a byte, on a byte's edge, past the end), the same as from the first bit
// when every bit below it is set; a take from past the end grows the array.
TEST(BitArrays, TheLowestFreeBitFromABitOnIsFoundAnywhere) {
  for (const int32_t free : {3, 7, 64, 70, 127, 167}) {
    Handle array = BitArrayNew(168);  // 21 bytes
    for (int32_t n = 0; n < 168; ++n)
      if (n != free && n != 1) BitArraySet(array, n);
    for (const int32_t from : {2, free - 1, free}) {
      EXPECT_EQ(BitArrayFindFree(array, from), free) << free << " from " << from;
    }
    EXPECT_EQ(BitArrayFindFree(array, free + 1), -1) << free;
    EXPECT_EQ(BitArrayFindFree(array, 0), 1) << free;
    DisposeHandle(array);
  }
  Handle array = BitArrayNew(8);
  EXPECT_EQ(BitArrayFindFree(array, 200), -1);
  EXPECT_EQ(BitArrayTakeFree(array, 200), 200);
  EXPECT_TRUE(BitArrayTest(array, 200));
  EXPECT_EQ(BitArrayTakeNumber(array, 300, 5), 6);
  EXPECT_EQ(BitArrayTakeNumber(array, 300, 200), 202);
  EXPECT_EQ(BitArrayTakeNumber(array, 202, 202), 0);
  DisposeHandle(array);
}

// The set bits in order wherever they lie: in the first byte, behind whole
// clear words, in the last bytes of an array whose size is no multiple of a
// word; none of an empty array or of no array.
TEST(BitArrays, TheSetBitsAreListedInOrderPastClearWords) {
  const std::vector<std::vector<int32_t>> cases = {
      {}, {0}, {0, 7, 8}, {63, 64}, {70, 127, 128, 160}, {1, 65, 129, 167}, {167}};
  std::vector<int32_t> bits{99};
  for (const std::vector<int32_t>& set : cases) {
    Handle array = BitArrayNew(168);  // 21 bytes
    for (int32_t n : set) BitArraySet(array, n);
    BitArraySetBits(array, &bits);
    EXPECT_EQ(bits, set);
    DisposeHandle(array);
  }
  BitArraySetBits(0, &bits);
  EXPECT_TRUE(bits.empty());
}

TEST(BitArrays, AFullArrayThatCannotGrowTakesNothing) {
  Handle array = BitArrayNew(8);
  ASSERT_NE(array, 0u);
  for (int32_t n = 0; n < 8; ++n) ASSERT_EQ(BitArrayTakeFree(array), n);
  {
    testing_platform::FailingAllocation fail(0, true);
    EXPECT_EQ(BitArrayTakeFree(array), -1);
  }
  EXPECT_EQ(BitArrayBits(array), 8);
  EXPECT_EQ(BitArrayTakeFree(array), 8);
  DisposeHandle(array);
  EXPECT_EQ(BitArrayTakeFree(0), -1);
}

TEST(BitArrays, NumbersCountFromOneUpToTheirLimit) {
  Handle array = BitArrayNew(8);
  ASSERT_NE(array, 0u);
  for (int32_t n = 1; n <= 10; ++n) ASSERT_EQ(BitArrayTakeNumber(array, 10), n);
  // Past the limit nothing is taken, and nothing is left set beyond it.
  EXPECT_EQ(BitArrayTakeNumber(array, 10), 0);
  EXPECT_FALSE(BitArrayTest(array, 10));
  BitArrayClear(array, 3);  // number 4 given back
  EXPECT_EQ(BitArrayTakeNumber(array, 10), 4);
  DisposeHandle(array);
}

}  // namespace
