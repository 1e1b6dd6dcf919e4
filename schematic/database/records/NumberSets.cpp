/*
 * Gives out, reserves and frees numbers counted from 1 on top of a bit array counted from 0.
 */
#include "schematic/database/records/NumberSets.h"

#include "platform/core/BitArrays.h"

Handle NewNumberSet() { return BitArrayNew(128); }

int32_t TakeLowestNumber(Handle set, int32_t limit) { return IsValidHandle(set) ? BitArrayTakeNumber(set, limit) : 0; }

bool ReserveNumber(Handle set, int32_t n, int32_t limit) {
  if (n < 1 || n > limit || !IsValidHandle(set)) return false;
  return BitArraySet(set, n - 1);
}

void ReleaseNumber(Handle set, int32_t n) {
  if (n >= 1) BitArrayClear(set, n - 1);
}

bool NumberInUse(Handle set, int32_t n) { return n >= 1 && BitArrayTest(set, n - 1); }

bool NumberSetFull(Handle set, int32_t limit) {
  if (!IsValidHandle(set)) return false;
  // With no free bit the array's size counts as taken: 128 full bits reach a limit of 128, not one
  // of 32767.
  const int32_t free = BitArrayFindFree(set);
  return (free < 0 ? BitArrayBits(set) : free) >= limit;
}
