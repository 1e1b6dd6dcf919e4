#include "schematic/database/packages/PackageReference.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "kit/ByteOrder.h"
#include "kit/FailureFrames.h"
#include "kit/RecordMaintenance.h"
#include "platform/core/SafeWrite.h"
#include "schematic/database/records/SheetRecords.h"

PackageReferenceState gPackageReference;

namespace {

// An index built in memory carries this in its reference value: its elements
// name package records, one element per package and class, not chains.
constexpr intptr_t kIndexBuiltInMemory = 0x4D454D31;

OSErr Damaged(const char* reason) {
  NoteSheetDamage(reason);
  return kErrSheetDamaged;
}

void RaiseDamaged(const char* reason) { RaiseFailure(Damaged(reason)); }

void Progress(PackageReferenceState* state, int16_t phase) {
  if (state->progress) state->progress(phase);
}

// ---- The field walk ----

struct Walker {
  uint8_t* base;
  int32_t size;
  int32_t at = 0;
  void* userData;
  PackageFieldProc proc;
  bool convertFirst;
  bool stopped = false;

  // Hands the field on: the copy of a head is taken from the bytes the way
  // the direction asks (before the procedure when writing, after when reading).
  void Field(int32_t length, int16_t kind, void* copy = nullptr, int32_t copySize = 0) {
    if (stopped) return;
    if (length < 0 || length > size - at) RaiseDamaged("a package field runs past its record");
    uint8_t* field = base + at;
    if (copy && convertFirst) std::memcpy(copy, field, size_t(copySize));
    if (proc && proc(field, length, kind, userData)) stopped = true;
    if (copy && !convertFirst) std::memcpy(copy, field, size_t(copySize));
    at += length;
  }
};

struct PackageBuild {
  Handle package = 0;
  Handle chain = 0;  // pushed at the head, reversed at the end
};

Handle NewChainNode(const uint8_t* text, int32_t length) {
  length = std::min(length, kMaxHiddenConnectionText);
  Handle node = NewHandleClear(std::max<Size>(kPackageNameMinimumSize, kPackageNameHeadSize + 1 + length));
  if (!node) RaiseFailure(kErrNoMemory);
  PackageNameRecord* r = HandleAs<PackageNameRecord>(node);
  r->index = 0;
  r->next = 0;
  r->name[0] = uint8_t(length);
  std::memcpy(r->name + 1, text, size_t(length));
  return node;
}

Handle ChainNext(Handle node) { return HandleAs<PackageNameRecord>(node)->next; }

Handle ReverseChain(Handle first) {
  Handle reversed = 0;
  while (first) {
    Handle next = ChainNext(first);
    HandleAs<PackageNameRecord>(first)->next = reversed;
    reversed = first;
    first = next;
  }
  return reversed;
}

bool LoadField(void* field, int32_t length, int16_t kind, void* userData) {
  auto* build = static_cast<PackageBuild*>(userData);
  Handle p = build->package;
  switch (kind) {
    case kPackageHeadField: {
      PackageRecordHead head;
      std::memcpy(&head, field, sizeof head);
      if (head.sectionCount > 0) {
        Handle sections = NewHandleClear(Size(head.sectionCount) * Size(sizeof(ComponentSection)));
        if (!sections) RaiseFailure(kErrNoMemory);
        PackageOf(p)->sections = sections;
      }
      break;
    }
    case kPackageStringsField: {
      Handle fields = NewHandle(length);
      if (!fields) RaiseFailure(kErrNoMemory);
      std::memcpy(HandleData(fields), field, size_t(length));
      PackageOf(p)->packageFields = fields;
      break;
    }
    case kSectionHeadField: {
      PackageSectionHead head;
      std::memcpy(&head, field, sizeof head);
      SheetPackage* package = PackageOf(p);
      ComponentSection& section = SectionsOf(package->sections)[package->sectionCount];
      section = ComponentSection{nullptr, head.classId, 0, head.pairCount};
      ++package->sectionCount;
      break;
    }
    case kPinSwapTextField:
      // A pair count without its text names no pins.
      if (length == 0) SectionsOf(PackageOf(p)->sections)[PackageOf(p)->sectionCount - 1].pinSwapCount = 0;
      if (length > 0) {
        Handle swaps = NewHandle(length);
        if (!swaps) RaiseFailure(kErrNoMemory);
        std::memcpy(HandleData(swaps), field, size_t(length));
        SheetPackage* package = PackageOf(p);
        SectionsOf(package->sections)[package->sectionCount - 1].pinSwaps = swaps;
      }
      break;
    case kHiddenTextField:
      if (length > 0) {
        Handle node = NewChainNode(static_cast<const uint8_t*>(field), length);
        HandleAs<PackageNameRecord>(node)->next = build->chain;
        build->chain = node;
      }
      break;
    default:
      break;
  }
  return false;
}

struct Collected {
  std::string strings;
  std::vector<uint32_t> classIds;
  std::vector<int32_t> sectionOffsets;  // of each section head, in the record
  std::vector<ClassIdEntry> entries;
  uint8_t* base = nullptr;
};

bool CollectField(void* field, int32_t length, int16_t kind, void* userData) {
  auto* c = static_cast<Collected*>(userData);
  if (kind == kPackageStringsField) c->strings.assign(static_cast<const char*>(field), size_t(length));
  if (kind == kClassIdEntryField) {
    ClassIdEntry e;
    std::memcpy(&e, field, sizeof e);
    c->entries.push_back(e);
  }
  if (kind == kSectionHeadField) {
    uint32_t id;
    std::memcpy(&id, field, 4);
    c->classIds.push_back(id);
    c->sectionOffsets.push_back(int32_t(static_cast<uint8_t*>(field) - c->base));
  }
  return false;
}

// Reads the package record at the position and walks it into the collection.
OSErr CollectPackage(PackageReferenceState* state, int32_t position, Collected* c) {
  Handle record = 0;
  OSErr err = ReadPackageRecord(state, position, &record);
  if (err) return err;
  HLock(record);
  c->base = reinterpret_cast<uint8_t*>(HandleData(record));
  err = WalkPackageRecordFields(record, c, CollectField, false);
  DisposeHandle(record);
  return err;
}

// The class each class-ID entry stands for: the class of the section head
// its distance leads to. An entry that leads anywhere else, or repeats a
// class of an earlier entry, stands for none (-1).
std::vector<int64_t> EntryClasses(const Collected& c) {
  std::vector<int64_t> out;
  for (size_t i = 0; i < c.entries.size(); ++i) {
    int32_t offset = int32_t(sizeof(PackageRecordHead) + 8 * i);
    auto at = std::find(c.sectionOffsets.begin(), c.sectionOffsets.end(), offset + int32_t(c.entries[i].distance));
    int64_t classId = at == c.sectionOffsets.end() ? -1 : int64_t(c.classIds[size_t(at - c.sectionOffsets.begin())]);
    if (classId >= 0 && std::find(out.begin(), out.end(), classId) != out.end()) classId = -1;
    if (offset > 0x8000) classId = -1;  // beyond what its back offset can say
    out.push_back(classId);
  }
  return out;
}

// ---- Package positions ----

void ForgetPackagePositions(PackageReferenceState* state) {
  DisposeHandle(state->packagePositions);
  state->packagePositions = 0;
}

// Kept when memory allows (else collected again when next needed).
void KeepPackagePositions(PackageReferenceState* state, const std::vector<int32_t>& positions) {
  ForgetPackagePositions(state);
  Handle known = NewHandle(Size(positions.size() * 4));
  if (!known) return;
  if (!positions.empty()) std::memcpy(HandleData(known), positions.data(), positions.size() * 4);
  state->packagePositions = known;
}

// The sorted positions of the package records, collected once and kept until
// the file changes (the index is dropped with every change).
OSErr PackagePositions(PackageReferenceState* state, std::vector<int32_t>* out) {
  out->clear();
  if (Handle known = state->packagePositions) {
    const int32_t* p = HandleAs<int32_t>(known);
    out->assign(p, p + GetHandleSize(known) / 4);
    return noErr;
  }
  int32_t position = 0, size = 0;
  for (;;) {
    uint8_t id = kPackageRecordId;  // the id sought, then the id found
    OSErr err = NextRecord(&state->file, &position, &size, &id);
    if (err) return err;
    if (!position) break;
    out->push_back(position);
    Progress(state, kPackageProgressStep);
  }
  KeepPackagePositions(state, *out);
  return noErr;
}

// ---- Index arrays ----

int32_t CompareClassIds(const void* key, const void* record) {
  uint32_t a = static_cast<const PackageIndexElement*>(key)->classId;
  uint32_t b = static_cast<const PackageIndexElement*>(record)->classId;
  // Class IDs use all 32 bits: a plain difference would wrap.
  return a < b ? -1 : a > b ? 1 : 0;
}

ElementArray NewIndexArray(bool unique) {
  ElementArray index = NewElementArray(0, sizeof(PackageIndexElement), 0,
                                       unique ? (kElementsUnique | kElementsSorted) : kElementsSorted);
  if (!index) RaiseFailure(kErrNoMemory);
  SetElementArrayCompare(index, CompareClassIds);
  return index;
}

PackageIndexElement* IndexElement(ElementArray index, int32_t i) {
  return static_cast<PackageIndexElement*>(ElementPointer(index, i));
}

void SwapIndexElements(ElementArray index) {
  int32_t count = CountElements(index);
  for (int32_t i = 0; i < count; ++i) SwapByTemplate(IndexElement(index, i), kPackageIndexElementTemplate);
}

// The record at the position is of the id and at least `least` bytes long.
bool RecordIs(PackageReferenceState* state, int32_t position, uint8_t want, int32_t least, int32_t* size) {
  if (position <= 0) return false;
  uint8_t id = 0;
  *size = 0;
  return GetRecordHead(&state->file, position, size, &id) == noErr && id == want && *size >= least;
}

uint32_t RecordCount(PackageReferenceState* state, int32_t position) {
  uint32_t count = 0;
  int32_t n = 4;
  ReadRecordData(&state->file, position, &count, &n);
  return n == 4 ? FromBigEndian32(count) : 0;
}

// The stored index at the position, when it holds count elements of the
// right size in strictly ascending class order; else none.
ElementArray ReadStoredIndex(PackageReferenceState* state, int32_t position, uint32_t count) {
  Handle data = 0;
  if (ReadRecordHandle(&state->file, position, &data)) return 0;
  ElementArray index = 0;
  StreamRef stream = nullptr;
  bool good = GetHandleSize(data) >= 4 && OpenStream(kStreamBlock, int32_t(data), &stream) == noErr;
  if (good) {
    good = SkipStream(stream, 4) == noErr && ReadElementArray(0, &index, stream, nullptr) == noErr;
    CloseStream(stream);
  }
  DisposeHandle(data);
  if (!good) return 0;
  const ElementArrayHeader* h = HandleAs<ElementArrayHeader>(index);
  good = h->elementSize == int32_t(sizeof(PackageIndexElement)) && (h->flags & kElementsSorted) &&
         (h->flags & kElementsIndexTable) && uint32_t(CountElements(index)) == count;
  if (good) {
    SwapIndexElements(index);
    SetElementArrayCompare(index, CompareClassIds);
    SetElementArrayRefValue(index, 0);
    for (int32_t i = 0; good && i < int32_t(count); ++i) {
      const PackageIndexElement* e = IndexElement(index, i);
      good = e && (i == 0 || IndexElement(index, i - 1)->classId < e->classId);
    }
  }
  if (!good) {
    DisposeElementArray(index);
    return 0;
  }
  return index;
}

// The first id-4 record of the file, with its count.
void FindIndexRecord(PackageReferenceState* state) {
  int32_t position = 0, size = 0;
  if (FindRecordById(&state->file, kPackageIndexId, &position, &size, true) == noErr && position && size >= 4) {
    state->root.indexPosition = uint32_t(position);
    state->root.indexCount = RecordCount(state, position);
  } else {
    state->root.indexPosition = 0;
    state->root.indexCount = 0;
  }
  state->rootChanged = 1;
}

// The index named by the root when it can be used.
ElementArray UsableStoredIndex(PackageReferenceState* state) {
  int32_t size = 0;
  int32_t position = int32_t(state->root.indexPosition);
  if (!RecordIs(state, position, kPackageIndexId, 4, &size)) return 0;
  if (RecordCount(state, position) != state->root.indexCount) return 0;
  return ReadStoredIndex(state, position, state->root.indexCount);
}

// One element per package and class, naming the package record: for a file
// whose chains cannot be trusted.
ElementArray BuildIndexInMemory(PackageReferenceState* state) {
  std::vector<int32_t> positions;
  RaiseFailure(PackagePositions(state, &positions));
  ElementArray index = NewIndexArray(false);
  SetElementArrayRefValue(index, kIndexBuiltInMemory);
  OSErr err = ArmFailureFrame([&] {
    for (int32_t position : positions) {
      Collected c;
      if (CollectPackage(state, position, &c)) continue;  // a damaged package is left out
      // The classes the chains would give the package, nothing more.
      for (int64_t id : EntryClasses(c)) {
        if (id < 0) continue;
        PackageIndexElement e{uint32_t(position), uint32_t(id)};
        if (InsertElementData(index, &e) < 0) RaiseFailure(kErrNoMemory);
      }
    }
  });
  if (err) {
    DisposeElementArray(index);
    RaiseFailure(err);
  }
  if (CountElements(index) == 0) {
    DisposeElementArray(index);
    return 0;
  }
  return index;
}

// The package record whose class-ID entry lies at the file position, checked:
// the back offset leads to the data of a package record holding the entry.
int32_t EntryRecord(const std::vector<int32_t>& positions, int32_t entryPosition, const ClassIdEntry& e,
                    PackageReferenceState* state) {
  int32_t offset = -int32_t(int16_t(e.backOffset));
  int32_t record = entryPosition - offset;
  if (offset < int32_t(sizeof(PackageRecordHead)) || (offset - 8) % 8 != 0) return 0;
  if (!std::binary_search(positions.begin(), positions.end(), record)) return 0;
  int32_t size = 0;
  if (!RecordIs(state, record, kPackageRecordId, offset + 8, &size)) return 0;
  return record;
}

void AppendPosition(Handle* positions, uint32_t position) {
  if (!*positions) {
    *positions = NewHandle(0);
    if (!*positions) RaiseFailure(kErrNoMemory);
  }
  if (PtrAndHand(&position, *positions, 4)) RaiseFailure(kErrNoMemory);
}

void WriteRoot(PackageReferenceState* state) {
  PackageFileRoot stored = state->root;
  SwapByTemplate(&stored, kPackageRootTemplate);
  // A root record shorter than the root (a damaged file's) is not written
  // over: the bytes after it are the next record's. It gives way to a new one.
  int32_t size = 0;
  uint8_t id = 0;
  if (GetRecordHead(&state->file, state->rootPosition, &size, &id) != noErr || id != kPackageRootId ||
      size < int32_t(sizeof stored)) {
    if (id == kPackageRootId) RaiseFailure(FreeRecord(&state->file, state->rootPosition));
    RaiseFailure(WriteRecordById(&state->file, kPackageRootId, sizeof stored, &stored, &state->rootPosition));
    return;
  }
  RaiseFailure(SetStreamPosition(state->file.stream, state->rootPosition));
  RaiseFailure(WriteStream(state->file.stream, &stored, sizeof stored));
}

}  // namespace

