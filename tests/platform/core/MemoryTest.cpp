#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <vector>

#include "platform/core/FileWorkers.h"
#include "platform/core/Memory.h"
#include "platform/core/MemoryCushion.h"
#include "platform/testing/Testing.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define MEMORY_TEST_ASAN 1
#endif
#endif

TEST(Memory, HandlesGrowKeepContentsAndDieWithTheirZone) {
  Zone zone = NewZonePool(8192);
  Handle h = NewHandleInZone(zone, 4, false);
  ASSERT_NE(h, 0u);
  std::memcpy(HandleData(h), "abcd", 4);
  ASSERT_EQ(PtrAndHand("ef", h, 2), noErr);
  EXPECT_EQ(GetHandleSize(h), 6);
  EXPECT_EQ(std::memcmp(HandleData(h), "abcdef", 6), 0);
  Ptr p = NewPtrInZone(zone, 10, true);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(GetPtrSize(p), 10);
  EXPECT_EQ(MemPoolBlockCount(zone), 2);
  MemPoolFree(zone);
  // The handle died with its zone; a stale handle is refused, never reached.
  EXPECT_FALSE(IsValidHandle(h));
  EXPECT_EQ(HandleData(h), nullptr);
  EXPECT_EQ(GetHandleSize(h), 0);
}

TEST(Memory, StaleHandleIsNotConfusedWithItsSlotsNextBlock) {
  Handle a = NewHandle(8);
  DisposeHandle(a);
  Handle b = NewHandle(8);
  EXPECT_NE(a, b);
  EXPECT_FALSE(IsValidHandle(a));
  EXPECT_TRUE(IsValidHandle(b));
  DisposeHandle(b);
}

TEST(Memory, LockedHandleRefusesToMoveButMayShrink) {
  Handle h = NewHandleClear(16);
  HLock(h);
  EXPECT_EQ(SetHandleSize(h, 1 << 20), kErrNoMemory);
  EXPECT_EQ(GetHandleSize(h), 16);
  EXPECT_EQ(SetHandleSize(h, 8), noErr);
  HUnlock(h);
  EXPECT_EQ(SetHandleSize(h, 1 << 20), noErr);
  DisposeHandle(h);
}

// Lists and element arrays grow one record at a time; a block that moved on
// every append made reading a large list take quadratic time.
TEST(Memory, AppendingByteByByteMovesTheBlockRarelyAndKeepsItsEndGuarded) {
  Handle h = NewHandle(0);
  ASSERT_NE(h, 0u);
  int moves = 0;
  const char* last = HandleData(h);
  for (int i = 0; i < 200000; ++i) {
    const char byte = char(i % 251);
    ASSERT_EQ(PtrAndHand(&byte, h, 1), noErr);
    if (HandleData(h) != last) ++moves;
    last = HandleData(h);
#ifdef MEMORY_TEST_ASAN
    if (i % 997 == 0) {
      EXPECT_FALSE(__asan_address_is_poisoned(HandleData(h) + i));
      EXPECT_TRUE(__asan_address_is_poisoned(HandleData(h) + i + 1)) << "the byte past the end at size " << i + 1;
    }
#endif
  }
  EXPECT_LT(moves, 60);
  for (int i = 0; i < 200000; i += 4999) EXPECT_EQ(HandleData(h)[i], char(i % 251));
  // Shrinking a lot gives the room back; the contents up to the new size stay.
  ASSERT_EQ(SetHandleSize(h, 10), noErr);
  EXPECT_EQ(HandleData(h)[9], char(9));
#ifdef MEMORY_TEST_ASAN
  EXPECT_TRUE(__asan_address_is_poisoned(HandleData(h) + 10));
#endif
  DisposeHandle(h);
}

TEST(Memory, FailingAllocationIsReportedNotFatal) {
  {
    testing_platform::FailingAllocation fail(1);
    Handle first = NewHandle(4);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(NewHandle(4), 0u);
    EXPECT_EQ(MemError(), kErrNoMemory);
    EXPECT_NE(NewPtr(4), nullptr) << "a one-shot failure fails once";
    DisposeHandle(first);
  }
  EXPECT_EQ(NewHandle(kMaxBlockSize + 1), 0u);
  EXPECT_EQ(NewHandle(-1), 0u);
}

