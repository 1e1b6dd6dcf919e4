/*
 * Allocates four equally sized buffers, one working copy and three saved ones, and moves channel
 * state between them as raw bytes. Callers change the buffer behind gLibraryChannel; saving writes
 * it to the slot picked by gLibraryChannelIndex, and loading reads that slot back. A save must
 * come before the index changes, or the state lands in another channel's slot.
 */
#include "board/shell/designs/LibraryChannels.h"

#include <algorithm>
#include <cstring>

#include "board/database/records/DesignRecords.h"
#include "platform/core/Memory.h"

Handle gLibraryChannel = 0;
int16_t gLibraryChannelIndex = 0;
Handle gLibraryChannelSlots[3] = {0, 0, 0};

void NewLibraryChannelBuffer(Handle* buffer) {
  if (!buffer) return;
  *buffer = NewHandleInZone(gApplicationZone, kLibraryChannelSize, false);
  if (!*buffer) return;
  std::memset(HandleData(*buffer), 0, size_t(GetHandleSize(*buffer)));
  auto* channel = HandleAs<LibraryChannel>(*buffer);
  channel->placementRotation = 1;
  channel->incrementalCentre = kZeroPoint;
}

namespace {

// The channel buffers live as long as the program.
void ReleaseLibraryChannels() {
  for (Handle* buffer :
       {&gLibraryChannel, &gLibraryChannelSlots[0], &gLibraryChannelSlots[1], &gLibraryChannelSlots[2]}) {
    DisposeHandle(*buffer);
    *buffer = 0;
  }
}

}  // namespace

void InitLibraryChannels() {
  // Dropping the old buffers first lets a repeated call start over without leaking them.
  ReleaseLibraryChannels();
  ReleaseAtExit(ReleaseLibraryChannels);
  NewLibraryChannelBuffer(&gLibraryChannel);
  NewLibraryChannelBuffer(&gLibraryChannelSlots[kChannelExternal1]);
  NewLibraryChannelBuffer(&gLibraryChannelSlots[kChannelExternal2]);
  NewLibraryChannelBuffer(&gLibraryChannelSlots[kChannelInternal]);
}

namespace {

Handle CurrentSlot() {
  if (gLibraryChannelIndex < 0 || gLibraryChannelIndex > 2) return 0;
  return gLibraryChannelSlots[gLibraryChannelIndex];
}

// Only bytes are copied, so both buffers then hold the same pointers; freeing what one points to
// leaves the other dangling.
void CopyBuffer(Handle from, Handle to) {
  if (!IsValidHandle(from) || !IsValidHandle(to)) return;
  Size size = std::min(GetHandleSize(from), GetHandleSize(to));
  std::memcpy(HandleData(to), HandleData(from), size_t(size));
}

}  // namespace

void LoadLibraryChannelBuffer() { CopyBuffer(CurrentSlot(), gLibraryChannel); }
void SaveLibraryChannelBuffer() { CopyBuffer(gLibraryChannel, CurrentSlot()); }

LibraryChannel* WorkingLibraryChannel() {
  return IsValidHandle(gLibraryChannel) ? HandleAs<LibraryChannel>(gLibraryChannel) : nullptr;
}
