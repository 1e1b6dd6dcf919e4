// The master-reference table: its entries and pair lists, and its stored form
// read back whole, cut short, damaged and without memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/database/records/MasterReferenceTable.h"
#include "board/database/records/ShellHooks.h"
#include "kit/DataStream.h"
#include "platform/testing/Testing.h"

namespace {

using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

// Gives each test a new table and freshly reset shell hooks. The hooks live outside the fixture,
// so they are reset on both sides of a test to keep one from affecting the next.
class MasterReferenceTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetShellHooks();
    table_ = NewMasterReferenceTable();
    ASSERT_NE(table_, 0u);
  }
  void TearDown() override {
    DisposeMasterReferenceTable(table_);
    ResetShellHooks();
  }

  // Adds an entry through a temporary pair list and returns its index. The list can be disposed at
  // once because the table keeps its own copy of the pairs. Without pairs the list stays 0, which
  // still makes an entry, only an empty one.
  int32_t Add(const Pairs& pairs) {
    Handle list = 0;
    for (const auto& [first, second] : pairs) EXPECT_TRUE(AppendPairToHandle(&list, first, second));
    int32_t index = AddMasterReferenceEntry(table_, list);
    if (list) DisposeHandle(list);
    return index;
  }
  // The pairs of an entry as GetMasterReferencePairs copies them.
  Pairs PairsOf(ElementArray table, int32_t index) {
    Handle copy = GetMasterReferencePairs(table, index);
    // An entry without pairs still gives a handle, of size zero; 0 is kept for indices that name
    // no entry.
    EXPECT_NE(copy, 0u) << "entry " << index;
    Pairs out;
    uint32_t a = 0, b = 0;
    // Pairs count from 1, and the loop ends at the first number past the last pair.
    for (int32_t n = 1; GetPairFromHandle(copy, n, &a, &b); ++n) out.emplace_back(a, b);
    if (copy) DisposeHandle(copy);
    return out;
  }
  // Size in bytes of the pair data that all entries share, at 8 bytes a pair.
  int32_t DataSize(ElementArray table) { return GetHandleSize(MasterReferencePairData(table)); }

  // The stored form of a table as bytes.
  std::string Stored(ElementArray table) {
    // The block starts empty and grows as the stream writes, so its final size is the length of
    // the stored form.
    Handle block = NewHandle(0);
    StreamRef s = nullptr;
    EXPECT_EQ(OpenStream(kStreamBlock, int32_t(block), &s), noErr);
    EXPECT_EQ(WriteMasterReferenceTable(table, s), noErr);
    CloseStream(s);
    std::string bytes(HandleData(block), size_t(GetHandleSize(block)));
    DisposeHandle(block);
    return bytes;
  }
  // Reads the bytes back; the table (0 on failure) and the code. With
  // failAfter, an allocation of the read itself fails (FailingAllocation).
  OSErr Read(const std::string& bytes, ElementArray* table, bool swapped = false, int32_t failAfter = -1) {
    Handle block = NewHandle(int32_t(bytes.size()));
    std::memcpy(HandleData(block), bytes.data(), bytes.size());
    StreamRef s = nullptr;
    EXPECT_EQ(OpenStream(kStreamBlock, int32_t(block), &s), noErr);
    *table = 0;
    OSErr err;
    {
      // The inner scope limits the failing allocations to the read: the block and the stream exist
      // before it, and normal allocation is back before they are closed.
      testing_platform::FailingAllocation failing(failAfter);
      err = ReadMasterReferenceTable(table, s, swapped, true);
    }
    CloseStream(s);
    DisposeHandle(block);
    return err;
  }

  ElementArray table_ = 0;
};

TEST_F(MasterReferenceTableTest, ANewTableHasOneEmptyEntryAndTheFirstReferenceGetsIndexTwo) {
  EXPECT_EQ(CountElements(table_), 2);  // the dummy slot 0 and the empty entry 1
  EXPECT_TRUE(PairsOf(table_, 1).empty());
  EXPECT_EQ(DataSize(table_), 0);
  EXPECT_EQ(Add({{7, 99}}), 2);
  // The same first value does not merge two references; each gets its own entry.
  EXPECT_EQ(Add({{7, 98}}), 3);
  EXPECT_EQ(PairsOf(table_, 2), (Pairs{{7, 99}}));
  EXPECT_EQ(PairsOf(table_, 3), (Pairs{{7, 98}}));
  // Indices that name no entry give no pairs.
  for (int32_t index : {0, -1, 4, 1000}) EXPECT_EQ(GetMasterReferencePairs(table_, index), 0u);
}

