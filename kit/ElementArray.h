// Element arrays: stores of fixed-size records addressed by a 32-bit index.
//
// Records live in one or more relocatable chunks so that no single block grows
// too large. Freed slots go on a free list and are reused, so an index stays
// valid for the life of its record (packed arrays excepted: they close holes
// at once). By convention index 0 means "none": loops over NextUsedElement
// start with the index 0 and advance before testing, so they never see slot 0.
//
// An array may be kept sorted by a compare procedure (reached in sorted order
// through an index table of logical indices), hold unique keys, or be packed
// (one chunk, no holes). Walks skip runs of free slots at once, follow
// deletions made by their procedure and can be stopped from inside it.
//
// Failures below a walk travel through failure frames (kit/FailureFrames.h).
#pragma once

#include <cstdint>

#include "kit/DataStream.h"
#include "platform/core/Memory.h"

// A handle to an ElementArrayHeader followed by its chunk table.
using ElementArray = Handle;

struct ElementWalk;

// Called for each record of a walk; the walk record gives the record's pointer
// and the caller's value. Dispose procedures have the same shape.
using ElementWalkProc = void (*)(ElementArray array, int32_t index, ElementWalk* walk);
using ElementDisposeProc = ElementWalkProc;
// Negative when the key sorts before the record, 0 when equal, positive after.
using ElementCompareProc = int32_t (*)(const void* key, const void* record);

// Flags of NewElementArray.
enum : int32_t {
  kElementsUnique = 1,           // sorted, an equal record is not added twice
  kElementsPacked = 2,           // one chunk, no holes, no flag byte
  kElementsSorted = 4,           // kept in the order of the compare procedure
  kElementsIndexTable = 8,       // logical indices reach slots through a table
  kElementsHalfAlign = 32,       // slots rounded to 2 bytes instead of 4
  kElementsNoRecordData = 0x80,  // records are not written by WriteElementArray
  kElementsGrowBySlot = 0x100,   // chunks grow one slot at a time
};

// Options of ForEachElement and FindSortedElement.
enum : int32_t {
  kFindFromEnd = 1,          // search backwards, take the last match
  kElementsKeepLocked = 64,  // chunks stay locked (and the key is copied first)
};

// The not-found mark of FindSortedElement; sorted arrays OR it with the index
// at which the key would be inserted.
constexpr int32_t kElementNotFound = INT32_MIN;

// Highest stride (bytes per slot) plus one, and most chunks an array may have.
constexpr int32_t kMaxElementStride = 65400;
constexpr int32_t kMaxElementChunks = 5450;

// The walk record of ForEachElement. Procedures read the first two fields;
// the rest belongs to the walk.
struct ElementWalk {
  void* element;         // the record being visited
  intptr_t callerValue;  // as given to ForEachElement
  int32_t index;         // current index
  int32_t step;          // to the next index (1; less after deletions)
  int32_t stopValue;     // given to StopElementWalk
  int32_t failureDepth;  // depth of the walk's own frame; 0 for no frame
  ElementWalk* outer;    // the enclosing walk over the same array
  uint8_t stopped;
};

// The header in memory. Its stored form is written field by field.
struct ElementArrayHeader {
  int32_t elementSize;
  int32_t stride;
  int32_t usedCount;
  int32_t indexLimit;        // one past the highest slot that exists
  int32_t elementsPerChunk;  // 0: one chunk without limit
  int32_t chunkCount;
  int32_t freeHead;    // first listed free slot, -1 when none
  ElementWalk* walks;  // innermost active walk
  int32_t flags;
  ElementDisposeProc disposeProc;
  ElementCompareProc compareProc;
  intptr_t refValue;
  int32_t indexCapacity;
  Handle indexTable;  // 32-bit slots, one per logical index; unused -1
  Handle keyScratch;
  int32_t lowestFreed;   // 0x7FFFFFFF when nothing was freed since the last rebuild
  int32_t highestFreed;  // -1 then
  Zone zone;
};

