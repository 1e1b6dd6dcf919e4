// Element arrays: packing, appending, widening and the stored form.
#include <algorithm>
#include <cstring>
#include <vector>

#include "kit/ByteOrder.h"
#include "kit/ElementArray.h"
#include "kit/ElementArrayAllowance.h"
#include "kit/FailureFrames.h"

using namespace element_array_detail;

namespace {

constexpr int32_t kMarkerCurrent = -2;
constexpr int32_t kMarkerOlder = -1;
constexpr int32_t kStoredHeaderBytes = 72;
constexpr int32_t kOldHeaderBytes = 48;
constexpr int32_t kStoredFields = 18;
constexpr int32_t kRemapPerChunk = 340;
constexpr int64_t kMaxSlots = 0x3FFFFFFF;
// Free slots (and the records of arrays stored without record bytes) have no
// bytes in the stored form. Memory made for them without bytes read is capped,
// so that a few bytes of a damaged file cannot ask for gigabytes.
int64_t gMaxUnbackedSlotBytes = 64 << 20;

// Field numbers of the stored header.
enum {
  kFieldElementSize,
  kFieldStride,
  kFieldUsedCount,
  kFieldIndexLimit,
  kFieldElementsPerChunk,
  kFieldChunkCount,
  kFieldFreeHead,
  kFieldWalks,
  kFieldFlags,
  kFieldDisposeProc,
  kFieldCompareProc,
  kFieldRefValue,
  kFieldIndexCapacity,
  kFieldIndexTable,
  kFieldKeyScratch,
  kFieldLowestFreed,
  kFieldHighestFreed,
  kFieldZone,
};

// Builds a remap table's ranges: consecutive old indices whose new index
// differs from them by the same offset make one range.
class RangeBuilder {
 public:
  // Counts ranges only (remap 0) or writes them into the remap's records.
  explicit RangeBuilder(ElementArray remap) : remap_(remap) {}
  void Place(int32_t oldIndex, int32_t newIndex) {
    int32_t offset = newIndex - oldIndex;
    if (open_ && offset == current_.offset && oldIndex == current_.last + 1) {
      current_.last = oldIndex;
      return;
    }
    Close();
    current_ = IndexRange{oldIndex, oldIndex, offset};
    open_ = true;
  }
  // Starts a new range at the next placement.
  void Break() { Close(); }
  void Close() {
    if (!open_) return;
    open_ = false;
    if (remap_) {
      void* p = ElementPointer(remap_, count_);
      if (p) std::memcpy(p, &current_, sizeof current_);
    }
    ++count_;
  }
  int32_t Count() const { return count_; }

 private:
  ElementArray remap_;
  IndexRange current_{};
  bool open_ = false;
  int32_t count_ = 0;
};

// A remap table with room for count ranges, or 0 when memory runs out.
ElementArray NewRemap(Zone zone, int32_t count) {
  ElementArray remap = NewElementArray(zone, int32_t(sizeof(IndexRange)), kRemapPerChunk, 0);
  if (!remap) return 0;
  SetElementArrayRefValue(remap, 0x7FFFFFFF);
  for (int32_t i = 0; i < count; ++i) {
    if (AddElement(remap, nullptr) < 0) {
      DisposeElementArray(remap);
      return 0;
    }
  }
  return remap;
}

// Visits the slots of an array being packed. With apply, records move down
// over the holes and ranges go into the builder. Gives the first hole (or -1).
int32_t PackSlots(ElementArray array, bool apply, RangeBuilder* ranges) {
  ElementArrayHeader* h = Header(array);
  int32_t used = h->usedCount;
  int32_t seen = 0;
  int64_t destination = -1;
  int32_t firstHole = -1;
  bool previousUsed = true;
  int64_t s = 0;
  while (s < h->indexLimit && seen < used) {
    char* p = SlotAddress(h, int32_t(s));
    if (!p) break;
    if (SlotIsFree(h, p)) {
      if (previousUsed) {
        if (destination < 0)
          destination = firstHole = int32_t(s);
        else
          ranges->Break();
      }
      previousUsed = false;
      // Skip the run at once, but never past the end of its chunk.
      int32_t per = h->elementsPerChunk;
      int32_t c = per > 0 ? int32_t(s / per) : 0;
      int32_t pos = per > 0 ? int32_t(s % per) : int32_t(s);
      int32_t left = Chunks(h)[c].slotCount - pos;
      s += std::clamp(FreeRunLength(p), 1, left);
      continue;
    }
    ++seen;
    if (destination >= 0) {
      if (apply) std::memmove(SlotAddress(h, int32_t(destination)), p, size_t(h->stride));
      ranges->Place(int32_t(s), int32_t(destination));
      ++destination;
    }
    previousUsed = true;
    ++s;
  }
  ranges->Close();
  return firstHole;
}

// Locks the source's chunks while records are copied out of it.
class SourceLock {
 public:
  explicit SourceLock(ElementArray array) : array_(array) { LockElementArray(array); }
  ~SourceLock() { UnlockElementArray(array_); }
  SourceLock(const SourceLock&) = delete;
  SourceLock& operator=(const SourceLock&) = delete;

