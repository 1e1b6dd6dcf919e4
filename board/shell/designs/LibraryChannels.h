// The library channel buffers: channel 0 (INT) holds the design's own
// footprints, channels 1 (EXT1) and 2 (EXT2) one open footprint library each.
// The working buffer holds the state of the current channel; three saved
// buffers keep each channel's state while another is current. The fields
// after the channel's own words belong to the footprint library code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/Files.h"
#include "platform/core/Types.h"

#pragma pack(push, 2)
struct LibraryChannel {
  uint32_t libraryReference;  // the open library, 0 when closed
  int16_t channelWord;        // read by the design window and footprint replacement
  uint8_t libraryMode;        // File > New, Open, Close, Save As act on the library
  uint8_t reserved7;
  int16_t selectedFootprint;  // in the channel's footprint menu, 0 none
  int16_t selectionWord;      // cleared with the selection
  uint8_t openFlag;           // a library file is open
  uint8_t reserved13;
  uint8_t libraryHeader[22];  // the open library file's header as read
  FSSpec fileSpec;            // the open library file
  int32_t fileReference;      // the open file
  Handle directory[2];        // the channel's footprint directory
  uint8_t directoryFlag;
  uint8_t reserved;
  uint8_t olderLibraryHeader[32];  // a library of the older kind while it is converted
  Handle selectedFootprintBlock;   // the footprint loaded for the selection, 0 none
  int16_t rotationCode;            // 1..6 (others read as 1); 1 when made
  int16_t incrementalAngle;
  Point rotationCentre;          // the zero point when made
  uint8_t loadedFootprint[436];  // the footprint loaded through the channel
};
#pragma pack(pop)
// The buffer's stored size is 1056 bytes with a 526-byte file specification;
// here that field is the platform's FSSpec and the buffer grows by the difference.
constexpr int32_t kLibraryChannelSize = 1056 - 526 + int32_t(sizeof(FSSpec));
static_assert(sizeof(LibraryChannel) == kLibraryChannelSize);
static_assert(offsetof(LibraryChannel, selectedFootprint) == 8);
static_assert(offsetof(LibraryChannel, fileSpec) == 36);

enum : int16_t { kChannelInternal = 0, kChannelExternal1 = 1, kChannelExternal2 = 2 };

// The working buffer, the current channel and the saved buffers of channels 0..2.
extern Handle gLibraryChannel;
extern int16_t gLibraryChannelIndex;
extern Handle gLibraryChannelSlots[3];

// Makes the working buffer and the saved buffers of channels 1, 2 and 0, in
// that order.
void InitLibraryChannels();
// A new buffer in the application zone, cleared over its whole size, with
// rotation code 1 and the zero point as rotation centre. 0 without memory.
void NewLibraryChannelBuffer(Handle* buffer);
// Copies the current channel's saved buffer over the working buffer, and the
// reverse. Other channel numbers (or missing buffers): nothing.
void LoadLibraryChannelBuffer();
void SaveLibraryChannelBuffer();
// The working buffer's record (valid until a block moves), or null.
LibraryChannel* WorkingLibraryChannel();
