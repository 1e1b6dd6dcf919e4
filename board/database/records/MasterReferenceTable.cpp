#include "board/database/records/MasterReferenceTable.h"

#include <algorithm>
#include <cstring>

#include "board/database/records/ShellHooks.h"
#include "kit/ByteOrder.h"
#include "kit/FailureFrames.h"

namespace {

// The entry at a used index (slot 0 is the dummy, never an entry).
MasterReference* Entry(ElementArray table, int32_t index) {
  if (!table || index < 1 || IsElementFree(table, index)) return nullptr;
  return static_cast<MasterReference*>(ElementPointer(table, index));
}

int32_t DataSize(Handle data) { return IsValidHandle(data) ? GetHandleSize(data) : 0; }

bool EntryWithin(const MasterReference& entry, int32_t dataSize) {
  return int64_t(entry.offset) + entry.length <= int64_t(dataSize);
}

// The data handle of the table, made (empty) when it has none.
Handle PairDataOf(ElementArray table) {
  Handle data = MasterReferencePairData(table);
  if (IsValidHandle(data)) return data;
  data = NewHandleInZone(gApplicationZone, 0, false);
  if (data) SetMasterReferencePairData(table, data);
  return data;
}

// Appends the bytes and an entry naming them; 0 (and the table as it was)
// when memory is short or there are too many bytes for one entry.
int32_t AddEntryBytes(ElementArray table, const void* bytes, int32_t count) {
  if (!table || count < 0 || count > kMaxMasterReferenceBytes) return 0;
  Handle data = PairDataOf(table);
  if (!data) return 0;
  const int32_t old = GetHandleSize(data);
  if (count > 0 && PtrAndHand(bytes, data, count) != noErr) return 0;
  void* slot = nullptr;
  int32_t index = AddElement(table, &slot);
  if (index < 1 || !slot) {
    SetHandleSize(data, old);
    return 0;
  }
  const MasterReference entry{uint32_t(old), uint16_t(count)};
  std::memcpy(slot, &entry, sizeof entry);
  return index;
}

void SwapMasterReference(ElementArray, int32_t, ElementWalk* walk) { SwapByTemplate(walk->element, "LW"); }

}  // namespace

// ---- The table ------------------------------------------------------------------------

ElementArray NewMasterReferenceTable() {
  ElementArray table = NewElementArray(gApplicationZone, kMasterReferenceSize, 0, 0);
  if (!table) return 0;
  void* dummy = nullptr;
  if (AddElement(table, &dummy) != 0 || !dummy) {
    DisposeElementArray(table);
    return 0;
  }
  std::memset(dummy, 0, kMasterReferenceSize);
  SetElementArrayRefValue(table, 0);
  if (AddEntryBytes(table, nullptr, 0) != 1) {
    DisposeMasterReferenceTable(table);
    return 0;
  }
  return table;
}

Handle MasterReferencePairData(ElementArray table) { return table ? Handle(GetElementArrayRefValue(table)) : 0; }

void SetMasterReferencePairData(ElementArray table, Handle pairs) {
  if (table) SetElementArrayRefValue(table, intptr_t(pairs));
}

void DisposeMasterReferenceTable(ElementArray table) {
  if (!table) return;
  Handle pairs = MasterReferencePairData(table);
  if (IsValidHandle(pairs)) DisposeHandle(pairs);
  DisposeElementArray(table);
}

int32_t AddMasterReferenceEntry(ElementArray table, Handle pairs) {
  int32_t count = DataSize(pairs);
  if (count == 0) return AddEntryBytes(table, nullptr, 0);
  HLock(pairs);
  int32_t index = AddEntryBytes(table, HandleData(pairs), count);
  HUnlock(pairs);
  return index;
}

int32_t AddMasterReferencePairs(ElementArray table, const uint32_t* pairs, int32_t pairCount) {
  if (pairCount < 0 || (pairCount > 0 && !pairs)) return 0;
  return AddEntryBytes(table, pairs, int32_t(std::min<int64_t>(int64_t(pairCount) * 8, INT32_MAX)));
}

