// Schematic sheets of older format versions (800 to 863, big-endian, without
// a file tag) read into a sheet of today and saved under a new name. The old
// file is only read (whole, into memory, walked with a bounded reader); the
// new one goes through the sheet's safe save, so the original is never
// written and a failed save leaves nothing half written.
//
//   UpdateSchematicFile(&spec);   // File > Update Schematic...: reads, asks the name, saves, tells
//
// What is taken from the old file is checked against it: the header and the
// directory against the file's length, every record size against the fixed
// fields read from it, pool offsets against the old pool, node indexes,
// wire slots and pin components against the net and sheet they name, the
// lengths of each package's text, hidden names and pin-swap texts against
// the file, and the package names against the end of the packages. A
// sheet that cannot be as it says is refused whole (OldRecordDamageReason()
// says why).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Files.h"
#include "schematic/database/files/SheetFile.h"
#include "schematic/database/records/SheetRecords.h"
#include "symbolutility/updaters/LibraryUpdater.h"

constexpr uint16_t kOldestSheetVersion = 800;
constexpr uint16_t kNewestOldSheetVersion = 863;
constexpr uint32_t kOldSheetHeaderMinimum = 28;
constexpr uint32_t kOldSheetDirectorySize = 98;
// Old files larger than this are not read (no old sheet came near it).
constexpr int64_t kMaxOldSheetBytes = 64 << 20;

// A sheet of today is told with the library updater's kAlreadyUpdatedMessage.
inline constexpr const char kOldSheetTooOldMessage[] =
    "This file is too old.  First convert it using symbolutility 3.5 or earlier.";

// The first 28 bytes of an old sheet.
struct OldSheetHeader {
  uint16_t version = 0;
  uint32_t headerLength = 0;
  uint32_t directoryOffset = 0;
  uint32_t saveCount = 0;
  uint32_t drawingNumber = 0;
  uint32_t fileType = 0;
};

// Reads the header: a file of version 800 or 816 whose type is 0 and whose
// header is at least 28 bytes counts as a sheet; any other must carry the
// sheet type. Not a sheet (or shorter than 28 bytes): kErrNotSchematic.
OSErr ReadOldSheetHeader(const std::vector<uint8_t>& file, OldSheetHeader* header);

// What an old sheet carries that the sheet record has no place for (its
// class records, each component's text block); the utility's save writes
// them back.
using OldSheetExtras = SheetWriteExtras;

// Reads the old sheet into a new sheet record (DisposeSheetRecord frees it). On failure nothing is left
// allocated; kErrEndOfFile for a damaged file (OldRecordDamageReason() says
// why), kErrNoMemory, kErrBusMemberMissing for a bus naming a net that is not
// there.
OSErr ReadOldSheet(const std::vector<uint8_t>& file, SheetRecord** sheet, OldSheetExtras* extras);

// Saves the converted sheet with its extras into the file (the sheet's safe
// save, which tells its failures); true when saved.
bool SaveOldSheet(SheetRecord* sheet, const OldSheetExtras& extras, const FSSpec* target);

// File > "Update Schematic...": the whole conversion with its messages and
// the "Save as:" dialog.
void UpdateSchematicFile(const FSSpec* file);