 private:
  ElementArray array_;
};

// ---- Stored form helpers -----------------------------------------------------

void PutLong(StreamRef stream, int32_t value) {
  uint32_t stored = ToBigEndian32(uint32_t(value));
  RaiseFailure(WriteStream(stream, &stored, 4));
}

int32_t GetLong(StreamRef stream) {
  uint32_t stored = 0;
  if (const char* bytes = TakeBufferedBytes(stream, 4))
    std::memcpy(&stored, bytes, 4);
  else
    RaiseFailure(ReadStreamExactly(stream, &stored, 4));
  return int32_t(FromBigEndian32(stored));
}

void Check(bool condition) {
  if (!condition) RaiseFailure(kErrInvalidParameter);
}

void WriteStoredForm(ElementArray array, StreamRef stream) {
  ElementArrayHeader* h = Header(array);
  PutLong(stream, kMarkerCurrent);
  PutLong(stream, kStoredHeaderBytes);
  // Pointers, procedures and handles mean nothing in a file: they are written
  // as 0 so that the same array always gives the same bytes.
  int32_t fields[kStoredFields] = {};
  fields[kFieldElementSize] = h->elementSize;
  fields[kFieldStride] = h->stride;
  fields[kFieldUsedCount] = h->usedCount;
  fields[kFieldIndexLimit] = h->indexLimit;
  fields[kFieldElementsPerChunk] = h->elementsPerChunk;
  fields[kFieldChunkCount] = h->chunkCount;
  fields[kFieldFreeHead] = h->freeHead;
  fields[kFieldFlags] = h->flags;
  fields[kFieldRefValue] = int32_t(h->refValue);
  fields[kFieldIndexCapacity] = h->indexCapacity;
  fields[kFieldLowestFreed] = h->lowestFreed;
  fields[kFieldHighestFreed] = h->highestFreed;
  for (int32_t value : fields) PutLong(stream, value);

  if (h->flags & kElementsIndexTable) {
    int32_t entries = h->indexTable ? GetHandleSize(h->indexTable) / 4 : 0;
    PutLong(stream, entries * 4);
    uint32_t buffer[256];
    for (int32_t i = 0; i < entries;) {
      int32_t n = std::min<int32_t>(entries - i, 256);
      const int32_t* table = reinterpret_cast<const int32_t*>(HandleData(Header(array)->indexTable));
      for (int32_t k = 0; k < n; ++k) buffer[k] = ToBigEndian32(uint32_t(table[i + k]));
      RaiseFailure(WriteStream(stream, buffer, n * 4));
      i += n;
    }
  }

  int32_t count = Header(array)->chunkCount;
  for (int32_t c = 0; c < count; ++c) {
    h = Header(array);
    ElementChunkEntry entry = Chunks(h)[c];
    int32_t stride = h->stride;
    bool packed = (h->flags & kElementsPacked) != 0;
    bool withBytes = !(h->flags & kElementsNoRecordData);
    PutLong(stream, entry.slotCount);
    int32_t k = 0;
    while (k < entry.slotCount) {
      h = Header(array);
      const char* base = HandleData(entry.chunk);
      bool free = SlotIsFree(h, base + int64_t(k) * stride);
      int32_t j = k + 1;
      if (packed)
        j = entry.slotCount;
      else
        while (j < entry.slotCount && SlotIsFree(h, base + int64_t(j) * stride) == free) ++j;
      int32_t run = j - k;
      PutLong(stream, free ? -run : run);
      if (!free && withBytes)
        RaiseFailure(
            WriteStream(stream, HandleData(entry.chunk) + int64_t(k) * stride, int32_t(int64_t(run) * stride)));
      k = j;
    }
  }
}

// Reads the stored form; array holds what was made so far, for the caller to
// free on failure.
void ReadStoredForm(Zone zone, ElementArray& array, StreamRef stream) {
  int32_t marker = GetLong(stream);
  int32_t headerBytes;
  if (marker == kMarkerCurrent) {
    stream->flags |= kStreamBigEndianLengths;
    headerBytes = GetLong(stream);
  } else if (marker == kMarkerOlder) {
    headerBytes = GetLong(stream);
  } else {
    Check(marker >= 0);
    // No marker: the value was the element size of a 48-byte header.
    RaiseFailure(SkipStream(stream, -4));
    headerBytes = kOldHeaderBytes;
  }
  Check(headerBytes >= kOldHeaderBytes);
  if (headerBytes > StreamBytesLeft(stream)) RaiseFailure(kErrEndOfFile);
  int32_t fields[kStoredFields] = {};
  int32_t fieldCount = std::min(headerBytes, kStoredHeaderBytes) / 4;
  RaiseFailure(ReadStreamExactly(stream, fields, fieldCount * 4));
  for (int32_t i = 0; i < fieldCount; ++i) fields[i] = int32_t(FromBigEndian32(uint32_t(fields[i])));
  RaiseFailure(SkipStream(stream, headerBytes - fieldCount * 4));

  int32_t elementSize = fields[kFieldElementSize];
  int32_t stride = fields[kFieldStride];
  int32_t storedUsed = fields[kFieldUsedCount];
  int32_t storedLimit = fields[kFieldIndexLimit];
  int32_t per = fields[kFieldElementsPerChunk];
  int32_t chunkCount = fields[kFieldChunkCount];
  int32_t flags = fields[kFieldFlags];
  bool packed = (flags & kElementsPacked) != 0;
  Check(elementSize >= 1 && elementSize < kMaxElementStride);
  // Sorted arrays and unique ones gain the bits they imply, but an index
  // table must be stored exactly when the array has one.
  int32_t normalized = NormalizeFlags(flags);
  Check((normalized & kElementsIndexTable) == (flags & kElementsIndexTable));
  flags = normalized;
  bool hasTable = (flags & kElementsIndexTable) != 0;
  // Slots hold the record and, unless packed, a flag byte; older files kept a
  // free run's length in the first two bytes of slots narrower than 7.
  if (packed)
    Check(stride >= elementSize);
  else
    Check(stride >= 3 && stride > elementSize);
  Check(stride < kMaxElementStride);
  Check(chunkCount >= 0 && chunkCount <= kMaxElementChunks);
  Check(per >= 0);
  Check(per > 0 || chunkCount <= 1);
  Check(!packed || per == 0);
  Check(storedUsed >= 0 && storedLimit >= 0);

  // A packed array always has its chunk, even when none was stored.
  array = NewHandleInZone(zone, HeaderBytes(std::max(chunkCount, packed ? 1 : 0)), true);
  if (!array) RaiseFailure(kErrNoMemory);
  ElementArrayHeader* h = Header(array);
  h->elementSize = elementSize;
  h->stride = stride;
  h->elementsPerChunk = per;
  h->freeHead = -1;
  h->flags = flags;
  h->refValue = fields[kFieldRefValue];
  h->lowestFreed = kNoneFreed;
  h->highestFreed = -1;
  h->zone = HandleZone(array);

  if (hasTable) {
    Handle table = 0;
    RaiseFailure(ReadHandleBlock(stream, h->zone, &table));
    h = Header(array);
    h->indexTable = table;
    Check(table != 0);
    Size bytes = GetHandleSize(table);
    Check(bytes % 4 == 0);
    int32_t* entries = reinterpret_cast<int32_t*>(HandleData(table));
    for (int32_t i = 0; i < bytes / 4; ++i) entries[i] = int32_t(FromBigEndian32(uint32_t(entries[i])));
    h->indexCapacity = bytes / 4;
  }

  int64_t unbacked = gMaxUnbackedSlotBytes;
  int64_t slots = 0;
  int64_t usedSlots = 0;
  for (int32_t c = 0; c < chunkCount; ++c) {
    int32_t n = GetLong(stream);
    Check(n >= 0);
    // Chunks fill in order: all but the last hold exactly their share.
    if (per > 0) Check(c == chunkCount - 1 ? n <= per : n == per);
    Check(slots + n <= kMaxSlots);
    int64_t bytes = int64_t(n) * stride;
    Check(bytes <= kMaxBlockSize);
    // Every slot is either read or counts against the allowance.
    if (bytes > StreamBytesLeft(stream) + unbacked) RaiseFailure(kErrEndOfFile);
    // Not cleared: the runs below fill or clear every slot.
    Handle chunk = NewHandleInZone(Header(array)->zone, Size(bytes), false);
    if (!chunk) RaiseFailure(kErrNoMemory);
    h = Header(array);
    Chunks(h)[c] = ElementChunkEntry{0, n, chunk};
    h->chunkCount = c + 1;
    int32_t k = 0;
    while (k < n) {
      int32_t run = GetLong(stream);
      Check(run != 0 && run != INT32_MIN);
      int32_t length = run > 0 ? run : -run;
      Check(length <= n - k);
      int64_t runBytes = int64_t(length) * stride;
      char* base = HandleData(chunk) + int64_t(k) * stride;
      if (run > 0) {
        if (flags & kElementsNoRecordData) {
          Check(runBytes <= unbacked);
          unbacked -= runBytes;
          std::memset(base, 0, size_t(runBytes));
        } else {
          if (runBytes > StreamBytesLeft(stream)) RaiseFailure(kErrEndOfFile);
          RaiseFailure(ReadStreamExactly(stream, base, int32_t(runBytes)));
        }
        // A slot in use has a clear flag byte, whatever the file says.
        if (!packed)
          for (int32_t i = 0; i < length; ++i) base[int64_t(i) * stride + stride - 1] = 0;
        usedSlots += length;
      } else {
        Check(!packed);
        Check(runBytes <= unbacked);
        unbacked -= runBytes;
        std::memset(base, 0, size_t(runBytes));
        int32_t runOffset = stride < 7 ? 0 : 4;
        for (int32_t i = 0; i < length; ++i) {
          char* slot = base + int64_t(i) * stride;
          int16_t left = int16_t(std::min(length - i, kMaxRunLength));
          std::memcpy(slot + runOffset, &left, 2);
          slot[stride - 1] = 1;
        }
        h = Header(array);
        int32_t first = int32_t(slots + k);
        h->lowestFreed = std::min(h->lowestFreed, first);
        h->highestFreed = std::max(h->highestFreed, first + length - 1);
      }
      k += length;
    }
    slots += n;
  }

  // The counts must say what the chunks hold.
  Check(storedLimit == slots);
  Check(storedUsed == usedSlots);
  h = Header(array);
  h->indexLimit = int32_t(slots);
  h->usedCount = storedUsed;
  if (packed && h->chunkCount == 0) {
    Handle chunk = NewHandleInZone(h->zone, 0, false);
    if (!chunk) RaiseFailure(kErrNoMemory);
    h = Header(array);
    Chunks(h)[0] = ElementChunkEntry{0, 0, chunk};
    h->chunkCount = 1;
  }

  if (hasTable) {
    // Logical indices 0..used-1 name distinct slots in use; the rest are -1.
    Check(h->indexCapacity >= storedUsed);
    int32_t* entries = reinterpret_cast<int32_t*>(HandleData(h->indexTable));
    constexpr char kSeen = 4;
    bool valid = true;
    int32_t i = 0;
    for (; i < h->indexCapacity && valid; ++i) {
      int32_t slot = entries[i];
      if (i >= storedUsed) {
        valid = slot == -1;
        continue;
      }
      char* p = SlotAddress(h, slot);
      valid = p && !SlotIsFree(h, p) && !(p[stride - 1] & kSeen);
      if (valid) p[stride - 1] |= kSeen;
    }
    for (int32_t k = 0; k < std::min(i, storedUsed); ++k)
      if (char* p = SlotAddress(h, entries[k])) p[stride - 1] &= ~kSeen;
    Check(valid);
  }

  RaiseFailure(SetElementSize(array, elementSize));
  RebuildFreeList(array);
}

// Runs the per-record procedure over every record; its stop value is raised.
void VisitRecords(ElementArray array, StreamRef stream, ElementWalkProc proc) {
  if (!proc) return;
  int32_t result = ForEachElement(array, 0, kElementsKeepLocked, proc, reinterpret_cast<intptr_t>(stream));
  if (result != -1) RaiseFailure(result);
}

}  // namespace