// ---- Field strings ----

bool PackageHasNames(Handle fields) {
  if (!fields) return false;
  std::string_view all(HandleData(fields), size_t(GetHandleSize(fields)));
  size_t tab = all.find('\t');
  if (tab == std::string_view::npos) return false;  // no field 2
  return !TrimBlanks(GetTabField(all, 1)).empty() && !TrimBlanks(GetTabField(all, 2)).empty();
}

void DisposeHiddenConnectionChain(Handle first) {
  while (first) {
    Handle next = ChainNext(first);
    DisposeHandle(first);
    first = next;
  }
}

void DisposeSheetPackage(Handle package, bool chain) {
  if (!package) return;
  if (chain) {
    DisposeHiddenConnectionChain(PackageOf(package)->hiddenNames);
    PackageOf(package)->hiddenNames = 0;
  }
  DisposeSheetPackage(package);
}

// ---- The field walk ----

OSErr WalkPackageRecordFields(Handle record, void* userData, PackageFieldProc proc, bool convertFirst) {
  if (!record) return kErrInvalidParameter;
  bool wasLocked = HIsLocked(record);
  HLock(record);
  Walker w{
      reinterpret_cast<uint8_t*>(HandleData(record)), int32_t(GetHandleSize(record)), 0, userData, proc, convertFirst};
  OSErr err = ArmFailureFrame([&] {
    PackageRecordHead head;
    w.Field(sizeof head, kPackageHeadField, &head, sizeof head);
    if (w.stopped) return;
    if (head.sectionCount > kMaxStoredSections) RaiseDamaged("a package with more than 26 sections");
    for (int32_t i = 0; i < head.classIdCount && !w.stopped; ++i) w.Field(sizeof(ClassIdEntry), kClassIdEntryField);
    w.Field(head.stringsLength, kPackageStringsField);
    for (int32_t i = 0; i < head.sectionCount && !w.stopped; ++i) {
      PackageSectionHead section;
      w.Field(sizeof section, kSectionHeadField, &section, sizeof section);
      if (w.stopped) break;
      w.Field(section.pinSwapLength, kPinSwapTextField);
    }
    for (int32_t i = 0; i < head.hiddenCount && !w.stopped; ++i) {
      uint16_t length = 0;
      w.Field(2, kHiddenLengthField, &length, 2);
      if (w.stopped) break;
      w.Field(length, kHiddenTextField);
    }
    if (!w.stopped && w.at != w.size) RaiseDamaged("a package record with bytes after its last field");
  });
  if (!wasLocked) HUnlock(record);
  return err;
}

