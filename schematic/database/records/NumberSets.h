// Number sets: the automatic numbers of a sheet (component ids, net, wire,
// bus and bus segment numbers) are kept in growable bit sets, bit n - 1 set
// while number n is in use. A set starts with 128 bits and grows when every
// bit is taken, so the 129th wire gets number 129; a number from a file only
// reserves its bit within the number's range, so a name such as
// "BUS:2147483647" cannot make a set of hundreds of megabytes.
//
//   int16_t n = int16_t(TakeLowestNumber(sheet->wireNumberSet, kMaxWireNumber));
//   if (!n) RaiseFailure(kErrNoMemory);
//   ...
//   ReleaseNumber(sheet->wireNumberSet, n);
#pragma once

#include <cstdint>

#include "platform/core/Memory.h"

// The highest number each set holds: 16-bit numbers, and the five digits of
// an automatic net name.
constexpr int32_t kMaxSixteenBitNumber = 32767;
constexpr int32_t kMaxAutoNetNumber = 99999;
constexpr int32_t kMaxAutoBusNumber = 32767;

// A new empty set of 128 bits; 0 when memory is short.
Handle NewNumberSet();
// The lowest free number from 1, now reserved; 0 when every number up to the
// limit is taken or the set cannot grow.
int32_t TakeLowestNumber(Handle set, int32_t limit);
// Reserves number n when 1 <= n <= limit (the set grows to hold it). False for
// a number outside that range or when the set cannot grow.
bool ReserveNumber(Handle set, int32_t n, int32_t limit);
// Frees number n (nothing for one outside the set).
void ReleaseNumber(Handle set, int32_t n);
bool NumberInUse(Handle set, int32_t n);
// True when every number up to the limit is taken: a TakeLowestNumber that
// gave 0 ran out of numbers then, else memory ran short.
bool NumberSetFull(Handle set, int32_t limit);
