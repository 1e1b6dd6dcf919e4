/*
 * Keeps a table of dialog slots, each holding an alias handle, and converts it to and from one
 * block of bytes. The block carries only the aliases, so filter indexes do not survive the trip.
 * Unflattening clears the table first, so its slots must already be initialised.
 */
#include "suite/settings/DialogLocations.h"

#include "kit/DataStream.h"
#include "kit/FailureFrames.h"
#include "platform/core/Memory.h"
#include "platform/ui/Folders.h"

namespace {

void Check(OSErr err) {
  if (err) RaiseFailure(err);
}

}  // namespace

void ClearDialogLocations(DialogLocation* slots, int16_t count) {
  for (int16_t i = 0; i < count; ++i) {
    if (slots[i].alias) DisposeHandle(slots[i].alias);
    slots[i] = DialogLocation{0, 0};
  }
}

void RememberLocation(DialogLocation* slot, const FSSpec* spec, int16_t filterIndex) {
  if (!slot || !spec) return;
  if (filterIndex > 0) slot->filterIndex = filterIndex;
  // An existing alias is updated through the handle the slot already holds; a new one is stored
  // only when it could be made.
  if (slot->alias && IsValidHandle(slot->alias)) {
    UpdateAlias(spec, slot->alias, nullptr);
  } else {
    Handle alias = 0;
    if (NewAlias(spec, &alias) == noErr) slot->alias = alias;
  }
}

void RecallLocation(const DialogLocation* slot, FSSpec* spec, int16_t* filterIndex) {
  *spec = FSSpec{};
  int16_t filter = 1;
  if (slot && slot->alias) {
    if (ResolveAlias(slot->alias, spec, nullptr) != noErr) *spec = FSSpec{};
    filter = slot->filterIndex;
  }
  if (filterIndex) *filterIndex = filter;
}

Handle FlattenDialogLocations(const DialogLocation* slots, int16_t count) {
  Handle block = NewHandleInZone(gApplicationZone, 0, false);
  if (!block) return 0;
  StreamRef stream = nullptr;
  int32_t code = ArmFailureFrame([&] {
    Check(OpenStream(kStreamBlock, int32_t(block), &stream));
    Check(WriteStreamWord(stream, count));
    for (int16_t i = 0; i < count; ++i) Check(WriteHandleBlock(stream, slots[i].alias));
  });
  // The stream is declared outside the frame so that it is closed here even when a write raised a
  // failure.
  if (stream) CloseStream(stream);
  if (code) {
    DisposeHandle(block);
    return 0;
  }
  return block;
}

void UnflattenDialogLocations(DialogLocation* slots, int16_t count, Handle block) {
  ClearDialogLocations(slots, count);
  StreamRef stream = nullptr;
  if (!block || OpenStream(kStreamBlock, int32_t(block), &stream) != noErr) return;
  int16_t stored = 0;
  if (ReadStreamWord(stream, &stored) == noErr) {
    // Extra stored slots are ignored: 8 stored with a count of 5 reads the first 5.
    if (stored > count) stored = count;
    for (int16_t slot = 0; slot < stored; ++slot) {
      Handle alias = 0;
      // The blocks follow one another without slot numbers, so reading stops at the first that
      // fails.
      if (ReadHandleBlock(stream, gApplicationZone, &alias) != noErr) break;
      slots[slot].alias = alias;
    }
  }
  CloseStream(stream);
}
