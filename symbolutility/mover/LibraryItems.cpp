/*
 * Copies, removes and reorders the entries of symbol libraries and rewrites their files to match.
 * Copying and saving a sorted library take the same path: blocks are read from the old file,
 * appended to a LibraryWriter, and their new offsets put into a working copy of the entries, which
 * CommitRewrite writes as the directory. The library's own entries are replaced only once that
 * write has succeeded. Sorting and moving change just the entries in memory, and the file follows
 * when SaveSortedLibrary runs.
 */
#include "symbolutility/mover/LibraryItems.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "kit/ByteOrder.h"
#include "kit/text/NaturalOrder.h"
#include "platform/ui/Alerts.h"
#include "schematic/database/library/LibraryCompression.h"
#include "schematic/database/records/SheetRecords.h"
#include "suite/library/LibraryFile.h"

namespace {

void Renumber(std::vector<SymbolLibraryEntry>* entries) {
  // Ordinals count from 1 while rows count from 0, so the entry at row 0 has ordinal 1.
  for (size_t i = 0; i < entries->size(); ++i) (*entries)[i].ordinal = uint16_t(i + 1);
}

std::string EntryName(const SymbolLibraryEntry& e) {
  return std::string(reinterpret_cast<const char*>(e.stored.name + 1),
                     std::min<size_t>(e.stored.name[0], kMaxSymbolNameLength));
}

// The stored item of the entry, whole: its length read from its header and
// checked against the file before a byte more is taken.
OSErr ReadStoredItem(StreamRef stream, const StoredLibraryEntry& entry, std::vector<uint8_t>* bytes) {
  bytes->clear();
  const int64_t fileLength = GetStreamLength(stream);
  SymbolBlockHeader header{};
  // An offset in front of the block area, or one whose header would run past the end of the file,
  // is refused before any read. The sum is made in 64 bits so that a large offset cannot wrap
  // round and pass.
  if (entry.blockOffset < uint32_t(kSymbolBlocksOffset) ||
      int64_t(entry.blockOffset) + int64_t(sizeof header) > fileLength)
    return kErrLibraryDamaged;
  OSErr err = SetStreamPosition(stream, int32_t(entry.blockOffset));
  if (!err) err = ReadStreamExactly(stream, &header, sizeof header);
  if (err) return err;
  uint32_t length = header.blockLength;
  // Only this copy of the length is swapped. The header itself goes into the result in the byte
  // order it was stored in.
  if (!(entry.flags & kEntryLittleEndian)) SwapLong(&length);
  // The lower bound also keeps the subtraction in the last read from going below zero.
  if (length < sizeof header || int64_t(entry.blockOffset) + length > fileLength) return kErrLibraryDamaged;
  bytes->resize(length);
  std::memcpy(bytes->data(), &header, sizeof header);
  return ReadStreamExactly(stream, bytes->data() + sizeof header, int32_t(length - sizeof header));
}

// Writes the entries, renumbered, as the new file's directory and commits it;
// only then does the library's state take them. A failure is told.
OSErr CommitRewrite(LibraryWriter* writer, std::vector<SymbolLibraryEntry> entries, SymbolLibrary* library) {
  Renumber(&entries);
  std::vector<StoredLibraryEntry> stored;
  for (const SymbolLibraryEntry& e : entries) stored.push_back(e.stored);
  OSErr err = FinishLibraryWrite(writer, stored.data(), int32_t(stored.size()));
  if (err) {
    ReportSchematicFileError(err, library->spec, "written");
    return err;
  }
  TakeLibraryWrite(library, writer);
  library->entries = std::move(entries);
  return noErr;
}

}  // namespace

OSErr CopyLibraryItems(const SymbolLibrary& source, const std::vector<int16_t>& rows, SymbolLibrary* destination,
                       int32_t* copied) {
  if (copied) *copied = 0;
  if (!source.open || !destination->open) return kErrInvalidParameter;
  if (OSErr asked = MayRewriteLibrary(*destination)) return asked;
  StreamRef from = nullptr;
  OSErr err = OpenLibraryBytes(source, &from);  // the items as the source library holds them
  LibraryWriter writer;
  bool begun = false;
  bool writing = false;  // a failure from here on is the destination's
  // New entries gather in this copy, so a failure part way leaves the destination's entries as
  // they were.
  std::vector<SymbolLibraryEntry> entries = destination->entries;
  int32_t count = 0;
  for (size_t i = 0; !err && i < rows.size(); ++i) {
    const int16_t row = rows[i];
    if (row < 0 || size_t(row) >= source.entries.size()) continue;
    // The count includes the rows added so far: with one place left and three good rows, the first
    // is copied and the other two each show the message.
    if (entries.size() >= size_t(kMaxLibrarySymbols)) {
      ShowInfoMessage(kLibraryAtCapacityMessage);
      continue;
    }
    if (FreeBytesOfVolume(destination->spec.folder) <= kCopyReserveBytes) {
      ShowInfoMessage(kNoDiskSpaceForCopyMessage);
      continue;
    }
    SymbolLibraryEntry entry = source.entries[size_t(row)];
    // An offset of 0 marks an entry without a block. There is nothing to read or append for it, so
    // only its directory entry is copied.
    if (entry.stored.blockOffset != 0) {
      std::vector<uint8_t> item;
      OSErr itemErr = ReadStoredItem(from, entry.stored, &item);
      if (itemErr) {
        ReportSchematicFileError(itemErr, source.spec, "read");  // this item is not copied; the others are tried
        continue;
      }
      if (!begun) {
        // Set before the call so that a failure to begin is already reported against the
        // destination. The rewrite begins at the first block to append, so a run that copies
        // nothing begins none.
        writing = true;
        err = BeginLibraryRewrite(*destination, true, &writer);
        if (err) break;
        begun = true;
      }
      int32_t offset = 0;
      err = AppendLibraryBlock(&writer, item.data(), int32_t(item.size()), &offset);
      if (err) break;
      entry.stored.blockOffset = uint32_t(offset);
    }
    entries.push_back(entry);
    ++count;
  }
  CloseLibraryBytes(from);
  // Reached when the copied entries all lacked blocks: the directory still has to be written, so
  // the rewrite begins here.
  if (!err && count > 0 && !begun) {
    writing = true;
    err = BeginLibraryRewrite(*destination, true, &writer);
    begun = !err;
  }
  if (err) {
    if (begun) AbandonLibraryWrite(&writer);
    ReportSchematicFileError(err, writing ? destination->spec : source.spec, writing ? "written" : "read");
    return err;
  }
  // No rewrite is pending here, since one that began has either failed above or appended an item
  // and raised the count.
  if (count == 0) return noErr;
  err = CommitRewrite(&writer, std::move(entries), destination);
  if (!err && copied) *copied = count;
  return err;
}

