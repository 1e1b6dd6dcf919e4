/*
 * Makes, links, copies and frees the records of a schematic sheet in memory, swaps the bytes of
 * their stored forms, and words the errors of the schematic files. Components, texts and small
 * graphic elements come from pools by kind, while packages and package names are handles in lists
 * of their own. Changes to components move gSheetLayoutCount and changes to texts are told to
 * SheetLabelIndex, so that what is indexed follows the lists. A single record is unlinked first,
 * then announced through SheetRecordFreeing while its address still names it, and only then is its
 * block given back.
 */
#include "schematic/database/records/SheetRecords.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kit/ByteOrder.h"
#include "kit/FileTag.h"
#include "kit/RecordFile.h"
#include "platform/core/Ticks.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Events.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/records/NumberSets.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/records/SheetLabelIndex.h"
#include "schematic/database/records/SheetPools.h"
#include "suite/dialogs/CommonDialogs.h"

SheetRecord* gCurrentSheet = nullptr;
uint64_t gSheetLayoutCount = 0;
uint64_t gSheetListWalks[kSheetListKinds] = {};
SheetRecord* gScrapSheet = nullptr;

// ---- Pools -------------------------------------------------------------------------------

namespace {

FixedPool gPools[kSheetPoolKinds] = {};

// Clearing each slot makes AllocSheetBlock build a new pool should a block be asked for
// afterwards, instead of using a disposed one.
void ReleaseSheetPools() {
  for (FixedPool& pool : gPools) {
    DisposeFixedPool(pool);
    pool = nullptr;
  }
}

constexpr int32_t kPoolPageSize = 8192;

}  // namespace

// The size counts only while the kind has no pool yet; later calls get blocks of the first size
// whatever they pass, so a kind must be used with one size throughout.
void* AllocSheetBlock(SheetPoolKind kind, int32_t size) {
  if (!gPools[kind]) {
    gPools[kind] = NewFixedPool(gApplicationZone, size, kPoolPageSize);
    if (!gPools[kind]) return nullptr;
    ReleasePoolAtExit(ReleaseSheetPools);
  }
  return FixedPoolAlloc(gPools[kind]);
}

// The kind must be the one the block was allocated with, since it alone selects the pool that
// takes the block back.
void FreeSheetBlock(SheetPoolKind kind, void* block) {
  if (block) FixedPoolFree(gPools[kind], block);
}

namespace {

// The pool of an element block's size (32 to 64 bytes in steps of 8), or
// none for a larger one.
bool ElementPoolOf(int32_t size, SheetPoolKind* kind, int32_t* poolSize) {
  if (size > 64) return false;
  // Rounds up to the next pool size: 32 or less gives (32 - 25) / 8 = 0, the 32-byte pool; 33
  // gives 8 / 8 = 1 and 40 gives 15 / 8 = 1, both the 40-byte pool; 64 gives 39 / 8 = 4.
  const int32_t step = (std::max(size, 32) - 25) / 8;  // 32 -> 0 .. 64 -> 4
  *kind = SheetPoolKind(kElementPool32 + step);
  *poolSize = 32 + 8 * step;
  return true;
}

}  // namespace

// The clear flag matters only above 64 bytes, because pool blocks come zero-filled anyway.
void* AllocSheetElementBlock(int32_t size, bool clear) {
  SheetPoolKind kind;
  int32_t poolSize = 0;
  if (ElementPoolOf(size, &kind, &poolSize)) return AllocSheetBlock(kind, poolSize);
  return clear ? NewPtrClear(size) : NewPtr(size);
}

// The size must lead to the same choice as at allocation: a block taken from a pool but freed with
// a size above 64 would go to DisposePtr, and the other way round.
void FreeSheetElementBlock(void* block, int32_t size) {
  SheetPoolKind kind;
  int32_t poolSize = 0;
  if (ElementPoolOf(size, &kind, &poolSize))
    FreeSheetBlock(kind, block);
  else
    DisposePtr(static_cast<Ptr>(block));
}

