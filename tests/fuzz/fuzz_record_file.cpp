// Record files from the input. An even first byte opens the input as a file
// (read-only or read/write) and walks, reads, writes and frees records in it:
// nothing may loop, overrun or crash. An odd first byte builds a fresh file
// with operations chosen by the input and checks every live record against a
// model after each reopen.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "kit/RecordFile.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using fuzz::InputBytes;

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
    FUZZ_CHECK(++steps <= GetStreamLength(rf->stream) / 6);
    FUZZ_CHECK(size >= 0 && position + size <= GetStreamLength(rf->stream));
    if (id == kFreeRecordId) continue;
    Handle h = 0;
    FUZZ_CHECK(ReadRecordHandle(rf, position, &h) == noErr);
    live[position] = {id, std::string(HandleData(h), size_t(size))};
    DisposeHandle(h);
  }
  return live;
}

// The records read from a file write into a fresh one and read back the same,
// in the same order. The writer takes ids 1 to 254 with at least one byte of
// data: other records (which a file may hold) are left out.
void CheckCopy(const std::map<int32_t, Live>& live) {
  FSSpec spec = fuzz::ScratchFile("copy", "", 0);
  FUZZ_CHECK(CreateRecordFile(&spec, 0, 0, FourCC("fuzz"), 0) == noErr);
  RecordFile rf;
  FUZZ_CHECK(OpenRecordFile(&spec, false, &rf) == noErr);
  std::map<int32_t, Live> written;
  for (const auto& [at, record] : live) {
    if (record.id == 0 || record.id == kFreeRecordId || record.bytes.empty()) continue;
    int32_t position = 0;
    FUZZ_CHECK(WriteRecordById(&rf, record.id, int32_t(record.bytes.size()), record.bytes.data(), &position) == noErr);
    written[position] = record;
  }
  FUZZ_CHECK(CloseRecordFile(&rf, false) == noErr);
  FUZZ_CHECK(OpenRecordFile(&spec, true, &rf) == noErr);
  OSErr err = noErr;
  std::map<int32_t, Live> back = Records(&rf, &err);
  FUZZ_CHECK(err == noErr && back.size() == written.size());
  for (auto a = back.begin(), b = written.begin(); a != back.end(); ++a, ++b)
    FUZZ_CHECK(a->first == b->first && a->second.id == b->second.id && a->second.bytes == b->second.bytes);
  FUZZ_CHECK(CloseRecordFile(&rf, false) == noErr);
}

void Hostile(const FSSpec& spec, InputBytes& in, bool readOnly) {
  RecordFile rf;
  if (OpenRecordFile(&spec, readOnly, &rf) != noErr) return;
  OSErr err = noErr;
  std::map<int32_t, Live> live = Records(&rf, &err);
  CheckCopy(live);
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

void Fresh(const FSSpec& spec0, InputBytes& in) {
  FSSpec spec = spec0;
  int32_t extra = in.Byte() % 4 == 0 ? in.Byte() : 0;
  FUZZ_CHECK(CreateRecordFile(&spec, 0, 0, FourCC("fuzz"), extra) == noErr);
  RecordFile rf;
  FUZZ_CHECK(OpenRecordFile(&spec, false, &rf) == noErr);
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
        FUZZ_CHECK(WriteRecordById(&rf, id, size, data.data(), &position) == noErr);
        // The new record overlaps no live one.
        for (const auto& [at, live] : model)
          FUZZ_CHECK(position + size <= at - 6 || at + int32_t(live.bytes.size()) <= position - 6);
        model[position] = {id, data};
        break;
      }
      case 3:
        if (!model.empty()) {
          auto it = model.begin();
          std::advance(it, in.Byte() % model.size());
          FUZZ_CHECK(FreeRecord(&rf, it->first) == noErr);
          model.erase(it);
        }
        break;
      case 4:
        FUZZ_CHECK(RebuildRecordFreeChain(&rf) == noErr);
        break;
      case 5:
        FUZZ_CHECK(CloseRecordFile(&rf, false) == noErr);
        FUZZ_CHECK(OpenRecordFile(&spec, (op & 8) != 0, &rf) == noErr);
        {
          OSErr err = noErr;
          FUZZ_CHECK(Records(&rf, &err).size() == model.size() && err == noErr);
        }
        if (op & 8) {
          FUZZ_CHECK(CloseRecordFile(&rf, false) == noErr);
          FUZZ_CHECK(OpenRecordFile(&spec, false, &rf) == noErr);
        }
        break;
    }
  }
  OSErr err = noErr;
  std::map<int32_t, Live> live = Records(&rf, &err);
  FUZZ_CHECK(err == noErr);
  FUZZ_CHECK(live.size() == model.size());
  for (const auto& [at, record] : model) {
    auto it = live.find(at);
    FUZZ_CHECK(it != live.end() && it->second.id == record.id && it->second.bytes == record.bytes);
  }
  FUZZ_CHECK(CloseRecordFile(&rf, false) == noErr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzz::ZoneLeakWatch watch;
  InputBytes in{data, size, 1};
  if (data[0] & 1) {
    FSSpec spec;
    FSMakeFSSpec(fuzz::ScratchFolder(), "records", &spec);
    FSpDelete(&spec);
    Fresh(spec, in);
    return 0;
  }
  // The file is the input after the first byte, up to a length set by the first
  // byte's upper bits; the bytes after it choose the operations.
  size_t length = std::min<size_t>(size - 1, size_t(data[0] >> 1) * 16 + 64);
  FSSpec spec = fuzz::ScratchFile("records", data + 1, length);
  in.at = 1 + length;
  Hostile(spec, in, (data[0] & 2) != 0);
  return 0;
}