TEST_F(MasterReferenceTableTest, ReleasingAndCompactingDropsOnlyTheReleasedPairs) {
  int32_t a = Add({{1, 10}, {1, 11}});
  int32_t b = Add({{2, 20}, {2, 21}, {2, 22}});
  int32_t c = Add({{3, 30}});
  // Two, three and one pairs make 6 * 8 = 48 bytes.
  ASSERT_EQ(DataSize(table_), 48);
  ReleaseMasterReference(table_, b);
  EXPECT_EQ(DataSize(table_), 48) << "the bytes stay until the table is compacted";
  EXPECT_EQ(GetMasterReferencePairs(table_, b), 0u);
  CompactMasterReferenceTable(table_);
  EXPECT_EQ(DataSize(table_), 48 - 3 * 8);
  EXPECT_EQ(PairsOf(table_, a), (Pairs{{1, 10}, {1, 11}}));
  // This pair was appended at offset 40, past the 24 bytes that remain, so compacting has to
  // rewrite the offsets of the entries it keeps.
  EXPECT_EQ(PairsOf(table_, c), (Pairs{{3, 30}}));
  EXPECT_TRUE(PairsOf(table_, 1).empty());
  // Entries added after compacting go on after the kept bytes.
  int32_t d = Add({{4, 40}});
  EXPECT_EQ(PairsOf(table_, d), (Pairs{{4, 40}}));
  EXPECT_EQ(PairsOf(table_, c), (Pairs{{3, 30}}));
}

// Entries read from a file may name the same bytes: each keeps its own copy.
TEST_F(MasterReferenceTableTest, CompactingEntriesThatShareTheirBytesCopiesEach) {
  int32_t a = Add({{1, 10}, {1, 11}});
  int32_t b = Add({{2, 20}});
  // Points b at the 16 bytes of a. Its own 8 bytes then belong to no entry and are dropped, while
  // the shared ones are written twice, so compacting takes the data from 24 up to 32 bytes.
  auto* entry = static_cast<MasterReference*>(ElementPointer(table_, b));
  entry->offset = 0;
  entry->length = 16;
  CompactMasterReferenceTable(table_);
  EXPECT_EQ(DataSize(table_), 32);
  EXPECT_EQ(PairsOf(table_, a), (Pairs{{1, 10}, {1, 11}}));
  EXPECT_EQ(PairsOf(table_, b), (Pairs{{1, 10}, {1, 11}}));
}

TEST_F(MasterReferenceTableTest, PairLists) {
  Handle list = 0;
  EXPECT_EQ(CountHandlePairs(list), 0);
  // The first append creates the handle. The values use all 32 bits, so a high bit or 0xFFFFFFFF
  // must not be taken for a sign or an end mark.
  ASSERT_TRUE(AppendPairToHandle(&list, 0xAABBCCDD, 5));
  ASSERT_NE(list, 0u);
  ASSERT_TRUE(AppendPairToHandle(&list, 6, 0xFFFFFFFF));
  EXPECT_EQ(CountHandlePairs(list), 2);
  uint32_t a = 0, b = 0;
  ASSERT_TRUE(GetPairFromHandle(list, 1, &a, &b));
  EXPECT_EQ(a, 0xAABBCCDDu);
  EXPECT_EQ(b, 5u);
  ASSERT_TRUE(GetPairFromHandle(list, 2, &a, &b));
  EXPECT_EQ(b, 0xFFFFFFFFu);
  EXPECT_FALSE(GetPairFromHandle(list, 0, &a, &b));
  EXPECT_FALSE(GetPairFromHandle(list, 3, &a, &b));
  DisposeHandle(list);
  // An entry names at most 8191 pairs; a longer list is refused whole.
  std::vector<uint32_t> many(2 * 8192, 1);
  // 8192 pairs take 65536 bytes, one more than a 16-bit length can say, while 8191 take 65528. The
  // 0 returned means refused and cannot be mistaken for an entry, since slot 0 is the dummy.
  EXPECT_EQ(AddMasterReferencePairs(table_, many.data(), 8192), 0);
  EXPECT_EQ(DataSize(table_), 0);
  // Index 2 shows that the refused list left no entry behind.
  EXPECT_EQ(AddMasterReferencePairs(table_, many.data(), 8191), 2);
}

