/*
 * Reads library headers in either byte order and writes library files through a safe write. A
 * write runs in order: BeginLibraryWrite fills the space before the first block,
 * AppendLibraryBlock adds blocks at writer->end, and FinishLibraryWrite goes back to write the
 * header and directory, then commits. The bytes pass through WriteAt, which can mirror them in
 * writer->copy. Begin and Finish abandon an open write themselves when a step before the commit
 * fails; after a failed append that is left to the caller.
 */
#include "suite/library/LibraryFile.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <new>

#include "kit/ByteOrder.h"

namespace {

// Seconds from 1 January 1904 to 1 January 1970.
constexpr int64_t kSeconds1904To1970 = 2082844800;

// Writes at an absolute offset and, when keepCopy is set, mirrors the bytes at the same offset in
// copy once the file write has succeeded. A short write without an error code counts as
// kErrWriteFault.
OSErr WriteAt(LibraryWriter* writer, int32_t offset, const void* bytes, int32_t size) {
  const int16_t refNum = writer->write.refNum;
  OSErr err = SetFPos(refNum, fsFromStart, offset);
  if (err) return err;
  int32_t count = size;
  err = FSWrite(refNum, &count, bytes);
  if (!err && count != size) err = kErrWriteFault;
  if (err || !writer->keepCopy || size <= 0) return err;
  try {
    // Grows only: the header and directory, written last at low offsets, must not cut off blocks
    // already copied.
    if (writer->copy.size() < size_t(offset) + size_t(size)) writer->copy.resize(size_t(offset) + size_t(size));
  } catch (const std::bad_alloc&) {
    return kErrNoMemory;
  }
  std::memcpy(writer->copy.data() + offset, bytes, size_t(size));
  return noErr;
}

}  // namespace

uint32_t LibraryTimeNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_gmtoff makes this local time: Unix time 0, one hour east of UTC, gives 2082844800 + 3600 =
  // 2082848400.
  return uint32_t(int64_t(now) + local.tm_gmtoff + kSeconds1904To1970);
}

OSErr ReadWholeLibraryFile(int16_t fileRef, int64_t limit, std::vector<uint8_t>* bytes) {
  int32_t length = 0;
  OSErr err = GetEOF(fileRef, &length);
  if (!err && length > limit) err = kErrInvalidParameter;
  if (!err) err = SetFPos(fileRef, fsFromStart, 0);
  if (err) return err;
  bytes->resize(size_t(length));
  int32_t count = length;
  err = length ? FSRead(fileRef, &count, bytes->data()) : noErr;
  if (!err && count != length) err = kErrEndOfFile;
  return err;
}

// ---- Header ----------------------------------------------------------------------------------

OSErr ReadPlbHeader(StreamRef stream, PlbHeader* header, bool* bigEndian) {
  std::memset(header, 0, sizeof *header);
  *bigEndian = false;
  // These are bytes 2 to 5, the header's length. A length from 1 to 65535 starts with two zero
  // bytes only in big-endian order: 256 is 00 00 01 00 there, but 00 01 00 00 in little-endian.
  uint8_t probe[4];
  OSErr err = SetStreamPosition(stream, 2);
  if (!err) err = ReadStreamExactly(stream, probe, 4);
  if (err) return err;
  *bigEndian = probe[0] == 0 && probe[1] == 0;
  uint32_t length = 0;
  std::memcpy(&length, probe, 4);
  if (*bigEndian) SwapLong(&length);
  // Capped so that a larger stored length cannot overrun header; a shorter one leaves the rest
  // zero from the memset.
  int32_t take = int32_t(std::min<uint32_t>(length, kPlbHeaderLength));
  err = SetStreamPosition(stream, 0);
  if (!err) err = ReadStreamExactly(stream, header, take);
  if (err) return err;
  if (*bigEndian) SwapByTemplate(header, kPlbHeaderTemplate);
  return noErr;
}

OSErr ProbeLibraryFile(StreamRef stream, uint32_t typeTag, bool* recognised, PlbHeader* header) {
  *recognised = false;
  PlbHeader read{};
  if (header) *header = read;
  // Too short is not an error: recognised stays false and header zeroed, while a failed read
  // returns its code.
  if (GetStreamLength(stream) <= int32_t(kPlbHeaderLength)) return noErr;
  bool bigEndian = false;
  OSErr err = ReadPlbHeader(stream, &read, &bigEndian);
  if (err) return err;
  *recognised = read.typeTag == typeTag;
  if (header) *header = read;
  return noErr;
}

