/*
 * Checks the record file kit both through its calls and through the bytes those calls leave on
 * disk. A version 0x0102 file has an 18-byte header, a 46-byte information block, an optional
 * extra area and then the records, with a 6-byte head in front of the data. The information block
 * begins with the head of a chain of free records, which carry id 255. Positions point at a
 * record's data, so its head starts 6 bytes earlier. The kit buffers its writes, so a file is
 * closed or flushed before its record bytes are compared.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/kit/RecordFileTestSupport.h"

using namespace record_file_test;

TEST(RecordFile, CreateWritesABigEndianHeader) {
  Fixture f;
  f.Create();
  EXPECT_EQ(f.Disk(), "QDBF" + BE16(0x0102) + "pref" + BE32(46) + BE32(0) + std::string(46, '\0'));
  OSType type = f.spec.fileType;  // a packed field: compared through a copy
  EXPECT_EQ(type, FourCC("PREF"));
  f.Open();
  EXPECT_EQ(f.rf.kind, FourCC("pref"));
  // 18 bytes of header and 46 of information block end at 64, where the first record head goes;
  // its 6 bytes put the first data at 70.
  EXPECT_EQ(f.rf.firstRecord, 64);
  EXPECT_EQ(f.rf.infoPosition, 18);
  // Zero stands for no extra area; with one, as further down, the position is 64.
  EXPECT_EQ(f.rf.extraPosition, 0);
  EXPECT_EQ(f.Write(1, 3), 70);
  f.Close();

  // Creating again empties the file; an extra area moves the records.
  f.Create(10);
  // 64 + 10 bytes of extra area = 74: the record written before is gone, and the next data lands
  // at 74 + 6 = 80.
  EXPECT_EQ(f.Disk().size(), 74u);
  f.Open();
  EXPECT_EQ(f.rf.extraPosition, 64);
  EXPECT_EQ(f.rf.extraSize, 10);
  EXPECT_EQ(f.Write(1, 3), 80);
  f.Close();
  EXPECT_EQ(CreateRecordFile(&f.spec, 0, 0, FourCC("pref"), -1), kErrInvalidParameter);
}

// Data shorter than 8 bytes is followed by filler up to 8, and the head length byte counts that
// filler: 3 bytes of data need 5 more, so the byte holds 6 + 5 = 11. The size in the head stays 3,
// so readers get the real length back. The 8 bytes matter once the record is freed, because its
// size and its link to the next free record are stored there.
TEST(RecordFile, RecordsCarrySlackUpToEightBytes) {
  Fixture f;
  f.Create();
  f.Open();
  struct Case {
    uint8_t id;
    int32_t size;
    int32_t headLength;
  } cases[] = {{7, 3, 11}, {2, 1, 13}, {3, 8, 6}, {4, 20, 6}, {5, 7, 7}};
  std::vector<Entry> expected;
  int32_t end = 64;
  for (const auto& c : cases) {
    int32_t position = f.Write(c.id, c.size, char('a' + c.id));
    EXPECT_EQ(position, end + 6);
    std::string disk = f.Disk();  // the buffer is not flushed yet: read through the stream
    int32_t size = 0;
    uint8_t id = 0;
    ASSERT_EQ(GetRecordHead(&f.rf, position, &size, &id), noErr);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(id, c.id);
    // The first case gives 70 + 11 - 6 + 3 = 78: data, then slack, then the next head.
    end = position + c.headLength - 6 + c.size;
    EXPECT_EQ(f.Length(), end) << int(c.id);
    expected.push_back({position, c.size, c.id});
  }
  f.Close();
  std::string disk = f.Disk();
  EXPECT_EQ(disk.substr(64, 6), std::string("\x07\x0B\0\0\0\x03", 6));
  EXPECT_EQ(disk.substr(70, 8), std::string("hhh\0\0\0\0\0", 8));

  f.Open(true);
  EXPECT_EQ(Walk(&f.rf), expected);
  char buffer[40];
  // count is the room in the buffer going in and the bytes read coming out. Asking for less than
  // the record holds is no error.
  int32_t count = 40;
  ASSERT_EQ(ReadRecordData(&f.rf, expected[3].position, buffer, &count), noErr);
  EXPECT_EQ(std::string(buffer, size_t(count)), std::string(20, 'e'));
  count = 2;
  ASSERT_EQ(ReadRecordData(&f.rf, expected[3].position, buffer, &count), noErr);
  EXPECT_EQ(count, 2);
  Handle h = 0;
  ASSERT_EQ(ReadRecordHandle(&f.rf, expected[0].position, &h), noErr);
  EXPECT_EQ(std::string(HandleData(h), size_t(GetHandleSize(h))), "hhh");
  DisposeHandle(h);
  int32_t position = 0, size = 0;
  ASSERT_EQ(FindRecordById(&f.rf, 4, &position, &size, true), noErr);
  EXPECT_EQ(position, expected[3].position);
  // With false the search goes on behind the position passed in. No second record has id 4, and
  // running out of records is reported as noErr with position 0.
  ASSERT_EQ(FindRecordById(&f.rf, 4, &position, &size, false), noErr);
  EXPECT_EQ(position, 0);
}

TEST(RecordFile, FreedSpaceIsReusedFirstFit) {
  // Split: 40 - 10 leaves 30, enough for a 6-byte head and 24 bytes of data at offset 10 + 6 = 16.
  // Absorbed: 20 - 10 leaves 10, too little for a head plus the 8 bytes a free record needs, so it
  // becomes slack and the head length is 6 + 10 = 16. Merged: the second record's head is gained
  // too, 20 + 6 + 20 = 46.
  struct Case {
    const char* name;
    std::vector<int32_t> sizes;  // records written first
    std::vector<int> freed;      // indices freed, in order
    int32_t newSize;
    int reusedIndex;  // -1: appended
    int32_t headLength;
    std::vector<Entry> freeAfter;  // offsets relative to the first record's data
  } cases[] = {
      {"exact", {20, 20, 20}, {1}, 20, 1, 6, {}},
      {"split", {40, 20}, {0}, 10, 0, 6, {{16, 24, 255}}},
      {"absorbed into slack", {20, 20}, {0}, 10, 0, 16, {}},
      {"too big appends", {20, 20}, {0}, 30, -1, 6, {{0, 20, 255}}},
      {"merged neighbours", {20, 20, 20}, {0, 1}, 46, 0, 6, {}},
      {"first fit takes the newest free record", {20, 20, 20, 20}, {0, 2}, 20, 2, 6, {{0, 20, 255}}},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.Create();
    f.Open();
    std::vector<int32_t> positions;
    for (int32_t size : c.sizes) positions.push_back(f.Write(1, size));
    // A freed record goes to the front of the chain, so the order of freeing decides the order of
    // the search: after {0, 2} the write meets record 2 first.
    for (int i : c.freed) ASSERT_EQ(FreeRecord(&f.rf, positions[size_t(i)]), noErr) << c.name;
    int32_t length = f.Length();
    int32_t position = f.Write(9, c.newSize, 'n');
    if (c.reusedIndex >= 0) {
      EXPECT_EQ(position, positions[size_t(c.reusedIndex)]) << c.name;
      EXPECT_EQ(f.Length(), length) << c.name;
    } else {
      EXPECT_EQ(position, length + 6) << c.name;
    }
    f.Close();
    std::string disk = f.Disk();
    // The head is id, head length and a four-byte size, found 6, 5 and 4 bytes before the data.
    EXPECT_EQ(uint8_t(disk[size_t(position - 5)]), c.headLength) << c.name;
    EXPECT_EQ(BE32At(disk, size_t(position - 4)), c.newSize) << c.name;
    f.Open(true);
    std::vector<Entry> free;
    for (Entry e : Walk(&f.rf, 255)) free.push_back({e.position - 70, e.size, e.id});
    EXPECT_EQ(free, c.freeAfter) << c.name;
    Handle h = 0;
    ASSERT_EQ(ReadRecordHandle(&f.rf, position, &h), noErr);
    EXPECT_EQ(std::string(HandleData(h), size_t(GetHandleSize(h))), std::string(size_t(c.newSize), 'n'));
    DisposeHandle(h);
  }
}

TEST(RecordFile, FreeingTheLastRecordAndRebuildingShortensTheFile) {
  Fixture f;
  f.Create();
  f.Open();
  int32_t a = f.Write(1, 10);
  int32_t b = f.Write(2, 10);
  int32_t c = f.Write(3, 10);
  ASSERT_EQ(FreeRecord(&f.rf, c), noErr);
  ASSERT_EQ(FreeRecord(&f.rf, b), noErr);
  ASSERT_EQ(FreeRecord(&f.rf, b), noErr);  // already free: nothing
  // Freeing b and c neither shortens the file nor joins the two neighbours; that is left to the
  // rebuild.
  EXPECT_EQ(f.Length(), c + 10);
  // NextRecord with any id sees the free records too.
  EXPECT_EQ(Walk(&f.rf), (std::vector<Entry>{{a, 10, 1}, {b, 10, 255}, {c, 10, 255}}));
  ASSERT_EQ(RebuildRecordFreeChain(&f.rf), noErr);
  // The positions are 70, 86 and 102, so the rebuild cuts the file from 112 bytes to 80, the end
  // of record a. No free record remains, hence a head of 0.
  EXPECT_EQ(f.Length(), b - 6);
  EXPECT_EQ(f.rf.info.freeHead, 0);
  f.Close();
  EXPECT_EQ(f.Disk().size(), size_t(b - 6));
  EXPECT_EQ(BE32At(f.Disk(), 18), 0);
}

// While the chain in memory is ahead of the disk, the stored head reads -1, and that mark reaches
// the disk without a flush. If the program stopped there, the next read/write open would find an
// invalid head and rebuild the chain instead of following a stale one. Flushing stores the real
// head and clears the flag.
TEST(RecordFile, TheChainHeadOnDiskIsInvalidatedWhileItChanges) {
  Fixture f;
  f.Create();
  f.Open();
  f.Write(1, 10);
  int32_t b = f.Write(2, 10);
  f.Write(3, 10);
  ASSERT_EQ(FlushRecordFile(&f.rf, false), noErr);
  EXPECT_EQ(BE32At(f.Disk(), 18), 0);
  ASSERT_EQ(FreeRecord(&f.rf, b), noErr);
  EXPECT_EQ(BE32At(f.Disk(), 18), -1);
  EXPECT_EQ(f.rf.flags & kRecordFileHeadInvalidated, kRecordFileHeadInvalidated);
  ASSERT_EQ(FlushRecordFile(&f.rf, true), noErr);
  EXPECT_EQ(BE32At(f.Disk(), 18), b);
  EXPECT_EQ(f.rf.flags & kRecordFileHeadInvalidated, 0);
  // Appending touches no chain: the head stays valid on disk.
  f.Write(4, 100);
  EXPECT_EQ(BE32At(f.Disk(), 18), b);
  f.Close();
}

TEST(RecordFile, AnInvalidStoredHeadIsRebuiltOrIgnored) {
  // Records: A (live), B and C (free, adjacent), D (live).
  std::string records = Record(1, 10) + FreeRecordBytes(10, 0) + FreeRecordBytes(12, 0) + Record(2, 8);
  // A takes 6 + 10 = 16 bytes from 64 on, so B's head is at 80 and its data at 86.
  int32_t b = 64 + 16 + 6;
  struct Case {
    const char* name;
    int32_t head;
  } cases[] = {
      {"-1", -1}, {"outside", 5000}, {"inside a live record", 70}, {"before the records", 30}, {"misaligned", b + 2}};
  for (const auto& c : cases) {
    Fixture f;
    f.SetDisk(FileStart(0x0102, c.head) + records);
    f.Open(true);
    // A read-only open cannot repair the file and works with an empty chain. The walk steps from
    // record to record, not along the chain, so it still finds both free ones.
    EXPECT_EQ(f.rf.info.freeHead, 0) << c.name;
    EXPECT_EQ(Walk(&f.rf, 255).size(), 2u) << c.name;
    int32_t position = 0;
    EXPECT_EQ(WriteRecordById(&f.rf, 3, 5, "abcde", &position), kErrAccessDenied);
    EXPECT_EQ(FreeRecord(&f.rf, 70), kErrAccessDenied);
    EXPECT_EQ(RebuildRecordFreeChain(&f.rf), kErrAccessDenied);
    f.Close();

    f.Open(false);
    EXPECT_EQ(f.rf.info.freeHead, b) << c.name;
    // B and C were merged into one free record.
    EXPECT_EQ(Walk(&f.rf, 255), (std::vector<Entry>{{b, 28, 255}})) << c.name;
    f.Close();
    EXPECT_EQ(BE32At(f.Disk(), 18), b) << c.name;
    // A free record's data starts with its size, then the link to the next one. The merged size is
    // 10 + 6 + 12 = 28, as C's head becomes free space too.
    EXPECT_EQ(BE32At(f.Disk(), size_t(b)), 28);
    EXPECT_EQ(BE32At(f.Disk(), size_t(b + 4)), 0);
  }
}

TEST(RecordFile, ALoopingOrStrayFreeChainIsRebuilt) {
  // The records sit at 70, 96 and 122. The overwritten link makes c -> a -> c, points past the end
  // of the file, or lands at 75 inside a's own data.
  for (int32_t strayNext : {0 /* loop */, 99999, 75}) {
    Fixture f;
    f.Create();
    f.Open();
    int32_t a = f.Write(1, 20);
    int32_t b = f.Write(2, 20);
    int32_t c = f.Write(3, 20);
    FreeRecord(&f.rf, a);
    FreeRecord(&f.rf, c);  // chain c -> a
    f.Close();
    std::string disk = f.Disk();
    disk.replace(size_t(a + 4), 4, BE32(strayNext ? strayNext : c));
    f.SetDisk(disk);
    f.Open();
    // Opening accepts this head, because c really is a free record. The bad link behind it shows
    // only when a write searches the chain, and 200 bytes fit neither free record, so the search
    // has to go past c.
    ASSERT_EQ(f.rf.info.freeHead, c);
    int32_t position = f.Write(4, 200);
    // The rebuild cut off the free record at the end, and the new one took its place.
    EXPECT_EQ(position, c) << strayNext;
    EXPECT_EQ(Walk(&f.rf), (std::vector<Entry>{{a, 20, 255}, {b, 20, 2}, {c, 200, 4}}));
    EXPECT_EQ(f.Write(5, 20), a);
    f.Close();
  }
}

