// Record files built byte by byte, and a record file on disk for the length
// of a test: what the tests of record files and of their upkeep share.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/ByteOrder.h"
#include "kit/RecordFile.h"
#include "platform/testing/Testing.h"

namespace record_file_test {

using testing_platform::ReadWholeFile;
using testing_platform::ScratchFolder;
using testing_platform::WriteWholeFile;

inline std::string BE32(int32_t v) {
  uint32_t b = ToBigEndian32(uint32_t(v));
  return std::string(reinterpret_cast<char*>(&b), 4);
}
inline std::string BE16(uint16_t v) {
  uint16_t b = ToBigEndian16(v);
  return std::string(reinterpret_cast<char*>(&b), 2);
}
// Copies the bytes because the offset, often 18, need not be aligned for a 32-bit read. The caller
// must pass an offset with four bytes left.
inline int32_t BE32At(const std::string& bytes, size_t at) {
  uint32_t v;
  std::memcpy(&v, bytes.data() + at, 4);
  return int32_t(FromBigEndian32(v));
}

// A record file's bytes: header, information block with the given head, extra area.
inline std::string FileStart(uint16_t version = 0x0102, int32_t freeHead = 0, int32_t extra = 0) {
  // The header is 4 + 2 + 4 + 4 + 4 = 18 bytes; the head and 42 zeros make the block of 46, 64 in
  // all.
  return "QDBF" + BE16(version) + "pref" + BE32(46) + BE32(extra) + BE32(freeHead) + std::string(42, '\0') +
         std::string(size_t(extra), '\0');
}
inline std::string Record(uint8_t id, int32_t size, char fill = 'r', int32_t slack = 0) {
  // Slack lies behind the data but is counted in the head length: size 3 with slack 5 gives a
  // length byte of 11 and 14 bytes in all.
  return std::string(1, char(id)) + std::string(1, char(6 + slack)) + BE32(size) + std::string(size_t(size), fill) +
         std::string(size_t(slack), '\0');
}
inline std::string FreeRecordBytes(int32_t space, int32_t next) {
  // space must be at least 8, for the repeated size and the link.
  return std::string("\xFF\x06", 2) + BE32(space) + BE32(space) + BE32(next) + std::string(size_t(space - 8), '\0');
}

struct Entry {
  int32_t position, size;
  uint8_t id;
  bool operator==(const Entry&) const = default;
};

inline std::vector<Entry> Walk(RecordFile* rf, uint8_t want = 0) {
  std::vector<Entry> all;
  int32_t position = 0, size = 0;
  for (;;) {
    // Set again on each round, because NextRecord overwrites it with the id found. Position 0 both
    // starts the walk and ends it, also after an error.
    uint8_t id = want;
    EXPECT_EQ(NextRecord(rf, &position, &size, &id), noErr);
    if (!position) break;
    all.push_back({position, size, id});
  }
  return all;
}

struct Fixture {
  ScratchFolder dir;
  FSSpec spec;
  RecordFile rf;
  // The zeroed rf has a null stream, so the destructor skips the close when nothing was opened.
  Fixture() {
    FSMakeFSSpec(dir.Path(), "prefs", &spec);
    std::memset(&rf, 0, sizeof rf);
  }
  ~Fixture() {
    if (rf.stream) CloseRecordFile(&rf, false);
  }
  void Create(int32_t extra = 0) {
    ASSERT_EQ(CreateRecordFile(&spec, FourCC("QBDA"), FourCC("PREF"), FourCC("pref"), extra), noErr);
  }
  void Open(bool readOnly = false) { ASSERT_EQ(OpenRecordFile(&spec, readOnly, &rf), noErr); }
  void Close() { ASSERT_EQ(CloseRecordFile(&rf, false), noErr); }
  int32_t Write(uint8_t id, int32_t size, char fill = 'w') {
    std::string data(size_t(size), fill);
    int32_t position = -1;
    EXPECT_EQ(WriteRecordById(&rf, id, size, data.data(), &position), noErr);
    return position;
  }
  // Reads by path, so bytes still in the stream's buffer do not show.
  std::string Disk() const { return ReadWholeFile(FSSpecPath(spec)); }
  void SetDisk(const std::string& bytes) const { WriteWholeFile(FSSpecPath(spec), bytes); }
  int32_t Length() const { return GetStreamLength(rf.stream); }
};

}  // namespace record_file_test
