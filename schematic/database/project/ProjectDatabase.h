// The project database: what the sheets of the open project contribute to the
// whole design, kept in step with them. Sheet numbers run from 1; the sheet
// table's slot 0 is a placeholder. Nets and buses are joined across sheets by
// name (a net's sheet set has bit 2s-1 "used on sheet s" and bit 2s-2 "linked
// on sheet s", a bus's bit s-1); every sheet has a table of its components;
// packages whose sections lie on several sheets are kept once, in the
// project's package list, their sections naming components by link codes
// (sheet x 2 + 1 in the low 16 bits, the component id in the high 16).
//
//   SetUpProjectState(projectSpec);
//   int32_t s = 0;
//   OSErr err = AddSheetToProject(&sheetSpec, nullptr, &s);  // analysed from its file
//   ...
//   ForgetProjectSheet(s); AnalyseProjectSheet(s);            // after the sheet changed
//   CloseProjectState();
//
// The database in memory is plain tables; project/ProjectFile.h stores it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "schematic/database/records/SheetRecords.h"

// Link codes hold sheet x 2 + 1 in 16 bits, and so do sheet numbers of the
// sheets themselves: no way of adding sheets goes past this many.
constexpr int32_t kMaxProjectSheets = 32000;
constexpr uint16_t kProjectFormatVersion = 864;
// A sheet file's name (without folder) in the table: a C string of this many
// characters at most, in a 70-byte field.
constexpr int32_t kProjectSheetNameField = 70;
constexpr int32_t kMaxProjectSheetName = kProjectSheetNameField - 1;
// Sheet sets never get smaller than this many bits.
constexpr int32_t kMinProjectBitSetBits = 128;

// Change bits: which records of the project file a save rewrites.
enum : uint8_t {
  kProjectSettingsChanged = 0x01,
  kProjectSheetsChanged = 0x02,
  kProjectNetsChanged = 0x04,
  kProjectBusesChanged = 0x08,
  kProjectComponentsChanged = 0x10,
  kProjectPackagesChanged = 0x20,
  kProjectDocumentPrefsChanged = 0x40,
  kProjectAllChanged = 0x7F,
};

// Settings flag bits (bit 0 = 0x80).
enum : uint8_t {
  kProjectWrittenByThisVersion = 0x80,
  kProjectSheetsWaiting = 0x40,
  kProjectBusFlag = 0x20,  // carried unchanged
  kProjectNativeOrder = 0x10,
};

// Component flag bit 2: the package texts of the component are refreshed when its sheet loads.
constexpr int32_t kComponentRefreshPackageTexts = 2;

// FindProjectNet's modes besides a bus index.
constexpr int32_t kFindFirstOfName = -0xF0000;
constexpr int32_t kFindFirstInBus = -0xE0000;
constexpr int32_t kFindFirstOnSheet = -0xD0000;  // + the sheet number

#pragma pack(push, 2)
struct ProjectComponentEntry {
  uint16_t linkCode;     // 0: sheet x 2 + 1
  uint16_t componentId;  // 2: the sort key
  uint32_t classId;      // 4
  uint8_t flags[2];      // 8: bit 0 = 0x80 of the first byte
};
#pragma pack(pop)
static_assert(sizeof(ProjectComponentEntry) == 10);
static_assert(offsetof(ProjectComponentEntry, classId) == 4);
static_assert(offsetof(ProjectComponentEntry, flags) == 8);

using ProjectBitSet = std::vector<uint8_t>;

struct ProjectSheet {
  char name[kProjectSheetNameField] = {};  // the file's name without folder
  std::string folder;                      // where the file was last found; "" unknown
  uint32_t drawingNumber = 0;              // when it was last analysed
  uint32_t saveCount = 0;
  uint8_t flags[2] = {};                          // kept as read
  SheetRecord* sheet = nullptr;                   // loaded, or none
  std::vector<ProjectComponentEntry> components;  // sorted by id
};

struct ProjectNet {
  std::string name;
  ProjectBitSet sheets;  // two bits a sheet
  int32_t bus = -1;      // project bus, -1 none
  uint16_t scratch = 0;
};

struct ProjectBus {
  std::string name;
  ProjectBitSet sheets;  // one bit a sheet
};

// The 24-byte settings block of the project file.
#pragma pack(push, 2)
struct ProjectSettings {
  uint16_t version;     // 0: 864
  uint8_t flags;        // 2
  uint8_t zero3;        // 3
  uint32_t aliasPlace;  // 4: ignored
  uint8_t zero8[16];    // 8
};
#pragma pack(pop)
static_assert(sizeof(ProjectSettings) == 24);
constexpr int32_t kProjectDocumentPrefsSize = 256;

