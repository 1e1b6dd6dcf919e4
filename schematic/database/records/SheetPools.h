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
  kSheetPoolKinds,
};

// A zero-filled block of the kind's size (the size given at the first call of
// the kind); none when memory is short.
void* AllocSheetBlock(SheetPoolKind kind, int32_t size);
void FreeSheetBlock(SheetPoolKind kind, void* block);
