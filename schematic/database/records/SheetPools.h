// The fixed-size pools that the sheet records of each kind come from, so that
// the many small records of a sheet are cheap to make and free one by one.
// Made on first use in the application zone, given back at exit.
#pragma once

#include <cstdint>

enum SheetPoolKind : int32_t {
  kComponentPool,
  kTextPool,
  kNetPool,
  kNodePool,
  kWirePool,
  // Graphic elements of up to 32, 40, 48, 56 and 64 bytes (larger ones are
  // blocks of their own).
  kElementPool32,
  kElementPool40,
  kElementPool48,
  kElementPool56,
  kElementPool64,
  kSheetPoolKinds,
};

// A zero-filled block of the kind's size (the size given at the first call of
// the kind); none when memory is short.
void* AllocSheetBlock(SheetPoolKind kind, int32_t size);
void FreeSheetBlock(SheetPoolKind kind, void* block);
// A graphic element's block of that size, zero-filled when asked, and its
// free (given the same size).
void* AllocSheetElementBlock(int32_t size, bool clear);
void FreeSheetElementBlock(void* block, int32_t size);
