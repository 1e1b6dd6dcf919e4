// The project file (".SPR", type "SPR ", creator QCEA): a record file of kind
// QCEP whose records hold the project database (project/ProjectDatabase.h)
// one part each: 1 settings and the project's folder alias, 2 the name pool
// of net and bus names, 3 the sheet table with each sheet's folder alias,
// 4 the net table, 5 the bus table, 6 the component tables, 7 the packages
// and package names, 8 the document preferences, 11 the page setup.
//
//   if (OpenProject(&spec)) { ... UpdateProjectFile(); ... CloseProject(); }
//
// A save never changes the file in place: the whole new image is built in
// memory, each record whose change bit is set made afresh and every other
// one copied from the file as it stands, and the image takes the file's name
// through the safe writer. A kill or a full disk at any moment leaves the old
// project or the new one.
//
// The reader trusts nothing it takes from the file: table element sizes,
// counts (at most 32000 sheets), name offsets into the name pool, sheet file
// names (a file of the project's folder: no separator, no "..", 69
// characters at most, zero-terminated in their field), bus indexes, link
// codes and the package blocks are checked, and a file that cannot be as it
// says is "damaged" (ProjectDamageReason() says why).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "kit/RecordFile.h"
#include "kit/StringPool.h"
#include "schematic/database/project/ProjectDatabase.h"

constexpr OSType kProjectFileType = FourCC("SPR ");
constexpr OSType kProjectFileCreator = FourCC("QCEA");
constexpr OSType kProjectFileKind = FourCC("QCEP");

enum ProjectRecordKind : uint8_t {
  kProjectSettingsRecord = 1,
  kProjectNamePoolRecord = 2,
  kProjectSheetTableRecord = 3,
  kProjectNetTableRecord = 4,
  kProjectBusTableRecord = 5,
  kProjectComponentTablesRecord = 6,
  kProjectPackagesRecord = 7,
  kProjectDocumentPrefsRecord = 8,
  kProjectPageSetupRecord = 11,
};
constexpr int32_t kProjectRecordKinds = 8;  // kinds 1-8 occur once each

#pragma pack(push, 2)
struct ProjectSheetEntry {
  char name[kProjectSheetNameField];  //  0: C string; older files: length-prefixed at 6
  uint32_t alias;                     // 70: the handle block after the table; 0 in the file
  uint32_t drawingNumber;             // 74
  uint32_t saveCount;                 // 78
  uint8_t flags[2];                   // 82
  uint32_t sheet;                     // 84: in memory only
  uint32_t componentTable;            // 88: in memory only
  uint8_t zero92[12];                 // 92
};
struct ProjectNetEntry {
  NameEntry name;     //  0
  uint32_t sheetSet;  //  6: the handle block after the table; 0 in the file
  int32_t bus;        // 10
  uint16_t scratch;   // 14
};
struct ProjectBusEntry {
  NameEntry name;     // 0
  uint32_t sheetSet;  // 6
};
#pragma pack(pop)
static_assert(sizeof(ProjectSheetEntry) == 104);
static_assert(offsetof(ProjectSheetEntry, alias) == 70);
static_assert(offsetof(ProjectSheetEntry, drawingNumber) == 74);
static_assert(offsetof(ProjectSheetEntry, saveCount) == 78);
static_assert(offsetof(ProjectSheetEntry, flags) == 82);
static_assert(offsetof(ProjectSheetEntry, sheet) == 84);
static_assert(offsetof(ProjectSheetEntry, componentTable) == 88);
static_assert(sizeof(ProjectNetEntry) == 16);
static_assert(offsetof(ProjectNetEntry, sheetSet) == 6);
static_assert(offsetof(ProjectNetEntry, bus) == 10);
static_assert(offsetof(ProjectNetEntry, scratch) == 14);
static_assert(sizeof(ProjectBusEntry) == 10);
constexpr const char* kProjectSettingsSwapTemplate = "WB6";
constexpr const char* kProjectSheetEntrySwapTemplate = "B74L2B2";
// Older files keep a length-prefixed sheet name here.
constexpr int32_t kOldSheetNameOffset = 6;

// Messages.
inline constexpr const char kProjectDamagedMessage[] = "The project file is damaged!";
inline constexpr const char kNotAProjectMessage[] = "The selected file is not a recognizable project.";
inline constexpr const char kProjectLockedMessage[] =
    "The project file cannot be updated because either the file or the disk is locked!";

// Why the last project file was refused as damaged ("" before any).
const char* ProjectDamageReason();

// The project's records as an image in a new block: records whose change
// bit is set are made from the database, the others copied from oldImage (a
// record file of kind QCEP; none: everything is made). 0 or the code.
OSErr BuildProjectImage(Handle oldImage, uint8_t changeFlags, Handle* image);
// Reads a project image into the open project state (set up for its file):
// settings, sheet table and, unless the database must be rebuilt, the other
// tables. *rebuild says whether the sheets must be analysed again. 0, or
// kErrNotRecordFile (not a project), kErrRecordFileNewer / kErrSheetTooNew
// (newer), kErrProjectDamaged.
OSErr ReadProjectImage(Handle image, bool* rebuild);
// Walks the image's records: true when kinds 1-8 are each there once. The
// first record of each kind is the one read; later copies are left out of
// the next image (the file itself is not written here).
bool IndexProjectRecords(RecordFile* file, int32_t positions[kProjectRecordKinds + 1]);

// Creates the project file with every record and sets up the project state.
// false when it failed (told).
bool CreateProject(const FSSpec* spec);
// Opens the project file: reads the database, or rebuilds it from the sheets
// (forceRebuild, or when the file asks for it); a project that moved points
// every sheet at its own folder. false when it failed (told; no project open).
bool OpenProject(const FSSpec* spec, bool forceRebuild);
// Writes the records named by the change bits; they are cleared on success
// and stay set on failure, which is told once until a write succeeds. What
// an open found out (kFindings: a moved project, a rebuilt database) needs no
// word when the file or its place may not be written, nor does a later
// update with no change since: a project copied to a read-only place is
// looked at without a message.
enum class ProjectUpdate { kChanges, kFindings };
OSErr UpdateProjectFile(ProjectUpdate what = ProjectUpdate::kChanges);
// Reads a sheet file's header: 0, kErrSheetTooOld, kErrSheetTooNew,
// kErrNotSchematic or the error of opening it.
OSErr ReadSheetFileStamp(const FSSpec* file, StoredSheetPart* head);
// Tells why a sheet cannot be used (kErrFileNotFound: it cannot be found)
// and asks "Cancel" or "Remove": true for Cancel.
bool AskAboutProblemSheet(OSErr code, const char* name);
// The project window's place, kept in the project's page-setup block (its
// rectangle at offset 8): setting a different one marks the block to be
// written. False when the project has no page setup.
bool GetProjectWindowRect(Rect* rect);
void SetProjectWindowRect(const Rect& rect);
bool ProjectPageSetupMustBeWritten();
void ClearProjectPageSetupMustWrite();
// The project's print record and output scale, kept in the page-setup block
// (the 40-byte block, the record's length, then its bytes): a copy in a new
// handle, none when the project has no print record. Setting keeps the
// record's bytes (the handle stays the caller's) with the scale, marked to be
// written.
Handle GetProjectPrintRecord(int16_t* outputScale);
void SetProjectPrintRecord(Handle printRecord, int16_t outputScale);
// Writes the page-setup block into the project file (when it must be
// written), keeping the file's modification time: moving the project window
// is no change of the project.
OSErr SaveProjectPrintRecord();
// Brings the database and the file up to date and closes the project.
void CloseProject();