TEST(Memory, MungerSearchesAndReplaces) {
  Handle h = NewHandle(0);
  PtrAndHand("one two three", h, 13);
  EXPECT_EQ(Munger(h, 0, "two", 3, nullptr, 0), 4);
  EXPECT_EQ(Munger(h, 5, "two", 3, nullptr, 0), -1);
  EXPECT_EQ(Munger(h, 0, "two", 3, "2", 1), 5);
  EXPECT_EQ(std::string(HandleData(h), size_t(GetHandleSize(h))), "one 2 three");
  EXPECT_EQ(Munger(h, 0, "one", 3, "uno-uno", 7), 7);
  EXPECT_EQ(std::string(HandleData(h), size_t(GetHandleSize(h))), "uno-uno 2 three");
  DisposeHandle(h);
}

TEST(Memory, FixedPoolReusesFreedBlocksZeroed) {
  Zone zone = NewZonePool(4096);
  FixedPool pool = NewFixedPool(zone, 40, 8192);
  auto* a = static_cast<char*>(FixedPoolAlloc(pool));
  a[0] = 7;
  FixedPoolFree(pool, a);
  // A block waiting in the pool is not in use: the zone counts none.
  EXPECT_EQ(MemPoolBlockCount(zone), 0);
  auto* b = static_cast<char*>(FixedPoolAlloc(pool));
  EXPECT_EQ(a, b);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(FixedPoolLiveCount(pool), 1);
  EXPECT_EQ(MemPoolBlockCount(zone), 1);
  FixedPoolFree(pool, b);
  DisposeFixedPool(pool);
  EXPECT_EQ(MemPoolBlockCount(zone), 0);
  MemPoolFree(zone);
}

// Blocks are cut from pages of the zone: many of them are each zero-filled
// (also on pages the heap gives again after another pool's blocks were
// written), apart and aligned for any record, counted in use one by one, and
// gone with the pool (a block still in use stops being counted).
TEST(Memory, FixedPoolCutsManyBlocksFromPages) {
  Zone zone = NewZonePool(4096);
  FixedPool written = NewFixedPool(zone, 44, 512);
  for (int i = 0; i < 3000; ++i) std::memset(FixedPoolAlloc(written), 0x5A, 44);
  DisposeFixedPool(written);
  EXPECT_EQ(MemPoolBlockCount(zone), 0);
  FixedPool pool = NewFixedPool(zone, 44, 512);
  std::vector<char*> blocks;
  for (int i = 0; i < 3000; ++i) {
    auto* b = static_cast<char*>(FixedPoolAlloc(pool));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 8, 0u);
    EXPECT_EQ(std::count(b, b + 44, 0), 44);
    std::memset(b, 0x5A, 44);
    blocks.push_back(b);
  }
  std::vector<char*> sorted = blocks;
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 1; i < sorted.size(); ++i) ASSERT_GE(sorted[i] - sorted[i - 1], 44) << "blocks overlap";
  EXPECT_EQ(MemPoolBlockCount(zone), 3000);
  EXPECT_EQ(FixedPoolLiveCount(pool), 3000);
  for (int i = 0; i < 1000; ++i) FixedPoolFree(pool, blocks[size_t(i)]);
  EXPECT_EQ(MemPoolBlockCount(zone), 2000);
  DisposeFixedPool(pool);
  EXPECT_EQ(MemPoolBlockCount(zone), 0);
  MemPoolFree(zone);
}

