// Reads (and writes) a file through a file stream, buffered and unbuffered,
// with operations chosen by the input, and checks every result against a
// plain model of the file's bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kit/ByteOrder.h"
#include "kit/DataStream.h"
#include "kit/FileTag.h"
#include "platform/core/Files.h"
#include "platform/core/Memory.h"

namespace {

#define CHECK(cond)                \
  do {                             \
    if (!(cond)) __builtin_trap(); \
  } while (0)

// A private folder for the run, in memory where the system offers it (the
// record file flushes to disk often), removed when the run ends.
const std::string& ScratchFolder() {
  static const std::string* folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (tmp && *tmp ? tmp : "/tmp");
    std::string pattern = base + "/fuzz_data_stream.XXXXXX";
    char* made = ::mkdtemp(pattern.data());
    if (!made) std::abort();
    auto* path = new std::string(made);  // never freed: the exit handler uses it
    std::atexit([] {
      ::unlink((ScratchFolder() + "/stream").c_str());
      ::rmdir(ScratchFolder().c_str());
    });
    return path;
  }();
  return *folder;
}

struct Input {
  const uint8_t* data;
  size_t size, at = 0;
  bool More() const { return at < size; }
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  uint16_t Word() { return uint16_t(Byte() | (Byte() << 8)); }
};

struct Model {
  std::string bytes;
  int32_t position = 0;
  int32_t Length() const { return int32_t(bytes.size()); }
};

