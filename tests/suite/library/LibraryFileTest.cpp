// Library files as every kind of library has them: the header read in either
// byte order and only as far as it says it goes, the header probe, and the
// whole-file writer that keeps a file whole or leaves it as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/ByteOrder.h"
#include "platform/core/Memory.h"
#include "platform/testing/Testing.h"
#include "suite/library/LibraryFile.h"

namespace {

using testing_platform::ReadWholeFile;
using testing_platform::WriteWholeFile;

// A small kind of library: 4 entries of 6 bytes from offset 32.
constexpr LibraryLayout kLayout{864, FourCC("TLIB"), 32, 6, 4};
static_assert(kLayout.FirstBlockOffset() == 56);

// A stream over the bytes (the caller closes it and disposes of the block).
StreamRef StreamOver(const std::string& bytes, Handle* block) {
  *block = NewHandle(int32_t(bytes.size()));
  std::memcpy(HandleData(*block), bytes.data(), bytes.size());
  StreamRef stream = nullptr;
  EXPECT_EQ(OpenStream(kStreamBlock, int32_t(*block), &stream), noErr);
  return stream;
}

class LibraryFileTest : public ::testing::Test {
 protected:
  FSSpec Spec(const std::string& name) {
    FSSpec spec;
    FSMakeFSSpecFromPath(scratch_.File(name), &spec);
    return spec;
  }
  testing_platform::ScratchFolder scratch_;
};

TEST_F(LibraryFileTest, AWrittenLibraryHasItsHeaderDirectoryAndBlocksWhereTheLayoutSays) {
  FSSpec spec = Spec("new.TLB");
  PlbHeader header{};
  header.creationTime = 1234;
  LibraryWriter w;
  ASSERT_EQ(BeginLibraryWrite(kLayout, &spec, header, nullptr, 0, &w), noErr);
  int32_t first = 0, second = 0;
  ASSERT_EQ(AppendLibraryBlock(&w, "block one", 9, &first), noErr);
  ASSERT_EQ(AppendLibraryBlock(&w, "two", 3, &second), noErr);
  EXPECT_EQ(first, 56);
  EXPECT_EQ(second, 65);
  const char entries[] = "entry1entry2";
  ASSERT_EQ(FinishLibraryWrite(&w, entries, 2), noErr);
  const std::string bytes = ReadWholeFile(scratch_.File("new.TLB"));
  ASSERT_EQ(bytes.size(), 68u);
  EXPECT_EQ(bytes.substr(32, 12), "entry1entry2");
  EXPECT_EQ(bytes.substr(44, 12), std::string(12, '\0'));  // the free slots
  EXPECT_EQ(bytes.substr(56), "block onetwo");
  // The header, read back: the layout's version and tag, the end, the count,
  // the creation time given.
  Handle block = 0;
  StreamRef stream = StreamOver(bytes, &block);
  PlbHeader read{};
  bool recognised = false;
  ASSERT_EQ(ProbeLibraryFile(stream, kLayout.typeTag, &recognised, &read), noErr);
  EXPECT_TRUE(recognised);
  EXPECT_EQ(read.version, 864);
  EXPECT_EQ(uint32_t(read.headerLength), kPlbHeaderLength);
  EXPECT_EQ(read.marker, kPlbMarker);
  EXPECT_EQ(+(read.endOffset), 68u);
  EXPECT_EQ(read.symbolCount, 2);
  EXPECT_EQ(+(read.creationTime), 1234u);
  ASSERT_EQ(ProbeLibraryFile(stream, FourCC("QBDL"), &recognised, nullptr), noErr);
  EXPECT_FALSE(recognised);  // another kind of library
  CloseStream(stream);
  DisposeHandle(block);
}

TEST_F(LibraryFileTest, ANewFileKeepsTheBytesItIsGivenAndAFailedOneLeavesTheFileAsItWas) {
  FSSpec spec = Spec("lib.TLB");
  ASSERT_EQ(CreateEmptyLibraryFile(kLayout, &spec, nullptr, nullptr), noErr);
  std::string before = ReadWholeFile(scratch_.File("lib.TLB"));
  ASSERT_EQ(before.size(), 56u);
  before += "old block";
  WriteWholeFile(scratch_.File("lib.TLB"), before);
  Handle block = 0;
  StreamRef source = StreamOver(before, &block);

  // A write that fails, then one given up, then more entries than slots:
  // the file stays as it was.
  {
    LibraryWriter w;
    ASSERT_EQ(BeginLibraryWrite(kLayout, &spec, PlbHeader{}, source, 65, &w), noErr);
    testing_platform::FailingWrites full(0, true);
    EXPECT_EQ(AppendLibraryBlock(&w, "new", 3, nullptr), kErrDiskFull);
    AbandonLibraryWrite(&w);
  }
  {
    LibraryWriter w;
    ASSERT_EQ(BeginLibraryWrite(kLayout, &spec, PlbHeader{}, source, 65, &w), noErr);
    std::vector<char> five(5 * 6, 'e');
    EXPECT_EQ(FinishLibraryWrite(&w, five.data(), 5), kErrInvalidParameter);
  }
  EXPECT_EQ(ReadWholeFile(scratch_.File("lib.TLB")), before);

  // Kept: the source's bytes up to keep, then the new block.
  LibraryWriter w;
  ASSERT_EQ(BeginLibraryWrite(kLayout, &spec, PlbHeader{}, source, 65, &w), noErr);
  int32_t offset = 0;
  ASSERT_EQ(AppendLibraryBlock(&w, "new", 3, &offset), noErr);
  EXPECT_EQ(offset, 65);
  ASSERT_EQ(FinishLibraryWrite(&w, "abcdef", 1), noErr);
  const std::string after = ReadWholeFile(scratch_.File("lib.TLB"));
  EXPECT_EQ(after.substr(56), "old blocknew");
  EXPECT_EQ(after.substr(32, 6), "abcdef");
  EXPECT_EQ(+(w.header.endOffset), 68u);
  CloseStream(source);
  DisposeHandle(block);
}

// Headers of the other byte order are converted; a header that says it is
// shorter than 22 bytes is read only as far as it goes; a file of 22 bytes or
// fewer is no library; every prefix of a header is refused cleanly.
TEST_F(LibraryFileTest, TheHeaderIsReadInItsOwnByteOrderAndOnlyAsFarAsItGoes) {
  PlbHeader h{};
  h.version = 864;
  h.headerLength = 22;
  h.creationTime = 0x01020304;
  h.marker = 0xFFFF;
  h.endOffset = 7714;
  h.symbolCount = 3;
  h.typeTag = FourCC("TLIB");
  std::string little(reinterpret_cast<const char*>(&h), sizeof h);
  little += std::string(40, '\0');
  PlbHeader swapped = h;
  SwapByTemplate(&swapped, kPlbHeaderTemplate);
  std::string big(reinterpret_cast<const char*>(&swapped), sizeof swapped);
  big += std::string(40, '\0');
  PlbHeader shortOne = h;
  shortOne.headerLength = 10;
  std::string cut(reinterpret_cast<const char*>(&shortOne), sizeof shortOne);
  cut += std::string(40, '\0');
  struct Case {
    const char* what;
    std::string bytes;
    bool bigEndian;
    uint32_t typeTag;  // as read
    uint16_t count;
  } cases[] = {
      {"little-endian", little, false, FourCC("TLIB"), 3},
      {"big-endian", big, true, FourCC("TLIB"), 3},
      {"a header of 10 bytes", cut, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Handle block = 0;
    StreamRef stream = StreamOver(c.bytes, &block);
    PlbHeader read{};
    bool bigEndian = !c.bigEndian;
    ASSERT_EQ(ReadPlbHeader(stream, &read, &bigEndian), noErr);
    EXPECT_EQ(bigEndian, c.bigEndian);
    EXPECT_EQ(read.version, 864);
    EXPECT_EQ(uint32_t(read.typeTag), c.typeTag);
    EXPECT_EQ(read.symbolCount, c.count);
    bool recognised = false;
    ASSERT_EQ(ProbeLibraryFile(stream, FourCC("TLIB"), &recognised, nullptr), noErr);
    EXPECT_EQ(recognised, c.typeTag != 0);
    CloseStream(stream);
    DisposeHandle(block);
  }
  for (size_t length = 0; length <= 22; ++length) {
    SCOPED_TRACE(length);
    Handle block = 0;
    StreamRef stream = StreamOver(little.substr(0, length), &block);
    bool recognised = true;
    PlbHeader read{};
    read.version = 1;
    EXPECT_EQ(ProbeLibraryFile(stream, FourCC("TLIB"), &recognised, &read), noErr);
    EXPECT_FALSE(recognised);
    EXPECT_EQ(read.version, 0);  // nothing was read
    if (length < 6) {
      bool big = false;
      EXPECT_NE(ReadPlbHeader(stream, &read, &big), noErr);
    }
    CloseStream(stream);
    DisposeHandle(block);
  }
}

}  // namespace
