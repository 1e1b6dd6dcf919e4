#include "kit/RecordFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "kit/ByteOrder.h"
#include "kit/FailureFrames.h"
#include "platform/core/SafeWrite.h"

namespace {

constexpr int32_t kStreamBufferSize = 4096;
// A free record that can be split: the rest must hold a head and 8 bytes.
constexpr int32_t kMinSplit = kRecordHeadSize + kMinRecordSpace;

int32_t Length(RecordFile* rf) { return GetStreamLength(rf->stream); }
bool Writable(RecordFile* rf) { return !(rf->flags & kRecordFileReadOnly); }

void Seek(RecordFile* rf, int64_t position) {
  if (position < 0 || position > Length(rf)) RaiseFailure(kErrEndOfFile);
  RaiseFailure(SetStreamPosition(rf->stream, int32_t(position)));
}

int32_t ReadLongAt(RecordFile* rf, int32_t position) {
  Seek(rf, position);
  uint32_t v = 0;
  RaiseFailure(ReadStreamExactly(rf->stream, &v, 4));
  return int32_t(FromBigEndian32(v));
}

void WriteLongAt(RecordFile* rf, int32_t position, int32_t value) {
  Seek(rf, position);
  uint32_t v = ToBigEndian32(uint32_t(value));
  RaiseFailure(WriteStream(rf->stream, &v, 4));
}

// Reads the head at headPos and checks that its record lies inside the file.
// The stream is left at the record's data.
RecordHead ReadHead(RecordFile* rf, int64_t headPos, bool walking) {
  if (headPos < rf->firstRecord) RaiseFailure(kErrInvalidParameter);
  if (headPos + kRecordHeadSize > Length(rf)) RaiseFailure(kErrEndOfFile);
  if (walking && rf->idle) rf->idle(rf);
  Seek(rf, headPos);
  RecordHead head;
  RaiseFailure(ReadStreamExactly(rf->stream, &head, kRecordHeadSize));
  head.dataSize = int32_t(FromBigEndian32(uint32_t(head.dataSize)));
  if (head.headLength < kRecordHeadSize || head.dataSize < 0) RaiseFailure(kErrNotRecordFile);
  if (headPos + head.headLength + head.dataSize > Length(rf)) RaiseFailure(kErrEndOfFile);
  return head;
}

// Bytes from a record's head to the next record's head.
int32_t RecordSpan(const RecordHead& head) { return head.headLength + head.dataSize; }

void WriteHead(RecordFile* rf, int32_t headPos, uint8_t id, int32_t headLength, int32_t dataSize) {
  RecordHead head{id, uint8_t(headLength), int32_t(ToBigEndian32(uint32_t(dataSize)))};
  Seek(rf, headPos);
  RaiseFailure(WriteStream(rf->stream, &head, kRecordHeadSize));
}

// Writes a free record: head and its two words.
void WriteFreeRecord(RecordFile* rf, int32_t position, int32_t space, int32_t next) {
  WriteHead(rf, position - kRecordHeadSize, kFreeRecordId, kRecordHeadSize, space);
  WriteLongAt(rf, position, space);
  WriteLongAt(rf, position + 4, next);
}

// The space of the free record at a data position, or -1 when no usable free
// record lies there.
int32_t FreeSpaceAt(RecordFile* rf, int64_t position) {
  if (position - kRecordHeadSize < rf->firstRecord || position > Length(rf)) return -1;
  int32_t space = -1;
  OSErr code = ArmFailureFrame([&] {
    RecordHead head = ReadHead(rf, position - kRecordHeadSize, false);
    if (head.id == kFreeRecordId && head.dataSize >= kMinRecordSpace) space = head.dataSize;
  });
  return code ? -1 : space;
}

// Before the first change of the chain since the information block was last
// written: -1 goes over the head on disk, and to disk, so that a crash in the
// middle of the change is repaired at the next open.
void InvalidateHead(RecordFile* rf) {
  if (rf->flags & kRecordFileHeadInvalidated) return;
  if (rf->infoPosition) {
    WriteLongAt(rf, rf->infoPosition, -1);
    RaiseFailure(FlushStream(rf->stream, true));
  }
  rf->flags |= kRecordFileHeadInvalidated;
}

void Rebuild(RecordFile* rf) {
  InvalidateHead(rf);
  rf->info.freeHead = 0;
  std::vector<int32_t> chain;
  int64_t p = rf->firstRecord;
  while (p < Length(rf)) {
    RecordHead head = ReadHead(rf, p, true);
    if (head.id != kFreeRecordId) {
      p += RecordSpan(head);
      continue;
    }
    int64_t end = p + RecordSpan(head);
    while (end < Length(rf)) {
      RecordHead after = ReadHead(rf, end, true);
      if (after.id != kFreeRecordId) break;
      end += RecordSpan(after);
    }
    if (end == Length(rf)) {
      // Free space at the end of the file is given back.
      RaiseFailure(SetStreamLength(rf->stream, int32_t(p)));
      break;
    }
    int32_t space = int32_t(end - p) - kRecordHeadSize;
    // Space too small to carry the chain words stays as it is, off the chain.
    if (space >= kMinRecordSpace) {
      WriteHead(rf, int32_t(p), kFreeRecordId, kRecordHeadSize, space);
      WriteLongAt(rf, int32_t(p) + kRecordHeadSize, space);
      chain.push_back(int32_t(p) + kRecordHeadSize);
    }
    p = end;
  }
  for (size_t i = 0; i < chain.size(); ++i) WriteLongAt(rf, chain[i] + 4, i + 1 < chain.size() ? chain[i + 1] : 0);
  rf->info.freeHead = chain.empty() ? 0 : chain[0];
}

// Whether some run of adjacent free records would hold `need` bytes once merged.
bool FreeRunFits(RecordFile* rf, int32_t need) {
  int64_t p = rf->firstRecord, runStart = -1;
  while (p < Length(rf)) {
    RecordHead head = ReadHead(rf, p, true);
    if (head.id == kFreeRecordId) {
      if (runStart < 0) runStart = p;
      if (p + RecordSpan(head) - runStart - kRecordHeadSize >= need) return true;
    } else {
      runStart = -1;
    }
    p += RecordSpan(head);
  }
  return false;
}

struct Fit {
  int32_t prev = 0;      // the free record before it on the chain, 0 for the head
  int32_t position = 0;  // 0: none fits
  int32_t space = 0;
};

// Walks the chain for the first free record of at least `need` bytes. False
// when the chain cannot be trusted (a bad entry or a loop).
bool FindFit(RecordFile* rf, int32_t need, Fit* fit) {
  *fit = Fit{};
  // Every free record takes at least 14 bytes, so a longer chain loops.
  int64_t limit = (int64_t(Length(rf)) - rf->firstRecord) / kMinSplit + 1;
  int32_t prev = 0;
  for (int32_t cur = rf->info.freeHead; cur; --limit) {
    if (limit <= 0) return false;
    int32_t space = FreeSpaceAt(rf, cur);
    if (space < 0) return false;
    if (space >= need) {
      *fit = {prev, cur, space};
      return true;
    }
    prev = cur;
    cur = ReadLongAt(rf, cur + 4);
  }
  return true;
}

// Takes space for a record of n data bytes and writes its head; the stream is
// left at the data. *grownFrom is the file's length before it was lengthened
// for the record (-1 when the record went into free space).
int32_t AllocateRecord(RecordFile* rf, uint8_t id, int32_t n, bool dataWriteLengthens, int64_t* grownFrom) {
  *grownFrom = -1;
  int32_t slack = std::max(0, kMinRecordSpace - n);
  int32_t need = n + slack;
  Fit fit;
  bool rebuilt = false;
  for (;;) {
    bool trusted = FindFit(rf, need, &fit);
    if (trusted && (fit.position || rebuilt || !rf->info.freeHead || !FreeRunFits(rf, need))) break;
    if (rebuilt) RaiseFailure(kErrNotRecordFile);
    Rebuild(rf);
    rebuilt = true;
  }
  if (fit.position) {
    InvalidateHead(rf);
    int32_t next = ReadLongAt(rf, fit.position + 4);
    if (fit.prev)
      WriteLongAt(rf, fit.prev + 4, next);
    else
      rf->info.freeHead = next;
    int32_t excess = fit.space - need;
    if (excess >= kMinSplit) {
      int32_t rest = fit.position + need + kRecordHeadSize;
      WriteFreeRecord(rf, rest, excess - kRecordHeadSize, rf->info.freeHead);
      rf->info.freeHead = rest;
    } else {
      slack += excess;
    }
    WriteHead(rf, fit.position - kRecordHeadSize, id, kRecordHeadSize + slack, n);
    return fit.position;
  }
  int64_t old = Length(rf);
  int64_t end = old + kRecordHeadSize + need;
  if (end > 0x7FFFFFFF) RaiseFailure(kErrInvalidParameter);
  *grownFrom = old;
  if (slack > 0 || !dataWriteLengthens) RaiseFailure(SetStreamLength(rf->stream, int32_t(end)));
  WriteHead(rf, int32_t(old), id, kRecordHeadSize + slack, n);
  return int32_t(old) + kRecordHeadSize;
}

void ReadInfoBlock(RecordFile* rf, int32_t length, int32_t headerBytes, const RecordFileHeader& header) {
  if (header.version < kRecordFileOldestVersion) {
    rf->kind = FourCC("????");
    rf->firstRecord = 6;
    rf->info.freeHead = -1;
    uint8_t id = kInfoRecordId;
    int32_t position = 0, size = 0;
    RaiseFailure(NextRecord(rf, &position, &size, &id));
    // The head is written back there, so the record must hold it.
    if (position && size >= 4) {
      rf->infoPosition = position;
      rf->info.freeHead = ReadLongAt(rf, position);
    }
    return;
  }
  if (headerBytes < kRecordFileHeaderSize || header.extraSize < 0) RaiseFailure(kErrNotRecordFile);
  rf->kind = header.kind;
  rf->infoSize = header.infoSize;
  rf->infoPosition = kRecordFileHeaderSize;
  rf->extraSize = header.extraSize;
  rf->extraPosition = header.extraSize ? kRecordFileHeaderSize + kRecordInfoSize : 0;
  int64_t first = int64_t(kRecordFileHeaderSize) + kRecordInfoSize + header.extraSize;
  if (first > length) RaiseFailure(kErrEndOfFile);
  rf->firstRecord = int32_t(first);
  Seek(rf, kRecordFileHeaderSize);
  RaiseFailure(ReadStreamExactly(rf->stream, &rf->info, kRecordInfoSize));
  rf->info.freeHead = int32_t(FromBigEndian32(uint32_t(rf->info.freeHead)));
}

// Closes the stream whatever happens (a stream over a block leaves the block
// to its owner).
OSErr CloseStreamForGood(StreamRef stream, bool flushToDisk) {
  if (!stream) return noErr;
  if (stream->kind != kStreamFile) {
    OSErr err = FlushStream(stream, false);
    CloseStream(stream);
    return err;
  }
  int16_t ref = int16_t(stream->reference);
  OSErr err = CloseFileStream(stream, flushToDisk);
  if (err && err != kErrInvalidHandle) {
    CloseStream(stream);
    FSClose(ref);
  }
  return err;
}

}  // namespace