bool SwapPackageFieldProc(void* field, int32_t length, int16_t kind, void*) {
  switch (kind) {
    case kPackageHeadField:
      SwapByTemplate(field, "W4");
      break;
    case kClassIdEntryField:
      SwapByTemplate(field, kClassIdEntryTemplate);
      break;
    case kSectionHeadField:
      SwapByTemplate(field, kSectionHeadTemplate);
      break;
    case kHiddenLengthField:
      SwapByTemplate(field, "W");
      break;
    default:
      (void)length;
      break;
  }
  return false;
}

// ---- Package records ----

OSErr ReadPackageRecord(PackageReferenceState* state, int32_t position, Handle* record) {
  *record = 0;
  if (!PackageReferenceIsOpen(state)) return kErrInvalidParameter;
  int32_t size = 0;
  uint8_t id = 0;
  OSErr err = GetRecordHead(&state->file, position, &size, &id);
  if (err) return err;
  if (id != kPackageRecordId) return Damaged("a position that is not a package record");
  Handle data = 0;
  err = ReadRecordHandle(&state->file, position, &data);
  if (err) return err;
  err = WalkPackageRecordFields(data, nullptr, SwapPackageFieldProc, false);
  if (err) {
    DisposeHandle(data);
    return err;
  }
  *record = data;
  return noErr;
}