TEST_F(MasterReferenceTableTest, TheStoredFormReadsBackAndEveryShortenedFormIsRefused) {
  Add({{0x11110000, 0x11110001}, {0x11110002, 0x11110003}});
  Add({});
  Add({{0x22220000, 0x22220001}});
  ReleaseMasterReference(table_, 3);  // a free slot in the middle
  const std::string bytes = Stored(table_);

  ElementArray back = 0;
  ASSERT_EQ(Read(bytes, &back), noErr);
  EXPECT_EQ(PairsOf(back, 2), (Pairs{{0x11110000, 0x11110001}, {0x11110002, 0x11110003}}));
  // The free slot must keep its place, or the entry behind it would come back as 3 and references
  // to 4 would miss it.
  EXPECT_TRUE(IsElementFree(back, 3));
  EXPECT_EQ(PairsOf(back, 4), (Pairs{{0x22220000, 0x22220001}}));
  EXPECT_EQ(Stored(back), bytes) << "written again, the table gives the same bytes";
  DisposeMasterReferenceTable(back);

  // Tries every proper beginning of the stored form, from no bytes to all but the last. Read
  // zeroes the result first, so the table disposed above cannot linger in it.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    EXPECT_NE(Read(bytes.substr(0, cut), &back), noErr) << "cut at " << cut;
    EXPECT_EQ(back, 0u);
  }
}

