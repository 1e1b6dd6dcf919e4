#include "platform/core/Memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/KeptPastReleases.h"
#include "platform/core/MemoryCushion.h"
#include "platform/core/Testing.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUORL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORL_ASAN 1
#endif
#endif
#ifdef QUORL_ASAN
#include <sanitizer/asan_interface.h>
#define POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define POISON(p, n) ((void)(p), (void)(n))
#define UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// The header in front of every block NewPtr gives out. Outside the anonymous
// namespace because ZoneRec, declared in the header, keeps a list of them.
struct PtrHeader {
  ZoneRec* zone;
  PtrHeader* prev;
  PtrHeader* next;
  int32_t size;
  uint32_t magic;
};
static_assert(sizeof(PtrHeader) % 16 == 0);

namespace {

constexpr uint32_t kIndexBits = 24;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr uint32_t kPtrMagic = 0x51505452;  // "QPTR"

struct MasterEntry {
  char* data = nullptr;
  int32_t size = 0;
  // Bytes allocated; those past size are poisoned in the sanitizer build, so
  // a read past the block's end is still caught.
  int32_t capacity = 0;
  uint16_t lock = 0;
  uint8_t generation = 1;
  bool live = false;
  ZoneRec* zone = nullptr;
  uint32_t prev = 0;  // neighbours in the zone's list of handles (indices)
  uint32_t next = 0;  // of an entry given back: the one given back before it
};

// The master entries live in pages that never move: a design of a hundred
// thousand handles adds pages as it is read instead of copying one growing
// table again and again (each copy into memory the system has to map first).
// The page pointers, the count and the free chain need no construction, so
// the hot lookups test nothing but the index.
constexpr uint32_t kMasterPageBits = 10;
constexpr uint32_t kMasterPageEntries = 1u << kMasterPageBits;
constexpr uint32_t kMasterPageMask = kMasterPageEntries - 1;
constexpr uint32_t kMasterPages = (kIndexMask + 1) >> kMasterPageBits;

constinit MasterEntry* gMasterPages[kMasterPages] = {};
// Entries made so far (every page up to them exists); index 0 is never used.
constinit uint32_t gMasterCount = 0;
// The last entry given back, the one before it in its next field; 0: none.
constinit uint32_t gFreeMaster = 0;

MasterEntry& Master(uint32_t index) { return gMasterPages[index >> kMasterPageBits][index & kMasterPageMask]; }

// The program-wide releases and the master pages' end, made with the first
// page and gone at exit: the releases run first, while every handle still
// works; then the pages go, and a block nobody gave back is one that the
// leak check reports.
struct MasterTable {
  std::vector<void (*)()> releases;
  // The program-wide tables the releases may reach (KeptPastReleases).
  std::vector<std::pair<void*, void (*)(void*)>> kept;
  ~MasterTable() {
    while (!releases.empty()) {
      void (*release)() = releases.back();
      releases.pop_back();
      release();
    }
    while (!kept.empty()) {
      const auto [object, destroy] = kept.back();
      kept.pop_back();
      destroy(object);
    }
    const uint32_t pages = (gMasterCount + kMasterPageMask) >> kMasterPageBits;
    gMasterCount = 0;
    gFreeMaster = 0;
    for (uint32_t p = 0; p < pages; ++p) {
      std::free(gMasterPages[p]);
      gMasterPages[p] = nullptr;
    }
  }
};

MasterTable& Table() {
  static MasterTable table;
  return table;
}

OSErr gMemError = noErr;

int32_t gFailAfter = -1;
bool gFailSticky = false;

// The memory cushion and whether the system is out of room (the tests' way
// of making it so; a real shortage shows as a null from the allocator).
void* gCushion = nullptr;
bool gLowMemory = false;
bool gSystemShort = false;

void* SystemAlloc(size_t size) { return gSystemShort ? nullptr : std::malloc(size); }
void* SystemRealloc(void* p, size_t size) { return gSystemShort ? nullptr : std::realloc(p, size); }

// When the system has no room left, the cushion makes some: it is given
// back once and the caller tries again.
bool SpendCushion() {
  if (!gCushion) return false;
  std::free(gCushion);
  gCushion = nullptr;
  gLowMemory = true;
  gSystemShort = false;  // the cushion's room is free again
  return true;
}

void* AllocOrSpend(size_t size) {
  void* p = SystemAlloc(size);
  if (!p && SpendCushion()) p = SystemAlloc(size);
  return p;
}

void* ReallocOrSpend(void* old, size_t size) {
  void* p = SystemRealloc(old, size);
  if (!p && SpendCushion()) p = SystemRealloc(old, size);
  return p;
}

}  // namespace