OSErr LoadPackageFromRecord(Handle record, Handle* package) {
  *package = 0;
  PackageBuild build;
  build.package = NewHandleClear(sizeof(SheetPackage));
  if (!build.package) return kErrNoMemory;
  OSErr err = WalkPackageRecordFields(record, &build, LoadField, false);
  PackageOf(build.package)->hiddenNames = ReverseChain(build.chain);
  if (err) {
    DisposeSheetPackage(build.package, true);
    return err;
  }
  *package = build.package;
  return noErr;
}

OSErr LoadPackage(PackageReferenceState* state, int32_t position, Handle* package) {
  *package = 0;
  Handle record = 0;
  OSErr err = ReadPackageRecord(state, position, &record);
  if (err) return err;
  err = LoadPackageFromRecord(record, package);
  DisposeHandle(record);
  return err;
}

OSErr GetPackageDeviceName(PackageReferenceState* state, int32_t position, std::string* name) {
  *name = "?";
  Collected c;
  OSErr err = CollectPackage(state, position, &c);
  if (!err) *name = TrimBlanks(GetTabField(c.strings, 1));
  return err;
}

OSErr GetPackageClassIds(PackageReferenceState* state, int32_t position, Handle* ids, int32_t* count) {
  *ids = 0;
  *count = 0;
  Collected c;
  OSErr err = CollectPackage(state, position, &c);
  if (err || c.classIds.empty()) return err;
  Handle h = NewHandle(Size(c.classIds.size() * 4));
  if (!h) return kErrNoMemory;
  std::memcpy(HandleData(h), c.classIds.data(), c.classIds.size() * 4);
  *ids = h;
  *count = int32_t(c.classIds.size());
  return noErr;
}

