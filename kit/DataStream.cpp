/*
 * The general calls check position and length, then work through the procedure pointers that
 * OpenStream sets for a file, a handle block or a byte count. The read and write procedures move
 * bytes at the current position but leave advancing it to ReadStream and WriteStream. A buffered
 * file holds one window of its bytes with a single dirty range inside it; that range must reach
 * the file before the window is refilled elsewhere, resized or freed, so those paths flush first
 * and stop on an error, except CloseStream, which goes on regardless.
 */
#include "kit/DataStream.h"

#include <algorithm>
#include <cstring>

#include "kit/ByteOrder.h"
#include "kit/FailureFrames.h"

namespace {

// The largest position, so that the first std::min against it in FileWrite takes the written
// position as the start of the dirty range.
constexpr int32_t kCleanStart = 0x7FFFFFFF;

int16_t FileRef(StreamRef s) { return int16_t(s->reference); }

void EmptyBuffer(StreamRef s) { s->bufStart = s->bufEnd = -1; }
bool Dirty(StreamRef s) { return s->dirtyStart < s->dirtyEnd; }
void MarkClean(StreamRef s) {
  s->dirtyStart = kCleanStart;
  s->dirtyEnd = 0;
}
char* BufferAt(StreamRef s, int32_t filePos) { return s->bufferBytes + (filePos - s->bufStart); }

// ---- File procedures ---------------------------------------------------------

OSErr FileFlush(StreamRef s) {
  // Only the dirty range goes out, not the whole window: with the window at 1000 and bytes 1010 to
  // 1030 dirty, 20 bytes are written from offset 10 of the buffer.
  if (!s->buffer || !Dirty(s)) return noErr;
  OSErr err = SetFPos(FileRef(s), fsFromStart, s->dirtyStart);
  if (err) return err;
  int32_t count = s->dirtyEnd - s->dirtyStart;
  err = FSWrite(FileRef(s), &count, BufferAt(s, s->dirtyStart));
  // The range is still marked dirty after an error, so a later flush can try it again.
  if (err) return err;
  MarkClean(s);
  EmptyBuffer(s);
  return noErr;
}

// Fills the buffer from the file at p; 38 when no byte lies there.
OSErr FileRefill(StreamRef s, int32_t p) {
  // The refill overwrites the buffer, so unwritten bytes must go to the file first.
  OSErr err = FileFlush(s);
  if (err) return err;
  err = SetFPos(FileRef(s), fsFromStart, p);
  if (err) return err;
  int32_t count = s->bufferSize;
  err = FSRead(FileRef(s), &count, s->bufferBytes);
  // End of file is no failure when some bytes came: a 512-byte refill at 1000 in a file of 1200
  // gives the window 1000 to 1200. After another error the buffer's contents are unknown, so it
  // counts as empty.
  if (err && err != kErrEndOfFile) {
    EmptyBuffer(s);
    return err;
  }
  if (count > 0) {
    s->bufStart = p;
    s->bufEnd = p + count;
    return noErr;
  }
  EmptyBuffer(s);
  return kErrEndOfFile;
}

bool InBuffer(StreamRef s, int32_t p) { return s->bufStart >= 0 && p >= s->bufStart && p < s->bufEnd; }

// Copies piece by piece, refilling whenever p leaves the window: 20 bytes from 500 with the window
// at 0 to 512 take 12 bytes, a refill at 512, then 8. On an error the count tells how many bytes
// did arrive.
OSErr FileRead(StreamRef s, void* dest, int32_t* count) {
  if (!s->buffer) return FSRead(FileRef(s), count, dest);
  int32_t want = *count, done = 0, p = s->position;
  auto* out = static_cast<char*>(dest);
  OSErr err = noErr;
  while (done < want) {
    if (!InBuffer(s, p)) {
      err = FileRefill(s, p);
      if (err) break;
    }
    int32_t n = std::min(want - done, s->bufEnd - p);
    std::memcpy(out + done, BufferAt(s, p), size_t(n));
    done += n;
    p += n;
  }
  *count = done;
  return err;
}

OSErr FileWrite(StreamRef s, const void* src, int32_t count) {
  if (!s->buffer) {
    int32_t n = count;
    return FSWrite(FileRef(s), &n, src);
  }
  // Buffered bytes reach the file only at a flush, so a read-only file has to be refused here for
  // the caller to learn of it at once.
  if (FSIsReadOnly(FileRef(s))) return kErrAccessDenied;
  const auto* in = static_cast<const char*>(src);
  // The stream's own length changes only after the whole write succeeds; this copy follows the
  // growth meanwhile, so that later rounds still count as appending.
  int32_t p = s->position, length = s->length, done = 0;
  while (done < count) {
    int32_t n;
    if (p != length) {
      if (!InBuffer(s, p)) {
        // Overwriting needs the file's present bytes around the new ones, because a flush writes
        // everything between the first and last dirty position.
        OSErr err = FileRefill(s, p);
        if (err) return err;
      }
      n = std::min(count - done, s->bufEnd - p);
    } else {
      // An append may use the space behind the window when it starts right at its end: a window of
      // 1000 to 1200 in a 512-byte buffer has room for 312 more. Otherwise a new, empty window
      // opens at p with nothing to read from the file.
      int32_t room = (s->bufStart >= 0 && p == s->bufEnd) ? s->bufferSize - (s->bufEnd - s->bufStart) : 0;
      if (room <= 0) {
        OSErr err = FileFlush(s);
        if (err) return err;
        s->bufStart = s->bufEnd = p;
        room = s->bufferSize;
      }
      n = std::min(count - done, room);
      s->bufEnd = p + n;
      length = p + n;
    }
    std::memcpy(BufferAt(s, p), in + done, size_t(n));
    // One range covers separate writes: 10 to 20 and then 40 to 50 make 10 to 50 dirty. The bytes
    // between are valid window contents, so writing them again changes nothing.
    s->dirtyStart = std::min(s->dirtyStart, p);
    s->dirtyEnd = std::max(s->dirtyEnd, p + n);
    done += n;
    p += n;
  }
  return noErr;
}

OSErr FileSetPosition(StreamRef s) { return SetFPos(FileRef(s), fsFromStart, s->position); }
OSErr FileSetLength(StreamRef s, int32_t length) { return SetEOF(FileRef(s), length); }

OSErr FileRefresh(StreamRef s) {
  int32_t length = 0, position = 0;
  OSErr err = GetEOF(FileRef(s), &length);
  if (!err) err = GetFPos(FileRef(s), &position);
  if (err) return err;
  // Bytes still held in the buffer belong to the stream too.
  if (s->buffer && Dirty(s)) length = std::max(length, s->dirtyEnd);
  s->length = length;
  s->position = std::min(position, length);
  return noErr;
}

// ---- Block procedures ---------------------------------------------------------

OSErr BlockRead(StreamRef s, void* dest, int32_t* count) {
  Handle h = Handle(s->reference);
  int32_t size = GetHandleSize(h);
  // Clamped to what lies between the position and the end of the block, and to 0 when nothing
  // does.
  int32_t n = std::max(0, std::min(*count, size - s->position));
  if (n) std::memcpy(dest, HandleData(h) + s->position, size_t(n));
  *count = n;
  return n < 0 ? kErrEndOfFile : noErr;
}

OSErr BlockWrite(StreamRef s, const void* src, int32_t count) {
  Handle h = Handle(s->reference);
  // The block is not grown here; WriteStream has already lengthened it through SetStreamLength,
  // since block streams are marked growable.
  if (s->position + count > GetHandleSize(h)) return kErrEndOfFile;
  if (count) std::memcpy(HandleData(h) + s->position, src, size_t(count));
  return noErr;
}

OSErr BlockSetLength(StreamRef s, int32_t length) {
  return SetHandleSize(Handle(s->reference), length) ? kErrNoMemory : noErr;
}

OSErr BlockRefresh(StreamRef s) {
  s->length = GetHandleSize(Handle(s->reference));
  if (s->position > s->length) s->position = s->length;
  return noErr;
}

// ---- Counting procedures --------------------------------------------------------

OSErr CountRead(StreamRef, void*, int32_t* count) {
  *count = 0;
  // A counting stream keeps no bytes. ReadStream with a null destination skips instead and does
  // not come here.
  return kErrReadFault;
}

}  // namespace