// One entry of the chunk table that follows the header.
#pragma pack(push, 4)
struct ElementChunkEntry {
  int32_t lockCount;
  int32_t slotCount;  // slots 0..slotCount-1 of the chunk exist
  Handle chunk;
};
#pragma pack(pop)
static_assert(sizeof(ElementChunkEntry) == 12);
static_assert(sizeof(ElementArrayHeader) % 4 == 0);

// A record of a remap table (PackElementArray, AppendElementArray): indices
// first..last moved by offset.
#pragma pack(push, 4)
struct IndexRange {
  int32_t first;
  int32_t last;
  int32_t offset;
};
#pragma pack(pop)
static_assert(sizeof(IndexRange) == 12);

// ---- Arrays -----------------------------------------------------------------

// zone 0 is the application zone. elementsPerChunk: -1 one unlimited chunk,
// 0 as many as fit in 65400 bytes, below -1 as many as fit in -n bytes,
// above 0 that many. 0 for a size below 1, a stride of 65400 or more, or no memory.
ElementArray NewElementArray(Zone zone, int32_t elementSize, int32_t elementsPerChunk, int32_t flags);
ElementArray CloneElementArray(Zone zone, ElementArray array);
// Calls no dispose procedure.
void DisposeElementArray(ElementArray array);
void ClearElementArray(ElementArray array);
void DisposeAllElements(ElementArray array);
ElementDisposeProc SetElementArrayDisposer(ElementArray array, ElementDisposeProc proc);
ElementCompareProc SetElementArrayCompare(ElementArray array, ElementCompareProc proc);
void SetElementArrayRefValue(ElementArray array, intptr_t value);
intptr_t GetElementArrayRefValue(ElementArray array);
int32_t CountElements(ElementArray array);

// ---- Records ----------------------------------------------------------------

// The record's address, or null when the index has no slot. Does not look at
// the free bit. With lock the chunk is kept from moving until UnlockElement.
void* ElementPointer(ElementArray array, int32_t index, bool lock = false);
void UnlockElement(ElementArray array, int32_t index);
void LockElementArray(ElementArray array);
void UnlockElementArray(ElementArray array);
bool IsElementFree(ElementArray array, int32_t index);
// Advances *index to the next record in use; false at the end (index set to
// the index limit, pointer to null). pointer may be null.
bool NextUsedElement(ElementArray array, int32_t* index, void** pointer);

// The records in use after an index, in the order NextUsedElement gives
// them, each chunk looked up once rather than for every record: for loops
// over large arrays. Records may be changed during the walk, but none added
// or removed, and the array not resized.
//   for (UsedElementWalk walk(array); walk.Next();) Use(walk.index(), walk.record());
class UsedElementWalk {
 public:
  explicit UsedElementWalk(ElementArray array, int32_t after = 0) : array_(array), index_(after) {}
  bool Next();
  int32_t index() const { return index_; }
  void* record() const { return record_; }

 private:
  ElementArray array_;
  int32_t index_;
  void* record_ = nullptr;
  const ElementArrayHeader* header_ = nullptr;
  int64_t first_ = 0, end_ = 0;  // the chunk at hand's slots [first_, end_)
  char* base_ = nullptr;         // and their bytes
};

// Calls proc for every record in use from start on, in index order (logical
// order for index-table arrays). -1 when the walk ran to the end, else the
// value given to StopElementWalk.
int32_t ForEachElement(ElementArray array, int32_t start, int32_t options, ElementWalkProc proc, intptr_t callerValue);
// Ends the walk from inside its procedure (does not return then).
void StopElementWalk(ElementWalk* walk, int32_t value);

