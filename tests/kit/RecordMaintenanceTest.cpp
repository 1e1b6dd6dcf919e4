/*
 * Checks the upkeep calls for record files: creating, appending an unfilled record, summing free
 * space, emptying and compacting. Starting files are either written through the kit or laid out
 * byte by byte, and the results are read back both by walking the records and by comparing the
 * bytes on disk. Compaction is also run with writes that fail at later and later points, to show
 * that the file stays whole and no other file remains in its folder.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "kit/RecordMaintenance.h"
#include "tests/kit/RecordFileTestSupport.h"

using namespace record_file_test;

namespace {

// The names in a folder, "." and ".." left out.
std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  // A folder that cannot be opened gives an empty list, which fails a comparison with the expected
  // names.
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

// A file of three records with a free block between the second and third,
// and one record of each reserved id the file keeps for itself.
std::string FileWithFreeSpace() {
  const int32_t first = 64;
  // Two records of 6 + 10 bytes end at 96, and the free block's head takes 6 more, so its data is
  // at 102. The stored head must match this, or a read/write open would rebuild the chain.
  const int32_t freeAt = first + 2 * (6 + 10) + 6;
  return FileStart(0x0102, freeAt) + Record(1, 10, 'a') + Record(2, 10, 'b') + FreeRecordBytes(20, 0) +
         Record(251, 8, 'x') + Record(3, 3, 'c', 5) + Record(254, 12, 'y');
}

}  // namespace

TEST(RecordMaintenance, CreatedFileOpensWithoutRecords) {
  Fixture f;
  ASSERT_EQ(DbCreateFile(&f.spec, FourCC("QCEA"), FourCC("SPR "), FourCC("QCEP"), 0), noErr);
  f.Open();
  EXPECT_EQ(f.rf.kind, FourCC("QCEP"));
  EXPECT_TRUE(Walk(&f.rf).empty());
  EXPECT_EQ(f.Disk(), "QDBF" + BE16(0x0102) + "QCEP" + BE32(46) + BE32(0) + std::string(46, '\0'));
}

TEST(RecordMaintenance, NewRecordIsAppendedWithItsPad) {
  struct Case {
    const char* shows;
    int32_t length;
    uint8_t id;
    uint8_t headLength;
    int32_t dataLength;
  } cases[] = {
      {"three bytes take a pad of five in the head", 3, 7, 11, 3},
      {"eight bytes need no pad", 8, 7, 6, 8},
      {"a longer record needs none either", 20, 9, 6, 20},
      {"a free block counts its pad as data", 3, 255, 6, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shows);
    Fixture f;
    f.Create();
    f.Open();
    f.Write(1, 12);  // a record already there: the new one goes after it
    int32_t oldLength = f.Length(), position = 0;
    ASSERT_EQ(DbNewRecord(&f.rf, c.length, c.id, &position), noErr);
    EXPECT_EQ(position, oldLength + 6);
    // The stream is left at the start of the new data, so a caller can write the contents straight
    // away.
    EXPECT_EQ(GetStreamPosition(f.rf.stream), position);
    // The file grows by the head and at least 8 bytes: from 82 to 96 for a length of 3, from 82 to
    // 108 for 20.
    EXPECT_EQ(f.Length(), oldLength + 6 + std::max(c.length, 8));
    ASSERT_EQ(FlushRecordFile(&f.rf, false), noErr);
    std::string disk = f.Disk();
    EXPECT_EQ(uint8_t(disk[size_t(oldLength)]), c.id);
    EXPECT_EQ(uint8_t(disk[size_t(oldLength) + 1]), c.headLength);
    EXPECT_EQ(BE32At(disk, size_t(oldLength) + 2), c.dataLength);
    if (c.id == kFreeRecordId) {
      // A record created with the free id also joins the chain, as its new head; the sum below
      // finds it there with its 8 bytes.
      EXPECT_EQ(f.rf.info.freeHead, position);
      int32_t blocks = 0, bytes = 0;
      EXPECT_EQ(DbSumFreeSpace(&f.rf, &blocks, &bytes, false), noErr);
      EXPECT_EQ(blocks, 1);
      EXPECT_EQ(bytes, 8);
    }
  }
}

TEST(RecordMaintenance, RefusedRequestsChangeNothing) {
  Fixture f;
  f.SetDisk(FileWithFreeSpace());
  f.Open();
  // Starts at 1 so that the reset to 0 by a refused call can be seen.
  int32_t position = 1;
  EXPECT_EQ(DbNewRecord(&f.rf, 0, 7, &position), kErrInvalidParameter);
  EXPECT_EQ(DbNewRecord(&f.rf, -4, 7, &position), kErrInvalidParameter);
  EXPECT_EQ(position, 0);
  f.Close();
  EXPECT_EQ(f.Disk(), FileWithFreeSpace());
  f.Open(true);
  EXPECT_EQ(DbNewRecord(&f.rf, 4, 7, &position), kErrAccessDenied);
  EXPECT_EQ(DbEmptyFile(&f.rf), kErrAccessDenied);
  EXPECT_EQ(DbCompactFile(&f.rf), kErrAccessDenied);
  f.Close();
  EXPECT_EQ(f.Disk(), FileWithFreeSpace());
}

TEST(RecordMaintenance, FreeSpaceIsSummedWithOrWithoutHeads) {
  Fixture f;
  f.Create();
  f.Open();
  int32_t a = f.Write(1, 30), b = f.Write(2, 3);
  f.Write(3, 10);
  ASSERT_EQ(FreeRecord(&f.rf, a), noErr);
  ASSERT_EQ(FreeRecord(&f.rf, b), noErr);
  int32_t blocks = 0, bytes = 0;
  ASSERT_EQ(DbSumFreeSpace(&f.rf, &blocks, &bytes, false), noErr);
  EXPECT_EQ(blocks, 2);
  // Record b held 3 bytes of data and 5 of slack. Once freed, all 8 count as space, so the sum is
  // 38, or 50 with the two heads. The neighbours still count as two blocks.
  EXPECT_EQ(bytes, 30 + 8);
  ASSERT_EQ(DbSumFreeSpace(&f.rf, &blocks, &bytes, true), noErr);
  EXPECT_EQ(bytes, 30 + 8 + 2 * 6);
}

TEST(RecordMaintenance, FreeListWalkStopsOnDamage) {
  // The first block's data is at 70. It takes 6 + 20 bytes from 64, so the next head is at 90 and
  // a link to it reads 96.
  const int32_t first = 64, second = first + 6 + 20;
  struct Case {
    const char* shows;
    std::string bytes;
  } cases[] = {
      {"a list that loops",
       FileStart(0x0102, first + 6) + FreeRecordBytes(20, second + 6) + FreeRecordBytes(20, first + 6) + Record(1, 8)},
      {"a link past the end of the file",
       FileStart(0x0102, first + 6) + FreeRecordBytes(20, 0x7FFFFF00) + Record(1, 8)},
      {"a link into the header", FileStart(0x0102, first + 6) + FreeRecordBytes(20, 10) + Record(1, 8)},
      {"a link to a record in use", FileStart(0x0102, first + 6) + FreeRecordBytes(20, second + 6) + Record(1, 20)},
      {"a block whose size word differs from its head", FileStart(0x0102, first + 6) + std::string("\xFF\x06", 2) +
                                                            BE32(20) + BE32(12) + BE32(0) + std::string(12, '\0') +
                                                            Record(1, 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shows);
    Fixture f;
    f.SetDisk(c.bytes);
    f.Open(true);  // read-only: the kit leaves the chain as it is
    // Set by hand so that the sum starts on the damaged chain whatever head the open settled on.
    f.rf.info.freeHead = first + 6;
    int32_t blocks = -1, bytes = -1;
    EXPECT_EQ(DbSumFreeSpace(&f.rf, &blocks, &bytes, false), kErrNotRecordFile);
    // The looping list has two blocks, so a higher count would mean that a block was visited
    // again.
    EXPECT_LE(blocks, 2);
  }
}

TEST(RecordMaintenance, EmptyingLeavesTheFileStart) {
  Fixture f;
  f.SetDisk(FileWithFreeSpace());
  f.Open();
  ASSERT_EQ(DbEmptyFile(&f.rf), noErr);
  EXPECT_EQ(f.rf.info.freeHead, 0);
  f.Close();
  // The reserved records 251 and 254 go as well: this version keeps its information block right
  // behind the header, so only the first 64 bytes remain.
  EXPECT_EQ(f.Disk(), FileStart());
  f.Open();
  EXPECT_TRUE(Walk(&f.rf).empty());
}

TEST(RecordMaintenance, EmptyingAnOlderFileKeepsItsInformationRecord) {
  Fixture f;
  // Version 0x0100: a 6-byte header, the information block in record 254.
  f.SetDisk("QDBF" + BE16(0x0100) + Record(254, 46, '\0') + Record(1, 8));
  f.Open();
  ASSERT_EQ(DbEmptyFile(&f.rf), noErr);
  f.Close();
  f.Open();
  std::vector<Entry> records = Walk(&f.rf);
  // Here record 254 holds the information block itself, so emptying must spare it and drop record
  // 1 alone.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].id, kInfoRecordId);
  EXPECT_EQ(records[0].size, 46);
  EXPECT_EQ(f.rf.info.freeHead, 0);
}

TEST(RecordMaintenance, CompactingWithoutFreeSpaceTouchesNothing) {
  Fixture f;
  f.Create();
  f.Open();
  f.Write(1, 10);
  f.Write(251, 10);  // a reserved record alone is no reason to compact
  // Disk reads the file by its path, so the buffered records have to be written out before the
  // snapshot is taken.
  ASSERT_EQ(FlushRecordFile(&f.rf, false), noErr);
  std::string before = f.Disk();
  ASSERT_EQ(DbCompactFile(&f.rf), noErr);
  EXPECT_EQ(f.Disk(), before);
  EXPECT_EQ(FolderNames(f.dir.Path()), std::vector<std::string>{"prefs"});
}

TEST(RecordMaintenance, CompactingKeepsTheRecordsInTheirOrder) {
  Fixture f;
  f.SetDisk(FileWithFreeSpace());
  f.Open();
  ASSERT_EQ(DbCompactFile(&f.rf), noErr);
  EXPECT_EQ(f.rf.info.freeHead, 0);
  std::vector<Entry> records = Walk(&f.rf);
  // Without the free block and record 251, the third record moves up to 64 + 2 * 16 + 6 = 102. It
  // keeps its 5 bytes of slack, and rf can still be walked after the compaction.
  std::vector<Entry> expected = {{70, 10, 1}, {86, 10, 2}, {102, 3, 3}};
  EXPECT_EQ(records, expected);
  f.Close();
  EXPECT_EQ(f.Disk(), FileStart() + Record(1, 10, 'a') + Record(2, 10, 'b') + Record(3, 3, 'c', 5));
  EXPECT_EQ(FolderNames(f.dir.Path()), std::vector<std::string>{"prefs"});
}

// A write that fails at any point of a compaction (a full disk, a kill) leaves
// the old file whole, or the compacted one: never a file cut short.
TEST(RecordMaintenance, FailedWriteAtAnyPointLeavesOneWholeFile) {
  const std::string before = FileWithFreeSpace();
  const std::string after = FileStart() + Record(1, 10, 'a') + Record(2, 10, 'b') + Record(3, 3, 'c', 5);
  // Each round starts from a fresh file and passes a larger n, until a compaction gets through
  // without an error.
  for (int32_t n = 0;; ++n) {
    SCOPED_TRACE(n);
    Fixture f;
    f.SetDisk(before);
    f.Open();
    OSErr err;
    {
      // The inner block ends the life of failing before the file is closed and read back, so it
      // covers the compaction alone.
      testing_platform::FailingWrites failing(n, true);
      err = DbCompactFile(&f.rf);
    }
    // After an error the record file may be open or already closed, so the stream decides.
    if (f.rf.stream) f.Close();
    EXPECT_EQ(FolderNames(f.dir.Path()), std::vector<std::string>{"prefs"});
    if (!err) {
      EXPECT_EQ(f.Disk(), after);
      // Success in the very first round would mean that no failure was ever tried.
      EXPECT_GT(n, 0);
      break;
    }
    EXPECT_EQ(f.Disk(), before);
    // Ends the test if the compaction keeps failing however large n gets.
    ASSERT_LT(n, 50);
  }
}