// ---- Records freed ---------------------------------------------------------------------------

void ForgetSheetRecord(SheetRecord* sheet, const void* record) {
  if (!sheet || !record) return;
  // Compares addresses only, so one call serves a record of any kind: a field of another type
  // simply does not match.
  auto forget = [record](auto*& field) {
    if (field == record) field = nullptr;
  };
  forget(sheet->currentNet);
  forget(sheet->currentWire);
  forget(sheet->wireStartNode);
  forget(sheet->wireEndNode);
  forget(sheet->wireStartComponent);
  forget(sheet->wireEndComponent);
  forget(sheet->singleSelectedComponent);
  forget(sheet->singleSelectedText);
}

// Must run before the block is freed: a pool can hand the same address out again, and a field left
// behind would then name an unrelated new record. The sheets' own fields are cleared before the
// hooks run, so a hook already finds them empty.
void SheetRecordFreeing(SheetRecordKind kind, const void* record) {
  ForgetSheetRecord(gCurrentSheet, record);
  if (gScrapSheet != gCurrentSheet) ForgetSheetRecord(gScrapSheet, record);
  gSheetRecordFrees.Run(kind, record);
}

// ---- Stored part ---------------------------------------------------------------------------

void SwapSheetRecord(void* stored, int32_t count) {
  // A group that reaches past count is left wholly unswapped. The last one starts at 320 and takes
  // 28 bytes, so with a count of 340 even lastComponentSerial, which lies within the count, keeps
  // its file order.
  auto* bytes = static_cast<uint8_t*>(stored);
  for (const StoredSheetGroup& group : kStoredSheetGroups)
    if (group.offset + TemplateSize(group.templ) <= count) SwapByTemplate(bytes + group.offset, group.templ);
}

// Built byte by byte, so the result does not depend on the machine's byte order: bytes 0x80 and
// 0x40 give 0x4080, selected and expanded.
uint16_t TextFlagsWord(const SheetText* text) {
  return uint16_t(text->stored.textFlags[0] | (text->stored.textFlags[1] << 8));
}

void SetTextFlagsWord(SheetText* text, uint16_t flags) {
  text->stored.textFlags[0] = uint8_t(flags & 0xFF);
  text->stored.textFlags[1] = uint8_t(flags >> 8);
}

// ---- Components ------------------------------------------------------------------------------

SheetComponent* NewSheetComponent() {
  auto* c = static_cast<SheetComponent*>(AllocSheetBlock(kComponentPool, sizeof(SheetComponent)));
  // The zero-filled block would otherwise have bounds at the origin, and a union with them would
  // stretch every symbol's bounds to that point.
  if (c) SetSheetComponentBounds(c, kEmptySheetRect);
  return c;
}

// Does not unlink the component: the caller unlinks it first or frees the whole list.
void DisposeSheetComponent(SheetComponent* component) {
  if (!component) return;
  SheetRecordFreeing(SheetRecordKind::kComponent, component);
  ++gSheetLayoutCount;  // a list may still hold it (a whole list goes at once)
  DisposeSheetElementList(component->firstElement);
  FreeSheetBlock(kComponentPool, component);
}