// ---- Opening and closing ----

namespace {

// The root read (a writable file without one gets one) and an index of the
// older layout rebuilt, once state->file is open. On failure the file is
// closed and the state cleared.
OSErr SetUpPackageReference(bool readOnly, PackageReferenceState* state) {
  OSErr err = ArmFailureFrame([&] {
    int32_t position = 0, size = 0;
    RaiseFailure(FindRecordById(&state->file, kPackageRootId, &position, &size, true));
    if (position) {
      int32_t count = sizeof state->root;
      RaiseFailure(ReadRecordData(&state->file, position, &state->root, &count));
      if (count < int32_t(sizeof state->root))
        std::memset(reinterpret_cast<char*>(&state->root) + count, 0, sizeof state->root - size_t(count));
      SwapByTemplate(&state->root, kPackageRootTemplate);
      state->rootPosition = position;
      int32_t at = int32_t(state->root.indexPosition);
      uint8_t id = 0;
      int32_t indexSize = 0;
      bool usable = false;
      if (at > 0 && GetRecordHead(&state->file, at, &indexSize, &id) == noErr) {
        if (id == kPackageIndexId && indexSize >= 4 && RecordCount(state, at) == state->root.indexCount) usable = true;
        if (id == kOldPackageIndexId && !readOnly) {
          RaiseFailure(RebuildPackageIndex(state));
          return;
        }
      }
      // A writable file whose index cannot be used as it stands (unsorted,
      // short, another size) gets a new one when it is closed.
      if (usable && !readOnly) {
        ElementArray index = UsableStoredIndex(state);
        usable = index != 0;
        DisposeElementArray(index);
      }
      if (!usable) state->root.indexPosition = 0;
    } else if (!readOnly) {
      PackageFileRoot zero{};
      RaiseFailure(WriteRecordById(&state->file, kPackageRootId, sizeof zero, &zero, &state->rootPosition));
    }
    if (state->root.indexPosition == 0) FindIndexRecord(state);
  });
  if (err) {
    ForgetPackagePositions(state);
    CloseRecordFile(&state->file, false);
    std::memset(state, 0, sizeof *state);
  }
  return err;
}

}  // namespace

