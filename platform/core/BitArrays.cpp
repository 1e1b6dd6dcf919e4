/*
 * Keeps a set of numbers as bits in a relocatable block whose size is the only record of its
 * capacity. Taking a number runs from BitArrayTakeNumber through BitArrayTakeFree, which searches
 * with BitArrayFindFree and marks the result with BitArraySet, the one place where the array
 * grows. Bits beyond the end count as clear.
 */
#include "platform/core/BitArrays.h"

#include <algorithm>
#include <cstring>

namespace {

// Bit 10, for instance, is mask 0x20 of byte 1.
uint8_t Mask(int32_t n) { return uint8_t(0x80 >> (n & 7)); }

}  // namespace

Handle BitArrayNew(int32_t bits, Zone zone) {
  if (bits < 8) bits = 8;
  // The sum is made in 64 bits because adding 7 to a count near the 32-bit maximum would overflow;
  // 9 bits take 2 bytes.
  Size bytes = Size((int64_t(bits) + 7) / 8);
  return NewHandleInZone(zone ? zone : gApplicationZone, bytes, true);
}

int32_t BitArrayBits(Handle array) {
  if (!IsValidHandle(array)) return 0;
  return GetHandleSize(array) * 8;
}

bool BitArraySet(Handle array, int32_t n) {
  if (n < 0 || !IsValidHandle(array)) return false;
  Size size = GetHandleSize(array);
  Size need = Size(n / 8 + 1);
  // Ten bytes that need an eleventh grow to 15, but to 40 when 40 are needed. If the larger size
  // is refused, the exact need is tried.
  if (need > size) {
    // Grow by at least half again, so that counting upwards stays cheap.
    Size grown = need > size + size / 2 ? need : size + size / 2;
    if (SetHandleSize(array, grown) != noErr && SetHandleSize(array, need) != noErr) return false;
    Size now = GetHandleSize(array);
    // The new tail must be cleared or stray bits would read as numbers in use. The data address is
    // fetched again because resizing can move the block.
    std::memset(HandleData(array) + size, 0, size_t(now - size));
  }
  reinterpret_cast<uint8_t*>(HandleData(array))[n / 8] |= Mask(n);
  return true;
}

void BitArrayClear(Handle array, int32_t n) {
  if (n < 0 || !IsValidHandle(array) || n / 8 >= GetHandleSize(array)) return;
  reinterpret_cast<uint8_t*>(HandleData(array))[n / 8] &= uint8_t(~Mask(n));
}

bool BitArrayTest(Handle array, int32_t n) {
  if (n < 0 || !IsValidHandle(array) || n / 8 >= GetHandleSize(array)) return false;
  return (reinterpret_cast<const uint8_t*>(HandleData(array))[n / 8] & Mask(n)) != 0;
}

void BitArrayClearAll(Handle array) {
  if (!IsValidHandle(array)) return;
  std::memset(HandleData(array), 0, size_t(GetHandleSize(array)));
}

void BitArraySetBits(Handle array, std::vector<int32_t>* bits) {
  bits->clear();
  if (!IsValidHandle(array)) return;
  const auto* bytes = reinterpret_cast<const uint8_t*>(HandleData(array));
  const Size size = GetHandleSize(array);
  for (Size i = 0; i < size;) {
    if (i + 8 <= size) {
      uint64_t word = 0;
      std::memcpy(&word, bytes + i, 8);
      if (word == 0) {
        i += 8;
        continue;
      }
    }
    for (int32_t b = 0; bytes[i] && b < 8; ++b)
      if (bytes[i] & (0x80 >> b)) bits->push_back(int32_t(i) * 8 + b);
    ++i;
  }
}

int32_t BitArrayFindFree(Handle array, int32_t from) {
  if (!IsValidHandle(array)) return -1;
  const auto* bytes = reinterpret_cast<const uint8_t*>(HandleData(array));
  Size size = GetHandleSize(array);
  Size i = Size(std::max(from, 0) / 8);
  // A start beyond the end also gives -1, although those bits are free; BitArrayTakeFree relies on
  // this to grow the array.
  if (i >= size) return -1;
  // The rest of the byte `from` falls in, then eight full bytes at a time:
  // the lowest free number of a set of tens of thousands is asked for at
  // every wire a reader makes.
  if (from > 0 && from % 8 != 0) {
    for (int32_t b = from % 8; b < 8; ++b)
      if (!(bytes[i] & (0x80 >> b))) return int32_t(i) * 8 + b;
    ++i;
  }
  for (uint64_t word = 0; i + 8 <= size; i += 8) {
    // The word is merely compared with all ones, so byte order does not matter; the byte loop
    // below finds the exact bit.
    std::memcpy(&word, bytes + i, 8);
    if (word != ~uint64_t(0)) break;
  }
  for (; i < size; ++i) {
    if (bytes[i] == 0xFF) continue;
    for (int32_t b = 0; b < 8; ++b)
      if (!(bytes[i] & (0x80 >> b))) return int32_t(i) * 8 + b;
  }
  return -1;
}

int32_t BitArrayTakeFree(Handle array, int32_t from) {
  if (!IsValidHandle(array)) return -1;
  int32_t n = BitArrayFindFree(array, from);
  // Every bit set: the next one grows the array.
  if (n < 0) n = std::max(from, BitArrayBits(array));
  return BitArraySet(array, n) ? n : -1;
}

int32_t BitArrayTakeNumber(Handle array, int32_t limit, int32_t from) {
  const int32_t bit = BitArrayTakeFree(array, from);
  if (bit < 0) return 0;
  // The bit is already set by now, so it is given back. With limit 100, bit 99 yields number 100
  // and bit 100 is refused; growth is not undone.
  if (bit >= limit) {
    BitArrayClear(array, bit);
    return 0;
  }
  return bit + 1;
}