struct ZoneRec {
  uint32_t flags = 0;
  int32_t pageSize = 4096;
  uint32_t firstHandle = 0;
  PtrHeader* firstPtr = nullptr;
  int32_t blocks = 0;
};

Zone gApplicationZone = nullptr;

namespace platform_testing_hooks {
void SetFailingAllocation(int32_t after, bool sticky) {
  gFailAfter = after;
  gFailSticky = sticky;
}
void SetSystemMemoryShort(bool shortOfMemory) { gSystemShort = shortOfMemory; }
bool AllocationShouldFail() {
  if (gFailAfter < 0) return false;
  if (gFailAfter > 0) {
    --gFailAfter;
    return false;
  }
  if (!gFailSticky) gFailAfter = -1;
  return true;
}
}  // namespace platform_testing_hooks

namespace {

bool AllocationRefused(Size size) {
  if (size < 0 || size > kMaxBlockSize || platform_testing_hooks::AllocationShouldFail()) {
    gMemError = kErrNoMemory;
    return true;
  }
  return false;
}

Zone ZoneOrApplication(Zone zone) {
  if (zone) return zone;
  if (!gApplicationZone) InitMemoryManager(0, 256);
  return gApplicationZone;
}

MasterEntry* EntryOf(Handle h) {
  uint32_t index = h & kIndexMask;
  if (h == 0 || index >= gMasterCount) return nullptr;
  MasterEntry& e = Master(index);
  if (!e.live || e.generation != uint8_t(h >> kIndexBits)) return nullptr;
  return &e;
}

void LinkHandle(ZoneRec* zone, uint32_t index) {
  Master(index).prev = 0;
  Master(index).next = zone->firstHandle;
  if (zone->firstHandle) Master(zone->firstHandle).prev = index;
  zone->firstHandle = index;
  zone->blocks++;
}

void UnlinkHandle(ZoneRec* zone, uint32_t index) {
  MasterEntry& e = Master(index);
  if (e.prev)
    Master(e.prev).next = e.next;
  else
    zone->firstHandle = e.next;
  if (e.next) Master(e.next).prev = e.prev;
  zone->blocks--;
}

// A master entry for a new handle: the last one given back, else the next
// one made (with a new page when the last is full); 0 when none can be had.
uint32_t TakeMaster() {
  if (gFreeMaster) {
    const uint32_t index = gFreeMaster;
    gFreeMaster = Master(index).next;
    return index;
  }
  if (gMasterCount > kIndexMask) return 0;
  if ((gMasterCount & kMasterPageMask) == 0) {
    Table();  // made before the first page, so that it ends after every page's use
    void* room = AllocOrSpend(sizeof(MasterEntry) * kMasterPageEntries);
    if (!room) return 0;
    auto* page = static_cast<MasterEntry*>(room);
    std::uninitialized_value_construct_n(page, kMasterPageEntries);
    gMasterPages[gMasterCount >> kMasterPageBits] = page;
    if (gMasterCount == 0) gMasterCount = 1;  // index 0 is never used
  }
  return gMasterCount++;
}

PtrHeader* HeaderOf(Ptr p) {
  if (!p) return nullptr;
  PtrHeader* hdr = reinterpret_cast<PtrHeader*>(p) - 1;
  if (hdr->magic != kPtrMagic) return nullptr;
  return hdr;
}

}  // namespace