Handle GetMasterReferencePairs(ElementArray table, int32_t index) {
  const MasterReference* entry = Entry(table, index);
  if (!entry) return 0;
  const MasterReference e = *entry;
  Handle data = MasterReferencePairData(table);
  if (!EntryWithin(e, DataSize(data))) return 0;
  Handle copy = NewHandleInZone(gApplicationZone, e.length, false);
  if (!copy) return 0;
  if (e.length > 0) std::memcpy(HandleData(copy), HandleData(data) + e.offset, e.length);
  return copy;
}

void ReleaseMasterReference(ElementArray table, int32_t index) {
  if (Entry(table, index)) DeleteElement(table, index);
}

void CompactMasterReferenceTable(ElementArray table) {
  if (!table) return;
  Handle old = MasterReferencePairData(table);
  const int32_t oldSize = DataSize(old);
  // An entry reaching past the data keeps what lies within it.
  auto lengthWithin = [oldSize](const MasterReference* entry) {
    if (int64_t(entry->offset) >= oldSize) return int32_t(0);
    return int32_t(std::min<int64_t>(entry->length, oldSize - int64_t(entry->offset)));
  };
  // Entries read from a file may name the same bytes twice, so the new data
  // is measured first rather than taken to be at most the old size.
  int64_t needed = 0;
  int32_t index = 0;
  void* p = nullptr;
  while (NextUsedElement(table, &index, &p)) needed += lengthWithin(static_cast<MasterReference*>(p));
  if (needed > kMaxBlockSize) return;
  Handle fresh = NewHandleInZone(gApplicationZone, Size(needed), false);
  if (!fresh) return;
  int32_t used = 0;
  index = 0;
  while (NextUsedElement(table, &index, &p)) {
    auto* entry = static_cast<MasterReference*>(p);
    const int32_t length = lengthWithin(entry);
    if (length > 0) std::memcpy(HandleData(fresh) + used, HandleData(old) + entry->offset, length);
    entry->offset = uint32_t(used);
    entry->length = uint16_t(length);
    used += length;
  }
  SetHandleSize(fresh, used);
  if (IsValidHandle(old)) DisposeHandle(old);
  SetMasterReferencePairData(table, fresh);
}

// ---- Appending many entries -------------------------------------------------------------

MasterReferenceAppender::MasterReferenceAppender(ElementArray table) : table_(table) {
  used_ = DataSize(MasterReferencePairData(table));
}

int32_t MasterReferenceAppender::Add(const uint32_t* pairs, int32_t pairCount) {
  if (!table_ || used_ < 0 || pairCount < 0 || (pairCount > 0 && !pairs)) return 0;
  Handle data = PairDataOf(table_);
  if (!data) return 0;
  int32_t bytes = int32_t(std::min<int64_t>(int64_t(pairCount) * kMasterReferencePairSize, kMaxMasterReferenceBytes));
  Size room = GetHandleSize(data);
  if (int64_t(used_) + bytes > room) {
    int64_t grown = std::max<int64_t>(int64_t(used_) + bytes, int64_t(room) * 3 / 2 + 64);
    if (grown > kMaxBlockSize || SetHandleSize(data, Size(grown)) != noErr) {
      if (SetHandleSize(data, used_ + bytes) != noErr) return 0;
    }
  }
  void* slot = nullptr;
  int32_t index = AddElement(table_, &slot);
  if (index < 1 || !slot) return 0;
  const MasterReference entry{uint32_t(used_), uint16_t(bytes)};
  std::memcpy(slot, &entry, sizeof entry);
  if (bytes > 0) std::memcpy(HandleData(data) + used_, pairs, size_t(bytes));
  used_ += bytes;
  return index;
}

void MasterReferenceAppender::Finish() {
  if (!table_ || used_ < 0) return;
  Handle data = MasterReferencePairData(table_);
  if (IsValidHandle(data) && GetHandleSize(data) != used_) SetHandleSize(data, used_);
  used_ = -1;
}

// ---- Pair lists -------------------------------------------------------------------------

bool AppendPairToHandle(Handle* pairs, uint32_t first, uint32_t second) {
  if (!pairs) return false;
  bool made = false;
  if (!*pairs) {
    *pairs = NewHandleInZone(gApplicationZone, 0, false);
    if (!*pairs) return false;
    made = true;
  }
  const uint32_t pair[2] = {first, second};
  if (PtrAndHand(pair, *pairs, sizeof pair) == noErr) return true;
  if (made) {
    DisposeHandle(*pairs);
    *pairs = 0;
  }
  return false;
}

