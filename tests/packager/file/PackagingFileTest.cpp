/*
 * Writes packaging files from stored packages and checks them byte for byte, through their class
 * index and by reading them back. Written owns the stored forms given to WritePackagingFile,
 * FileHead spells out the expected opening bytes, and ReadIndex walks the index with the kit's
 * record and array readers. The position the write reports for a package is where its data starts,
 * past the 6-byte record header. ReadIndex returns the same positions, and ReadStoredPackage takes
 * them.
 */
#include <gtest/gtest.h>

#include <map>

#include "kit/ElementArray.h"
#include "packager/file/PackagingFile.h"
#include "platform/testing/Testing.h"
#include "tests/packager/PackagerTestSupport.h"

using namespace packager;
using namespace packager_test;
using testing_platform::ReadWholeFile;
using testing_platform::ScratchFolder;
using testing_platform::WriteWholeFile;

namespace {

// 4 + 2 + 4 + 4 + 4 + 46 = 64 bytes. The first record follows with a 6-byte header, so the root's
// data starts at 70.
std::string FileHead() { return "QDBF" + Be16(0x0102) + "QPKG" + Be32(46) + Be32(0) + std::string(46, '\0'); }

// Writing does not take over the handles. They stay here for comparing or for another write, until
// the destructor disposes of them.
struct Written {
  std::vector<Handle> stored;
  ~Written() {
    for (Handle h : stored) DisposeHandle(h);
  }
  void Add(const std::string& fields, const std::vector<SectionSpec>& sections) {
    Handle package = MakePackage(fields, sections);
    stored.push_back(SerializePackage(package));
    DisposePackageRecord(package);
  }
};

FSSpec Spec(const std::string& path) {
  FSSpec spec;
  FSMakeFSSpecFromPath(path, &spec);
  return spec;
}

// The class-ID index as the kit's element-array reader sees it: class ID ->
// the chain of package record positions, each entry's link followed.
std::map<uint32_t, std::vector<int32_t>> ReadIndex(const std::string& path) {
  std::map<uint32_t, std::vector<int32_t>> chains;
  FSSpec spec = Spec(path);
  RecordFile file{};
  // A file that does not open gives an empty map, which then fails the caller's comparison.
  if (OpenRecordFile(&spec, true, &file)) return chains;
  int32_t rootAt = 0, size = 0;
  FindRecordById(&file, kPackageRootId, &rootAt, &size, true);
  PackagingRoot root{};
  int32_t count = sizeof root;
  ReadRecordData(&file, rootAt, &root, &count);
  SwapByTemplate(&root, kPackagingRootTemplate);
  // Position 0 means that there is no index, as in a file without packages.
  if (root.indexPosition) {
    uint32_t n = 0;
    count = 4;
    ReadRecordData(&file, int32_t(root.indexPosition), &n, &count);
    EXPECT_EQ(FromBigEndian32(n), root.indexCount);
    // The index data starts with a big-endian count of 4 bytes; the element array follows it.
    SetStreamPosition(file.stream, int32_t(root.indexPosition) + 4);
    ElementArray index = 0;
    EXPECT_EQ(ReadElementArray(nullptr, &index, file.stream, nullptr), noErr);
    EXPECT_EQ(CountElements(index), int32_t(root.indexCount));
    for (int32_t i = 0; i < CountElements(index); ++i) {
      // The swap works on a copy, so the array keeps its stored byte order.
      PackageIndexElement element = *static_cast<PackageIndexElement*>(ElementPointer(index, i));
      SwapByTemplate(&element, kPackagingRootTemplate);
      // The chain runs through the package records themselves: each link is the file position of
      // the next entry for this class, and 0 ends it.
      for (uint32_t at = element.position; at;) {
        StoredClassEntry entry;
        SetStreamPosition(file.stream, int32_t(at));
        ReadStreamExactly(file.stream, &entry, 8);
        SwapByTemplate(&entry, kStoredEntryTemplate);
        // backOffset is signed and leads from the entry back to the start of its package's data.
        // In the one-package file below, the entry at 100 holds 0xFFF8, which is -8, and gives 92.
        chains[element.classId].push_back(int32_t(at) + int16_t(entry.backOffset));
        at = entry.link;
      }
    }
    DisposeElementArray(index);
  }
  CloseRecordFile(&file, false);
  return chains;
}

}  // namespace

// Without packages the root's 16 bytes are all zero and no index record is written, so the file
// ends at 64 + 6 + 16 = 86.
TEST(PackagingFile, AnEmptyFileHoldsOnlyItsRoot) {
  ScratchFolder folder;
  FSSpec spec = Spec(folder.File("empty.qpk"));
  std::vector<int32_t> positions;
  ASSERT_EQ(WritePackagingFile(&spec, {}, &positions), noErr);
  std::string root = std::string("\x02\x06", 2) + Be32(16) + std::string(16, '\0');
  EXPECT_EQ(ReadWholeFile(folder.File("empty.qpk")), FileHead() + root);
}