void PrepareForBlocks(int64_t bytes) {
#if defined(__GLIBC__) && !defined(QUORL_ASAN)
  constexpr int64_t kSmallest = int64_t(1) << 20;  // less is not worth a step
  // The most the heap may be asked to serve itself rather than map apart.
  constexpr int64_t kLargest = (int64_t(32) << 20) - 4096;
  constexpr uintptr_t kLargePage = uintptr_t(2) << 20;
  if (bytes < kSmallest) return;
  // Whole large pages, within the largest.
  bytes = std::min((bytes + int64_t(kLargePage) - 1) & ~int64_t(kLargePage - 1), kLargest & ~int64_t(kLargePage - 1));
  // Blocks up to this size come from the heap, and the heap keeps twice this
  // much free room at its top instead of giving it back at once: the room set
  // aside below stays for the blocks that follow, and what a design gave back
  // stays for the next one. A smaller request later does not take that from a
  // larger one.
  static int64_t prepared = 0;
  // The heap's end after the last room was readied: while it is there, so is
  // the room (a design being read readies again what its file's open did).
  static char* readiedEnd = nullptr;
  if (bytes > prepared) {
    prepared = bytes;
    ::mallopt(M_MMAP_THRESHOLD, int(bytes + 4096));
    ::mallopt(M_TRIM_THRESHOLD, int(2 * bytes + (1 << 20)));
  } else if (readiedEnd && static_cast<char*>(::sbrk(0)) == readiedEnd) {
    return;
  }
  char* before = static_cast<char*>(::sbrk(0));
  void* room = std::malloc(size_t(bytes));  // its pages are not touched
  // The blocks that follow are made from where the room begins, upwards. A
  // large page covers only an aligned stretch of 2 MB, and the room's first
  // and last stretches (700 small pages on a board of 100,000 elements)
  // would each still be made a page at a time: the room is begun again at
  // the next large page's start, the memory before it held by a block that
  // is never touched (kept for the run), and only whole large pages are made.
  const uintptr_t at = reinterpret_cast<uintptr_t>(room);
  const uintptr_t aligned = (at + kLargePage - 1) & ~(kLargePage - 1);
  // At most a few: each open of a larger design readies more room once.
  static constinit void* skipped[8] = {};
  static constinit int skippedCount = 0;
  if (room && aligned > at && skippedCount < 8) {
    std::free(room);
    void* skip = std::malloc(aligned - at - 2 * sizeof(size_t));
    room = std::malloc(size_t(bytes));
    if (skip && room == reinterpret_cast<void*>(aligned)) {
      if (skippedCount == 0)
        ReleaseAtExit([] {
          while (skippedCount > 0) std::free(skipped[--skippedCount]);
        });
      skipped[skippedCount++] = skip;
    } else {
      std::free(skip);  // the heap grew some other way: as it comes
    }
  }
  char* after = static_cast<char*>(::sbrk(0));
  if (room && before != reinterpret_cast<char*>(-1) && after > before) {
    const uintptr_t start = (reinterpret_cast<uintptr_t>(room) + kLargePage - 1) & ~(kLargePage - 1);
    // Inside the room alone: the heap's own records lie beyond it.
    const uintptr_t end =
        std::min(reinterpret_cast<uintptr_t>(after), reinterpret_cast<uintptr_t>(room) + uintptr_t(bytes)) &
        ~(kLargePage - 1);
    // The pages are made in one request rather than a fault at a time as the
    // blocks first touch them: a fault costs far more than the page's
    // clearing, most of all on a virtual machine. Where the system lacks the
    // request, the faults come as before.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
    if (start < end) {
      // A stretch with a small page in it gets no large page: the heap wrote
      // its top's header inside the room where the first try of it ended.
      // The room is ours, and nothing in it is kept.
      ::madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
      ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
      ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
    }
  }
  readiedEnd = after;
  std::free(room);
#else
  (void)bytes;
#endif
}

void InitMemoryManager(int32_t, int32_t) {
  if (gApplicationZone) return;
  gApplicationZone = new ZoneRec;
  gApplicationZone->flags = 0x8000;
}

Zone MemPoolInit(uint32_t flags) {
  if (platform_testing_hooks::AllocationShouldFail()) {
    gMemError = kErrNoMemory;
    return nullptr;
  }
  Zone zone = new ZoneRec;
  zone->flags = flags;
  gMemError = noErr;
  return zone;
}

