/*
 * Exercises streams over a byte counter, a memory block and a file through the same read, write,
 * seek and length calls. Block tests write first, then move the position back before reading,
 * because both directions share one position. File tests work in a scratch folder and compare what
 * ends up on disk with a copy kept in memory, with and without a buffer. Handle blocks and typed
 * numbers are read back through the flags that set their byte order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kit/DataStream.h"
#include "platform/testing/Testing.h"
#include "tests/kit/KitTestSupport.h"

using testing_platform::ScratchFolder;

using namespace kit_test;

namespace {}  // namespace

// A counting stream keeps only totals: 10 bytes and then 6 from a null source make 16. Reading
// fails even at position 0 and sets the count to 0. Since the file close refuses this kind of
// stream, CloseStream must still release it.
TEST(DataStream, CountingStreamCountsAndRefusesReads) {
  StreamRef s = nullptr;
  ASSERT_EQ(OpenStream(kStreamCount, 0, &s), noErr);
  EXPECT_EQ(WriteStream(s, "0123456789", 10), noErr);
  EXPECT_EQ(WriteStream(s, nullptr, 6), noErr);
  EXPECT_EQ(GetStreamPosition(s), 16);
  EXPECT_EQ(GetStreamLength(s), 16);
  ASSERT_EQ(SetStreamPosition(s, 0), noErr);
  char buf[4];
  int32_t n = 4;
  EXPECT_EQ(ReadStream(s, buf, &n), kErrReadFault);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(CloseFileStream(s, false), kErrInvalidHandle);
  CloseStream(s);
}

TEST(DataStream, BlockStreamReadsPositionsAndEnds) {
  BlockStream b;
  std::string data(100, 0);
  for (int i = 0; i < 100; ++i) data[size_t(i)] = char(i);
  ASSERT_EQ(WriteStream(b.s, data.data(), 100), noErr);
  EXPECT_EQ(GetHandleSize(b.h), 100);
  struct Case {
    int32_t position;
    OSErr expected;
  } seeks[] = {{-1, kErrNegativeSeek}, {101, kErrEndOfFile}, {100, noErr}, {95, noErr}};
  // Seeking to the end itself, 100, is allowed, while 101 is not. The order matters: the last seek
  // leaves the position at 95 for the read below.
  for (const auto& c : seeks) EXPECT_EQ(SetStreamPosition(b.s, c.position), c.expected) << c.position;
  char buf[10] = {};
  int32_t n = 10;
  // Only 5 of the 10 bytes asked for exist, so the read delivers those, reports their number in n
  // and still returns end of file.
  EXPECT_EQ(ReadStream(b.s, buf, &n), kErrEndOfFile);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(buf[0], 95);
  EXPECT_EQ(GetStreamPosition(b.s), 100);
  // A read without a destination moves like a read.
  SetStreamPosition(b.s, 10);
  n = 20;
  EXPECT_EQ(ReadStream(b.s, nullptr, &n), noErr);
  EXPECT_EQ(GetStreamPosition(b.s), 30);
  // From position 30, going back 31 would land at -1.
  EXPECT_EQ(SkipStream(b.s, -31), kErrNegativeSeek);
}

TEST(DataStream, NullSourceReservesBytesInABlock) {
  BlockStream b;
  WriteStream(b.s, "ab", 2);
  EXPECT_EQ(WriteStream(b.s, nullptr, 30), noErr);
  EXPECT_EQ(GetHandleSize(b.h), 32);
  EXPECT_EQ(GetStreamPosition(b.s), 32);
}

TEST(DataStream, TypedReadsFollowTheSwappedFlag) {
  BlockStream b;
  WriteStreamLong(b.s, 0x01020304);
  WriteStreamWord(b.s, 0x0506);
  SetStreamPosition(b.s, 0);
  // The call returns the previous setting: false here, and true when it is switched off again
  // below. The numbers were written before the switch, so reading them reverses their bytes.
  EXPECT_FALSE(SetStreamSwapped(b.s, true));
  int32_t l = 0;
  int16_t w = 0;
  ASSERT_EQ(ReadStreamLong(b.s, &l), noErr);
  ASSERT_EQ(ReadStreamWord(b.s, &w), noErr);
  EXPECT_EQ(l, 0x04030201);
  EXPECT_EQ(w, 0x0605);
  EXPECT_TRUE(SetStreamSwapped(b.s, false));
}

// A block is a four-byte length followed by its bytes. A null handle and an empty one both take
// four bytes but must stay distinct: the first reads back as null, the second as a real handle of
// size 0.
TEST(DataStream, HandleBlocksRoundTripInBothLengthOrders) {
  for (bool bigEndian : {false, true}) {
    BlockStream b;
    if (bigEndian) b.s->flags |= kStreamBigEndianLengths;
    Handle none = 0, empty = NewHandle(0), full = NewHandle(3);
    std::memcpy(HandleData(full), "xyz", 3);
    ASSERT_EQ(WriteHandleBlock(b.s, none), noErr);
    ASSERT_EQ(WriteHandleBlock(b.s, empty), noErr);
    ASSERT_EQ(WriteHandleBlock(b.s, full), noErr);
    EXPECT_EQ(GetStreamLength(b.s), 4 + 4 + 7);
    if (bigEndian) {
      // Skips the null handle's length and compares the next two: 0 for the empty handle and 3 for
      // the full one, high byte first.
      EXPECT_EQ(std::memcmp(HandleData(b.h) + 4, "\0\0\0\0\0\0\0\x03", 8), 0);
    }
    SetStreamPosition(b.s, 0);
    // Starts out non-zero to show that reading a null block overwrites the caller's handle.
    Handle r1 = 1, r2 = 0, r3 = 0;
    EXPECT_EQ(ReadHandleBlock(b.s, nullptr, &r1), noErr);
    EXPECT_EQ(r1, 0u);
    EXPECT_EQ(ReadHandleBlock(b.s, nullptr, &r2), noErr);
    ASSERT_NE(r2, 0u);
    EXPECT_EQ(GetHandleSize(r2), 0);
    EXPECT_EQ(ReadHandleBlock(b.s, nullptr, &r3), noErr);
    ASSERT_EQ(GetHandleSize(r3), 3);
    EXPECT_EQ(std::memcmp(HandleData(r3), "xyz", 3), 0);
    for (Handle h : {empty, full, r2, r3}) DisposeHandle(h);
  }
}

// Just three bytes follow each stored length, so the two large values claim more than the stream
// holds and -7 is no length at all. Each read must fail and leave the handle null.
TEST(DataStream, HandleBlockLengthIsNeverTrusted) {
  BlockStream b;
  for (int32_t stored : {0x7FFFFFF0, 1000, -7}) {
    SetStreamLength(b.s, 0);
    WriteStream(b.s, &stored, 4);
    WriteStream(b.s, "abc", 3);
    SetStreamPosition(b.s, 0);
    Handle h = 0;
    EXPECT_NE(ReadHandleBlock(b.s, nullptr, &h), noErr) << stored;
    EXPECT_EQ(h, 0u);
  }
}

TEST(DataStream, BufferSizesRoundWithoutWrapping) {
  BlockStream b;
  struct Case {
    int32_t asked, got;
  } cases[] = {{100, 512}, {513, 516}, {4096, 4096}};
  // Small sizes rise to 512 and others round up to a multiple of four, so 513 gives 516. Rounding
  // 0x7FFFFFFF up would overflow 32 bits, hence the error below; 0 means no buffer.
  for (const auto& c : cases) {
    ASSERT_EQ(SetStreamBuffer(b.s, c.asked), noErr);
    EXPECT_EQ(b.s->bufferSize, c.got);
  }
  EXPECT_EQ(SetStreamBuffer(b.s, 0x7FFFFFFF), kErrNoMemory);
  EXPECT_EQ(SetStreamBuffer(b.s, 0), noErr);
  EXPECT_EQ(b.s->bufferSize, 0);
}

TEST(DataStream, BufferedAndUnbufferedFileStreamsAgree) {
  ScratchFolder dir;
  std::string expected;
  for (int32_t bufferSize : {0, 512, 700}) {
    FSSpec spec;
    FSMakeFSSpec(dir.Path(), "f" + std::to_string(bufferSize), &spec);
    ASSERT_EQ(FSpCreate(&spec, 0, 0, 0), noErr);
    StreamRef s = nullptr;
    ASSERT_EQ(OpenFileStream(&spec, 0, &s), noErr);
    ASSERT_EQ(SetStreamBuffer(s, bufferSize), noErr);
    // Appends across the buffer, a rewrite in the middle, a tail cut, reads back.
    std::string content;
    // The chunks total 70 + 720 + 1800 = 2590 bytes, so the later cut to 2500 really drops a tail,
    // and the writes cross the buffer's end several times.
    for (int i = 0; i < 300; ++i) {
      std::string chunk = "line " + std::to_string(i) + ";";
      ASSERT_EQ(WriteStream(s, chunk.data(), int32_t(chunk.size())), noErr);
      content += chunk;
    }
    ASSERT_EQ(SetStreamPosition(s, 1000), noErr);
    ASSERT_EQ(WriteStream(s, "####", 4), noErr);
    content.replace(1000, 4, "####");
    ASSERT_EQ(SetStreamLength(s, 2500), noErr);
    content.resize(2500);
    ASSERT_EQ(SetStreamPosition(s, 990), noErr);
    char buf[30];
    int32_t n = 30;
    ASSERT_EQ(ReadStream(s, buf, &n), noErr);
    // Bytes 990 to 1019 include the rewrite at 1000, which must be visible before the stream is
    // closed.
    EXPECT_EQ(std::string(buf, 30), content.substr(990, 30));
    ASSERT_EQ(CloseFileStream(s, true), noErr);
    std::string onDisk = testing_platform::ReadWholeFile(FSSpecPath(spec));
    EXPECT_EQ(onDisk, content) << "buffer " << bufferSize;
    // The first, unbuffered round sets the reference for the buffered ones.
    if (expected.empty()) expected = onDisk;
    EXPECT_EQ(onDisk, expected);
  }
}

TEST(DataStream, ReadOnlyFileStreamRefusesWrites) {
  ScratchFolder dir;
  testing_platform::WriteWholeFile(dir.File("ro"), "data");
  FSSpec spec;
  FSMakeFSSpec(dir.Path(), "ro", &spec);
  for (int32_t bufferSize : {0, 512}) {
    StreamRef s = nullptr;
    ASSERT_EQ(OpenFileStream(&spec, 1, &s), noErr);
    SetStreamBuffer(s, bufferSize);
    // The write itself must be refused, with a buffer as well, rather than being accepted and
    // failing at the close.
    EXPECT_EQ(WriteStream(s, "x", 1), kErrAccessDenied);
    EXPECT_EQ(GetStreamLength(s), 4);
    EXPECT_EQ(CloseFileStream(s, false), noErr);
  }
  EXPECT_EQ(testing_platform::ReadWholeFile(dir.File("ro")), "data");
}

TEST(DataStream, CloseAndDeleteRemovesTheFile) {
  ScratchFolder dir;
  FSSpec spec;
  FSMakeFSSpec(dir.Path(), "tmp", &spec);
  FSpCreate(&spec, 0, 0, 0);
  StreamRef s = nullptr;
  ASSERT_EQ(OpenFileStream(&spec, 0, &s), noErr);
  WriteStream(s, "abc", 3);
  // This call closes the stream as well, so no separate close follows.
  EXPECT_EQ(CloseStreamAndDelete(s, &spec), noErr);
  EXPECT_FALSE(FSpExists(&spec));
}