OSErr OpenPackageReferenceFile(const FSSpec* spec, bool readOnly, PackageReferenceState* state) {
  std::memset(state, 0, sizeof *state);
  OSErr err = OpenRecordFile(spec, readOnly, &state->file);
  if (err) {
    std::memset(state, 0, sizeof *state);
    return err;
  }
  return SetUpPackageReference(readOnly, state);
}

OSErr WritePackageIndexIntoFile(const FSSpec* spec) {
  int16_t ref = 0;
  OSErr err = FSpOpenDF(spec, fsRdPerm, &ref);
  if (err) return err;
  int32_t length = 0;
  err = GetEOF(ref, &length);
  if (!err && length > kMaxPackageFileLength) err = kErrFileTooLarge;
  Handle bytes = err ? 0 : NewHandle(length);
  if (!err && !bytes) err = kErrNoMemory;
  if (!err) err = FSRead(ref, &length, HandleData(bytes));
  FSClose(ref);
  // The file's bytes in memory are changed as the file itself would be: the
  // root and the index added, the class chains linked.
  StreamRef stream = nullptr;
  if (!err) err = OpenStream(kStreamBlock, int32_t(bytes), &stream);
  PackageReferenceState state;
  std::memset(&state, 0, sizeof state);
  if (!err) {
    err = OpenRecordFileOnStream(stream, false, &state.file);
    if (err) CloseStream(stream);  // the record file owns it only once open
  }
  if (!err) err = SetUpPackageReference(false, &state);
  if (!err) err = ClosePackageReferenceFile(&state);
  if (!err) {
    HLock(bytes);
    err = SafeWriteWholeFile(spec, HandleData(bytes), int32_t(GetHandleSize(bytes)));
    HUnlock(bytes);
  }
  if (bytes) DisposeHandle(bytes);
  return err;
}

