#include "kit/RecordMaintenance.h"

#include <algorithm>
#include <cstring>

#include "kit/ByteOrder.h"
#include "kit/FailureFrames.h"
#include "platform/core/SafeWrite.h"

namespace {

// Ids at or above this one belong to the file itself and are not kept by compaction.
constexpr uint8_t kFirstReservedId = 251;
constexpr int32_t kCopyPiece = 4096;

bool ReadOnly(const RecordFile* rf) { return (rf->flags & kRecordFileReadOnly) != 0; }

void SeekTo(StreamRef stream, int64_t position) {
  if (position < 0 || position > GetStreamLength(stream)) RaiseFailure(kErrEndOfFile);
  RaiseFailure(SetStreamPosition(stream, int32_t(position)));
}

int32_t ReadBigLong(StreamRef stream) {
  uint32_t v = 0;
  RaiseFailure(ReadStreamExactly(stream, &v, 4));
  return int32_t(FromBigEndian32(v));
}

void WriteBigLong(StreamRef stream, int32_t value) {
  uint32_t v = ToBigEndian32(uint32_t(value));
  RaiseFailure(WriteStream(stream, &v, 4));
}

void WriteHead(StreamRef stream, uint8_t id, int32_t headLength, int32_t dataSize) {
  RecordHead head{id, uint8_t(headLength), int32_t(ToBigEndian32(uint32_t(dataSize)))};
  RaiseFailure(WriteStream(stream, &head, kRecordHeadSize));
}

// Copies count bytes from the position of one stream to the position of the other.
void CopyBytes(StreamRef from, StreamRef to, int32_t count) {
  char piece[kCopyPiece];
  while (count > 0) {
    int32_t n = std::min(count, kCopyPiece);
    RaiseFailure(ReadStreamExactly(from, piece, n));
    RaiseFailure(WriteStream(to, piece, n));
    count -= n;
  }
}

// Writes the compacted image of the file into the stream: the file's start
// (header, information block with an empty free list, extra area), then
// every record kept, each with the head and pad a new record gets.
void WriteCompactedImage(RecordFile* rf, StreamRef out) {
  StreamRef in = rf->stream;
  SeekTo(in, 0);
  CopyBytes(in, out, rf->firstRecord);
  if (rf->infoPosition == kRecordFileHeaderSize) {
    RaiseFailure(SetStreamPosition(out, rf->infoPosition));
    WriteBigLong(out, 0);
    RaiseFailure(SetStreamPosition(out, rf->firstRecord));
  }
  int32_t position = 0, size = 0;
  for (;;) {
    uint8_t id = 0;
    RaiseFailure(NextRecord(rf, &position, &size, &id));
    if (!position) break;
    // An older file keeps its information block in a record of its own.
    bool information = id == kInfoRecordId && position == rf->infoPosition;
    if (id >= kFirstReservedId && !information) continue;
    int32_t pad = std::max(0, kMinRecordSpace - size);
    WriteHead(out, id, kRecordHeadSize + pad, size);
    SeekTo(in, position);
    if (information) {
      WriteBigLong(out, 0);  // the free list is gone
      RaiseFailure(SkipStream(in, 4));
      CopyBytes(in, out, size - 4);
    } else {
      CopyBytes(in, out, size);
    }
    RaiseFailure(WriteStream(out, nullptr, pad));
  }
}

}  // namespace

OSErr DbCreateFile(FSSpec* spec, OSType creator, OSType fileType, OSType kind, int32_t extraSize) {
  return CreateRecordFile(spec, creator, fileType, kind, extraSize);
}

OSErr DbNewRecord(RecordFile* rf, int32_t length, uint8_t id, int32_t* position) {
  *position = 0;
  if (!rf->stream) return kErrInvalidHandle;
  if (ReadOnly(rf)) return kErrAccessDenied;
  if (length <= 0) return kErrInvalidParameter;
  int32_t pad = std::max(0, kMinRecordSpace - length);
  int32_t oldLength = GetStreamLength(rf->stream);
  if (int64_t(oldLength) + kRecordHeadSize + length + pad > 0x7FFFFFFF) return kErrInvalidParameter;
  int32_t at = oldLength + kRecordHeadSize;
  OSErr code = ArmFailureFrame([&] {
    RaiseFailure(SetStreamLength(rf->stream, at + length + pad));
    SeekTo(rf->stream, oldLength);
    if (id == kFreeRecordId) {
      // Written as a record first, then given to the free list by the kit,
      // which keeps the list's head safe while it changes.
      WriteHead(rf->stream, kFirstReservedId, kRecordHeadSize, length + pad);
      RaiseFailure(FreeRecord(rf, at));
      SeekTo(rf->stream, at);
    } else {
      WriteHead(rf->stream, id, kRecordHeadSize + pad, length);
    }
  });
  if (code) {
    if (GetStreamLength(rf->stream) > oldLength) SetStreamLength(rf->stream, oldLength);
    return code;
  }
  *position = at;
  return noErr;
}