bool GetPairFromHandle(Handle pairs, int32_t n, uint32_t* first, uint32_t* second) {
  if (n < 1 || n > CountHandlePairs(pairs)) return false;
  uint32_t pair[2];
  std::memcpy(pair, HandleData(pairs) + int64_t(n - 1) * kMasterReferencePairSize, sizeof pair);
  if (first) *first = pair[0];
  if (second) *second = pair[1];
  return true;
}

int32_t CountHandlePairs(Handle pairs) { return DataSize(pairs) / kMasterReferencePairSize; }

// ---- The stored form ----------------------------------------------------------------------

OSErr WriteMasterReferenceTable(ElementArray table, StreamRef stream) {
  if (!table || !stream) return kErrInvalidParameter;
  Handle pairs = MasterReferencePairData(table);
  // Free slots are listed in slot order, as a reader lists them.
  if (ElementArrayHeader* h = element_array_detail::Header(table); h->indexLimit > 0 && !(h->flags & kElementsPacked)) {
    h->lowestFreed = 0;
    h->highestFreed = h->indexLimit - 1;
    RebuildFreeList(table);
  }
  // The handle of the pair data means nothing in a file: the stored form
  // carries 0 in its place, so that the same table always gives the same bytes.
  SetElementArrayRefValue(table, 0);
  OSErr code = ArmFailureFrame([&] {
    RaiseFailure(WriteElementArray(table, stream, nullptr));
    int32_t count = DataSize(pairs);
    RaiseFailure(WriteStreamLong(stream, count));
    if (count > 0) {
      HLock(pairs);
      OSErr err = WriteStream(stream, HandleData(pairs), count);
      HUnlock(pairs);
      RaiseFailure(err);
    }
  });
  SetElementArrayRefValue(table, intptr_t(pairs));
  return code;
}

OSErr ReadMasterReferenceTable(ElementArray* slot, StreamRef stream, bool swapped, bool) {
  if (!slot || !stream) return kErrInvalidParameter;
  DisposeMasterReferenceTable(*slot);
  *slot = 0;
  ElementArray table = 0;
  Handle pairs = 0;
  OSErr code = ArmFailureFrame([&] {
    RaiseFailure(ReadElementArray(gApplicationZone, &table, stream, nullptr));
    const ElementArrayHeader* h = element_array_detail::Header(table);
    if (h->elementSize != kMasterReferenceSize || h->indexLimit < 1 || IsElementFree(table, 0))
      RaiseFailure(kErrInvalidParameter);
    // The stored reference value is the writer's; the table's own comes below.
    SetElementArrayRefValue(table, 0);
    if (swapped) ForEachElement(table, 0, 0, SwapMasterReference, 0);
    int32_t count = 0;
    RaiseFailure(ReadStreamLong(stream, &count));
    if (count < 0) RaiseFailure(kErrInvalidParameter);
    if (count > StreamBytesLeft(stream)) RaiseFailure(kErrEndOfFile);
    // Every used entry must name bytes of the data.
    int32_t index = 0;
    void* p = nullptr;
    while (NextUsedElement(table, &index, &p)) {
      MasterReference entry;
      std::memcpy(&entry, p, sizeof entry);
      if (!EntryWithin(entry, count)) {
        ShowErrorAlertText(kDamagedMasterReferenceMessage);
        RaiseFailure(kErrCancelled);
      }
    }
    pairs = NewHandleInZone(gApplicationZone, count, false);
    if (!pairs) {
      // Going on without the pairs would open a design whose next save
      // writes an empty table: the references would be lost.
      ShowErrorAlertText(kMasterReferenceMemoryMessage);
      RaiseFailure(kErrCancelled);
    }
    if (count > 0) RaiseFailure(ReadStreamExactly(stream, HandleData(pairs), count));
    // The pairs are two 32-bit values each; they convert like the entries.
    if (swapped) SwapLongs(HandleData(pairs), count & ~3);
  });
  if (code) {
    if (pairs) DisposeHandle(pairs);
    DisposeElementArray(table);
    return code;
  }
  SetMasterReferencePairData(table, pairs);
  *slot = table;
  return noErr;
}
