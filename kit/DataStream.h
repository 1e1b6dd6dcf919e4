// Data streams: one interface over an open file (optionally buffered), a
// relocatable block that grows as it is written, or a byte counter.
// Results are codes: 0, 38 end of file, 131 negative position, 6 not a file
// stream, 8 no memory, 30 read from a counting stream, or a file-system code.
#pragma once

#include "platform/core/Files.h"
#include "platform/core/Memory.h"

enum : int32_t { kStreamFile = 0, kStreamBlock = 1, kStreamCount = 2 };

enum : uint16_t {
  kStreamSwapped = 1,           // readers convert what they read
  kStreamBigEndianLengths = 2,  // lengths of handle blocks are big-endian
  kStreamGrowable = 4,          // set for block streams
};

struct DataStream;
using StreamRef = DataStream*;

using StreamReadProc = OSErr (*)(StreamRef, void* dest, int32_t* count);
using StreamWriteProc = OSErr (*)(StreamRef, const void* src, int32_t count);
using StreamProc = OSErr (*)(StreamRef);
using StreamLengthProc = OSErr (*)(StreamRef, int32_t length);
// A conversion procedure: converts count bytes in place.
using ConvertProc = void (*)(void* data, int32_t count);

struct DataStream {
  int32_t kind;
  uint16_t flags;
  int16_t roundMask;  // block streams: lengths round up to a multiple of mask + 1
  int32_t reference;  // file reference number (kind 0) or block handle (kind 1)
  int32_t position;
  int32_t length;
  int32_t bufferSize;            // 0 unbuffered
  int32_t bufStart, bufEnd;      // buffered file positions [start, end); -1 when empty
  int32_t dirtyStart, dirtyEnd;  // not yet written; 0x7FFFFFFF / 0 when clean
  Handle buffer;
  // The buffer's bytes. Only the stream resizes or frees its buffer, and a
  // block moves only then, so the address is kept rather than looked up for
  // every read.
  char* bufferBytes;
  StreamReadProc read;
  StreamWriteProc write;
  StreamProc setPosition;
  StreamLengthProc setLength;
  StreamProc flush;
  StreamProc refresh;
};

OSErr OpenStream(int32_t kind, int32_t reference, StreamRef* stream);
void CloseStream(StreamRef stream);
OSErr OpenFileStream(const FSSpec* spec, int8_t permission, StreamRef* stream);
OSErr CloseFileStream(StreamRef stream, bool flushToDisk);
OSErr CloseStreamAndDelete(StreamRef stream, const FSSpec* spec);

int32_t GetStreamLength(StreamRef stream);
int32_t GetStreamPosition(StreamRef stream);
OSErr SetStreamPosition(StreamRef stream, int32_t position);
OSErr SkipStream(StreamRef stream, int32_t delta);
OSErr SetStreamLength(StreamRef stream, int32_t length);
// Bytes from the position to the end.
inline int32_t StreamBytesLeft(StreamRef stream) { return stream->length - stream->position; }

OSErr ReadStream(StreamRef stream, void* dest, int32_t* count);
OSErr ReadStreamSwapped(StreamRef stream, void* dest, int32_t* count, ConvertProc convert);
OSErr WriteStream(StreamRef stream, const void* src, int32_t count);
OSErr ReadStreamLong(StreamRef stream, void* dest);
OSErr ReadStreamWord(StreamRef stream, void* dest);
OSErr WriteStreamLong(StreamRef stream, int32_t value);
OSErr WriteStreamWord(StreamRef stream, int16_t value);
// Exactly count bytes, or 38 (a convenience over ReadStream).
OSErr ReadStreamExactly(StreamRef stream, void* dest, int32_t count);
// The count bytes at the position when a file stream's buffer holds them all
// (the position then moves past them); null otherwise, nothing consumed. The
// bytes stay valid until the stream is read, written or moved again. Readers
// take most of a file a few bytes at a time, and this spares them a copy and
// a call for each.
inline const char* TakeBufferedBytes(StreamRef stream, int32_t count) {
  const int64_t end = int64_t(stream->position) + count;
  if (!stream->bufferBytes || stream->kind != kStreamFile || count < 0 || stream->bufStart < 0 ||
      stream->position < stream->bufStart || end > stream->bufEnd || end > stream->length)
    return nullptr;
  const char* bytes = stream->bufferBytes + (stream->position - stream->bufStart);
  stream->position = int32_t(end);
  return bytes;
}

OSErr WriteHandleBlock(StreamRef stream, Handle h);
OSErr ReadHandleBlock(StreamRef stream, Zone zone, Handle* out);

OSErr FlushStream(StreamRef stream, bool flushToDisk);
OSErr SetStreamBuffer(StreamRef stream, int32_t size);
bool SetStreamSwapped(StreamRef stream, bool swapped);
inline bool StreamIsSwapped(StreamRef stream) { return (stream->flags & kStreamSwapped) != 0; }
