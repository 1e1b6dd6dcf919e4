// The memory cushion: a reserve block held from start-up so that running out
// of memory still leaves room to save work and say so. When the system has no
// room for an allocation (Memory.h), the cushion is given back and the
// allocation tried again; from then on CheckLowMemory is true until the
// cushion is restored. The tests' failing allocations (Testing.h) fail as
// they say and leave the cushion alone.
//
//   if (!InstallMemoryCushion(kMemoryCushionSize)) ... no room to run
//   RestoreMemoryCushion();            // before work that may need much memory
//   if (CheckLowMemory()) ... warn
#pragma once

#include "platform/core/Types.h"

constexpr Size kMemoryCushionSize = 64 * 1024;
// Takes the cushion (nothing when one is held); false when it cannot be had.
bool InstallMemoryCushion(Size size);
// Takes it again after it was spent and clears the low-memory state; false
// when there is no room for it (the state stays low).
bool RestoreMemoryCushion();
bool CheckLowMemory();
bool HoldsMemoryCushion();

namespace platform_testing_hooks {
// The system has no room for any allocation (true) until something is given
// back: the cushion's release makes room again. Programs never call this.
void SetSystemMemoryShort(bool shortOfMemory);
}  // namespace platform_testing_hooks