struct ProjectState {
  bool open = false;
  FSSpec file{};  // the project file
  // The file as it was read or last written: an update over a file someone
  // else wrote since asks first.
  FileIdentity fileIdentity{};
  std::string alias;  // the folder the project file was in when last written ("" none)
  ProjectSettings settings{};
  std::vector<ProjectSheet> sheets;  // slot 0 the placeholder
  std::vector<ProjectNet> nets;      // by name, then bus index
  std::vector<ProjectBus> buses;
  Handle firstPackage = 0, lastPackage = 0;
  Handle firstPackageName = 0, lastPackageName = 0;
  ProjectBitSet sheetsToAnalyse;  // bit s-1
  uint8_t changeFlags = 0;
  // How many times changes were marked (SetProjectChangeFlags), and that
  // count when the open's own findings could not be written into a project
  // file or place that may not be written: until the next change there is
  // nothing but findings to lose, and a project only looked at keeps quiet.
  uint32_t changeCount = 0;
  uint32_t changeCountOfFindings = UINT32_MAX;
  // The person was told that the project file could not be written: later
  // writes that fail as well keep quiet until one succeeds.
  bool unwrittenTold = false;
  uint8_t documentPrefs[kProjectDocumentPrefsSize] = {};
  std::string pageSetup;  // the page-setup record as stored, "" none
  bool pageSetupMustBeWritten = false;
  int32_t selectedRow = 0;
  std::string lastFoundFolder;  // where missing sheet files are looked for next
};
extern ProjectState gProject;

// ---- The project -------------------------------------------------------------------------

// A new, empty project state for the file: the placeholder sheet, version 864,
// document preferences from the hook (when installed).
void SetUpProjectState(const FSSpec& file);
// Frees the packages and the loaded sheets and clears the state.
void CloseProjectState();
int32_t ProjectSheetCount();
// 0 clears the bits; any other value is or-ed in. The bits after.
uint8_t SetProjectChangeFlags(uint8_t bits);

// ---- Sheets --------------------------------------------------------------------------------

// 0 when the name can stand in a sheet entry: a file name of 1 to 69 bytes,
// no folder separator, not "." or "..", no control character. Otherwise the
// message that says why.
std::string CheckProjectSheetName(const std::string& name);
// The sheet with the name (ignoring case), 0 none.
int32_t FindProjectSheetByName(const char* name);
// The sheet file's specification (folder from the entry), false when unknown.
bool GetProjectSheetFileSpec(int32_t s, FSSpec* spec);
SheetRecord* GetProjectSheetRecord(int32_t s);
// True when the number is 0 or another sheet's entry holds it.
bool DrawingNumberInUse(uint32_t number, int32_t except);

// Appends an entry for the file (the loaded sheet when given, which becomes
// sheet s) and analyses it. Refused: the 32000th sheet and beyond
// (kErrProjectFull), a name CheckProjectSheetName refuses (kErrProjectSheetName).
constexpr OSErr kErrProjectFull = 0x20002AFA;
constexpr OSErr kErrProjectSheetName = 0x20002AFB;
OSErr AddSheetToProject(const FSSpec* file, SheetRecord* sheet, int32_t* s);
// Takes the entry out (the caller has closed a loaded sheet): its contribution
// is forgotten and the later sheets move up by one everywhere (loaded sheets'
// numbers, component tables, package section codes, net and bus sets).
void RemoveProjectSheetEntry(int32_t s);
// Moves sheet `from` to place `to` (clamped to the count), renumbering the range.
void MoveProjectSheet(int32_t from, int32_t to);

// ---- Sheet sets ----------------------------------------------------------------------------

// Bytes of a net set (max(128, 2 x sheets) bits) and of a bus set (max(128, sheets)).
int32_t ProjectBitSetSize(bool nets);
void ResizeProjectBitSets();

// ---- Nets ----------------------------------------------------------------------------------

// The index, or a negative value with the place where it belongs in the low bits.
int32_t FindProjectNet(const std::string& name, int32_t mode, int32_t* first);
int32_t RegisterProjectNet(const std::string& name, int32_t bus, int32_t s, bool linked);
void UnregisterProjectNetName(const std::string& name, int32_t bus, int32_t s);
void ReleaseProjectNetAt(int32_t i, int32_t s);
bool NetUsedOnSheet(int32_t i, int32_t s);
// Linked on sheet s; for s = 0 linked on any sheet.
bool ProjectNetSheetState(int32_t i, int32_t s);
// The project entry of a net of a project sheet (-1 for none).
int32_t LinkNetToProject(SheetNet* net, SheetRecord* sheet);
void UnlinkNetFromProject(SheetNet* net, SheetRecord* sheet);