ElementArray PackElementArray(ElementArray array, bool wantRemap) {
  ElementArrayHeader* h = Header(array);
  if (!h || (h->flags & kElementsPacked) || h->walks) return 0;
  if (h->freeHead < 0 && h->highestFreed < 0) return 0;
  bool hasTable = (h->flags & kElementsIndexTable) != 0;
  ElementArray remap = 0;
  if (wantRemap || hasTable) {
    // The ranges are counted first so that running out of memory for them
    // leaves the array untouched.
    RangeBuilder counter(0);
    PackSlots(array, false, &counter);
    remap = NewRemap(h->zone, counter.Count());
    if (!remap) return 0;
    h = Header(array);
  }
  RangeBuilder ranges(remap);
  int32_t firstHole = PackSlots(array, true, &ranges);
  h = Header(array);
  if (remap) {
    if (firstHole >= 0) SetElementArrayRefValue(remap, firstHole);
    if (ranges.Count() == 0) {
      DisposeElementArray(remap);
      remap = 0;
    }
  }
  if (hasTable && remap) {
    int32_t* table = reinterpret_cast<int32_t*>(HandleData(h->indexTable));
    for (int32_t i = 0; i < h->usedCount; ++i) table[i] = MapIndexByRanges(remap, table[i]);
  }
  // Cut the chunks to end at the last record.
  h->freeHead = -1;
  h->lowestFreed = kNoneFreed;
  h->highestFreed = -1;
  int32_t used = h->usedCount;
  int32_t per = h->elementsPerChunk;
  int32_t keep = 0, lastSlots = 0;
  if (used > 0) {
    keep = (per > 0 ? (used - 1) / per : 0) + 1;
    lastSlots = per > 0 ? (used - 1) % per + 1 : used;
  }
  for (int32_t c = keep; c < h->chunkCount; ++c) DisposeHandle(Chunks(h)[c].chunk);
  if (keep > 0) {
    ElementChunkEntry& last = Chunks(h)[keep - 1];
    SetHandleSize(last.chunk, Size(int64_t(lastSlots) * h->stride));
    last.slotCount = lastSlots;
  }
  h->chunkCount = keep;
  h->indexLimit = used;
  SetHandleSize(array, HeaderBytes(keep));
  if (!wantRemap && remap) {
    DisposeElementArray(remap);
    remap = 0;
  }
  return remap;
}