void MemPoolSetPageSize(Zone zone, int32_t pageSize) {
  if (zone && pageSize > 0) zone->pageSize = pageSize;
}

Zone NewZonePool(int32_t pageSize) {
  Zone zone = MemPoolInit(0x8000);
  MemPoolSetPageSize(zone, pageSize);
  return zone;
}

void MemPoolFree(Zone zone) {
  if (!zone) return;
  while (zone->firstHandle) {
    uint32_t index = zone->firstHandle;
    DisposeHandle(index | (uint32_t(Master(index).generation) << kIndexBits));
  }
  while (zone->firstPtr) DisposePtr(reinterpret_cast<Ptr>(zone->firstPtr + 1));
  if (zone == gApplicationZone) gApplicationZone = nullptr;
  delete zone;
}

int32_t MemPoolBlockCount(Zone zone) { return zone ? zone->blocks : 0; }

void ReleaseAtExit(void (*release)()) {
  auto& releases = Table().releases;
  if (release && std::find(releases.begin(), releases.end(), release) == releases.end()) releases.push_back(release);
}

void DestroyAfterReleases(void* object, void (*destroy)(void*)) {
  if (object && destroy) Table().kept.emplace_back(object, destroy);
}

void ReleasePoolAtExit(void (*release)()) {
  auto& releases = Table().releases;
  if (release && std::find(releases.begin(), releases.end(), release) == releases.end())
    releases.insert(releases.begin(), release);  // the releases run from the back
}

OSErr MemError() { return gMemError; }

bool InstallMemoryCushion(Size size) {
  if (gCushion) return true;
  if (size < 1) return false;
  gCushion = SystemAlloc(size_t(size));
  if (!gCushion) return false;
  static bool registered = false;
  if (!registered) {
    registered = true;
    ReleaseAtExit([] {
      std::free(gCushion);
      gCushion = nullptr;
    });
  }
  return true;
}

bool RestoreMemoryCushion() {
  if (!gCushion && !InstallMemoryCushion(kMemoryCushionSize)) return false;
  gLowMemory = false;
  return true;
}

bool CheckLowMemory() { return gLowMemory; }

bool HoldsMemoryCushion() { return gCushion != nullptr; }

// ---- Relocatable blocks ---------------------------------------------------

Handle NewHandleInZone(Zone zone, Size size, bool clear) {
  if (AllocationRefused(size)) return 0;
  zone = ZoneOrApplication(zone);
  char* data = static_cast<char*>(AllocOrSpend(size_t(size > 0 ? size : 1)));
  if (!data) {
    gMemError = kErrNoMemory;
    return 0;
  }
  if (clear) std::memset(data, 0, size_t(size));
  uint32_t index = TakeMaster();
  if (!index) {
    std::free(data);
    gMemError = kErrNoMemory;
    return 0;
  }
  MasterEntry& e = Master(index);
  e.data = data;
  e.size = size;
  e.capacity = size;
  e.lock = 0;
  e.live = true;
  e.zone = zone;
  LinkHandle(zone, index);
  gMemError = noErr;
  return index | (uint32_t(e.generation) << kIndexBits);
}

Handle NewHandle(Size size) { return NewHandleInZone(nullptr, size, false); }
Handle NewHandleClear(Size size) { return NewHandleInZone(nullptr, size, true); }

void DisposeHandle(Handle h) {
  MasterEntry* e = EntryOf(h);
  if (!e) return;
  uint32_t index = h & kIndexMask;
  UnlinkHandle(e->zone, index);
  UNPOISON(e->data, e->capacity);
  std::free(e->data);
  e->data = nullptr;
  e->size = 0;
  e->capacity = 0;
  e->live = false;
  e->zone = nullptr;
  e->generation = uint8_t(e->generation + 1 ? e->generation + 1 : 1);
  e->next = gFreeMaster;
  gFreeMaster = index;
}

bool IsValidHandle(Handle h) { return EntryOf(h) != nullptr; }

Size GetHandleSize(Handle h) {
  MasterEntry* e = EntryOf(h);
  return e ? e->size : 0;
}

