/*
 * Checks how element arrays are packed, appended, widened, written and read, including what
 * remains after a failure. Most tests build an array with AddLong or InsertElementData, change it,
 * and compare its records, its header fields or its stored bytes. Records walks an array, Written
 * gives its stored form, and ReadInto reads such bytes back, often into a zone of its own whose
 * block count must return to 0. Older and damaged forms are composed with Bytes or made by
 * overwriting one field of a good file with SetStoredField.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/ElementArray.h"
#include "kit/ElementArrayAllowance.h"
#include "kit/FailureFrames.h"
#include "platform/testing/Testing.h"
#include "tests/kit/KitTestSupport.h"

using namespace element_array_detail;

// This stands at global scope because the comparison of two std::vector<IndexRange> finds it
// through argument-dependent lookup, which does not search the unnamed namespace below.
static bool operator==(const IndexRange& a, const IndexRange& b) {
  return a.first == b.first && a.last == b.last && a.offset == b.offset;
}

using namespace kit_test;

namespace {

// Sums the locks over the chunks. Tests expect 0 after an operation, even one that was stopped,
// because a lock left behind would keep a chunk from being resized later.
int32_t TotalLocksOf(ElementArray a) {
  int32_t total = 0;
  ElementArrayHeader* h = Header(a);
  for (int32_t c = 0; c < h->chunkCount; ++c) total += Chunks(h)[c].lockCount;
  return total;
}

// (index, value) of every record in walk order.
std::vector<std::pair<int32_t, int32_t>> Records(ElementArray a) {
  std::vector<std::pair<int32_t, int32_t>> out;
  // The walk procedure is a lambda without captures, so the address of the result vector travels
  // through callerValue. Four bytes are read from each record, so elements must be at least that
  // large.
  ForEachElement(
      a, 0, 0,
      [](ElementArray, int32_t index, ElementWalk* walk) {
        int32_t v;
        std::memcpy(&v, walk->element, 4);
        reinterpret_cast<std::vector<std::pair<int32_t, int32_t>>*>(walk->callerValue)->push_back({index, v});
      },
      reinterpret_cast<intptr_t>(&out));
  return out;
}

// A remap is itself an element array of IndexRange records without holes, so indices 0 to count -
// 1 can be read directly.
std::vector<IndexRange> Ranges(ElementArray remap) {
  std::vector<IndexRange> out;
  for (int32_t i = 0; i < CountElements(remap); ++i) out.push_back(*static_cast<IndexRange*>(ElementPointer(remap, i)));
  return out;
}

// Big-endian bytes built by hand, as older programs and damaged files give them.
struct Bytes {
  std::string b;
  // Shifting the value out byte by byte gives the same bytes on any machine. Little does the same
  // in the opposite order.
  Bytes& L(int32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(char(uint32_t(v) >> shift));
    return *this;
  }
  Bytes& Little(int32_t v) {
    for (int shift = 0; shift <= 24; shift += 8) b.push_back(char(uint32_t(v) >> shift));
    return *this;
  }
  Bytes& Raw(const std::string& s) {
    b += s;
    return *this;
  }
  // Header fields: size, stride, used, limit, per chunk, chunks, flags, reference value.
  Bytes& Fields(int32_t size, int32_t stride, int32_t used, int32_t limit, int32_t per, int32_t chunks, int32_t flags,
                int32_t ref, int32_t count = 18) {
    // Entries past the twelfth are 0. A count of 18 gives the 72-byte header, 12 the older one of
    // 48 bytes, and 10 a header that is cut short.
    int32_t f[18] = {size, stride, used, limit, per, chunks, -1, 0, flags, 0, 0, ref};
    for (int32_t i = 0; i < count; ++i) L(f[i]);
    return *this;
  }
};

// A record slot of stride 8: the value and a clear flag byte.
std::string Slot8(int32_t v) {
  std::string s(8, '\0');
  // Record bytes are stored as they lie in memory, without swapping, unlike the big-endian counts
  // around them.
  std::memcpy(&s[0], &v, 4);
  return s;
}

struct Stream {
  Handle h;
  StreamRef s = nullptr;
  explicit Stream(const std::string& bytes = "") {
    h = NewHandle(Size(bytes.size()));
    if (!bytes.empty()) std::memcpy(HandleData(h), bytes.data(), bytes.size());
    // The handle is the stream's storage, so Contents can read back what was written. It must
    // outlive the stream, which is why the destructor closes the stream first.
    EXPECT_EQ(OpenStream(kStreamBlock, int32_t(h), &s), noErr);
  }
  ~Stream() {
    CloseStream(s);
    DisposeHandle(h);
  }
  std::string Contents() const { return std::string(HandleData(h), size_t(GetHandleSize(h))); }
};

std::string Written(ElementArray a, ElementWalkProc proc = nullptr) {
  Stream out;
  EXPECT_EQ(WriteElementArray(a, out.s, proc), noErr);
  return out.Contents();
}

// Reads into a private zone, so that a failure can be checked to free everything.
struct ReadResult {
  OSErr code;
  Array array;
};
OSErr ReadInto(Zone zone, const std::string& bytes, ElementArray* out, bool swapped = false,
               ElementWalkProc proc = nullptr) {
  Stream in(bytes);
  SetStreamSwapped(in.s, swapped);
  // Reading changes the byte order settings of the stream for its own use, so the flags are
  // compared before and after, also when the read fails.
  uint16_t flags = in.s->flags;
  OSErr code = ReadElementArray(zone, out, in.s, proc);
  EXPECT_EQ(in.s->flags, flags) << "stream flags are kept";
  return code;
}

int32_t StoredField(const std::string& bytes, int32_t offset) {
  // The casts to uint8_t stop bytes of 0x80 and above from being sign-extended. FF FF FF FE comes
  // out as -2.
  return int32_t(uint32_t(uint8_t(bytes[size_t(offset)])) << 24 | uint32_t(uint8_t(bytes[size_t(offset) + 1])) << 16 |
                 uint32_t(uint8_t(bytes[size_t(offset) + 2])) << 8 | uint32_t(uint8_t(bytes[size_t(offset) + 3])));
}

void SetStoredField(std::string& bytes, int32_t offset, int32_t value) {
  for (int i = 0; i < 4; ++i) bytes[size_t(offset + i)] = char(uint32_t(value) >> (24 - 8 * i));
}

}  // namespace

// ---- Packing ---------------------------------------------------------------------

TEST(ElementArrayStore, PackMovesRecordsDownAndMapsTheirIndices) {
  Array array(NewElementArray(nullptr, 4, 0, 0));
  for (int32_t v = 0; v < 10; ++v) AddLong(array.a, v * 10);
  DeleteElement(array.a, 2);
  DeleteElement(array.a, 5);
  Array remap(PackElementArray(array.a, true));
  ASSERT_NE(remap.a, 0u);
  // Each range gives first and last old index and the offset to add: 3 and 4 move down past one
  // hole, 6 to 9 past two.
  EXPECT_EQ(Ranges(remap.a), (std::vector<IndexRange>{{3, 4, -1}, {6, 9, -2}}));
  // The reference value is the first index that may have moved. Below it an index maps to itself,
  // as 0 and 1 do; from it on, an index in no range maps to -1, as the deleted 2 and 5 do, and
  // also 10, which was never used.
  EXPECT_EQ(GetElementArrayRefValue(remap.a), 2);
  EXPECT_EQ(remap.h()->elementsPerChunk, 340);
  struct Case {
    int32_t from, to;
  } maps[] = {{0, 0}, {1, 1}, {2, -1}, {3, 2}, {4, 3}, {5, -1}, {6, 4}, {9, 7}, {10, -1}};
  for (const Case& m : maps) EXPECT_EQ(MapIndexByRanges(remap.a, m.from), m.to) << m.from;
  EXPECT_EQ(MapIndexByRanges(0, 6), 6) << "no remap: nothing moved";

  std::vector<int32_t> values;
  for (auto [index, v] : Records(array.a)) values.push_back(v);
  EXPECT_EQ(values, (std::vector<int32_t>{0, 10, 30, 40, 60, 70, 80, 90}));
  EXPECT_EQ(array.h()->indexLimit, 8);
  // Eight slots of 8 bytes: a 4-byte value needs a flag byte as well, and the stride is rounded up
  // to a multiple of 4.
  EXPECT_EQ(GetHandleSize(Chunks(array.h())[0].chunk), 8 * 8);
  EXPECT_EQ(array.h()->freeHead, -1);
  EXPECT_EQ(AddLong(array.a, 1), 8);
}

TEST(ElementArrayStore, PackDoesNothingWithoutHolesOrDuringAWalk) {
  // Growing by single slots leaves no unused slots at the end. With the usual growth the packing
  // would trim them and the stored bytes would differ.
  Array full(NewElementArray(nullptr, 4, 0, kElementsGrowBySlot));
  for (int32_t v = 0; v < 5; ++v) AddLong(full.a, v);
  std::string before = Written(full.a);
  EXPECT_EQ(PackElementArray(full.a, true), 0u);
  EXPECT_EQ(Written(full.a), before);

  Array walked(NewElementArray(nullptr, 4, 0, 0));
  for (int32_t v = 0; v < 5; ++v) AddLong(walked.a, v);
  DeleteElement(walked.a, 1);
  // Starts at 1, so the 0 checked below can only come from the call inside the walk.
  ElementArray inside = 1;
  ForEachElement(
      walked.a, 0, 0,
      [](ElementArray a, int32_t, ElementWalk* walk) {
        *reinterpret_cast<ElementArray*>(walk->callerValue) = PackElementArray(a, true);
        StopElementWalk(walk, 0);
      },
      reinterpret_cast<intptr_t>(&inside));
  EXPECT_EQ(inside, 0u);
  // The hole is still there, so the refused call did not pack the array in part.
  EXPECT_TRUE(IsElementFree(walked.a, 1));

  // Holes only after the last record: trimmed, nothing moved, no remap.
  Array tail(NewElementArray(nullptr, 4, 0, 0));
  for (int32_t v = 0; v < 3; ++v) AddLong(tail.a, v);
  // Slots are added 64 at a time by default, so three records leave 61 unused slots to trim.
  EXPECT_EQ(tail.h()->indexLimit, 64);
  EXPECT_EQ(PackElementArray(tail.a, true), 0u);
  EXPECT_EQ(tail.h()->indexLimit, 3);
  EXPECT_EQ(AddLong(tail.a, 3), 3);
}

TEST(ElementArrayStore, PackingAnIndexTableArrayKeepsItsLogicalOrder) {
  Array array(NewElementArray(nullptr, 4, 4, kElementsSorted));
  // Inserting from 19 down to 0 puts value v into slot 19 - v, so logical order and slot order are
  // opposite and a mistake in updating the index table shows.
  for (int32_t v = 19; v >= 0; --v) InsertElementData(array.a, &v);
  // The indices go from high to low because each deletion shifts the logical indices after it. In
  // this order the values 15, 8, 7 and 3 are removed.
  for (int32_t i : {15, 8, 7, 3}) DeleteElement(array.a, i);
  std::vector<std::pair<int32_t, int32_t>> before = Records(array.a);
  EXPECT_EQ(PackElementArray(array.a, false), 0u);
  EXPECT_EQ(Records(array.a), before);
  EXPECT_EQ(array.h()->indexLimit, 16);
  // The 16 remaining records fill four chunks of four, so the insertion below needs a new chunk,
  // which raises the limit to 20.
  EXPECT_EQ(array.h()->chunkCount, 4);
  for (int32_t i = 0; i < 16; ++i) EXPECT_FALSE(IsElementFree(array.a, i));
  int32_t twelve = 12;
  int32_t found = FindSortedElement(array.a, 0, &twelve, 0);
  EXPECT_EQ(LongAt(array.a, found), 12);
  int32_t v = 3;
  // The values 0, 1 and 2 come before it, so the value 3 returns to logical index 3.
  EXPECT_EQ(InsertElementData(array.a, &v), 3);
  EXPECT_EQ(array.h()->indexLimit, 20);
}

TEST(ElementArrayStore, PackingEverythingAwayFreesTheChunks) {
  Array array(NewElementArray(nullptr, 4, 2, 0));
  for (int32_t v = 0; v < 5; ++v) AddLong(array.a, v);
  for (int32_t i = 0; i < 5; ++i) DeleteElement(array.a, i);
  // No record is left to move, so there is no remap even though one was asked for.
  EXPECT_EQ(PackElementArray(array.a, true), 0u);
  EXPECT_EQ(array.h()->chunkCount, 0);
  EXPECT_EQ(array.h()->indexLimit, 0);
  EXPECT_EQ(AddLong(array.a, 7), 0);
}

// ---- Appending -------------------------------------------------------------------

TEST(ElementArrayStore, AppendFillsFreeSlotsThenAdds) {
  Array destination(NewElementArray(nullptr, 4, 0, kElementsGrowBySlot));
  for (int32_t v = 10; v < 15; ++v) AddLong(destination.a, v);
  DeleteElement(destination.a, 1);
  DeleteElement(destination.a, 3);
  Array source(NewElementArray(nullptr, 4, 0, 0));
  for (int32_t v = 20; v < 23; ++v) AddLong(source.a, v);
  Array remap(AppendElementArray(source.a, destination.a, 0, true));
  ASSERT_NE(remap.a, 0u);
  // The two free slots are filled in slot order and the third record goes to the end.
  EXPECT_EQ(Records(destination.a),
            (std::vector<std::pair<int32_t, int32_t>>{{0, 10}, {1, 20}, {2, 12}, {3, 21}, {4, 14}, {5, 22}}));
  // The offsets are 1, 2 and 3, all different, so the records cannot share a range although their
  // source indices are consecutive.
  EXPECT_EQ(Ranges(remap.a), (std::vector<IndexRange>{{0, 0, 1}, {1, 1, 2}, {2, 2, 3}}));
  EXPECT_EQ(GetElementArrayRefValue(remap.a), 0);
  for (auto [from, to] : {std::pair{0, 1}, {1, 3}, {2, 5}, {3, -1}}) EXPECT_EQ(MapIndexByRanges(remap.a, from), to);
  EXPECT_EQ(CountElements(source.a), 3) << "the source is not changed";
  EXPECT_EQ(TotalLocksOf(source.a), 0);
}

TEST(ElementArrayStore, AppendLeavesUnfilledHolesListed) {
  Array destination(NewElementArray(nullptr, 4, 0, kElementsGrowBySlot));
  for (int32_t v = 0; v < 8; ++v) AddLong(destination.a, v);
  for (int32_t i : {1, 4, 6}) DeleteElement(destination.a, i);
  Array source(NewElementArray(nullptr, 4, 0, 0));
  for (int32_t v = 100; v < 104; ++v) AddLong(source.a, v);
  // From source index 2 on: two records into slots 1 and 4; slot 6 stays free.
  Array remap(AppendElementArray(source.a, destination.a, 2, true));
  // Source 2 went to slot 1, an offset of -1, and source 3 to slot 4, an offset of 1.
  EXPECT_EQ(Ranges(remap.a), (std::vector<IndexRange>{{2, 2, -1}, {3, 3, 1}}));
  EXPECT_EQ(GetElementArrayRefValue(remap.a), 2);
  EXPECT_EQ(LongAt(destination.a, 1), 102);
  EXPECT_EQ(LongAt(destination.a, 4), 103);
  // Slot 6 must still be on the free list, otherwise this addition would already return 8.
  EXPECT_EQ(AddLong(destination.a, 9), 6);
  EXPECT_EQ(AddLong(destination.a, 9), 8);
}

// An append that runs out of memory at any allocation (a new chunk of the
// destination, the remap table or one of its ranges) leaves the destination
// holding what it held: no record of the source is left half copied.
TEST(ElementArrayStore, AnAppendThatRunsOutOfMemoryLeavesTheDestinationAsItWas) {
  // Each round lets one more allocation succeed before one fails, until the append runs through.
  // Every round builds new arrays, so no round depends on the state an earlier failure left.
  for (int32_t after = 0;; ++after) {
    ASSERT_LT(after, 1000) << "the append never ran to its end";
    // With two slots per chunk the five records take three chunks. The 24 records at the end need
    // twelve, so there are many allocations that can fail.
    Array destination(NewElementArray(nullptr, 4, 2, 0));
    for (int32_t v = 0; v < 5; ++v) AddLong(destination.a, v);
    DeleteElement(destination.a, 1);
    Array source(NewElementArray(nullptr, 4, 0, 0));
    for (int32_t v = 100; v < 120; ++v) AddLong(source.a, v);
    const auto before = Records(destination.a);
    ElementArray remap = 0;
    int32_t code = 0;
    {
      // The scope is kept to the append alone, because Records and the checks below allocate
      // memory themselves.
      testing_platform::FailingAllocation fail(after);
      // A failure raised inside leaves the lambda before remap is assigned, so remap stays 0 and
      // the code comes back as the result.
      code = ArmFailureFrame([&] { remap = AppendElementArray(source.a, destination.a, 0, true); });
    }
    if (code == 0) {
      // Four records remained after the deletion, and twenty were appended.
      EXPECT_EQ(CountElements(destination.a), 24);
      DisposeElementArray(remap);
      // Guards the test itself: the append must have failed in at least two rounds before it
      // succeeded.
      EXPECT_GT(after, 1);
      break;
    }
    EXPECT_EQ(remap, 0u);
    EXPECT_EQ(Records(destination.a), before) << "failing allocation " << after;
    EXPECT_TRUE(IsElementFree(destination.a, 1)) << "failing allocation " << after;
  }
}

TEST(ElementArrayStore, AppendIntoSortedOrMismatchedArrays) {
  Array sorted(NewElementArray(nullptr, 4, 0, kElementsSorted));
  for (int32_t v : {5, 1}) InsertElementData(sorted.a, &v);
  Array source(NewElementArray(nullptr, 4, 0, 0));
  for (int32_t v : {4, 0, 9}) AddLong(source.a, v);
  // Each record is inserted at its sorted place, so the result is in order although the source is
  // not.
  EXPECT_EQ(AppendElementArray(source.a, sorted.a, 0, true), 0u) << "no remap for sorted";
  std::vector<int32_t> values;
  for (auto [index, v] : Records(sorted.a)) values.push_back(v);
  EXPECT_EQ(values, (std::vector<int32_t>{0, 1, 4, 5, 9}));

  Array wide(NewElementArray(nullptr, 8, 0, 0));
  // Records of 4 bytes do not fit elements of 8, so nothing is appended. Appending an array to
  // itself, below, is refused the same way.
  EXPECT_EQ(AppendElementArray(source.a, wide.a, 0, true), 0u);
  EXPECT_EQ(CountElements(wide.a), 0);
  EXPECT_EQ(AppendElementArray(source.a, source.a, 0, true), 0u);
  EXPECT_EQ(CountElements(source.a), 3);
}

// ---- Element size ----------------------------------------------------------------

TEST(ElementArrayStore, WideningKeepsRecordsAndFreeSlots) {
  Array array(NewElementArray(nullptr, 4, 3, 0));
  for (int32_t v = 0; v < 8; ++v) AddLong(array.a, v);
  DeleteElement(array.a, 2);
  DeleteElement(array.a, 3);
  // Sorts the free list by slot, so that the additions below get 2 first and then 3. The two holes
  // lie in different chunks of three slots, which takes the free list across a chunk border.
  RebuildFreeList(array.a);
  ASSERT_EQ(SetElementSize(array.a, 10), noErr);
  // Ten record bytes and the flag byte make 11, rounded up to 12.
  EXPECT_EQ(array.h()->stride, 12);
  EXPECT_EQ(array.h()->elementSize, 10);
  EXPECT_EQ(Records(array.a),
            (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {1, 1}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}));
  char* p = static_cast<char*>(ElementPointer(array.a, 4));
  // The first four bytes are the old value, and the other six of the ten must not show leftovers
  // of the old layout.
  EXPECT_EQ(std::string(p + 4, 6), std::string(6, '\0')) << "new record bytes are clear";
  EXPECT_EQ(AddLong(array.a, 2), 2);
  EXPECT_EQ(AddLong(array.a, 3), 3);
  EXPECT_EQ(AddLong(array.a, 8), 8);

  // Narrower or equal: only the size changes.
  EXPECT_EQ(SetElementSize(array.a, 0), noErr);
  EXPECT_EQ(array.h()->elementSize, 1);
  EXPECT_EQ(array.h()->stride, 12);
  // With the flag byte 65396 becomes a stride of 65400, the same stride that the damaged header
  // below is refused for.
  EXPECT_EQ(SetElementSize(array.a, 65396), kErrInvalidParameter);
}

TEST(ElementArrayStore, WideningALockedArrayFailsAndChangesNothing) {
  Array array(NewElementArray(nullptr, 4, 2, 0));
  for (int32_t v = 0; v < 6; ++v) AddLong(array.a, v);
  // The third argument locks the chunk that holds the record until UnlockElement is called. A
  // locked chunk cannot be moved, so widening has to fail.
  ElementPointer(array.a, 0, true);
  std::string before = Written(array.a);
  EXPECT_EQ(SetElementSize(array.a, 12), kErrNoMemory);
  EXPECT_EQ(Written(array.a), before);
  UnlockElement(array.a, 0);
  EXPECT_EQ(SetElementSize(array.a, 12), noErr);
  EXPECT_EQ(*static_cast<int32_t*>(ElementPointer(array.a, 5)), 5);
}

TEST(ElementArrayStore, WideningAPackedArray) {
  Array array(NewElementArray(nullptr, 4, 0, kElementsPacked));
  for (int32_t v : {3, 1, 2}) InsertElementData(array.a, &v);
  ASSERT_EQ(SetElementSize(array.a, 6), noErr);
  // Packed records have no flag byte, so 6 bytes are only rounded up to 8.
  EXPECT_EQ(array.h()->stride, 8);
  EXPECT_EQ(Records(array.a), (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {1, 2}, {2, 3}}));
}

// ---- Stored form -----------------------------------------------------------------

TEST(ElementArrayStore, StoredFormHeadIsBigEndianWithoutPointers) {
  Array array(NewElementArray(nullptr, 4, 0, kElementsSorted));
  // The compare procedure, the disposer and the key scratch are set on purpose, so that the zeros
  // expected in the stored header show that no pointer is written.
  SetElementArrayCompare(array.a, [](const void* a, const void* b) { return CompareLongs(a, b); });
  SetElementArrayDisposer(array.a, [](ElementArray, int32_t, ElementWalk*) {});
  SetElementArrayRefValue(array.a, 0x01020304);
  for (int32_t v : {7, 3}) InsertElementData(array.a, &v);
  int32_t seven = 7;
  FindSortedElement(array.a, 0, &seven, kElementsKeepLocked);  // makes the key scratch
  std::string bytes = Written(array.a);
  // The marker is -2, followed by the header size 72.
  EXPECT_EQ(bytes.substr(0, 8), std::string("\xFF\xFF\xFF\xFE\x00\x00\x00\x48", 8));
  struct Case {
    // Header field n lies at 8 + 4n, after the marker and the size. The limit per chunk, 8175, is
    // the number of 8-byte slots that make 65400 bytes.
    int32_t field, value;
  } fields[] = {{0, 4}, {1, 8},  {2, 2},           {3, 64},  {4, 8175}, {5, 1},  {7, 0}, {8, 12},
                {9, 0}, {10, 0}, {11, 0x01020304}, {12, 64}, {13, 0},   {14, 0}, {17, 0}};
  for (const Case& c : fields) EXPECT_EQ(StoredField(bytes, 8 + 4 * c.field), c.value) << c.field;
  // The index table follows: a big-endian length, then big-endian slots.
  EXPECT_EQ(StoredField(bytes, 80), 256);
  EXPECT_EQ(StoredField(bytes, 84), 1);  // 3 went into slot 1
  EXPECT_EQ(StoredField(bytes, 88), 0);
  EXPECT_EQ(StoredField(bytes, 92), -1);

  // The same records give the same bytes, from a copy too.
  Array copy(CloneElementArray(nullptr, array.a));
  EXPECT_EQ(Written(copy.a), bytes);
  StreamRef counter = nullptr;
  ASSERT_EQ(OpenStream(kStreamCount, 0, &counter), noErr);
  EXPECT_EQ(WriteElementArray(array.a, counter, nullptr), noErr);
  EXPECT_EQ(GetStreamLength(counter), int32_t(bytes.size()));
  // The writer needs big-endian lengths for its own work, so the flag must be off again as it was
  // before.
  EXPECT_EQ(counter->flags & kStreamBigEndianLengths, 0);
  CloseStream(counter);
}

TEST(ElementArrayStore, WriteThenReadKeepsIndicesAndFreeSlots) {
  struct Case {
    const char* name;
    int32_t size, perChunk, flags;
  } cases[] = {
      {"plain", 4, 0, 0},
      {"small chunks", 4, 3, 0},
      {"grow by slot", 4, 0, kElementsGrowBySlot},
      {"half aligned", 8, 0, kElementsHalfAlign},
      {"sorted", 4, 0, kElementsSorted},
      {"sorted in chunks", 4, 2, kElementsSorted},
      {"unique", 4, 0, kElementsUnique},
      {"packed", 4, 0, kElementsPacked},
      {"index table", 4, 0, kElementsIndexTable},
  };
  Zone zone = NewZonePool(4096);
  for (const Case& c : cases) {
    Array array(NewElementArray(nullptr, c.size, c.perChunk, c.flags));
    // A negative reference value shows that the field passes through with its sign.
    SetElementArrayRefValue(array.a, -77);
    for (int32_t v = 0; v < 8; ++v) {
      // The ordered kinds take records through InsertElementData, which finds the place; the
      // others, the plain index table included, take them through AddLong.
      if (c.flags & (kElementsUnique | kElementsSorted | kElementsPacked))
        InsertElementData(array.a, &v);
      else
        AddLong(array.a, v * 3);
    }
    // Five records with three free slots between them.
    for (int32_t i : {6, 4, 2}) DeleteElement(array.a, i);
    std::string bytes = Written(array.a);
    Array back;
    ASSERT_EQ(ReadInto(zone, bytes, &back.a), noErr) << c.name;
    EXPECT_EQ(Records(back.a), Records(array.a)) << c.name;
    EXPECT_EQ(CountElements(back.a), 5);
    EXPECT_EQ(back.h()->flags, array.h()->flags) << c.name;
    EXPECT_EQ(back.h()->indexLimit, array.h()->indexLimit) << c.name;
    EXPECT_EQ(GetElementArrayRefValue(back.a), -77);
    EXPECT_EQ(HandleZone(back.a), zone);
    std::string again = Written(back.a);
    // Compares the marker, the header size and fields 0 to 5, and on the next line all that
    // follows the header. Header fields 6 to 17 are left out of the comparison.
    EXPECT_EQ(again.substr(0, 8 + 4 * 6), bytes.substr(0, 8 + 4 * 6)) << c.name;
    EXPECT_EQ(again.substr(80), bytes.substr(80)) << c.name;
    if (!(c.flags & (kElementsUnique | kElementsSorted | kElementsPacked | kElementsIndexTable))) {
      for (int32_t i : {2, 4, 6}) EXPECT_TRUE(IsElementFree(back.a, i)) << c.name;
      // The next additions reuse the free slots, in slot order.
      for (int32_t i : {2, 4, 6}) EXPECT_EQ(AddLong(back.a, 1), i) << c.name;
    } else {
      int32_t v = 100;
      // 100 is larger than the five records left, and an unsorted index table adds at its end, so
      // the new logical index is 5 in each of these cases.
      EXPECT_EQ(InsertElementData(back.a, &v), 5) << c.name;
      if (!(c.flags & kElementsPacked)) {
        EXPECT_EQ(back.h()->indexLimit, array.h()->indexLimit) << "a freed slot was reused";
      }
    }
  }
  // Each array read back was disposed of at the end of its round, so nothing may remain in the
  // zone.
  EXPECT_EQ(MemPoolBlockCount(zone), 0);
  MemPoolFree(zone);
}

TEST(ElementArrayStore, RecordBytesCanBeLeftOut) {
  Array array(NewElementArray(nullptr, 4, 0, kElementsNoRecordData | kElementsGrowBySlot));
  for (int32_t v = 1; v <= 4; ++v) AddLong(array.a, v);
  DeleteElement(array.a, 1);
  std::string bytes = Written(array.a);
  // Marker, size, header, one chunk of 4 slots in three runs and no record bytes.
  EXPECT_EQ(bytes.size(), size_t(8 + 72 + 4 + 3 * 4));
  Array back;
  ASSERT_EQ(ReadInto(nullptr, bytes, &back.a), noErr);
  // The values are gone but the slots keep their places: used slots come back with clear bytes and
  // slot 1 stays free.
  EXPECT_EQ(Records(back.a), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {2, 0}, {3, 0}}));
}

// Slots without stored bytes count against the read allowance: an array of
// 1,000 records without bytes needs 4,000 bytes of it and more; below that it
// is refused as a cut file is.
TEST(ElementArrayStore, SlotsWithoutBytesStayWithinTheReadAllowance) {
  Array array(NewElementArray(nullptr, 4, 0, kElementsNoRecordData | kElementsGrowBySlot));
  for (int32_t v = 1; v <= 1000; ++v) AddLong(array.a, v);
  const std::string bytes = Written(array.a);
  struct Case {
    int64_t allowance;
    OSErr expected;
  } cases[] = {{0, kErrEndOfFile}, {3999, kErrEndOfFile}, {64 << 10, noErr}, {64 << 20, noErr}};
  for (const Case& c : cases) {
    // This setting is not tied to one read. It stays in force after the round, and the last case
    // leaves it at 64 << 20.
    SetElementArrayReadAllowance(c.allowance);
    Array back;
    EXPECT_EQ(ReadInto(nullptr, bytes, &back.a), c.expected) << c.allowance;
    if (c.expected == noErr) {
      EXPECT_EQ(CountElements(back.a), 1000);
    }
  }
}

TEST(ElementArrayStore, EmptyArraysAndTableCapacity) {
  Array empty(NewElementArray(nullptr, 12, 0, 0));
  std::string bytes = Written(empty.a);
  // Marker, size and a 72-byte header; without chunks or an index table nothing follows.
  EXPECT_EQ(bytes.size(), size_t(80));
  Array back;
  ASSERT_EQ(ReadInto(nullptr, bytes, &back.a), noErr);
  EXPECT_EQ(CountElements(back.a), 0);
  EXPECT_EQ(back.h()->chunkCount, 0);

  Array sorted(NewElementArray(nullptr, 4, 0, kElementsSorted));
  Array sortedBack;
  ASSERT_EQ(ReadInto(nullptr, Written(sorted.a), &sortedBack.a), noErr);
  EXPECT_EQ(sortedBack.h()->indexCapacity, 64);

  // A packed array stored without a chunk gets one.
  Bytes packed;
  packed.L(-2).L(72).Fields(4, 4, 0, 0, 0, 0, kElementsPacked, 0);
  Array packedBack;
  ASSERT_EQ(ReadInto(nullptr, packed.b, &packedBack.a), noErr);
  EXPECT_EQ(packedBack.h()->chunkCount, 1);
  // The stored flags name only the packed kind, and reading adds the sorted flag that goes with
  // it.
  EXPECT_EQ(packedBack.h()->flags, kElementsPacked | kElementsSorted);
  int32_t v = 5;
  EXPECT_EQ(InsertElementData(packedBack.a, &v), 0);
}

TEST(ElementArrayStore, OlderFormsAreRead) {
  // Marker -1: the index table's length is in the stream's own byte order.
  for (bool swapped : {false, true}) {
    Bytes b;
    // The header is the same 72 bytes as for marker -2. Only the table length below differs; the
    // entries themselves stay big-endian.
    b.L(-1).L(72).Fields(4, 8, 2, 2, 0, 1, kElementsSorted | kElementsIndexTable, 0);
    if (swapped)
      b.L(8);
    else
      b.Little(8);
    b.L(1).L(0);                              // logical 0 is slot 1
    b.L(2).L(2).Raw(Slot8(9)).Raw(Slot8(4));  // one chunk, one run of 2
    Array back;
    ASSERT_EQ(ReadInto(nullptr, b.b, &back.a, swapped), noErr) << swapped;
    // The table puts slot 1, value 4, before slot 0, value 9. The 5 inserted below then goes
    // between them, which also makes the table grow beyond its two entries.
    EXPECT_EQ(Records(back.a), (std::vector<std::pair<int32_t, int32_t>>{{0, 4}, {1, 9}}));
    EXPECT_EQ(back.h()->indexCapacity, 2);
    int32_t v = 5;
    EXPECT_EQ(InsertElementData(back.a, &v), 1);
  }

  // No marker: a 48-byte header, and slots of an older, narrower stride whose
  // free slots kept their run length in their first two bytes.
  Bytes old;
  old.Fields(4, 5, 3, 5, 0, 1, 0, 3, 12);
  std::string five(5, '\0');
  auto slot5 = [&](int32_t v) {
    std::string s = five;
    std::memcpy(&s[0], &v, 4);
    return s;
  };
  // Five slots in three runs: two used, two free, one used. A free run is a negative count and has
  // no record bytes behind it.
  old.L(5).L(2).Raw(slot5(11)).Raw(slot5(22)).L(-2).L(1).Raw(slot5(44));
  Array back;
  ASSERT_EQ(ReadInto(nullptr, old.b, &back.a), noErr);
  // The stride of 5 is widened to 8 on reading, and the indices stay the same.
  EXPECT_EQ(back.h()->stride, 8);
  EXPECT_EQ(Records(back.a), (std::vector<std::pair<int32_t, int32_t>>{{0, 11}, {1, 22}, {4, 44}}));
  EXPECT_EQ(GetElementArrayRefValue(back.a), 3);
  int32_t index = 1;
  // Starting after index 1, the walk must step over the free slots 2 and 3, so their run has to be
  // rebuilt for the new stride.
  ASSERT_TRUE(NextUsedElement(back.a, &index, nullptr));
  EXPECT_EQ(index, 4);
  EXPECT_EQ(AddLong(back.a, 33), 2);
  EXPECT_EQ(AddLong(back.a, 34), 3);
  EXPECT_EQ(AddLong(back.a, 55), 5);

  // A header larger than 72 bytes is read whole.
  Bytes large;
  // The size 80 covers two extra fields, 123 and 456. If they were not skipped, 123 would be taken
  // for the slot count of the chunk.
  large.L(-2).L(80).Fields(4, 8, 1, 1, 0, 1, 0, 0).L(123).L(456).L(1).L(1).Raw(Slot8(6));
  Array largeBack;
  ASSERT_EQ(ReadInto(nullptr, large.b, &largeBack.a), noErr);
  EXPECT_EQ(LongAt(largeBack.a, 0), 6);
}

namespace {

// Writes four bytes for each used record after the array, with the stream passed through
// callerValue.
void WriteDoubled(ElementArray, int32_t, ElementWalk* walk) {
  int32_t v;
  std::memcpy(&v, walk->element, 4);
  OSErr err = WriteStreamLong(reinterpret_cast<StreamRef>(walk->callerValue), v * 2);
  if (err) StopElementWalk(walk, err);
}

void ReadDoubled(ElementArray, int32_t, ElementWalk* walk) {
  auto stream = reinterpret_cast<StreamRef>(walk->callerValue);
  int32_t doubled = 0;
  OSErr err = ReadStreamLong(stream, &doubled);
  // The function goes on after this stop. The plain file below must give kErrEndOfFile, so the
  // first stop value has to stand against the 4321 that may follow.
  if (err) StopElementWalk(walk, err);
  int32_t v;
  std::memcpy(&v, walk->element, 4);
  if (doubled != v * 2) StopElementWalk(walk, 4321);
}

// Acts on index 3, not on the third record. Index 2 is deleted in the test below, so the walk
// reaches it after indices 0 and 1.
void RefuseThird(ElementArray, int32_t index, ElementWalk* walk) {
  if (index == 3) StopElementWalk(walk, 1234);
}

void RaiseInProc(ElementArray, int32_t, ElementWalk*) { RaiseFailure(kErrDiskFull); }

}  // namespace

TEST(ElementArrayStore, PerRecordProceduresFollowTheArray) {
  Array array(NewElementArray(nullptr, 4, 0, 0));
  for (int32_t v = 1; v <= 5; ++v) AddLong(array.a, v);
  DeleteElement(array.a, 2);
  std::string bytes = Written(array.a, WriteDoubled);
  std::string plain = Written(array.a);
  // Four records are left after the deletion, each with a 4-byte value of its own.
  EXPECT_EQ(bytes.size(), plain.size() + 4 * 4);
  Array back;
  ASSERT_EQ(ReadInto(nullptr, bytes, &back.a, false, ReadDoubled), noErr);
  EXPECT_EQ(Records(back.a), Records(array.a));

  // A procedure's stop value, or a failure it raises, is the operation's code.
  Stream out;
  out.s->flags |= kStreamSwapped;
  EXPECT_EQ(WriteElementArray(array.a, out.s, RefuseThird), 1234);
  // The flag set before the call must survive although the writer stopped halfway. The growable
  // flag comes from opening the stream.
  EXPECT_EQ(out.s->flags, kStreamSwapped | kStreamGrowable);
  EXPECT_EQ(WriteElementArray(array.a, out.s, RaiseInProc), kErrDiskFull);
  // A walk that ends through a raised failure must still give up its locks and take itself off the
  // array's list of walks, or the array could not be packed afterwards.
  EXPECT_EQ(TotalLocksOf(array.a), 0);
  EXPECT_EQ(Header(array.a)->walks, nullptr);
  Zone zone = NewZonePool(4096);
  // Starts with a value other than 0, so the check shows that a failed read sets the result to 0.
  ElementArray failed = 5;
  EXPECT_EQ(ReadInto(zone, bytes, &failed, false, RefuseThird), 1234);
  EXPECT_EQ(failed, 0u);
  // The plain bytes read well as an array, but no doubled values follow, so the failure comes
  // after the array is complete and all of it must be freed.
  EXPECT_EQ(ReadInto(zone, plain, &failed, false, ReadDoubled), kErrEndOfFile);
  EXPECT_EQ(MemPoolBlockCount(zone), 0);
  MemPoolFree(zone);
}

TEST(ElementArrayStore, CorruptStoredFormsGiveErrors) {
  // A sorted array: marker, size, header (80 bytes), a table of 64 entries
  // (length at 80, entries from 84), then one chunk: its count at 340, a run of
  // two records at 344 (their bytes from 348), the free run at 364.
  Array array(NewElementArray(nullptr, 4, 0, kElementsSorted));
  // The values take slots 0, 1 and 2, so the table begins 1, 2, 0 and becomes 1, 0 after the
  // deletion. The table cases below rely on this: writing 1 at offset 88 repeats the first entry,
  // and writing 2 names the freed slot.
  for (int32_t v : {30, 10, 20}) InsertElementData(array.a, &v);
  DeleteElement(array.a, 1);  // slot 2 (value 20) freed
  const std::string good = Written(array.a);
  ASSERT_EQ(StoredField(good, 340), 64);
  ASSERT_EQ(StoredField(good, 344), 2);    // a run of two records
  ASSERT_EQ(StoredField(good, 364), -62);  // then the freed slot and the unused ones
  struct Case {
    const char* what;
    // The byte offset in the good file and the value written there. Header field n is at 8 + 4n,
    // so 16 is the used count and 40 the flags. At 340, a slot count of 70 leaves 6 slots for
    // which no run follows, which gives the end of the data and not a bad value.
    int32_t offset, value;
    OSErr expected;
  } cases[] = {
      {"marker", 0, -3, kErrInvalidParameter},
      {"header size", 4, 40, kErrInvalidParameter},
      {"header past the end", 4, 100000, kErrEndOfFile},
      {"element size 0", 8, 0, kErrInvalidParameter},
      {"element size huge", 8, 70000, kErrInvalidParameter},
      {"stride without a flag byte", 12, 4, kErrInvalidParameter},
      {"stride too large", 12, 65400, kErrInvalidParameter},
      {"used count", 16, 3, kErrInvalidParameter},
      {"index limit", 20, 65, kErrInvalidParameter},
      {"negative per chunk", 24, -1, kErrInvalidParameter},
      {"two unlimited chunks", 28, 2, kErrInvalidParameter},
      {"too many chunks", 28, 5451, kErrInvalidParameter},
      {"sorted without table", 40, kElementsSorted, kErrInvalidParameter},
      {"packed with table", 40, kElementsPacked | kElementsIndexTable, kErrInvalidParameter},
      {"table length odd", 80, 255, kErrInvalidParameter},
      {"table past the end", 80, 1 << 20, kErrEndOfFile},
      {"table entry repeated", 88, 1, kErrInvalidParameter},
      {"table entry a free slot", 88, 2, kErrInvalidParameter},
      {"table entry outside", 88, 64, kErrInvalidParameter},
      {"table entry negative", 84, -1, kErrInvalidParameter},
      {"unused entry set", 92, 5, kErrInvalidParameter},
      {"slot count negative", 340, -4, kErrInvalidParameter},
      {"slot count over the chunk's share", 340, 8176, kErrInvalidParameter},
      {"slot count beyond a block", 340, 0x7FFFFFF0, kErrInvalidParameter},
      {"run of zero", 344, 0, kErrInvalidParameter},
      {"run too long", 344, 65, kErrInvalidParameter},
      {"run of most negative", 344, INT32_MIN, kErrInvalidParameter},
      {"free run too long", 364, -63, kErrInvalidParameter},
      {"runs short of the slots", 340, 70, kErrEndOfFile},
  };
  Zone zone = NewZonePool(4096);
  for (const Case& c : cases) {
    std::string bytes = good;
    SetStoredField(bytes, c.offset, c.value);
    ElementArray out = 9;
    EXPECT_EQ(ReadInto(zone, bytes, &out), c.expected) << c.what;
    EXPECT_EQ(out, 0u) << c.what;
    EXPECT_EQ(MemPoolBlockCount(zone), 0) << c.what << ": everything partial is freed";
  }
  // Every truncation fails cleanly.
  for (size_t n = 0; n < good.size(); ++n) {
    ElementArray out = 9;
    // Only a failure is asked for, not a certain code, because a cut can fall in any part of the
    // file.
    EXPECT_NE(ReadInto(zone, good.substr(0, n), &out), noErr) << n;
    EXPECT_EQ(out, 0u);
  }
  EXPECT_EQ(MemPoolBlockCount(zone), 0);
  ElementArray out = 0;
  // The unchanged bytes must still read, which shows that the refusals came from the damage.
  ASSERT_EQ(ReadInto(zone, good, &out), noErr);
  DisposeElementArray(out);
  MemPoolFree(zone);
}

TEST(ElementArrayStore, CorruptChunkShapesAndRunsGiveErrors) {
  struct Case {
    const char* what;
    Bytes bytes;
    OSErr expected;
  };
  std::vector<Case> cases;
  // The calls in a chain return a reference to the temporary Bytes. Taking it by value copies the
  // bytes before the temporary ends.
  auto add = [&](const char* what, Bytes b, OSErr expected) { cases.push_back({what, b, expected}); };
  // With two slots per chunk, a chunk other than the last must be full, since an index is turned
  // into chunk and slot by division. Here the first holds one slot and the second two.
  add("first chunk short of its share",
      Bytes().L(-2).L(72).Fields(4, 8, 3, 3, 2, 2, 0, 0).L(1).L(1).Raw(Slot8(1)).L(2).L(2).Raw(Slot8(2)).Raw(Slot8(3)),
      kErrInvalidParameter);
  add("last chunk over its share",
      Bytes().L(-2).L(72).Fields(4, 8, 3, 3, 2, 1, 0, 0).L(3).L(3).Raw(Slot8(1)).Raw(Slot8(2)).Raw(Slot8(3)),
      kErrInvalidParameter);
  // Packed records have no flag byte that could mark a slot free, so a free run is not allowed
  // even where the counts add up.
  add("packed with a free run", Bytes().L(-2).L(72).Fields(4, 4, 1, 2, 0, 1, kElementsPacked, 0).L(2).L(1).L(7).L(-1),
      kErrInvalidParameter);
  add("packed in chunks", Bytes().L(-2).L(72).Fields(4, 4, 0, 0, 2, 1, kElementsPacked, 0).L(0), kErrInvalidParameter);
  // A free run has no bytes in the file, so a few bytes here ask for 160,000,000 bytes of slots,
  // which must be refused without trying to hold them.
  add("slot count beyond the data", Bytes().L(-2).L(72).Fields(4, 8, 0, 20000000, 0, 1, 0, 0).L(20000000).L(-20000000),
      kErrEndOfFile);
  add("record bytes past the end", Bytes().L(-2).L(72).Fields(4, 8, 2, 2, 0, 1, 0, 0).L(2).L(2).Raw(Slot8(1)),
      kErrEndOfFile);
  // 9,000,000 slots of 8 bytes are 72,000,000 bytes, more than the 67,108,864 of 64 << 20, the
  // largest allowance set by the test above.
  add("slots beyond what the data and the allowance cover",
      Bytes().L(-2).L(72).Fields(4, 8, 9000000, 9000000, 0, 1, kElementsNoRecordData, 0).L(9000000).L(9000000),
      kErrEndOfFile);
  add("used runs not matching the used count",
      Bytes().L(-2).L(72).Fields(4, 8, 1, 2, 0, 1, 0, 0).L(2).L(2).Raw(Slot8(1)).Raw(Slot8(2)), kErrInvalidParameter);
  add("old stride too narrow", Bytes().Fields(4, 2, 0, 0, 0, 0, 0, 0, 12), kErrInvalidParameter);
  // Ten fields are 40 bytes where the size promises 72.
  add("short header", Bytes().L(-2).L(72).Fields(4, 8, 0, 0, 0, 0, 0, 0, 10), kErrEndOfFile);
  Zone zone = NewZonePool(4096);
  for (const Case& c : cases) {
    ElementArray out = 9;
    EXPECT_EQ(ReadInto(zone, c.bytes.b, &out), c.expected) << c.what;
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(MemPoolBlockCount(zone), 0) << c.what;
  }
  MemPoolFree(zone);
}

TEST(ElementArrayStore, ReadWithoutMemoryFailsCleanly) {
  Array array(NewElementArray(nullptr, 4, 2, kElementsSorted));
  for (int32_t v = 0; v < 9; ++v) InsertElementData(array.a, &v);
  std::string bytes = Written(array.a);
  Zone zone = NewZonePool(4096);
  // The frame, the header, the table and five chunks: each allocation in turn fails.
  for (int32_t after = 0; after < 8; ++after) {
    ElementArray out = 9;
    OSErr code;
    // The stream is opened before the failing scope begins, so its own allocations are not
    // counted.
    Stream in(bytes);
    {
      testing_platform::FailingAllocation fail(after, true);
      code = ReadElementArray(zone, &out, in.s, nullptr);
    }
    // The first allocation is the failure frame. Without it no failure can be caught, and the
    // result is -1 instead of kErrNoMemory.
    EXPECT_EQ(code, after == 0 ? -1 : kErrNoMemory) << after;
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(MemPoolBlockCount(zone), 0) << after;
  }
  MemPoolFree(zone);
}
