#include "schematic/database/library/LibraryCompression.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "kit/ByteOrder.h"
#include "platform/ui/Alerts.h"

void (*gCompressLibraryProbe)(int32_t step) = nullptr;

namespace {

void Probe(int32_t step) {
  if (gCompressLibraryProbe) gCompressLibraryProbe(step);
}

// A block the directory names: where it lies and how long its header says it is.
struct NamedBlock {
  uint32_t offset;
  uint32_t length;
};

// The distinct named blocks in file order, each checked against the file and
// against the block after it. The header of a block is read in the byte
// order of the first entry that names it.
OSErr CheckNamedBlocks(StreamRef stream, const SymbolLibrary& library, std::vector<NamedBlock>* blocks) {
  blocks->clear();
  const int64_t fileLength = GetStreamLength(stream);
  std::map<uint32_t, const StoredLibraryEntry*> byOffset;
  for (const SymbolLibraryEntry& e : library.entries)
    if (e.stored.blockOffset != 0) byOffset.emplace(e.stored.blockOffset, &e.stored);
  for (const auto& [offset, entry] : byOffset) {
    SymbolBlockHeader header{};
    if (offset < uint32_t(kSymbolBlocksOffset) || int64_t(offset) + int64_t(sizeof header) > fileLength) {
      NoteLibraryDamage("an entry's block lies outside the symbol blocks");
      return kErrLibraryDamaged;
    }
    OSErr err = SetStreamPosition(stream, int32_t(offset));
    if (!err) err = ReadStreamExactly(stream, &header, sizeof header);
    if (err) return err;
    if (!(entry->flags & kEntryLittleEndian)) SwapByTemplate(&header, kSymbolHeaderTemplate);
    if (header.blockLength < sizeof header || int64_t(offset) + header.blockLength > fileLength) {
      NoteLibraryDamage("the symbol's block length disagrees with the file");
      return kErrLibraryDamaged;
    }
    blocks->push_back({offset, header.blockLength});
  }
  for (size_t i = 1; i < blocks->size(); ++i)
    if (int64_t((*blocks)[i - 1].offset) + (*blocks)[i - 1].length > (*blocks)[i].offset) {
      NoteLibraryDamage("a symbol's block runs into the next one");
      return kErrLibraryDamaged;
    }
  return noErr;
}

int64_t PackedSize(const std::vector<NamedBlock>& blocks) {
  int64_t size = kSymbolBlocksOffset;
  for (const NamedBlock& b : blocks) size += b.length;
  return size;
}

// Writes the new library: the blocks from the old file's last to its first,
// then the directory with the new offsets, and commits. *entries holds the
// new directory when it succeeded, *writer what was written.
OSErr WriteCompressedLibrary(StreamRef source, const SymbolLibrary& library, const std::vector<NamedBlock>& blocks,
                             std::vector<SymbolLibraryEntry>* entries, LibraryWriter& writer) {
  writer.keepCopy = !library.bytes.empty();
  OSErr err = BeginLibraryWrite(kSymbolLibraryLayout, &library.spec, library.header, nullptr, 0, &writer);
  if (err) return err;
  Probe(kCompressProbeTemporaryMade);
  std::map<uint32_t, uint32_t> moved;  // old offset -> new offset
  std::vector<uint8_t> buffer;
  int32_t step = 0;
  for (auto b = blocks.rbegin(); !err && b != blocks.rend(); ++b, ++step) {
    SpinBusyCursor();
    buffer.resize(b->length);
    err = SetStreamPosition(source, int32_t(b->offset));
    if (!err) err = ReadStreamExactly(source, buffer.data(), int32_t(b->length));
    int32_t at = 0;
    if (!err) err = AppendLibraryBlock(&writer, buffer.data(), int32_t(b->length), &at);
    if (!err) {
      moved[b->offset] = uint32_t(at);
      Probe(kCompressProbeBlock + step);
    }
  }
  if (err) {
    AbandonLibraryWrite(&writer);
    return err;
  }
  *entries = library.entries;
  std::vector<StoredLibraryEntry> stored;
  for (size_t i = 0; i < entries->size(); ++i) {
    SymbolLibraryEntry& e = (*entries)[i];
    if (e.stored.blockOffset != 0) e.stored.blockOffset = moved.at(e.stored.blockOffset);
    e.ordinal = uint16_t(i + 1);
    stored.push_back(e.stored);
  }
  err = FinishLibraryWrite(&writer, stored.data(), int32_t(stored.size()));
  if (err) return err;
  Probe(kCompressProbeCommitted);
  return noErr;
}

}  // namespace

OSErr CompressedLibrarySize(const SymbolLibrary& library, int64_t* size) {
  if (!library.open) return kErrInvalidParameter;
  StreamRef stream = nullptr;
  OSErr err = OpenLibraryBytes(library, &stream);
  if (err) return err;
  std::vector<NamedBlock> blocks;
  err = CheckNamedBlocks(stream, library, &blocks);
  CloseLibraryBytes(stream);
  if (!err) *size = PackedSize(blocks);
  return err;
}

OSErr CompressLibrary(SymbolLibrary* library) {
  if (!library->open) return kErrInvalidParameter;
  if (OSErr asked = MayRewriteLibrary(*library)) return asked;
  StreamRef stream = nullptr;
  OSErr err = OpenLibraryBytes(*library, &stream);
  if (err) {
    ReportSchematicFileError(err, library->spec, "compressed");
    return err;
  }
  std::vector<NamedBlock> blocks;
  err = CheckNamedBlocks(stream, *library, &blocks);
  // The old file stays whole beside the new one until the rename: room for
  // all of the new file is needed before anything is written.
  if (!err &&
      FreeBytesOfVolume(library->spec.folder) < std::max<int64_t>(kCompressMinimumFreeBytes, PackedSize(blocks))) {
    CloseLibraryBytes(stream);
    ShowInfoMessage(kCompressNoRoomMessage);
    return kErrDiskFull;
  }
  std::vector<SymbolLibraryEntry> entries;
  LibraryWriter writer;
  if (!err) err = WriteCompressedLibrary(stream, *library, blocks, &entries, writer);
  CloseLibraryBytes(stream);
  if (err) {
    ReportSchematicFileError(err, library->spec, "compressed");
    return err;
  }
  TakeLibraryWrite(library, &writer);
  library->entries = std::move(entries);
  return noErr;
}
