// The placement buffer: the one footprint ready to be placed, prepared from
// the selected footprint of an external library channel (or, by the footprint
// generators, from the internal channel's footprint). Placing it on a board is
// the placing code's; this room fills it from a library and empties it.
//
//   PrepareChannelPlacement();          // idle: fills an empty buffer
//   if (!PlacementBufferEmpty()) ... gPlacementBuffer.elements ...
//   FreePlacementBuffer();               // the selection or the rotation changed
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/TextRecord.h"
#include "kit/StringPool.h"
#include "kit/TextStyle.h"
#include "platform/core/Types.h"

struct PlacementBuffer {
  Handle elements;  // 36-byte DesignElements relative to the origin, already turned
  int32_t elementCount;
  TextRecord* textHead;  // relative to the origin; tokens of `pool`
  TextRecord* textTail;
  StringPool pool;
  TextStyleList styles;
  TextStyle* defaultStyle;
  Rect bounds;               // union of the element bounds
  uint8_t elementLayers[4];  // layers the elements use (layer n is bit n - 1)
  uint8_t textLayers[4];     // layers the texts use
  uint8_t objectFlags[2];    // of the footprint's object
  int32_t classId;
  Str255 description;     // "\F." + the footprint's name + three tabs
  int16_t sourceChannel;  // the channel it was prepared from
  // The internal channel's footprint, referred to and not owned: freeing the
  // buffer only forgets it.
  uint8_t internalFootprint;
};
extern PlacementBuffer gPlacementBuffer;

bool PlacementBufferEmpty();
// Disposes what the buffer owns and clears every reference.
void FreePlacementBuffer();

// The external-channel step of the design window's idle preparation: when
// the buffer is empty and the current channel is EXT1 or EXT2 with a selected
// footprint, reads it from the library. A footprint that cannot be read asks
// "Do you wish to purge this damaged library object from the current
// library?": YES deletes it from the directory, NO selects the next one; NO
// on the last footprint leaves nothing selected, so the question is not asked
// again until the person selects a footprint.
void PrepareChannelPlacement(DesignRecord* design);
