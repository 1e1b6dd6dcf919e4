// Settings that tests fix: the tick count, the free bytes of a volume, a
// failing allocation, a failing write and the flushes to disk. Programs never
// call these; platform/testing wraps them.
#pragma once

#include <cstdint>

namespace platform_testing_hooks {

// The allocation that fails: after `after` more successful allocations the
// next one fails (once, or always when `sticky`). A negative value disarms.
void SetFailingAllocation(int32_t after, bool sticky);
// True (and counts) when the next allocation is to fail.
bool AllocationShouldFail();

// Fixes TickCount() at a value; disarmed with fixed = false.
void SetFixedTickCount(bool fixed, uint32_t ticks);

// Fixes the free bytes that every volume reports; a negative value disarms.
void SetFixedFreeBytes(int64_t bytes);

// The file write that fails as a full disk would: after `after` more
// successful FSWrite calls the next one writes nothing and answers
// kErrDiskFull (once, or always when `sticky`). A negative value disarms.
void SetFailingWrite(int32_t after, bool sticky);

// Leaves out the safe writer's flushes to disk (the benchmarks measure a
// save with and without them); on again with true.
void SetDiskFlushes(bool on);
// The flushes to disk (fsync calls) the file layer made so far: a test or a
// benchmark takes the difference over a job.
int64_t DiskFlushCount();
// The safe writer's flush of a file that fails as a disk error would
// (kErrDeviceIO): the one after `after` more successful ones, once. A
// negative value disarms.
void SetFailingFileFlush(int32_t after);

// Called just before each change the file layer makes on disk: a file made,
// written, cut to a length, given a time or its permissions, flushed,
// renamed or removed. Null (the default): nothing is called. A test counts
// the changes of an operation, or stops the program before one of them to
// see what a kill there leaves.
void SetFileChangeProbe(void (*probe)());

}  // namespace platform_testing_hooks