ElementArray AppendElementArray(ElementArray source, ElementArray destination, int32_t first, bool wantRemap) {
  ElementArrayHeader* sh = Header(source);
  ElementArrayHeader* dh = Header(destination);
  // An array appended to itself would chase its own new records.
  if (!sh || !dh || source == destination || sh->elementSize != dh->elementSize) return 0;
  int32_t size = sh->elementSize;
  SourceLock lock(source);
  int32_t index = std::max(first, 0) - 1;
  void* record = nullptr;
  if (dh->flags & kElementsSorted) {
    while (NextUsedElement(source, &index, &record)) {
      if (InsertElementData(destination, record) < 0) {
        RaiseFailure(kErrNoMemory);
        return 0;
      }
    }
    return 0;
  }
  ElementArray remap = 0;
  if (wantRemap) {
    remap = NewRemap(dh->zone, 0);
    if (!remap) {
      RaiseFailure(kErrNoMemory);
      return 0;
    }
  }
  int32_t firstPlaced = -1;
  int32_t ranges = 0;
  IndexRange current{};
  bool open = false;
  auto closeRange = [&]() -> bool {
    if (!open) return true;
    open = false;
    void* p = nullptr;
    if (AddElement(remap, &p) < 0) return false;
    std::memcpy(p, &current, sizeof current);
    ++ranges;
    return true;
  };
  bool failed = false;
  // Where the records went: an append that fails takes them out again.
  std::vector<int32_t> placedAt;
  bool fillHoles = !(dh->flags & kElementsIndexTable);
  if (fillHoles) RebuildFreeList(destination);
  int32_t cursor = fillHoles ? Header(destination)->freeHead : -1;
  bool stopped = !fillHoles;
  while (!failed && NextUsedElement(source, &index, &record)) {
    int32_t placed = -1;
    dh = Header(destination);
    char* slot = (!stopped && cursor >= 0) ? SlotAddress(dh, cursor) : nullptr;
    if (slot && SlotIsFree(dh, slot)) {
      // Fill the holes first, in slot order along the free list.
      int32_t next = NextFreeSlot(slot);
      std::memset(slot, 0, size_t(dh->stride));  // clears the free bits and the padding
      dh->usedCount++;
      std::memcpy(slot, record, size_t(size));
      placed = cursor;
      cursor = next;
    } else {
      if (!stopped && fillHoles) {
        stopped = true;
        dh->freeHead = -1;
      }
      placed = InsertElementData(destination, record);
      if (placed < 0) {
        failed = true;
        break;
      }
    }
    placedAt.push_back(placed);
    if (remap) {
      if (firstPlaced < 0) {
        firstPlaced = index;
        SetElementArrayRefValue(remap, index);
      }
      int32_t offset = placed - index;
      if (open && offset == current.offset && index == current.last + 1) {
        current.last = index;
      } else {
        if (!closeRange()) failed = true;
        current = IndexRange{index, index, offset};
        open = true;
      }
    }
  }
  if (!stopped) Header(destination)->freeHead = cursor;
  if (!failed && remap && !closeRange()) failed = true;
  if (failed) {
    // The destination as it was: nothing of the source half copied.
    for (auto at = placedAt.rbegin(); at != placedAt.rend(); ++at) DeleteElement(destination, *at);
    DisposeElementArray(remap);
    RaiseFailure(kErrNoMemory);
    return 0;
  }
  if (remap && ranges == 0) {
    DisposeElementArray(remap);
    remap = 0;
  }
  return remap;
}