OSErr DbSumFreeSpace(RecordFile* rf, int32_t* blockCount, int32_t* totalBytes, bool addHeads) {
  *blockCount = 0;
  *totalBytes = 0;
  if (!rf->stream) return kErrInvalidHandle;
  return ArmFailureFrame([&] {
    int32_t length = GetStreamLength(rf->stream);
    // Blocks of a sound list are distinct parts of the records: a list whose
    // blocks together take more room than the records have loops.
    const int64_t room = int64_t(length) - rf->firstRecord;
    int64_t taken = 0;
    for (int32_t block = rf->info.freeHead; block;) {
      if (int64_t(block) - kRecordHeadSize < rf->firstRecord || block > length) RaiseFailure(kErrNotRecordFile);
      if (rf->idle) rf->idle(rf);
      int32_t size = 0;
      uint8_t id = 0;
      OSErr err = GetRecordHead(rf, block, &size, &id);
      // A link into the middle of a record finds a head that runs past the end.
      RaiseFailure(err == kErrEndOfFile ? kErrNotRecordFile : err);
      if (id != kFreeRecordId || size < kMinRecordSpace) RaiseFailure(kErrNotRecordFile);
      int32_t storedSize = ReadBigLong(rf->stream);
      int32_t next = ReadBigLong(rf->stream);
      if (storedSize != size) RaiseFailure(kErrNotRecordFile);
      taken += kRecordHeadSize + size;
      if (taken > room) RaiseFailure(kErrNotRecordFile);
      *blockCount += 1;
      *totalBytes += size + (addHeads ? kRecordHeadSize : 0);
      block = next;
    }
  });
}

OSErr DbEmptyFile(RecordFile* rf) {
  if (!rf->stream) return kErrInvalidHandle;
  if (ReadOnly(rf)) return kErrAccessDenied;
  return ArmFailureFrame([&] {
    Handle information = 0;
    bool olderLayout = rf->infoSize == 0 && rf->infoPosition != 0;
    if (olderLayout) RaiseFailure(ReadRecordHandle(rf, rf->infoPosition, &information));
    RaiseFailure(SetStreamLength(rf->stream, rf->firstRecord));
    rf->info.freeHead = 0;
    rf->flags &= uint16_t(~kRecordFileHeadInvalidated);
    if (!olderLayout) {
      if (rf->infoPosition) {
        SeekTo(rf->stream, rf->infoPosition);
        WriteBigLong(rf->stream, 0);
      }
      return;
    }
    std::memset(HandleData(information), 0, 4);
    int32_t position = 0;
    HLock(information);
    OSErr err =
        WriteRecordById(rf, kInfoRecordId, int32_t(GetHandleSize(information)), HandleData(information), &position);
    DisposeHandle(information);
    RaiseFailure(err);
    rf->infoPosition = position;
  });
}

OSErr DbCompactFile(RecordFile* rf) {
  if (!rf->stream) return kErrInvalidHandle;
  if (ReadOnly(rf)) return kErrAccessDenied;
  int32_t blocks = 0, bytes = 0;
  OSErr err = DbSumFreeSpace(rf, &blocks, &bytes, false);
  if (err || blocks == 0) return err;
  if (rf->stream->kind != kStreamFile) return kErrInvalidParameter;
  err = FlushRecordFile(rf, false);
  if (err) return err;

  SafeWrite output;
  err = BeginSafeWrite(&rf->spec, &output);
  if (err) return err;
  StreamRef out = nullptr;
  err = OpenStream(kStreamFile, output.refNum, &out);
  if (!err)
    err = ArmFailureFrame([&] {
      RaiseFailure(SetStreamBuffer(out, kCopyPiece));
      WriteCompactedImage(rf, out);
      RaiseFailure(FlushStream(out, false));
    });
  if (out) CloseStream(out);
  if (err) {
    AbandonSafeWrite(&output);
    return err;
  }
  err = CommitSafeWrite(&output);
  if (err) return err;

  // The control block moves to the compacted file; a temporary companion
  // file stays with it.
  RecordFile old = *rf;
  rf->tempStream = nullptr;
  CloseRecordFile(rf, false);
  err = OpenRecordFile(&old.spec, false, rf);
  if (err) {
    if (old.tempStream) CloseStreamAndDelete(old.tempStream, &old.tempSpec);
    return err;
  }
  rf->idle = old.idle;
  rf->tempStream = old.tempStream;
  rf->tempSpec = old.tempSpec;
  return noErr;
}