// A block that grows is given room for half as much again, so that appending
// to it element by element (lists, element arrays, streams) moves its bytes a
// bounded number of times instead of once per append.
OSErr SetHandleSize(Handle h, Size size) {
  MasterEntry* e = EntryOf(h);
  if (!e) return gMemError = kErrInvalidHandle;
  if (size < 0 || size > kMaxBlockSize) return gMemError = kErrNoMemory;
  if (size == e->size) return gMemError = noErr;
  if (size < e->size) {
    if (!e->lock && size < e->capacity / 2) {
      // Give back most of a block that shrank a lot.
      UNPOISON(e->data, e->capacity);
      char* data = static_cast<char*>(std::realloc(e->data, size_t(size > 0 ? size : 1)));
      if (data) {
        e->data = data;
        e->capacity = size;
      }
    }
    e->size = size;
    POISON(e->data + size, e->capacity - size);
    return gMemError = noErr;
  }
  if (platform_testing_hooks::AllocationShouldFail()) return gMemError = kErrNoMemory;
  if (size > e->capacity) {
    if (e->lock) return gMemError = kErrNoMemory;
    Size room = e->capacity + e->capacity / 2;
    Size capacity = size > room || room > kMaxBlockSize ? size : room;
    UNPOISON(e->data, e->capacity);
    char* data = static_cast<char*>(ReallocOrSpend(e->data, size_t(capacity)));
    if (!data) {
      POISON(e->data + e->size, e->capacity - e->size);
      return gMemError = kErrNoMemory;
    }
    e->data = data;
    e->capacity = capacity;
  }
  UNPOISON(e->data + e->size, size - e->size);
  e->size = size;
  POISON(e->data + size, e->capacity - size);
  return gMemError = noErr;
}

void HLock(Handle h) {
  if (MasterEntry* e = EntryOf(h)) e->lock = 1;
}
void HUnlock(Handle h) {
  if (MasterEntry* e = EntryOf(h)) e->lock = 0;
}
bool HIsLocked(Handle h) {
  MasterEntry* e = EntryOf(h);
  return e && e->lock;
}

Zone HandleZone(Handle h) {
  MasterEntry* e = EntryOf(h);
  return e ? e->zone : nullptr;
}

char* HandleData(Handle h) {
  MasterEntry* e = EntryOf(h);
  return e ? e->data : nullptr;
}

OSErr PtrAndHand(const void* p, Handle h, Size size) {
  MasterEntry* e = EntryOf(h);
  if (!e || size < 0) return gMemError = kErrInvalidParameter;
  Size old = e->size;
  if (size > kMaxBlockSize - old) return gMemError = kErrNoMemory;
  OSErr err = SetHandleSize(h, old + size);
  if (err) return err;
  if (size) std::memmove(HandleData(h) + old, p, size_t(size));
  return noErr;
}

Handle HandToHand(Handle h) {
  MasterEntry* e = EntryOf(h);
  if (!e) {
    gMemError = kErrInvalidHandle;
    return 0;
  }
  Size size = e->size;
  Handle copy = NewHandleInZone(e->zone, size, false);
  if (copy && size) std::memcpy(HandleData(copy), HandleData(h), size_t(size));
  return copy;
}

int32_t Munger(Handle h, int32_t offset, const void* ptr1, int32_t len1, const void* ptr2, int32_t len2) {
  MasterEntry* e = EntryOf(h);
  if (!e || offset < 0 || offset > e->size || len1 < 0) return -1;
  int32_t found = offset;
  if (ptr1) {
    found = -1;
    const char* data = e->data;
    if (len1 == 0) {
      found = offset;
    } else {
      for (int32_t i = offset; i + len1 <= e->size; ++i) {
        if (std::memcmp(data + i, ptr1, size_t(len1)) == 0) {
          found = i;
          break;
        }
      }
    }
    if (found < 0) return -1;
  } else if (len1 > e->size - offset) {
    len1 = e->size - offset;
  }
  if (!ptr2) return found;
  if (len2 < 0) return -1;
  Size oldSize = e->size;
  Size newSize = oldSize - len1 + len2;
  int32_t tail = oldSize - found - len1;
  if (len2 > len1) {
    if (SetHandleSize(h, newSize)) return -1;
    char* data = HandleData(h);
    std::memmove(data + found + len2, data + found + len1, size_t(tail));
  } else if (len2 < len1) {
    char* data = HandleData(h);
    std::memmove(data + found + len2, data + found + len1, size_t(tail));
    SetHandleSize(h, newSize);
  }
  if (len2) std::memcpy(HandleData(h) + found, ptr2, size_t(len2));
  return found + len2;
}

