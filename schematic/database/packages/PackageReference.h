// The package reference file: the packager's binary library of physical
// packages (".QPK", a record file of kind QPKG), opened by the circuit editor
// to look packages up by the class ID of a component, and by the packager to
// read, index and close the files it edits.
//
//   PackageReferenceState state;
//   OSErr err = OpenPackageReferenceFile(&spec, true, &state);
//   ElementArray index = 0;
//   if (!err) err = ReadPackageIndex(&state, &index);
//   Handle positions = 0;                     // u32 record positions, chain order
//   if (!err) err = FindPackagesByClassId(&state, index, classId, &positions);
//   Handle package = 0;
//   if (!err && positions) err = LoadPackage(&state, *HandleAs<uint32_t>(positions), &package);
//   ...
//   DisposeHandle(positions); DisposePackageIndex(index);
//   ClosePackageReferenceFile(&state);
//
// Records by id: 1 a package, 2 the root (where the index is and how many
// elements it has), 3 an index of an older layout, 4 the index: a count and
// the element-array stored form of {first class-ID entry of the chain, class
// ID} sorted by class ID. A package record is typed fields in a fixed order
// (head, class-ID entries, field strings, then per section a head and its
// pin-swap text, then per hidden connection its length and text), every
// number big-endian in the file. Each class-ID entry links to the next entry
// of its class in file order, so a class's packages are found without
// reading the others.
//
// Nothing read is trusted: the field walk checks every count and length
// against the record before it hands a field on, chains must move forward
// through the file and land on package records, and an index that is not
// sorted, does not match its root or cannot be read is not used. A file
// without a usable index still finds its packages: the index is then built
// in memory from the records (and written into the file when it is closed
// writable).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kit/ElementArray.h"
#include "kit/RecordFile.h"
#include "platform/core/Files.h"
#include "platform/core/Memory.h"
#include "platform/core/Strings.h"
#include "schematic/database/records/TabFields.h"

constexpr OSType kPackageFileKind = FourCC("QPKG");
constexpr OSType kPackageFileCreator = FourCC("QPKA");

// Record ids of a package reference file.
enum PackageRecordId : uint8_t {
  kPackageRecordId = 1,
  kPackageRootId = 2,
  kOldPackageIndexId = 3,
  kPackageIndexId = 4,
};

// Field kinds of a package record, in the order they follow one another.
enum PackageFieldKind : int16_t {
  kPackageHeadField = 0,
  kClassIdEntryField = 1,
  kPackageStringsField = 2,
  kSectionHeadField = 3,
  kPinSwapTextField = 4,
  kHiddenLengthField = 5,
  kHiddenTextField = 6,
};

// More sections than a package can have mark a damaged record.
constexpr int32_t kMaxStoredSections = 26;
// Hidden connections and loaded names are cut to this many bytes.
constexpr int32_t kMaxHiddenConnectionText = 255;

#pragma pack(push, 2)
struct PackageFileRoot {
  uint32_t indexPosition;  // 0: data position of the index record, 0 none
  uint32_t indexCount;     // 4: its element count
  uint8_t reserved[8];     // 8: kept as read
};

struct PackageRecordHead {
  uint16_t sectionCount;   // 0
  uint16_t hiddenCount;    // 2
  uint16_t classIdCount;   // 4
  uint16_t stringsLength;  // 6
};

struct ClassIdEntry {
  uint32_t link;        // 0: file position of the next entry of this class, 0 the end
  uint16_t distance;    // 4: from this entry to the first section head of its class
  uint16_t backOffset;  // 6: minus this entry's offset in the record data
};

struct PackageSectionHead {
  uint32_t classId;        // 0
  uint16_t pairCount;      // 4
  uint16_t pinSwapLength;  // 6
};

struct PackageIndexElement {
  uint32_t position;  // 0: the first class-ID entry of the chain (or, in an
                      //    index built in memory, the package record)
  uint32_t classId;   // 4
};
#pragma pack(pop)
static_assert(sizeof(PackageFileRoot) == 16);
static_assert(sizeof(PackageRecordHead) == 8);
static_assert(sizeof(ClassIdEntry) == 8);
static_assert(offsetof(ClassIdEntry, distance) == 4);
static_assert(offsetof(ClassIdEntry, backOffset) == 6);
static_assert(sizeof(PackageSectionHead) == 8);
static_assert(offsetof(PackageSectionHead, pinSwapLength) == 6);
static_assert(sizeof(PackageIndexElement) == 8);

constexpr const char* kPackageRootTemplate = "L2";
constexpr const char* kClassIdEntryTemplate = "LW2";
constexpr const char* kSectionHeadTemplate = "LW2";
constexpr const char* kPackageIndexElementTemplate = "L2";

// Phases of the progress procedure. A file shorter than kQuietIndexRebuildLength
// rebuilds its index without the start being told.
enum : int16_t { kPackageProgressStart = 0, kPackageProgressDone = 1, kPackageProgressStep = 2 };
constexpr int32_t kQuietIndexRebuildLength = 2048;
using PackageProgressProc = void (*)(int16_t phase);

