/*
 * Turns the project database in gProject into one record file and back, and opens, creates, saves
 * and closes the project around that. Writing goes from the tables through BuildProjectImage,
 * which makes a complete new image in memory, copying unchanged records out of the old one, and
 * then through a replacing write. Reading goes from the bytes through ReadProjectImage into
 * gProject, where missing or outdated derived tables set a rebuild flag that OpenProject answers
 * by analysing the sheets again. Errors inside the record code are raised to the nearest failure
 * frame and come out as an OSErr, so SetUpProjectState must run before an image is read or built,
 * and a failed read must be followed by CloseProjectState. The page setup has a must-write bit of
 * its own beside the change flags, so a moved window can be stored without counting as a change of
 * the project.
 */
#include "schematic/database/project/ProjectFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kit/ByteOrder.h"
#include "kit/ElementArray.h"
#include "kit/FailureFrames.h"
#include "kit/files/ChangedOnDisk.h"
#include "platform/core/SafeWrite.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Folders.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/files/SheetFile.h"
#include "suite/dialogs/CommonDialogs.h"

namespace {

// Set by Damaged and cleared when ReadProjectImage starts. ProjectDamageReason hands out a pointer
// into this string, so a caller must use or copy the text before the next image is read.
std::string gDamageReason;

// The largest project file read: far more than 32000 sheets need.
constexpr int32_t kMaxProjectFileSize = 256 << 20;
// A sheet set never needs more bytes than two bits for each of 32000 sheets.
constexpr Size kMaxSheetSetBytes = (2 * kMaxProjectSheets + 31) / 8 + 4;

// Callers go on as if the check had passed, with no return after the call, so this must leave by
// raising. TakeSheetName, for one, would otherwise copy past its field.
void Damaged(const char* reason) {
  gDamageReason = reason;
  RaiseFailure(kErrProjectDamaged);
}

// Bridges the two error styles: calls that return an OSErr are wrapped in this, so a failure
// leaves the whole nest of writers at once and surfaces at the enclosing failure frame.
void Check(OSErr err) {
  if (err) RaiseFailure(err);
}

// A handle freed when the scope ends.
struct Owned {
  Handle h = 0;
  Owned() = default;
  explicit Owned(Handle handle) : h(handle) {}
  ~Owned() {
    if (h) DisposeHandle(h);
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  // Gives the handle up without freeing it; the receiver must dispose of it from then on.
  // ReadNamePool uses this to free the pool on a failed check yet return it on success.
  Handle Take() {
    Handle t = h;
    h = 0;
    return t;
  }
};

// A stream over a block of its own (growable) or over a given one.
struct BlockStream {
  Handle block = 0;
  StreamRef s = nullptr;
  bool owns = false;
  // Without a block to work on, a new empty one is made and owned; a block passed in stays the
  // caller's. The destructor does not run for an object whose constructor fails, so an owned block
  // has to be freed here when the stream cannot be opened.
  explicit BlockStream(Handle over = 0) {
    owns = !over;
    block = over ? over : NewHandle(0);
    if (!block) RaiseFailure(kErrNoMemory);
    if (OSErr err = OpenStream(kStreamBlock, int32_t(block), &s)) {
      if (owns) DisposeHandle(block);
      RaiseFailure(err);
    }
  }
  ~BlockStream() {
    // The stream goes first because it still works on the block. BuildProjectImage clears owns to
    // keep the block after the stream is gone.
    CloseStream(s);
    if (owns) DisposeHandle(block);
  }
  BlockStream(const BlockStream&) = delete;
  BlockStream& operator=(const BlockStream&) = delete;
};

// WriteHandleBlock takes a handle, so plain bytes are copied into a temporary one. With size 0 the
// copy is skipped, as an empty vector may give a null data pointer.
void WriteBytesBlock(StreamRef s, const void* data, int32_t size) {
  Owned h(NewHandle(size));
  if (!h.h) RaiseFailure(kErrNoMemory);
  if (size) std::memcpy(HandleData(h.h), data, size_t(size));
  Check(WriteHandleBlock(s, h.h));
}

// Written from a null handle and read back by ReadBlock as a null handle. It stands for an absent
// optional block and also ends the package list and the package-name list, so a reader must test
// for it before using the handle.
void WriteEmptyMarker(StreamRef s) { Check(WriteHandleBlock(s, 0)); }

// The alias of a folder (the empty alias for "").
void WriteFolderAlias(StreamRef s, const std::string& folder) {
  if (folder.empty()) {
    WriteEmptyMarker(s);
    return;
  }
  FSSpec spec{};
  std::snprintf(spec.folder, sizeof spec.folder, "%s", folder.c_str());
  Handle alias = 0;
  Check(NewAlias(&spec, &alias));
  Owned owned(alias);
  Check(WriteHandleBlock(s, alias));
}

// The folder an alias block names; "" for none or one that cannot be used.
std::string FolderOfAlias(Handle alias) {
  // An alias that no longer resolves is treated like no alias at all, not as damage: the folder is
  // merely unknown, and the sheet can still be looked for elsewhere when the project opens.
  if (!alias) return "";
  FSSpec spec{};
  if (ResolveAlias(alias, &spec, nullptr) != noErr) return "";
  return FSSpecItemPath(spec);
}

// ---- The stored tables ----

// Writes the records as an element array of that size, in order.
void WriteTable(StreamRef s, int32_t elementSize, int32_t count, auto&& fill) {
  // The frame is there so that the element array is disposed of even when fill or an allocation
  // raises; the error is raised again afterwards. Records are zeroed before fill sees them, so
  // padding and fields that fill leaves alone are stored as zeros, and a fill that does nothing
  // gives an empty placeholder.
  ElementArray array = NewElementArray(0, elementSize, -1, 0);
  if (!array) RaiseFailure(kErrNoMemory);
  OSErr err = ArmFailureFrame([&] {
    for (int32_t i = 0; i < count; ++i) {
      void* record = nullptr;
      if (AddElement(array, &record) < 0) RaiseFailure(kErrNoMemory);
      std::memset(record, 0, size_t(elementSize));
      fill(i, record);
    }
    Check(WriteElementArray(array, s, nullptr));
  });
  DisposeElementArray(array);
  Check(err);
}

// Reads an element array whose records must be elementSize bytes, in order.
std::vector<std::string> ReadTable(StreamRef s, int32_t elementSize, const char* what) {
  ElementArray array = 0;
  // Running out of memory is kept apart from a bad table: the first must not be reported to the
  // person as a damaged project.
  OSErr err = ReadElementArray(0, &array, s, nullptr);
  if (err == kErrNoMemory) RaiseFailure(err);
  if (err) Damaged(what);
  std::vector<std::string> records;
  err = ArmFailureFrame([&] {
    // RecordAs later copies sizeof(T) bytes out of each string, so a table with another element
    // size has to be refused here, before a record is taken.
    if (HandleAs<ElementArrayHeader>(array)->elementSize != elementSize) Damaged(what);
    int32_t index = -1;
    void* record = nullptr;
    // Slot 0 is visited too: walks start before it.
    for (int32_t i = 0; i < HandleAs<ElementArrayHeader>(array)->indexLimit; ++i) {
      // Free slots are skipped, so an index in the result counts the used records and is not the
      // slot number in the stored array.
      if (IsElementFree(array, i)) continue;
      record = ElementPointer(array, i);
      if (!record) continue;
      records.emplace_back(static_cast<const char*>(record), size_t(elementSize));
    }
    (void)index;
  });
  // Disposed of before the error is raised again, since the array has no owner object that would
  // free it.
  DisposeElementArray(array);
  Check(err);
  return records;
}

// The bytes are copied rather than cast, since a string's buffer need not be aligned for T. The
// string must hold at least sizeof(T) bytes, which ReadTable's size check ensures.
template <typename T>
T RecordAs(const std::string& bytes) {
  T value;
  std::memcpy(&value, bytes.data(), sizeof value);
  return value;
}

// ---- The name pool ----

struct NamePool {
  // Belongs to this object once RebuildProjectNamePool has made it. The two vectors run parallel
  // to gProject.buses and gProject.nets, so those tables must not change between building the
  // names and writing the tables.
  StringPool pool = 0;
  std::vector<NameEntry> buses, nets;
  ~NamePool() {
    if (pool) DisposeStringPool(pool);
  }
};

// Bus names first, then net names; each entry points at its name.
void RebuildProjectNamePool(NamePool* names) {
  names->pool = NewStringPool(0, 1024);
  if (!names->pool) RaiseFailure(kErrNoMemory);
  auto intern = [&](const std::string& name) {
    // An empty name takes no room in the pool: the pair 0, 0 stands for it, and NameOf turns a
    // zero length back into "" without looking at the offset.
    if (name.empty()) return NameEntry{0, 0};
    uint32_t token = InternPoolText(names->pool, name.data(), int16_t(name.size()), nullptr);
    if (!token) RaiseFailure(kErrNoMemory);
    return NameEntry{int32_t(PoolTokenOffset(token)), int16_t(PoolTokenLength(token))};
  };
  for (const ProjectBus& bus : gProject.buses) names->buses.push_back(intern(bus.name));
  for (const ProjectNet& net : gProject.nets) names->nets.push_back(intern(net.name));
}

std::string NameOf(const NameEntry& entry, StringPool pool, const char* what) {
  if (entry.length == 0) return "";
  int32_t used = PoolUsed(pool);
  // The sum is made in 64 bits so that a huge offset cannot wrap round and pass. With 100 bytes of
  // the pool used, offset 96 and length 4 end at 100 and pass, while length 5 ends at 101 and is
  // refused. The lower bound keeps a name from pointing into the pool's header.
  if (entry.length < 0 || entry.length > 255 || entry.offset < kStringPoolHeaderSize ||
      int64_t(entry.offset) + entry.length > used)
    Damaged(what);
  return std::string(HandleData(pool) + entry.offset, size_t(entry.length));
}

// ---- Writing the records ----

void WriteSettings(StreamRef s) {
  // The flags and version are set in gProject itself, so memory agrees with what is stored;
  // aliasPlace is cleared in the copy. BuildProjectImage makes this record at each save, even when
  // no change bit is set.
  gProject.settings.flags |= kProjectWrittenByThisVersion | kProjectNativeOrder;
  gProject.settings.version = kProjectFormatVersion;
  ProjectSettings settings = gProject.settings;
  settings.aliasPlace = 0;
  Check(WriteStream(s, &settings, sizeof settings));
  // OpenProject compares this folder with the one the project file is found in, and takes a
  // difference to mean that the project was moved.
  gProject.alias = gProject.file.folder;
  WriteFolderAlias(s, gProject.alias);
}

void WriteSheetTable(StreamRef s) {
  int32_t count = ProjectSheetCount();
  // Slot 0 is written as a zeroed placeholder, so three sheets give four records. The folder
  // aliases follow the table in sheet order, without one for the placeholder; ReadSheetTable takes
  // them one by one as it walks the entries, so the two orders must stay the same.
  WriteTable(s, sizeof(ProjectSheetEntry), count + 1, [&](int32_t i, void* record) {
    if (i == 0) return;
    const ProjectSheet& sheet = gProject.sheets[size_t(i)];
    auto* entry = static_cast<ProjectSheetEntry*>(record);
    std::memcpy(entry->name, sheet.name, sizeof entry->name);
    entry->drawingNumber = sheet.drawingNumber;
    entry->saveCount = sheet.saveCount;
    std::memcpy(entry->flags, sheet.flags, 2);
  });
  for (int32_t i = 1; i <= count; ++i) WriteFolderAlias(s, gProject.sheets[size_t(i)].folder);
}

// Entry i takes its name from names.nets[i], so the pool must have been rebuilt from the same net
// table. The bus is stored as an index, which is why the bus table's order matters to this record
// too. The sheet sets follow the table in net order.
void WriteNetTable(StreamRef s, const NamePool& names) {
  int32_t count = int32_t(gProject.nets.size());
  WriteTable(s, sizeof(ProjectNetEntry), count, [&](int32_t i, void* record) {
    auto* entry = static_cast<ProjectNetEntry*>(record);
    entry->name = names.nets[size_t(i)];
    entry->bus = gProject.nets[size_t(i)].bus;
  });
  for (const ProjectNet& net : gProject.nets) WriteBytesBlock(s, net.sheets.data(), int32_t(net.sheets.size()));
}

void WriteBusTable(StreamRef s, const NamePool& names) {
  int32_t count = int32_t(gProject.buses.size());
  WriteTable(s, sizeof(ProjectBusEntry), count,
             [&](int32_t i, void* record) { static_cast<ProjectBusEntry*>(record)->name = names.buses[size_t(i)]; });
  for (const ProjectBus& bus : gProject.buses) WriteBytesBlock(s, bus.sheets.data(), int32_t(bus.sheets.size()));
}

void WriteComponentTables(StreamRef s) {
  // Stands where the table of placeholder sheet 0 would be. ReadComponentTables insists on it,
  // then reads one table for each sheet from 1 on; a sheet without components still gets an empty
  // table, or the later ones would be read for the wrong sheets.
  WriteEmptyMarker(s);
  for (int32_t i = 1; i <= ProjectSheetCount(); ++i) {
    const auto& table = gProject.sheets[size_t(i)].components;
    WriteTable(s, sizeof(ProjectComponentEntry), int32_t(table.size()),
               [&](int32_t k, void* record) { std::memcpy(record, &table[size_t(k)], sizeof table[0]); });
  }
}

// Each package is stored as its fixed block without handles, its fields, its sections, its hidden
// names and then, if it has sections, one pin-swap block for each of them. ReadPackage takes the
// blocks in just this order; nothing in the stream names them, so both must be changed together.
void WriteProjectPackages(StreamRef s) {
  for (Handle p = gProject.firstPackage; p; p = PackageOf(p)->next) {
    SheetPackage stored = *PackageOf(p);
    // Handles have no meaning outside this run. They are cleared in the copy alone, and the live
    // package keeps its own.
    stored.packageFields = stored.sections = stored.next = stored.hiddenNames = 0;
    WriteBytesBlock(s, &stored, sizeof stored);
    Check(WriteHandleBlock(s, PackageOf(p)->packageFields));
    int32_t count = PackageOf(p)->sectionCount;
    if (PackageOf(p)->sections) {
      std::vector<StoredComponentSection> sections(static_cast<size_t>(count));
      for (int32_t k = 0; k < count; ++k) {
        const ComponentSection& section = SectionsOf(PackageOf(p)->sections)[k];
        // The component field of a project package's section holds a link code in place of an
        // address, and the code is what gets stored. Component 0x12 on sheet 3 is 0x00120007: the
        // id in the high half, 3 x 2 + 1 in the low half.
        uint32_t link = uint32_t(reinterpret_cast<uintptr_t>(section.component));
        sections[size_t(k)] = {link, section.classId, 0, section.pinSwapCount};
      }
      WriteBytesBlock(s, sections.data(), int32_t(sections.size() * sizeof sections[0]));
    } else {
      WriteEmptyMarker(s);
    }
    Check(WriteHandleBlock(s, PackageOf(p)->hiddenNames));
    if (PackageOf(p)->sections)
      for (int32_t k = 0; k < count; ++k) Check(WriteHandleBlock(s, SectionsOf(PackageOf(p)->sections)[k].pinSwaps));
  }
  WriteEmptyMarker(s);
  for (Handle h = gProject.firstPackageName; h; h = HandleAs<PackageNameRecord>(h)->next) {
    // The link to the next record must be cleared in what is stored, and doing that in the live
    // record would cut the project's name list, hence the copy.
    Owned copy(NewHandle(GetHandleSize(h)));
    if (!copy.h) RaiseFailure(kErrNoMemory);
    std::memcpy(HandleData(copy.h), HandleData(h), size_t(GetHandleSize(h)));
    HandleAs<PackageNameRecord>(copy.h)->next = 0;
    Check(WriteHandleBlock(s, copy.h));
  }
  WriteEmptyMarker(s);
}

// ---- Reading the records ----

// Positions of kinds 1-8 (and 11) in the record file; 0 for none.
struct RecordPlaces {
  int32_t at[kProjectRecordKinds + 1] = {};
  int32_t pageSetup = 0;
};

// The caller owns the returned handle. A failure other than lack of memory is taken as damage,
// since positions come from the file's own index.
Handle RecordData(RecordFile* rf, int32_t position) {
  Handle data = 0;
  OSErr err = ReadRecordHandle(rf, position, &data);
  if (err == kErrNoMemory) RaiseFailure(err);
  if (err) Damaged("a record runs past the end of the file");
  return data;
}

// Returns a null handle for an empty marker, which is no error; what a missing block means is left
// to the caller. The caller owns a handle it gets. One that was partly read is freed before the
// failure is raised.
Handle ReadBlock(StreamRef s, const char* what) {
  Handle h = 0;
  OSErr err = ReadHandleBlock(s, 0, &h);
  if (err == kErrNoMemory) RaiseFailure(err);
  if (err) {
    if (h) DisposeHandle(h);
    Damaged(what);
  }
  return h;
}

ProjectBitSet ReadSheetSet(StreamRef s) {
  Owned h(ReadBlock(s, "a sheet set runs past its record"));
  if (!h.h) return {};
  // The limit is (2 x 32000 + 31) / 8 + 4 = 8007 bytes. Shorter sets are accepted here, an absent
  // one as an empty set, because ReadProjectImage calls ResizeProjectBitSets after the tables are
  // read.
  if (GetHandleSize(h.h) > kMaxSheetSetBytes) Damaged("a sheet set is larger than 32000 sheets need");
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(HandleData(h.h));
  return ProjectBitSet(bytes, bytes + GetHandleSize(h.h));
}

void ReadSettings(RecordFile* rf, int32_t position, bool* swapped) {
  Owned data(RecordData(rf, position));
  BlockStream in(data.h);
  ProjectSettings settings;
  // The block is read as raw bytes because the byte order is not known yet. The flag that tells it
  // lies in a single byte, so it can be tested before anything is swapped.
  if (ReadStreamExactly(in.s, &settings, sizeof settings)) Damaged("the settings record is too short");
  *swapped = !(settings.flags & kProjectNativeOrder);
  if (*swapped) {
    SwapByTemplate(&settings, kProjectSettingsSwapTemplate);
    SetProjectChangeFlags(kProjectSettingsChanged);
  }
  // Must be set before the alias is read, since the stream then has to follow the order the file
  // was written in.
  SetStreamSwapped(in.s, *swapped);
  Owned alias(ReadBlock(in.s, "the project's alias runs past its record"));
  // ReadSheetTable needs the stored version to choose the layout of the sheet names, so the
  // settings have to be in gProject before it runs.
  gProject.settings = settings;
  gProject.alias = FolderOfAlias(alias.h);
}

// The sheet name of an entry as a C string; refused when it does not name a
// file of the project's folder.
void TakeSheetName(const ProjectSheetEntry& entry, bool older, char name[kProjectSheetNameField]) {
  // Zeroing the field first supplies the terminator for the older form, which is a length byte
  // followed by the text.
  std::memset(name, 0, kProjectSheetNameField);
  if (older) {
    // A length byte of up to 255 may claim more than the field holds.
    uint8_t length = uint8_t(entry.name[kOldSheetNameOffset]);
    // At most 69 - kOldSheetNameOffset characters pass, which leaves at least one zero at the end
    // of the 70-byte result.
    if (kOldSheetNameOffset + 1 + length > kProjectSheetNameField) Damaged("a sheet name runs past its field");
    std::memcpy(name, entry.name + kOldSheetNameOffset + 1, length);
  } else {
    // Has to precede the check of the name below, which reads the field as a C string and would
    // run past it if there were no zero within the 70 bytes. The longest name that passes has 69
    // characters.
    if (!std::memchr(entry.name, 0, kProjectSheetNameField)) Damaged("a sheet name has no terminating zero");
    std::memcpy(name, entry.name, kProjectSheetNameField);
  }
  if (!CheckProjectSheetName(name).empty()) Damaged("a sheet name is not a file of the project's folder");
}

void ReadSheetTable(RecordFile* rf, int32_t position, bool swapped) {
  Owned data(RecordData(rf, position));
  BlockStream in(data.h);
  SetStreamSwapped(in.s, swapped);
  std::vector<std::string> records = ReadTable(in.s, sizeof(ProjectSheetEntry), "the sheet table is damaged");
  if (records.empty()) Damaged("the sheet table has no placeholder");
  // The placeholder is not counted. The limit keeps sheet x 2 + 1 within 16 bits: sheet 32000
  // gives 64001, below 65535.
  if (int32_t(records.size()) - 1 > kMaxProjectSheets) Damaged("the project has more than 32000 sheets");
  bool older = gProject.settings.version < kProjectFormatVersion;
  // Keeps the placeholder that SetUpProjectState made; the stored one is skipped. The sheets
  // appended below get their numbers from their order in the table.
  gProject.sheets.resize(1);
  for (size_t i = 1; i < records.size(); ++i) {
    ProjectSheetEntry entry = RecordAs<ProjectSheetEntry>(records[i]);
    if (swapped) SwapByTemplate(&entry, kProjectSheetEntrySwapTemplate);
    ProjectSheet sheet;
    TakeSheetName(entry, older, sheet.name);
    sheet.drawingNumber = entry.drawingNumber;
    sheet.saveCount = entry.saveCount;
    std::memcpy(sheet.flags, entry.flags, 2);
    // Read inside the loop because the aliases lie one after another behind the table: leaving an
    // entry out without reading its alias would give the later sheets the wrong folders.
    Owned alias(ReadBlock(in.s, "a sheet's alias runs past the sheet table"));
    sheet.folder = FolderOfAlias(alias.h);
    gProject.sheets.push_back(std::move(sheet));
  }
}

StringPool ReadNamePool(RecordFile* rf, int32_t position) {
  Owned data(RecordData(rf, position));
  BlockStream in(data.h);
  Owned pool(ReadBlock(in.s, "the name pool runs past its record"));
  // The pool's inner structure is checked once here, before NameOf takes offsets against its used
  // length. On success the caller gets the pool and must dispose of it.
  if (!pool.h || CheckStringPool(pool.h) != noErr) Damaged("the name pool is damaged");
  return pool.Take();
}

// Has to run before ReadNetTable, which checks the bus indexes of the nets against the number of
// buses read here. The order of the records is kept, since a net's bus field is an index into it.
void ReadBusTable(RecordFile* rf, int32_t position, StringPool pool) {
  Owned data(RecordData(rf, position));
  BlockStream in(data.h);
  for (const std::string& record : ReadTable(in.s, sizeof(ProjectBusEntry), "the bus table is damaged")) {
    ProjectBus bus;
    bus.name = NameOf(RecordAs<ProjectBusEntry>(record).name, pool, "a bus name lies outside the name pool");
    bus.sheets = ReadSheetSet(in.s);
    gProject.buses.push_back(std::move(bus));
  }
}

void ReadNetTable(RecordFile* rf, int32_t position, StringPool pool) {
  Owned data(RecordData(rf, position));
  BlockStream in(data.h);
  for (const std::string& record : ReadTable(in.s, sizeof(ProjectNetEntry), "the net table is damaged")) {
    ProjectNetEntry entry = RecordAs<ProjectNetEntry>(record);
    ProjectNet net;
    net.name = NameOf(entry.name, pool, "a net name lies outside the name pool");
    // -1 means no bus. With three buses, -1 to 2 pass and 3 is refused, so the index can be used
    // later without another check.
    if (entry.bus < -1 || entry.bus >= int32_t(gProject.buses.size())) Damaged("a net names a bus that is not there");
    net.bus = entry.bus;
    net.sheets = ReadSheetSet(in.s);
    gProject.nets.push_back(std::move(net));
  }
  // The searches need the table's order; a file out of order is put in order.
  std::stable_sort(gProject.nets.begin(), gProject.nets.end(), [](const ProjectNet& a, const ProjectNet& b) {
    return a.name != b.name ? a.name < b.name : a.bus < b.bus;
  });
}

void ReadComponentTables(RecordFile* rf, int32_t position) {
  Owned data(RecordData(rf, position));
  BlockStream in(data.h);
  Owned placeholder(ReadBlock(in.s, "the component tables are damaged"));
  if (placeholder.h) Damaged("the component tables lack their placeholder");
  for (int32_t s = 1; s <= ProjectSheetCount(); ++s) {
    auto& table = gProject.sheets[size_t(s)].components;
    for (const std::string& record : ReadTable(in.s, sizeof(ProjectComponentEntry), "a component table is damaged")) {
      ProjectComponentEntry entry = RecordAs<ProjectComponentEntry>(record);
      // The link code is made from the table's place, not taken from the stored entry: whatever
      // the third table says, its entries get 3 x 2 + 1 = 7.
      entry.linkCode = uint16_t(s * 2 + 1);
      table.push_back(entry);
    }
    // Lookups depend on the order by id. The sort also brings equal ids next to each other,
    // without which the search for neighbours below would miss duplicates.
    std::stable_sort(table.begin(), table.end(),
                     [](const auto& a, const auto& b) { return a.componentId < b.componentId; });
    auto same = std::adjacent_find(table.begin(), table.end(),
                                   [](const auto& a, const auto& b) { return a.componentId == b.componentId; });
    if (same != table.end()) Damaged("a component table names a component twice");
  }
}

// One package of kind 7; false at the end marker.
bool ReadPackage(StreamRef s) {
  // A null handle is the marker that ends the package list, and ReadProjectPackages goes on to the
  // package names from there.
  Owned block(ReadBlock(s, "a package runs past its record"));
  if (!block.h) return false;
  if (GetHandleSize(block.h) != Size(sizeof(SheetPackage))) Damaged("a package block is not 20 bytes");
  SheetPackage stored = *PackageOf(block.h);
  if (stored.sectionCount < 0 || stored.sectionCount > kMaxPackageSections)
    Damaged("a package has more than 26 sections");
  // The package is linked into the project's list before it is filled. If a later block is
  // damaged, the half-read package is therefore freed with the rest by CloseProjectState, which
  // OpenProject calls after a failed read.
  Handle package = NewSheetPackage(&gProject.firstPackage, &gProject.lastPackage);
  if (!package) RaiseFailure(kErrNoMemory);
  std::memcpy(PackageOf(package)->packageFlags, stored.packageFlags, 2);
  PackageOf(package)->packageFields = ReadBlock(s, "a package's fields run past its record");
  Owned sections(ReadBlock(s, "a package's sections run past its record"));
  PackageOf(package)->hiddenNames = ReadBlock(s, "a package's names run past its record");
  // WriteProjectPackages writes no pin-swap blocks for a package without sections, so reading on
  // here would take the next package's blocks for swaps.
  if (!sections.h) return true;
  int32_t count = stored.sectionCount;
  // The count and the block's size are stored apart and must agree, or the loop below would read
  // beyond the block.
  if (GetHandleSize(sections.h) != Size(count) * Size(sizeof(StoredComponentSection)))
    Damaged("a package's section block does not hold its sections");
  // Room for at least one section is taken, so a package whose section block is there but empty
  // still gets a block of nonzero size. Clearing it leaves the pin-swap handles null until they
  // are read.
  Handle memory = NewHandleClear(Size(sizeof(ComponentSection)) * std::max(count, 1));
  if (!memory) RaiseFailure(kErrNoMemory);
  PackageOf(package)->sections = memory;
  PackageOf(package)->sectionCount = int16_t(count);
  for (int32_t k = 0; k < count; ++k) {
    StoredComponentSection entry;
    std::memcpy(&entry, HandleData(sections.h) + k * Size(sizeof entry), sizeof entry);
    uint32_t link = entry.component;
    // The stored mark for an empty section becomes 0 in memory, and 0 skips the sheet check.
    if (link == kEmptySectionReference) link = 0;
    // Undoes sheet x 2 + 1: for 0x00120007 the low half is 7, and 7 >> 1 is sheet 3. An even low
    // half such as 6 is no link code and is refused, as is sheet 3 in a project of two sheets.
    int32_t sheet = int32_t((link & 0xFFFF) >> 1);
    if (link && (!(link & 1) || sheet < 1 || sheet > ProjectSheetCount()))
      Damaged("a package section names a sheet that is not in the project");
    ComponentSection& section = SectionsOf(PackageOf(package)->sections)[k];
    // The pointer field carries the link code, not an address, and must not be followed.
    // GetPackageEntryComponent is the way from a section to its component.
    section.component = reinterpret_cast<SheetComponent*>(uintptr_t(link));
    section.classId = entry.classId;
    section.pinSwapCount = entry.pinSwapCount;
  }
  // A second pass is needed because the swap blocks come after the whole section block. The
  // section is looked up after ReadBlock has made its allocation, not before it.
  for (int32_t k = 0; k < count; ++k) {
    Handle swaps = ReadBlock(s, "a section's pin swaps run past its record");
    SectionsOf(PackageOf(package)->sections)[k].pinSwaps = swaps;
  }
  return true;
}

void ReadProjectPackages(RecordFile* rf, int32_t position) {
  Owned data(RecordData(rf, position));
  BlockStream in(data.h);
  while (ReadPackage(in.s)) {
  }
  for (;;) {
    Handle name = ReadBlock(in.s, "a package name runs past its record");
    if (!name) break;
    Size size = GetHandleSize(name);
    // The minimum size is tested first because the next two tests read fields of the record. The
    // name starts with its length byte, so the head, that byte and the text together have to fit
    // within the block.
    if (size < kPackageNameMinimumSize ||
        Size(kPackageNameHeadSize) + 1 + HandleAs<PackageNameRecord>(name)->name[0] > size ||
        HandleAs<PackageNameRecord>(name)->index < 1) {
      DisposeHandle(name);
      Damaged("a package name is damaged");
    }
    // From here the project's list owns the record; before it, each refusal has to free the handle
    // itself.
    AppendPackageNameRecord(name, &gProject.firstPackageName, &gProject.lastPackageName);
  }
}

void ReadDocumentPrefs(RecordFile* rf, int32_t position) {
  int32_t count = kProjectDocumentPrefsSize;
  uint8_t prefs[kProjectDocumentPrefsSize];
  // Reading goes into a local buffer, so a short record leaves the preferences set up earlier as
  // they were. The count comes back as the number of bytes read, and less than the full 256 is
  // refused.
  if (ReadRecordData(rf, position, prefs, &count) || count != kProjectDocumentPrefsSize)
    Damaged("the document preferences are cut short");
  std::memcpy(gProject.documentPrefs, prefs, sizeof prefs);
}

void ReadPageSetup(RecordFile* rf, int32_t position, bool swapped) {
  Owned data(RecordData(rf, position));
  gProject.pageSetup.assign(HandleData(data.h), size_t(GetHandleSize(data.h)));
  // Its words turn with the rest of a file of the other order, as a sheet's do:
  // the block is kept, and written again, in this machine's order.
  if (!swapped || gProject.pageSetup.size() < sizeof(SheetPrintBlock)) return;
  SheetPrintBlock block;
  std::memcpy(&block, gProject.pageSetup.data(), sizeof block);
  SwapByTemplate(&block, "W10");  // the header, the window's frame and scroll position
  SwapWord(&block.outputScale);
  std::memcpy(gProject.pageSetup.data(), &block, sizeof block);
}

// Opens a record file over the image (the block stays the caller's).
void OpenImage(Handle image, RecordFile* rf) {
  // On success the record file is left open for the caller to close. The kind is checked so that
  // another sort of record file is reported as not being a project rather than as a damaged one.
  StreamRef s = nullptr;
  Check(OpenStream(kStreamBlock, int32_t(image), &s));
  Check(OpenRecordFileOnStream(s, true, rf));
  if (rf->kind != kProjectFileKind) {
    CloseRecordFile(rf, false);
    RaiseFailure(kErrNotRecordFile);
  }
}

bool IndexRecords(RecordFile* rf, RecordPlaces* places) {
  // The result speaks for the numbered kinds alone. The page setup is optional: when there is none
  // its place stays 0, and that does not cause a rebuild.
  bool complete = IndexProjectRecords(rf, places->at);
  uint8_t id = kProjectPageSetupRecord;
  int32_t position = 0, size = 0;
  NextRecord(rf, &position, &size, &id);
  places->pageSetup = position;
  return complete;
}

}  // namespace

const char* ProjectDamageReason() { return gDamageReason.c_str(); }

bool IndexProjectRecords(RecordFile* rf, int32_t positions[kProjectRecordKinds + 1]) {
  // A place of 0 means that the kind is missing, so the positions are cleared before the search.
  std::fill(positions, positions + kProjectRecordKinds + 1, 0);
  bool doubled = false;
  int32_t position = 0, size = 0;
  for (;;) {
    // Set anew on each turn because NextRecord returns the found kind in it. Passing 0 visits the
    // records whatever their kind, while IndexRecords passes a kind to look for that one.
    uint8_t id = 0;
    OSErr err = NextRecord(rf, &position, &size, &id);
    if (err) Damaged("a record runs past the end of the file");
    if (!position) break;
    if (id < 1 || id > kProjectRecordKinds) continue;
    // The first record of a kind wins. A second one makes the result false, which leads
    // ReadProjectImage to ask for a rebuild instead of relying on either.
    if (positions[id])
      doubled = true;  // left out of the next image
    else
      positions[id] = position;
  }
  for (int32_t kind = 1; kind <= kProjectRecordKinds; ++kind)
    if (!positions[kind]) return false;
  return !doubled;
}

OSErr BuildProjectImage(Handle oldImage, uint8_t changeFlags, Handle* image) {
  *image = 0;
  // The new image is built in a block of its own and handed over at the very end; on failure it is
  // disposed of and the caller's pointer stays 0. The old image is read but not changed, and it
  // stays the caller's.
  Handle out = NewHandle(0);
  if (!out) return kErrNoMemory;
  // Zeroed so that the stream fields tell, after the frame, which of the two record files were
  // opened and still need closing.
  RecordFile old{}, fresh{};
  OSErr err = ArmFailureFrame([&] {
    RecordPlaces places;
    if (oldImage) {
      OpenImage(oldImage, &old);
      IndexRecords(&old, &places);
    }
    StreamRef s = nullptr;
    Check(OpenStream(kStreamBlock, int32_t(out), &s));
    Check(CreateRecordFileOnStream(s, kProjectFileKind, 0));
    Check(OpenRecordFileOnStream(s, false, &fresh));
    // The name pool, nets and buses go together: their names point into the pool.
    if (changeFlags & (kProjectNetsChanged | kProjectBusesChanged))
      changeFlags |= kProjectNetsChanged | kProjectBusesChanged;
    NamePool names;
    if (changeFlags & kProjectNetsChanged) RebuildProjectNamePool(&names);
    // Decides whether a record is made from gProject or copied. Settings count as changed each
    // time, because they hold the alias of the folder the file is being written to.
    auto changed = [&](uint8_t kind) {
      switch (kind) {
        case kProjectSettingsRecord:
          return true;
        case kProjectNamePoolRecord:
          return (changeFlags & kProjectNetsChanged) != 0;
        case kProjectSheetTableRecord:
          return (changeFlags & kProjectSheetsChanged) != 0;
        case kProjectNetTableRecord:
          return (changeFlags & kProjectNetsChanged) != 0;
        case kProjectBusTableRecord:
          return (changeFlags & kProjectBusesChanged) != 0;
        case kProjectComponentTablesRecord:
          return (changeFlags & kProjectComponentsChanged) != 0;
        case kProjectPackagesRecord:
          return (changeFlags & kProjectPackagesChanged) != 0;
        default:
          return (changeFlags & kProjectDocumentPrefsChanged) != 0;
      }
    };
    for (uint8_t kind = 1; kind <= kProjectRecordKinds; ++kind) {
      Owned data;
      // A record is copied only when it is unchanged and the old image has it. Without an old
      // image the places are all 0, so everything is made from memory.
      if (!changed(kind) && places.at[kind]) {
        data.h = RecordData(&old, places.at[kind]);
      } else {
        BlockStream record;
        switch (kind) {
          case kProjectSettingsRecord:
            WriteSettings(record.s);
            break;
          case kProjectNamePoolRecord:
            Check(WriteHandleBlock(record.s, names.pool));
            break;
          case kProjectSheetTableRecord:
            WriteSheetTable(record.s);
            break;
          case kProjectNetTableRecord:
            WriteNetTable(record.s, names);
            break;
          case kProjectBusTableRecord:
            WriteBusTable(record.s, names);
            break;
          case kProjectComponentTablesRecord:
            WriteComponentTables(record.s);
            break;
          case kProjectPackagesRecord:
            WriteProjectPackages(record.s);
            break;
          default:
            Check(WriteStream(record.s, gProject.documentPrefs, kProjectDocumentPrefsSize));
            break;
        }
        // Flushed before the length is asked for, so that what the stream still holds back is in
        // the block. The block is then cut to that length, as a growable block may be larger than
        // its contents.
        Check(FlushStream(record.s, false));
        int32_t length = GetStreamLength(record.s);
        SetHandleSize(record.block, length);
        // The block passes from the stream object to data. Clearing owns keeps the stream's
        // destructor from freeing it, so it is freed once, after the record has been written.
        data.h = record.block;
        record.owns = false;
      }
      int32_t position = 0;
      // The data pointer has to hold while the record is written, and that write makes the new
      // image grow. The error is checked after unlocking, so the lock does not outlast the write.
      HLock(data.h);
      OSErr written = WriteRecordById(&fresh, kind, std::max<int32_t>(1, int32_t(GetHandleSize(data.h))),
                                      HandleData(data.h), &position);
      HUnlock(data.h);
      Check(written);
    }
    // Taken from memory and not from the old image, whatever the change flags are. This lets
    // SaveProjectPrintRecord store a new page setup with flags of 0.
    if (!gProject.pageSetup.empty()) {
      int32_t position = 0;
      Check(WriteRecordById(&fresh, kProjectPageSetupRecord, int32_t(gProject.pageSetup.size()),
                            gProject.pageSetup.data(), &position));
    }
    Check(CloseRecordFile(&fresh, false));
  });
  if (old.stream) CloseRecordFile(&old, false);
  if (fresh.stream) CloseRecordFile(&fresh, false);
  if (err) {
    DisposeHandle(out);
    return err;
  }
  *image = out;
  return noErr;
}

OSErr ReadProjectImage(Handle image, bool* rebuild) {
  *rebuild = false;
  // Fills gProject directly as it goes. After an error the tables may be partly filled, and the
  // caller has to drop them with CloseProjectState.
  gDamageReason.clear();
  RecordFile rf{};
  StringPool pool = 0;
  OSErr err = ArmFailureFrame([&] {
    OpenImage(image, &rf);
    RecordPlaces places;
    *rebuild = !IndexRecords(&rf, &places);
    // These two cannot be worked out from anything else: the sheet table names the files from
    // which nets, buses, components and packages can be made again. A missing record of another
    // kind leads to a rebuild.
    if (!places.at[kProjectSettingsRecord] || !places.at[kProjectSheetTableRecord])
      Damaged("the settings or the sheet table is missing");
    bool swapped = false;
    ReadSettings(&rf, places.at[kProjectSettingsRecord], &swapped);
    if (swapped) *rebuild = true;
    // A newer version is refused before the records after the settings are interpreted, since
    // their layout may differ.
    if (gProject.settings.version > kProjectFormatVersion) RaiseFailure(kErrSheetTooNew);
    if (gProject.settings.version < kProjectFormatVersion) *rebuild = true;
    if (places.at[kProjectDocumentPrefsRecord]) ReadDocumentPrefs(&rf, places.at[kProjectDocumentPrefsRecord]);
    if (gProject.settings.flags & kProjectSheetsWaiting) *rebuild = true;
    if (!(gProject.settings.flags & kProjectWrittenByThisVersion)) SetProjectChangeFlags(kProjectSettingsChanged);
    ReadSheetTable(&rf, places.at[kProjectSheetTableRecord], swapped);
    if (places.pageSetup) ReadPageSetup(&rf, places.pageSetup, swapped);
    // Leaves the frame's function, not ReadProjectImage, so the cleanup below still runs. The
    // tables skipped here will be made from the sheets. Images of the other byte order or an older
    // version stop here as well, which is why the readers below have no swapping.
    if (*rebuild) return;
    pool = ReadNamePool(&rf, places.at[kProjectNamePoolRecord]);
    ReadBusTable(&rf, places.at[kProjectBusTableRecord], pool);
    ReadNetTable(&rf, places.at[kProjectNetTableRecord], pool);
    ReadComponentTables(&rf, places.at[kProjectComponentTablesRecord]);
    ReadProjectPackages(&rf, places.at[kProjectPackagesRecord]);
    // Sets come from the file in whatever length they were stored, and have to be brought to the
    // size this number of sheets calls for before bits are tested or set.
    ResizeProjectBitSets();
  });
  if (pool) DisposeStringPool(pool);
  if (rf.stream) CloseRecordFile(&rf, false);
  // Raised to the present version only after the sheet table was read, because the old number
  // selects the older form of the sheet names there.
  if (gProject.settings.version < kProjectFormatVersion) {
    gProject.settings.version = kProjectFormatVersion;
    SetProjectChangeFlags(kProjectSettingsChanged);
  }
  return err;
}

namespace {

// The project file's bytes: only a regular file, and none beyond the limit.
OSErr ReadProjectBytes(const FSSpec* spec, Handle* bytes) {
  *bytes = 0;
  int16_t file = 0;
  OSErr err = FSpOpenDF(spec, fsRdPerm, &file);
  if (err) return err;
  int32_t length = 0;
  err = GetEOF(file, &length);
  // The limit, 256 x 2^20 = 268435456 bytes, is tested before memory is asked for, so an oversized
  // file costs no allocation. The caller owns the block it gets.
  if (!err && length > kMaxProjectFileSize) err = kErrFileTooLarge;
  Handle block = err ? 0 : NewHandle(length);
  if (!err && !block) err = kErrNoMemory;
  if (!err) err = FSRead(file, &length, HandleData(block));
  FSClose(file);
  if (err && block) DisposeHandle(block);
  if (!err) *bytes = block;
  return err;
}

OSErr WriteProjectBytes(const FSSpec* spec, Handle image) {
  SafeWrite output;
  OSErr err = BeginSafeWrite(spec, &output);
  if (err) return err;
  int32_t count = int32_t(GetHandleSize(image));
  HLock(image);
  err = FSWrite(output.refNum, &count, HandleData(image));
  HUnlock(image);
  if (err) {
    // A failed write is given up without committing, so that an incomplete image does not take the
    // place of the project file.
    AbandonSafeWrite(&output);
    return err;
  }
  return CommitSafeWrite(&output);
}

void TellOpenFailure(OSErr err, const FSSpec& file) {
  const char* cause = err == kErrProjectDamaged    ? kProjectDamagedMessage
                      : err == kErrNotRecordFile   ? kNotAProjectMessage
                      : err == kErrRecordFileNewer ? "The project was created by a newer version."
                                                   : nullptr;
  if (cause)
    ShowInfoMessage(FileErrorText(err, FSSpecPath(file), "opened", cause));
  else
    ReportSchematicFileError(err, file, "opened");
}

// The project file could not be written: its name and why.
void TellProjectLocked(const FSSpec& file) {
  ShowInfoMessage("\"" + FSSpecPath(file) + "\": " + kProjectLockedMessage);
}

// A project file its owner may not write (a locked file) stays as it is:
// the safe writer would replace it, the superuser's even.
bool ProjectFileLocked() {
  // Looks at the owner's write bit alone: mode 0444 counts as locked, 0644 does not. A file that
  // is not there counts as not locked, so UpdateProjectFile can make it again.
  struct stat st;
  return ::stat(FSSpecPath(gProject.file).c_str(), &st) == 0 && !(st.st_mode & S_IWUSR);
}

// A write of the project file failed: told, once until a write succeeds.
// A file or place that may not be written keeps quiet about what an open
// found out, and about the findings still unwritten at the next update.
void TellProjectNotWritten(OSErr err, ProjectUpdate what) {
  const bool readOnly = err == kErrAccessDenied || err == kErrNotOwnFile;
  // Suppose an open's findings cannot be stored at change count 5: 5 is remembered, and another
  // failing update at 5 stays quiet. Once a change is marked the count differs, and the next
  // failure is told. Errors of other sorts, such as a full disk, are not held back here.
  if (readOnly && (what == ProjectUpdate::kFindings || gProject.changeCount == gProject.changeCountOfFindings)) {
    gProject.changeCountOfFindings = gProject.changeCount;
    return;
  }
  if (gProject.unwrittenTold) return;
  gProject.unwrittenTold = true;
  if (readOnly)
    TellProjectLocked(gProject.file);
  else
    ReportSchematicFileError(err, gProject.file, "written");
}

}  // namespace

OSErr ReadSheetFileStamp(const FSSpec* file, StoredSheetPart* head) {
  StreamRef stream = nullptr;
  // Reads just the header, so OpenProject can compare the drawing number and save count of each
  // sheet without loading its contents. The error code also tells whether the file can be used as
  // a sheet.
  OSErr err = OpenFileStream(file, fsRdPerm, &stream);
  if (err) return err;
  Boolean swapped = false;
  err = ReadSchematicHeader(stream, head, nullptr, &swapped);
  CloseFileStream(stream, false);
  return err;
}

bool AskAboutProblemSheet(OSErr code, const char* name) {
  std::string text;
  if (code == kErrFileNotFound) {
    text = std::string("Unable to find \"") + name + "\".";
  } else {
    text = std::string("Unable to use \"") + name + "\" in the project. ";
    if (code == kErrSheetTooOld)
      text += "It is too old.";
    else if (code == kErrSheetTooNew)
      text += "It was created by a newer version.";
    else if (code == kErrNotSchematic)
      text += "It does not appear to be a Schematic file.";
    else
      text += SchematicErrorText(code);
  }
  MessageBoxRequest request;
  request.title = GetApplicationName();
  request.text = text;
  request.icon = kWarningMessageIcon;
  request.buttons = {"Cancel", "Remove"};
  // Remove is button 2. Another answer counts as Cancel, so a sheet leaves the project only when
  // the person chose that; true means give up.
  return RunMessageBox(request) != 2;
}

OSErr UpdateProjectFile(ProjectUpdate what) {
  if (!gProject.open || gProject.changeFlags == 0) return noErr;
  // Tested before the question about a changed file, so the person is not asked to confirm a
  // replacement that could not be made.
  if (ProjectFileLocked()) {
    ShowStatusMessage(3, "");
    TellProjectNotWritten(kErrAccessDenied, what);
    return kErrAccessDenied;
  }
  // A project file someone else wrote since it was read or last written here
  // is replaced only when the person says so, and then wholly by this
  // project: none of its records is mixed with this one's.
  const bool changed = FileChangedSince(gProject.file, gProject.fileIdentity);
  if (changed && ConfirmAlert(ChangedOnDiskQuestion(gProject.file, "this project"), "Replace", "Cancel") != 1)
    return kErrCancelled;
  Handle old = 0;
  // A file changed by someone else is handled as if it were gone: the error leads to the branch
  // that drops the old image and writes every record from memory.
  OSErr err = changed ? kErrFileNotFound : ReadProjectBytes(&gProject.file, &old);
  // A file that is gone or cannot be read as a project is made whole again.
  uint8_t flags = gProject.changeFlags;
  if (err) {
    old = 0;
    flags = kProjectAllChanged;
  }
  Handle image = 0;
  err = BuildProjectImage(old, flags, &image);
  if (err && old) {
    // An old image that cannot be read is not copied from: everything is made anew.
    err = BuildProjectImage(0, kProjectAllChanged, &image);
  }
  if (old) DisposeHandle(old);
  if (!err) err = WriteProjectBytes(&gProject.file, image);
  if (image) DisposeHandle(image);
  // The change flags are left set on failure, so a later update tries the same records again.
  if (err) {
    TellProjectNotWritten(err, what);
    return err;
  }
  // Taken after the write, or the next update would see this program's own write as someone
  // else's.
  gProject.fileIdentity = CurrentFileIdentity(gProject.file);
  gProject.unwrittenTold = false;
  SetProjectChangeFlags(0);
  return noErr;
}

namespace {

constexpr int32_t kWindowRectOffset = 8;

SheetPrintBlock PageSetupBlock() {
  SheetPrintBlock block{};
  // Missing or too short a page setup gives a zeroed block, so callers can fill one in and store
  // it without a special case.
  if (gProject.pageSetup.size() >= sizeof block) std::memcpy(&block, gProject.pageSetup.data(), sizeof block);
  return block;
}

void PutPageSetupBlock(const SheetPrintBlock& block) {
  // The string is made longer when needed but not cut, so a print record stored behind the block
  // survives a change of the block.
  if (gProject.pageSetup.size() < sizeof block) gProject.pageSetup.resize(sizeof block, '\0');
  std::memcpy(gProject.pageSetup.data(), &block, sizeof block);
}

}  // namespace

bool GetProjectWindowRect(Rect* rect) {
  if (gProject.pageSetup.size() < sizeof(SheetPrintBlock)) return false;
  SheetPrintBlock block = PageSetupBlock();
  *rect = block.windowFrame;
  return true;
}

void SetProjectWindowRect(const Rect& rect) {
  Rect old{};
  // An unchanged frame returns without touching the must-write bit, so merely reporting the
  // window's place again causes no write of the project file.
  if (GetProjectWindowRect(&old) && std::memcmp(&old, &rect, sizeof rect) == 0) return;
  SheetPrintBlock block = PageSetupBlock();
  // A length of 0 marks a block that was not set up yet. The header gets the same values as in
  // SetProjectPrintRecord, but no print record is added, and GetProjectPrintRecord detects that by
  // the stored size.
  if (block.length == 0) {
    block.version = 1;
    block.length = sizeof block;
    block.marker = -1;
  }
  block.windowFrame = rect;
  block.flags |= kPrintBlockMustWrite;
  PutPageSetupBlock(block);
}

bool ProjectPageSetupMustBeWritten() { return PageSetupBlock().flags & kPrintBlockMustWrite; }

void ClearProjectPageSetupMustWrite() {
  // Without this test, PutPageSetupBlock would create a zeroed page setup where there was none,
  // and it would be saved with the project.
  if (gProject.pageSetup.size() < sizeof(SheetPrintBlock)) return;
  SheetPrintBlock block = PageSetupBlock();
  block.flags &= uint16_t(~kPrintBlockMustWrite);
  PutPageSetupBlock(block);
}

namespace {

// Layout of the stored page setup: the block, a four-byte length, then the print record's bytes.
constexpr size_t kPrintRecordLengthAt = sizeof(SheetPrintBlock);
constexpr size_t kPrintRecordAt = kPrintRecordLengthAt + sizeof(int32_t);

}  // namespace

Handle GetProjectPrintRecord(int16_t* outputScale) {
  *outputScale = 0;
  const std::string& stored = gProject.pageSetup;
  if (stored.size() < kPrintRecordAt) return 0;
  const SheetPrintBlock block = PageSetupBlock();
  if (block.marker == 0) return 0;
  int32_t length = 0;
  std::memcpy(&length, stored.data() + kPrintRecordLengthAt, sizeof length);
  // The length is compared with what is left instead of being added to the offset, so it cannot
  // overflow; the size test above keeps the subtraction from going below zero. With 100 bytes
  // left, a length of 100 passes and 101 gives no record.
  if (length <= 0 || size_t(length) > stored.size() - kPrintRecordAt) return 0;
  Handle record = NewHandle(length);
  if (!record) return 0;
  std::memcpy(HandleData(record), stored.data() + kPrintRecordAt, size_t(length));
  *outputScale = block.outputScale;
  return record;
}

void SetProjectPrintRecord(Handle printRecord, int16_t outputScale) {
  // A null, invalid or empty handle leaves the stored page setup as it is. The bytes are copied,
  // so the handle stays the caller's.
  const int32_t length = printRecord && IsValidHandle(printRecord) ? int32_t(GetHandleSize(printRecord)) : 0;
  if (length <= 0) return;
  // Copied out before the string is overwritten below, which keeps the window's frame. Reassigning
  // the string drops the former print record whole, so a shorter new one leaves no remains behind
  // it.
  SheetPrintBlock block = PageSetupBlock();
  block.version = 1;
  block.length = sizeof block;
  block.marker = -1;
  block.printRecord = 0;
  block.outputScale = outputScale;
  block.flags |= kPrintBlockMustWrite;
  std::string& stored = gProject.pageSetup;
  stored.assign(kPrintRecordAt, '\0');
  std::memcpy(stored.data(), &block, sizeof block);
  std::memcpy(stored.data() + kPrintRecordLengthAt, &length, sizeof length);
  stored.append(HandleData(printRecord), size_t(length));
}

OSErr SaveProjectPrintRecord() {
  if (!gProject.open || !ProjectPageSetupMustBeWritten()) return noErr;
  // The records are copied from the file as it stands now; a file someone
  // else wrote since stays theirs for the next update's question.
  const bool own = FileIdentityKnown(gProject.fileIdentity) && !FileChangedSince(gProject.file, gProject.fileIdentity);
  // Noted before the write so that the file's times can be put back: storing a window's place or a
  // print choice should not make the project look modified.
  struct stat before;
  std::string path = FSSpecPath(gProject.file);
  if (::stat(path.c_str(), &before) != 0) return kErrFileNotFound;
  SheetPrintBlock block = PageSetupBlock();
  // Cleared before the image is built, as the block goes into the file the way it stands in
  // memory. If the write fails, the bit is put back and a later call tries again.
  block.flags &= uint16_t(~kPrintBlockMustWrite);
  PutPageSetupBlock(block);
  Handle old = 0, image = 0;
  OSErr err = ProjectFileLocked() ? kErrAccessDenied : ReadProjectBytes(&gProject.file, &old);
  // Only the settings are made anew (the same bytes); every other record is copied.
  if (!err) err = BuildProjectImage(old, 0, &image);
  if (old) DisposeHandle(old);
  if (!err) err = WriteProjectBytes(&gProject.file, image);
  if (image) DisposeHandle(image);
  if (err) {
    block.flags |= kPrintBlockMustWrite;
    PutPageSetupBlock(block);
    // Said already when the project's own update failed.
    if (!gProject.unwrittenTold) ReportViewStateNotKept(err, gProject.file);
    return err;
  }
  gProject.unwrittenTold = false;
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  // Taken after the times are put back, so that it describes the file as it is left. If someone
  // else had written the file, the old identity stays, and UpdateProjectFile will still ask before
  // replacing it.
  if (own) gProject.fileIdentity = CurrentFileIdentity(gProject.file);
  return noErr;
}

bool CreateProject(const FSSpec* spec) {
  FSSpec file = *spec;
  file.fileType = kProjectFileType;
  file.fileCreator = kProjectFileCreator;
  // The image is written from gProject, so the empty state has to exist first. On success it
  // stays, and the new project is open; on failure it is closed again.
  SetUpProjectState(file);
  SetProjectChangeFlags(kProjectAllChanged);
  Handle image = 0;
  OSErr err = BuildProjectImage(0, kProjectAllChanged, &image);
  if (!err) err = WriteProjectBytes(&file, image);
  if (image) DisposeHandle(image);
  if (err) {
    ReportSchematicFileError(err, file, "written");
    CloseProjectState();
    return false;
  }
  gProject.fileIdentity = CurrentFileIdentity(file);
  SetProjectChangeFlags(0);
  return true;
}

bool OpenProject(const FSSpec* spec, bool forceRebuild) {
  if (gProject.open) return false;
  // Taken before the bytes are read: if someone writes the file in between, it will count as
  // changed at the next update instead of going unnoticed.
  const FileIdentity identity = CurrentFileIdentity(*spec);
  Handle bytes = 0;
  OSErr err = ReadProjectBytes(spec, &bytes);
  if (err) {
    TellOpenFailure(err, *spec);
    return false;
  }
  SetUpProjectState(*spec);
  // Stored after SetUpProjectState, which starts a new state and would otherwise lose it.
  gProject.fileIdentity = identity;
  bool rebuild = false;
  err = ReadProjectImage(bytes, &rebuild);
  DisposeHandle(bytes);
  if (err) {
    TellOpenFailure(err, *spec);
    CloseProjectState();
    return false;
  }
  rebuild = rebuild || forceRebuild;
  // A project whose folder changed takes its sheets along: they are looked
  // for beside it.
  bool moved = gProject.alias != std::string(spec->folder);
  if (moved) {
    // Stored folders are replaced for the whole table, for a project copied together with its
    // sheets would otherwise still find those at the old place. An alias that did not resolve
    // gives "" and counts as moved too.
    for (int32_t s = 1; s <= ProjectSheetCount(); ++s) gProject.sheets[size_t(s)].folder = spec->folder;
    SetProjectChangeFlags(kProjectSettingsChanged | kProjectSheetsChanged);
  }
  gProject.lastFoundFolder = spec->folder;
  auto giveUp = [] {
    ShowStatusMessage(3, "");
    // Nothing found so far is to be written when the person gives up, so the change flags are
    // cleared before the state is closed.
    SetProjectChangeFlags(0);
    CloseProjectState();
    return false;
  };
  // Every sheet file must be found (asking the person for one that moved),
  // and none may be open in a window of its own: it cannot become a project
  // sheet under it. The person removes a sheet that cannot be found, or
  // gives up the open.
  for (int32_t s = 1; s <= ProjectSheetCount(); ++s) {
    if (!LocateMissingSheetFile(s)) {
      rebuild = true;
      if (AskAboutProblemSheet(kErrFileNotFound, gProject.sheets[size_t(s)].name)) return giveUp();
      RemoveProjectSheetEntry(s);
      // Removal moves the later sheets up by one, so the same number must be looked at again. When
      // sheet 2 of 4 goes, s drops to 1, the loop raises it to 2, and the former sheet 3 is next.
      --s;
      continue;
    }
    FSSpec sheetSpec;
    GetProjectSheetFileSpec(s, &sheetSpec);
    int16_t number = 0;
    if (FindSheetWindowByFile(&sheetSpec, &number) && number == 0) {
      ShowInfoMessage("\"" + FSSpecName(sheetSpec) + "\" must be closed before the project can be opened.");
      return giveUp();
    }
  }
  // Each must be a sheet of this version, and one saved since the database
  // was written is analysed again.
  ShowStatusMessage(3, "Analyzing Sheets...");
  for (int32_t s = 1; s <= ProjectSheetCount(); ++s) {
    FSSpec sheetSpec;
    GetProjectSheetFileSpec(s, &sheetSpec);
    StoredSheetPart head{};
    if (OSErr code = ReadSheetFileStamp(&sheetSpec, &head)) {
      ShowStatusMessage(3, "");
      rebuild = true;
      if (AskAboutProblemSheet(code, gProject.sheets[size_t(s)].name)) return giveUp();
      RemoveProjectSheetEntry(s);
      --s;
      ShowStatusMessage(3, "Analyzing Sheets...");
      continue;
    }
    const ProjectSheet& entry = gProject.sheets[size_t(s)];
    // One differing stamp, such as save count 6 in the file against 5 in the table, makes the
    // whole database be built again, not just that sheet's part.
    if (head.drawingNumber != entry.drawingNumber || head.saveCount != entry.saveCount) rebuild = true;
  }
  // The project's folder may hold libraries of its own.
  if (gSchematicDatabaseHooks.documents.addLibraryFolder) gSchematicDatabaseHooks.documents.addLibraryFolder(spec);
  if (rebuild) {
    gProject.nets.clear();
    gProject.buses.clear();
    DisposePackageLists(gProject.firstPackage, gProject.firstPackageName);
    // The lists have just been disposed of, so the ends of both must be cleared too, or the
    // analysis would append to freed packages.
    gProject.firstPackage = gProject.lastPackage = gProject.firstPackageName = gProject.lastPackageName = 0;
    ResizeProjectBitSets();
    for (int32_t s = 1; s <= ProjectSheetCount(); ++s) {
      gProject.sheets[size_t(s)].components.clear();
      // Cleared for the whole table before the first analysis, so that DrawingNumberInUse does not
      // meet an old number in an entry whose turn has not come yet.
      gProject.sheets[size_t(s)].drawingNumber = 0;
    }
    for (int32_t s = 1; s <= ProjectSheetCount(); ++s) {
      ShowStatusMessage(3, std::string("Analyzing \"") + gProject.sheets[size_t(s)].name + "\"...");
      err = AnalyseProjectSheet(s);
      if (err) {
        ShowStatusMessage(3, "");
        FSSpec sheetSpec;
        GetProjectSheetFileSpec(s, &sheetSpec);
        ReportSchematicFileError(err, sheetSpec, "read");
        // The project file has not been written at this point, so giving up after a failed
        // analysis leaves it as it was.
        CloseProjectState();
        return false;
      }
    }
    // Every sheet has been analysed by now, so none is waiting; left set, this flag would cause a
    // rebuild at each open. The new tables are only marked as changed here and reach the file with
    // the next update.
    gProject.settings.flags &= uint8_t(~kProjectSheetsWaiting);
    SetProjectChangeFlags(kProjectAllChanged);
  }
  ShowStatusMessage(3, "");
  return true;
}

void CloseProject() {
  if (!gProject.open) return;
  // The order matters: marked sheets are analysed first so that their nets and parts are in the
  // tables when the file is written, and the page setup follows while the state still exists. The
  // project closes whatever the two writes return.
  UpdateProjectDatabase(true);
  UpdateProjectFile();
  SaveProjectPrintRecord();
  CloseProjectState();
}