SheetComponent* DuplicateSheetComponent(const SheetComponent* component, StringPool fromPool, StringPool toPool,
                                        bool clearId) {
  if (!component) return nullptr;
  SheetComponent* copy = NewSheetComponent();
  if (!copy) return nullptr;
  // Only the stored part is copied; the link, the element list and workLink stay zero from the new
  // block, so the copy belongs to no list.
  SetStoredSheetComponent(&copy->stored, component->stored);
  if (clearId) copy->stored.componentId = 0;
  copy->stored.serial = 0;
  // A name token means something only in its own pool, so between different pools the text itself
  // is carried over. An empty name becomes token 0, which is why a 0 counts as a failure only when
  // the name had text.
  if (fromPool != toPool) {
    Str255 name;
    GetPoolPString(component->stored.symbolName, fromPool, name);
    copy->stored.symbolName = name[0] ? InternPoolPString(toPool, name, nullptr) : 0;
    if (name[0] && !copy->stored.symbolName) {
      DisposeSheetComponent(copy);
      return nullptr;
    }
  }
  for (const SheetElement* e = component->firstElement; e; e = e->next) {
    if (!CopySheetElement(e, &copy->firstElement, &copy->lastElement)) {
      // Also frees the elements copied so far, as they already hang from the copy.
      DisposeSheetComponent(copy);
      return nullptr;
    }
  }
  return copy;
}

namespace {

// The unlink shared by the singly linked lists of components and texts.
// True when the item was in the list and left it.
template <typename T, typename Link>
bool UnlinkFromList(T* item, T* predecessor, Link* head, Link* tail) {
  // The predecessor is one of three things: SearchPredecessor for a walk from the head, null for
  // the claim that the item is first (checked against the head), or the item's direct predecessor,
  // which is taken at its word. Link is a plain pointer for texts and a WatchedLink for
  // components, whose assignments move gSheetLayoutCount.
  if (!item || !head) return false;
  if (predecessor == SearchPredecessor<T>()) {
    predecessor = nullptr;
    T* at = *head;
    while (at && at != item) {
      predecessor = at;
      at = at->next;
    }
    if (!at) return false;
  }
  if (predecessor)
    predecessor->next = item->next;
  else if (*head == item)
    *head = item->next;
  else
    return false;
  // Removing C from A, B, C moves the tail to B; removing the only item sets it to null, which
  // AppendToList needs to recognize an empty list.
  if (tail && *tail == item) *tail = predecessor;
  item->next = nullptr;
  return true;
}

template <typename T, typename Link>
void AppendToList(T* item, Link* head, Link* tail) {
  // Exactly one item is appended: whatever followed it before is cut off here.
  item->next = nullptr;
  if (*tail)
    (*tail)->next = item;
  else
    *head = item;
  *tail = item;
}

}  // namespace

void AppendSheetComponent(SheetComponent* component, ComponentLink* head, ComponentLink* tail) {
  if (component && head && tail) AppendToList(component, head, tail);
}

void UnlinkSheetComponent(SheetComponent* component, SheetComponent* predecessor, ComponentLink* head,
                          ComponentLink* tail) {
  UnlinkFromList(component, predecessor, head, tail);
}

void SetSheetComponentBounds(SheetComponent* component, const Rect& bounds) {
  component->stored.boundsWritten_ = bounds;
  ++gSheetLayoutCount;
}

// Copies raw bytes because the watched fields make plain assignment impossible. The bounds come
// along, hence the count. Token and id are taken over as they are, so the caller adjusts them when
// the copy goes to another pool or sheet.
void SetStoredSheetComponent(StoredSheetComponent* stored, const StoredSheetComponent& from) {
  std::memcpy(static_cast<void*>(stored), &from, sizeof from);
  ++gSheetLayoutCount;
}

// Leaves the owner's head and tail pointing at freed components, so the caller must clear or drop
// them.
void DisposeSheetComponentList(SheetComponent* first) {
  while (first) {
    SheetComponent* next = first->next;
    DisposeSheetComponent(first);
    first = next;
  }
}

SheetComponent* FindSheetComponentById(SheetComponent* first, int32_t id) {
  for (SheetComponent* c = first; c; c = c->next)
    if (c->stored.componentId == id) return c;
  return nullptr;
}

// ---- Texts -------------------------------------------------------------------------------------

SheetText* NewSheetText(SheetText** head, SheetText** tail) {
  // The text starts with kind and owners 0. The label index is not told of the append; it finds
  // the text behind the last one it met when it is next asked, which works only because new texts
  // go to the end.
  auto* t = static_cast<SheetText*>(AllocSheetBlock(kTextPool, sizeof(SheetText)));
  if (t && head && tail) AppendToList(t, head, tail);
  return t;
}

