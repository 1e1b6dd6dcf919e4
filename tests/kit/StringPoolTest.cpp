/*
 * Exercises string pools: blocks whose 16-byte header is followed by string bytes, with each
 * string named by a token that packs its offset and length. Interning looks for the text in the
 * pool, lets it run on from a matching tail, or adds it, while appending stores it without
 * looking. Most tests build a pool through a small owning helper, intern or append, and check the
 * returned token, the used size and the raw bytes together. The rest cover the optional index,
 * growing, clearing and cutting back, copying between pools, stored forms in both byte orders, and
 * refusal of damaged headers or failed allocations.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "kit/ByteOrder.h"
#include "kit/FailureFrames.h"
#include "kit/StringPool.h"
#include "platform/testing/Testing.h"
#include "tests/kit/KitTestSupport.h"

using namespace kit_test;

namespace {

// The length takes the low ten bits, so 1023 is the longest a token can name. The offset counts
// from the start of the block, header included: Token(16, 4) is the first four string bytes.
uint32_t Token(uint32_t offset, uint32_t length) { return (offset << 10) | length; }

// Reads a token back through the Pascal-string getter, whose byte 0 is the length. The buffer
// stays at 256 bytes whatever size is passed, which works because the getter never gives more than
// 255 characters, even for a size of 999.
std::string PoolText(uint32_t token, StringPool pool, int32_t size = 256) {
  unsigned char buffer[256];
  GetPoolPString(token, pool, buffer, size);
  return std::string(reinterpret_cast<char*>(buffer + 1), buffer[0]);
}

// The length must fit one byte, so the text may have at most 255 characters.
std::string PString(const std::string& s) { return std::string(1, char(s.size())) + s; }
const unsigned char* P(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Ties the pool to a scope, so it is disposed of even when a failed ASSERT returns early from the
// test.
struct Pool {
  StringPool pool;
  explicit Pool(int16_t quantum = 64) : pool(NewStringPool(nullptr, quantum)) {}
  ~Pool() { DisposeStringPool(pool); }
};

}  // namespace

TEST(StringPool, NewPoolHasOneQuantumAndAnEmptyStringArea) {
  for (int16_t quantum : {int16_t(10), int16_t(-3), int16_t(64), int16_t(100)}) {
    Pool p(quantum);
    ASSERT_NE(p.pool, 0u);
    const StringPoolHeader* header = PoolHeader(p.pool);
    // A quantum below 64, negative ones included, is raised to 64, and a larger one is kept: 10
    // and -3 give 64, while 100 stays 100.
    int16_t q = quantum < 64 ? 64 : quantum;
    EXPECT_EQ(header->magic, kStringPoolMagic);
    EXPECT_EQ(header->capacity, q);
    EXPECT_EQ(GetHandleSize(p.pool), q);
    // The header counts as used space, so an empty pool stands at 16 and its first string goes
    // there.
    EXPECT_EQ(header->used, 16);
    EXPECT_EQ(header->quantum, q);
    EXPECT_EQ(CheckStringPool(p.pool), noErr);
  }
}

TEST(StringPool, InterningSharesBytesAndOverlapsTails) {
  Pool p;
  // The order matters, as each step relies on the bytes left by those before it. "CDEF" finds the
  // tail "CD" at 18 and adds only "EF", taking the used size from 20 to 22. "DEFGX" is then found
  // whole at 19, running across three earlier texts, and adds nothing.
  struct Step {
    const char* text;
    uint32_t token;
    int32_t used;
  } steps[] = {
      {"ABCD", Token(16, 4), 20},
      {"BC", Token(17, 2), 20},
      {"CDEF", Token(18, 4), 22},
      {"ABCD", Token(16, 4), 22},
      {"", 0, 22},
      {"FG", Token(21, 2), 23},
      {"XYZ", Token(23, 3), 26},
      {"DEFGX", Token(19, 5), 26},
      {"Z", Token(25, 1), 26},
  };
  for (const auto& step : steps) {
    // Starts with values no step returns, so the checks below show that the entry is filled in
    // even for the empty text, which gets token 0 but still names the pool.
    PoolEntry entry{0, 99};
    // A length of -1 means that the text runs up to its terminating zero.
    EXPECT_EQ(InternPoolText(p.pool, step.text, int16_t(-1), &entry), step.token) << step.text;
    EXPECT_EQ(entry.pool, p.pool);
    EXPECT_EQ(entry.token, step.token);
    EXPECT_EQ(PoolUsed(p.pool), step.used) << step.text;
    EXPECT_EQ(PoolText(step.token, p.pool), step.text);
  }
  EXPECT_EQ(std::string(HandleData(p.pool) + 16, 10), "ABCDEFGXYZ");
  // Length-prefixed strings intern the same way.
  EXPECT_EQ(InternPoolPString(p.pool, P(PString("CDEF")), nullptr), Token(18, 4));
}

TEST(StringPool, IndexedInterningGivesTheTokensOfThePlainSearch) {
  // Longer than the pool's first block, so storing it forces growth. The q texts after it are
  // found inside the run or continue from its tail, where many positions match and the choice
  // among them must agree.
  const std::string run300(300, 'q');
  const std::string texts[] = {
      "ABCD", "BC",    "CDEF",   "ABCD",  "",    "FG",         "abcd",   "Abcd",   "ABCd",
      "XYZ",  "DEFGX", "Z",      "R1",    "R10", "R100",       "R1000",  "R10",    "r10",
      "U1",   "u1",    "0.1uF",  "0.1UF", "1",   "ABCDEFGXYZ", "GXYZAB", "BCDEFG", "DEFGXYZabcdAbcd",
      run300, "qqqqq", "qqqqqr", "rqqqq", "q",   "qq",         "qqq",    "qqqq",   "x",
      "cdAb", "dAbc",  "",
  };
  // Between the texts the pool is also changed in ways the index follows
  // (appending) and ways it cannot (bytes written and the size set from
  // outside, the last byte rewritten in place, a cut, a clear).
  auto intern = [&](bool indexed) {
    // The pool is declared before the indexing, so the indexing ends first, while the pool still
    // exists.
    Pool p;
    std::optional<StringPoolIndexing> indexing;
    if (indexed) indexing.emplace();
    std::vector<uint32_t> tokens;
    for (size_t i = 0; i < std::size(texts); ++i) {
      const std::string& text = texts[i];
      tokens.push_back(InternPoolText(p.pool, text.data(), int16_t(text.size()), nullptr));
      // The repeat asks for a text that was handled a moment ago, so the index must already know
      // bytes stored by the previous call.
      tokens.push_back(InternPoolText(p.pool, text.data(), int16_t(text.size()), nullptr));
      StringPoolHeader* header = PoolHeader(p.pool);
      char* data = HandleData(p.pool);
      if (i == 5) tokens.push_back(AppendPoolText(p.pool, "Dxy", 3, nullptr));
      // The bytes go straight into the free part of the block, so there must be room for all
      // three. Only the used size then tells that the pool has changed.
      if (i == 9 && header->capacity - header->used >= 3) {
        std::memcpy(data + header->used, "W1K", 3);
        header->used += 3;
      }
      // This follows "R10", so the pool's tail turns from "R10" into "R1K" with the used size
      // unchanged. "R100" comes next and must not be joined to the old tail, which an index
      // trusting the size alone would do.
      if (i == 13) data[header->used - 1] = 'K';
      // Takes two bytes off the end without calling the pool code, so positions the index holds
      // there no longer count.
      if (i == 16) header->used -= 2;
      if (i == 31) ClearStringPool(p.pool, false);
    }
    // The whole used part is returned along with the tokens, so a difference in the stored bytes
    // shows even if the tokens agree.
    return std::make_pair(tokens, std::string(HandleData(p.pool), size_t(PoolUsed(p.pool))));
  };
  auto plain = intern(false);
  auto indexed = intern(true);
  EXPECT_EQ(indexed.first, plain.first);
  EXPECT_EQ(indexed.second, plain.second);
  // Nested scopes, and interning after the last one ended, give the same tokens.
  Pool p;
  {
    StringPoolIndexing outer;
    {
      StringPoolIndexing inner;
      InternPoolText(p.pool, "PADS", -1, nullptr);
    }
    // The inner scope has ended but the outer one has not, so this must still find "ADS" inside
    // "PADS", one byte past 16.
    EXPECT_EQ(InternPoolText(p.pool, "ADS", -1, nullptr), Token(17, 3));
  }
  // With no indexing left, the tail "DS" at 18 is reused and only "X" is added.
  EXPECT_EQ(InternPoolText(p.pool, "DSX", -1, nullptr), Token(18, 3));
}

// Thousands of texts over a small alphabet (so that runs repeat at many
// places, and the index's tables grow many times), with zero and high bytes:
// the index gives every token the plain search gives.
TEST(StringPool, IndexedInterningOfManyTextsGivesThePlainTokens) {
  // The fixed seed gives the same texts in every run, so a failure can be repeated.
  std::mt19937 random(17);
  const char alphabet[] = {'A', 'B', 'C', '1', '2', '\0', '\xE9', '\x7F'};
  std::vector<std::string> texts;
  for (int i = 0; i < 4000; ++i) {
    // Lengths run from 1 to 12. The texts may hold zero bytes, which is why interning below passes
    // the size and not -1.
    std::string text(1 + random() % 12, ' ');
    for (char& c : text) c = alphabet[random() % std::size(alphabet)];
    texts.push_back(text);
  }
  auto intern = [&](bool indexed) {
    Pool p(4096);
    std::optional<StringPoolIndexing> indexing;
    if (indexed) indexing.emplace();
    std::vector<uint32_t> tokens;
    for (const std::string& text : texts)
      tokens.push_back(InternPoolText(p.pool, text.data(), int16_t(text.size()), nullptr));
    return std::make_pair(tokens, std::string(HandleData(p.pool), size_t(PoolUsed(p.pool))));
  };
  const auto plain = intern(false);
  const auto indexed = intern(true);
  // The used size passes one quantum of 4096 only if the pool had to grow, so this confirms that
  // the comparison covers growth too.
  EXPECT_GT(plain.second.size(), size_t(4096)) << "the pool grew past its first block";
  EXPECT_EQ(indexed.first, plain.first);
  EXPECT_EQ(indexed.second, plain.second);
}

TEST(StringPool, AppendingNeverSearches) {
  Pool p;
  EXPECT_EQ(AppendPoolText(p.pool, "ABCD", 4, nullptr), Token(16, 4));
  // "BC" already lies at 17, yet it is stored again at 20. The length of 2 also keeps the "xx"
  // out.
  EXPECT_EQ(AppendPoolText(p.pool, "BCxx", 2, nullptr), Token(20, 2));
  // A length of 0xFFFF counts up to the first zero byte, so four bytes are stored. A length of 0,
  // tried below, stores nothing and gives token 0.
  EXPECT_EQ(AppendPoolText(p.pool, "zero\0ignored", 0xFFFF, nullptr), Token(22, 4));
  EXPECT_EQ(AppendPoolPString(p.pool, P(PString("pq")), nullptr), Token(26, 2));
  EXPECT_EQ(AppendPoolText(p.pool, "ABCD", 0, nullptr), 0u);
  EXPECT_EQ(PoolUsed(p.pool), 28);
  // A text longer than a token can name is cut to 1023 bytes.
  std::string big(1500, 'q');
  uint32_t token = AppendPoolText(p.pool, big.data(), 1500, nullptr);
  EXPECT_EQ(PoolTokenLength(token), 1023);
  EXPECT_EQ(PoolUsed(p.pool), 28 + 1023);
}

TEST(StringPool, GrowsToMultiplesOfTheQuantum) {
  // The 16 header bytes count towards the capacity: 16 + 48 fills 64 exactly, 16 + 49 = 65 needs
  // 128, and with a quantum of 100, 16 + 85 = 101 needs 200.
  struct Case {
    int16_t quantum;
    int32_t textLength;
    int32_t capacity;
  } cases[] = {{64, 48, 64}, {64, 49, 128}, {64, 300, 320}, {100, 85, 200}, {100, 84, 100}};
  for (const auto& c : cases) {
    Pool p(c.quantum);
    std::string text(size_t(c.textLength), 'a');
    AppendPoolText(p.pool, text.data(), uint16_t(text.size()), nullptr);
    EXPECT_EQ(PoolCapacity(p.pool), c.capacity) << c.quantum << " " << c.textLength;
    EXPECT_EQ(GetHandleSize(p.pool), c.capacity);
    // Everything past the strings is zero.
    const char* data = HandleData(p.pool);
    for (int32_t i = PoolUsed(p.pool); i < c.capacity; ++i) ASSERT_EQ(data[i], 0) << i;
  }
  Pool p;
  // The argument is the total capacity wanted, not an amount to add: 65 is rounded up to 128,
  // whereas 64 more than 65 would have needed 192.
  ASSERT_EQ(GrowStringPool(p.pool, 65), noErr);
  EXPECT_EQ(PoolCapacity(p.pool), 128);
}

TEST(StringPool, ClearForgetsAndMayShrink) {
  for (bool shrink : {false, true}) {
    Pool p;
    std::string text(200, 'x');
    AppendPoolText(p.pool, text.data(), 200, nullptr);
    // 16 + 200 = 216 bytes round up to four quanta of 64, so there is something to give back when
    // shrinking.
    ASSERT_EQ(PoolCapacity(p.pool), 256);
    ClearStringPool(p.pool, shrink);
    EXPECT_EQ(PoolUsed(p.pool), 16);
    EXPECT_EQ(PoolCapacity(p.pool), shrink ? 64 : 256);
    EXPECT_EQ(GetHandleSize(p.pool), PoolCapacity(p.pool));
    // Byte 20 held an "x" before the clear. Old bytes are zeroed, not merely left out of the used
    // size.
    EXPECT_EQ(HandleData(p.pool)[20], 0);
    EXPECT_EQ(InternPoolText(p.pool, "x", 1, nullptr), Token(16, 1));
  }
}

TEST(StringPool, CuttingBackToAMarkGivesThePoolAsItWas) {
  // Within the block and past it (the block grew and shrinks back), plain and indexed.
  for (int32_t added : {10, 300}) {
    for (bool indexed : {false, true}) {
      SCOPED_TRACE(std::to_string(added) + (indexed ? " indexed" : ""));
      // Declared before the pool, so here the indexing outlives it, the reverse of the order in
      // the comparison tests above.
      std::optional<StringPoolIndexing> indexing;
      if (indexed) indexing.emplace();
      Pool p;
      const uint32_t kept = InternPoolText(p.pool, "KEPT", 4, nullptr);
      // Takes the whole block and not just the used part, so the comparison after the cut also
      // proves that the freed bytes are zero again and the size is restored.
      const std::string before(HandleData(p.pool), size_t(GetHandleSize(p.pool)));
      const int32_t used = PoolUsed(p.pool), capacity = PoolCapacity(p.pool);
      const std::string more(size_t(added), 'm');
      ASSERT_NE(AppendPoolText(p.pool, more.data(), uint16_t(added), nullptr), 0u);
      ASSERT_NE(InternPoolText(p.pool, "LATER", 5, nullptr), 0u);
      CutStringPoolBack(p.pool, used, capacity);
      EXPECT_EQ(std::string(HandleData(p.pool), size_t(GetHandleSize(p.pool))), before);
      EXPECT_EQ(CheckStringPool(p.pool), noErr);
      EXPECT_EQ(PoolText(kept, p.pool), "KEPT");
      // Interning finds what is left and stores anew what was cut.
      EXPECT_EQ(InternPoolText(p.pool, "KEPT", 4, nullptr), kept);
      EXPECT_EQ(InternPoolText(p.pool, "LATER", 5, nullptr), Token(uint32_t(used), 5));
    }
  }
}

TEST(StringPool, GetPoolStringsCutAndUpperCase) {
  Pool p;
  std::string long300(300, 'k');
  // The 255th character differs from its neighbours, so a cut one byte too early or too late shows
  // in the result.
  long300[254] = 'E';
  uint32_t longToken = AppendPoolText(p.pool, long300.data(), 300, nullptr);
  uint32_t mixed = InternPoolText(p.pool, "Net_a1", -1, nullptr);
  // The size includes the length byte: 4 leaves three characters, "Net", and 1 leaves none. Sizes
  // of 0 and 999 both give the full 255. In the last group, an offset of 5 falls in the header,
  // and a token starting two bytes before the end keeps only "a1" of its ten.
  struct Case {
    uint32_t token;
    int32_t size;
    std::string expected;
  } cases[] = {
      {longToken, 256, long300.substr(0, 255)},
      {longToken, 0, long300.substr(0, 255)},
      {longToken, 999, long300.substr(0, 255)},
      {mixed, 4, "Net"},
      {mixed, 1, ""},
      {0, 256, ""},
      // Tokens reaching outside the strings give only what lies inside.
      {Token(5, 3), 256, ""},
      {Token(PoolUsed(p.pool) - 2, 10), 256, "a1"},
      {Token(100000, 3), 256, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PoolText(c.token, p.pool, c.size), c.expected) << c.token << " " << c.size;

  // The setting takes no pool and stays on until switched off, so it must be reset here or later
  // reads would come out in upper case. It changes what is read, not what is stored.
  SetPoolUpperCase(true);
  EXPECT_EQ(PoolText(mixed, p.pool), "NET_A1");
  SetPoolUpperCase(false);
  EXPECT_EQ(PoolText(mixed, p.pool), "Net_a1");

  // Room for the longest text a token can name, 1023 bytes, and its zero. The size includes that
  // zero, so 5 leaves four characters, while 0 sets no limit and gives all 300.
  char c[1100];
  GetPoolCString(mixed, p.pool, c, 5);
  EXPECT_STREQ(c, "Net_");
  GetPoolCString(longToken, p.pool, c, 0);
  EXPECT_EQ(std::strlen(c), 300u);
  GetPoolCString(mixed, 0, c, 10);
  EXPECT_STREQ(c, "");
}

TEST(StringPool, CopyPoolEntryMovesTextBetweenPools) {
  Pool a, b;
  PoolEntry entry;
  InternPoolText(a.pool, "PADSTACK", -1, &entry);
  InternPoolText(b.pool, "XXPAD", -1, nullptr);
  PoolEntry same = entry;
  // An entry that already belongs to the target pool keeps its token.
  CopyPoolEntry(&same, a.pool, true);
  EXPECT_EQ(same.token, entry.token);

  PoolEntry interned = entry;
  CopyPoolEntry(&interned, b.pool, true);
  EXPECT_EQ(interned.pool, b.pool);
  EXPECT_EQ(interned.token, Token(18, 8));  // runs on from the tail "PAD"
  EXPECT_EQ(PoolText(interned.token, b.pool), "PADSTACK");

  PoolEntry appended = entry;
  // With false the text is appended without a search, so it lands at 26 although the same text
  // already stands at 18.
  CopyPoolEntry(&appended, b.pool, false);
  EXPECT_EQ(appended.token, Token(26, 8));
  PoolEntry empty{a.pool, 0};
  CopyPoolEntry(&empty, b.pool, true);
  EXPECT_EQ(empty.pool, b.pool);
  EXPECT_EQ(empty.token, 0u);
}

TEST(StringPool, TokensAndNameEntriesConvert) {
  NameEntry entry{40, 7};
  // The second argument is added to the offset: 40 - 16 = 24. The way back below adds 16 and
  // restores 40.
  uint32_t token = MakePoolToken(entry, -16);
  EXPECT_EQ(token, Token(24, 7));
  NameEntry back{};
  TokenToNameEntry(token, &back, 16);
  EXPECT_EQ(int32_t(back.offset), 40);
  EXPECT_EQ(int32_t(back.length), 7);
  // Only the low ten bits of the length are kept, so 0x401 becomes 1 and cannot spill into the
  // offset.
  EXPECT_EQ(MakePoolToken(NameEntry{20, 0x401}, 0), Token(20, 1));

  // Two entries of six bytes each, a four-byte offset and a two-byte length, high byte first. The
  // bytes 0, 0, 1, 0 therefore stand for 256.
  uint8_t stored[12] = {0, 0, 0, 40, 0, 7, 0, 0, 1, 0, 0, 2};
  SwapNameEntry(stored, 12);
  NameEntry e[2];
  std::memcpy(e, stored, 12);
  EXPECT_EQ(int32_t(e[0].offset), 40);
  EXPECT_EQ(int32_t(e[0].length), 7);
  EXPECT_EQ(int32_t(e[1].offset), 256);
  EXPECT_EQ(int32_t(e[1].length), 2);
}

TEST(StringPool, InternNameEntryInPlainBlocksAndPools) {
  // A plain block has no header, so offsets count from 0 and the block grows to exactly the bytes
  // it holds. "WORLD" runs on from the tail "WOR" at 5 and adds only "LD".
  Handle block = NewHandle(8);
  std::memcpy(HandleData(block), "HELLOWOR", 8);
  struct Step {
    const char* text;
    int32_t offset;
    std::string blockAfter;
  } steps[] = {
      {"WORLD", 5, "HELLOWORLD"},   {"LLO", 2, "HELLOWORLD"},  {"DAY", 9, "HELLOWORLDAY"},
      {"QQ", 12, "HELLOWORLDAYQQ"}, {"", 0, "HELLOWORLDAYQQ"},
  };
  for (const auto& step : steps) {
    NameEntry entry{-1, -1};
    std::string p = PString(step.text);
    InternNameEntry(P(p), &entry, block);
    EXPECT_EQ(int32_t(entry.offset), step.offset) << step.text;
    EXPECT_EQ(int32_t(entry.length), int16_t(std::strlen(step.text)));
    EXPECT_EQ(std::string(HandleData(block), size_t(GetHandleSize(block))), step.blockAfter);
    unsigned char out[256];
    GetNameEntryPString(entry, block, out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), step.text);
  }
  // Entries reaching outside the block copy only what lies inside.
  unsigned char out[256];
  GetNameEntryPString(NameEntry{12, 9}, block, out);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), "QQ");
  // A negative offset gives an empty string, even though this range would reach five bytes into
  // the block.
  GetNameEntryPString(NameEntry{-4, 9}, block, out);
  EXPECT_EQ(out[0], 0);
  DisposeHandle(block);

  Pool p;
  InternPoolText(p.pool, "ABCD", -1, nullptr);
  NameEntry entry{};
  std::string bc = PString("BC");
  // The same call given a pool treats it as one: the offset of 17 includes the header, and the
  // used size stays at 20 because "BC" was found.
  InternNameEntry(P(bc), &entry, p.pool);
  EXPECT_EQ(int32_t(entry.offset), 17);
  EXPECT_EQ(int32_t(entry.length), 2);
  EXPECT_EQ(PoolUsed(p.pool), 20);
}

TEST(StringPool, StoredPoolsRoundTripInBothByteOrders) {
  Pool p(80);
  InternPoolText(p.pool, "GND", -1, nullptr);
  InternPoolText(p.pool, "VCC", -1, nullptr);
  std::string original(HandleData(p.pool), size_t(GetHandleSize(p.pool)));
  for (bool swapped : {false, true}) {
    BlockStream b;
    if (swapped) {
      // As a big-endian writer stores it: header and length in its own order.
      Handle copy = HandToHand(p.pool);
      SwapStringPoolHeader(HandleData(copy), GetHandleSize(copy));
      b.s->flags |= kStreamBigEndianLengths;
      ASSERT_EQ(WriteStringPool(copy, b.s), noErr);
      // The flag is wanted only while the length is written. From here on the swapped setting
      // alone tells the reader to convert.
      b.s->flags &= uint16_t(~kStreamBigEndianLengths);
      DisposeHandle(copy);
      SetStreamSwapped(b.s, true);
    } else {
      ASSERT_EQ(WriteStringPool(p.pool, b.s), noErr);
    }
    // A missing pool is stored too, and must read back as 0 right after the real one, which also
    // shows that the first read stopped at its own end.
    ASSERT_EQ(WriteStringPool(0, b.s), noErr);
    SetStreamPosition(b.s, 0);
    StringPool read = 0, none = 1;
    ASSERT_EQ(ReadStringPool(b.s, nullptr, &read), noErr) << swapped;
    EXPECT_EQ(std::string(HandleData(read), size_t(GetHandleSize(read))), original);
    EXPECT_EQ(PoolText(Token(19, 3), read), "VCC");
    EXPECT_EQ(ReadStringPool(b.s, nullptr, &none), noErr);
    EXPECT_EQ(none, 0u);
    DisposeStringPool(read);
  }
}

TEST(StringPool, ReadersRefuseBadPools) {
  // Each case breaks one rule of a pool of 128 bytes: the capacity must equal the block's size,
  // the used size must lie from 16 to the capacity, and the quantum must be at least 64.
  struct Case {
    const char* name;
    int32_t offset;
    int32_t value;
  } cases[] = {
      {"magic", 0, 0x12345678}, {"capacity below size", 4, 64},   {"capacity above size", 4, 256},
      {"used below 16", 8, 15}, {"used beyond capacity", 8, 129}, {"quantum below 64", 12, 63},
  };
  Pool p;
  GrowStringPool(p.pool, 128);
  for (const auto& c : cases) {
    Handle bad = HandToHand(p.pool);
    // The quantum is a 16-bit field, so only two bytes are written and those after it stay as they
    // were.
    if (c.offset == 12) {
      int16_t q = int16_t(c.value);
      std::memcpy(HandleData(bad) + 12, &q, 2);
    } else {
      std::memcpy(HandleData(bad) + c.offset, &c.value, 4);
    }
    EXPECT_EQ(CheckStringPool(bad), kErrInvalidParameter) << c.name;
    BlockStream b;
    WriteStringPool(bad, b.s);
    SetStreamPosition(b.s, 0);
    StringPool read = 7;
    Zone zone = NewZonePool(4096);
    EXPECT_EQ(ReadStringPool(b.s, zone, &read), kErrInvalidParameter) << c.name;
    EXPECT_EQ(read, 0u);
    // Nothing may stay allocated in the zone after a refusal, so the reader has to free the block
    // it read into.
    EXPECT_EQ(MemPoolBlockCount(zone), 0) << c.name;
    MemPoolFree(zone);
    // Operations on a pool that fails the check change nothing.
    EXPECT_EQ(InternPoolText(bad, "abc", 3, nullptr), 0u) << c.name;
    DisposeHandle(bad);
  }
  BlockStream b;
  // The length promises 64 bytes but only three follow, so the read ends in an end-of-file error
  // and the result is set to 0.
  WriteStream(b.s, "\x40\0\0\0abc", 7);
  SetStreamPosition(b.s, 0);
  StringPool read = 7;
  EXPECT_EQ(ReadStringPool(b.s, nullptr, &read), kErrEndOfFile);
  EXPECT_EQ(read, 0u);
}

TEST(StringPool, APoolThatCannotGrowRaisesNoMemory) {
  Pool p;
  // 16 + 60 = 76 bytes do not fit the first 64, so storing the text needs an allocation.
  std::string text(60, 'm');
  {
    testing_platform::FailingAllocation fail(0, true);
    EXPECT_EQ(InternPoolText(p.pool, text.data(), 60, nullptr), 0u);
  }
  EXPECT_EQ(PoolUsed(p.pool), 16);
  EXPECT_EQ(PoolCapacity(p.pool), 64);
  uint32_t token = 1;
  OSErr code = ArmFailureFrame([&] {
    testing_platform::FailingAllocation fail(0, true);
    token = AppendPoolText(p.pool, text.data(), 60, nullptr);
  });
  EXPECT_EQ(code, kErrNoMemory);
  // The failure leaves the lambda before the assignment, so the token keeps its old value. Without
  // a frame, as above, the call returns 0 instead.
  EXPECT_EQ(token, 1u);
  EXPECT_EQ(PoolUsed(p.pool), 16);
}

TEST(StringPool, MissingIndexedStringsAreEmpty) {
  char buffer[256] = "junk";
  EXPECT_EQ(LoadIndexedString(987650, 0, buffer), buffer);
  EXPECT_STREQ(buffer, "");
  std::strcpy(buffer, "junk");
  LoadIndexedString(987650, -4, buffer);
  EXPECT_STREQ(buffer, "");
}

TEST(StringPool, StringsStayWhereTokensCanReach) {
  Pool p;
  ASSERT_EQ(GrowStringPool(p.pool, kMaxPoolSize + 64), noErr);
  // The used size is set by hand to come within two bytes of the limit without filling the pool.
  // The capacity lies beyond the limit, so the refusal of "c" comes from the limit and not from
  // lack of room.
  PoolHeader(p.pool)->used = kMaxPoolSize - 2;
  EXPECT_EQ(AppendPoolText(p.pool, "ab", 2, nullptr), uint32_t(kMaxPoolSize - 2) << 10 | 2);
  EXPECT_EQ(AppendPoolText(p.pool, "c", 1, nullptr), 0u);
  EXPECT_EQ(PoolUsed(p.pool), kMaxPoolSize);
  PoolHeader(p.pool)->used = kMaxPoolSize + 1;
  EXPECT_EQ(CheckStringPool(p.pool), kErrInvalidParameter);
}