OSErr ClosePackageReferenceFile(PackageReferenceState* state) {
  if (!PackageReferenceIsOpen(state)) return noErr;
  OSErr err = noErr;
  if (!(state->file.flags & kRecordFileReadOnly)) {
    err = ArmFailureFrame([&] {
      int32_t blocks = 0, bytes = 0;
      if (state->compactionWanted && DbSumFreeSpace(&state->file, &blocks, &bytes, false) == noErr && blocks) {
        FreePackageFileRoot(state);
        RaiseFailure(DbCompactFile(&state->file));
        int32_t position = 0, size = 0;
        RaiseFailure(FindRecordById(&state->file, kPackageRootId, &position, &size, true));
        state->rootPosition = position;
      }
      // An index that cannot be used as it stands is written anew.
      if (state->root.indexPosition) {
        ElementArray index = UsableStoredIndex(state);
        if (!index) state->root.indexPosition = 0;
        DisposeElementArray(index);
      }
      if (state->root.indexPosition == 0) RaiseFailure(RebuildPackageIndex(state));
      if (state->rootChanged && state->rootPosition) WriteRoot(state);
    });
  }
  ForgetPackagePositions(state);
  OSErr closed = CloseRecordFile(&state->file, true);
  std::memset(state, 0, sizeof *state);
  return err ? err : closed;
}

void FreePackageFileRoot(PackageReferenceState* state) {
  int32_t at = int32_t(state->root.indexPosition);
  if (at > 0 && !(state->file.flags & kRecordFileReadOnly)) {
    // Only a real index record is freed: the root's word alone could name
    // any place in the file.
    for (uint8_t id : {kPackageIndexId, kOldPackageIndexId}) {
      int32_t position = 0, size = 0;
      bool found = false;
      while (FindRecordById(&state->file, id, &position, &size, false) == noErr && position)
        if (position == at) {
          found = true;
          break;
        }
      if (found) {
        FreeRecord(&state->file, at);
        break;
      }
    }
  }
  state->root.indexPosition = 0;
  state->root.indexCount = 0;
  state->rootChanged = 1;
  ForgetPackagePositions(state);
}

OSErr RebuildPackageIndex(PackageReferenceState* state) {
  if (!PackageReferenceIsOpen(state)) return kErrInvalidParameter;
  if (state->file.flags & kRecordFileReadOnly) return kErrAccessDenied;
  ElementArray index = 0;
  Handle serialized = 0;
  OSErr err = ArmFailureFrame([&] {
    index = NewIndexArray(true);
    if (GetStreamLength(state->file.stream) > kQuietIndexRebuildLength) Progress(state, kPackageProgressStart);
    FreePackageFileRoot(state);
    std::vector<int32_t> positions;
    RaiseFailure(PackagePositions(state, &positions));
    // The packages are read in file order, their chains linked last package
    // first (each entry's link is the entry of its class linked before it),
    // and their entries written in file order again: going backwards through
    // the file would read a buffer's worth and write a few bytes for every
    // package.
    struct Linked {
      int32_t position;
      std::vector<ClassIdEntry> entries;
      std::vector<int64_t> classes;
    };
    std::vector<Linked> linked;
    linked.reserve(positions.size());
    for (int32_t position : positions) {
      Progress(state, kPackageProgressStep);
      Collected c;
      if (CollectPackage(state, position, &c)) continue;  // left out, unlinked
      std::vector<int64_t> classes = EntryClasses(c);
      linked.push_back({position, std::move(c.entries), std::move(classes)});
    }
    for (auto it = linked.rbegin(); it != linked.rend(); ++it) {
      for (size_t i = 0; i < it->entries.size(); ++i) {
        ClassIdEntry& e = it->entries[i];
        int32_t offset = int32_t(sizeof(PackageRecordHead) + 8 * i);
        e.link = 0;
        e.backOffset = uint16_t(-offset);
        if (it->classes[i] < 0) continue;  // names no class: stays out of the chains
        PackageIndexElement key{0, uint32_t(it->classes[i])};
        int32_t found = InsertElementData(index, &key);
        if (found < 0) RaiseFailure(kErrNoMemory);
        PackageIndexElement* element = IndexElement(index, found);
        e.link = element->position;
        element->position = uint32_t(it->position + offset);
      }
    }
    for (Linked& package : linked) {
      if (package.entries.empty()) continue;
      for (ClassIdEntry& e : package.entries) SwapByTemplate(&e, kClassIdEntryTemplate);
      RaiseFailure(SetStreamPosition(state->file.stream, package.position + int32_t(sizeof(PackageRecordHead))));
      RaiseFailure(WriteStream(state->file.stream, package.entries.data(),
                               int32_t(package.entries.size() * sizeof(ClassIdEntry))));
    }
    int32_t count = CountElements(index);
    if (count > 0) {
      serialized = NewHandle(0);
      if (!serialized) RaiseFailure(kErrNoMemory);
      StreamRef stream = nullptr;
      RaiseFailure(OpenStream(kStreamBlock, int32_t(serialized), &stream));
      SwapIndexElements(index);
      OSErr written = WriteStreamLong(stream, count);
      if (!written) written = WriteElementArray(index, stream, nullptr);
      SwapIndexElements(index);
      int32_t length = GetStreamLength(stream);
      CloseStream(stream);
      RaiseFailure(written);
      // The count goes in big-endian whatever the stream's order.
      uint32_t big = ToBigEndian32(uint32_t(count));
      std::memcpy(HandleData(serialized), &big, 4);
      int32_t at = 0;
      RaiseFailure(WriteRecordById(&state->file, kPackageIndexId, length, HandleData(serialized), &at));
      state->root.indexPosition = uint32_t(at);
    }
    state->root.indexCount = uint32_t(count);
    state->rootChanged = 1;
    // The positions collected stay good: the index record is no package.
    KeepPackagePositions(state, positions);
  });
  DisposeElementArray(index);
  DisposeHandle(serialized);
  Progress(state, kPackageProgressDone);
  return err;
}