TEST(RecordFile, OpeningRefusesOtherFiles) {
  // The size of the extra area is at offset 4 + 2 + 4 + 4 = 14. Two cases patch it in afterwards,
  // because FileStart would also append that many bytes and cannot do so for a negative count.
  struct Case {
    const char* name;
    std::string bytes;
    OSErr err;
  } cases[] = {
      {"newer version", FileStart(0x0103), kErrRecordFileNewer},
      {"wrong signature", "QDBX" + FileStart().substr(4), kErrNotRecordFile},
      {"five bytes", "QDBF\x01", kErrNotRecordFile},
      {"empty", "", kErrNotRecordFile},
      {"short header", FileStart().substr(0, 17), kErrNotRecordFile},
      {"short information block", FileStart().substr(0, 40), kErrEndOfFile},
      {"extra area beyond the file", FileStart(0x0102, 0, 0).replace(14, 4, BE32(100)), kErrEndOfFile},
      {"negative extra area", FileStart().replace(14, 4, BE32(-8)), kErrNotRecordFile},
      {"version 0x0101", FileStart(0x0101) + Record(1, 8), noErr},
  };
  EXPECT_EQ(kErrRecordFileNewer, 0x20002711);
  EXPECT_EQ(kErrNotRecordFile, 0x20002AF8);
  for (const auto& c : cases) {
    for (bool readOnly : {true, false}) {
      Fixture f;
      f.SetDisk(c.bytes);
      EXPECT_EQ(OpenRecordFile(&f.spec, readOnly, &f.rf), c.err) << c.name;
      // A refused open must leave stream null: the fixture's destructor goes by it to decide
      // whether there is a file to close.
      EXPECT_EQ(f.rf.stream == nullptr, c.err != noErr) << c.name;
    }
  }
  Fixture missing;
  EXPECT_EQ(OpenRecordFile(&missing.spec, true, &missing.rf), kErrFileNotFound);
}

