// The library channel buffers: channel 0 (INT) holds the design's own
// footprints, channels 1 (EXT1) and 2 (EXT2) one open footprint library each.
// The working buffer holds the state of the current channel; three saved
// buffers keep each channel's state while another is current. A copy of a
// buffer is a shallow copy: the working buffer and the slot of the current
// channel share one file, one directory list and one loaded footprint.
//
//   SaveLibraryChannelBuffer();          // before another channel is made current
//   gLibraryChannelIndex = kChannelExternal2;
//   LoadLibraryChannelBuffer();
//   LibraryChannel* channel = WorkingLibraryChannel();
//
// What the fields mean to the library files, and every operation on them,
// belongs to the footprint library code (board/footprints/library).
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/core/Files.h"
#include "platform/core/Types.h"
#include "suite/library/LibraryFile.h"

// The channel keeps a copy of the open library's header (PlbHeader,
// suite/library/LibraryFile.h).

struct PlbEntry;      // a directory entry of the open library
struct LoadedSymbol;  // a footprint as read from the library

struct LibraryChannel {
  uint32_t channelIdentity;      // when an older library was opened for conversion; 0 else
  uint8_t editingLibrary;        // File > New, Open, Close, Save As act on the library
  int16_t selectedOrdinal;       // of the selected footprint, 1-based; 0 none
  unsigned char searchName[20];  // the last name given to Find (at most 19 characters)
  PlbHeader header;              // of the open library
  FSSpec fileSpec;               // the open library file; all zero when none
  int16_t fileRef;               // the open file; 0: no library on this channel
  PlbEntry* directoryHead;       // the directory in file order
  PlbEntry* directoryTail;
  Str255 libraryName;          // the file's name less ".PLB": the footprint menu's title
  uint8_t oldHeaderWords[48];  // bytes 12..59 of an older library's header, while converted
  int16_t oldLayerTable[32];   // an older library's layer table, while converted
  PlbEntry* selectedEntry;     // none when nothing is selected
  int16_t placementRotation;   // 1..6 applied to the footprint when loaded; 1 as stored
  int16_t incrementalAngle;    // the last incremental rotation's angle
  Point incrementalCentre;     // and its centre
  LoadedSymbol* loadedSymbol;  // the selected footprint, reduced for the preview; none
  FileIdentity fileIdentity;   // the file as opened or last written: a write asks when it changed
};
static_assert(std::is_trivially_copyable_v<LibraryChannel>);
constexpr int32_t kLibraryChannelSize = int32_t(sizeof(LibraryChannel));

enum : int16_t { kChannelInternal = 0, kChannelExternal1 = 1, kChannelExternal2 = 2 };

// The working buffer, the current channel and the saved buffers of channels 0..2.
extern Handle gLibraryChannel;
extern int16_t gLibraryChannelIndex;
extern Handle gLibraryChannelSlots[3];

// Makes the working buffer and the saved buffers of channels 1, 2 and 0, in
// that order.
void InitLibraryChannels();
// A new buffer in the application zone, cleared over its whole size, with
// rotation 1 and the zero point as rotation centre. 0 without memory.
void NewLibraryChannelBuffer(Handle* buffer);
// Copies the current channel's saved buffer over the working buffer, and the
// reverse. Other channel numbers (or missing buffers): nothing.
void LoadLibraryChannelBuffer();
void SaveLibraryChannelBuffer();
// The working buffer's record (valid until a block moves), or null.
LibraryChannel* WorkingLibraryChannel();
// The channel has an open library file.
inline bool ChannelHasLibrary(const LibraryChannel* channel) { return channel && channel->fileRef != 0; }