OSErr ReadPackageIndex(PackageReferenceState* state, ElementArray* index) {
  *index = 0;
  if (!PackageReferenceIsOpen(state)) return kErrInvalidParameter;
  ElementArray found = UsableStoredIndex(state);
  if (!found) {
    // The first time only: another index record of the file may be the one.
    PackageFileRoot before = state->root;
    uint8_t changed = state->rootChanged;
    FindIndexRecord(state);
    found = UsableStoredIndex(state);
    if (!found) {
      state->root = before;
      state->rootChanged = changed;
    }
  }
  if (found) {
    *index = found;
    return noErr;
  }
  return ArmFailureFrame([&] { *index = BuildIndexInMemory(state); });
}

void DisposePackageIndex(ElementArray index) { DisposeElementArray(index); }

OSErr FindPackagesByClassId(PackageReferenceState* state, ElementArray index, uint32_t classId, Handle* positions) {
  *positions = 0;
  if (!index) return noErr;
  if (!PackageReferenceIsOpen(state)) return kErrInvalidParameter;
  PackageIndexElement key{0, classId};
  int32_t found = FindSortedElement(index, 0, &key, 0);
  if (found < 0) return noErr;
  OSErr err = ArmFailureFrame([&] {
    if (GetElementArrayRefValue(index) == kIndexBuiltInMemory) {
      // Equal elements stand in the order they were inserted: file order.
      for (int32_t i = found; i < CountElements(index); ++i) {
        const PackageIndexElement* e = IndexElement(index, i);
        if (!e || e->classId != classId) break;
        AppendPosition(positions, e->position);
      }
      return;
    }
    std::vector<int32_t> records;
    RaiseFailure(PackagePositions(state, &records));
    int32_t length = GetStreamLength(state->file.stream);
    int64_t at = IndexElement(index, found)->position;
    int64_t last = 0;
    while (at != 0) {
      // Each link moves forward through the file: a chain cannot loop.
      if (at <= last || at > int64_t(length) - int64_t(sizeof(ClassIdEntry)))
        RaiseDamaged("a class chain that does not move forward through the file");
      ClassIdEntry e;
      int32_t count = sizeof e;
      RaiseFailure(SetStreamPosition(state->file.stream, int32_t(at)));
      RaiseFailure(ReadStream(state->file.stream, &e, &count));
      if (count != int32_t(sizeof e)) RaiseDamaged("a class chain that leaves the file");
      SwapByTemplate(&e, kClassIdEntryTemplate);
      int32_t record = EntryRecord(records, int32_t(at), e, state);
      if (!record) RaiseDamaged("a class entry that does not lead back to its package");
      AppendPosition(positions, uint32_t(record));
      last = at;
      at = e.link;
    }
  });
  if (err) {
    DisposeHandle(*positions);
    *positions = 0;
  }
  return err;
}
