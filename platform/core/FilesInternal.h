// What the platform's file code shares inside platform/core: the table of
// open files behind the reference numbers.
#pragma once

#include "platform/core/Types.h"

// Gives an open descriptor a reference number (the table owns it afterwards;
// on failure it is closed).
OSErr AdoptFileDescriptor(int fd, bool readOnly, int16_t* refNum);
// The descriptor behind a reference number, or -1.
int FileDescriptorOf(int16_t refNum);
// Counts one flush to disk (platform_testing_hooks::DiskFlushCount).
void CountDiskFlush();
// Before each change on disk: the test's probe, when one is set
// (platform_testing_hooks::SetFileChangeProbe).
void NoteFileChange();
// FSWrite in two steps, for a write done on a worker: the checks and the
// test's probes on the caller's thread (the descriptor, or the error FSWrite
// would give before writing), then the bytes written whole (how many were,
// and the error that stopped them).
OSErr ReadyFileWrite(int16_t refNum, int32_t count, int* fd);
OSErr WriteToDescriptor(int fd, const void* buffer, int32_t count, int32_t* written);
