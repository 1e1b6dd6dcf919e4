// Reads a stored string pool from the input, then interns, appends and looks
// up texts chosen by the input, checking that every token names its text.
#include <cstdint>
#include <cstring>
#include <string>

#include "kit/StringPool.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// Reads back through a fixed 1024-byte buffer and cuts the text at its first zero byte, so
// comparing the result with the original works only for texts that went through Clean.
std::string TokenText(uint32_t token, StringPool pool) {
  char buffer[1024];
  GetPoolCString(token, pool, buffer, 1024);
  return std::string(buffer, std::strlen(buffer));
}

// Texts without zero bytes, so that C-string lookups see them whole.
std::string Clean(const uint8_t* p, size_t n) {
  std::string s(reinterpret_cast<const char*>(p), n);
  for (char& c : s)
    if (!c) c = 'z';
  return s;
}

// Each operation takes an opcode byte, a length byte and up to 39 text bytes, for at most 100
// operations. The caller keeps ownership of the pool; the second pool and the block live only for
// this call.
void Exercise(StringPool pool, const uint8_t* data, size_t size) {
  size_t at = 0;
  StringPool other = NewStringPool(nullptr, 64);
  Handle block = NewHandle(0);
  int ops = 0;
  while (at + 2 <= size && ops++ < 100) {
    uint8_t op = data[at];
    // The loop condition leaves at least two bytes, so the subtraction cannot wrap. A length byte
    // of 85 asks for 85 % 40 = 5 bytes, but gets 3 if only 3 remain.
    size_t n = std::min<size_t>(data[at + 1] % 40, size - at - 2);
    at += 2;
    std::string text = Clean(data + at, n);
    at += n;
    switch (op % 7) {
      case 0: {
        uint32_t token = InternPoolText(pool, text.data(), int16_t(text.size()), nullptr);
        FUZZ_CHECK(TokenText(token, pool) == text);
        // Interning the same text again must find the existing entry; the append case below makes
        // no such demand on its token.
        FUZZ_CHECK(InternPoolText(pool, text.data(), int16_t(text.size()), nullptr) == token);
        break;
      }
      case 1: {
        uint32_t token = AppendPoolText(pool, text.data(), uint16_t(text.size()), nullptr);
        FUZZ_CHECK(TokenText(token, pool) == text);
        break;
      }
      case 2: {
        // Any token at all: only bytes inside the pool come back.
        uint32_t token = 0;
        std::memcpy(&token, text.data(), std::min<size_t>(4, text.size()));
        unsigned char p[256];
        // The opcode doubles as the capacity. In this case it is at most 254, which fits p, and
        // four times that is 1016, which fits c.
        GetPoolPString(token, pool, p, int32_t(op));
        char c[1024];
        GetPoolCString(token, pool, c, int32_t(op) * 4);
        PoolEntry entry{pool, token};
        CopyPoolEntry(&entry, other, (op & 8) != 0);
        break;
      }
      case 3: {
        unsigned char p[256];
        p[0] = uint8_t(text.size());
        std::memcpy(p + 1, text.data(), text.size());
        NameEntry entry{};
        // Both calls must pick the same handle, since the entry is looked up where it was
        // interned: opcode 3 uses the block, opcode 10 the pool.
        InternNameEntry(p, &entry, (op & 8) ? pool : block);
        unsigned char back[256];
        GetNameEntryPString(entry, (op & 8) ? pool : block, back);
        FUZZ_CHECK(std::string(reinterpret_cast<char*>(back + 1), back[0]) == text);
        break;
      }
      case 4:
        ClearStringPool(pool, (op & 8) != 0);
        FUZZ_CHECK(PoolUsed(pool) == 16);
        break;
      case 5:
        GrowStringPool(pool, int32_t(op) * 8);
        break;
      case 6: {
        NameEntry entry{};
        std::memcpy(&entry, text.data(), std::min<size_t>(sizeof entry, text.size()));
        unsigned char back[256];
        GetNameEntryPString(entry, block, back);
        break;
      }
    }
    // Checking after each operation ties a damaged pool to the step that broke it.
    FUZZ_CHECK(CheckStringPool(pool) == noErr);
  }
  DisposeStringPool(other);
  DisposeHandle(block);
}

}  // namespace

// Byte 0 holds the flags and the stored pool starts at byte 1. The watch is declared first so that
// it is destroyed last, after the streams.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzz::ZoneLeakWatch watch;
  fuzz::BytesStream stored(data + 1, size - 1);
  StreamRef s = stored.get();
  if (!s) return 0;
  SetStreamSwapped(s, data[0] & 1);
  if (data[0] & 2) s->flags |= kStreamBigEndianLengths;
  StringPool pool = 0;
  OSErr err = ReadStringPool(s, nullptr, &pool);
  int32_t rest = GetStreamPosition(s);
  if (err == noErr && pool) {
    // A pool that passed the check round-trips exactly.
    fuzz::WrittenBytes copy;
    FUZZ_CHECK(WriteStringPool(pool, copy.get()) == noErr);
    SetStreamPosition(copy.get(), 0);
    StringPool again = 0;
    FUZZ_CHECK(ReadStringPool(copy.get(), nullptr, &again) == noErr);
    FUZZ_CHECK(GetHandleSize(again) == GetHandleSize(pool));
    FUZZ_CHECK(std::memcmp(HandleData(again), HandleData(pool), size_t(GetHandleSize(pool))) == 0);
    DisposeStringPool(again);
  } else {
    FUZZ_CHECK(pool == 0);
    // A refused read must leave no pool, so a fresh one is exercised instead, with the whole input
    // after the flag byte as operations.
    pool = NewStringPool(nullptr, int16_t(data[0] * 3));
    rest = 0;
  }
  Exercise(pool, data + 1 + rest, size - 1 - size_t(rest));
  DisposeStringPool(pool);
  return 0;
}