TEST_F(MasterReferenceTableTest, AnEntryOutsideThePairDataIsRefusedWithAMessage) {
  Add({{1, 2}, {3, 4}});
  struct Case {
    const char* what;
    MasterReference entry;
  };
  // The pair data is 16 bytes long. The first entry would end at 24; the second is empty but
  // starts past the end; the third ends at 8 if offset and length are added in 32 bits, so a check
  // on that wrapped sum would let it through.
  const Case cases[] = {
      {"length past the end", {8, 16}},
      {"offset past the end", {17, 0}},
      {"offset near 2^32", {0xFFFFFFF8u, 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutElementData(table_, 2, &c.entry);
    // Alerts pile up from one read to the next, so they are cleared for the count below to cover
    // this read alone.
    DefaultHookAlerts().clear();
    ElementArray back = 0;
    EXPECT_EQ(Read(Stored(table_), &back), kErrCancelled);
    EXPECT_EQ(back, 0u);
    ASSERT_EQ(DefaultHookAlerts().size(), 1u);
    EXPECT_EQ(DefaultHookAlerts()[0], kDamagedMasterReferenceMessage);
  }
  // An entry that ends exactly at the end of the data is sound, and so is a
  // released slot whatever it held.
  const MasterReference last{8, 8};
  PutElementData(table_, 2, &last);
  ElementArray back = 0;
  ASSERT_EQ(Read(Stored(table_), &back), noErr);
  EXPECT_EQ(PairsOf(back, 2), (Pairs{{3, 4}}));
  DisposeMasterReferenceTable(back);
}

TEST_F(MasterReferenceTableTest, WithoutMemoryForThePairsTheReadFailsInsteadOfDroppingThem) {
  Add({{1, 2}, {3, 4}, {5, 6}, {7, 8}});
  const std::string bytes = Stored(table_);
  bool alerted = false;
  // Moves the failing allocation one step later each round until it hits the one that raises the
  // memory message. Earlier failures need only return an error and no table. The limit of 60 keeps
  // the loop finite if the message does not come.
  for (int32_t after = 0; after < 60 && !alerted; ++after) {
    DefaultHookAlerts().clear();
    ElementArray back = 0;
    OSErr err = Read(bytes, &back, false, after);
    if (err == noErr) {
      // When the read goes through, every pair is there.
      EXPECT_EQ(PairsOf(back, 2).size(), 4u) << "failing after " << after;
      DisposeMasterReferenceTable(back);
      continue;
    }
    EXPECT_EQ(back, 0u);
    if (!DefaultHookAlerts().empty()) {
      alerted = true;
      EXPECT_EQ(err, kErrCancelled);
      EXPECT_EQ(DefaultHookAlerts()[0], kMasterReferenceMemoryMessage);
    }
  }
  // Without this the test could pass without having reached the allocation for the pairs.
  EXPECT_TRUE(alerted);
}

// ---- Appending many entries ----

std::vector<uint32_t> PairsOf(ElementArray table, int32_t index) {
  // Reads the record and its bytes directly, without GetMasterReferencePairs, and returns the
  // values flat, two to a pair. The length is in bytes, hence the division by 4. In the fixture's
  // tests the member of the same name hides this function.
  auto* record = static_cast<MasterReference*>(ElementPointer(table, index));
  std::vector<uint32_t> values(record->length / 4);
  std::memcpy(values.data(), HandleData(MasterReferencePairData(table)) + record->offset, record->length);
  return values;
}

TEST(MasterReferenceAppender, RecordsFollowWhatTheTableHeldAndTheDataEndsExact) {
  ElementArray table = NewMasterReferenceTable();
  ASSERT_NE(table, 0);
  int32_t first = 0;
  {
    // Finish is not called here; leaving the scope has to trim the data to its exact size.
    MasterReferenceAppender add(table);
    const uint32_t pair[2] = {7, 99};
    first = add.Add(pair, 1);
  }
  ASSERT_EQ(GetHandleSize(MasterReferencePairData(table)), 8);

  // A second appender goes on behind it; the data grows in steps, not per pair.
  MasterReferenceAppender add(table);
  std::vector<int32_t> indices;
  for (uint32_t n = 0; n < 1000; ++n) {
    const uint32_t pairs[4] = {n, n + 1, n + 2, n + 3};
    // Even rounds add one pair and odd ones two: 500 + 1000 = 1500 pairs, or 12000 bytes behind
    // the first 8.
    indices.push_back(add.Add(pairs, n % 2 + 1));
  }
  EXPECT_GT(GetHandleSize(MasterReferencePairData(table)), 8 + 1500 * 8);  // room ahead
  add.Finish();
  EXPECT_EQ(GetHandleSize(MasterReferencePairData(table)), 8 + 1500 * 8);
  EXPECT_EQ(PairsOf(table, first), (std::vector<uint32_t>{7, 99}));
  EXPECT_EQ(PairsOf(table, indices[0]), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(PairsOf(table, indices[999]), (std::vector<uint32_t>{999, 1000, 1001, 1002}));
  auto* last = static_cast<MasterReference*>(ElementPointer(table, indices[999]));
  // The last record has two pairs, so it starts 16 bytes before the end, at 12008 - 16 = 11992.
  EXPECT_EQ(last->offset, uint32_t(8 + 1500 * 8 - 16));
  add.Finish();                       // a second finish changes nothing
  EXPECT_EQ(add.Add(nullptr, 0), 0);  // nor is anything added after it
  DisposeMasterReferenceTable(table);
}

TEST(MasterReferenceAppender, ARecordHoldsAtMostWhatItsLengthCanSay) {
  ElementArray table = NewMasterReferenceTable();
  ASSERT_NE(table, 0);
  std::vector<uint32_t> many(2 * 10000, 5);
  MasterReferenceAppender add(table);
  // 10000 pairs would take 80000 bytes. The appender cuts them to the 8191 that fit, where
  // AddMasterReferencePairs refuses the whole list.
  int32_t index = add.Add(many.data(), 10000);
  add.Finish();
  auto* record = static_cast<MasterReference*>(ElementPointer(table, index));
  EXPECT_EQ(record->length, 65528);
  EXPECT_EQ(GetHandleSize(MasterReferencePairData(table)), 65528);
  DisposeMasterReferenceTable(table);
}

}  // namespace
