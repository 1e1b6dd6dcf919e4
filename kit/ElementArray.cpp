/*
 * Keeps fixed-size records in chunks and hands them out by index; the array is a handle whose
 * block holds a header and the chunk list. In a plain array the index is the slot number and stays
 * with the record. With an index table, logical indices map to slots, so keeping order moves table
 * entries and not records. A packed array is one chunk of records in order, without free slots.
 * New records take slots from a free list that is rebuilt from freed slots before the array grows.
 * Handle blocks can move when memory is allocated, so header pointers are fetched again after such
 * calls.
 */
#include "kit/ElementArray.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "kit/FailureFrames.h"

using namespace element_array_detail;

namespace {

// One flag shared by all arrays: it tells of the latest InsertElementData call, whichever array
// that was for, so it must be read before the next insert.
bool gLastInsertAdded = false;

// Slot numbers never reach this, so that index arithmetic cannot overflow.
constexpr int64_t kMaxSlots = 0x3FFFFFFF;
// A free slot keeps the next free slot index in its first 4 bytes and the
// length of its free run in the 2 bytes after them.
constexpr int32_t kRunLengthOffset = 4;
// Set beside kSlotFree once RebuildFreeList has linked the slot. A slot freed since then carries
// kSlotFree alone and waits for the next rebuild.
constexpr uint8_t kSlotLinked = 2;

bool HasTable(const ElementArrayHeader* h) { return (h->flags & kElementsIndexTable) != 0; }
bool IsPacked(const ElementArrayHeader* h) { return (h->flags & kElementsPacked) != 0; }
bool IsSorted(const ElementArrayHeader* h) { return (h->flags & kElementsSorted) != 0; }

// The result points into the table's block, so it must be fetched again after EnsureTableRoom,
// which may resize or create that block.
int32_t* TableOf(const ElementArrayHeader* h) { return reinterpret_cast<int32_t*>(HandleData(h->indexTable)); }

// One past the highest index callers may use: logical for tables and packed
// arrays, slots otherwise.
int32_t IndexEnd(const ElementArrayHeader* h) { return (HasTable(h) || IsPacked(h)) ? h->usedCount : h->indexLimit; }

// The slot an index names, or -1.
int32_t SlotOfIndex(const ElementArrayHeader* h, int32_t index) {
  // indexLimit counts slots, used or free, so it bounds both kinds of index. With a table the
  // tighter bound is usedCount, tested below.
  if (index < 0 || index >= h->indexLimit) return -1;
  if (!HasTable(h)) return index;
  if (index >= h->usedCount) return -1;
  const int32_t* table = TableOf(h);
  if (!table) return -1;
  int32_t slot = table[index];
  return (slot >= 0 && slot < h->indexLimit) ? slot : -1;
}

// The chunk holding a slot, and the slot's position in it.
inline void LocateSlot(const ElementArrayHeader* h, int32_t slot, int32_t* chunk, int32_t* pos) {
  // An elementsPerChunk of 0 means one chunk without a fixed size. Otherwise, with 100 slots per
  // chunk, slot 250 is position 50 of chunk 2. Neither result is checked against the chunks that
  // exist; callers do that.
  int32_t per = h->elementsPerChunk;
  if (per > 0) {
    *chunk = slot / per;
    *pos = slot % per;
  } else {
    *chunk = 0;
    *pos = slot;
  }
}

// The sign tells where the key stands against the record: below zero before it, above zero after
// it. Without a compareProc only the first four bytes count, taken as a signed number.
int32_t Compare(const ElementArrayHeader* h, const void* key, const void* record) {
  if (h->compareProc) return h->compareProc(key, record);
  if (h->elementSize >= 4) return CompareLongs(key, record);
  // Records shorter than a long compare as the value of the bytes they have.
  int32_t a = 0, b = 0;
  // The bytes land in a zeroed long, so on a little-endian machine they compare as unsigned: a
  // 2-byte 0xFFFF counts as 65535, not as -1.
  std::memcpy(&a, key, size_t(h->elementSize));
  std::memcpy(&b, record, size_t(h->elementSize));
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Deleting an entry moves all later ones down by one, so a walk at or past it must advance one
// less. A walk at index 5 whose procedure deletes record 5 gets step 0 and visits index 5 again,
// where the old record 6 now lies. Deleting record 7 leaves that walk alone.
void AdjustWalks(ElementArrayHeader* h, int32_t index) {
  for (ElementWalk* w = h->walks; w; w = w->outer)
    if (w->index >= index) w->step--;
}

// Makes room in the index table for one more logical index.
bool EnsureTableRoom(ElementArray array) {
  ElementArrayHeader* h = Header(array);
  // The block's real size is checked along with the recorded capacity, so a table shorter than its
  // header claims is enlarged before anything is written to it.
  if (h->indexTable && h->indexCapacity > h->usedCount && GetHandleSize(h->indexTable) >= Size(h->indexCapacity) * 4)
    return true;
  // Capacity goes up in steps of 64 entries with at least one spare: 63 used entries give 64, 64
  // used entries give 128.
  int64_t capacity = (int64_t(h->usedCount) / 64 + 1) * 64;
  if (capacity > kMaxSlots) return false;
  Handle table = h->indexTable;
  int32_t old = table ? GetHandleSize(table) / 4 : 0;
  if (!table) {
    table = NewHandleInZone(h->zone, Size(capacity * 4), false);
    if (!table) return false;
  } else if (SetHandleSize(table, Size(capacity * 4))) {
    return false;
  }
  h = Header(array);
  h->indexTable = table;
  int32_t* entries = TableOf(h);
  // Entries beyond the old size hold -1, which SlotOfIndex and ElementPointer reject as naming no
  // slot.
  for (int64_t i = old; i < capacity; ++i) entries[i] = -1;
  h->indexCapacity = int32_t(capacity);
  return true;
}

// The free head can be taken: an existing free slot.
bool FreeHeadUsable(ElementArrayHeader* h) {
  if (h->freeHead < 0) return false;
  char* p = SlotAddress(h, h->freeHead);
  return p && SlotIsFree(h, p);
}

// Forgets a free list that no longer describes the slots (a record written
// over a free slot): the next rebuild covers every slot.
void DistrustFreeList(ElementArrayHeader* h) {
  // With highestFreed at the last slot and no head, RebuildFreeList scans the whole array and
  // trusts only the free marks, not the links.
  h->freeHead = -1;
  h->lowestFreed = 0;
  h->highestFreed = h->indexLimit - 1;
}

// Adds slots to the last chunk, or a new chunk, and lists them as free.
bool GrowArray(ElementArray array) {
  ElementArrayHeader* h = Header(array);
  // With no fixed chunk size the first chunk may grow up to kMaxSlots, so a second chunk is not
  // started before that.
  int64_t per = h->elementsPerChunk > 0 ? h->elementsPerChunk : kMaxSlots;
  int32_t c = h->chunkCount - 1;
  bool added = false;
  // Chunks fill in order, so only the last one can have room.
  if (c < 0 || Chunks(h)[c].slotCount >= per) {
    if (h->chunkCount >= kMaxElementChunks) return false;
    if (int64_t(h->chunkCount) * per >= kMaxSlots) return false;
    if (SetHandleSize(array, HeaderBytes(h->chunkCount + 1))) return false;
    h = Header(array);
    Handle chunk = NewHandleInZone(h->zone, 0, false);
    h = Header(array);
    if (!chunk) {
      // Shrinks the header block back, since chunkCount was not raised and the extra entry was not
      // filled in.
      SetHandleSize(array, HeaderBytes(h->chunkCount));
      return false;
    }
    c = h->chunkCount++;
    Chunks(h)[c] = ElementChunkEntry{0, 0, chunk};
    added = true;
  }
  ElementChunkEntry* entry = &Chunks(h)[c];
  int64_t first = int64_t(c) * (h->elementsPerChunk > 0 ? h->elementsPerChunk : 0);
  int64_t n = entry->slotCount;
  // Grows by about 512 bytes at a time to keep resizing rare: a stride of 12 gives 42 slots, a
  // stride above 512 gives one. The next two lines cut that to what the chunk and kMaxSlots still
  // allow.
  int64_t step = (h->flags & kElementsGrowBySlot) ? 1 : std::max(512, h->stride) / h->stride;
  step = std::min(step, per - n);
  step = std::min(step, kMaxSlots - first - n);
  // When memory is short a smaller step is tried: 42, 21, 10, 5, 2, 1. Only when not even one slot
  // fits does the growth fail.
  while (step > 0) {
    int64_t bytes = (n + step) * h->stride;
    if (bytes <= kMaxBlockSize && SetHandleSize(entry->chunk, Size(bytes)) == noErr) break;
    step /= 2;
  }
  if (step <= 0) {
    // A chunk added by this call would stay without slots, so it is taken out again and the array
    // is left as it was.
    if (added) {
      DisposeHandle(entry->chunk);
      h->chunkCount--;
      SetHandleSize(array, HeaderBytes(h->chunkCount));
    }
    return false;
  }
  char* base = HandleData(entry->chunk);
  std::memset(base + n * h->stride, 0, size_t(step * h->stride));
  // Run lengths count down to the end of the new slots: with 42 of them the first says 42 and the
  // last says 1, each capped at kMaxRunLength. A walk that enters the run anywhere can then jump
  // past it.
  for (int64_t k = 0; k < step; ++k) {
    char* slot = base + (n + k) * h->stride;
    SetNextFreeSlot(slot, -1);
    MarkSlotFree(h, slot, int32_t(std::min<int64_t>(step - k, kMaxRunLength)));
  }
  entry->slotCount = int32_t(n + step);
  if (c == h->chunkCount - 1) h->indexLimit = int32_t(first + n + step);
  // Widening the freed range over the new slots is what makes RebuildFreeList find and link them;
  // the links written above are only placeholders.
  h->lowestFreed = std::min<int32_t>(h->lowestFreed, int32_t(first + n));
  h->highestFreed = std::max<int32_t>(h->highestFreed, int32_t(first + n + step - 1));
  RebuildFreeList(array);
  return true;
}

// Takes a free slot (growing the array when none is left): the new index
// (logical for index tables), the slot in *slotOut; -1 when none can be had.
int32_t TakeSlot(ElementArray array, int32_t* slotOut) {
  ElementArrayHeader* h = Header(array);
  // The table entry is secured before a slot is taken, so that a failure here leaves the free list
  // and the counts unchanged.
  if (HasTable(h)) {
    if (!EnsureTableRoom(array)) return -1;
    h = Header(array);
  }
  // The order matters: a broken list is dropped first, then freed slots are gathered, and only
  // when none exist does the array grow. Memory is therefore reused before more is asked for.
  if (h->freeHead >= 0 && !FreeHeadUsable(h)) DistrustFreeList(h);
  if (h->freeHead < 0) {
    RebuildFreeList(array);
    h = Header(array);
  }
  if (h->freeHead < 0) {
    if (!GrowArray(array)) return -1;
    h = Header(array);
  }
  if (!FreeHeadUsable(h)) return -1;
  int32_t slot = h->freeHead;
  char* p = SlotAddress(h, slot);
  int32_t next = NextFreeSlot(p);
  // -1 is the proper end of the list. Any other value outside the slots means that the link was
  // overwritten, so the rest of the list is given up, while this slot, checked above, is still
  // used.
  if (next >= h->indexLimit || next < -1) {
    DistrustFreeList(h);
    next = -1;
  }
  h->freeHead = next;
  // The record's bytes keep what the free list left there (callers fill the
  // record); the padding after it is cleared so that stored forms do not
  // depend on the history of the slot.
  if (h->elementSize < h->stride) std::memset(p + h->elementSize, 0, size_t(h->stride - h->elementSize));
  int32_t index = slot;
  if (HasTable(h)) {
    // The entry goes to the end of the table. InsertElementData moves it afterwards when the array
    // is sorted.
    index = h->usedCount;
    TableOf(h)[index] = slot;
  }
  h->usedCount++;
  *slotOut = slot;
  return index;
}

// Frees a slot in use of an array that is not packed; false when it was not in use.
bool FreeSlot(ElementArrayHeader* h, int32_t slot) {
  // The slot is only marked and the freed range widened; linking it waits for the next rebuild.
  // Its run length of 1 is cautious: a walk steps over this slot alone, even when its neighbours
  // are free too.
  char* p = SlotAddress(h, slot);
  if (!p || SlotIsFree(h, p)) return false;
  MarkSlotFree(h, p, 1);
  h->lowestFreed = std::min(h->lowestFreed, slot);
  h->highestFreed = std::max(h->highestFreed, slot);
  h->usedCount--;
  return true;
}

// Inserts a record at position place of a packed array.
int32_t InsertPacked(ElementArray array, int32_t place, const void* record) {
  ElementArrayHeader* h = Header(array);
  // ClearElementArray can leave a packed array without its chunk when memory runs out, so the
  // chunk is made here when it is missing.
  if (h->chunkCount == 0) {
    if (SetHandleSize(array, HeaderBytes(1))) return -1;
    h = Header(array);
    Handle chunk = NewHandleInZone(h->zone, 0, false);
    h = Header(array);
    if (!chunk) return -1;
    Chunks(h)[0] = ElementChunkEntry{0, 0, chunk};
    h->chunkCount = 1;
  }
  ElementChunkEntry* entry = &Chunks(h)[0];
  int64_t n = entry->slotCount;
  int64_t bytes = (n + 1) * h->stride;
  if (n + 1 > kMaxSlots || bytes > kMaxBlockSize) return -1;
  if (SetHandleSize(entry->chunk, Size(bytes))) return -1;
  place = int32_t(std::clamp<int64_t>(place, 0, n));
  char* base = HandleData(entry->chunk);
  char* at = base + int64_t(place) * h->stride;
  // The chunk was enlarged first, so the tail has room to move up: with 5 records and place 2,
  // records 2 to 4 become 3 to 5. Clearing the slot before the copy leaves zeros in any padding.
  std::memmove(at + h->stride, at, size_t((n - place) * h->stride));
  std::memset(at, 0, size_t(h->stride));
  std::memcpy(at, record, size_t(h->elementSize));
  entry->slotCount++;
  h->usedCount++;
  h->indexLimit++;
  return place;
}

// Keeps the walk linked into its array and releases the locks it took,
// however the walk ends (a raise passing through included).
class WalkScope {
 public:
  // The newest walk goes to the front of the list, so nested walks over one array are all
  // reachable by AdjustWalks. The walk record must outlive this scope.
  WalkScope(ElementArray array, ElementWalk* walk) : array_(array), walk_(walk) {
    ElementArrayHeader* h = Header(array);
    walk->outer = h->walks;
    h->walks = walk;
  }
  ~WalkScope() { Release(); }
  WalkScope(const WalkScope&) = delete;
  WalkScope& operator=(const WalkScope&) = delete;

  // A table walk can jump to any chunk from one index to the next, so all chunks are locked at the
  // start instead of one after the other.
  void LockAll() {
    ElementArrayHeader* h = Header(array_);
    for (int32_t c = 0; c < h->chunkCount; ++c) LockChunk(h, c);
    lockedAll_ = h->chunkCount;
  }
  // Holds one chunk at a time, which suits a walk in slot order. The old lock is given up only
  // when the walk enters another chunk.
  void LockOnly(int32_t chunk) {
    if (chunk == lockedChunk_) return;
    ElementArrayHeader* h = Header(array_);
    if (lockedChunk_ >= 0) UnlockChunk(h, lockedChunk_);
    LockChunk(h, chunk);
    lockedChunk_ = chunk;
  }
  // May be called early and again by the destructor; only the first call acts. The chunk count is
  // checked again because the procedure may have cleared the array during the walk.
  void Release() {
    if (released_) return;
    released_ = true;
    ElementArrayHeader* h = Header(array_);
    if (!h) return;
    if (lockedChunk_ >= 0) UnlockChunk(h, lockedChunk_);
    for (int32_t c = 0; c < lockedAll_ && c < h->chunkCount; ++c) UnlockChunk(h, c);
    for (ElementWalk** link = &h->walks; *link; link = &(*link)->outer) {
      if (*link == walk_) {
        *link = walk_->outer;
        break;
      }
    }
  }

 private:
  ElementArray array_;
  ElementWalk* walk_;
  int32_t lockedAll_ = 0;
  int32_t lockedChunk_ = -1;
  bool released_ = false;
};

// Visits logical indices in table order. Header and count are read again on every round, because
// the procedure may add, delete or clear records.
void RunTableWalk(ElementArray array, int32_t start, bool keepLocked, ElementWalkProc proc, ElementWalk* walk,
                  WalkScope& scope) {
  if (keepLocked) scope.LockAll();
  int32_t i = std::max(start, 0);
  for (;;) {
    ElementArrayHeader* h = Header(array);
    if (!h || i >= h->usedCount) break;
    void* p = ElementPointer(array, i);
    // An entry that names no existing slot is passed over and does not end the walk.
    if (!p) {
      ++i;
      continue;
    }
    walk->element = p;
    walk->index = i;
    walk->step = 1;
    proc(array, i, walk);
    if (walk->stopped) break;
    i = std::max(i + walk->step, 0);
  }
}

// Visits slots in ascending order and also serves packed arrays. The position is 64-bit so that
// adding a step or a run length cannot overflow.
void RunSlotWalk(ElementArray array, int32_t start, bool keepLocked, ElementWalkProc proc, ElementWalk* walk,
                 WalkScope& scope) {
  int64_t s = std::max(start, 0);
  for (;;) {
    ElementArrayHeader* h = Header(array);
    if (!h || s >= h->indexLimit) break;
    int32_t c, pos;
    LocateSlot(h, int32_t(s), &c, &pos);
    if (c >= h->chunkCount) break;
    ElementChunkEntry* entry = &Chunks(h)[c];
    // Past the slots of this chunk: a single-chunk array is finished, any other goes on at the
    // next chunk's first slot number.
    if (pos >= entry->slotCount) {
      if (h->elementsPerChunk <= 0) break;
      s = int64_t(c + 1) * h->elementsPerChunk;
      continue;
    }
    if (keepLocked) scope.LockOnly(c);
    char* p = HandleData(entry->chunk) + int64_t(pos) * h->stride;
    if (SlotIsFree(h, p)) {
      // The jump is kept between one slot and the end of this chunk, so that the walk moves on and
      // does not skip slots of the next chunk, whatever run length is stored.
      s += std::clamp(FreeRunLength(p), 1, entry->slotCount - pos);
      continue;
    }
    walk->element = p;
    walk->index = int32_t(s);
    walk->step = 1;
    proc(array, int32_t(s), walk);
    if (walk->stopped) break;
    s = std::max<int64_t>(s + walk->step, 0);
  }
}

// Unlocks one chunk when it goes out of scope.
class ChunkLock {
 public:
  ChunkLock(ElementArray array, int32_t chunk) : array_(array), chunk_(chunk) {
    if (ElementArrayHeader* h = Header(array_)) LockChunk(h, chunk_);
  }
  ~ChunkLock() {
    // The header is looked up again, and skipped when gone, because the disposer that ran under
    // the lock may have changed the array.
    if (ElementArrayHeader* h = Header(array_)) UnlockChunk(h, chunk_);
  }
  ChunkLock(const ChunkLock&) = delete;
  ChunkLock& operator=(const ChunkLock&) = delete;

 private:
  ElementArray array_;
  int32_t chunk_;
};

// Holds all chunks of an array for the length of a search. The count is kept from the start, so
// chunks added meanwhile are not unlocked without having been locked.
class ArrayLock {
 public:
  explicit ArrayLock(ElementArray array) : array_(array) {
    ElementArrayHeader* h = Header(array_);
    count_ = h->chunkCount;
    for (int32_t c = 0; c < count_; ++c) LockChunk(h, c);
  }
  ~ArrayLock() {
    ElementArrayHeader* h = Header(array_);
    if (!h) return;
    for (int32_t c = 0; c < count_ && c < h->chunkCount; ++c) UnlockChunk(h, c);
  }
  ArrayLock(const ArrayLock&) = delete;
  ArrayLock& operator=(const ArrayLock&) = delete;

 private:
  ElementArray array_;
  int32_t count_;
};

}  // namespace

// ---- Shared helpers ------------------------------------------------------------

namespace element_array_detail {

// Slots that can be free need 6 bytes for the list link and run length, plus one for the mark. A
// 4-byte record gives max(4, 6) + 1 = 7, rounded up to 8; an 8-byte one gives 9, rounded up to 12.
// Packed records have no mark: 5 bytes round up to 8, or to 6 with half alignment.
int64_t StrideFor(int64_t elementSize, int32_t flags) {
  int64_t stride = (flags & kElementsPacked) ? elementSize : std::max<int64_t>(elementSize, 6) + 1;
  int64_t round = (flags & kElementsHalfAlign) ? 2 : 4;
  return (stride + round - 1) / round * round;
}

// Settles which flags go together: unique implies sorted, packed implies sorted and excludes the
// table, and sorted without packed requires the table. Other code relies on this, for instance in
// taking a packed array to have no table.
int32_t NormalizeFlags(int32_t flags) {
  if ((flags & kElementsUnique) && !(flags & (kElementsPacked | kElementsSorted))) flags |= kElementsSorted;
  if (flags & kElementsPacked) {
    flags |= kElementsSorted;
    flags &= ~kElementsIndexTable;
  } else if (flags & kElementsSorted) {
    flags |= kElementsIndexTable;
  }
  return flags;
}

char* SlotAddress(ElementArrayHeader* h, int32_t slot) {
  if (slot < 0 || slot >= h->indexLimit) return nullptr;
  int32_t c, pos;
  LocateSlot(h, slot, &c, &pos);
  if (c >= h->chunkCount) return nullptr;
  ElementChunkEntry& entry = Chunks(h)[c];
  if (pos >= entry.slotCount) return nullptr;
  return HandleData(entry.chunk) + int64_t(pos) * h->stride;
}

// Overwrites bytes 4 and 5 and the last byte of the slot, but not the link in the first four,
// which the caller sets when the slot joins the list.
void MarkSlotFree(const ElementArrayHeader* h, char* slot, int32_t runLength) {
  int16_t run = int16_t(std::clamp(runLength, 1, kMaxRunLength));
  std::memcpy(slot + kRunLengthOffset, &run, 2);
  slot[h->stride - 1] = char(kSlotFree);
}

// A result of at least 1 guarantees that a walk adding it makes progress.
int32_t FreeRunLength(const char* slot) {
  int16_t run;
  std::memcpy(&run, slot + kRunLengthOffset, 2);
  return run < 1 ? 1 : run;
}

int32_t NextFreeSlot(const char* slot) {
  int32_t next;
  std::memcpy(&next, slot, 4);
  return next;
}

void SetNextFreeSlot(char* slot, int32_t next) { std::memcpy(slot, &next, 4); }

// Locks nest by count: the handle is locked with the first and unlocked with the last, so a walk
// and a caller can hold the same chunk independently.
void LockChunk(ElementArrayHeader* h, int32_t chunk) {
  if (chunk < 0 || chunk >= h->chunkCount) return;
  ElementChunkEntry& entry = Chunks(h)[chunk];
  if (entry.lockCount++ == 0) HLock(entry.chunk);
}

void UnlockChunk(ElementArrayHeader* h, int32_t chunk) {
  if (chunk < 0 || chunk >= h->chunkCount) return;
  ElementChunkEntry& entry = Chunks(h)[chunk];
  if (entry.lockCount <= 0) return;
  if (--entry.lockCount == 0) HUnlock(entry.chunk);
}

}  // namespace element_array_detail

// ---- Arrays ----------------------------------------------------------------------

ElementArray NewElementArray(Zone zone, int32_t elementSize, int32_t elementsPerChunk, int32_t flags) {
  // Returns 0 for a size below 1, for a stride that is too large and when memory runs out;
  // whatever was allocated by then is freed.
  if (elementSize < 1) return 0;
  flags = NormalizeFlags(flags);
  int64_t stride = StrideFor(elementSize, flags);
  if (stride >= kMaxElementStride) return 0;
  int64_t per;
  // The chunk size can be asked for in four ways: -1 gives one growing chunk, a lower number is a
  // size in bytes, 0 takes as many slots as fit in kMaxElementStride, and a positive number counts
  // slots. With a stride of 12, -1000 gives 1000 / 12 = 83 slots. Packed arrays are held in one
  // chunk whatever is asked.
  if ((flags & kElementsPacked) || elementsPerChunk == -1)
    per = 0;
  else if (elementsPerChunk < -1)
    per = std::max<int64_t>(-int64_t(elementsPerChunk), stride) / stride;
  else if (elementsPerChunk == 0)
    per = kMaxElementStride / stride;
  else
    per = elementsPerChunk;
  bool packed = (flags & kElementsPacked) != 0;
  // Fields not set below, such as usedCount, indexLimit and walks, depend on this block being
  // cleared.
  ElementArray array = NewHandleInZone(zone, HeaderBytes(packed ? 1 : 0), true);
  if (!array) return 0;
  ElementArrayHeader* h = Header(array);
  h->elementSize = elementSize;
  h->stride = int32_t(stride);
  h->elementsPerChunk = int32_t(per);
  h->freeHead = -1;
  h->flags = flags;
  h->lowestFreed = kNoneFreed;
  h->highestFreed = -1;
  // Later chunks and tables come from the zone that holds the array itself, whatever zone was
  // passed in.
  h->zone = HandleZone(array);
  if (flags & kElementsIndexTable) {
    Handle table = NewHandleInZone(h->zone, 64 * 4, false);
    h = Header(array);
    if (!table) {
      DisposeHandle(array);
      return 0;
    }
    h->indexTable = table;
    h->indexCapacity = 64;
    std::fill_n(TableOf(h), 64, -1);
  }
  if (packed) {
    Handle chunk = NewHandleInZone(h->zone, 0, false);
    h = Header(array);
    if (!chunk) {
      // Only the array block needs freeing here: NormalizeFlags gives a packed array no index
      // table.
      DisposeHandle(array);
      return 0;
    }
    Chunks(h)[0] = ElementChunkEntry{0, 0, chunk};
    h->chunkCount = 1;
  }
  return array;
}

// Copies the slots byte for byte, free ones included, so indices and the free list hold in the
// copy as they are. Records that contain handles or pointers refer to the same things in both
// arrays, and the disposer is copied along with them.
ElementArray CloneElementArray(Zone zone, ElementArray array) {
  ElementArrayHeader* h = Header(array);
  if (!h) return 0;
  int32_t count = h->chunkCount;
  ElementArray copy = NewHandleInZone(zone, HeaderBytes(count), false);
  if (!copy) return 0;
  h = Header(array);
  ElementArrayHeader* c = Header(copy);
  std::memcpy(c, h, size_t(HeaderBytes(count)));
  // These fields still name blocks and walks of the source. They are reset before anything can
  // fail, since DisposeElementArray would otherwise free the source's blocks through the copy.
  c->walks = nullptr;
  c->keyScratch = 0;
  c->indexTable = 0;
  c->chunkCount = 0;
  c->zone = HandleZone(copy);
  bool failed = false;
  if (h->indexTable) {
    Size bytes = GetHandleSize(h->indexTable);
    Handle table = NewHandleInZone(c->zone, bytes, false);
    h = Header(array);
    c = Header(copy);
    if (table) {
      std::memcpy(HandleData(table), HandleData(h->indexTable), size_t(bytes));
      c->indexTable = table;
    } else {
      failed = true;
    }
  }
  for (int32_t i = 0; i < count && !failed; ++i) {
    Handle source = Chunks(h)[i].chunk;
    Size bytes = GetHandleSize(source);
    Handle chunk = NewHandleInZone(c->zone, bytes, false);
    h = Header(array);
    c = Header(copy);
    if (!chunk) {
      failed = true;
      break;
    }
    std::memcpy(HandleData(chunk), HandleData(source), size_t(bytes));
    Chunks(c)[i] = ElementChunkEntry{0, Chunks(h)[i].slotCount, chunk};
    // Raised only once the entry is filled, so that the cleanup after a failure disposes just the
    // chunks the copy owns.
    c->chunkCount = i + 1;
  }
  if (failed) {
    DisposeElementArray(copy);
    return 0;
  }
  return copy;
}

// Frees the memory without running the disposer on the records. Where they own something,
// DisposeAllElements has to come first.
void DisposeElementArray(ElementArray array) {
  ElementArrayHeader* h = Header(array);
  if (!h) return;
  for (int32_t c = 0; c < h->chunkCount; ++c) DisposeHandle(Chunks(h)[c].chunk);
  DisposeHandle(h->indexTable);
  DisposeHandle(h->keyScratch);
  DisposeHandle(array);
}

// Drops all records without the disposer but keeps the array with its flags, procedures and table
// block. Chunk locks go with the chunks.
void ClearElementArray(ElementArray array) {
  ElementArrayHeader* h = Header(array);
  if (!h) return;
  for (int32_t c = 0; c < h->chunkCount; ++c) DisposeHandle(Chunks(h)[c].chunk);
  h->chunkCount = 0;
  h->usedCount = 0;
  h->indexLimit = 0;
  h->freeHead = -1;
  h->lowestFreed = kNoneFreed;
  h->highestFreed = -1;
  if (int32_t* table = TableOf(h)) std::fill_n(table, GetHandleSize(h->indexTable) / 4, -1);
  bool packed = IsPacked(h);
  OSErr resized = SetHandleSize(array, HeaderBytes(packed ? 1 : 0));
  if (packed && resized == noErr) {
    h = Header(array);
    Handle chunk = NewHandleInZone(h->zone, 0, false);
    h = Header(array);
    if (chunk) {
      Chunks(h)[0] = ElementChunkEntry{0, 0, chunk};
      h->chunkCount = 1;
    }
  }
}

// The disposer runs as a walk with the chunks locked and sees a callerValue of -1, where
// DisposeElement passes -2. If it stops the walk, the remaining records miss their disposer, but
// the array is cleared all the same.
void DisposeAllElements(ElementArray array) {
  ElementArrayHeader* h = Header(array);
  if (!h) return;
  if (h->disposeProc) ForEachElement(array, 0, kElementsKeepLocked, h->disposeProc, -1);
  ClearElementArray(array);
}

ElementDisposeProc SetElementArrayDisposer(ElementArray array, ElementDisposeProc proc) {
  ElementArrayHeader* h = Header(array);
  if (!h) return nullptr;
  ElementDisposeProc old = h->disposeProc;
  h->disposeProc = proc;
  return old;
}

ElementCompareProc SetElementArrayCompare(ElementArray array, ElementCompareProc proc) {
  ElementArrayHeader* h = Header(array);
  if (!h) return nullptr;
  ElementCompareProc old = h->compareProc;
  h->compareProc = proc;
  return old;
}

void SetElementArrayRefValue(ElementArray array, intptr_t value) {
  if (ElementArrayHeader* h = Header(array)) h->refValue = value;
}

intptr_t GetElementArrayRefValue(ElementArray array) {
  ElementArrayHeader* h = Header(array);
  return h ? h->refValue : 0;
}

int32_t CountElements(ElementArray array) {
  ElementArrayHeader* h = Header(array);
  return h ? h->usedCount : 0;
}

// ---- Records ------------------------------------------------------------------------

// Called for every record the board editor draws: no loops, no allocation.
void* ElementPointer(ElementArray array, int32_t index, bool lock) {
  // Does not test for free slots: without a table, the index of a freed record still yields an
  // address, so callers that cannot know ask IsElementFree. The pointer holds until the chunk
  // moves. With lock set, each successful call needs its own UnlockElement.
  ElementArrayHeader* h = Header(array);
  if (!h || index < 0 || index >= h->indexLimit) return nullptr;
  int32_t slot = index;
  if (h->flags & kElementsIndexTable) {
    if (index >= h->usedCount) return nullptr;
    const int32_t* table = TableOf(h);
    if (!table) return nullptr;
    slot = table[index];
    if (slot < 0 || slot >= h->indexLimit) return nullptr;
  }
  int32_t c, pos;
  LocateSlot(h, slot, &c, &pos);
  if (c >= h->chunkCount) return nullptr;
  ElementChunkEntry& entry = Chunks(h)[c];
  if (pos >= entry.slotCount) return nullptr;
  if (lock) LockChunk(h, c);
  return HandleData(entry.chunk) + int64_t(pos) * h->stride;
}

// Finds the chunk from the index as it stands now, so it has to be called while the index still
// names the record that was locked. An insertion or deletion in a table array can shift it to a
// record in another chunk.
void UnlockElement(ElementArray array, int32_t index) {
  ElementArrayHeader* h = Header(array);
  if (!h) return;
  int32_t slot = SlotOfIndex(h, index);
  if (slot < 0) return;
  int32_t c, pos;
  LocateSlot(h, slot, &c, &pos);
  UnlockChunk(h, c);
}

void LockElementArray(ElementArray array) {
  ElementArrayHeader* h = Header(array);
  if (!h) return;
  for (int32_t c = 0; c < h->chunkCount; ++c) LockChunk(h, c);
}

void UnlockElementArray(ElementArray array) {
  ElementArrayHeader* h = Header(array);
  if (!h) return;
  for (int32_t c = 0; c < h->chunkCount; ++c) UnlockChunk(h, c);
}

// A missing array and an index out of range count as free, so false means that a record is there.
bool IsElementFree(ElementArray array, int32_t index) {
  ElementArrayHeader* h = Header(array);
  if (!h || index < 0 || index >= h->indexLimit) return true;
  if (HasTable(h) || IsPacked(h)) return index >= h->usedCount;
  char* p = SlotAddress(h, index);
  return !p || SlotIsFree(h, p);
}

// Start with *index at -1 and pass back what the call left there. At the end it is set to
// indexLimit and the result is false. Unlike ForEachElement this takes no lock and is not
// corrected for deletions.
bool NextUsedElement(ElementArray array, int32_t* index, void** pointer) {
  ElementArrayHeader* h = Header(array);
  if (pointer) *pointer = nullptr;
  if (!h) return false;
  int64_t i = int64_t(*index) + 1;
  if (i < 0) i = 0;
  if (HasTable(h) || IsPacked(h)) {
    if (i < h->usedCount) {
      if (void* p = ElementPointer(array, int32_t(i))) {
        *index = int32_t(i);
        if (pointer) *pointer = p;
        return true;
      }
    }
    *index = h->indexLimit;
    return false;
  }
  while (i < h->indexLimit) {
    int32_t c, pos;
    LocateSlot(h, int32_t(i), &c, &pos);
    if (c >= h->chunkCount) break;
    ElementChunkEntry& entry = Chunks(h)[c];
    if (pos >= entry.slotCount) {
      if (h->elementsPerChunk <= 0) break;
      i = int64_t(c + 1) * h->elementsPerChunk;
      continue;
    }
    char* p = HandleData(entry.chunk) + int64_t(pos) * h->stride;
    if (SlotIsFree(h, p)) {
      i += std::clamp(FreeRunLength(p), 1, entry.slotCount - pos);
      continue;
    }
    *index = int32_t(i);
    if (pointer) *pointer = p;
    return true;
  }
  *index = h->indexLimit;
  return false;
}

// Gives the same records as NextUsedElement but keeps the header and the current chunk's address
// between calls. The array must therefore not grow, move or be cleared while the walk is in use.
bool UsedElementWalk::Next() {
  int64_t i = std::max<int64_t>(int64_t(index_) + 1, 0);
  for (;;) {
    while (i >= first_ && i < end_) {
      char* p = base_ + (i - first_) * header_->stride;
      if (SlotIsFree(header_, p)) {
        i += std::clamp<int64_t>(FreeRunLength(p), 1, end_ - i);
        continue;
      }
      index_ = int32_t(i);
      record_ = p;
      return true;
    }
    // The next chunk, found as NextUsedElement finds it; logical indices
    // are left to it.
    if (!header_) header_ = Header(array_);
    const ElementArrayHeader* h = header_;
    if (!h) {
      record_ = nullptr;
      return false;
    }
    if (HasTable(h) || IsPacked(h)) {
      // NextUsedElement moves on by one before it looks, so it is given the index before the
      // wanted one.
      index_ = int32_t(i - 1);
      return NextUsedElement(array_, &index_, &record_);
    }
    if (i >= h->indexLimit) break;
    int32_t c, pos;
    LocateSlot(h, int32_t(i), &c, &pos);
    if (c >= h->chunkCount) break;
    const ElementChunkEntry& entry = Chunks(const_cast<ElementArrayHeader*>(h))[c];
    if (pos >= entry.slotCount) {
      if (h->elementsPerChunk <= 0) break;
      i = int64_t(c + 1) * h->elementsPerChunk;
      continue;
    }
    first_ = i - pos;
    end_ = first_ + entry.slotCount;
    base_ = HandleData(entry.chunk);
  }
  index_ = header_->indexLimit;
  record_ = nullptr;
  return false;
}

// Returns -1 after a full walk, or the value given to StopElementWalk. The procedure runs inside a
// failure frame, so that a stop or a raise from deep within it comes back here and the locks and
// the walk's link are released.
int32_t ForEachElement(ElementArray array, int32_t start, int32_t options, ElementWalkProc proc, intptr_t callerValue) {
  if (!proc || !Header(array)) return -1;
  ElementWalk walk{};
  walk.callerValue = callerValue;
  walk.index = std::max(start, 0);
  walk.step = 1;
  WalkScope scope(array, &walk);
  bool keepLocked = (options & kElementsKeepLocked) != 0;
  bool byTable = HasTable(Header(array));
  auto run = [&] {
    if (byTable)
      RunTableWalk(array, start, keepLocked, proc, &walk, scope);
    else
      RunSlotWalk(array, start, keepLocked, proc, &walk, scope);
  };
  bool armed = false;
  int32_t code = ArmFailureFrame([&] {
    armed = true;
    walk.failureDepth = FailureFrameDepth();
    run();
  });
  // The flag tells a frame that could not be set up from a walk that raised a failure: in the
  // first case the lambda did not run, so nothing is visited twice.
  if (!armed) {
    // No frame could be had: the walk still runs; a stop then ends it after
    // the procedure returns.
    walk.failureDepth = 0;
    code = 0;
    run();
  }
  // Must come before the raise below, so that the array is unlocked and the walk unlinked when an
  // outer frame takes over.
  scope.Release();
  // A stop also arrives as a raise, with code 1, so it is tested before the code is passed on as a
  // real failure.
  if (walk.stopped) return walk.stopValue;
  if (code) {
    RaiseFailure(code);
    return code;  // no outer frame to take it
  }
  return -1;
}

// With a frame armed, this does not return to the procedure: frames set up inside it are dropped
// and the raise lands in ForEachElement. At depth 0 it only stores the value, and the procedure
// runs on to its end.
void StopElementWalk(ElementWalk* walk, int32_t value) {
  if (!walk) return;
  walk->stopValue = value;
  walk->stopped = 1;
  if (walk->failureDepth > 0) {
    DropFailureFramesTo(walk->failureDepth);
    RaiseFailure(1);
  }
}

// Sorted and packed arrays refuse this, since the place of a record there depends on its contents
// or moves others. The caller must fill the whole record, because its bytes may still hold list
// data.
int32_t AddElement(ElementArray array, void** pointer) {
  if (pointer) *pointer = nullptr;
  ElementArrayHeader* h = Header(array);
  if (!h || IsSorted(h) || IsPacked(h)) return -1;
  int32_t slot;
  int32_t index = TakeSlot(array, &slot);
  if (index < 0) return -1;
  if (pointer) *pointer = SlotAddress(Header(array), slot);
  return index;
}

// Returns the record's index, or -1 on failure. In a unique array an equal record already there is
// kept and its index returned; LastInsertAdded tells the two outcomes apart.
int32_t InsertElementData(ElementArray array, const void* record) {
  gLastInsertAdded = false;
  ElementArrayHeader* h = Header(array);
  if (!h || !record) return -1;
  // The record may lie inside the array, which may move as it grows.
  int32_t size = h->elementSize;
  char local[256];
  char* copy = local;
  if (size > int32_t(sizeof local)) {
    copy = NewPtr(size);
    if (!copy) return -1;
  }
  std::memcpy(copy, record, size_t(size));
  int32_t result = -1;
  if (IsSorted(h)) {
    // Searching from the end puts a new record after its equals. With keys 10, 20, 20, 30,
    // inserting 20 finds index 2 and takes place 3. Inserting 25 finds nothing, and the low bits
    // of the result give place 3 as well.
    int32_t found = FindSortedElement(array, -1, copy, kFindFromEnd);
    h = Header(array);
    int32_t place;
    if (found >= 0) {
      if (h->flags & kElementsUnique) {
        if (copy != local) DisposePtr(copy);
        return found;
      }
      place = found + 1;
    } else {
      place = found & 0x7FFFFFFF;
    }
    if (IsPacked(h)) {
      result = InsertPacked(array, place, copy);
    } else {
      int32_t slot;
      int32_t index = TakeSlot(array, &slot);
      if (index >= 0) {
        h = Header(array);
        std::memcpy(SlotAddress(h, slot), copy, size_t(size));
        if (HasTable(h)) {
          // The new entry went to the end; move it to its place.
          int32_t* table = TableOf(h);
          place = std::clamp(place, 0, index);
          // Only table entries move and the records stay in their slots. With the new entry at
          // index 4 and place 1, entries 1 to 3 shift to 2 to 4.
          std::memmove(table + place + 1, table + place, size_t(index - place) * 4);
          table[place] = slot;
          result = place;
        } else {
          result = index;
        }
      }
    }
  } else {
    int32_t slot;
    result = TakeSlot(array, &slot);
    if (result >= 0) std::memcpy(SlotAddress(Header(array), slot), copy, size_t(size));
  }
  if (copy != local) DisposePtr(copy);
  gLastInsertAdded = result >= 0;
  return result;
}

bool LastInsertAdded() { return gLastInsertAdded; }

// Leaves the buffer untouched when the index names no slot, so a caller that needs to know checks
// first.
void GetElementData(ElementArray array, int32_t index, void* buffer) {
  if (void* p = ElementPointer(array, index)) std::memcpy(buffer, p, size_t(Header(array)->elementSize));
}

// The record stays at its index, so in a sorted array the new bytes must not change its order. The
// source may overlap the record.
void PutElementData(ElementArray array, int32_t index, const void* buffer) {
  if (void* p = ElementPointer(array, index)) std::memmove(p, buffer, size_t(Header(array)->elementSize));
}

// Removes the record without calling the disposer. In packed and table arrays later indices drop
// by one; in plain arrays the other indices keep their meaning.
void DeleteElement(ElementArray array, int32_t index) {
  ElementArrayHeader* h = Header(array);
  if (!h || index < 0) return;
  if (IsPacked(h)) {
    if (index >= h->usedCount || h->chunkCount < 1) return;
    ElementChunkEntry* entry = &Chunks(h)[0];
    int64_t n = entry->slotCount;
    if (index >= n) return;
    char* base = HandleData(entry->chunk);
    char* at = base + int64_t(index) * h->stride;
    std::memmove(at, at + h->stride, size_t((n - index - 1) * h->stride));
    SetHandleSize(entry->chunk, Size((n - 1) * h->stride));
    entry->slotCount--;
    h->usedCount--;
    h->indexLimit--;
    AdjustWalks(h, index);
    return;
  }
  if (HasTable(h)) {
    if (index >= h->usedCount) return;
    int32_t* table = TableOf(h);
    if (!table) return;
    int32_t slot = table[index];
    // Taken before FreeSlot lowers usedCount, because the shift below needs the old number of
    // entries.
    int32_t used = h->usedCount;
    if (!FreeSlot(h, slot)) h->usedCount--;  // an entry naming no record in use still goes
    std::memmove(table + index, table + index + 1, size_t(used - index - 1) * 4);
    table[used - 1] = -1;
    AdjustWalks(h, index);
    return;
  }
  // No walk needs correcting here: the other records keep their slots, and a walk passes over the
  // freed one.
  FreeSlot(h, index);
}

// The chunk is locked while the disposer runs, so the pointer it gets stays put. Calling this on a
// free or missing record does nothing, which makes a second call for a plain index harmless.
void DisposeElement(ElementArray array, int32_t index) {
  ElementArrayHeader* h = Header(array);
  if (!h || IsElementFree(array, index)) return;
  if (h->disposeProc) {
    int32_t slot = SlotOfIndex(h, index);
    if (slot < 0) return;
    int32_t c, pos;
    LocateSlot(h, slot, &c, &pos);
    ChunkLock lock(array, c);
    // A walk record of no walk: a stop only stores its value.
    ElementWalk walk{};
    walk.element = ElementPointer(array, index);
    walk.callerValue = -2;
    walk.index = index;
    walk.step = 1;
    h->disposeProc(array, index, &walk);
  }
  // The lock has been released by now, at the end of the block above; in a packed array this call
  // resizes the chunk.
  DeleteElement(array, index);
}

// Returns the index of an equal record, the first at or after start or, from the end, the last at
// or before it. When a sorted array has none, the result is kElementNotFound combined with the
// place where the key belongs. Unsorted arrays are searched one by one and give no place.
int32_t FindSortedElement(ElementArray array, int32_t start, const void* key, int32_t options) {
  ElementArrayHeader* h = Header(array);
  if (!h || h->usedCount == 0 || !key) return kElementNotFound;
  bool fromEnd = (options & kFindFromEnd) != 0;
  int32_t end = IndexEnd(h);
  // A negative start means the whole array in the chosen direction; a start out of range is pulled
  // back to its end.
  if (start < 0) start = fromEnd ? end - 1 : 0;
  if (start > end) start = end;
  if (fromEnd && start > end - 1) start = end - 1;
  std::optional<ArrayLock> lock;
  if (options & kElementsKeepLocked) {
    // The key may lie in the array: search with a copy of it.
    Size size = h->elementSize;
    if (h->keyScratch && GetHandleSize(h->keyScratch) != size) SetHandleSize(h->keyScratch, size);
    // The scratch block is kept in the header for later searches. If none can be had, the search
    // goes on with the caller's own key.
    if (!h->keyScratch || GetHandleSize(h->keyScratch) != size) {
      DisposeHandle(h->keyScratch);
      h->keyScratch = 0;
      Handle scratch = NewHandleInZone(h->zone, size, false);
      h = Header(array);
      h->keyScratch = scratch;
    }
    if (h->keyScratch) {
      std::memcpy(HandleData(h->keyScratch), key, size_t(size));
      key = HandleData(h->keyScratch);
    }
    lock.emplace(array);
    h = Header(array);
  }
  // An entry without a record compares as lying before the key, so the binary searches move on
  // past it.
  auto compareAt = [&](int32_t i) {
    void* record = ElementPointer(array, i);
    return record ? Compare(Header(array), key, record) : 1;
  };
  if (IsSorted(h)) {
    int32_t used = h->usedCount;
    // lower: first record not before the key; upper: first record after it.
    auto lowerBound = [&] {
      int32_t lo = 0, hi = used;
      while (lo < hi) {
        int32_t mid = lo + (hi - lo) / 2;
        if (compareAt(mid) > 0)
          lo = mid + 1;
        else
          hi = mid;
      }
      return lo;
    };
    auto upperBound = [&] {
      int32_t lo = 0, hi = used;
      while (lo < hi) {
        int32_t mid = lo + (hi - lo) / 2;
        if (compareAt(mid) >= 0)
          lo = mid + 1;
        else
          hi = mid;
      }
      return lo;
    };
    if (fromEnd) {
      // With keys 10, 20, 20, 30 and key 20 the upper bound is 3, so the last match is index 2. A
      // start of 1 lowers the candidate to 1, and a start of 0 lands on 10, which is no match.
      int32_t upper = upperBound();
      int32_t candidate = std::min(upper - 1, start);
      if (candidate >= 0 && compareAt(candidate) == 0) return candidate;
      return kElementNotFound | lowerBound();
    }
    int32_t lower = lowerBound();
    // Equal records lie side by side, so one comparison at the later of bound and start settles
    // it: in the same example the lower bound is 1, and a start of 2 yields index 2.
    int32_t candidate = std::max(lower, start);
    if (candidate < used && compareAt(candidate) == 0) return candidate;
    return kElementNotFound | lower;
  }
  if (fromEnd) {
    // Free slots are left out because their first bytes hold a list link, which could pass for a
    // key.
    for (int32_t i = start; i >= 0; --i)
      if (!IsElementFree(array, i) && compareAt(i) == 0) return i;
    return kElementNotFound;
  }
  // One before the start, as NextUsedElement looks from the index after the one it is given.
  int32_t i = start - 1;
  void* record;
  while (NextUsedElement(array, &i, &record))
    if (Compare(Header(array), key, record) == 0) return i;
  return kElementNotFound;
}

namespace {

// Slot addresses in index order, the chunk's address looked up once per
// chunk rather than once per slot. Valid while no chunk is resized.
class SlotCursor {
 public:
  explicit SlotCursor(ElementArrayHeader* h) : h_(h) {}
  // The slot's address, or null when it does not exist.
  char* At(int64_t slot) {
    if (slot >= first_ && slot < end_) return base_ + (slot - first_) * h_->stride;
    if (slot < 0 || slot >= h_->indexLimit) return nullptr;
    int32_t c, pos;
    LocateSlot(h_, int32_t(slot), &c, &pos);
    if (c >= h_->chunkCount) return nullptr;
    const ElementChunkEntry& entry = Chunks(h_)[c];
    if (pos >= entry.slotCount) return nullptr;
    first_ = slot - pos;
    end_ = first_ + entry.slotCount;
    base_ = HandleData(entry.chunk);
    return base_ + int64_t(pos) * h_->stride;
  }