// ---- Buses ---------------------------------------------------------------------------------

int32_t FindProjectBus(const std::string& name);
int32_t RegisterProjectBusName(const std::string& name, int32_t s);
void ReleaseProjectBusName(const std::string& name, int32_t s);
bool BusUsedOnSheet(int32_t i, int32_t s);

// ---- Components ----------------------------------------------------------------------------

void RegisterProjectComponent(int32_t s, uint16_t id, uint32_t classId);
void UnregisterProjectComponent(int32_t s, uint16_t id);
// Takes the components of those ids out of sheet s's table in one walk (a
// deletion of many parts, rather than a removal each that moves the entries
// after it), the others kept in their order. The number taken out.
int32_t UnregisterProjectComponents(int32_t s, std::vector<uint16_t> ids);
// How many entries the removals from the component tables have passed or
// moved in this run: the work tests count.
uint64_t ProjectComponentEntriesPassed();
// The index in the sheet's table, or negative.
int32_t FindProjectComponent(int32_t s, uint16_t id);
void SetProjectComponentClass(int32_t s, uint16_t id, uint32_t classId);
void SetProjectComponentFlag(int32_t s, uint16_t id, int32_t bit, bool on);
bool TestProjectComponentFlag(int32_t s, uint16_t id, int32_t bit);
void RenumberProjectComponents(int32_t s);

// The indexes of the entries of that name linked on some sheet when the one
// of that bus is among them, else that one alone; empty when there is none.
std::vector<int32_t> CollectSheetsOfProjectNet(const std::string& name, int32_t bus);
// True when entries of that name have different bus indexes.
bool ProjectNetExists(const std::string& name);
// A sheet bus's project bus (-1 outside a project), and its release.
int32_t RegisterProjectBus(Handle bus, SheetRecord* sheet);
void ReleaseProjectBus(Handle bus, SheetRecord* sheet);

// ---- Packages ------------------------------------------------------------------------------

constexpr uint32_t ProjectLinkCode(int32_t s, uint16_t id) { return uint32_t(id) << 16 | uint16_t(s * 2 + 1); }
// The sheet of a section's link code (0 for a direct reference or an empty section).
int32_t SectionSheet(Handle sections, int32_t i);
uint16_t SectionComponentId(Handle sections, int32_t i);
void SetSectionCode(Handle sections, int32_t i, uint32_t code);
// The component of section i: s = -1 takes the section's own sheet; s <= 0
// gives the link itself (a direct reference or none); another sheet's code
// gives none, as does an unloaded sheet.
SheetComponent* GetPackageEntryComponent(Handle sections, int32_t i, int32_t s, bool fromScrap);
// Points every loaded project sheet's package and package-name lists at the project's.
void SharePackageLists();
// Merges a sheet's packages and package names (both lists are taken over).
void MergePackagesIntoProject(Handle firstPackage, Handle firstPackageName, int32_t s);
// The package of the list that p completes, or none (see the merge).
Handle MatchPastedPackage(Handle p, Handle list, bool* designatorSeen);
// Whether p (with an empty section) completes q, a package of a list (with
// fields): the same name, designator, further fields and section classes,
// and no section occupied in both.
bool PastedPackageCompletes(Handle p, Handle q);

// ---- The whole database --------------------------------------------------------------------

// Enters sheet s into the database, from the loaded sheet or from its file
// (read by the sheet file's own checked reader). 0, 2 when the file cannot
// be found, or the reader's code.
OSErr AnalyseProjectSheet(int32_t s);
// Takes sheet s out of the tables: its components, its package sections (a
// package left empty goes, and with the hook the names no package uses any
// more), its nets and buses.
void ForgetProjectSheet(int32_t s);
// Forgets and analyses again every sheet marked in sheetsToAnalyse.
void UpdateProjectDatabase(bool closeStatus);
// Finds a sheet's file (its entry's folder, then the last folder where one
// was found); the hook asks the person when set. A found folder is stored.
bool LocateMissingSheetFile(int32_t s);

// The open project's link (records/ProjectLink.h) that SetUpProjectState
// hands down to the sheets' own code: the project's sheet count, file name,
// prefixes, designators and automatic net names taken over every loaded
// project sheet and the project's packages, its component table kept in step
// as components are placed and removed, nets and buses taken out of a
// project sheet, a project sheet's save count after a save, and the project
// sheet of a file (for the sheet documents).
struct ProjectLink;
extern const ProjectLink kOpenProjectLink;