OSErr CreateRecordFileOnStream(StreamRef stream, OSType kind, int32_t extraSize) {
  if (!stream) return kErrInvalidParameter;
  if (extraSize < 0 || extraSize > 0x7FFFFFFF - kRecordFileHeaderSize - kRecordInfoSize) return kErrInvalidParameter;
  return ArmFailureFrame([&] {
    RaiseFailure(SetStreamLength(stream, 0));
    RaiseFailure(SetStreamPosition(stream, 0));
    RecordFileHeader header{kRecordFileSignature, kRecordFileVersion, kind, kRecordInfoSize, extraSize};
    SwapByTemplate(&header, kRecordFileHeaderTemplate);
    RaiseFailure(WriteStream(stream, &header, sizeof header));
    RecordInfoBlock info;
    std::memset(&info, 0, sizeof info);
    RaiseFailure(WriteStream(stream, &info, sizeof info));
    RaiseFailure(WriteStream(stream, nullptr, extraSize));
  });
}

OSErr CreateRecordFile(FSSpec* spec, OSType creator, OSType fileType, OSType kind, int32_t extraSize) {
  spec->fileCreator = creator;
  spec->fileType = fileType;
  // The new file takes the place of an old one only once it is complete.
  SafeWrite output;
  OSErr err = BeginSafeWrite(spec, &output);
  if (err) return err;
  StreamRef stream = nullptr;
  err = OpenStream(kStreamFile, output.refNum, &stream);
  if (!err) err = CreateRecordFileOnStream(stream, kind, extraSize);
  if (stream) {
    OSErr flushErr = FlushStream(stream, false);
    if (!err) err = flushErr;
    CloseStream(stream);
  }
  if (err) {
    AbandonSafeWrite(&output);
    return err;
  }
  return CommitSafeWrite(&output);
}