// Once many blocks came back in no order (a sheet closed), they are taken
// again lowest address first, so that the records made next lie in memory in
// the order they are made; a few freed since come back last in, first out.
// The sanitizer build gives each block an allocation of its own instead.
#if defined(__SANITIZE_ADDRESS__)
#define MEMORY_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MEMORY_TEST_ASAN 1
#endif
#endif
TEST(Memory, FixedPoolGivesManyFreedBlocksBackInOrderOfAddress) {
#ifdef MEMORY_TEST_ASAN
  GTEST_SKIP() << "the sanitizer build keeps no pages";
#else
  Zone zone = NewZonePool(4096);
  FixedPool pool = NewFixedPool(zone, 40, 512);
  std::vector<char*> blocks;
  for (int i = 0; i < 600; ++i) blocks.push_back(static_cast<char*>(FixedPoolAlloc(pool)));
  // Freed in a scrambled order: every seventh, then the rest backwards.
  std::vector<char*> order;
  for (size_t i = 0; i < blocks.size(); i += 7) order.push_back(blocks[i]);
  for (size_t i = blocks.size(); i-- > 0;)
    if (i % 7 != 0) order.push_back(blocks[i]);
  for (char* b : order) FixedPoolFree(pool, b);
  std::vector<char*> again;
  for (size_t i = 0; i < blocks.size(); ++i) again.push_back(static_cast<char*>(FixedPoolAlloc(pool)));
  EXPECT_TRUE(std::is_sorted(again.begin(), again.end())) << "taken again lowest address first";
  std::vector<char*> sorted = blocks;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(again, sorted) << "the same blocks, none cut anew";
  // All freed again and half taken back (the lowest): a few freed after
  // that, fewer than half the free list, come back last in, first out,
  // without the list being put in order once more.
  for (char* b : order) FixedPoolFree(pool, b);
  std::vector<char*> low;
  for (size_t i = 0; i < blocks.size() / 2; ++i) low.push_back(static_cast<char*>(FixedPoolAlloc(pool)));
  EXPECT_TRUE(std::equal(low.begin(), low.end(), sorted.begin()));
  FixedPoolFree(pool, low[1]);
  FixedPoolFree(pool, low[5]);
  EXPECT_EQ(FixedPoolAlloc(pool), low[5]);
  EXPECT_EQ(FixedPoolAlloc(pool), low[1]);
  DisposeFixedPool(pool);
  MemPoolFree(zone);
#endif
}

namespace {

Handle gKeptPool = 0;

void ReleaseLast() { std::fprintf(stderr, "last\n"); }

// The child of a death test runs on without its parent's other threads, and
// its leak check (sanitizer build) adds a line for each one to what it
// writes at exit: a case before must have ended the file workers it started.
constexpr char kWorkersLeftRunning[] = "an earlier case left the file workers running";

void ReleaseKeptPool() {
  std::fprintf(stderr, "%.4s ", HandleData(gKeptPool));
  DisposeHandle(gKeptPool);
}

}  // namespace