OSErr OpenStream(int32_t kind, int32_t reference, StreamRef* out) {
  *out = nullptr;
  StreamRef s = nullptr;
  // The stream pointer is declared outside the frame so that a failure raised at any step inside
  // can still release the record below.
  OSErr code = ArmFailureFrame([&] {
    s = reinterpret_cast<StreamRef>(NewPtrInZone(gApplicationZone, sizeof(DataStream), true));
    if (!s) RaiseFailure(kErrNoMemory);
    s->kind = kind;
    s->reference = reference;
    EmptyBuffer(s);
    MarkClean(s);
    switch (kind) {
      case kStreamFile: {
        int32_t length = 0, position = 0;
        RaiseFailure(GetEOF(int16_t(reference), &length));
        RaiseFailure(GetFPos(int16_t(reference), &position));
        s->length = length;
        s->position = position;
        s->read = FileRead;
        s->write = FileWrite;
        s->setPosition = FileSetPosition;
        s->setLength = FileSetLength;
        s->flush = FileFlush;
        s->refresh = FileRefresh;
        break;
      }
      case kStreamBlock:
        if (!IsValidHandle(Handle(reference))) RaiseFailure(kErrInvalidHandle);
        s->length = GetHandleSize(Handle(reference));
        s->flags |= kStreamGrowable;
        s->read = BlockRead;
        s->write = BlockWrite;
        s->setLength = BlockSetLength;
        s->refresh = BlockRefresh;
        break;
      case kStreamCount:
        // Counting starts from the reference given, so a caller can include bytes already
        // accounted for; a negative start becomes 0.
        s->position = s->length = std::max(0, reference);
        s->read = CountRead;
        break;
      default:
        RaiseFailure(kErrInvalidParameter);
    }
  });
  if (code) {
    DisposePtr(reinterpret_cast<Ptr>(s));
    return code;
  }
  *out = s;
  return noErr;
}