// A new slot and its pointer; -1 for sorted or packed arrays and without room.
int32_t AddElement(ElementArray array, void** pointer);
// Copies the record in (sorted arrays at its place, after equal records).
// Unique arrays give the index of an equal record already present. -1 without room.
int32_t InsertElementData(ElementArray array, const void* record);
// Whether the last InsertElementData stored a new record.
bool LastInsertAdded();
void GetElementData(ElementArray array, int32_t index, void* buffer);
void PutElementData(ElementArray array, int32_t index, const void* buffer);
void DeleteElement(ElementArray array, int32_t index);
void DisposeElement(ElementArray array, int32_t index);
// The index of a record equal to the key; not found: kElementNotFound, ORed
// with the insertion index for sorted arrays.
int32_t FindSortedElement(ElementArray array, int32_t start, const void* key, int32_t options);
void RebuildFreeList(ElementArray array);
// The comparison of arrays without a compare procedure: first signed 32-bit values.
int32_t CompareLongs(const void* key, const void* record);

// ---- Packing, appending and the stored form ------------------------------------

// Closes the holes of the array. Returns the remap table of old to new
// indices when asked for and something moved, else 0. Nothing happens while
// a walk over the array is active or when no slot is free.
ElementArray PackElementArray(ElementArray array, bool wantRemap);
// Copies the records in use of source from first on into destination (free
// slots first). The remap table of source to destination indices is made
// only for unsorted destinations when asked for. When memory runs out the
// records copied into an unsorted destination are taken out again and the
// failure is raised.
ElementArray AppendElementArray(ElementArray source, ElementArray destination, int32_t first, bool wantRemap);
// The new index of an old one; -1 when it has none.
int32_t MapIndexByRanges(ElementArray remap, int32_t oldIndex);
// Sets the element size, widening the slots when they become larger.
// 0, 8 when a chunk cannot grow, 87 for a size whose stride is too large.
OSErr SetElementSize(ElementArray array, int32_t elementSize);
// With a procedure every record is then visited (chunks locked, caller value
// the stream); it reports failure with StopElementWalk(walk, code).
OSErr WriteElementArray(ElementArray array, StreamRef stream, ElementWalkProc proc);
OSErr ReadElementArray(Zone zone, ElementArray* out, StreamRef stream, ElementWalkProc proc);

// ---- Shared by the two halves of the implementation -------------------------------

namespace element_array_detail {

constexpr int32_t kNoneFreed = 0x7FFFFFFF;
constexpr int32_t kMaxRunLength = 32767;

inline ElementArrayHeader* Header(ElementArray array) {
  return reinterpret_cast<ElementArrayHeader*>(HandleData(array));
}
inline ElementChunkEntry* Chunks(ElementArrayHeader* h) { return reinterpret_cast<ElementChunkEntry*>(h + 1); }
inline int32_t HeaderBytes(int32_t chunks) {
  return int32_t(sizeof(ElementArrayHeader)) + chunks * int32_t(sizeof(ElementChunkEntry));
}
// The stride of a size under the flags (may be 65400 or more: not usable).
int64_t StrideFor(int64_t elementSize, int32_t flags);
int32_t NormalizeFlags(int32_t flags);
// The slot's address, or null when it does not exist.
char* SlotAddress(ElementArrayHeader* h, int32_t slot);
// The flag byte's bit of a free slot (the slot's last byte; packed arrays have none).
constexpr uint8_t kSlotFree = 1;
inline bool SlotIsFree(const ElementArrayHeader* h, const char* slot) {
  return !(h->flags & kElementsPacked) && (uint8_t(slot[h->stride - 1]) & kSlotFree);
}
void MarkSlotFree(const ElementArrayHeader* h, char* slot, int32_t runLength);
int32_t FreeRunLength(const char* slot);
int32_t NextFreeSlot(const char* slot);
void SetNextFreeSlot(char* slot, int32_t next);
void LockChunk(ElementArrayHeader* h, int32_t chunk);
void UnlockChunk(ElementArrayHeader* h, int32_t chunk);

}  // namespace element_array_detail
