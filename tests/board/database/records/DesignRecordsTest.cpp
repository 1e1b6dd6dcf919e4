/*
 * Tests the in-memory records of a design: their byte-order conversion, the list of objects with
 * their element blocks, and the nets with their tie and link arrays. The conversion tests are
 * driven by a table of field positions, from which the expected bytes are built without calling
 * the code under test. The object and net tests use fixtures that own what a test creates and free
 * it afterwards. Allocation failures are forced in short scopes, after which the tests check that
 * lists, counts and blocks are as they were. Record counters are global and keep running, so they
 * are compared with values taken earlier in the same test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/DesignRecords.h"
#include "board/database/records/ShellHooks.h"
#include "kit/BitStrings.h"
#include "kit/ElementArray.h"
#include "platform/core/Strings.h"
#include "platform/testing/Testing.h"

// Byte layouts the design files depend on.
static_assert(sizeof(DesignObject) == 66);
// The first 46 bytes, up to datum, are the part SwapObjectHeader converts; elementCount and next
// lie behind it and are not touched by that conversion.
static_assert(offsetof(DesignObject, number) == 4 && offsetof(DesignObject, datum) == 46);
static_assert(offsetof(DesignObject, elementCount) == 50 && offsetof(DesignObject, next) == 56);
static_assert(offsetof(DesignObject, tempIndex) == 64);
static_assert(sizeof(DesignElement) == 36);
static_assert(offsetof(DesignElement, flags) == 10 && offsetof(DesignElement, net) == 28);
static_assert(sizeof(NetRecord) == 50);
static_assert(offsetof(NetRecord, bounds) == 28 && offsetof(NetRecord, ownIndex) == 38);
static_assert(offsetof(NetRecord, links) == 46);
static_assert(sizeof(TieRecord) == 48);
static_assert(offsetof(TieRecord, ownIndex) == 16 && offsetof(TieRecord, thermalTabs) == 38);
static_assert(sizeof(LinkRecord) == 66);
static_assert(offsetof(LinkRecord, endTie) == 18 && offsetof(LinkRecord, cornerCount) == 44);
static_assert(offsetof(LinkRecord, corners) == 54);
static_assert(sizeof(TrackCorner) == 10);

namespace {

// ---- Byte-order conversion ---------------------------------------------------

// The fields a conversion turns round: {offset, width}; every other byte stays.
struct Field {
  int32_t offset;
  int32_t width;
};

// One conversion function with the layout it should follow. The int32_t passed to swap is a length
// in bytes, not a number of records, and size is the length of one record or of one whole table.
struct SwapCase {
  const char* name;
  void (*swap)(void*, int32_t);
  int32_t size;
  std::vector<Field> fields;
};

// Lists n adjacent two-byte fields: Words(6, 4) gives offsets 6, 8, 10 and 12 and so covers bytes
// 6 to 13.
std::vector<Field> Words(int32_t offset, int32_t n) {
  std::vector<Field> f;
  for (int32_t i = 0; i < n; ++i) f.push_back({offset + 2 * i, 2});
  return f;
}
std::vector<Field> Longs(int32_t offset, int32_t n) {
  std::vector<Field> f;
  for (int32_t i = 0; i < n; ++i) f.push_back({offset + 4 * i, 4});
  return f;
}
std::vector<Field> Join(std::initializer_list<std::vector<Field>> parts) {
  std::vector<Field> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Describes the 1218-byte table: 18 bytes of head, 33 entries of three 12-byte groups, and 12
// bytes of tail. No byte is left out, so here a missed field shows up as a wrong byte.
std::vector<Field> LayerTableFields() {
  std::vector<Field> f = Join({Words(0, 2), Longs(4, 3), Words(16, 1)});
  for (int k = 0; k < 33; ++k)
    for (int s = 0; s < 3; ++s) {
      // The last group, k = 32 and s = 2, starts at 18 + 1152 + 24 = 1194 and ends at 1206, where
      // the tail begins.
      int32_t at = 18 + 36 * k + 12 * s;
      f = Join({f, Longs(at, 2), Words(at + 8, 2)});
    }
  return Join({f, Longs(1206, 2), Words(1214, 2)});
}

// 32 names of 6 bytes, each a four-byte field followed by a two-byte one, fill the 192 bytes.
std::vector<Field> NameTableFields() {
  std::vector<Field> f;
  for (int k = 0; k < 32; ++k) f = Join({f, Longs(6 * k, 1), Words(6 * k + 4, 1)});
  return f;
}

// Pairs each conversion with the fields it must turn round. Gaps in the offsets are deliberate:
// flag and layer bytes are addressed bit by bit as bytes, so they read the same on either byte
// order and must stay as they are. The legacy element is the current one without the two long
// fields at 28 and 32, hence 28 bytes instead of 36.
std::vector<SwapCase> SwapCases() {
  return {
      // number, group; flags kept; bounds; layers kept; serial; three names; class, datum
      {"SwapObjectHeader", SwapObjectHeader, 46,
       Join({Words(0, 2), Words(6, 4), Longs(18, 2), Words(26, 1), Longs(28, 1), Words(32, 1), Longs(34, 1),
             Words(38, 4)})},
      // parameters and pin index; flags kept; kind, layer, point, bounds; net, tie
      {"SwapBoardElement", SwapBoardElement, 36, Join({Words(0, 5), Words(12, 8), Longs(28, 2)})},
      {"SwapLegacyElement", SwapLegacyElement, 28, Join({Words(0, 5), Words(12, 8)})},
      // bounds and priority, own index; the rest kept
      {"SwapNetRecord", SwapNetRecord, 50, Join({Words(28, 5), Longs(38, 1)})},
      // kind, via stack; link layers and via flags kept; own index; point and
      // count; temporary reference, object, element; thermal tabs and work kept
      {"SwapTieRecord", SwapTieRecord, 48, Join({Words(0, 2), Longs(16, 1), Words(20, 3), Longs(26, 3)})},
      // reference; flags kept; start tie and its five words; end tie and its
      // five words; angles, bounds, corner count; temporary reference and own
      // index; corners handle and work values kept
      {"SwapLinkRecord", SwapLinkRecord, 66,
       Join({Words(0, 1), Longs(4, 1), Words(8, 5), Longs(18, 1), Words(22, 5), Words(32, 7), Longs(46, 2)})},
      {"SwapLinkCorner", SwapLinkCorner, 10, Words(0, 4)},
      {"SwapTextRecord", SwapTextRecord, 32,
       Join({Words(0, 4), Longs(8, 2), Words(16, 1), Words(20, 4), Longs(28, 1)})},
      {"SwapNameTable", SwapNameTable, 192, NameTableFields()},
      {"SwapLayerTable", SwapLayerTable, 1218, LayerTableFields()},
  };
}

// Fills a record and 8 guard bytes behind it. The step of 37 is odd, so values repeat only after
// 256 bytes, and the bytes within a field differ; a field that was not reversed is therefore
// noticed.
std::vector<uint8_t> Pattern(int32_t size) {
  std::vector<uint8_t> b(size_t(size) + 8);
  for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * 37 + 11);
  return b;
}

// Mirrors the bytes inside each listed field and copies the others. For a field at 4 of width 4,
// byte 4 comes from byte 7 and byte 5 from byte 6. It reads from the original and not from the
// copy, which would already be half overwritten.
std::vector<uint8_t> Expected(const std::vector<uint8_t>& original, const SwapCase& c) {
  std::vector<uint8_t> e = original;
  for (const Field& f : c.fields)
    for (int32_t i = 0; i < f.width; ++i) e[size_t(f.offset + i)] = original[size_t(f.offset + f.width - 1 - i)];
  return e;
}

TEST(DesignRecordSwap, ConvertsExactlyTheNamedFields) {
  for (const SwapCase& c : SwapCases()) {
    SCOPED_TRACE(c.name);
    // Fields must not overlap and must lie inside the record.
    std::vector<int> cover(size_t(c.size), 0);
    // The post-increment makes a second visit to a byte fail, and at() throws for a byte beyond
    // the record, so a mistake in the table is caught before it is blamed on the conversion.
    for (const Field& f : c.fields)
      for (int32_t i = 0; i < f.width; ++i) ASSERT_EQ(cover.at(size_t(f.offset + i))++, 0);

    std::vector<uint8_t> original = Pattern(c.size);
    std::vector<uint8_t> bytes = original;
    c.swap(bytes.data(), c.size);
    std::vector<uint8_t> want = Expected(original, c);
    // The 8 guard bytes are compared too, which catches a conversion that writes past its count.
    for (int32_t i = 0; i < c.size + 8; ++i) EXPECT_EQ(bytes[size_t(i)], want[size_t(i)]) << "byte " << i;
    // Reversing twice gives back the start, so the same function serves for reading and for
    // writing.
    c.swap(bytes.data(), c.size);
    EXPECT_EQ(bytes, original);
  }
}

TEST(DesignRecordSwap, ConvertsOnlyWholeRecordsWithinTheCount) {
  for (const SwapCase& c : SwapCases()) {
    if (std::string(c.name) == "SwapNameTable" || std::string(c.name) == "SwapLayerTable") continue;
    SCOPED_TRACE(c.name);
    // Two records and a part of a third: the part stays as it is.
    int32_t size = c.size;
    std::vector<uint8_t> original(size_t(3 * size));
    for (size_t i = 0; i < original.size(); ++i) original[i] = uint8_t(i * 13 + 5);
    std::vector<uint8_t> bytes = original;
    // One byte short of three records. For the 10-byte corner that is 29 bytes: two corners are
    // converted and the 9 bytes after them are left alone.
    c.swap(bytes.data(), 2 * size + size - 1);
    for (int r = 0; r < 2; ++r) {
      std::vector<uint8_t> one(original.begin() + r * size, original.begin() + (r + 1) * size);
      one.resize(size_t(size) + 8);
      std::vector<uint8_t> want = Expected(one, c);
      EXPECT_EQ(0, std::memcmp(bytes.data() + r * size, want.data(), size_t(size)));
    }
    EXPECT_EQ(0, std::memcmp(bytes.data() + 2 * size, original.data() + 2 * size, size_t(size)));
  }
}

TEST(DesignRecordSwap, ShortLayerTableConvertsTheWholeGroupsItHolds) {
  // 18 bytes of head and one entry and a half: the half entry stays.
  std::vector<uint8_t> original = Pattern(1218);
  std::vector<uint8_t> bytes = original;
  // 18 + 36 + 20 = 74 bytes. The last 20 hold a complete 12-byte group, yet they must stay, so the
  // unit of conversion is the entry of 36 bytes and not the group.
  SwapLayerTable(bytes.data(), 18 + 36 + 20);
  SwapCase all{"SwapLayerTable", SwapLayerTable, 1218, LayerTableFields()};
  std::vector<uint8_t> want = Expected(original, all);
  EXPECT_EQ(0, std::memcmp(bytes.data(), want.data(), 18 + 36));
  EXPECT_EQ(0, std::memcmp(bytes.data() + 54, original.data() + 54, 1218 - 54));
  SwapLayerTable(bytes.data(), 17);  // not even the head
  // The head was converted by the call above, so a second conversion would turn it back to the
  // original; still matching the converted bytes shows that nothing was done.
  EXPECT_EQ(0, std::memcmp(bytes.data(), want.data(), 18));
}

// ---- Objects and elements ----------------------------------------------------

class DesignRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetShellHooks(); }
  // Frees the objects reachable from head, so a test has to keep its objects on that list. The
  // next handle is read before its object is disposed, because it is stored inside it. Hooks are
  // reset here as well, so that one installed by a test does not outlast it.
  void TearDown() override {
    for (Handle h = head; h;) {
      Handle next = HandleAs<DesignObject>(h)->next;
      DisposeHandle(HandleAs<DesignObject>(h)->elements);
      DisposeHandle(h);
      h = next;
    }
    ResetShellHooks();
  }
  Handle head = 0, tail = 0;
};

// Only the four parameters depend on the seed. Seeds ten apart, as in the growth test, give
// elements that share no parameter value, so a misplaced copy is recognised.
DesignElement SampleElement(int16_t seed) {
  DesignElement e;
  SetElement(&e, seed, int16_t(seed + 1), int16_t(seed + 2), int16_t(seed + 3), 7, 0x8001, 1, 3, Point{100, 200},
             Rect{90, 190, 110, 210});
  return e;
}

TEST_F(DesignRecordsTest, NewObjectHeaderStartsClearAndAppendsAtTheTail) {
  DesignRecordCounts before = gRecordStatistics;
  Handle first = NewObjectHeader(&head, &tail);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(GetHandleSize(first), 66);
  EXPECT_EQ(head, first);
  EXPECT_EQ(tail, first);
  const uint8_t zero[66] = {};
  // The whole record is compared, so a field added to DesignObject must also start as zero or this
  // check has to change.
  EXPECT_EQ(0, std::memcmp(HandleData(first), zero, 66));  // zero bounds, no elements, no next

  Handle second = NewObjectHeader(&head, &tail);
  ASSERT_NE(second, 0u);
  EXPECT_EQ(head, first);
  EXPECT_EQ(tail, second);
  EXPECT_EQ(HandleAs<DesignObject>(first)->next, second);
  EXPECT_EQ(HandleAs<DesignObject>(second)->next, 0u);
  EXPECT_EQ(+gRecordStatistics.objects, before.objects + 2);
}

// With a tail of zero and a list that is not empty, the end has to be found by following next from
// head. The new object is linked behind the last one and the caller's tail is filled in.
TEST_F(DesignRecordsTest, NewObjectHeaderFindsTheEndWithoutATail) {
  Handle first = NewObjectHeader(&head, &tail);
  Handle second = NewObjectHeader(&head, &tail);
  Handle noTail = 0;
  Handle third = NewObjectHeader(&head, &noTail);
  ASSERT_NE(third, 0u);
  EXPECT_EQ(head, first);
  EXPECT_EQ(HandleAs<DesignObject>(second)->next, third);
  EXPECT_EQ(noTail, third);
  // Brings the fixture's tail back in line with the list, since the call above updated only
  // noTail.
  tail = third;
}

TEST_F(DesignRecordsTest, NewObjectHeaderWithoutMemoryLeavesTheListAlone) {
  Handle first = NewObjectHeader(&head, &tail);
  int32_t counted = gRecordStatistics.objects;
  {
    // The failure applies until the end of this scope, so the checks after it run with normal
    // allocation.
    testing_platform::FailingAllocation fail(0);
    EXPECT_EQ(NewObjectHeader(&head, &tail), 0u);
  }
  EXPECT_EQ(head, first);
  EXPECT_EQ(tail, first);
  EXPECT_EQ(HandleAs<DesignObject>(first)->next, 0u);
  EXPECT_EQ(+gRecordStatistics.objects, counted);
}

// The block holds exactly elementCount elements with no spare room, so its size is 36 times the
// count after each append. Pointers are fetched from the handles again after appending, because a
// block can move when it grows.
TEST_F(DesignRecordsTest, AppendElementGrowsTheBlockOneElementAtATime) {
  Handle object = NewObjectHeader(&head, &tail);
  for (int16_t i = 1; i <= 10; ++i) {
    DesignElement e = SampleElement(int16_t(10 * i));
    ASSERT_TRUE(AppendElement(object, &e));
    auto* o = HandleAs<DesignObject>(object);
    EXPECT_EQ(+o->elementCount, i);
    EXPECT_EQ(GetHandleSize(o->elements), 36 * i);  // 36 for the first, 360 for the tenth
    EXPECT_FALSE(HIsLocked(object));
  }
  auto* o = HandleAs<DesignObject>(object);
  auto* elements = HandleAs<DesignElement>(o->elements);
  for (int16_t i = 0; i < 10; ++i) {
    DesignElement want = SampleElement(int16_t(10 * (i + 1)));
    EXPECT_EQ(0, std::memcmp(&elements[i], &want, 36)) << "element " << i;
  }
  EXPECT_TRUE(DefaultHookLogEntries().empty());
}

// The object comes back unlocked even if the caller had locked it, so a caller must not rely on
// its own lock, or on pointers into the object, after an append.
TEST_F(DesignRecordsTest, AppendElementUnlocksALockedObject) {
  Handle object = NewObjectHeader(&head, &tail);
  HLock(object);
  DesignElement e = SampleElement(1);
  ASSERT_TRUE(AppendElement(object, &e));
  EXPECT_FALSE(HIsLocked(object));
}

// The number of elements already present picks the path: with 0 the block has to be created, with
// more it has to be enlarged, and each path logs its own message.
struct AppendFailureCase {
  int elementsBefore;
  const char* message;
};

TEST_F(DesignRecordsTest, AppendElementFailureIsLoggedAndLeavesTheObject) {
  const AppendFailureCase cases[] = {
      {0, "CANT MAKE ELMT HANDL.. memory allocation failure"},
      {3, "CANT EXPND ELMT HANDL... memory maybe low"},
  };
  std::vector<std::pair<std::string, int>> logged;
  for (const AppendFailureCase& c : cases) {
    SCOPED_TRACE(c.message);
    ResetShellHooks();
    // The lambda below captures nothing and so reaches the vector through a static pointer. That
    // vector is local to the test, which is why the hook must be removed when the test ends.
    static std::vector<std::pair<std::string, int>>* sink;
    sink = &logged;
    logged.clear();
    gDatabaseHooks.shell.writeLogEntry = [](ConstStringPtr m, Boolean app) { sink->push_back({PStrToString(m), app}); };
    Handle object = NewObjectHeader(&head, &tail);
    for (int i = 0; i < c.elementsBefore; ++i) {
      DesignElement e = SampleElement(int16_t(i));
      ASSERT_TRUE(AppendElement(object, &e));
    }
    auto* o = HandleAs<DesignObject>(object);
    // A byte copy of the object covers its element count and its handle to the block, so a failed
    // append that changed either one is noticed.
    std::string objectBefore(HandleData(object), 66);
    std::string blockBefore =
        o->elements ? std::string(HandleData(o->elements), size_t(GetHandleSize(o->elements))) : std::string();
    DesignElement e = SampleElement(99);
    {
      testing_platform::FailingAllocation fail(0, true);
      EXPECT_FALSE(AppendElement(object, &e));
    }
    EXPECT_EQ(std::string(HandleData(object), 66), objectBefore);
    // The pointer is taken again because the object may have moved during the append.
    o = HandleAs<DesignObject>(object);
    if (o->elements) {
      EXPECT_EQ(std::string(HandleData(o->elements), size_t(GetHandleSize(o->elements))), blockBefore);
    }
    EXPECT_FALSE(HIsLocked(object));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].first, c.message);
    EXPECT_EQ(+logged[0].second, 1);  // the application's log
  }
}

// Unlike AppendElement, this variant reports failure through its result alone and writes no log
// entry. A handle of zero means no block yet, so the first call creates it. Block and count change
// together on success and both stay on failure, so the caller can simply try again, as the last
// append does.
TEST_F(DesignRecordsTest, AppendElementToHandleFailsSilently) {
  Handle block = 0;
  int16_t count = 0;
  DesignElement e = SampleElement(5);
  ASSERT_TRUE(AppendElementToHandle(&block, &e, &count));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(GetHandleSize(block), 36);
  {
    testing_platform::FailingAllocation fail(0, true);
    EXPECT_FALSE(AppendElementToHandle(&block, &e, &count));
  }
  EXPECT_EQ(count, 1);
  EXPECT_EQ(GetHandleSize(block), 36);
  EXPECT_TRUE(DefaultHookLogEntries().empty());
  ASSERT_TRUE(AppendElementToHandle(&block, &e, &count));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(0, std::memcmp(HandleData(block) + 36, &e, 36));
  // This block belongs to no object, so the fixture does not free it.
  DisposeHandle(block);
}

TEST_F(DesignRecordsTest, AppendElementCopiesAnElementFromItsOwnBlock) {
  Handle object = NewObjectHeader(&head, &tail);
  DesignElement e = SampleElement(3);
  ASSERT_TRUE(AppendElement(object, &e));
  // The source lies in the block that moves as it grows.
  auto* o = HandleAs<DesignObject>(object);
  // The source pointer can become stale while the block is enlarged. The element therefore has to
  // reach the new place with its old contents, whether or not the block moves.
  ASSERT_TRUE(AppendElement(object, HandleAs<DesignElement>(o->elements)));
  o = HandleAs<DesignObject>(object);
  EXPECT_EQ(0, std::memcmp(HandleData(o->elements) + 36, &e, 36));
}

TEST(DesignElementTest, SetElementFillsEveryField) {
  DesignElement e;
  // A nonzero fill makes a field that SetElement leaves out visible. This matters for net and tie,
  // which are not parameters and must come out as zero.
  std::memset(&e, 0xA5, sizeof e);
  SetElement(&e, 1, 2, 3, 4, 5, 0x8000 | 0x0001, 17, 32, Point{-5, 6}, Rect{1, 2, 3, 4});
  EXPECT_EQ(+e.param[0], 1);
  EXPECT_EQ(+e.param[3], 4);
  EXPECT_EQ(+e.pinIndex, 5);
  // Flags count from the most significant bit: flag 0 is the top bit of the first byte and flag 15
  // the lowest bit of the second. The word 0x8001 is thus stored as 0x80, 0x01 whatever the host's
  // byte order.
  EXPECT_TRUE(BitTst(e.flags, 0));   // 0x8000: flag 0
  EXPECT_TRUE(BitTst(e.flags, 15));  // 0x0001: flag 15
  EXPECT_FALSE(BitTst(e.flags, 1));
  EXPECT_EQ(+e.flags[0], 0x80);
  EXPECT_EQ(+e.flags[1], 0x01);
  EXPECT_EQ(+e.kind, 17);
  EXPECT_EQ(+e.layer, 32);
  EXPECT_EQ(+e.point.v, -5);
  EXPECT_EQ(+e.point.h, 6);
  EXPECT_EQ(+e.bounds.right, 4);
  EXPECT_EQ(+e.net, 0);
  EXPECT_EQ(+e.tie, 0);
}

// ---- Nets, ties and links ----------------------------------------------------

class NetRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetShellHooks();
    store = NewElementArray(nullptr, kNetRecordSize, 0, 0);
    ASSERT_NE(store, 0u);
  }
  // Each net owns its tie and link arrays, and disposing the store does not reach them. They are
  // freed first, while the net records that hold their handles still exist.
  void TearDown() override {
    int32_t index = -1;
    void* p = nullptr;
    // Slot 0 included: NextUsedElement starts after the index given.
    for (index = -1; NextUsedElement(store, &index, &p);) {
      auto* net = static_cast<NetRecord*>(p);
      DisposeElementArray(net->ties);
      DisposeElementArray(net->links);
    }
    DisposeElementArray(store);
    ResetShellHooks();
  }
  ElementArray store = 0;
};

TEST_F(NetRecordsTest, NewNetHasItsNameDummyTieAndDummyLink) {
  DesignRecordCounts before = gRecordStatistics;
  DesignRecordCounts live = gRecordCounts;
  // The first net lands in slot 0 and serves as the dummy; usable nets start at index 1.
  NetRecord* dummy = NewNet(store);
  ASSERT_NE(dummy, nullptr);
  EXPECT_EQ(+dummy->ownIndex, 0u);
  NetRecord* net = NewNet(store);
  ASSERT_NE(net, nullptr);
  EXPECT_EQ(+net->ownIndex, 1u);
  EXPECT_EQ(PStrToString(net->name), "** N/C **");
  EXPECT_EQ(+net->absoluteIndex, 0u);
  EXPECT_EQ(LoadBitWord(net->flags), 0);
  const uint8_t noLayers[4] = {};
  EXPECT_EQ(0, std::memcmp(net->layers, noLayers, 4));
  // The bounds start inside out, as an empty rectangle. Taking the minimum and maximum with a
  // first coordinate of 100 gives 100 on both sides, with no special case for the first point.
  EXPECT_EQ(+net->bounds.top, 32000);
  EXPECT_EQ(+net->bounds.left, 32000);
  EXPECT_EQ(+net->bounds.bottom, -32000);
  EXPECT_EQ(+net->bounds.right, -32000);
  EXPECT_EQ(+net->priority, 0);

  // One dummy tie and one dummy link in slot 0; no usable one.
  ASSERT_NE(+net->ties, 0u);
  ASSERT_NE(+net->links, 0u);
  EXPECT_EQ(CountElements(net->ties), 1);
  EXPECT_EQ(CountElements(net->links), 1);
  // The search starts after the index given, so 0 passes over the dummy, and a false result means
  // that no usable tie exists yet.
  int32_t index = 0;
  EXPECT_FALSE(NextUsedElement(net->ties, &index, nullptr));
  index = 0;
  EXPECT_FALSE(NextUsedElement(net->links, &index, nullptr));
  EXPECT_EQ(element_array_detail::Header(net->ties)->elementSize, 48);
  EXPECT_EQ(element_array_detail::Header(net->links)->elementSize, 66);

  EXPECT_EQ(+gRecordStatistics.nets, before.nets + 2);
  // Each of the two nets brought one dummy tie and one dummy link, and these are counted like
  // other records.
  EXPECT_EQ(+gRecordStatistics.ties, before.ties + 2);
  EXPECT_EQ(+gRecordStatistics.links, before.links + 2);
  EXPECT_EQ(+gRecordCounts.nets, live.nets + 2);
}

// A new tie gets kind 4, kTieVia, so code that makes a pin has to set the kind itself. The slot is
// 1 because NewNet has already put the dummy in slot 0.
TEST_F(NetRecordsTest, NewTieReadsAsAViaUntilItsKindIsSet) {
  NetRecord* net = NewNet(store);
  ASSERT_NE(net, nullptr);
  TieRecord* tie = InitTieRecord(net->ties);
  ASSERT_NE(tie, nullptr);
  EXPECT_EQ(+tie->ownIndex, 1u);
  EXPECT_EQ(+tie->kind, kTieVia);
  EXPECT_NE(+tie->kind, kTiePin);
  EXPECT_EQ(+tie->thermalTabs[0], 0x88);
  EXPECT_EQ(+tie->thermalTabs[1], 0x88);
  // Everything else is clear.
  TieRecord want;
  std::memset(&want, 0, sizeof want);
  want.kind = 4;
  want.ownIndex = 1;
  want.thermalTabs[0] = want.thermalTabs[1] = 0x88;
  // Comparing the raw 48 bytes also covers the fields not named here, which must be zero.
  EXPECT_EQ(0, std::memcmp(tie, &want, sizeof want));
  tie->kind = kTiePin;
  // Looking the tie up by index shows that InitTieRecord returned a pointer into the array and not
  // to a copy.
  auto* again = static_cast<TieRecord*>(ElementPointer(net->ties, 1));
  EXPECT_EQ(+again->kind, kTiePin);
}

TEST_F(NetRecordsTest, NewLinkHasWidthTenOnLayerThreeAtBothEnds) {
  NetRecord* net = NewNet(store);
  ASSERT_NE(net, nullptr);
  LinkRecord* link = InitLinkRecord(net->links);
  ASSERT_NE(link, nullptr);
  LinkRecord want;
  std::memset(&want, 0, sizeof want);
  want.start = {10, 3, 0};
  want.end = {10, 3, 0};
  want.ownIndex = 1;
  EXPECT_EQ(0, std::memcmp(link, &want, sizeof want));
}

// A store of zero is answered with a null pointer and no report, in contrast to a store that
// exists but cannot grow, which is reported in the next test.
TEST_F(NetRecordsTest, ConstructorsWithoutAStoreMakeNothing) {
  EXPECT_EQ(InitTieRecord(0), nullptr);
  EXPECT_EQ(InitLinkRecord(0), nullptr);
  EXPECT_EQ(NewNet(0), nullptr);
  EXPECT_TRUE(DefaultHookReports().empty());
}

// The array is made with nothing in it, so the first tie needs memory. When that fails, no slot
// may remain counted and the statistics must not move.
TEST_F(NetRecordsTest, TieStoreThatCannotGrowIsReported) {
  ElementArray ties = NewElementArray(nullptr, kTieRecordSize, 0, 0);
  ASSERT_NE(ties, 0u);
  int32_t made = gRecordStatistics.ties;
  {
    testing_platform::FailingAllocation fail(0, true);
    EXPECT_EQ(InitTieRecord(ties), nullptr);
  }
  ASSERT_EQ(DefaultHookReports().size(), 1u);
  EXPECT_EQ(DefaultHookReports()[0], "Could not allocate tie record.");
  EXPECT_EQ(CountElements(ties), 0);
  EXPECT_EQ(+gRecordStatistics.ties, made);
  DisposeElementArray(ties);
}

TEST_F(NetRecordsTest, InitNetRecordFailingAnywhereLeavesNothingAllocated) {
  // Let each allocation of the initialisation fail in turn.
  bool succeeded = false;
  // The value of after is how many allocations succeed before one fails, so each round gets one
  // step further until the initialisation completes. The limit of 40 keeps the loop finite, and
  // the final check fails if success was not reached by then.
  for (int32_t after = 0; after < 40 && !succeeded; ++after) {
    SCOPED_TRACE(after);
    NetRecord net;
    int32_t blocks = MemPoolBlockCount(gApplicationZone);
    bool ok;
    {
      testing_platform::FailingAllocation fail(after, true);
      ok = InitNetRecord(&net);
    }
    if (ok) {
      succeeded = true;
      // On success the arrays belong to this local net, which is not in the store, so the test has
      // to free them itself.
      DisposeElementArray(net.ties);
      DisposeElementArray(net.links);
    } else {
      // An equal block count means that an array made before the failing step was released again.
      EXPECT_EQ(MemPoolBlockCount(gApplicationZone), blocks);
    }
  }
  EXPECT_TRUE(succeeded);
}

// NewNet takes a slot in the store before the net's own arrays exist. If their creation fails, the
// slot must be returned, or the store would hold a net without ties and links.
TEST_F(NetRecordsTest, NewNetThatCannotBeInitialisedGivesItsSlotBack) {
  ASSERT_NE(NewNet(store), nullptr);  // the dummy; the store's chunk exists now
  bool failedOnce = false;
  for (int32_t after = 0; after < 40; ++after) {
    int32_t count = CountElements(store);
    int32_t made = gRecordStatistics.nets;
    NetRecord* net;
    {
      testing_platform::FailingAllocation fail(after, true);
      net = NewNet(store);
    }
    // A net that succeeds stays in the store, and the fixture frees it with its arrays.
    if (net) break;
    failedOnce = true;
    EXPECT_EQ(CountElements(store), count);
    EXPECT_EQ(+gRecordStatistics.nets, made);
  }
  // Without this check the test would pass even if the first attempt succeeded and no failure had
  // been exercised.
  EXPECT_TRUE(failedOnce);
}

}  // namespace
