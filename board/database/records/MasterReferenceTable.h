// The master-reference table of a design: every device carries a list of
// (design serial, running number) pairs that names it across designs and
// engineering-change exchanges, even after its reference designator changes.
// The lists of all devices live in one table per design; an object holds the
// index of its entry (serialIndex), 0 for none.
//
// The table is an element array of 6-byte entries {u32 offset, u16 length}
// into its pair data, a handle kept in the array's reference value that holds
// the pair lists of all entries one after another (8 bytes a pair). Slot 0 is
// the array's dummy; the first entry, made with the table, is empty.
//
//   ElementArray table = NewMasterReferenceTable();
//   Handle pairs = 0;
//   AppendPairToHandle(&pairs, design->designSerial, --counter);
//   object->serialIndex = AddMasterReferenceEntry(table, pairs);
//   DisposeHandle(pairs);
//
// Its stored form is the last section of a design file: the entry array in
// the element-array stored form, a u32 byte count and the pair data. A reader
// never trusts an entry: every used entry must lie within the pair data.
#pragma once

#include <cstdint>

#include "kit/DataStream.h"
#include "kit/ElementArray.h"
#include "platform/core/Memory.h"

constexpr int32_t kMasterReferenceSize = 6;
constexpr int32_t kMasterReferencePairSize = 8;
// The most bytes one entry can name: 8191 pairs (its length is 16 bits).
constexpr int32_t kMaxMasterReferenceBytes = 65528;

#pragma pack(push, 2)
struct MasterReference {
  uint32_t offset;
  uint16_t length;
};
#pragma pack(pop)
static_assert(sizeof(MasterReference) == kMasterReferenceSize);

// ---- The table ------------------------------------------------------------------------
// A new table in the application zone: the dummy slot 0, one empty entry
// (index 1) and empty pair data; 0 when memory is short.
ElementArray NewMasterReferenceTable();
// Frees the pair data and the array; nothing for none.
void DisposeMasterReferenceTable(ElementArray table);
// The pair data attached to the table (0 none), and attaching new data (the
// old data is not freed).
Handle MasterReferencePairData(ElementArray table);
void SetMasterReferencePairData(ElementArray table, Handle pairs);
// Appends the list's bytes to the pair data and adds an entry {old data size,
// list size}; the new entry's index, or 0 when memory is short or the list is
// longer than an entry can name (the table is then as it was).
int32_t AddMasterReferenceEntry(ElementArray table, Handle pairs);
// The same from pairs in memory (first, second, first, second, ...).
int32_t AddMasterReferencePairs(ElementArray table, const uint32_t* pairs, int32_t pairCount);
// A new handle holding a copy of the entry's pairs (size 0 for an empty
// entry); 0 for an index that names no used entry, an entry outside the data,
// or when memory is short.
Handle GetMasterReferencePairs(ElementArray table, int32_t index);
// Frees the entry; its bytes stay in the data until the table is compacted.
void ReleaseMasterReference(ElementArray table, int32_t index);
// Rebuilds the data with only the bytes of used entries, in entry order, and
// moves their offsets; nothing changes when the new data cannot be had.
void CompactMasterReferenceTable(ElementArray table);

// Adds entries of pairs to a table, the pair data growing by half again as
// much whenever it is full (a design of many components is read in linear
// time instead of copying the data once per component). Finish, or the end
// of the appender's life, gives the data its exact size; until then the
// table is not to be written or read through other routines.
//
//   MasterReferenceAppender add(design->masterReferenceTable);
//   object->serialIndex = add.Add(pairs, pairCount);   // 0 without memory
//   add.Finish();
class MasterReferenceAppender {
 public:
  explicit MasterReferenceAppender(ElementArray table);
  ~MasterReferenceAppender() { Finish(); }
  MasterReferenceAppender(const MasterReferenceAppender&) = delete;
  MasterReferenceAppender& operator=(const MasterReferenceAppender&) = delete;
  // A new entry holding the pairs (at most kMaxMasterReferenceBytes of them;
  // more are cut); its index, or 0 when there is no memory (nothing is added
  // then).
  int32_t Add(const uint32_t* pairs, int32_t pairCount);
  void Finish();

 private:
  ElementArray table_;
  int32_t used_ = 0;  // bytes of pair data in use; -1 once finished
};

// ---- Pair lists -------------------------------------------------------------------------
// A relocatable block of 8-byte pairs {u32 first, u32 second}.
// Makes the handle (size 0) when it is 0, then appends the pair; false when
// memory is short (the list is then as it was).
bool AppendPairToHandle(Handle* pairs, uint32_t first, uint32_t second);
// Pair n (from 1); false when the list holds no pair n.
bool GetPairFromHandle(Handle pairs, int32_t n, uint32_t* first, uint32_t* second);
// The handle's size / 8; 0 for none.
int32_t CountHandlePairs(Handle pairs);

// ---- The stored form ----------------------------------------------------------------------
// The entry array, then a u32 byte count and the pair data. 0 or the first
// failure.
OSErr WriteMasterReferenceTable(ElementArray table, StreamRef stream);
// Reads what WriteMasterReferenceTable wrote into a new table that replaces
// (and frees) the one in *slot; entries and pair data are converted when
// swapped. On any failure *slot is left 0 and nothing the read made is kept:
//   - a damaged table (counts beyond the bytes left, entries of another size,
//     no dummy slot) gives its code;
//   - an entry that lies outside the pair data is told with the message of
//     kDamagedMasterReferenceMessage and gives kErrCancelled;
//   - pair data that cannot be had in memory is told with "Unable to allocate
//     Memory for internal master reference. Allocate more memory and reload
//     Document!" and gives kErrCancelled, so that the design is not opened
//     without its references (a later save would lose them).
// fileFlag is kept for the callers that tell the kinds of file apart.
OSErr ReadMasterReferenceTable(ElementArray* slot, StreamRef stream, bool swapped, bool fileFlag);
inline constexpr const char kDamagedMasterReferenceMessage[] =
    "The master reference table of this design is damaged: an entry lies outside its data. "
    "The design cannot be opened.";
inline constexpr const char kMasterReferenceMemoryMessage[] =
    "Unable to allocate Memory for internal master reference. Allocate more memory and reload "
    "Document!";
