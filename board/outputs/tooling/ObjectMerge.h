// Object merge and layer edits: joining one object's elements and texts into
// another, moving elements, traces and texts between layers, and putting
// stray element reference points back inside their bounds.
//
//   int32_t n = HandleAs<DesignObject>(target)->elementCount;
//   if (MergeObjects(target, other)) RetargetPinTies(other, target, n);
//   MoveElementsToLayer(kDesignWindowKind, 5, 3, kMoveAllFootprints, kMoveNoTraces, kMoveNoText);
#pragma once

#include <cstdint>

#include "platform/core/Memory.h"

constexpr int32_t kMergeElementLimit = 9500;
constexpr int32_t kMergePinNumbers = 9000;

inline constexpr const char kMergeMemoryMessage[] = "Can not complete the merge. Not enough memory available.";
inline constexpr const char kMergeCountMessage[] =
    "Can not complete the merge. The resultant object exceeds max elements count.";

// The choices of the "Move Elements to Layer" dialog.
enum : int16_t {
  kMoveNoFootprints = 0,
  kMoveAllFootprints = 1,
  kMoveSelectedFootprints = 2,
};
enum : int16_t {
  kMoveNoTraces = 0,
  kMoveAllTraces = 1,
  kMoveSelectedTrace = 2,
  kMoveSelectedSegment = 3,
  kMoveEntireNet = 4,
};
enum : int16_t {
  kMoveNoText = 0,
  kMoveSelectedText = 1,
  kMoveAllText = 2,
};

// Appends the source's elements to the target, moving the source's texts to
// the target with pin numbers kept unique (0..8999); the elements with flag
// bit 15 are put first. True when merged; on a refusal (no elements, too
// many, no memory) the message is shown and both objects are as they were.
bool MergeObjects(Handle target, Handle source);
// The pin ties of every net that name the old object name the new one, their
// element index moved on by offset.
void RetargetPinTies(Handle oldObject, Handle newObject, int32_t offset);
// Moves the chosen devices' elements, traces and texts of the current design
// from layer `from` to layer `to`. With the footprint editor (kind 265) its
// footprint's elements move (kMoveSelectedFootprints: only the selected
// ones) and its texts; it has no traces. True when the window's document
// changed.
bool MoveElementsToLayer(int16_t windowKind, int16_t to, int16_t from, int16_t deviceMode, int16_t netMode,
                         int16_t textMode);
// Every layered element whose point lies outside its bounds gets the centre
// of its bounds as its point; one beep per object repaired.
void RepairElementPoints();