// ---- Plain blocks -----------------------------------------------------------

Ptr NewPtrInZone(Zone zone, Size size, bool clear) {
  if (AllocationRefused(size)) return nullptr;
  zone = ZoneOrApplication(zone);
  auto* hdr = static_cast<PtrHeader*>(AllocOrSpend(sizeof(PtrHeader) + size_t(size)));
  if (!hdr) {
    gMemError = kErrNoMemory;
    return nullptr;
  }
  hdr->zone = zone;
  hdr->prev = nullptr;
  hdr->next = zone->firstPtr;
  if (zone->firstPtr) zone->firstPtr->prev = hdr;
  zone->firstPtr = hdr;
  zone->blocks++;
  hdr->size = size;
  hdr->magic = kPtrMagic;
  Ptr p = reinterpret_cast<Ptr>(hdr + 1);
  if (clear) std::memset(p, 0, size_t(size));
  gMemError = noErr;
  return p;
}

Ptr NewPtr(Size size) { return NewPtrInZone(nullptr, size, false); }
Ptr NewPtrClear(Size size) { return NewPtrInZone(nullptr, size, true); }

void DisposePtr(Ptr p) {
  PtrHeader* hdr = HeaderOf(p);
  if (!hdr) return;
  ZoneRec* zone = hdr->zone;
  if (hdr->prev)
    hdr->prev->next = hdr->next;
  else
    zone->firstPtr = hdr->next;
  if (hdr->next) hdr->next->prev = hdr->prev;
  zone->blocks--;
  hdr->magic = 0;
  std::free(hdr);
}

Size GetPtrSize(Ptr p) {
  PtrHeader* hdr = HeaderOf(p);
  return hdr ? hdr->size : 0;
}

// ---- Fixed-size block pools -------------------------------------------------

// The blocks are cut from pages of the zone, one after another, each page
// larger than the last up to a limit: a sheet of a hundred thousand records
// asks the system for a few hundred pages rather than for each record, and
// its records lie side by side. In the sanitizer build every block is a block
// of its own, so that a write past one is still caught.
namespace {

#ifndef QUORL_ASAN
constexpr int32_t kPoolAlignment = 16;
constexpr int32_t kLargestPoolPage = 1 << 20;
#endif

}  // namespace

struct FixedPoolRec {
  Zone zone;
  int32_t blockSize;
  int32_t pageSize;
  int32_t live;
  std::vector<void*> freeBlocks;
#ifndef QUORL_ASAN
  // Blocks freed since the free list was last put in order of address.
  size_t freedSinceOrdered = 0;
  int32_t stride = 0;    // a block and the room to the next one
  char* next = nullptr;  // the newest page's room not yet cut
  char* end = nullptr;
  std::vector<Ptr> pages;
#else
  std::vector<Ptr> cut;  // every block of its own the pool made, in use or free
#endif
};

FixedPool NewFixedPool(Zone zone, int32_t blockSize, int32_t pageSize) {
  if (blockSize < 1 || platform_testing_hooks::AllocationShouldFail()) {
    gMemError = kErrNoMemory;
    return nullptr;
  }
  auto* pool = new FixedPoolRec{ZoneOrApplication(zone), blockSize, pageSize > 0 ? pageSize : 4096, 0, {}};
#ifndef QUORL_ASAN
  pool->stride = (blockSize + kPoolAlignment - 1) & ~(kPoolAlignment - 1);
#endif
  return pool;
}