TEST(PackagingFile, OnePackageGoldenBytes) {
  ScratchFolder folder;
  FSSpec spec = Spec(folder.File("one.qpk"));
  Written w;
  w.Add("P\tU", {{5, "", 0}});
  std::vector<int32_t> positions;
  ASSERT_EQ(WritePackagingFile(&spec, w.stored, &positions), noErr);
  // The root ends at 86 and the package's record header takes 6 bytes, so its data starts at 92.
  ASSERT_EQ(positions, (std::vector<int32_t>{92}));
  std::string bytes = ReadWholeFile(folder.File("one.qpk"));
  std::string package =
      Be16(1) + Be16(0) + Be16(1) + Be16(3) + Be32(0) + Be16(11) + Be16(0xFFF8) + "P\tU" + Be32(5) + Be16(0) + Be16(0);
  // The root points at the index data: 92 + 27 bytes of package + a 6-byte header = 125, followed
  // by the count of 1 class.
  std::string expected = FileHead() + std::string("\x02\x06", 2) + Be32(16) + Be32(125) + Be32(1) +
                         std::string(8, '\0') + std::string("\x01\x06", 2) + Be32(27) + package;
  // The expected part is 119 bytes long; 6 more reach 125, where the substr below starts.
  ASSERT_GE(bytes.size(), expected.size() + 6);
  EXPECT_EQ(bytes.substr(0, expected.size()), expected);
  EXPECT_EQ(bytes[expected.size()], '\x04');  // the index record follows
  EXPECT_EQ(bytes.substr(125, 4), Be32(1));
  EXPECT_EQ(ReadIndex(folder.File("one.qpk")), (std::map<uint32_t, std::vector<int32_t>>{{5, {92}}}));

  // Read back: the same stored form in memory order.
  PackageReferenceState file{};
  ASSERT_EQ(OpenPackagingFile(&spec, &file), noErr);
  std::vector<int32_t> listed;
  ASSERT_EQ(ListStoredPackages(&file, &listed), noErr);
  EXPECT_EQ(listed, positions);
  Handle stored = 0;
  ASSERT_EQ(ReadStoredPackage(&file, 92, &stored), noErr);
  EXPECT_EQ(Bytes(stored), Bytes(w.stored[0]));
  DisposeHandle(stored);
  EXPECT_NE(ReadStoredPackage(&file, 70, &stored), noErr);  // the root is no package
  // The variable still held the handle disposed of above, so the failed read has to set it to 0.
  EXPECT_EQ(stored, 0u);
  ClosePackagingFile(&file);
}

// Class 10 is used by A, twice by B, and by D. Its chain names B once, so sections of the same
// class in one package share one entry.
TEST(PackagingFile, TheIndexChainsEveryClassInFileOrder) {
  ScratchFolder folder;
  FSSpec spec = Spec(folder.File("chains.qpk"));
  Written w;
  w.Add("A\tU", {{10, "", 0}});
  w.Add("B\tU", {{10, "", 0}, {20, "", 0}, {10, "", 0}});
  w.Add("C\tU", {{30, "", 0}});
  w.Add("D\tU", {{10, "1\t2", 1}});
  std::vector<int32_t> p;
  ASSERT_EQ(WritePackagingFile(&spec, w.stored, &p), noErr);
  EXPECT_EQ(ReadIndex(folder.File("chains.qpk")),
            (std::map<uint32_t, std::vector<int32_t>>{{10, {p[0], p[1], p[3]}}, {20, {p[1]}}, {30, {p[2]}}}));
}

TEST(PackagingFile, AFailedWriteLeavesTheOldFile) {
  ScratchFolder folder;
  std::string path = folder.File("keep.qpk");
  FSSpec spec = Spec(path);
  Written old;
  old.Add("OLD\tU", {{1, "", 0}});
  std::vector<int32_t> p;
  ASSERT_EQ(WritePackagingFile(&spec, old.stored, &p), noErr);
  std::string before = ReadWholeFile(path);
  Written next;
  for (int i = 0; i < 40; ++i) next.Add("N" + std::to_string(i) + "\tU", {{uint32_t(i + 1), "", 0}});
  int failures = 0;
  // The injected failure comes one write later each round. The first success replaces the file
  // with the 40 new packages, whose class IDs 1 to 40 give 40 chains.
  for (int32_t after = 0;; ++after) {
    OSErr err;
    {
      testing_platform::FailingWrites failing(after);
      err = WritePackagingFile(&spec, next.stored, &p);
    }
    if (err == noErr) break;
    ++failures;
    EXPECT_EQ(ReadWholeFile(path), before) << after;
    ASSERT_LT(after, 100);
  }
  EXPECT_GT(failures, 0);
  EXPECT_EQ(ReadIndex(path).size(), 40u);
  // Without memory nothing is written either.
  std::string saved = ReadWholeFile(path);
  for (int32_t after = 0; after < 12; ++after) {
    testing_platform::FailingAllocation failing(after);
    if (WritePackagingFile(&spec, old.stored, &p) != noErr) {
      EXPECT_EQ(ReadWholeFile(path), saved) << after;
    }
    // Once a round has enough memory to succeed, the file changes as it should, so the next round
    // must compare with the new content.
    saved = ReadWholeFile(path);
  }
}

TEST(PackagingFile, OtherFilesAreNotPackagingFiles) {
  ScratchFolder folder;
  WriteWholeFile(folder.File("text.txt"), "DIP14,U,HDIP\r\n\t7400,0\r\n");
  FSSpec spec = Spec(folder.File("text.txt"));
  PackageReferenceState file{};
  EXPECT_EQ(OpenPackagingFile(&spec, &file), kErrNotRecordFile);
  // The same head as FileHead except for pref in place of QPKG, and no root after it. A record
  // file of another kind gets the same error as plain text.
  WriteWholeFile(folder.File("other.dbf"), "QDBF" + Be16(0x0102) + "pref" + Be32(46) + Be32(0) + std::string(46, '\0'));
  spec = Spec(folder.File("other.dbf"));
  EXPECT_EQ(OpenPackagingFile(&spec, &file), kErrNotRecordFile);
}
