// What every fuzz target shares: a check that stops the run on the input at
// hand (libFuzzer keeps that input), the program-wide start, the input's bytes
// in a block with a stream over it, a block to write into, a private scratch
// folder with files in it, and the leak watch of the application zone.
#pragma once

#include <unistd.h>

#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "kit/DataStream.h"
#include "platform/core/Files.h"
#include "platform/core/Memory.h"

#define FUZZ_CHECK(cond)           \
  do {                             \
    if (!(cond)) __builtin_trap(); \
  } while (0)

namespace fuzz {

// The memory manager and an offscreen Qt application (fonts, images), made
// once for the run.
inline void StartOffscreenApplication() {
  static bool started = [] {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    InitMemoryManager(0, 256);
    new QGuiApplication(argc, argv);
    return true;
  }();
  (void)started;
}

// The bytes in a new block of the application zone, with a block stream over
// it positioned at the start; both go with the object.
class BytesStream {
 public:
  BytesStream(const void* data, size_t size) {
    InitMemoryManager(0, 256);
    block_ = NewHandle(Size(size));
    if (!block_) return;
    if (size) std::memcpy(HandleData(block_), data, size);
    if (OpenStream(kStreamBlock, int32_t(block_), &stream_) != noErr) stream_ = nullptr;
  }
  explicit BytesStream(const std::string& bytes) : BytesStream(bytes.data(), bytes.size()) {}
  ~BytesStream() {
    if (stream_) CloseStream(stream_);
    DisposeHandle(block_);
  }
  BytesStream(const BytesStream&) = delete;
  BytesStream& operator=(const BytesStream&) = delete;

  // Null when the block or the stream could not be had.
  StreamRef get() const { return stream_; }
  // Everything the stream holds now (after writes through it, too).
  std::string Bytes() const {
    if (!stream_) return {};
    return std::string(HandleData(block_), size_t(GetStreamLength(stream_)));
  }

 private:
  Handle block_ = 0;
  StreamRef stream_ = nullptr;
};

// An empty block to write into, through the stream.
class WrittenBytes : public BytesStream {
 public:
  WrittenBytes() : BytesStream(nullptr, 0) {}
};

// The input read from the front, a byte or a word at a time; zeros past the end.
struct InputBytes {
  const uint8_t* data;
  size_t size, at = 0;
  bool More() const { return at < size; }
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  uint16_t Word() { return uint16_t(Byte() | (Byte() << 8)); }
};

// A private folder for the run, in memory where the system offers it (the
// file-based targets flush to disk often), removed with what is in it when
// the run ends.
inline const std::string& ScratchFolder() {
  static const std::string* folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (tmp && *tmp ? tmp : "/tmp");
    std::string pattern = base + "/quorl-fuzz.XXXXXX";
    char* made = ::mkdtemp(pattern.data());
    if (!made) std::abort();
    // Kept to the very end: the exit handler removes the folder.
    auto* path = new std::string(made);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchFolder(), ignored);
    });
    return path;
  }();
  return *folder;
}

// A file of the scratch folder holding the bytes (made anew).
inline FSSpec ScratchFile(const char* name, const void* data, size_t size) {
  FSSpec spec;
  FSMakeFSSpec(ScratchFolder(), name, &spec);
  FSpDelete(&spec);
  FUZZ_CHECK(FSpCreate(&spec, 0, 0, 0) == noErr);
  int16_t file = 0;
  FUZZ_CHECK(FSpOpenDF(&spec, fsRdWrPerm, &file) == noErr);
  int32_t count = int32_t(size);
  FUZZ_CHECK(FSWrite(file, &count, data) == noErr && count == int32_t(size));
  FSClose(file);
  return spec;
}

// Everything the file holds.
inline std::string FileBytes(const FSSpec& spec) {
  int16_t file = 0;
  FUZZ_CHECK(FSpOpenDF(&spec, fsRdPerm, &file) == noErr);
  int32_t length = 0;
  GetEOF(file, &length);
  std::string bytes(size_t(length), '\0');
  int32_t count = length;
  FUZZ_CHECK(FSRead(file, &count, bytes.data()) == noErr && count == length);
  FSClose(file);
  return bytes;
}

// Stops the run when the input leaves a block of the application zone behind:
// a reader that fails half-way frees what it made, and what was read and
// disposed of leaves nothing. Program-wide state must exist before the watch
// starts (made in the target's set-up or before the first watch).
class ZoneLeakWatch {
 public:
  ZoneLeakWatch() {
    InitMemoryManager(0, 256);
    blocks_ = MemPoolBlockCount(gApplicationZone);
  }
  ~ZoneLeakWatch() { FUZZ_CHECK(MemPoolBlockCount(gApplicationZone) == blocks_); }
  ZoneLeakWatch(const ZoneLeakWatch&) = delete;
  ZoneLeakWatch& operator=(const ZoneLeakWatch&) = delete;

 private:
  int32_t blocks_ = 0;
};

}  // namespace fuzz