OSErr OpenRecordFileOnStream(StreamRef stream, bool readOnly, RecordFile* rf) {
  std::memset(rf, 0, sizeof *rf);
  if (!stream) return kErrInvalidParameter;
  rf->stream = stream;
  rf->flags = readOnly ? kRecordFileReadOnly : 0;
  OSErr code = ArmFailureFrame([&] {
    if (stream->kind == kStreamFile) RaiseFailure(SetStreamBuffer(stream, kStreamBufferSize));
    RaiseFailure(SetStreamPosition(stream, 0));
    int32_t length = GetStreamLength(stream);
    RecordFileHeader header;
    std::memset(&header, 0, sizeof header);
    int32_t got = std::min<int32_t>(length, kRecordFileHeaderSize);
    if (got < 6) RaiseFailure(kErrNotRecordFile);
    RaiseFailure(ReadStreamExactly(stream, &header, got));
    SwapByTemplate(&header, kRecordFileHeaderTemplate);
    if (header.signature != kRecordFileSignature) RaiseFailure(kErrNotRecordFile);
    if (header.version > kRecordFileVersion) RaiseFailure(kErrRecordFileNewer);
    ReadInfoBlock(rf, length, got, header);
    int32_t head = rf->info.freeHead;
    if (head != 0 && FreeSpaceAt(rf, head) < 0) {
      if (readOnly)
        rf->info.freeHead = 0;
      else
        Rebuild(rf);
    }
  });
  if (code) {
    CloseStreamForGood(stream, false);
    std::memset(rf, 0, sizeof *rf);
    return code;
  }
  return noErr;
}