// ---- Writing -------------------------------------------------------------------------------

OSErr BeginLibraryWrite(const LibraryLayout& layout, const FSSpec* target, const PlbHeader& header, StreamRef source,
                        int32_t keep, LibraryWriter* writer) {
  writer->layout = layout;
  writer->header = header;
  writer->end = 0;
  writer->copy.clear();
  OSErr err = BeginSafeWrite(target, &writer->write);
  if (err) return err;
  std::vector<char> buffer(65536);
  int32_t copied = 0;
  if (source) {
    int32_t available = std::min(keep, GetStreamLength(source));
    err = SetStreamPosition(source, 0);
    while (!err && copied < available) {
      int32_t count = std::min<int32_t>(int32_t(buffer.size()), available - copied);
      err = ReadStreamExactly(source, buffer.data(), count);
      if (!err) err = WriteAt(writer, copied, buffer.data(), count);
      copied += count;
    }
  }
  // With keep 1000, a source of 600 bytes and a first block at 800, 600 bytes are copied, zeros
  // fill 600 to 999 and end becomes 1000.
  int32_t start = std::max(source ? keep : 0, layout.FirstBlockOffset());
  std::fill(buffer.begin(), buffer.end(), 0);
  while (!err && copied < start) {
    int32_t count = std::min<int32_t>(int32_t(buffer.size()), start - copied);
    err = WriteAt(writer, copied, buffer.data(), count);
    copied += count;
  }
  if (err) {
    AbandonSafeWrite(&writer->write);
    return err;
  }
  writer->end = start;
  return noErr;
}

OSErr AppendLibraryBlock(LibraryWriter* writer, const void* bytes, int32_t size, int32_t* offset) {
  // The sum is taken in 64 bits: an end of 0x7FFFFFF0 takes 15 more bytes, but 16 are refused.
  if (size < 0 || int64_t(writer->end) + size > 0x7FFFFFFF) return kErrInvalidParameter;
  OSErr err = WriteAt(writer, writer->end, bytes, size);
  if (err) return err;
  if (offset) *offset = writer->end;
  writer->end += size;
  return noErr;
}

OSErr FinishLibraryWrite(LibraryWriter* writer, const void* entries, int32_t count) {
  const LibraryLayout& layout = writer->layout;
  if (count < 0 || count > layout.maxEntries) {
    AbandonSafeWrite(&writer->write);
    return kErrInvalidParameter;
  }
  // Changes the writer's own header, so CreateEmptyLibraryFile can hand it back as written; fields
  // not set here keep what BeginLibraryWrite was given.
  PlbHeader& h = writer->header;
  h.version = layout.version;
  h.headerLength = kPlbHeaderLength;
  h.marker = kPlbMarker;
  h.typeTag = layout.typeTag;
  h.endOffset = uint32_t(writer->end);
  h.symbolCount = uint16_t(count);
  OSErr err = WriteAt(writer, 0, &h, sizeof h);
  if (!err && count > 0) err = WriteAt(writer, layout.directoryOffset, entries, count * layout.entrySize);
  if (err) {
    AbandonSafeWrite(&writer->write);
    return err;
  }
  return CommitSafeWrite(&writer->write);
}

void AbandonLibraryWrite(LibraryWriter* writer) { AbandonSafeWrite(&writer->write); }

OSErr CreateEmptyLibraryFile(const LibraryLayout& layout, const FSSpec* spec, int16_t* fileRef, PlbHeader* header) {
  if (fileRef) *fileRef = 0;
  PlbHeader fresh{};
  fresh.creationTime = LibraryTimeNow();
  LibraryWriter writer;
  OSErr err = BeginLibraryWrite(layout, spec, fresh, nullptr, 0, &writer);
  if (!err) err = FinishLibraryWrite(&writer, nullptr, 0);
  if (err) return err;
  if (header) *header = writer.header;
  // Opened only after the commit, so an error here comes back although the file has been written.
  if (fileRef) err = FSpOpenDF(spec, fsRdWrPerm, fileRef);
  return err;
}
