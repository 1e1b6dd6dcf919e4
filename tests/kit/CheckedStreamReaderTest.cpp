// The checked reader reads records and numbers in either byte order within
// the data's extent, and hands whatever would leave it to its owner with the
// reason the owner gave.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/CheckedStreamReader.h"
#include "kit/FailureFrames.h"
#include "tests/kit/KitTestSupport.h"

using namespace kit_test;

namespace {

constexpr int32_t kShort = 0x5107;

// Notes each reason and ends the read as the file readers do.
class NotingReader : public CheckedStreamReader {
 public:
  NotingReader(StreamRef stream, bool swapped, int32_t first, int32_t end)
      : CheckedStreamReader(stream, swapped, Extent{first, end, "record", "section"}) {}
  std::vector<std::string> reasons;
  OSErr failed = noErr;

 protected:
  void RunsShort(const char* reason) override {
    reasons.push_back(reason ? reason : "");
    RaiseFailure(kShort);
  }
  void Failed(OSErr err) override {
    failed = err;
    RaiseFailure(err);
  }
};

// Bytes 0..15, then four bytes after the data's end.
std::string Data() {
  std::string bytes;
  for (int i = 0; i < 20; ++i) bytes += char(i);
  return bytes;
}

TEST(CheckedStreamReader, NumbersInBothByteOrdersAndRecordsWithSurplus) {
  for (bool swapped : {false, true}) {
    BlockStream b(Data());
    NotingReader r(b.s, swapped, 2, 16);
    uint32_t l = 0;
    uint16_t w = 0;
    uint8_t record[3] = {};
    ASSERT_EQ(ArmFailureFrame([&] {
                r.Seek(2);
                l = r.Long();
                w = r.Word();
                r.Record(record, 3, 5);  // bytes 8..10, then 11..12 skipped
              }),
              0);
    uint32_t native = 0;
    std::memcpy(&native, Data().data() + 2, 4);
    uint16_t nativeWord = 0;
    std::memcpy(&nativeWord, Data().data() + 6, 2);
    EXPECT_EQ(l, swapped ? __builtin_bswap32(native) : native);
    EXPECT_EQ(w, swapped ? __builtin_bswap16(nativeWord) : nativeWord);
    EXPECT_EQ(record[0], 8);
    EXPECT_EQ(record[2], 10);
    EXPECT_EQ(r.Left(), 3);
    EXPECT_EQ(r.End(), 16);
    EXPECT_TRUE(r.reasons.empty());
  }
}

TEST(CheckedStreamReader, WhatLeavesTheDataGoesToTheOwnerWithItsReason) {
  struct Case {
    const char* what;
    void (*step)(NotingReader&);
    const char* reason;
  } cases[] = {
      {"a read past the end",
       [](NotingReader& r) {
         char c[4];
         r.Read(c, 4);
       },
       "record"},
      {"a long past the end",
       [](NotingReader& r) {
         r.Skip(1);
         r.Long();
       },
       "record"},
      {"a skip past the end", [](NotingReader& r) { r.Skip(3); }, "record"},
      {"a negative need", [](NotingReader& r) { r.Need(-1, "count"); }, "count"},
      {"a need beyond the end", [](NotingReader& r) { r.Need(3, "count"); }, "count"},
      {"a seek before the first byte", [](NotingReader& r) { r.Seek(1); }, "section"},
      {"a seek past the end", [](NotingReader& r) { r.Seek(17); }, "section"},
  };
  for (const auto& c : cases) {
    BlockStream b(Data());
    NotingReader r(b.s, false, 2, 16);
    ASSERT_EQ(ArmFailureFrame([&] { r.Seek(14); }), 0);
    EXPECT_EQ(ArmFailureFrame([&] { c.step(r); }), kShort) << c.what;
    EXPECT_EQ(r.reasons, std::vector<std::string>{c.reason}) << c.what;
  }
  // Reaching the end exactly, and skipping nothing, are fine.
  BlockStream b(Data());
  NotingReader r(b.s, false, 2, 16);
  EXPECT_EQ(ArmFailureFrame([&] {
              r.Seek(16);
              r.Skip(0);
              r.Skip(-4);
              r.Need(0);
            }),
            0);
  EXPECT_TRUE(r.reasons.empty());
}

TEST(CheckedStreamReader, AFailingStreamCallGoesToFailed) {
  // The extent may claim more than the stream holds: the stream's own end of
  // file is then a failed call, not a short read.
  BlockStream b(Data());
  NotingReader r(b.s, false, 0, 40);
  ASSERT_EQ(ArmFailureFrame([&] { r.Seek(18); }), 0);
  EXPECT_EQ(ArmFailureFrame([&] { r.Long(); }), kErrEndOfFile);
  EXPECT_EQ(r.failed, kErrEndOfFile);
  EXPECT_TRUE(r.reasons.empty());
}

}  // namespace