TEST(RecordFile, CorruptRecordsStopWalksWithErrors) {
  struct Case {
    const char* name;
    std::string records;
    OSErr err;
  } cases[] = {
      {"data past the end", Record(1, 8) + Record(2, 8).substr(0, 10), kErrEndOfFile},
      {"huge size", Record(1, 8) + "\x02\x06" + BE32(0x7FFFFFFF) + "abc", kErrEndOfFile},
      {"negative size", Record(1, 8) + "\x02\x06" + BE32(-20) + std::string(20, 'x'), kErrNotRecordFile},
      {"head length 3", Record(1, 8) + "\x02\x03" + BE32(8) + std::string(8, 'x'), kErrNotRecordFile},
      {"head length 0", Record(1, 8) + std::string(20, '\0'), kErrNotRecordFile},
      {"half a head at the end", Record(1, 8) + "\x02\x06", kErrEndOfFile},
  };
  for (const auto& c : cases) {
    Fixture f;
    // The good first record takes 14 bytes, so the damaged head starts at 78 and its data position
    // is 84.
    f.SetDisk(FileStart() + c.records);
    f.Open(true);
    int32_t position = 0, size = 0;
    uint8_t id = 0;
    ASSERT_EQ(NextRecord(&f.rf, &position, &size, &id), noErr) << c.name;
    EXPECT_EQ(position, 70);
    // NextRecord reads id as a filter and returns the id it found there. The 1 left by the first
    // call would limit the second to records with id 1.
    id = 0;
    EXPECT_EQ(NextRecord(&f.rf, &position, &size, &id), c.err) << c.name;
    EXPECT_EQ(position, 0);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(id, 0);
    // Half a head makes only 14 + 2 = 16 bytes of records. That file ends at 80, before position
    // 84, so the direct read is left out.
    if (c.err != kErrEndOfFile || c.records.size() > 16) {
      Handle h = 1;
      EXPECT_EQ(ReadRecordHandle(&f.rf, 84, &h), c.err) << c.name;
      EXPECT_EQ(h, 0u);
    }
    f.Close();
    // A read/write open that must rebuild the chain meets the same record.
    Fixture g;
    g.SetDisk(FileStart(0x0102, -1) + c.records);
    EXPECT_EQ(OpenRecordFile(&g.spec, false, &g.rf), c.err) << c.name;
  }
}

