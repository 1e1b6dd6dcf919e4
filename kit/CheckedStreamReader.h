// A reader over a stream that checks every length against where the data end
// before it reads, for file readers that must meet truncated and corrupt input
// with a message rather than a read past the end. A read, skip or seek that
// would leave the data goes to RunsShort with what ran short; a stream call
// that fails goes to Failed with its code. The reader's owner decides what
// each means (a damaged-file message, a question whether to recover) and raises
// a failure (kit/FailureFrames.h) there.
//
//   class SheetReader : CheckedStreamReader {
//     void RunsShort(const char* reason) override { Damaged(reason); }
//     void Failed(OSErr err) override { RaiseFailure(err); }
//     ...
//     uint16_t count = Word();
//     Need(int64_t(count) * kEntrySize, "the entries run past the end of the data");
//   };
#pragma once

#include <cstdint>
#include <cstring>

#include "kit/DataStream.h"

class CheckedStreamReader {
 public:
  // What the owner reads: the data run from first (the lowest place a seek may
  // go) to end (at most the stream's length). Numbers are converted when
  // swapped. shortReason is handed to RunsShort for a record, number or skip
  // that runs past the end, seekReason for a seek outside the data.
  struct Extent {
    int32_t first = 0;
    int32_t end = 0;
    const char* shortReason = nullptr;
    const char* seekReason = nullptr;
  };
  CheckedStreamReader(StreamRef stream, bool swapped, const Extent& extent)
      : stream_(stream), swapped_(swapped), extent_(extent) {}
  virtual ~CheckedStreamReader() = default;
  CheckedStreamReader(const CheckedStreamReader&) = delete;
  CheckedStreamReader& operator=(const CheckedStreamReader&) = delete;

  // Where the data end, and the bytes from the stream's place to there.
  int32_t End() const { return extent_.end; }
  int64_t Left() const { return int64_t(extent_.end) - GetStreamPosition(stream_); }
  // RunsShort(reason, or the short reason when none) unless 0 <= bytes <= Left().
  void Need(int64_t bytes, const char* reason = nullptr);
  // Moves to offset, which must lie within the data (first to end).
  void Seek(uint32_t offset);
  // A read that lies within the data and in the stream's buffer is copied
  // from there at once: a reader takes most of a file a few bytes at a time.
  void Read(void* buffer, int32_t count) {
    if (count >= 0 && int64_t(stream_->position) + count <= extent_.end)
      if (const char* bytes = TakeBufferedBytes(stream_, count)) {
        std::memcpy(buffer, bytes, size_t(count));
        return;
      }
    ReadChecked(buffer, count);
  }
  // Nothing for a count of 0 or less.
  void Skip(int64_t count);
  uint32_t Long() {
    uint32_t v = 0;
    Read(&v, 4);
    if (swapped_) v = SwapLongValue(v);
    return v;
  }
  uint16_t Word() {
    uint16_t v = 0;
    Read(&v, 2);
    if (swapped_) v = SwapWordValue(v);
    return v;
  }
  // A record of size bytes stored in stored bytes (never fewer): the stored
  // surplus is skipped.
  void Record(void* buffer, int32_t size, int32_t stored) {
    Read(buffer, size);
    if (stored > size) Skip(int64_t(stored) - size);
  }
  // A code other than noErr goes to Failed.
  void Check(OSErr err) {
    if (err) Failed(err);
  }

 protected:
  // Both raise a failure; only with no failure frame armed do they return, and
  // the read then goes on as if the bytes had been there.
  virtual void RunsShort(const char* reason) = 0;
  virtual void Failed(OSErr err) = 0;

  StreamRef stream_;
  bool swapped_;

 private:
  void ReadChecked(void* buffer, int32_t count);
  static uint32_t SwapLongValue(uint32_t v);
  static uint16_t SwapWordValue(uint16_t v);

  Extent extent_;
};
