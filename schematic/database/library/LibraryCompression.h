// Compressing the open symbol library: the blocks that no entry names any
// more (left behind by saving a symbol again, deleting or renaming) are
// dropped. The whole new library (header, directory, the named blocks packed
// from 7714 on, taken from the bytes the library holds, the last block of the
// old file first) goes into a temporary file beside it through the safe
// writer, and only a complete file takes the library's name: a failure or a
// kill at any moment leaves the library as it was or compressed, never in
// between.
//
//   if (CompressLibrary(&gOpenSymbolLibrary) == noErr) BuildLibrarySymbolMenu();
//
// Before a byte is written, every named block's size (from its header) is
// checked against the file and against the next block: a block that runs
// past either stops the compression with the library untouched
// (kErrLibraryDamaged, LibraryDamageReason() says which). A disk without room
// for the new file (and never less than 64 KB) is refused up front.
#pragma once

#include <cstdint>

#include "schematic/database/library/SymbolLibrary.h"

inline constexpr const char kCompressNoRoomMessage[] =
    "Unable to compress library file.  There is not enough free space available on the disk.";
// Never compress with less than this much free, whatever the library's size.
constexpr int64_t kCompressMinimumFreeBytes = 65536;

// Rewrites the open library without free space. Nothing happens when no
// library is open (kErrInvalidParameter). Failures are told (the room
// message, or ReportSchematicError) and come back; the library's header and
// entries change only when the new file took its name. Every entry keeps its
// place in the directory (and so its number in the Libs menu).
OSErr CompressLibrary(SymbolLibrary* library);

// The bytes of the library once compressed: 7714 and every distinct named block.
OSErr CompressedLibrarySize(const SymbolLibrary& library, int64_t* size);

// Called at each step of a compression (tests stop the program there).
enum : int32_t {
  kCompressProbeTemporaryMade = 0,  // the new file exists, empty but for the directory area
  kCompressProbeBlock = 1,          // + i: the i-th block (from 0) was appended
  kCompressProbeCommitted = 1000,   // the new library took the name
};
extern void (*gCompressLibraryProbe)(int32_t step);