SheetText* DuplicateSheetText(const SheetText* text) {
  if (!text) return nullptr;
  auto* copy = static_cast<SheetText*>(AllocSheetBlock(kTextPool, sizeof(SheetText)));
  // The whole record is copied, link included: the copy's next still points at the text after the
  // original until the caller sets it. Its style and string tokens also remain those of the
  // original's sheet.
  if (copy) std::memcpy(static_cast<void*>(copy), text, sizeof *text);
  return copy;
}

void UnlinkSheetText(SheetText* text, SheetText* predecessor, SheetText** head, SheetText** tail) {
  // The index hears of it only if the text was really in this list; otherwise its entry stays.
  if (UnlinkFromList(text, predecessor, head, tail)) SheetLabelIndex::Leaving(text);
}

void DisposeSheetText(SheetText* text) {
  if (!text) return;
  SheetRecordFreeing(SheetRecordKind::kText, text);
  // Told even for a text already unlinked, so a deletion reports the same text twice. It comes
  // before the free because the index knows texts by address.
  SheetLabelIndex::Leaving(text);
  FreeSheetBlock(kTextPool, text);
}

// The order of the three steps matters: the index finds the old entry by the kind and owner the
// text still has, and files it anew by those it has after the write. The other setters below
// follow the same pattern.
void SetSheetTextKind(SheetText* text, int16_t kind) {
  SheetLabelIndex::Rekeying(text);
  text->stored.textKindWritten_ = kind;
  SheetLabelIndex::Rekeyed(text);
}

void SetSheetTextOwnerId(SheetText* text, int16_t ownerId) {
  SheetLabelIndex::Rekeying(text);
  text->stored.ownerIdWritten_ = ownerId;
  SheetLabelIndex::Rekeyed(text);
}

void SetSheetTextOwnerNumber(SheetText* text, int16_t ownerNumber) {
  SheetLabelIndex::Rekeying(text);
  text->stored.ownerNumberWritten_ = ownerNumber;
  SheetLabelIndex::Rekeyed(text);
}

// Replaces kind and both owners within one pair of calls, so the index never files the text under
// a mixture of old and new values. The link and the style pointer are not touched.
void SetStoredSheetText(SheetText* text, const StoredSheetText& from) {
  SheetLabelIndex::Rekeying(text);
  std::memcpy(static_cast<void*>(&text->stored), &from, sizeof from);
  SheetLabelIndex::Rekeyed(text);
}

void DeleteSheetText(SheetText* text, SheetText** head, SheetText** tail) {
  if (!text) return;
  // A living label index of the list knows the text before it.
  UnlinkSheetText(text, SheetLabelIndex::PredecessorIn(text, head), head, tail);
  DisposeSheetText(text);
}

// As with components, the owner's head and tail are left for the caller to reset.
void DisposeTextList(SheetText* first) {
  while (first) {
    SheetText* next = first->next;
    DisposeSheetText(first);
    first = next;
  }
}

// ---- Packages ------------------------------------------------------------------------------------

namespace {

// Appends a record whose handle link lies at linkOffset to a handle list.
void AppendHandleRecord(Handle record, int32_t linkOffset, Handle* head, Handle* tail) {
  // A tail that is 0 or no valid handle counts as an empty list, and the record becomes its head.
  // The link is written with memcpy because it lies at a different offset in each record type, at
  // 2 in a package name.
  if (*tail && IsValidHandle(*tail))
    std::memcpy(HandleData(*tail) + linkOffset, &record, sizeof record);
  else
    *head = record;
  *tail = record;
}

}  // namespace

Handle NewSheetPackage(Handle* head, Handle* tail) {
  Handle h = NewHandleClear(sizeof(SheetPackage));
  if (!h) {
    ReportSchematicError(kErrPackageNoMemory);
    return 0;
  }
  if (head && tail) AppendHandleRecord(h, offsetof(SheetPackage, next), head, tail);
  return h;
}