int32_t MapIndexByRanges(ElementArray remap, int32_t oldIndex) {
  if (!remap) return oldIndex;
  ElementArrayHeader* h = Header(remap);
  if (!h || h->elementSize < int32_t(sizeof(IndexRange))) return -1;
  if (oldIndex < GetElementArrayRefValue(remap)) return oldIndex;
  int32_t lo = 0, hi = h->usedCount;
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    IndexRange range;
    void* p = ElementPointer(remap, mid);
    if (!p) return -1;
    std::memcpy(&range, p, sizeof range);
    if (oldIndex < range.first)
      hi = mid;
    else if (oldIndex > range.last)
      lo = mid + 1;
    else
      return oldIndex + range.offset;
  }
  return -1;
}

OSErr SetElementSize(ElementArray array, int32_t elementSize) {
  ElementArrayHeader* h = Header(array);
  if (!h) return kErrInvalidParameter;
  if (elementSize < 1) elementSize = 1;
  int64_t wide = StrideFor(elementSize, h->flags);
  if (wide >= kMaxElementStride) return kErrInvalidParameter;
  int32_t narrow = h->stride;
  if (wide <= narrow) {
    h->elementSize = elementSize;
    return noErr;
  }
  int32_t count = h->chunkCount;
  // Every chunk grows before any slot moves, so that a chunk that cannot grow
  // leaves the array as it was.
  for (int32_t c = count - 1; c >= 0; --c) {
    ElementChunkEntry entry = Chunks(h)[c];
    int64_t bytes = int64_t(entry.slotCount) * wide;
    if (bytes > kMaxBlockSize || SetHandleSize(entry.chunk, Size(bytes))) {
      for (int32_t k = c + 1; k < count; ++k)
        SetHandleSize(Chunks(h)[k].chunk, Size(int64_t(Chunks(h)[k].slotCount) * narrow));
      return kErrNoMemory;
    }
  }
  bool packed = (h->flags & kElementsPacked) != 0;
  bool oldRuns = narrow < 7;
  int32_t oldSize = std::min(h->elementSize, narrow);
  for (int32_t c = count - 1; c >= 0; --c) {
    ElementChunkEntry entry = Chunks(h)[c];
    char* base = HandleData(entry.chunk);
    for (int64_t k = int64_t(entry.slotCount) - 1; k >= 0; --k) {
      char* from = base + k * narrow;
      char* to = base + k * wide;
      char flag = packed ? 0 : from[narrow - 1];
      char run[2] = {from[0], narrow > 1 ? from[1] : char(0)};
      std::memmove(to, from, size_t(narrow));
      std::memset(to + narrow, 0, size_t(wide - narrow));
      if (packed || !(flag & 1)) {
        // A record's new bytes, and the old padding that becomes part of it, are clear.
        if (oldSize < narrow) std::memset(to + oldSize, 0, size_t(narrow - oldSize));
        if (!packed) to[wide - 1] = 0;
        continue;
      }
      to[narrow - 1] = 0;
      to[wide - 1] = flag;
      if (oldRuns) std::memcpy(to + 4, run, 2);
    }
  }
  h->stride = int32_t(wide);
  h->elementSize = elementSize;
  return noErr;
}

OSErr WriteElementArray(ElementArray array, StreamRef stream, ElementWalkProc proc) {
  if (!Header(array) || !stream) return kErrInvalidParameter;
  uint16_t flags = stream->flags;
  stream->flags |= kStreamBigEndianLengths;
  OSErr code = ArmFailureFrame([&] {
    WriteStoredForm(array, stream);
    VisitRecords(array, stream, proc);
  });
  stream->flags = flags;
  return code;
}

void SetElementArrayReadAllowance(int64_t bytes) { gMaxUnbackedSlotBytes = std::max<int64_t>(0, bytes); }

OSErr ReadElementArray(Zone zone, ElementArray* out, StreamRef stream, ElementWalkProc proc) {
  if (out) *out = 0;
  if (!out || !stream) return kErrInvalidParameter;
  uint16_t flags = stream->flags;
  ElementArray array = 0;
  OSErr code = ArmFailureFrame([&] {
    ReadStoredForm(zone, array, stream);
    VisitRecords(array, stream, proc);
  });
  stream->flags = flags;
  if (code) {
    DisposeElementArray(array);
    return code;
  }
  *out = array;
  return noErr;
}