struct PackageReferenceState {
  PackageFileRoot root;          // native order
  PackageProgressProc progress;  // none in the circuit editor
  int32_t rootPosition;          // data position of the root record, 0 unknown
  uint8_t rootChanged;           // write the root back on closing
  uint8_t compactionWanted;      // compact on closing (the packager's editing)
  RecordFile file;               // open when file.stream is set
  Handle packagePositions;       // sorted int32 positions of the package records, when known
};

// The circuit editor's reference file, opened read-only.
extern PackageReferenceState gPackageReference;
inline bool PackageReferenceIsOpen(const PackageReferenceState* state) { return state->file.stream != nullptr; }

// ---- Opening, closing, the index --------------------------------------------------------

// Opens the file; a writable file gets a root when it has none, and an index
// of the older layout is rebuilt at once. The record file's codes are returned.
OSErr OpenPackageReferenceFile(const FSSpec* spec, bool readOnly, PackageReferenceState* state);
// Gives a file without an index its index (and a root when it has none), as
// a writable open and close would, but in memory: the file's bytes are read
// whole (at most kMaxPackageFileLength), changed there and written back
// through the safe writer, so the file is the old one or the whole new one.
constexpr int32_t kMaxPackageFileLength = 64 * 1024 * 1024;
OSErr WritePackageIndexIntoFile(const FSSpec* spec);
// A writable file: compacted when the packager asked for it and there is free
// space, its index rebuilt when it has none, its root written back. Then closed.
OSErr ClosePackageReferenceFile(PackageReferenceState* state);
// Links the class chains of all packages in file order and writes a new index
// record (none when no package has a section); the old index is freed. The
// file must be writable. A package record that cannot be walked keeps its
// entries unlinked and is left out.
OSErr RebuildPackageIndex(PackageReferenceState* state);
// Frees the index record the root names and forgets it (the root is written
// back on closing).
void FreePackageFileRoot(PackageReferenceState* state);
// The index, sorted by class ID. Without a usable index in the file, one is
// built in memory from the package records; *index is none only for a file
// without any package section.
OSErr ReadPackageIndex(PackageReferenceState* state, ElementArray* index);
void DisposePackageIndex(ElementArray index);
// The data positions (u32, in file order) of the packages with a section of
// the class, in a new handle; none when the class has no package. A chain
// link that does not move forward through the file, or an entry whose back
// offset does not land on a package record's data, stops the walk as damaged.
OSErr FindPackagesByClassId(PackageReferenceState* state, ElementArray index, uint32_t classId, Handle* positions);

// ---- Package records ----------------------------------------------------------------------

// The record's data in a new handle, converted to native order (the walk
// checked it on the way).
OSErr ReadPackageRecord(PackageReferenceState* state, int32_t position, Handle* record);

// Called for each field: true stops the walk (without an error). The field's
// bytes may be converted in place.
using PackageFieldProc = bool (*)(void* field, int32_t length, int16_t kind, void* userData);
// Steps through the fields of a record in memory. The counts and lengths are
// taken from the walker's own copy of each head: after the procedure ran
// when reading (convertFirst false: the procedure converts to native order),
// before when writing (convertFirst true). A count or length that runs past
// the record, more than 26 sections, or bytes after the last field give
// kErrSheetDamaged (with the reason noted) before the field is handed on.
OSErr WalkPackageRecordFields(Handle record, void* userData, PackageFieldProc proc, bool convertFirst);
// The conversion of one field between file and native order.
bool SwapPackageFieldProc(void* field, int32_t length, int16_t kind, void* userData);

// Field 1 of the package, blanks trimmed; "?" when it cannot be read.
OSErr GetPackageDeviceName(PackageReferenceState* state, int32_t position, std::string* name);
// The class IDs of the sections in order (u32); none and 0 without sections.
OSErr GetPackageClassIds(PackageReferenceState* state, int32_t position, Handle* ids, int32_t* count);
// A new SheetPackage: field strings, sections {none, class ID, pin swaps,
// pair count}, and in the place of the hidden-name set the hidden
// connections as a chain of package-name records (index 0, text cut to 255)
// in file order. Free it with DisposeSheetPackage(package, true).
OSErr LoadPackage(PackageReferenceState* state, int32_t position, Handle* package);
// The same from a record already in native order (the record stays the caller's).
OSErr LoadPackageFromRecord(Handle record, Handle* package);

// ---- Field strings ---------------------------------------------------------------------------
// GetTabField and SetTabField are in records/TabFields.h.
// Fields 1 and 2 are both present and not blank.
bool PackageHasNames(Handle fields);

// Frees a package; with chain its hidden names are a loaded chain, freed link by link.
void DisposeSheetPackage(Handle package, bool chain);
void DisposeHiddenConnectionChain(Handle first);
