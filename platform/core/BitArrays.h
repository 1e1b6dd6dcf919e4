// Bit arrays: growable sets of small numbers held in a relocatable block, one
// bit per number, numbered the Toolbox way (bit n is the mask 0x80 >> (n % 8)
// of byte n / 8). The design's number pools (object, net and link numbers)
// are bit arrays: bit n - 1 is set while number n is in use.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Memory.h"

// A new cleared array of at least `bits` bits (whole bytes), in the zone
// (0: the application zone); 0 when memory is short.
Handle BitArrayNew(int32_t bits, Zone zone = nullptr);
// The number of bits the array holds now (its size in bytes times 8).
int32_t BitArrayBits(Handle array);
// Sets bit n, growing the array when n lies beyond its end. A negative n, or
// an array that cannot grow, is ignored; false then.
bool BitArraySet(Handle array, int32_t n);
// Clears bit n; nothing for a negative n or one beyond the end.
void BitArrayClear(Handle array, int32_t n);
bool BitArrayTest(Handle array, int32_t n);
// Clears every bit (the size stays).
void BitArrayClearAll(Handle array);
// The set bits in ascending order, replacing *bits; eight clear bytes are
// passed over at a time, so a long set that holds a few bits costs its words.
void BitArraySetBits(Handle array, std::vector<int32_t>* bits);
// The lowest clear bit from bit `from` on, -1 when every one is set (or there
// is no array). A caller that knows every bit below `from` is set (a run of
// takes that keeps the lowest bit that can be clear) is given the lowest
// clear bit of all without passing over the set ones again.
int32_t BitArrayFindFree(Handle array, int32_t from = 0);
// The lowest clear bit from `from` on, which is then set. When every bit is
// set the array grows and the bit just past its old end is taken, so a number
// pool never runs out while memory lasts: -1 only when the array cannot grow
// (or there is no array).
int32_t BitArrayTakeFree(Handle array, int32_t from = 0);

// The same for numbers counted from 1 (number n is bit n - 1) up to `limit`:
// the lowest free number from bit `from` on, now taken, or 0 when all up to
// the limit are taken or the array cannot grow.
int32_t BitArrayTakeNumber(Handle array, int32_t limit, int32_t from = 0);