OSErr OpenRecordFile(const FSSpec* spec, bool readOnly, RecordFile* rf) {
  std::memset(rf, 0, sizeof *rf);
  StreamRef stream = nullptr;
  OSErr err = OpenFileStream(spec, readOnly ? 1 : 0, &stream);
  if (err) return err;
  err = OpenRecordFileOnStream(stream, readOnly, rf);
  if (!err) rf->spec = *spec;
  return err;
}

OSErr FlushRecordFile(RecordFile* rf, bool flushToDisk) {
  if (!rf->stream) return kErrInvalidHandle;
  if (!Writable(rf)) return noErr;
  return ArmFailureFrame([&] {
    if (rf->flags & kRecordFileHeadInvalidated) {
      // The chain itself reaches the disk before the head that vouches for it.
      RaiseFailure(FlushStream(rf->stream, flushToDisk));
      if (rf->infoPosition) WriteLongAt(rf, rf->infoPosition, rf->info.freeHead);
      rf->flags &= uint16_t(~kRecordFileHeadInvalidated);
    }
    RaiseFailure(FlushStream(rf->stream, flushToDisk));
  });
}

OSErr CloseRecordFile(RecordFile* rf, bool flushToDisk) {
  if (!rf->stream) return kErrInvalidHandle;
  OSErr err = noErr;
  if (rf->tempStream) {
    err =
        Writable(rf) ? CloseStreamAndDelete(rf->tempStream, &rf->tempSpec) : CloseStreamForGood(rf->tempStream, false);
    rf->tempStream = nullptr;
  }
  if (Writable(rf)) {
    OSErr flushErr = FlushRecordFile(rf, false);
    if (!err) err = flushErr;
  }
  OSErr closeErr = CloseStreamForGood(rf->stream, flushToDisk);
  if (!err) err = closeErr;
  rf->stream = nullptr;
  return err;
}