TEST(RecordFile, BadArgumentsAndClosedFiles) {
  Fixture f;
  f.Create();
  f.Open();
  int32_t position = 5;
  // Id 0 means any record in a walk and 255 marks free space, so neither can be given to a new
  // record.
  struct Case {
    uint8_t id;
    int32_t size;
  } bad[] = {{1, 0}, {1, -3}, {0, 4}, {255, 4}};
  for (const auto& c : bad) EXPECT_EQ(WriteRecordById(&f.rf, c.id, c.size, "abcd", &position), kErrInvalidParameter);
  EXPECT_EQ(position, 0);
  int32_t size = 0;
  uint8_t id = 0;
  // The earliest data position is 70, so 10 here and 64 below are bad arguments. 70 itself is a
  // possible position, but this file ends at 64, which gives the end-of-file error.
  EXPECT_EQ(GetRecordHead(&f.rf, 10, &size, &id), kErrInvalidParameter);
  EXPECT_EQ(GetRecordHead(&f.rf, 70, &size, &id), kErrEndOfFile);
  EXPECT_EQ(FreeRecord(&f.rf, 64), kErrInvalidParameter);
  f.Close();
  EXPECT_EQ(CloseRecordFile(&f.rf, false), kErrInvalidHandle);
  EXPECT_EQ(FlushRecordFile(&f.rf, false), kErrInvalidHandle);
  position = 0;
  EXPECT_EQ(NextRecord(&f.rf, &position, &size, &id), kErrInvalidHandle);
  EXPECT_EQ(WriteRecordById(&f.rf, 1, 4, "abcd", &position), kErrInvalidHandle);
}

