// The schematic sheet file (type QCED, creator QCEA, extension ".SCM",
// version 864): the file tag, the sheet's stored part, a zero gap up to the
// section directory at 1024, the sections (name pool, components with their
// elements, text styles, texts, nets with their nodes and wires, buses,
// packages, package names) and, at the stored file length, the page-setup
// block with the print record.
//
// A file is written in the writing machine's byte order; a reader of the
// other order converts every record by its template (flag bytes and strings
// stay as they are). docs/sheet-file.md keeps the decisions this reader and
// writer take where the format leaves a choice.
//
// The reader trusts nothing: every offset, count, size, index and token is
// checked against the file and the records read so far, and a file that cannot
// be as it says is refused with kErrSheetDamaged (SheetDamageReason() says
// why); a refused file leaves nothing allocated.
//
//   SheetRecord* sheet = nullptr;
//   OSErr err = OpenSchematicFile(&spec, 0, &sheet);    // 995: told already
//   ...
//   if (!SafeSaveSchematic(sheet, &spec, false)) ...  // told already
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kit/DataStream.h"
#include "schematic/database/records/SheetRecords.h"

constexpr OSType kSheetFileType = FourCC("QCED");
constexpr OSType kSheetFileCreator = FourCC("QCEA");

// Registers the sheet, ASCII and DXF types with their extensions (".SCM",
// ".ASC", ".DXF") in the program's table of file types.
constexpr OSType kAsciiSchematicType = FourCC("ASC ");
constexpr OSType kDxfFileType = FourCC("DXF ");
void RegisterSheetFileTypes();

#pragma pack(push, 2)
struct SheetDirectory {
  uint32_t endOffset;           //  0: the stored fileLength, or where the class records start
  uint16_t zero4;               //  4: the number of class records (0 but in converted sheets)
  uint32_t componentsOffset;    //  6
  uint16_t componentCount;      // 10
  uint16_t componentSize;       // 12: 32
  uint32_t textsOffset;         // 14
  uint16_t textCount;           // 18
  uint16_t textSize;            // 20: 28
  uint32_t netsOffset;          // 22
  uint16_t netCount;            // 26
  uint16_t netSize;             // 28: 28
  uint16_t nodeSize;            // 30: 12
  uint16_t wireSize;            // 32: 34
  uint32_t busesOffset;         // 34
  uint16_t busCount;            // 38
  uint16_t busSize;             // 40: 26
  uint16_t segmentSize;         // 42: 12
  uint32_t packagesOffset;      // 44
  uint16_t packageCount;        // 48
  uint16_t packageSize;         // 50: 20
  uint16_t sectionEntrySize;    // 52: 14
  uint32_t packageNamesOffset;  // 54
  uint16_t packageNameCount;    // 58
  uint16_t packageNameSize;     // 60: 8
  uint32_t namePoolOffset;      // 62
  uint32_t reserved66;          // 66
  uint32_t textStylesOffset;    // 70
  uint16_t reserved74;          // 74
  uint8_t reserved76[18];       // 76
};
#pragma pack(pop)
static_assert(sizeof(SheetDirectory) == 94);
static_assert(offsetof(SheetDirectory, componentsOffset) == 6);
static_assert(offsetof(SheetDirectory, componentSize) == 12);
static_assert(offsetof(SheetDirectory, textsOffset) == 14);
static_assert(offsetof(SheetDirectory, netsOffset) == 22);
static_assert(offsetof(SheetDirectory, wireSize) == 32);
static_assert(offsetof(SheetDirectory, busesOffset) == 34);
static_assert(offsetof(SheetDirectory, segmentSize) == 42);
static_assert(offsetof(SheetDirectory, packagesOffset) == 44);
static_assert(offsetof(SheetDirectory, sectionEntrySize) == 52);
static_assert(offsetof(SheetDirectory, packageNamesOffset) == 54);
static_assert(offsetof(SheetDirectory, packageNameSize) == 60);
static_assert(offsetof(SheetDirectory, namePoolOffset) == 62);
static_assert(offsetof(SheetDirectory, textStylesOffset) == 70);
static_assert(offsetof(SheetDirectory, reserved76) == 76);
constexpr int32_t kSheetDirectorySize = 94;
// The bytes 0-75 convert; the reserved tail stays.
constexpr const char* kSheetDirectoryTemplate = "LWLW2LW2LW4LW3LW3LW2L3W";
constexpr int32_t kSheetBodyStart = kSheetDirectoryOffset + kSheetDirectorySize;  // 1118

// The record sizes of this format, in directory order.
struct SheetRecordSizes {
  uint16_t component = 32, text = 28, net = 28, node = 12, wire = 34, bus = 26, segment = 12, package = 20,
           sectionEntry = 14, packageName = 8;
};

void SwapSheetDirectory(void* directory);
// The directory of this format: record sizes set, every offset, count and
// reserved byte zero.
void PresetSheetDirectory(SheetDirectory* directory);

// The engineering-change import in progress (set and cleared by the import).
extern bool gEcoImportInProgress;
// Run once at start-up: clears the import flag.
void InitSheetFileModule();

// ---- Reading ----------------------------------------------------------------------------

