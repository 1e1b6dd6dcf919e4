// Record files from the input. An even first byte opens the input as a file
// (read-only or read/write) and walks, reads, writes and frees records in it:
// nothing may loop, overrun or crash. An odd first byte builds a fresh file
// with operations chosen by the input and checks every live record against a
// model after each reopen.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "kit/RecordFile.h"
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
    std::string pattern = base + "/fuzz_record_file.XXXXXX";
    char* made = ::mkdtemp(pattern.data());
    if (!made) std::abort();
    auto* path = new std::string(made);  // never freed: the exit handler uses it
    std::atexit([] {
      ::unlink((ScratchFolder() + "/records").c_str());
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
};

struct Live {
  uint8_t id;
  std::string bytes;
};

// Walks every record; returns the live ones.
std::map<int32_t, Live> Records(RecordFile* rf, OSErr* err) {
  std::map<int32_t, Live> live;
  int32_t position = 0, size = 0, steps = 0;
  for (;;) {
    uint8_t id = 0;
    *err = NextRecord(rf, &position, &size, &id);
    if (*err || !position) break;
    CHECK(++steps <= GetStreamLength(rf->stream) / 6);
    CHECK(size >= 0 && position + size <= GetStreamLength(rf->stream));
    if (id == kFreeRecordId) continue;
    Handle h = 0;
    CHECK(ReadRecordHandle(rf, position, &h) == noErr);
    live[position] = {id, std::string(HandleData(h), size_t(size))};
    DisposeHandle(h);
  }
  return live;
}

void Hostile(const FSSpec& spec, Input& in, bool readOnly) {
  RecordFile rf;
  if (OpenRecordFile(&spec, readOnly, &rf) != noErr) return;
  OSErr err = noErr;
  std::map<int32_t, Live> live = Records(&rf, &err);
  int ops = 0;
  while (in.More() && ops++ < 50) {
    uint8_t op = in.Byte();
    switch (op % 4) {
      case 0: {
        int32_t size = in.Byte() * 3 - 1;
        std::string data(size_t(std::max(size, 0)), 'd');
        int32_t position = 0;
        WriteRecordById(&rf, uint8_t(in.Byte()), size, data.data(), &position);
        break;
      }
      case 1:
        if (!live.empty()) {
          auto it = live.begin();
          std::advance(it, in.Byte() % live.size());
          FreeRecord(&rf, it->first);
          live.erase(it);
        } else {
          FreeRecord(&rf, int32_t(in.Byte()) * 5);
        }
        break;
      case 2:
        RebuildRecordFreeChain(&rf);
        break;
      case 3: {
        int32_t position = 0, size = 0;
        FindRecordById(&rf, in.Byte(), &position, &size, true);
        break;
      }
    }
  }
  Records(&rf, &err);
  CloseRecordFile(&rf, false);
}

void Fresh(const FSSpec& spec0, Input& in) {
  FSSpec spec = spec0;
  int32_t extra = in.Byte() % 4 == 0 ? in.Byte() : 0;
  CHECK(CreateRecordFile(&spec, 0, 0, FourCC("fuzz"), extra) == noErr);
  RecordFile rf;
  CHECK(OpenRecordFile(&spec, false, &rf) == noErr);
  std::map<int32_t, Live> model;
  int ops = 0;
  while (in.More() && ops++ < 120) {
    uint8_t op = in.Byte();
    switch (op % 6) {
      case 0:
      case 1:
      case 2: {
        int32_t size = 1 + in.Byte() % 64 + (op & 0x80 ? 200 : 0);
        uint8_t id = uint8_t(1 + in.Byte() % 254);
        std::string data(size_t(size), char(in.Byte()));
        int32_t position = 0;
        CHECK(WriteRecordById(&rf, id, size, data.data(), &position) == noErr);
        // The new record overlaps no live one.
        for (const auto& [at, live] : model)
          CHECK(position + size <= at - 6 || at + int32_t(live.bytes.size()) <= position - 6);
        model[position] = {id, data};
        break;
      }
      case 3:
        if (!model.empty()) {
          auto it = model.begin();
          std::advance(it, in.Byte() % model.size());
          CHECK(FreeRecord(&rf, it->first) == noErr);
          model.erase(it);
        }
        break;
      case 4:
        CHECK(RebuildRecordFreeChain(&rf) == noErr);
        break;
      case 5:
        CHECK(CloseRecordFile(&rf, false) == noErr);
        CHECK(OpenRecordFile(&spec, (op & 8) != 0, &rf) == noErr);
        {
          OSErr err = noErr;
          CHECK(Records(&rf, &err).size() == model.size() && err == noErr);
        }
        if (op & 8) {
          CHECK(CloseRecordFile(&rf, false) == noErr);
          CHECK(OpenRecordFile(&spec, false, &rf) == noErr);
        }
        break;
    }
  }
  OSErr err = noErr;
  std::map<int32_t, Live> live = Records(&rf, &err);
  CHECK(err == noErr);
  CHECK(live.size() == model.size());
  for (const auto& [at, record] : model) {
    auto it = live.find(at);
    CHECK(it != live.end() && it->second.id == record.id && it->second.bytes == record.bytes);
  }
  CHECK(CloseRecordFile(&rf, false) == noErr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitMemoryManager(0, 256);
  if (size < 1) return 0;
  FSSpec spec;
  FSMakeFSSpec(ScratchFolder(), "records", &spec);
  FSpDelete(&spec);
  Input in{data, size, 1};
  if (data[0] & 1) {
    Fresh(spec, in);
    return 0;
  }
  // The file is the input after the first byte, up to a length set by the first
  // byte's upper bits; the bytes after it choose the operations.
  size_t length = std::min<size_t>(size - 1, size_t(data[0] >> 1) * 16 + 64);
  FSpCreate(&spec, 0, 0, 0);
  int16_t ref = 0;
  CHECK(FSpOpenDF(&spec, fsRdWrPerm, &ref) == noErr);
  int32_t n = int32_t(length);
  CHECK(FSWrite(ref, &n, data + 1) == noErr);
  FSClose(ref);
  in.at = 1 + length;
  Hostile(spec, in, (data[0] & 2) != 0);
  return 0;
}
