// Re-packing and recovering the current channel's library. Saving a footprint
// appends a new block and deleting only drops the directory entry, so a
// library grows with dead blocks: re-packing copies the blocks of the
// directory into a fresh file; recovery ignores the directory and rebuilds
// one from every sound block found in the file (bringing back deleted and
// superseded footprints, and rescuing a library whose directory is damaged).
// The new library goes through the safe writer, so the old file stays whole
// until the new one is complete.
//
//   switch (LibraryMaintenanceDialog()) {       // Utilities > Re-Pack Current Library...
//     case 1: CompressFootprintLibrary(); break;
//     case 2: ... RecoverFootprintLibrary() ...
//   }
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Types.h"

constexpr int32_t kLibraryMaintenanceDialogId = 615;

// A block the recovery walk accepts: where it lies, its size, its byte order
// and whether its texts must be mended before it is kept.
struct RecoveredBlock {
  int32_t offset;
  int32_t size;
  bool bigEndian;
  bool mend = false;
};
// The walk over a library's bytes from offset 21718: a block is taken when
// its tag names its byte order, its header is sound, it lies inside the file
// and it reads as a footprint, if need be once its texts are mended (a text
// naming a style the block lacks, or a string outside its pool); otherwise
// the walk goes on at the next block tag after the place it tried. Every step
// moves forward, so the walk ends.
// At most the last 127 blocks are kept (a directory holds no more).
std::vector<RecoveredBlock> FindRecoverableBlocks(const uint8_t* bytes, int32_t size);

// The two questions before a damaged library is recovered: true after two YES.
bool AskToRecoverDamagedLibrary();

// Dialog 615: 0 cancel, 1 repack, 2 undelete/recover.
int16_t LibraryMaintenanceDialog();
// Utilities command 3705: the dialog and what it chooses.
void RunLibraryMaintenance();

// True when the library was left usable (also when nothing was done), false
// when a failure stopped it. A footprint whose texts name a missing style or
// a string outside its pool is kept with those texts mended (the default
// style; the text dropped) and a log line; one whose block can not be read
// is dropped with a log line.
bool CompressFootprintLibrary();
// True when a library was rebuilt or nothing was done (*rebuilt, when given,
// tells which); false when nothing could be recovered or a failure stopped it.
bool RecoverFootprintLibrary(bool* rebuilt = nullptr);