OSErr NextRecord(RecordFile* rf, int32_t* position, int32_t* size, uint8_t* id) {
  uint8_t want = *id;
  int32_t from = *position;
  *position = *size = 0;
  *id = 0;
  if (!rf->stream) return kErrInvalidHandle;
  return ArmFailureFrame([&] {
    int64_t p = rf->firstRecord;
    if (from) {
      RecordHead head = ReadHead(rf, int64_t(from) - kRecordHeadSize, false);
      p = int64_t(from) - kRecordHeadSize + RecordSpan(head);
    }
    // Each head moves the walk on by at least 6 bytes, and none reaches past the end.
    while (p < Length(rf)) {
      RecordHead head = ReadHead(rf, p, true);
      if (want == 0 || head.id == want) {
        *position = int32_t(p) + kRecordHeadSize;
        *size = head.dataSize;
        *id = head.id;
        return;
      }
      p += RecordSpan(head);
    }
  });
}

OSErr FindRecordById(RecordFile* rf, uint8_t id, int32_t* position, int32_t* size, bool fromStart) {
  if (fromStart) *position = 0;
  return NextRecord(rf, position, size, &id);
}

OSErr GetRecordHead(RecordFile* rf, int32_t position, int32_t* size, uint8_t* id) {
  *size = 0;
  *id = 0;
  if (!rf->stream) return kErrInvalidHandle;
  return ArmFailureFrame([&] {
    RecordHead head = ReadHead(rf, int64_t(position) - kRecordHeadSize, false);
    *size = head.dataSize;
    *id = head.id;
  });
}

OSErr ReadRecordData(RecordFile* rf, int32_t position, void* buffer, int32_t* count) {
  int32_t want = std::max(0, *count);
  *count = 0;
  int32_t size = 0;
  uint8_t id = 0;
  OSErr err = GetRecordHead(rf, position, &size, &id);
  if (err) return err;
  int32_t n = std::min(want, size);
  err = ReadStream(rf->stream, buffer, &n);
  *count = n;
  return err;
}

OSErr ReadRecordHandle(RecordFile* rf, int32_t position, Handle* handle) {
  *handle = 0;
  int32_t size = 0;
  uint8_t id = 0;
  // The head was checked: the data lies inside the file.
  OSErr err = GetRecordHead(rf, position, &size, &id);
  if (err) return err;
  Handle h = NewHandleInZone(gApplicationZone, size, false);
  if (!h) return kErrNoMemory;
  err = ReadStreamExactly(rf->stream, HandleData(h), size);
  if (err) {
    DisposeHandle(h);
    return err;
  }
  *handle = h;
  return noErr;
}

OSErr WriteRecordById(RecordFile* rf, uint8_t id, int32_t size, const void* data, int32_t* position) {
  *position = 0;
  if (!rf->stream) return kErrInvalidHandle;
  if (!Writable(rf)) return kErrAccessDenied;
  if (size < 1) return kErrInvalidParameter;
  // 0 means "any" to the searches and 255 is free space.
  if (id == 0 || id == kFreeRecordId) return kErrInvalidParameter;
  int64_t grownFrom = -1;
  int32_t at = 0;
  OSErr code = ArmFailureFrame([&] {
    at = AllocateRecord(rf, id, size, true, &grownFrom);
    RaiseFailure(WriteStream(rf->stream, data, size));
  });
  if (code) {
    if (grownFrom >= 0 && Length(rf) > grownFrom) SetStreamLength(rf->stream, int32_t(grownFrom));
    return code;
  }
  *position = at;
  return noErr;
}

OSErr FreeRecord(RecordFile* rf, int32_t position) {
  if (!rf->stream) return kErrInvalidHandle;
  if (!Writable(rf)) return kErrAccessDenied;
  return ArmFailureFrame([&] {
    RecordHead head = ReadHead(rf, int64_t(position) - kRecordHeadSize, false);
    if (head.id == kFreeRecordId) return;
    int32_t space = RecordSpan(head) - kRecordHeadSize;
    if (space < kMinRecordSpace) RaiseFailure(kErrNotRecordFile);
    InvalidateHead(rf);
    WriteFreeRecord(rf, position, space, rf->info.freeHead);
    rf->info.freeHead = position;
  });
}

OSErr RebuildRecordFreeChain(RecordFile* rf) {
  if (!rf->stream) return kErrInvalidHandle;
  if (!Writable(rf)) return kErrAccessDenied;
  return ArmFailureFrame([&] { Rebuild(rf); });
}