 private:
  ElementArrayHeader* h_;
  // An empty range at first, so that the first call of At looks the chunk up.
  int64_t first_ = 0, end_ = 0;
  char* base_ = nullptr;
};

}  // namespace

// Links the free slots in ascending order and renews their run lengths. With slots 2, 3 and 7
// free, the list runs 2, 3, 7, -1 and the run lengths are 2, 1, 1. TakeSlot removes slots from the
// front, so the lengths stored further back stay right.
void RebuildFreeList(ElementArray array) {
  ElementArrayHeader* h = Header(array);
  if (!h || IsPacked(h) || h->highestFreed < 0) return;
  // Slots freed since the last rebuild are not linked yet. The list already
  // there must survive, so with one the whole range from its head is relinked.
  int64_t lo = h->lowestFreed, hi = h->highestFreed;
  if (h->freeHead >= 0) {
    lo = std::min<int64_t>(lo, h->freeHead);
    hi = int64_t(h->indexLimit) - 1;
  }
  lo = std::max<int64_t>(lo, 0);
  hi = std::min<int64_t>(hi, int64_t(h->indexLimit) - 1);
  h->lowestFreed = kNoneFreed;
  h->highestFreed = -1;
  int32_t head = -1;
  char* lastLinked = nullptr;
  SlotCursor slots(h);
  int64_t s = lo;
  while (s <= hi) {
    char* p = slots.At(s);
    if (!p) break;
    if (!SlotIsFree(h, p)) {
      ++s;
      continue;
    }
    // The run is followed past hi when free slots go on there, so that its lengths cover all of
    // it.
    int64_t e = s + 1;
    for (;;) {
      if (e >= h->indexLimit) break;
      char* q = slots.At(e);
      if (!q || !SlotIsFree(h, q)) break;
      ++e;
    }
    if (lastLinked)
      SetNextFreeSlot(lastLinked, int32_t(s));
    else
      head = int32_t(s);
    for (int64_t k = s; k < e; ++k) {
      char* q = slots.At(k);
      // Right within a run; the link of the run's last slot is replaced when the next run is
      // found, or by -1 at the end.
      SetNextFreeSlot(q, int32_t(k + 1));
      MarkSlotFree(h, q, int32_t(std::min<int64_t>(e - k, kMaxRunLength)));
      q[h->stride - 1] = char(kSlotFree | kSlotLinked);
      lastLinked = q;
    }
    s = e;
  }
  if (lastLinked) SetNextFreeSlot(lastLinked, -1);
  h->freeHead = head;
}

// Compares instead of subtracting, since a difference such as 2147483647 - (-1) would overflow.
// Copying the bytes first allows for records at odd addresses.
int32_t CompareLongs(const void* key, const void* record) {
  int32_t a, b;
  std::memcpy(&a, key, 4);
  std::memcpy(&b, record, 4);
  return a < b ? -1 : (a > b ? 1 : 0);
}