// The program-wide pool is given back at exit, while its handle still works,
// the release registered last first and each release once; the child's own
// leak check (sanitizer build) would fail its exit if the pool stayed.
TEST(Memory, ProgramWideStateIsReleasedAtExitLastRegisteredFirst) {
  ASSERT_EQ(FileWorkerCount(), 0) << kWorkersLeftRunning;
  EXPECT_EXIT(
      {
        ReleaseAtExit(ReleaseLast);
        gKeptPool = NewHandle(4);
        std::memcpy(HandleData(gKeptPool), "pool", 4);
        ReleaseAtExit(ReleaseKeptPool);
        ReleaseAtExit(ReleaseLast);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "pool last\n$");
}

namespace {

FixedPool gExitPool = nullptr;
void* gExitBlock = nullptr;

void ReleaseExitBlock() {
  std::fprintf(stderr, "%.4s ", static_cast<char*>(gExitBlock));
  FixedPoolFree(gExitPool, gExitBlock);
}

void ReleaseExitPool() {
  std::fprintf(stderr, "pool %d\n", int(FixedPoolLiveCount(gExitPool)));
  DisposeFixedPool(gExitPool);
}

}  // namespace

// State registered before the pool it takes blocks from (a table loaded
// before the first pool exists) still gives its blocks back into a pool
// that is there: the pool's release runs after every other.
TEST(Memory, APoolIsReleasedAfterTheStateThatHoldsItsBlocks) {
  ASSERT_EQ(FileWorkerCount(), 0) << kWorkersLeftRunning;
  EXPECT_EXIT(
      {
        ReleaseAtExit(ReleaseExitBlock);
        gExitPool = NewFixedPool(nullptr, 8, 0);
        ReleasePoolAtExit(ReleaseExitPool);
        gExitBlock = FixedPoolAlloc(gExitPool);
        std::memcpy(gExitBlock, "kept", 4);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "kept pool 0\n$");
}

// A system out of room gives back the cushion once, which lets the
// allocation through and leaves memory low; with the cushion spent the next
// shortage fails, and the cushion comes back only when there is room for it.
TEST(MemoryCushion, ASystemOutOfRoomSpendsTheCushionOnceUntilItIsRestored) {
  ASSERT_TRUE(InstallMemoryCushion(kMemoryCushionSize));
  ASSERT_TRUE(RestoreMemoryCushion());
  Handle grown = NewHandle(8);
  std::vector<Handle> handles;
  std::vector<Ptr> ptrs;
  Size growTo = 4096;
  struct Case {
    const char* what;
    std::function<bool()> allocate;
  };
  const Case cases[] = {
      {"a handle", [&] { return handles.emplace_back(NewHandle(100)) != 0; }},
      {"a plain block", [&] { return ptrs.emplace_back(NewPtr(100)) != nullptr; }},
      {"a handle grown", [&] { return SetHandleSize(grown, growTo *= 4) == noErr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform_testing_hooks::SetSystemMemoryShort(true);
    EXPECT_TRUE(c.allocate());
    EXPECT_TRUE(CheckLowMemory());
    EXPECT_FALSE(HoldsMemoryCushion());
    platform_testing_hooks::SetSystemMemoryShort(true);
    EXPECT_FALSE(c.allocate());
    EXPECT_EQ(MemError(), kErrNoMemory);
    EXPECT_FALSE(RestoreMemoryCushion());
    EXPECT_TRUE(CheckLowMemory());
    platform_testing_hooks::SetSystemMemoryShort(false);
    EXPECT_TRUE(RestoreMemoryCushion());
    EXPECT_FALSE(CheckLowMemory());
    EXPECT_TRUE(HoldsMemoryCushion());
  }
  // A test's failing allocation fails as it says and leaves the cushion alone.
  {
    testing_platform::FailingAllocation failing(0);
    EXPECT_EQ(NewHandle(100), 0u);
  }
  EXPECT_TRUE(HoldsMemoryCushion());
  EXPECT_FALSE(CheckLowMemory());
  for (Handle h : handles) DisposeHandle(h);
  for (Ptr p : ptrs) DisposePtr(p);
  DisposeHandle(grown);
}

namespace {

// A byte of handle i's contents, distinct from its neighbours'.
char PagedHandleByte(size_t i, Size at) { return char((i * 7 + size_t(at)) % 251); }

bool PagedHandleHolds(Handle h, size_t i, Size size) {
  const char* data = HandleData(h);
  if (!data || GetHandleSize(h) != size) return false;
  for (Size at = 0; at < size; ++at)
    if (data[at] != PagedHandleByte(i, at)) return false;
  return true;
}

}  // namespace

// A design holds a hundred thousand handles: their master entries come a page
// at a time. Handles on every page keep their blocks through growing,
// shrinking, locking and the disposal of their neighbours; an entry given
// back serves a new handle under a new value, so the old one stays refused;
// and the zone's end disposes every one of them.
TEST(Memory, HandlesOnManyMasterPagesKeepTheirBlocksUntilDisposed) {
  struct Case {
    const char* what;
    size_t count;
    size_t growEvery;     // every n-th handle grows to three times its size
    size_t disposeEvery;  // every n-th handle is disposed
  };
  const Case cases[] = {
      {"one", 1, 1, 2},
      {"a page less one", 1023, 3, 4},
      {"a page", 1024, 2, 3},
      {"a page and one", 1025, 5, 2},
      {"several pages", 5000, 7, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Zone zone = NewZonePool(8192);
    std::vector<Handle> handles(c.count);
    std::vector<Size> sizes(c.count);
    for (size_t i = 0; i < c.count; ++i) {
      sizes[i] = Size(i % 40 + 1);
      handles[i] = NewHandleInZone(zone, sizes[i], false);
      ASSERT_NE(handles[i], 0u);
      for (Size at = 0; at < sizes[i]; ++at) HandleData(handles[i])[at] = PagedHandleByte(i, at);
      if (i % 5 == 4) HLock(handles[i]);
    }
    for (size_t i = 0; i < c.count; i += c.growEvery) {
      const Size old = sizes[i];
      if (HIsLocked(handles[i])) {
        // A locked block may shrink in place.
        sizes[i] = (old + 1) / 2;
      } else {
        sizes[i] = old * 3;
      }
      ASSERT_EQ(SetHandleSize(handles[i], sizes[i]), noErr);
      for (Size at = old; at < sizes[i]; ++at) HandleData(handles[i])[at] = PagedHandleByte(i, at);
    }
    std::vector<Handle> disposed;
    for (size_t i = 0; i < c.count; i += c.disposeEvery) {
      DisposeHandle(handles[i]);
      disposed.push_back(handles[i]);
      handles[i] = 0;
    }
    EXPECT_EQ(MemPoolBlockCount(zone), int32_t(c.count - disposed.size()));
    std::vector<Handle> fresh;
    for (size_t k = 0; k < disposed.size(); ++k) {
      fresh.push_back(NewHandleInZone(zone, 8, true));
      ASSERT_NE(fresh.back(), 0u);
    }
    for (Handle old : disposed) {
      EXPECT_FALSE(IsValidHandle(old));
      EXPECT_EQ(HandleData(old), nullptr);
      EXPECT_EQ(std::count(fresh.begin(), fresh.end(), old), 0);
    }
    for (size_t i = 0; i < c.count; ++i) {
      if (!handles[i]) continue;
      EXPECT_TRUE(PagedHandleHolds(handles[i], i, sizes[i])) << "handle " << i;
      EXPECT_EQ(HandleZone(handles[i]), zone);
      EXPECT_EQ(HIsLocked(handles[i]), i % 5 == 4);
    }
    for (Handle h : fresh) EXPECT_EQ(GetHandleSize(h), 8);
    MemPoolFree(zone);
    for (Handle h : handles) EXPECT_FALSE(IsValidHandle(h));
    for (Handle h : fresh) EXPECT_FALSE(IsValidHandle(h));
  }
}

// Running out of memory part-way through many handles (a design too large to
// read) fails the one allocation and leaves every handle made before it, on
// whatever page, as it was; once memory is back, handles are made again.
TEST(Memory, AFailedHandleAmongManyLeavesTheOthersWhole) {
  for (int32_t failAt : {1, 1023, 1024, 2500}) {
    SCOPED_TRACE(failAt);
    Zone zone = NewZonePool(8192);
    std::vector<Handle> made;
    {
      testing_platform::FailingAllocation fail(failAt, true);
      for (;;) {
        Handle h = NewHandleInZone(zone, 12, false);
        if (!h) break;
        for (Size at = 0; at < 12; ++at) HandleData(h)[at] = PagedHandleByte(made.size(), at);
        made.push_back(h);
      }
      EXPECT_EQ(MemError(), kErrNoMemory);
      EXPECT_EQ(NewHandleInZone(zone, 12, false), 0u) << "the failure lasts";
    }
    EXPECT_EQ(made.size(), size_t(failAt));
    for (size_t i = 0; i < made.size(); ++i) EXPECT_TRUE(PagedHandleHolds(made[i], i, 12)) << "handle " << i;
    EXPECT_EQ(MemPoolBlockCount(zone), failAt);
    Handle after = NewHandleInZone(zone, 12, false);
    EXPECT_NE(after, 0u);
    EXPECT_EQ(MemPoolBlockCount(zone), failAt + 1);
    MemPoolFree(zone);
  }
}

// The room readied for a design being read changes nothing of what handles
// do: blocks larger and smaller than the room come and go, grow, shrink and
// stay put while locked, and readying again (the design's reader after the
// file's open) is harmless.
TEST(Memory, HandlesInTheRoomReadiedForADesignBehaveAsAnyOther) {
  PrepareForBlocks(int64_t(6) << 20);
  PrepareForBlocks(int64_t(6) << 20);
  PrepareForBlocks(int64_t(2) << 20);
  Zone zone = NewZonePool(8192);
  const Size sizes[] = {1, 100, 4096, 1 << 20, 5 << 20, 9 << 20};
  std::vector<Handle> handles;
  for (size_t i = 0; i < std::size(sizes); ++i) {
    Handle h = NewHandleInZone(zone, sizes[i], true);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(HandleData(h)[sizes[i] - 1], 0) << "cleared to the end";
    std::memset(HandleData(h), int(i + 1), size_t(sizes[i]));
    handles.push_back(h);
  }
  HLock(handles[3]);
  const char* locked = HandleData(handles[3]);
  EXPECT_EQ(SetHandleSize(handles[3], 1 << 19), noErr);
  EXPECT_EQ(HandleData(handles[3]), locked);
  EXPECT_EQ(SetHandleSize(handles[3], 12 << 20), kErrNoMemory);
  HUnlock(handles[3]);
  EXPECT_EQ(SetHandleSize(handles[4], 7 << 20), noErr);
  EXPECT_EQ(HandleData(handles[4])[(5 << 20) - 1], 5) << "contents kept through the move";
  DisposeHandle(handles[5]);
  EXPECT_FALSE(IsValidHandle(handles[5]));
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(HandleData(handles[i])[0], char(i + 1));
  EXPECT_EQ(MemPoolBlockCount(zone), 5);
  MemPoolFree(zone);
}