Handle NewPackageNameRecord(Handle* head, Handle* tail) {
  Handle h = NewHandleClear(kPackageNameMinimumSize);
  if (!h) {
    ReportSchematicError(kErrPackageNoMemory);
    return 0;
  }
  if (head && tail) AppendHandleRecord(h, offsetof(PackageNameRecord, next), head, tail);
  return h;
}

void AppendPackageNameRecord(Handle record, Handle* head, Handle* tail) {
  HandleAs<PackageNameRecord>(record)->next = 0;
  AppendHandleRecord(record, offsetof(PackageNameRecord, next), head, tail);
}

std::string PackageNameText(Handle record) {
  Size size = GetHandleSize(record);
  const uint8_t* name = HandleAs<PackageNameRecord>(record)->name;
  // The length byte is limited to what the block can hold: a block of 20 bytes has room for 20 - 6
  // - 1 = 13 characters, even if the byte says 200.
  int32_t length = std::min<int32_t>(name[0], int32_t(size) - kPackageNameHeadSize - 1);
  return std::string(reinterpret_cast<const char*>(name + 1), size_t(std::max(0, length)));
}

uint64_t gPackageNameListWalks = 0;

namespace {

// A name is kept to 255 characters.
std::string CutPackageName(const std::string& text) { return text.substr(0, std::min<size_t>(text.size(), 255)); }

// Marks the record's index (when it has one) taken.
void TakePackageNameIndex(std::vector<bool>* taken, Handle record) {
  // An index of 0 or less takes no place. Index 5 on a vector of size 1 grows it to 6, with 1 to 4
  // left free.
  const int16_t index = HandleAs<PackageNameRecord>(record)->index;
  if (index <= 0) return;
  if (size_t(index) >= taken->size()) taken->resize(size_t(index) + 1, false);
  (*taken)[size_t(index)] = true;
}

// A new record of the name and index at the tail; 0 when the index is out of
// range or memory is short (nothing added).
int16_t AddPackageNameRecord(const std::string& cut, size_t index, Handle* head, Handle* tail) {
  // The index is stored in 16 signed bits, so 32767 is the last one possible.
  if (index > 0x7FFF) return 0;
  // Head, length byte and characters: a three-letter name needs 6 + 1 + 3 = 10 bytes, an empty one
  // 7, raised to the minimum of 8.
  Size need = kPackageNameHeadSize + 1 + Size(cut.size());
  Handle record = NewHandleClear(std::max<Size>(need, kPackageNameMinimumSize));
  if (!record) return 0;
  PackageNameRecord* r = HandleAs<PackageNameRecord>(record);
  r->index = int16_t(index);
  r->name[0] = uint8_t(cut.size());
  std::memcpy(r->name + 1, cut.data(), cut.size());
  AppendPackageNameRecord(record, head, tail);
  return int16_t(index);
}

}  // namespace

int16_t FindOrAddPackageNameIn(const std::string& text, Handle* head, Handle* tail) {
  ++gPackageNameListWalks;
  std::string cut = CutPackageName(text);
  // Place 0 is marked taken so that the search starts at 1. Indexes 1, 2 and 4 in the list give 3
  // for a new name; 1, 2 and 3 leave no gap, so the search ends at the vector's size, 4.
  std::vector<bool> taken(1, true);
  for (Handle h = *head; h; h = HandleAs<PackageNameRecord>(h)->next) {
    if (PackageNameText(h) == cut) return HandleAs<PackageNameRecord>(h)->index;
    TakePackageNameIndex(&taken, h);
  }
  return AddPackageNameRecord(cut, size_t(std::find(taken.begin(), taken.end(), false) - taken.begin()), head, tail);
}