// The flush result is dropped and the underlying file or block stays open, as it belongs to the
// caller. CloseFileStream reports errors and closes the file too.
void CloseStream(StreamRef s) {
  if (!s) return;
  FlushStream(s, false);
  DisposeHandle(s->buffer);
  DisposePtr(reinterpret_cast<Ptr>(s));
}

OSErr OpenFileStream(const FSSpec* spec, int8_t permission, StreamRef* out) {
  *out = nullptr;
  int16_t ref = 0;
  OSErr err = FSpOpenDF(spec, permission == 1 ? fsRdPerm : fsRdWrPerm, &ref);
  if (err) return err;
  err = OpenStream(kStreamFile, ref, out);
  // Without a stream nobody else would hold the reference number, so the file is closed here.
  if (err) FSClose(ref);
  return err;
}

OSErr CloseFileStream(StreamRef s, bool flushToDisk) {
  if (!s || s->kind != kStreamFile) return kErrInvalidHandle;
  // When the flush fails, the stream and its unwritten bytes are kept, and the caller still owns
  // both.
  OSErr err = FlushStream(s, false);
  if (err) return err;
  int16_t ref = FileRef(s);
  DisposeHandle(s->buffer);
  DisposePtr(reinterpret_cast<Ptr>(s));
  OSErr syncErr = flushToDisk ? FSFlushFile(ref) : noErr;
  OSErr closeErr = FSClose(ref);
  return syncErr ? syncErr : closeErr;
}

OSErr CloseStreamAndDelete(StreamRef s, const FSSpec* spec) {
  OSErr err = CloseFileStream(s, false);
  if (err) return err;
  return FSpDelete(spec);
}

int32_t GetStreamLength(StreamRef s) { return s->length; }
int32_t GetStreamPosition(StreamRef s) { return s->position; }

// A position equal to the length is allowed, since that is where appending starts.
OSErr SetStreamPosition(StreamRef s, int32_t position) {
  if (position < 0) return kErrNegativeSeek;
  if (position > s->length) return kErrEndOfFile;
  if (position == s->position) return noErr;
  s->position = position;
  return s->setPosition ? s->setPosition(s) : noErr;
}

OSErr SkipStream(StreamRef s, int32_t delta) {
  if (delta == 0) return noErr;
  // Summed in 64 bits: 2,000,000,000 plus 2,000,000,000 would not fit an int32_t.
  int64_t target = int64_t(s->position) + delta;
  if (target < 0) return kErrNegativeSeek;
  if (target > s->length) return kErrEndOfFile;
  return SetStreamPosition(s, int32_t(target));
}