TEST(RecordFile, OlderFilesKeepTheirInformationInRecord254) {
  Fixture f;
  std::string info = BE32(0) + std::string(12, '\0');
  // The header is only 6 bytes here, so record 254 has its head at 6 and its data, the information
  // block, at 12. The data of the next record follows at 12 + 16 + 6 = 34.
  std::string older =
      "QDBF" + BE16(0x0100) + std::string(1, '\xFE') + "\x06" + BE32(16) + info + Record(1, 8) + Record(2, 8);
  f.SetDisk(older);
  f.Open();
  EXPECT_EQ(f.rf.kind, FourCC("????"));
  EXPECT_EQ(f.rf.firstRecord, 6);
  EXPECT_EQ(f.rf.infoPosition, 12);
  EXPECT_EQ(f.rf.infoSize, 0);
  int32_t position = 0, size = 0;
  ASSERT_EQ(FindRecordById(&f.rf, 1, &position, &size, true), noErr);
  EXPECT_EQ(position, 12 + 16 + 6);
  ASSERT_EQ(FreeRecord(&f.rf, position), noErr);
  EXPECT_EQ(BE32At(f.Disk(), 12), -1);
  f.Close();
  EXPECT_EQ(BE32At(f.Disk(), 12), position);

  // Without record 254 the chain is rebuilt on every read/write open.
  Fixture g;
  g.SetDisk("QDBF" + BE16(0x0100) + Record(1, 8) + FreeRecordBytes(8, 0) + Record(2, 8));
  g.Open();
  EXPECT_EQ(g.rf.infoPosition, 0);
  // 6 bytes of header, 14 for the first record and 6 for the free record's own head give 26.
  EXPECT_EQ(g.rf.info.freeHead, 6 + 14 + 6);
  g.Close();
}

TEST(RecordFile, WalksCallTheIdleProcedure) {
  Fixture f;
  f.Create();
  f.Open();
  for (int i = 0; i < 5; ++i) f.Write(uint8_t(i + 1), 4);
  // Static, so that the lambda can reach it without a capture. It is zeroed by hand because the
  // value would survive into a repeated run in the same process.
  static int calls;
  calls = 0;
  f.rf.idle = [](RecordFile*) { ++calls; };
  int32_t position = 0, size = 0;
  ASSERT_EQ(FindRecordById(&f.rf, 4, &position, &size, true), noErr);
  // One call for each record looked at: ids 1, 2 and 3 and the match, 4. The fifth is not reached.
  EXPECT_EQ(calls, 4);
  f.Close();
}