int16_t PackageNameIndex::FindOrAdd(const std::string& text, Handle* head, Handle* tail) {
  // A tail other than the remembered one means another list or a record appended elsewhere, and
  // everything is gathered again. A record removed from the middle would go unnoticed.
  if (!gathered_ || *tail != tail_) {
    ++gPackageNameListWalks;
    byText_.clear();
    taken_.assign(1, true);
    for (Handle h = *head; h; h = HandleAs<PackageNameRecord>(h)->next) {
      // The first record of a text wins, the same answer the walk in FindOrAddPackageNameIn gives.
      byText_.try_emplace(PackageNameText(h), HandleAs<PackageNameRecord>(h)->index);
      TakePackageNameIndex(&taken_, h);
    }
    // From here lowest_ only moves up. That is enough because no name leaves the list during the
    // pass, so an index once taken stays taken.
    lowest_ = 1;
    tail_ = *tail;
    gathered_ = true;
  }
  const std::string cut = CutPackageName(text);
  if (auto found = byText_.find(cut); found != byText_.end()) return found->second;
  while (lowest_ < taken_.size() && taken_[lowest_]) ++lowest_;
  const int16_t index = AddPackageNameRecord(cut, lowest_, head, tail);
  if (index) {
    byText_.emplace(cut, index);
    if (lowest_ >= taken_.size()) taken_.resize(lowest_ + 1, false);
    taken_[lowest_] = true;
  }
  // Remembers the record just added, so that the next call does not mistake it for a foreign one
  // and walk the list again.
  tail_ = *tail;
  return index;
}

void DisposeSheetPackage(Handle package) {
  if (!IsValidHandle(package)) return;
  // Works from a copy of the record, whose handles remain readable while the parts are freed. The
  // components the sections point to are not freed: they belong to the sheet's component list.
  SheetPackage p = *PackageOf(package);
  if (IsValidHandle(p.sections)) {
    // Counted from the size of the block, not from sectionCount, so every entry really there gives
    // back its pin swaps.
    int32_t n = GetHandleSize(p.sections) / int32_t(sizeof(ComponentSection));
    for (int32_t i = 0; i < n; ++i) DisposeHandle(SectionsOf(p.sections)[i].pinSwaps);
  }
  DisposeHandle(p.sections);
  DisposeHandle(p.packageFields);
  DisposeHandle(p.hiddenNames);
  DisposeHandle(package);
}

void DisposePackageLists(Handle firstPackage, Handle firstPackageName) {
  while (IsValidHandle(firstPackage)) {
    Handle next = PackageOf(firstPackage)->next;
    DisposeSheetPackage(firstPackage);
    firstPackage = next;
  }
  while (IsValidHandle(firstPackageName)) {
    Handle next = HandleAs<PackageNameRecord>(firstPackageName)->next;
    DisposeHandle(firstPackageName);
    firstPackageName = next;
  }
}

void SwapPackageRecord(void* record, int32_t count) {
  if (count >= int32_t(sizeof(SheetPackage))) SwapByTemplate(record, kPackageRecordTemplate);
}

// For entries in their 14-byte stored form only, not for ComponentSection, which holds a pointer.
// A rest shorter than an entry is left alone: of 30 bytes, 28 are swapped.
void SwapPackageEntries(void* entries, int32_t count) {
  auto* bytes = static_cast<uint8_t*>(entries);
  for (int32_t at = 0; at + int32_t(sizeof(StoredComponentSection)) <= count;
       at += int32_t(sizeof(StoredComponentSection)))
    SwapByTemplate(bytes + at, kComponentSectionTemplate);
}

void SwapPackageNameIndex(void* record, int32_t count) {
  if (count >= 2) SwapWord(record);
}

// ---- Sheets -------------------------------------------------------------------------------------

