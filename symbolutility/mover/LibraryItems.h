// What the Device Mover and the Device Sorter do to the items of symbol
// libraries, without their windows: copy items from one library to another,
// remove items (the library then compressed), reorder the directory, and
// save a reordered library with the class IDs edited in its entries.
//
// No library is written in place: each operation builds the library's whole
// new file (the blocks kept, the copied ones appended, the directory written)
// through the safe writer, so a failure at any write leaves the file and the
// library's state as they were.
//
//   std::vector<int16_t> rows = {0, 2};                    // selected rows, increasing
//   CopyLibraryItems(&leftPane, rows, &rightPane);          // messages shown here
//   SortLibraryEntries(&library.entries, kSortByName);
//   SaveSortedLibrary(&library);
#pragma once

#include <cstdint>
#include <vector>

#include "schematic/database/library/SymbolLibrary.h"

inline constexpr const char kLibraryAtCapacityMessage[] =
    "One or more items could not be copied because the library has reached its maximum capacity.";
inline constexpr const char kNoDiskSpaceForCopyMessage[] =
    "One or more items could not be copied because of insufficient disk space.";
// The destination's volume must have more than this many bytes free.
constexpr int64_t kCopyReserveBytes = 16383;

// Copies the items of the source's rows (from 0, directory order) to the end
// of the destination: each item's stored length is read from its header and
// checked against the source file; an item refused for capacity or disk
// space shows its message and the others are still tried. The destination's
// new file is committed once, with its entries renumbered; the destination's
// state follows only then. *copied (optional) counts the items copied. A
// failure is reported (ReportSchematicError) and comes back.
OSErr CopyLibraryItems(const SymbolLibrary& source, const std::vector<int16_t>& rows, SymbolLibrary* destination,
                       int32_t* copied = nullptr);

// Takes the rows' entries out of the library, writes its directory and
// compresses it (the removed items' bytes go).
OSErr RemoveLibraryItems(SymbolLibrary* library, const std::vector<int16_t>& rows);

enum LibrarySortKey : int16_t {
  kSortByName = 1101,
  kSortByClassId = 1102,
};
// Sorts the entries by the key (names in their natural order, class IDs as
// signed numbers; equal keys keep their order) and numbers them from 1.
void SortLibraryEntries(std::vector<SymbolLibraryEntry>* entries, LibrarySortKey key);
// Moves the entry of row `from` so that it becomes the entry at row `to` (both
// from 0) and renumbers them.
void MoveLibraryEntry(std::vector<SymbolLibraryEntry>* entries, int32_t from, int32_t to);

// Saves the library in the order of its entries: every item's stored header
// takes its entry's class ID (in the item's own byte order), the header and
// directory follow the entries; one new file through the safe writer.
OSErr SaveSortedLibrary(SymbolLibrary* library);