OSErr SetStreamLength(StreamRef s, int32_t n) {
  if (n < 0) n = 0;
  if (s->kind == kStreamBlock && s->roundMask) {
    int64_t m = uint16_t(s->roundMask);
    // Works for masks that are a power of two less one: with 255, a length of 300 becomes (300 +
    // 255) & ~255 = 512.
    int64_t rounded = (int64_t(n) + m) & ~m;
    if (rounded > kMaxBlockSize) return kErrNoMemory;
    n = int32_t(rounded);
  }
  if (n == s->length) return noErr;
  // Buffered bytes beyond the new end are dropped, dirty ones included; a later flush would
  // otherwise write them and lengthen the file again.
  if (s->bufStart >= 0) {
    if (s->bufStart >= n) {
      EmptyBuffer(s);
      MarkClean(s);
    } else if (s->bufEnd > n) {
      s->bufEnd = n;
      if (s->dirtyStart >= n)
        MarkClean(s);
      else if (s->dirtyEnd > n)
        s->dirtyEnd = n;
    }
  }
  if (s->position > n) {
    s->position = n;
    if (s->setPosition) {
      OSErr err = s->setPosition(s);
      if (err) return err;
    }
  }
  int32_t old = s->length;
  s->length = n;
  if (s->setLength) {
    OSErr err = s->setLength(s, n);
    if (err) {
      s->length = old;
      return err;
    }
  }
  return noErr;
}

OSErr ReadStream(StreamRef s, void* dest, int32_t* count) {
  OSErr result = noErr;
  int32_t want = *count;
  // Readers take most of a file a few bytes at a time: a read that lies
  // wholly in a file stream's buffer is copied from it here.
  if (dest && want > 0 && s->read == FileRead)
    if (const char* bytes = TakeBufferedBytes(s, want)) {
      std::memcpy(dest, bytes, size_t(want));
      return noErr;
    }
  if (want < 0) want = 0;
  // A request past the end is shortened and still served: with length 100 and position 90, asking
  // for 20 delivers 10 bytes and returns end of file.
  if (int64_t(s->position) + want > s->length) {
    result = kErrEndOfFile;
    want = std::max(0, s->length - s->position);
  }
  if (dest && s->read) {
    int32_t got = want;
    OSErr err = s->read(s, dest, &got);
    // The position moves by what actually arrived, even when the procedure reports an error.
    s->position += got;
    *count = got;
    return err ? err : result;
  }
  *count = want;
  OSErr err = SkipStream(s, want);
  return err ? err : result;
}

OSErr ReadStreamExactly(StreamRef s, void* dest, int32_t count) {
  int32_t n = count;
  OSErr err = ReadStream(s, dest, &n);
  // Also catches a negative count, which ReadStream treats as 0.
  if (!err && n != count) err = kErrEndOfFile;
  return err;
}

OSErr ReadStreamSwapped(StreamRef s, void* dest, int32_t* count, ConvertProc convert) {
  OSErr err = ReadStream(s, dest, count);
  // Conversion needs a complete read; after a short one the bytes stay in stored order.
  if (!err && convert && dest && (s->flags & kStreamSwapped)) convert(dest, *count);
  return err;
}

OSErr WriteStream(StreamRef s, const void* src, int32_t count) {
  if (count < 0) return kErrInvalidParameter;
  bool extended = false;
  // Blocks must be lengthened before the copy. A null source or a counting stream has no copy at
  // all, so the length and position simply move on. Plain file writes skip this and grow the
  // length afterwards.
  if ((s->flags & kStreamGrowable) || !src || !s->write) {
    int64_t end = int64_t(s->position) + count;
    if (end > 0x7FFFFFFF) return kErrNoMemory;
    if (end > s->length) {
      OSErr err = SetStreamLength(s, int32_t(end));
      if (err) return err;
      extended = true;
    }
  }
  if (src && s->write) {
    OSErr err = s->write(s, src, count);
    if (err) {
      // A failed write may have got partway, so length and position are taken again from the file
      // or block.
      if (s->refresh) s->refresh(s);
      return err;
    }
    s->position += count;
    if (!extended && s->position > s->length) s->length = s->position;
    return noErr;
  }
  return SkipStream(s, count);
}

OSErr ReadStreamLong(StreamRef s, void* dest) {
  int32_t n = 4;
  OSErr err = ReadStream(s, dest, &n);
  if (!err && (s->flags & kStreamSwapped)) SwapLong(dest);
  return err;
}