namespace {

uint32_t gLastSheetId = 0;
// Kept as a bare pointer, so a reason given to NoteSheetDamage must outlive its use, as a string
// literal does. The library's reason is copied instead and may be a temporary.
const char* gDamageReason = "";
std::string gLibraryDamage;

// The current time as a Windows file time: 100-nanosecond steps since 1601.
uint64_t CurrentFileTime() {
  using namespace std::chrono;
  constexpr uint64_t kFrom1601To1970 = 116444736000000000ULL;
  auto since1970 = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
  return kFrom1601To1970 + uint64_t(since1970 / 100);
}

}  // namespace

uint32_t NewUniqueSheetId() {
  uint32_t id;
  do {
    uint32_t low = uint32_t(CurrentFileTime());
    // The upper 21 bits count steps of 100 microseconds, the lower 10 come from the tick count:
    // low = 5000000 and ticks ending in 7 give 5000 * 1024 + 7 = 5120007. The time part repeats
    // within minutes, so only a difference from the last id of this run is assured, by looping
    // until a clock moves.
    id = (((low / 1000) << 10) & 0x7FFFFFFF) | (TickCount() & 0x3FF);
  } while (id == gLastSheetId);
  gLastSheetId = id;
  return id;
}

SheetRecord* NewSheetRecord() {
  // No constructor runs: the zero fill is what makes the lists empty and the links null.
  auto* sheet = reinterpret_cast<SheetRecord*>(NewPtrClear(sizeof(SheetRecord)));
  if (!sheet) return nullptr;
  ++gSheetLayoutCount;  // a new sheet may stand where an indexed one was freed
  StoredSheetPart& s = sheet->stored;
  s.storedSize = kStoredSheetSize;
  s.directoryOffset = kSheetDirectoryOffset;
  s.version = kSheetFileVersion;
  s.drawingNumber = NewUniqueSheetId();
  s.lineWidth = 1;
  s.gridLock = 1;
  s.gridStep = 9;
  sheet->viewScale = 100;
  // Zero would read as a running sequence, so "none" has to be set explicitly.
  sheet->busMemberSequence.next = -1;
  sheet->componentIdSet = NewNumberSet();
  sheet->netNumberSet = NewNumberSet();
  sheet->wireNumberSet = NewNumberSet();
  sheet->busSegmentNumberSet = NewNumberSet();
  sheet->busNumberSet = NewNumberSet();
  sheet->textStyles = NewTextStyleList(gApplicationZone);
  sheet->currentTextStyle = NewDefaultTextStyle();
  sheet->namePool = NewStringPool(gApplicationZone, 4096);
  // The parts are all requested first and checked together, so one failure path frees whatever was
  // made. The current style is freed separately because it is no member of the style list.
  if (!sheet->componentIdSet || !sheet->netNumberSet || !sheet->wireNumberSet || !sheet->busSegmentNumberSet ||
      !sheet->busNumberSet || !sheet->textStyles || !sheet->currentTextStyle || !sheet->namePool) {
    DisposeHandle(sheet->componentIdSet);
    DisposeHandle(sheet->netNumberSet);
    DisposeHandle(sheet->wireNumberSet);
    DisposeHandle(sheet->busSegmentNumberSet);
    DisposeHandle(sheet->busNumberSet);
    if (sheet->textStyles) DisposeTextStyleList(sheet->textStyles);
    if (sheet->currentTextStyle) DisposeTextStyle(sheet->currentTextStyle);
    DisposeStringPool(sheet->namePool);
    DisposePtr(reinterpret_cast<Ptr>(sheet));
    return nullptr;
  }
  // The hooks come last and see a complete sheet; they are not called for one that failed.
  if (gSchematicDatabaseHooks.newSheetPreferences) gSchematicDatabaseHooks.newSheetPreferences(sheet);
  if (gSchematicDatabaseHooks.sheetRecordMade) gSchematicDatabaseHooks.sheetRecordMade(sheet);
  return sheet;
}

void MarkSheetModified(SheetRecord* sheet) {
  if (!sheet) sheet = gCurrentSheet;
  if (sheet) sheet->sheetState[0] |= kSheetModified;
}