void CheckRead(StreamRef s, Model& m, int32_t want, bool withDest) {
  char buffer[300];
  int32_t count = want;
  OSErr err = ReadStream(s, withDest ? buffer : nullptr, &count);
  int32_t expected = std::min(want, m.Length() - m.position);
  CHECK(err == (expected < want ? kErrEndOfFile : noErr));
  CHECK(count == expected);
  if (withDest) CHECK(std::memcmp(buffer, m.bytes.data() + m.position, size_t(count)) == 0);
  m.position += count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitMemoryManager(0, 256);
  Input in{data, size};
  // The first byte sets the file's length apart from the operations.
  size_t contentSize = std::min<size_t>(size, size_t(in.Byte()) * 4);
  std::string content(reinterpret_cast<const char*>(data), contentSize);
  FSSpec spec;
  FSMakeFSSpec(ScratchFolder(), "stream", &spec);
  FSpDelete(&spec);
  FSpCreate(&spec, 0, 0, 0);
  {
    int16_t ref = 0;
    CHECK(FSpOpenDF(&spec, fsRdWrPerm, &ref) == noErr);
    int32_t n = int32_t(content.size());
    CHECK(FSWrite(ref, &n, content.data()) == noErr);
    SetFPos(ref, fsFromStart, 0);
    FSClose(ref);
  }
  StreamRef s = nullptr;
  CHECK(OpenFileStream(&spec, 0, &s) == noErr);
  Model m{content, 0};
  int ops = 0;
  while (in.More() && ops++ < 200) {
    CHECK(GetStreamPosition(s) == m.position);
    CHECK(GetStreamLength(s) == m.Length());
    switch (in.Byte() % 14) {
      case 0: {
        int32_t target = int32_t(in.Word() % (m.Length() + 8)) - 4;
        OSErr err = SetStreamPosition(s, target);
        if (target < 0)
          CHECK(err == kErrNegativeSeek);
        else if (target > m.Length())
          CHECK(err == kErrEndOfFile);
        else {
          CHECK(err == noErr);
          m.position = target;
        }
        break;
      }
      case 1:
        CheckRead(s, m, in.Byte(), true);
        break;
      case 2:
        CheckRead(s, m, in.Byte(), false);
        break;
      case 3: {
        uint32_t l = 0;
        OSErr err = ReadStreamLong(s, &l);
        if (m.Length() - m.position < 4) {
          CHECK(err == kErrEndOfFile);
          m.position = m.Length();
        } else {
          uint32_t expected;
          std::memcpy(&expected, m.bytes.data() + m.position, 4);
          if (StreamIsSwapped(s)) SwapLong(&expected);
          CHECK(err == noErr && l == expected);
          m.position += 4;
        }
        break;
      }
      case 4: {
        uint16_t w = 0;
        OSErr err = ReadStreamWord(s, &w);
        if (m.Length() - m.position < 2) {
          CHECK(err == kErrEndOfFile);
          m.position = m.Length();
        } else {
          uint16_t expected;
          std::memcpy(&expected, m.bytes.data() + m.position, 2);
          if (StreamIsSwapped(s)) SwapWord(&expected);
          CHECK(err == noErr && w == expected);
          m.position += 2;
        }
        break;
      }
      case 5: {
        char buffer[64];
        int32_t count = in.Byte() % 64;
        int32_t at = m.position;
        OSErr err = ReadStreamSwapped(s, buffer, &count, SwapLongs);
        if (err == noErr && StreamIsSwapped(s)) SwapLongs(buffer, count);
        CHECK(std::memcmp(buffer, m.bytes.data() + at, size_t(count)) == 0);
        m.position += count;
        break;
      }
      case 6: {
        Handle h = 0;
        int32_t at = m.position;
        OSErr err = ReadHandleBlock(s, nullptr, &h);
        m.position = GetStreamPosition(s);
        CHECK(m.position >= at && m.position <= m.Length());
        if (err == noErr && h) {
          CHECK(m.position == at + 4 + GetHandleSize(h));
          CHECK(std::memcmp(HandleData(h), m.bytes.data() + at + 4, size_t(GetHandleSize(h))) == 0);
        }
        DisposeHandle(h);
        break;
      }
      case 7: {
        OSType type = 0;
        uint16_t version = 0;
        Boolean swapped = 0;
        OSErr err = ReadFileTag(s, &type, &version, &swapped);
        m.position = GetStreamPosition(s);
        CHECK(m.position >= 0 && m.position <= m.Length());
        if (err == noErr) SetStreamSwapped(s, swapped);
        break;
      }
      case 8:
        CHECK(SetStreamBuffer(s, int32_t(in.Byte()) * 16) == noErr);
        break;
      case 9:
        SetStreamSwapped(s, !StreamIsSwapped(s));
        break;
      case 10: {
        int32_t delta = int32_t(int8_t(in.Byte()));
        OSErr err = SkipStream(s, delta);
        int32_t target = m.position + delta;
        if (delta == 0 || (target >= 0 && target <= m.Length())) {
          CHECK(err == noErr);
          m.position = target;
        } else {
          CHECK(err == (target < 0 ? kErrNegativeSeek : kErrEndOfFile));
        }
        break;
      }
      case 11: {
        int32_t count = in.Byte() % 200;
        std::string bytes(size_t(count), char(in.Byte()));
        CHECK(WriteStream(s, bytes.data(), count) == noErr);
        if (m.position + count > m.Length()) m.bytes.resize(size_t(m.position + count));
        m.bytes.replace(size_t(m.position), size_t(count), bytes);
        m.position += count;
        break;
      }
      case 12: {
        int32_t length = in.Word() % 1200;
        CHECK(SetStreamLength(s, length) == noErr);
        m.bytes.resize(size_t(length), '\0');
        m.position = std::min(m.position, length);
        break;
      }
      case 13: {
        int32_t count = in.Byte() % 100;
        CHECK(WriteStream(s, nullptr, count) == noErr);
        if (m.position + count > m.Length()) m.bytes.resize(size_t(m.position + count), '\0');
        m.position += count;
        break;
      }
    }
    if (in.Byte() % 8 == 0) CHECK(FlushStream(s, false) == noErr);
  }
  CHECK(CloseFileStream(s, false) == noErr);
  // What reached the file is exactly the model.
  int16_t ref = 0;
  CHECK(FSpOpenDF(&spec, fsRdPerm, &ref) == noErr);
  int32_t length = 0;
  GetEOF(ref, &length);
  CHECK(length == m.Length());
  std::string disk(size_t(length), '\0');
  int32_t n = length;
  FSRead(ref, &n, disk.data());
  FSClose(ref);
  CHECK(disk == m.bytes);
  return 0;
}
