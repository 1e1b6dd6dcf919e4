/*
 * Exercises the element array: a handle to fixed-size records kept in chunks of slots, in plain,
 * sorted, unique and packed forms. The tests drive it through its public calls, then read its
 * header and chunks directly to check stride, slot counts, lock counts and the list of running
 * walks. Records are mostly 4-byte integers whose value equals the index they should land on, so a
 * misplaced record shows as a wrong number. Walk procedures pass results back through the walk's
 * callerValue or through file-level globals, which a test resets before it relies on them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "kit/ElementArray.h"
#include "kit/FailureFrames.h"
#include "platform/testing/Testing.h"
#include "tests/kit/KitTestSupport.h"

using namespace element_array_detail;

using namespace kit_test;

namespace {

// Values in index order (logical order for index tables and packed arrays).
std::vector<int32_t> Values(ElementArray a) {
  // The lambda captures nothing, so that it can be passed as a plain walk procedure; the address
  // of this vector travels as callerValue instead. It stays valid because the walk finishes before
  // the function returns.
  std::vector<int32_t> out;
  ForEachElement(
      a, 0, 0,
      [](ElementArray, int32_t, ElementWalk* walk) {
        int32_t v;
        // Copies four bytes whatever the record size, so arrays handed to this helper need records
        // of at least four bytes.
        std::memcpy(&v, walk->element, 4);
        reinterpret_cast<std::vector<int32_t>*>(walk->callerValue)->push_back(v);
      },
      reinterpret_cast<intptr_t>(&out));
  return out;
}

// Sums the lock counts over the chunks, giving 0 for an array without chunks. Tests use it to
// prove that a walk or search gave back the locks it took.
int32_t TotalLocks(ElementArray a) {
  int32_t total = 0;
  ElementArrayHeader* h = Header(a);
  for (int32_t c = 0; c < h->chunkCount; ++c) total += Chunks(h)[c].lockCount;
  return total;
}

}  // namespace

// The stride is the record size plus one flag byte, rounded up to 4, or to 2 with
// kElementsHalfAlign: 10 + 1 = 11 gives 12, and 8 + 1 = 9 gives 10 when half aligned. Packed
// arrays leave out the flag byte, so 10 stays 10 there. A negative perChunk below -1 is a budget
// in bytes: 100 / 8 gives 12 slots.
TEST(ElementArray, StrideAndElementsPerChunk) {
  struct Case {
    int32_t size, perChunk, flags;
    int32_t stride, per;
  } cases[] = {
      {10, 0, 0, 12, 5450},  // 65400 / 12
      {11, 0, 0, 12, 5450},
      {4, 0, 0, 8, 8175},   // 65400 / 8
      {10, -1, 0, 12, 0},   // one unlimited chunk
      {4, -100, 0, 8, 12},  // 100 bytes of 8-byte slots
      {4, -5, 0, 8, 1},     // never below one slot
      {4, 7, 0, 8, 7},      // taken as is
      {1, 0, 0, 8, 8175},   // a free slot needs 6 bytes + flag
      {8, 0, kElementsHalfAlign, 10, 6540},
      {6, 0, kElementsHalfAlign, 8, 8175},
      {10, 0, kElementsPacked, 12, 0},  // packed: no flag byte
      {10, 0, kElementsPacked | kElementsHalfAlign, 10, 0},
      {3, 50, kElementsPacked, 4, 0},  // packed: always one chunk
      {65395, 0, 0, 65396, 1},
  };
  for (const Case& c : cases) {
    Array array(NewElementArray(nullptr, c.size, c.perChunk, c.flags));
    ASSERT_NE(array.a, 0u) << c.size;
    EXPECT_EQ(array.h()->stride, c.stride) << c.size << " " << c.flags;
    EXPECT_EQ(array.h()->elementsPerChunk, c.per) << c.size << " " << c.perChunk;
  }
  // Refused: no size, or a stride of 65400 or more.
  EXPECT_EQ(NewElementArray(nullptr, 0, 0, 0), 0u);
  EXPECT_EQ(NewElementArray(nullptr, -4, 0, 0), 0u);
  // 65396 plus the flag byte rounds up to 65400 and is refused, while 65395 in the table above
  // gives 65396 and just fits. The packed case below reaches 65400 without a flag byte.
  EXPECT_EQ(NewElementArray(nullptr, 65396, 0, 0), 0u);
  EXPECT_EQ(NewElementArray(nullptr, 65400, 0, kElementsPacked), 0u);
}

// Unique implies sorted, and sorted implies an index table unless the array is packed. A packed
// array keeps its records physically in order, so it drops the index table even when the caller
// asks for one.
TEST(ElementArray, FlagsGainWhatTheyImply) {
  struct Case {
    int32_t given, kept;
  } cases[] = {
      {kElementsUnique, kElementsUnique | kElementsSorted | kElementsIndexTable},
      {kElementsPacked, kElementsPacked | kElementsSorted},
      {kElementsSorted, kElementsSorted | kElementsIndexTable},
      {kElementsPacked | kElementsIndexTable, kElementsPacked | kElementsSorted},
      {kElementsUnique | kElementsPacked, kElementsUnique | kElementsPacked | kElementsSorted},
      {kElementsIndexTable, kElementsIndexTable},
      {kElementsGrowBySlot, kElementsGrowBySlot},
  };
  for (const Case& c : cases) {
    Array array(NewElementArray(nullptr, 4, 0, c.given));
    EXPECT_EQ(array.h()->flags, c.kept) << c.given;
    EXPECT_EQ(array.h()->indexTable != 0, (c.kept & kElementsIndexTable) != 0);
    // A packed array owns its single chunk from creation; the others have no chunk until the first
    // add.
    EXPECT_EQ(array.h()->chunkCount, (c.kept & kElementsPacked) ? 1 : 0);
  }
}

// A chunk grows by 512 bytes' worth of slots, cut at the chunk's maximum. With a stride of 12 that
// is 42 slots, so 6000 records need 143 steps, or 6006 slots. With a stride of 8 the step would be
// 64 slots, but the 100-byte budget cuts it to 12, so 25 records take three full chunks.
TEST(ElementArray, ChunksHoldTheirShareOfSlots) {
  struct Case {
    int32_t size, perChunk, adds;
    std::vector<int32_t> slots;  // slots per chunk after the adds
  } cases[] = {
      {10, 0, 5451, {5450, 42}},  // the second chunk grew by 512 / 12 slots
      {10, -1, 6000, {6006}},     // all in chunk 0, grown 42 slots at a time
      {4, -100, 25, {12, 12, 12}},
  };
  for (const Case& c : cases) {
    Array array(NewElementArray(nullptr, c.size, c.perChunk, 0));
    for (int32_t i = 0; i < c.adds; ++i) ASSERT_EQ(AddLong(array.a, i), i);
    ASSERT_EQ(array.h()->chunkCount, int32_t(c.slots.size())) << c.perChunk;
    int32_t total = 0;
    for (size_t k = 0; k < c.slots.size(); ++k) {
      EXPECT_EQ(Chunks(array.h())[k].slotCount, c.slots[k]) << c.perChunk << " chunk " << k;
      total += c.slots[k];
    }
    // The index limit counts slots that exist, used or free, which is why it exceeds the number of
    // adds: 36 against 25 in the last case.
    EXPECT_EQ(array.h()->indexLimit, total);
    EXPECT_EQ(CountElements(array.a), c.adds);
    // Every record is where its index says, across chunk boundaries.
    for (int32_t i = 0; i < c.adds; i += 97) EXPECT_EQ(LongAt(array.a, i), i);
    // The last record sits in the newest chunk, which the steps of 97 can miss: with 25 adds the
    // loop looks at index 0 alone.
    EXPECT_EQ(LongAt(array.a, c.adds - 1), c.adds - 1);
  }
}

// Without the 512-byte step, three adds leave exactly three slots, and the chunk's handle measures
// three strides of 8 bytes.
TEST(ElementArray, GrowBySlotAddsOneSlotAtATime) {
  Array array(NewElementArray(nullptr, 4, 0, kElementsGrowBySlot));
  for (int32_t i = 0; i < 3; ++i) AddLong(array.a, i);
  EXPECT_EQ(array.h()->indexLimit, 3);
  EXPECT_EQ(GetHandleSize(Chunks(array.h())[0].chunk), 3 * 8);
}

TEST(ElementArray, ChunkCountIsLimited) {
  // One slot per chunk makes each add open a new chunk, so the limit is reached after
  // kMaxElementChunks adds.
  Array array(NewElementArray(nullptr, 4, 1, 0));
  for (int32_t i = 0; i < kMaxElementChunks; ++i) ASSERT_EQ(AddLong(array.a, i), i);
  int32_t limit = array.h()->indexLimit;
  EXPECT_EQ(AddLong(array.a, 0), -1);
  // The record's content does not matter here; limit merely supplies four readable bytes. A
  // refused insert must also clear the answer of LastInsertAdded, since -1 and "not added" are
  // reported separately.
  EXPECT_EQ(InsertElementData(array.a, &limit), -1);
  EXPECT_FALSE(LastInsertAdded());
  EXPECT_EQ(array.h()->chunkCount, kMaxElementChunks);
  EXPECT_EQ(CountElements(array.a), kMaxElementChunks);
}

TEST(ElementArray, NoMemoryGivesNoSlotAndChangesNothing) {
  Array array(NewElementArray(nullptr, 4, 0, 0));
  // The growth step is 512 / 8 = 64 slots, so 64 adds use it up and the next add has to allocate.
  for (int32_t i = 0; i < 64; ++i) AddLong(array.a, i);  // the first chunk is full
  int32_t limit = array.h()->indexLimit;
  {
    testing_platform::FailingAllocation fail(0, true);
    EXPECT_EQ(AddLong(array.a, 1), -1);
  }
  EXPECT_EQ(array.h()->indexLimit, limit);
  EXPECT_EQ(CountElements(array.a), 64);
  // With memory back, the same add succeeds at 64, the index it would have had before. The failed
  // attempt used up no slot.
  EXPECT_EQ(AddLong(array.a, 64), 64);
  {
    testing_platform::FailingAllocation fail(0, true);
    EXPECT_EQ(NewElementArray(nullptr, 4, 0, kElementsSorted), 0u);
    EXPECT_EQ(CloneElementArray(nullptr, array.a), 0u);
  }
}

// NextUsedElement looks for the next record after the given index, so a loop that starts with
// index 0 begins at slot 1. Starting at -1 would include slot 0. At the end it leaves the index at
// the index limit and sets the record pointer to null.
TEST(ElementArray, FirstAddIsSlotZeroWhichLoopsNeverVisit) {
  Array array(NewElementArray(nullptr, 4, 0, 0));
  EXPECT_EQ(AddLong(array.a, 10), 0);
  EXPECT_EQ(AddLong(array.a, 11), 1);
  EXPECT_EQ(AddLong(array.a, 12), 2);
  std::vector<int32_t> seen;
  int32_t index = 0;
  void* p = nullptr;
  while (NextUsedElement(array.a, &index, &p)) seen.push_back(*static_cast<int32_t*>(p));
  EXPECT_EQ(seen, (std::vector<int32_t>{11, 12}));
  EXPECT_EQ(index, array.h()->indexLimit);
  EXPECT_EQ(p, nullptr);
  // ForEachElement from 0 does visit slot 0.
  EXPECT_EQ(Values(array.a), (std::vector<int32_t>{10, 11, 12}));
}

TEST(ElementArray, DeletedRunsAreSkippedAndReusedInSlotOrder) {
  Array array(NewElementArray(nullptr, 4, 0, 0));
  for (int32_t i = 0; i < 20; ++i) AddLong(array.a, i);
  for (int32_t i = 5; i <= 9; ++i) DeleteElement(array.a, i);
  EXPECT_EQ(CountElements(array.a), 15);
  // The length of a free run is read from its first slot, so the list is rebuilt before the check
  // below.
  RebuildFreeList(array.a);
  // The run of five is skipped in one step.
  EXPECT_EQ(FreeRunLength(SlotAddress(array.h(), 5)), 5);
  // From 4 the search meets the free slot 5, adds its run length of 5 and lands on 10.
  int32_t index = 4;
  ASSERT_TRUE(NextUsedElement(array.a, &index, nullptr));
  EXPECT_EQ(index, 10);
  for (int32_t i = 5; i <= 9; ++i) EXPECT_EQ(AddLong(array.a, 100 + i), i);
  EXPECT_EQ(AddLong(array.a, 20), 20);

  // Slots freed in any order come back in slot order.
  for (int32_t slot : {12, 3, 17}) DeleteElement(array.a, slot);
  DeleteElement(array.a, 3);  // freeing a free slot does nothing
  // 21 records, slots 0 to 20, less the three freed ones. The repeated delete of slot 3 must not
  // be counted twice.
  EXPECT_EQ(CountElements(array.a), 18);
  // Slots already listed go first; freed ones join the list when it is rebuilt.
  EXPECT_EQ(AddLong(array.a, 0), 21);
  RebuildFreeList(array.a);
  std::vector<int32_t> reused;
  for (int i = 0; i < 3; ++i) reused.push_back(AddLong(array.a, 0));
  EXPECT_EQ(reused, (std::vector<int32_t>{3, 12, 17}));
  EXPECT_EQ(AddLong(array.a, 0), 22);
}

// Rebuilding merges newly freed slots in front of those still listed, without losing the old list.
// After the first round the head is 4; freeing 2 and 0 and rebuilding gives 0, 2, 4, 5.
TEST(ElementArray, RebuildKeepsTheSlotsAlreadyListed) {
  Array array(NewElementArray(nullptr, 4, 0, 0));
  for (int32_t i = 0; i < 3; ++i) AddLong(array.a, i);
  // Slots 3..63 are listed; slot 1 is freed below the list's head.
  DeleteElement(array.a, 1);
  RebuildFreeList(array.a);
  EXPECT_EQ(AddLong(array.a, 0), 1);
  EXPECT_EQ(AddLong(array.a, 0), 3);
  // Again two slots below the head (now 4).
  DeleteElement(array.a, 2);
  DeleteElement(array.a, 0);
  RebuildFreeList(array.a);
  std::vector<int32_t> next;
  for (int i = 0; i < 4; ++i) next.push_back(AddLong(array.a, 0));
  EXPECT_EQ(next, (std::vector<int32_t>{0, 2, 4, 5}));
  // The adds were served from the 64 slots of the first growth step, so the array did not grow.
  EXPECT_EQ(array.h()->indexLimit, 64);
}

// With four slots per chunk, ten adds make three chunks and twelve slots. Indices 10 and 11 are
// therefore slots that exist but are free: they have an address, while 12 has none. IsElementFree
// answers true both for free slots and for indices outside the array.
TEST(ElementArray, PointersLocksAndFreeAnswers) {
  Array array(NewElementArray(nullptr, 4, 4, 0));
  for (int32_t i = 0; i < 10; ++i) AddLong(array.a, i);
  DeleteElement(array.a, 6);
  struct Case {
    int32_t index;
    bool pointer, free;
  } cases[] = {{-1, false, true}, {0, true, false}, {6, true, true},  // the free bit is not looked at
               {9, true, false},  {11, true, true}, {12, false, true}, {1000, false, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(ElementPointer(array.a, c.index) != nullptr, c.pointer) << c.index;
    EXPECT_EQ(IsElementFree(array.a, c.index), c.free) << c.index;
  }
  // Locks count per chunk; the chunk is locked at the first and unlocked at the last.
  Handle chunk1 = Chunks(array.h())[1].chunk;
  // Indices 5 and 7 both lie in chunk 1, which holds 4 to 7, so its count reaches 2. Unlocking may
  // name a different index of the same chunk, as 4 does below, because the count belongs to the
  // chunk.
  ElementPointer(array.a, 5, true);
  ElementPointer(array.a, 7, true);
  EXPECT_EQ(Chunks(array.h())[1].lockCount, 2);
  EXPECT_TRUE(HIsLocked(chunk1));
  UnlockElement(array.a, 5);
  EXPECT_TRUE(HIsLocked(chunk1));
  UnlockElement(array.a, 4);
  EXPECT_FALSE(HIsLocked(chunk1));
  UnlockElement(array.a, 4);  // never below 0
  EXPECT_EQ(Chunks(array.h())[1].lockCount, 0);
  // Adds one lock to each of the three chunks. The second unlock below finds the counts at 0 and
  // leaves them there.
  LockElementArray(array.a);
  EXPECT_EQ(TotalLocks(array.a), 3);
  UnlockElementArray(array.a);
  UnlockElementArray(array.a);
  EXPECT_EQ(TotalLocks(array.a), 0);

  int32_t buffer = 77;
  PutElementData(array.a, 3, &buffer);
  int32_t out = 0;
  GetElementData(array.a, 3, &out);
  EXPECT_EQ(out, 77);
  GetElementData(array.a, 12, &out);  // no slot: untouched
  EXPECT_EQ(out, 77);
  PutElementData(array.a, 50, &buffer);  // no slot: nothing
  EXPECT_EQ(LongAt(array.a, 50), -999);
}

// A second 2 goes behind the equal record at index 1 and so gets index 2. A unique array instead
// returns index 1, the existing record, and LastInsertAdded tells the caller that nothing was
// added.
TEST(ElementArray, SortedInsertsKeepOrderAndUniqueArraysReturnTheExisting) {
  struct Case {
    int32_t flags;
    int32_t againIndex;  // what inserting a second 2 gives
    bool againAdded;
    std::vector<int32_t> order;
  } cases[] = {
      {kElementsSorted, 2, true, {1, 2, 2, 3}},
      {kElementsUnique, 1, false, {1, 2, 3}},
      {kElementsPacked, 2, true, {1, 2, 2, 3}},
      {kElementsPacked | kElementsUnique, 1, false, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    Array array(NewElementArray(nullptr, 4, 0, c.flags));
    for (int32_t v : {3, 1, 2}) {
      InsertElementData(array.a, &v);
      EXPECT_TRUE(LastInsertAdded());
    }
    EXPECT_EQ(Values(array.a), (std::vector<int32_t>{1, 2, 3})) << c.flags;
    // AddElement takes whichever slot is free, which would break the order, so these arrays accept
    // records through InsertElementData.
    EXPECT_EQ(AddElement(array.a, nullptr), -1) << "sorted and packed arrays take no AddElement";
    int32_t two = 2;
    EXPECT_EQ(InsertElementData(array.a, &two), c.againIndex) << c.flags;
    EXPECT_EQ(LastInsertAdded(), c.againAdded);
    EXPECT_EQ(Values(array.a), c.order) << c.flags;
    EXPECT_EQ(CountElements(array.a), int32_t(c.order.size()));
  }
}

// The tags number the records in the order they are inserted. The two records with key 3 come out
// as 2, 5 and the three with key 5 as 1, 3, 4.
TEST(ElementArray, EqualRecordsKeepTheirOrderOfInsertion) {
  Array array(NewElementArray(nullptr, 8, 0, kElementsSorted));
  struct Rec {
    int32_t key, tag;
  };
  for (Rec r : {Rec{5, 1}, Rec{3, 2}, Rec{5, 3}, Rec{5, 4}, Rec{3, 5}}) InsertElementData(array.a, &r);
  std::vector<int32_t> tags;
  for (int32_t i = 0; i < CountElements(array.a); ++i)
    tags.push_back(static_cast<Rec*>(ElementPointer(array.a, i))->tag);
  EXPECT_EQ(tags, (std::vector<int32_t>{2, 5, 1, 3, 4}));
}

// The sorted array holds 1 2 2 2 3 7 at indices 0 to 5. On a miss the result is kElementNotFound
// combined with the index where the key would be inserted: 5 belongs between 3 and 7, giving
// position 5, and 9 goes to the end, position 6. A start past the matches still reports the first
// place for the key, so key 2 from start 4 gives position 1.
TEST(ElementArray, FindSortedElementAnswers) {
  Array sorted(NewElementArray(nullptr, 4, 0, kElementsSorted));
  Array empty(NewElementArray(nullptr, 4, 0, kElementsSorted));
  for (int32_t v : {1, 2, 2, 2, 3, 7}) InsertElementData(sorted.a, &v);
  struct Case {
    ElementArray a;
    int32_t start, key, options, expected;
  } cases[] = {
      {sorted.a, 0, 2, 0, 1},
      {sorted.a, 0, 2, kFindFromEnd, kElementNotFound | 1},  // none at or before 0
      {sorted.a, -1, 2, kFindFromEnd, 3},
      {sorted.a, 2, 2, 0, 2},             // first match at or after the start
      {sorted.a, 2, 2, kFindFromEnd, 2},  // last match at or before it
      {sorted.a, 4, 2, 0, kElementNotFound | 1},
      {sorted.a, 0, 7, kElementsKeepLocked, 5},
      {sorted.a, 99, 7, kFindFromEnd, 5},  // a start beyond the end is cut
      {sorted.a, 0, 0, 0, kElementNotFound | 0},
      {sorted.a, 0, 5, 0, kElementNotFound | 5},
      {sorted.a, 0, 9, 0, kElementNotFound | 6},
      {empty.a, 0, 1, 0, kElementNotFound},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindSortedElement(c.a, c.start, &c.key, c.options), c.expected)
        << c.start << " " << c.key << " " << c.options;
  // The search that asked for kElementsKeepLocked released its locks before returning.
  EXPECT_EQ(TotalLocks(sorted.a), 0);

  Array between(NewElementArray(nullptr, 4, 0, kElementsSorted));
  for (int32_t v : {1, 3}) InsertElementData(between.a, &v);
  int32_t two = 2;
  // Pins the actual bit pattern: the mark is the top bit, so a miss is negative and the low bits
  // carry the position, here 1.
  EXPECT_EQ(FindSortedElement(between.a, 0, &two, 0), int32_t(0x80000001u));

  // Unsorted arrays scan; not found is the bare mark.
  Array plain(NewElementArray(nullptr, 4, 0, 0));
  for (int32_t v : {9, 4, 9, 6}) AddLong(plain.a, v);
  // Slot 0 held a 9 and is now free, so searches must pass over it. The backward search from 1
  // then finds just the 4 and fails.
  DeleteElement(plain.a, 0);
  int32_t nine = 9, five = 5;
  EXPECT_EQ(FindSortedElement(plain.a, 0, &nine, 0), 2);
  EXPECT_EQ(FindSortedElement(plain.a, -1, &nine, kFindFromEnd), 2);
  EXPECT_EQ(FindSortedElement(plain.a, 1, &nine, kFindFromEnd), kElementNotFound);
  EXPECT_EQ(FindSortedElement(plain.a, 0, &five, 0), kElementNotFound);
}

// The key points at record 2 of the array being searched. The search works from a copy in the
// header's keyScratch handle, which stays allocated afterwards and still holds 15.
TEST(ElementArray, SearchWithAKeyInsideTheArrayCopiesItFirst) {
  Array array(NewElementArray(nullptr, 4, 0, kElementsSorted));
  for (int32_t v : {4, 8, 15}) InsertElementData(array.a, &v);
  EXPECT_EQ(FindSortedElement(array.a, 0, ElementPointer(array.a, 2), kElementsKeepLocked), 2);
  ASSERT_NE(array.h()->keyScratch, 0u);
  EXPECT_EQ(*HandleAs<int32_t>(array.h()->keyScratch), 15);
}

TEST(ElementArray, CompareProcedureOrdersRecords) {
  Array array(NewElementArray(nullptr, 4, 0, kElementsSorted));
  // The procedure gets the key first and the stored record second; a negative result puts the key
  // before the record. For key 9 against record 3 it returns 3 - 9 = -6, so 9 goes first. It is
  // set while the array is empty, because inserts place records by it.
  SetElementArrayCompare(array.a, [](const void* key, const void* record) -> int32_t {
    int32_t a, b;
    std::memcpy(&a, key, 4);
    std::memcpy(&b, record, 4);
    return b - a;  // descending
  });
  for (int32_t v : {3, 9, 1, 4}) InsertElementData(array.a, &v);
  EXPECT_EQ(Values(array.a), (std::vector<int32_t>{9, 4, 3, 1}));
}

// The built-in comparison treats the two bytes as unsigned: -5 is 0xFFFB, or 65531, and sorts
// after 300. Values is not used here, since it copies four bytes per record.
TEST(ElementArray, ShortRecordsCompareOnlyTheirOwnBytes) {
  Array array(NewElementArray(nullptr, 2, 0, kElementsPacked | kElementsHalfAlign));
  for (int16_t v : {300, -5, 12}) InsertElementData(array.a, &v);
  std::vector<int16_t> order;
  for (int32_t i = 0; i < 3; ++i) order.push_back(*static_cast<int16_t*>(ElementPointer(array.a, i)));
  EXPECT_EQ(order, (std::vector<int16_t>{12, 300, -5}));  // the two bytes as an unsigned value
  // Three records at a stride of 2, with no flag bytes and no spare slots.
  EXPECT_EQ(GetHandleSize(Chunks(array.h())[0].chunk), 6);
}

namespace {

// What VisitAndDelete records and which deletions it makes. A deleteEvery of 0 turns that deletion
// off and also guards the remainder against division by zero.
struct Visit {
  std::vector<int32_t> seen;
  int32_t deleteEvery = 0;  // delete visited records whose value is a multiple
  bool deleteEarlier = false;
};

void VisitAndDelete(ElementArray a, int32_t index, ElementWalk* walk) {
  auto* v = reinterpret_cast<Visit*>(walk->callerValue);
  int32_t value;
  // The value is copied before the deletions below, which can move or overwrite the record behind
  // walk->element.
  std::memcpy(&value, walk->element, 4);
  v->seen.push_back(value);
  if (v->deleteEvery && value % v->deleteEvery == 0) DeleteElement(a, index);
  // Deletes a record in front of the current one. In sorted and packed arrays the later records
  // then move down one index, and the walk has to follow without skipping 7.
  if (v->deleteEarlier && value == 6) DeleteElement(a, 0);
}

}  // namespace

// In sorted and packed arrays a deletion shifts the following records down: after 0 is deleted at
// index 0, the 1 takes index 0 and must be visited there. The walk adjusts its position, so the
// procedure still sees 0 to 9 once each. Value 0 is a multiple of any divisor, so it goes as well.
TEST(ElementArray, WalksFollowDeletionsOfTheirProcedure) {
  struct Case {
    int32_t flags;
    int32_t deleteEvery;
    bool deleteEarlier;
    std::vector<int32_t> left;
  } cases[] = {
      {kElementsPacked, 2, false, {1, 3, 5, 7, 9}},
      {kElementsPacked, 1, false, {}},
      {kElementsSorted, 2, false, {1, 3, 5, 7, 9}},
      {kElementsSorted, 1, false, {}},
      {0, 3, false, {1, 2, 4, 5, 7, 8}},  // plain arrays keep their indices
      {kElementsPacked, 0, true, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {kElementsSorted, 0, true, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
  };
  for (const Case& c : cases) {
    Array array(NewElementArray(nullptr, 4, 0, c.flags));
    for (int32_t v = 0; v < 10; ++v) {
      // Sorted and packed arrays refuse AddElement, so they are filled by insertion; the values
      // rise, which gives the same layout.
      if (c.flags)
        InsertElementData(array.a, &v);
      else
        AddLong(array.a, v);
    }
    Visit visit{{}, c.deleteEvery, c.deleteEarlier};
    // -1 is the result of a walk that ran to its end without a stop.
    EXPECT_EQ(ForEachElement(array.a, 0, kElementsKeepLocked, VisitAndDelete, reinterpret_cast<intptr_t>(&visit)), -1);
    std::vector<int32_t> all(10);
    for (int32_t v = 0; v < 10; ++v) all[size_t(v)] = v;
    EXPECT_EQ(visit.seen, all) << "every record visited once, flags " << c.flags;
    EXPECT_EQ(Values(array.a), c.left) << c.flags;
    EXPECT_EQ(array.h()->walks, nullptr);
    EXPECT_EQ(TotalLocks(array.a), 0);
  }
}

// Start index 4 is a free slot in the middle of the second chunk, which holds 3 to 5, so the first
// visit is 5. A walk without a procedure returns -1 as well.
TEST(ElementArray, WalkStartsAtItsStartIndex) {
  Array array(NewElementArray(nullptr, 4, 3, 0));
  for (int32_t v = 0; v < 10; ++v) AddLong(array.a, v);
  DeleteElement(array.a, 4);
  Visit visit;
  ForEachElement(array.a, 4, 0, VisitAndDelete, reinterpret_cast<intptr_t>(&visit));
  EXPECT_EQ(visit.seen, (std::vector<int32_t>{5, 6, 7, 8, 9}));
  EXPECT_EQ(ForEachElement(array.a, 0, 0, nullptr, 0), -1);
}

namespace {

// Counts statements reached after a stop or a failure was due to leave them; tests reset it before
// each walk that uses it.
int gAfterStop = 0;

// First of three nested calls that each count themselves after the stop. When the stop leaves the
// walk directly the count stays 0; when it returns normally, Deep3, Deep2 and Deep1 bring it to 3.
void Deep3(ElementWalk* walk) {
  StopElementWalk(walk, 7);
  ++gAfterStop;
}
void Deep2(ElementWalk* walk) {
  // A frame armed below the walk is dropped by the stop.
  int32_t code = ArmFailureFrame([&] { Deep3(walk); });
  (void)code;
  ++gAfterStop;
}
void Deep1(ElementWalk* walk) {
  Deep2(walk);
  ++gAfterStop;
}

void StopAtThree(ElementArray, int32_t index, ElementWalk* walk) {
  ++*reinterpret_cast<int32_t*>(walk->callerValue);
  if (index == 3) Deep1(walk);
}

// Indices 0 and 1 pass and are counted; at 2 the failure leaves the procedure before the
// increment.
void RaiseAtTwo(ElementArray, int32_t index, ElementWalk*) {
  if (index == 2) RaiseFailure(38);
  ++gAfterStop;
}

}  // namespace

TEST(ElementArray, StopFromThreeCallsDeepEndsTheWalk) {
  for (int32_t flags : {0, int32_t(kElementsPacked), int32_t(kElementsSorted)}) {
    Array array(NewElementArray(nullptr, 4, 0, flags));
    for (int32_t v = 0; v < 6; ++v) {
      if (flags)
        InsertElementData(array.a, &v);
      else
        AddLong(array.a, v);
    }
    gAfterStop = 0;
    int32_t visits = 0;
    // The depth is compared afterwards to show that the walk's own frame and the one armed in
    // Deep2 are both gone.
    int32_t depth = FailureFrameDepth();
    EXPECT_EQ(ForEachElement(array.a, 0, kElementsKeepLocked, StopAtThree, reinterpret_cast<intptr_t>(&visits)), 7);
    // Indices 0, 1, 2 and 3 were visited; the stop came during the fourth call.
    EXPECT_EQ(visits, 4);
    EXPECT_EQ(gAfterStop, 0) << "no statement after the stop runs";
    EXPECT_EQ(FailureFrameDepth(), depth);
    EXPECT_EQ(array.h()->walks, nullptr);
    EXPECT_EQ(TotalLocks(array.a), 0);
  }
}

// When no frame can be allocated, a stop cannot leave the nested calls. They finish normally and
// the walk ends once its procedure returns, with the same result 7 and the same four visits.
TEST(ElementArray, WalkWithoutAFrameStopsAfterItsProcedure) {
  Array array(NewElementArray(nullptr, 4, 0, 0));
  for (int32_t v = 0; v < 6; ++v) AddLong(array.a, v);
  gAfterStop = 0;
  int32_t visits = 0;
  int32_t result;
  {
    testing_platform::FailingAllocation fail(0);  // the walk's frame cannot be had
    result = ForEachElement(array.a, 0, 0, StopAtThree, reinterpret_cast<intptr_t>(&visits));
  }
  EXPECT_EQ(result, 7);
  EXPECT_EQ(visits, 4);
  EXPECT_EQ(gAfterStop, 3) << "without a frame the stop only stores its value";
  EXPECT_EQ(array.h()->walks, nullptr);
}

// A failure raised in a walk procedure passes through the walk to the frame armed by the caller.
// On the way the walk takes itself off the array's list and releases its locks, although
// ForEachElement does not return.
TEST(ElementArray, FailureInAWalkReachesTheCallersFrame) {
  Array array(NewElementArray(nullptr, 4, 0, 0));
  for (int32_t v = 0; v < 6; ++v) AddLong(array.a, v);
  gAfterStop = 0;
  bool after = false;
  int32_t result = 0;
  int32_t code = ArmFailureFrame([&] {
    result = ForEachElement(array.a, 0, kElementsKeepLocked, RaiseAtTwo, 0);
    after = true;
  });
  EXPECT_EQ(code, 38);
  EXPECT_FALSE(after);
  EXPECT_EQ(result, 0) << "the walk never returned";
  EXPECT_EQ(gAfterStop, 2);
  EXPECT_EQ(array.h()->walks, nullptr);
  EXPECT_EQ(TotalLocks(array.a), 0);
  EXPECT_EQ(FailureFrameDepth(), 0);
  // The array is usable afterwards (no walk left to block packing).
  DeleteElement(array.a, 1);
  // The remap is an element array of its own, and the caller has to dispose it.
  ElementArray remap = PackElementArray(array.a, true);
  EXPECT_NE(remap, 0u);
  DisposeElementArray(remap);
}

namespace {

// Shared by both walks through callerValue, so that the inner procedure can reach the outer walk.
struct Nested {
  ElementWalk* outer = nullptr;
  int32_t innerVisits = 0;
};

void InnerStopsOuter(ElementArray, int32_t index, ElementWalk* walk) {
  auto* n = reinterpret_cast<Nested*>(walk->callerValue);
  ++n->innerVisits;
  if (index == 2) StopElementWalk(n->outer, 42);
}

void OuterStartsInner(ElementArray a, int32_t, ElementWalk* walk) {
  auto* n = reinterpret_cast<Nested*>(walk->callerValue);
  n->outer = walk;
  ForEachElement(a, 0, kElementsKeepLocked, InnerStopsOuter, walk->callerValue);
  ++gAfterStop;
}

}  // namespace

// The inner walk starts at the outer walk's first record and stops the outer one at its own index
// 2, after three visits. That leaves both walks at once: the outer call returns 42, and both have
// to be unlinked and unlocked.
TEST(ElementArray, InnerWalkCanStopTheOuterOne) {
  Array array(NewElementArray(nullptr, 4, 0, 0));
  for (int32_t v = 0; v < 5; ++v) AddLong(array.a, v);
  Nested nested;
  gAfterStop = 0;
  EXPECT_EQ(ForEachElement(array.a, 0, kElementsKeepLocked, OuterStartsInner, reinterpret_cast<intptr_t>(&nested)), 42);
  EXPECT_EQ(nested.innerVisits, 3);
  EXPECT_EQ(gAfterStop, 0);
  EXPECT_EQ(array.h()->walks, nullptr);
  EXPECT_EQ(TotalLocks(array.a), 0);
}

namespace {
// Adds once, at index 0, so a record added during the walk cannot trigger another add.
void AddDuringWalk(ElementArray a, int32_t index, ElementWalk* walk) {
  if (index == 0) *reinterpret_cast<int32_t*>(walk->callerValue) = AddLong(a, 99);
}
}  // namespace

// Four records fill the single chunk, because it grows slot by slot, and a fifth means resizing
// it. While the walk keeps the chunk locked the add is refused with -1; without
// kElementsKeepLocked it succeeds at index 4.
TEST(ElementArray, ALockedChunkDoesNotGrowUnderItsWalker) {
  Array array(NewElementArray(nullptr, 4, -1, kElementsGrowBySlot));
  for (int32_t v = 0; v < 4; ++v) AddLong(array.a, v);
  int32_t added = 0;
  ForEachElement(array.a, 0, kElementsKeepLocked, AddDuringWalk, reinterpret_cast<intptr_t>(&added));
  EXPECT_EQ(added, -1);
  EXPECT_EQ(CountElements(array.a), 4);
  ForEachElement(array.a, 0, 0, AddDuringWalk, reinterpret_cast<intptr_t>(&added));
  EXPECT_EQ(added, 4);
}

namespace {
struct Disposed {
  std::vector<int32_t> values;
  std::vector<intptr_t> callerValues;
  int32_t afterStop = 0;
};
// A global, because dispose procedures get a fixed callerValue, -2 from DisposeElement and -1 from
// DisposeAllElements, and so cannot be handed a place for their results.
Disposed gDisposed;
void RecordDispose(ElementArray, int32_t, ElementWalk* walk) {
  int32_t v;
  std::memcpy(&v, walk->element, 4);
  gDisposed.values.push_back(v);
  gDisposed.callerValues.push_back(walk->callerValue);
  StopElementWalk(walk, 5);  // belongs to no walk when from DisposeElement: only stored
  ++gDisposed.afterStop;
}
// Records the same as RecordDispose but without the stop, for the run over several records.
void RecordDisposeAll(ElementArray, int32_t, ElementWalk* walk) {
  int32_t v;
  std::memcpy(&v, walk->element, 4);
  gDisposed.values.push_back(v);
  gDisposed.callerValues.push_back(walk->callerValue);
}
}  // namespace

TEST(ElementArray, DisposeProceduresSeeEachRecord) {
  Array array(NewElementArray(nullptr, 4, 0, 0));
  for (int32_t v = 10; v < 15; ++v) AddLong(array.a, v);
  gDisposed = {};
  EXPECT_EQ(SetElementArrayDisposer(array.a, RecordDispose), nullptr);
  DisposeElement(array.a, 2);
  DisposeElement(array.a, 2);  // already free: no call
  EXPECT_EQ(gDisposed.values, (std::vector<int32_t>{12}));
  EXPECT_EQ(gDisposed.callerValues, (std::vector<intptr_t>{-2}));
  EXPECT_EQ(gDisposed.afterStop, 1);
  EXPECT_TRUE(IsElementFree(array.a, 2));
  EXPECT_EQ(TotalLocks(array.a), 0);

  gDisposed = {};
  SetElementArrayDisposer(array.a, RecordDisposeAll);
  SetElementArrayRefValue(array.a, 1234);
  // Calls the disposer for the four remaining records and drops the chunks. The reference value
  // and the disposer itself stay set, and the next add starts again at index 0.
  DisposeAllElements(array.a);
  EXPECT_EQ(gDisposed.values, (std::vector<int32_t>{10, 11, 13, 14}));
  EXPECT_EQ(gDisposed.callerValues, (std::vector<intptr_t>(4, -1)));
  EXPECT_EQ(CountElements(array.a), 0);
  EXPECT_EQ(array.h()->chunkCount, 0);
  EXPECT_EQ(GetElementArrayRefValue(array.a), 1234);
  EXPECT_EQ(SetElementArrayDisposer(array.a, nullptr), RecordDisposeAll);
  EXPECT_EQ(AddLong(array.a, 1), 0);
}

// Clearing returns an array to its state after creation: no slots, and one chunk for packed arrays
// or none for the others. The plain array shows that InsertElementData without an order appends,
// so 7, 3 stays as given.
TEST(ElementArray, ClearKeepsTheArrayUsable) {
  for (int32_t flags : {0, int32_t(kElementsSorted), int32_t(kElementsPacked)}) {
    Array array(NewElementArray(nullptr, 4, 0, flags));
    for (int32_t v : {5, 2, 8}) InsertElementData(array.a, &v);
    ClearElementArray(array.a);
    EXPECT_EQ(CountElements(array.a), 0);
    EXPECT_EQ(array.h()->indexLimit, 0);
    EXPECT_EQ(array.h()->chunkCount, (flags & kElementsPacked) ? 1 : 0);
    EXPECT_EQ(Values(array.a), std::vector<int32_t>{});
    for (int32_t v : {7, 3}) InsertElementData(array.a, &v);
    std::vector<int32_t> values = Values(array.a);
    if (flags)
      EXPECT_EQ(values, (std::vector<int32_t>{3, 7})) << flags;
    else
      EXPECT_EQ(values, (std::vector<int32_t>{7, 3}));
  }
}

TEST(ElementArray, CloneIsIndependent) {
  Array array(NewElementArray(nullptr, 4, 3, kElementsSorted));
  for (int32_t v = 0; v < 12; ++v) InsertElementData(array.a, &v);
  DeleteElement(array.a, 4);
  // Leaves a lock on the source's first chunk, to show that the copy starts with lock counts of 0.
  ElementPointer(array.a, 0, true);
  Zone zone = NewZonePool(4096);
  Array copy(CloneElementArray(zone, array.a));
  ASSERT_NE(copy.a, 0u);
  EXPECT_EQ(HandleZone(copy.a), zone);
  EXPECT_EQ(copy.h()->zone, zone);
  EXPECT_EQ(Values(copy.a), Values(array.a));
  EXPECT_EQ(TotalLocks(copy.a), 0);
  int32_t v = 100;
  InsertElementData(copy.a, &v);
  EXPECT_EQ(CountElements(copy.a), 12);
  EXPECT_EQ(CountElements(array.a), 11);
  UnlockElement(array.a, 0);
  DisposeElementArray(copy.a);
  // The array is already disposed, so the wrapper must not go on holding its handle.
  copy.a = 0;
  // The copy's blocks came from this zone, so a count of 0 shows that disposing it released them
  // all. The pool is freed after that.
  EXPECT_EQ(MemPoolBlockCount(zone), 0);
  MemPoolFree(zone);
}

// With five slots per chunk, 500 records span 100 chunks. A plain vector gets the same operations
// and serves as the reference.
TEST(ElementArray, ManySortedRecordsAcrossChunks) {
  Array array(NewElementArray(nullptr, 4, 5, kElementsSorted));
  std::vector<int32_t> expected;
  uint32_t seed = 12345;
  for (int i = 0; i < 500; ++i) {
    // The unsigned product wraps around by definition, so the sequence is the same on each run.
    // The shifted value is at most 65535, which keeps v between 0 and 999.
    seed = seed * 1103515245 + 12345;
    int32_t v = int32_t(seed >> 16) % 1000;
    InsertElementData(array.a, &v);
    expected.push_back(v);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Values(array.a), expected);
  // Delete every third logical record, then insert again into the holes.
  for (int32_t i = CountElements(array.a) - 1; i >= 0; i -= 3) {
    expected.erase(expected.begin() + i);
    // Going down from index 499 to 1 in steps of 3 removes 167 records; a deletion shifts just the
    // indices above it, which are already done.
    DeleteElement(array.a, i);
  }
  EXPECT_EQ(Values(array.a), expected);
  int32_t limit = array.h()->indexLimit;
  // One value below the range, one inside it and one above it, so inserts at the front, in the
  // middle and at the end reuse freed slots.
  for (int32_t v : {-1, 500, 2000}) {
    InsertElementData(array.a, &v);
    expected.insert(std::upper_bound(expected.begin(), expected.end(), v), v);
  }
  EXPECT_EQ(Values(array.a), expected);
  EXPECT_EQ(array.h()->indexLimit, limit) << "freed slots were reused";
  for (size_t i = 0; i < expected.size(); i += 37) {
    int32_t found = FindSortedElement(array.a, 0, &expected[i], 0);
    ASSERT_GE(found, 0);
    // Compares values and not indices, because duplicates let the search return an earlier index
    // than i.
    EXPECT_EQ(LongAt(array.a, found), expected[i]);
  }
}

// UsedElementWalk must yield the same indices and record addresses as repeated NextUsedElement
// calls. The run 10 to 14 crosses the boundary at 12, and 23 to 37 covers the whole third chunk,
// 24 to 35, so starting after 22 leads to 38.
TEST(ElementArray, AWalkOverTheRecordsInUseGivesWhatNextUsedElementGives) {
  // 12 slots per chunk; free runs inside a chunk, across one boundary and
  // across two, at the start and at the end.
  Array chunked(NewElementArray(nullptr, 4, -100, 0));
  for (int32_t i = 0; i < 60; ++i) AddLong(chunked.a, i);
  std::vector<int32_t> freed;
  for (int32_t slot : {0, 5, 10, 11, 12, 13, 14, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 59}) {
    DeleteElement(chunked.a, slot);
    freed.push_back(slot);
  }
  RebuildFreeList(chunked.a);
  // The packed array and the sorted one reach their records by logical index.
  Array packed(NewElementArray(nullptr, 4, 0, kElementsPacked));
  Array sorted(NewElementArray(nullptr, 4, 0, kElementsSorted));
  for (int32_t v : {7, 3, 9, 1}) {
    InsertElementData(packed.a, &v);
    InsertElementData(sorted.a, &v);
  }
  for (ElementArray a : {chunked.a, packed.a, sorted.a}) {
    // Covers starts before the first slot, inside and just before free runs, and past the end. For
    // the arrays of four records most of these starts lie beyond the last record.
    for (int32_t after : {-1, 0, 4, 11, 22, 40, 58, 59, 70}) {
      std::vector<std::pair<int32_t, void*>> expected, walked;
      int32_t index = after;
      void* record = nullptr;
      while (NextUsedElement(a, &index, &record)) expected.emplace_back(index, record);
      UsedElementWalk walk(a, after);
      while (walk.Next()) walked.emplace_back(walk.index(), walk.record());
      EXPECT_EQ(walked, expected) << "after " << after;
      EXPECT_EQ(walk.index(), index) << "after " << after;  // the end, as NextUsedElement leaves it
      // A finished walk stays finished when asked again.
      EXPECT_FALSE(walk.Next());
    }
  }
  // The rebuilt free list gives the freed slots back in slot order, across chunks.
  std::vector<int32_t> reused;
  for (size_t k = 0; k < freed.size(); ++k) reused.push_back(AddLong(chunked.a, 0));
  EXPECT_EQ(reused, freed);
}