void ClearSheetModified(SheetRecord* sheet) {
  if (sheet) sheet->sheetState[0] &= uint8_t(~kSheetModified);
}

// ---- Errors and the busy cursor ---------------------------------------------------------------

const char* SheetDamageReason() { return gDamageReason; }
// The pointer holds only until the next NoteLibraryDamage, which replaces the string.
const char* LibraryDamageReason() { return gLibraryDamage.c_str(); }
void NoteLibraryDamage(const char* reason) { gLibraryDamage = reason ? reason : ""; }
void NoteSheetDamage(const char* reason) { gDamageReason = reason ? reason : ""; }

namespace {

// The words of a code of the schematic files or the file system; "" for one without.
std::string SchematicErrorWords(OSErr code) {
  switch (code) {
    case noErr:
    case kErrCancelled:
      return std::string();
    case kErrNotSchematic:
      return "The file does not appear to be a Schematic Sheet.";
    case kErrSheetTooLarge:
      return "The sheet holds more records than a sheet file can keep.";
    case kErrSheetDamaged:
      return std::string("The file is damaged and cannot be read (") + gDamageReason + ").";
    case kErrSheetTooOld:
      return "It was written by an older version and must be updated first.";
    // The record files' "newer version" shares the code.
    case kErrSheetTooNew:
      return "It was written by a newer version.";
    case kErrNotSymbolLibrary:
      return "It is not a symbol library of this version.";
    case kErrLibraryDamaged:
      return std::string("The library is damaged and cannot be read (") + gLibraryDamage + ").";
    case kErrLibraryFull:
      return "The library holds 255 symbols, as many as it can.";
    case kErrProjectDamaged:
      return "The project file is damaged.";
    case kErrNotRecordFile:
      return "It is not a file of the kind expected (its header is short or not ours).";
    case kErrBadFileTag:
      return "It does not begin with the tag of a file of this suite.";
    default:
      break;
  }
  return FileSystemErrorText(code);
}

}  // namespace

std::string SchematicErrorText(OSErr code) {
  if (code == noErr || code == kErrCancelled) return std::string();
  // Tested before the words, so a code in this range shows only its number: -24096 gives 1, -24100
  // gives 5 and -24130 gives 35.
  if (code <= -24096 && code >= -24130) {
    char text[64];
    std::snprintf(text, sizeof text, "A diagnostic error #%d has been detected.", int(-code - 24095));
    return text;
  }
  std::string words = SchematicErrorWords(code);
  if (!words.empty()) return words;
  return "An unexpected error occurred (error code " + std::to_string(code) + ").";
}

void ReportSchematicFileError(OSErr code, const FSSpec& file, std::string_view failed, std::string_view cause) {
  if (code == noErr || code == kErrCancelled) return;
  ReportFileError(code, file, failed, cause.empty() ? SchematicErrorText(code) : std::string(cause));
}

void ReportViewStateNotKept(OSErr code, const FSSpec& file) {
  // Success needs no test here, as ReportSchematicFileError stays silent for it.
  if (code == kErrAccessDenied || code == kErrNotOwnFile) return;
  ReportSchematicFileError(code, file, "written",
                           SchematicErrorText(code) + " The window position and page set-up were not kept.");
}

void ReportSchematicError(OSErr code) {
  std::string text = SchematicErrorText(code);
  if (!text.empty()) ShowAlertMessage(kStopAlert, text);
}

void SpinBusyCursor() {
  // Never stamped counts as long ago: the first work of a run shows the
  // watch too, however soon after the start it comes.
  static bool stamped = false;
  static uint32_t last = 0;
  uint32_t now = TickCount();
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFFA to 9 it is 15,
  // and the cursor is set. At exactly 13 it is not yet.
  if (!stamped || now - last > 13) {
    SetCursorByID(kWatchCursor);
    last = now;
    stamped = true;
  }
}