OSErr ReadStreamWord(StreamRef s, void* dest) {
  int32_t n = 2;
  OSErr err = ReadStream(s, dest, &n);
  if (!err && (s->flags & kStreamSwapped)) SwapWord(dest);
  return err;
}

// Values go out in memory order; kStreamSwapped affects only reading.
OSErr WriteStreamLong(StreamRef s, int32_t value) { return WriteStream(s, &value, 4); }
OSErr WriteStreamWord(StreamRef s, int16_t value) { return WriteStream(s, &value, 2); }

OSErr WriteHandleBlock(StreamRef s, Handle h) {
  // A null handle is stored as length -1 and an empty one as 0, so that reading can tell them
  // apart.
  int32_t length = h ? GetHandleSize(h) : -1;
  int32_t stored = length;
  if (s->flags & kStreamBigEndianLengths) stored = int32_t(ToBigEndian32(uint32_t(stored)));
  OSErr err = WriteStream(s, &stored, 4);
  if (err || length < 1) return err;
  // The data pointer must hold for the whole write, which may resize another block. A handle
  // locked by the caller stays locked.
  bool wasLocked = HIsLocked(h);
  HLock(h);
  err = WriteStream(s, HandleData(h), length);
  if (!wasLocked) HUnlock(h);
  return err;
}

OSErr ReadHandleBlock(StreamRef s, Zone zone, Handle* out) {
  *out = 0;
  int32_t length = 0;
  OSErr err = ReadStreamExactly(s, &length, 4);
  if (err) return err;
  if ((s->flags & kStreamBigEndianLengths) || (s->flags & kStreamSwapped))
    length = int32_t(FromBigEndian32(uint32_t(length)));
  // All bits are set in -1, so it reads the same in either byte order.
  if (length == -1) return noErr;
  // A stored length is never trusted: it must fit in what is left to read.
  if (length < -1) return kErrInvalidParameter;
  if (length > StreamBytesLeft(s)) return kErrEndOfFile;
  Handle h = NewHandleInZone(zone ? zone : gApplicationZone, length, false);
  if (!h) return kErrNoMemory;
  *out = h;
  // The handle is already in *out, so after a failed read the caller has it to dispose of.
  return ReadStreamExactly(s, HandleData(h), length);
}

OSErr FlushStream(StreamRef s, bool flushToDisk) {
  OSErr err = s->flush ? s->flush(s) : noErr;
  if (!err && flushToDisk && s->kind == kStreamFile) err = FSFlushFile(FileRef(s));
  // FileFlush leaves a clean window in place; dropping it here makes the next read fetch from the
  // file again.
  if (!Dirty(s)) EmptyBuffer(s);
  return err;
}

OSErr SetStreamBuffer(StreamRef s, int32_t size) {
  OSErr err = FlushStream(s, false);
  if (err) return err;
  if (size < 1) {
    DisposeHandle(s->buffer);
    s->buffer = 0;
    s->bufferBytes = nullptr;
    s->bufferSize = 0;
    EmptyBuffer(s);
    MarkClean(s);
    // Refills and flushes leave the file's own mark elsewhere, while unbuffered reads and writes
    // start at that mark.
    if (s->kind == kStreamFile) return SetFPos(FileRef(s), fsFromStart, s->position);
    return noErr;
  }
  // Rounded up to a multiple of 4 in 64 bits, so that no size wraps.
  int64_t rounded = size < 512 ? 512 : (int64_t(size) + 3) & ~int64_t(3);
  if (rounded > kMaxBlockSize) return kErrNoMemory;
  if (s->buffer) {
    if (SetHandleSize(s->buffer, int32_t(rounded))) return kErrNoMemory;
  } else {
    s->buffer = NewHandleInZone(gApplicationZone, int32_t(rounded), false);
    if (!s->buffer) return kErrNoMemory;
  }
  // Resizing may move the block, so the kept address is taken anew.
  s->bufferBytes = HandleData(s->buffer);
  s->bufferSize = int32_t(rounded);
  EmptyBuffer(s);
  MarkClean(s);
  return noErr;
}

// The former setting is returned so that a caller can switch for one section and put it back.
bool SetStreamSwapped(StreamRef s, bool swapped) {
  bool old = (s->flags & kStreamSwapped) != 0;
  if (swapped)
    s->flags |= kStreamSwapped;
  else
    s->flags &= uint16_t(~kStreamSwapped);
  return old;
}