OSErr RemoveLibraryItems(SymbolLibrary* library, const std::vector<int16_t>& rows) {
  if (!library->open) return kErrInvalidParameter;
  std::vector<SymbolLibraryEntry> kept;
  for (size_t i = 0; i < library->entries.size(); ++i)
    if (std::find(rows.begin(), rows.end(), int16_t(i)) == rows.end()) kept.push_back(library->entries[i]);
  // Rows that match no entry remove nothing, and then the file is not touched.
  if (kept.size() == library->entries.size()) return noErr;
  OSErr err = WriteLibraryDirectory(library, kept);
  if (err) {
    ReportSchematicFileError(err, library->spec, "written");
    return err;
  }
  return CompressLibrary(library);  // tells its own failures
}

void SortLibraryEntries(std::vector<SymbolLibraryEntry>* entries, LibrarySortKey key) {
  std::stable_sort(entries->begin(), entries->end(), [key](const SymbolLibraryEntry& a, const SymbolLibraryEntry& b) {
    // Compared as signed numbers, as the dialog shows them: 0xFFFFFFFF is -1 and comes before 0.
    if (key == kSortByClassId) return int32_t(a.stored.classId) < int32_t(b.stored.classId);
    return CompareNamesNatural(EntryName(a), EntryName(b)) < 0;
  });
  Renumber(entries);
}

void MoveLibraryEntry(std::vector<SymbolLibraryEntry>* entries, int32_t from, int32_t to) {
  const int32_t n = int32_t(entries->size());
  if (from < 0 || from >= n) return;
  to = std::clamp(to, 0, n - 1);
  SymbolLibraryEntry moved = (*entries)[size_t(from)];
  entries->erase(entries->begin() + from);
  // The target is the row after the move, so it needs no correction for the erased entry: moving
  // row 0 to 2 in A B C D leaves B C D, then gives B C A D. The largest target, n - 1, is the end
  // of the shortened vector.
  entries->insert(entries->begin() + to, moved);
  Renumber(entries);
}

OSErr SaveSortedLibrary(SymbolLibrary* library) {
  if (!library->open) return kErrInvalidParameter;
  if (OSErr asked = MayRewriteLibrary(*library)) return asked;
  StreamRef from = nullptr;
  OSErr err = OpenLibraryBytes(*library, &from);
  if (err) {
    ReportSchematicFileError(err, library->spec, "read");
    return err;
  }
  LibraryWriter writer;
  err = BeginLibraryRewrite(*library, false, &writer);
  std::vector<SymbolLibraryEntry> entries = library->entries;
  // An item two entries share is written once for each class ID they give it.
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> written;
  for (size_t i = 0; !err && i < entries.size(); ++i) {
    StoredLibraryEntry& e = entries[i].stored;
    if (e.blockOffset == 0) continue;
    // The key must be taken while the entry still has its old offset. Two entries at offset 4096
    // with class 5 share one new block; with classes 5 and 6 they get a block each.
    auto key = std::make_pair(e.blockOffset, e.classId);
    if (auto it = written.find(key); it != written.end()) {
      e.blockOffset = it->second;
      continue;
    }
    std::vector<uint8_t> item;
    err = ReadStoredItem(from, e, &item);
    if (err) break;
    uint32_t classId = e.classId;
    // The swap is made on a copy, so the directory entry keeps its value: 0x00000102 goes into
    // such an item as the bytes 00 00 01 02.
    if (!(e.flags & kEntryLittleEndian)) SwapLong(&classId);  // the item keeps its own byte order
    std::memcpy(item.data() + offsetof(SymbolBlockHeader, classId), &classId, 4);
    int32_t offset = 0;
    err = AppendLibraryBlock(&writer, item.data(), int32_t(item.size()), &offset);
    if (!err) written[key] = e.blockOffset = uint32_t(offset);
  }
  CloseLibraryBytes(from);
  if (err) {
    AbandonLibraryWrite(&writer);
    ReportSchematicFileError(err, library->spec, "written");
    return err;
  }
  return CommitRewrite(&writer, std::move(entries), library);
}