// Reads the tag from offset 0 and the first 32 bytes of the stored part (in
// memory order). kErrNotSchematic for a file without a valid tag or of another
// type; kErrSheetTooOld below 864, kErrSheetTooNew above (the tag's version
// decides). bodyStart (may be null) receives 32.
OSErr ReadSchematicHeader(StreamRef stream, StoredSheetPart* head, int32_t* bodyStart, Boolean* swapped);
// Reads a whole sheet file into a new sheet without a window. Too old and too
// new are told ("This file is too old.  Use the symbolutility application to
// update it." and "Unable to open the file because it was created by a newer
// version.") and give 995; other failures come back as their code (told by the
// caller). On failure *sheet is none and nothing is left allocated. The
// sheet opens with nothing selected: the selection marks a save wrote are
// dropped (the file keeps them).
OSErr OpenSchematicFile(const FSSpec* spec, int16_t projectSheetNumber, SheetRecord** sheet);
// The same from a stream over the file's bytes (the sheet's file is spec, when
// given, and its date fileDate), the records' selection marks kept as the
// bytes have them (the clipboard's copies rely on them).
OSErr OpenSchematicStream(StreamRef stream, const FSSpec* spec, int64_t fileDate, int16_t projectSheetNumber,
                          SheetRecord** sheet);
// The messages of the two versions refused.
inline constexpr const char kSheetTooOldMessage[] =
    "This file is too old.  Use the symbolutility application to update it.";
inline constexpr const char kSheetTooNewMessage[] =
    "Unable to open the file because it was created by a newer version.";

// Reads the page-setup block at the stored file length into the sheet and
// clears its must-write bit. A file that ends there, or a block or print
// record cut short, leaves the sheet without page setup and is no error; a
// block that says it is longer than its 40 bytes raises kErrSheetDamaged.
void ReadPrintBlockOfSheetFile(SheetRecord* sheet, StreamRef stream, int32_t fileLength, bool swapped);
// Frees the block's print record.
void DisposeSheetPrintRecord(SheetPrintBlock* block);

// ---- Writing ----------------------------------------------------------------------------

// Writes the tag, the stored part, the directory and every section. The
// counting pass (realPass false) records each section's offset and the
// counts in the directory; the real pass checks that each section starts
// where the counting pass put it. 0 or the error (kErrSheetSectionMoved when
// a section moved between the passes; kErrSheetTooLarge when a count exceeds
// what its field holds).
OSErr WriteSchematicBody(SheetRecord* sheet, StreamRef stream, SheetDirectory* directory, bool realPass);
// Writes the page-setup block (version 1, length 40, marker -1) and the print record.
OSErr WriteSheetPrintBlock(StreamRef stream, SheetPrintBlock* block);

// The bytes a save writes, into a stream (a block stream, a counting stream):
// unused styles dropped and the rest numbered, both passes, the stored part's
// size, length, directory offset and version, the page setup. The save count
// and the stored flags are the saver's.
OSErr WriteSheetToStream(SheetRecord* sheet, StreamRef stream);

// Saves the sheet into the file through a temporary file and a rename: the
// stored part is brought up to date (size, length, directory offset, save
// count + 1, version, stored flag value 1 cleared), the sections and the page
// setup are written, the file takes the target's name, then the sheet is no
// longer modified (unless it is a project sheet saved as a copy) and takes
// the target as its file (a sheet outside a project). Any failure is told and
// leaves the old file, the save count and the modified bit as they were.
bool SafeSaveSchematic(SheetRecord* sheet, const FSSpec* target, bool saveAsCopy);
// What a caller adds to a save: a look at the new file, whole and flushed
// under its temporary name, just before it takes the target's name (an error
// from it ends the save with the target as it was, told as the save's
// failure; kErrCancelled: the look told it itself), and the words a failed
// save ends with in place of kSaveAsHint (a caller that does not keep the
// sheet open).
struct SheetSaveCaller {
  std::function<OSErr(const FSSpec& written)> beforeRename;
  std::string failureHint;
};
bool SafeSaveSchematic(SheetRecord* sheet, const FSSpec* target, bool saveAsCopy, const SheetSaveCaller& caller);
inline constexpr const char kNoVolumeSpaceMessage[] =
    "There is not enough space available on the volume to save the file.";
// Rewrites only the page-setup block of the sheet's file (through the safe
// writer) and sets the file's modification time back. Nothing for an
// untitled sheet.
OSErr SavePrintRecordInSheetFile(SheetRecord* sheet);

// Points of a save at which a test can look in (or stop the program).
enum SheetSaveProbe : int32_t {
  kSheetProbeCounted = 1,
  kSheetProbeTemporaryMade,
  kSheetProbeWritten,
  kSheetProbeBeforeRename,
  kSheetProbeRenamed,
};
extern void (*gSheetSaveProbe)(int32_t point);

// What a sheet converted from an older format carries beside its records
// and its saves write back: the class records (each its bytes, newest first)
// after the last section, counted in the directory's first word after its
// end (the records then run to the stored file length), and each component's
// text block and link value. The circuit editor sets none: its sheets have
// no class records, empty blocks and links of 0.
struct SheetWriteExtras {
  std::vector<std::vector<uint8_t>> classRecords;
  std::map<const SheetComponent*, std::vector<uint8_t>> textBlocks;
};
extern const SheetWriteExtras* gSheetWriteExtras;
