#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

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
      EXPECT_TRUE(__asan_address_is_poisoned(HandleData(h) + i + 1))
          << "the byte past the end at size " << i + 1;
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

namespace {

Handle gKeptPool = 0;

void ReleaseLast() { std::fprintf(stderr, "last\n"); }

void ReleaseKeptPool() {
  std::fprintf(stderr, "%.4s ", HandleData(gKeptPool));
  DisposeHandle(gKeptPool);
}

}  // namespace

// The program-wide pool is given back at exit, while its handle still works,
// the release registered last first and each release once; the child's own
// leak check (sanitizer build) would fail its exit if the pool stayed.
TEST(Memory, ProgramWideStateIsReleasedAtExitLastRegisteredFirst) {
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