void DisposeFixedPool(FixedPool pool) {
  if (!pool) return;
#ifdef QUORL_ASAN
  // As with pages, the blocks still in use go too: a read of one after the
  // pool is a use after free the sanitizer reports.
  for (void* b : pool->freeBlocks) {
    UNPOISON(b, pool->blockSize);
    pool->zone->blocks++;  // counted again for DisposePtr to take off
  }
  for (Ptr b : pool->cut) DisposePtr(b);
#else
  // The pages go with every block cut from them; a block still in use stops
  // being counted with them.
  pool->zone->blocks -= pool->live;
  for (Ptr page : pool->pages) {
    pool->zone->blocks++;  // a page is no block in use: counted again for DisposePtr to take off
    DisposePtr(page);
  }
#endif
  delete pool;
}

#ifndef QUORL_ASAN
namespace {

// A new page for the pool, of its page size doubled for every eight pages it
// has, up to a megabyte (and at least one block). The page itself is not
// counted as a block in use, nor is it one of the allocations a test may make
// fail: the blocks cut from it are.
bool AddPoolPage(FixedPoolRec* pool) {
  const int32_t grown = pool->pageSize << std::min<size_t>(pool->pages.size() / 8, 8);
  const int32_t size = std::max(pool->stride, std::min(grown, std::max(kLargestPoolPage, pool->pageSize)));
  auto* hdr = static_cast<PtrHeader*>(AllocOrSpend(sizeof(PtrHeader) + size_t(size)));
  if (!hdr) return false;
  hdr->zone = pool->zone;
  hdr->prev = nullptr;
  hdr->next = pool->zone->firstPtr;
  if (pool->zone->firstPtr) pool->zone->firstPtr->prev = hdr;
  pool->zone->firstPtr = hdr;
  hdr->size = size;
  hdr->magic = kPtrMagic;
  // Its blocks are cleared as they are cut, each just before its first use
  // (a page cleared at once would pass through the cache twice).
  Ptr page = reinterpret_cast<Ptr>(hdr + 1);
  pool->pages.push_back(page);
  pool->next = page;
  pool->end = page + size;
  return true;
}

}  // namespace
#endif

void* FixedPoolAlloc(FixedPool pool) {
  if (!pool) return nullptr;
  void* b = nullptr;
  if (!pool->freeBlocks.empty()) {
    if (platform_testing_hooks::AllocationShouldFail()) {
      gMemError = kErrNoMemory;
      return nullptr;
    }
#ifndef QUORL_ASAN
    // Blocks are taken again lowest address first once many came back (a
    // design closed, a large selection deleted): the records made next lie
    // in memory in the order they are made and walked, as in a fresh pool,
    // not in the order the last ones happened to be freed. Each ordering
    // is paid for by as many frees as half the list, so a block costs a
    // bounded share of it.
    if (pool->freedSinceOrdered > pool->freeBlocks.size() / 2) {
      std::sort(pool->freeBlocks.begin(), pool->freeBlocks.end(), std::greater<void*>());
      pool->freedSinceOrdered = 0;
    }
#endif
    b = pool->freeBlocks.back();
    pool->freeBlocks.pop_back();
    pool->zone->blocks++;
    UNPOISON(b, pool->blockSize);
    std::memset(b, 0, size_t(pool->blockSize));
  } else {
#ifdef QUORL_ASAN
    b = NewPtrInZone(pool->zone, pool->blockSize, true);
    if (!b) return nullptr;
    pool->cut.push_back(static_cast<Ptr>(b));
#else
    if (platform_testing_hooks::AllocationShouldFail() ||
        (pool->end - pool->next < pool->stride && !AddPoolPage(pool))) {
      gMemError = kErrNoMemory;
      return nullptr;
    }
    b = pool->next;
    std::memset(b, 0, size_t(pool->blockSize));
    pool->next += pool->stride;
    pool->zone->blocks++;
#endif
  }
  pool->live++;
  gMemError = noErr;
  return b;
}

void FixedPoolFree(FixedPool pool, void* block) {
  if (!pool || !block) return;
  pool->live--;
  pool->freeBlocks.push_back(block);
#ifndef QUORL_ASAN
  pool->freedSinceOrdered++;
#endif
  pool->zone->blocks--;  // waiting in the pool, not in use
  POISON(block, pool->blockSize);
}

int32_t FixedPoolLiveCount(FixedPool pool) { return pool ? pool->live : 0; }
