// File > Import ECO... (command 210): the front sheet, or the open project,
// brought into line with an engineering-change file. The schematic's state is
// gathered as the export gathers it, compared with the file's, and the
// differences are applied sheet by sheet by the change steps; a preview only
// lists them in the ECO log. In a project every sheet the import may change
// is saved first, and the sheets not in memory are copied beside themselves,
// so that an import that fails or is cancelled half way puts every sheet file
// back exactly as it was. The import's record beside the project file
// (EcoJournal.h) names the copies, so that an import cut short (the program
// killed) is restored whole or not at all when the project is next opened.
//
//   ImportSchematicEco();                        // the menu command
//   ... inside: BackupSheetsForEco(set, &backups, false);  // saved first
//               BackupSheetsForEco(set, &backups, true);   // copies made
//               RevertProjectFromBackups(set, &backups);   // on Cancel or failure
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/EcoContext.h"
#include "platform/core/Files.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Windows.h"
#include "schematic/database/records/SheetRecords.h"
#include "schematic/editor/eco/EcoJournal.h"

constexpr int32_t kEcoOptionsDialogId = 1038;

// The options word of dialog 1038.
enum : uint16_t {
  kEcoOptionNamesMatch = 0x01,       // item 4: components matched by designator
  kEcoOptionFootprintsMatch = 0x02,  // item 5: and by footprint (and the footprint rule)
  kEcoOptionUpdateNames = 0x04,      // item 6: the update step may change symbol names
  kEcoOptionComponentsOnly = 0x08,   // item 7: the net steps are skipped
  kEcoOptionPreview = 0x10,          // button 3: list the changes only
};
enum : int16_t {
  kEcoItemImport = 1,
  kEcoItemCancel = 2,
  kEcoItemPreview = 3,
  kEcoItemNamesMatch = 4,
  kEcoItemFootprintsMatch = 5,
  kEcoItemUpdateNames = 6,
  kEcoItemComponentsOnly = 7,
  kEcoItemSource = 8,
};

inline constexpr const char kEcoBothMatchingOffQuestion[] =
    "Both component matching options are disabled. Are you sure you want to proceed?";
inline constexpr const char kEcoNamesOffQuestion[] =
    "Are you sure you want to proceed with component name matching disabled?";
inline constexpr const char kEcoSaveSheetQuestion[] = "This schematic has been modified. Save before importing?";
inline constexpr const char kEcoUnloadedSheetsQuestion[] =
    "Any changes made to the sheet(s) that are not in memory cannot be undone!";
inline constexpr const char kEcoSaveModifiedQuestion[] = "All modified sheets must be saved before importing.";
inline constexpr const char kEcoKeepPartialQuestion[] =
    "The ECO was only partially completed.  Do you want to keep the changes?";
inline constexpr const char kEcoImportRuleFailureLine[] = "Could not import ECO due to design rule errors.";

// The dialog's record: the options word in and out, the file's flag 0x1 (the
// footprint box is then off), and the file's source block.
struct EcoOptionsRecord {
  uint16_t options = 0;
  bool fileByName = false;
  std::string source;
};
int16_t EcoOptionsDialogProc(DialogRef dialog, const DialogMessage* message);
// False when cancelled.
bool RunEcoOptionsDialog(EcoOptionsRecord* record);

// The options of the last import: reused only when it was a preview of the
// same file for the same sheet (none: the project).
struct EcoRememberedImport {
  bool valid = false;
  uint16_t options = 0;
  const SheetRecord* sheet = nullptr;
  std::string file;
};
extern EcoRememberedImport gEcoLastImport;
// The options the dialog opens with.
uint16_t InitialEcoOptions(const SheetRecord* sheet, const std::string& file, bool fileByName);

// The project's sheets as the import found them: per sheet (index s, from 1)
// whether it was shown in a window and whether it was loaded.
struct EcoSheetSet {
  std::vector<uint8_t> shown, loaded;
  int32_t Count() const { return int32_t(loaded.size()) - 1; }
};
EcoSheetSet CollectProjectSheetSet();

// A backup copy per sheet (index s, from 1): beside the sheet file, in its
// folder; empty when none was made.
struct EcoBackupTable {
  std::vector<FSSpec> copies;
  std::vector<bool> made;
  // Per sheet: its file as the import last knew it (when it was copied, after
  // each save of the import's own). A file that is no longer that one was
  // saved by another copy of the program during the import: a revert keeps it.
  std::vector<FileIdentity> known;
  // Files a cut left that the record names but no sheet restores from: a
  // copy being made again, or the one it was to replace. They go with the
  // copies.
  std::vector<FSSpec> strays;
  FSSpec journal{};   // the import's record; no name while there is none
  EcoJournal record;  // what it says
  // The file a failed BackupSheetsForEco could not make or write (a copy or
  // the record), or the sheet it could not read; no name otherwise.
  FSSpec failed{};
  bool failedSheet = false;  // failed is a sheet, not one of the import's files
};
// create false: every modified loaded sheet is saved (asking first); create
// true: the sheets not in memory are copied, named in the import's record
// before the first copy is made and recorded whole after the last. 0, or 995
// when the person declined or a save failed, or the copy's (or record's) error.
OSErr BackupSheetsForEco(const EcoSheetSet& set, EcoBackupTable* backups, bool create);
// Loaded sheets closed without saving, the others' files put back from their
// copies through the safe writer (a sheet reached through a link is restored
// in the link's target, and the link stays), and the sheets loaded and shown
// again as they were (a sheet that cannot be reloaded or shown is named in
// the log, and the others go on). A sheet file another copy of the program
// saved during the import is kept as it saved it, and the log says so; a copy
// that cannot be put back is kept (no longer the import's) and named.
void RevertProjectFromBackups(const EcoSheetSet& set, EcoBackupTable* backups);
// Whether sheet s's file is as the import last knew it (copied or saved
// by the import) or holds the bytes its copy was made with (the length and
// digest the record has); true for a sheet without a copy. False: another
// copy of the program saved it since.
bool SheetMatchesEcoCopy(int32_t s, const EcoBackupTable& backups);
// Sheet s's copy made again from its file as it is now (another copy of the
// program saved it after the first copy), with the record naming the new
// length and digest and the file known as it is now. The new copy takes a
// name of its own and the former one goes only once the record names the
// new one whole, so that the record always names a whole copy of the sheet.
OSErr RetakeEcoCopy(int32_t s, EcoBackupTable* backups);
// What the import asks when a sheet it is about to load was saved by another
// copy of the program after it was copied ("Proceed" or "Cancel").
std::string EcoSheetChangedSinceCopyQuestion(const FSSpec& file);
// The import is over: the record says so, the copies still the import's go,
// and the record goes last.
void DeleteEcoBackups(EcoBackupTable* backups);

// The next open of the project (and the next import into it) settles what an
// import cut short left: with the import's record at the copying stage or
// over, its copies and record go without a word; with sheets that may hold
// the import's changes, the person is told and chooses to restore them all
// from their copies (as an import's revert does; only when every copy is
// whole, else the sheets that cannot be restored are named and nothing is
// restored) or keep them as they are. A sheet saved since the import's last
// save of it (on its own, or by another copy of the program) is not restored:
// it is kept with its copy, and both are named. The temporary files of writes the cut
// left half done (the record's, the copies', the sheets', the project's) go
// too. A record that cannot be read (damaged, cut short, of a later version)
// is told, naming it and the copies beside the sheets, and nothing is
// restored or removed: the person puts them back.
enum class EcoLeftRecord : uint8_t { kNone, kSettled, kUnreadable };
EcoLeftRecord OfferLeftEcoBackups();
inline constexpr const char kEcoLeftBackupsQuestion[] =
    "An ECO import into this project was cut short: some of its sheets may hold the import's changes and others "
    "not. Restore the sheets from the copies made before the import, or keep them as they are?";

// What a failed save of a sheet the import loaded says after its cause: the
// import ends, undone, and the sheet is closed.
inline constexpr const char kEcoSheetNotSavedHint[] = "The ECO import was undone and the sheet left as it was.";

// One import: what it opened and loaded, the project's sheets as they were,
// the copies, the two states, and what it did.
struct EcoImportRun {
  bool project = false;
  SheetRecord* single = nullptr;  // the sheet of a single-sheet import
  bool preview = false;
  uint16_t options = 0;
  WindowRef openedWindow = nullptr;  // the window opened for the sheet being processed
  SheetRecord* savedCurrent = nullptr;
  EcoSheetSet sheets;
  EcoBackupTable backups;
  EcoContext current{}, file{};
  int32_t sheetNumber = 0;      // the sheet being processed, 0 none
  bool loadedByImport = false;  // the import loaded it
  bool changesMade = false;
  bool changesListed = false;
  bool changeFailed = false;  // a step could not make a change it set out to make
  bool packageMembershipChanged = false;
  bool singleSaved = false;  // the single sheet's file held all of it when the import began
  // The sheet file another copy of the program saved after the import copied
  // it, into which the person chose not to import (Cancel): kept as it is.
  FSSpec declinedSheet{};
};

// Sheet s (the single sheet: 1) becomes current, loaded first when it is
// not in memory, shown in a window of its own when it has none, with nothing
// selected. Raises the loader's code.
void BeginEcoSheet(int32_t s, EcoImportRun* run);
// The window the import opened goes; a sheet the import loaded is saved when
// changed (unless the import failed; a failed save raises 995) and unloaded.
void EndEcoSheet(EcoImportRun* run, bool failed);
// The change steps on every sheet the import covers, in their order, after
// the comparison marked the two states; the first sheet with nothing to do
// ends the walk. Raises what a step raises.
void ProcessEcoSheets(EcoImportRun* run);
// The current sheet as before, the states and the copies gone, the error told.
void EndEcoImport(EcoImportRun* run, OSErr err);

// Lists under "Failed Changes:" every requested change that has no done mark,
// and first the components the comparison could not tell apart ("Failed to
// Match Components:  R1  or  R2  with  R9"), which no step changed; *failed
// is set when there was one.
void LogFailedEcoChanges(EcoContext* current, EcoContext* file, bool componentsOnly, bool* failed);
// Only the components that could not be told apart, as above.
void LogUndecidedEcoComponents(const EcoContext* current, const EcoContext* file, bool* failed);
void LogFailedChange(std::string_view message, std::string_view text, bool* failed);

// Whether the comparison marked any change on the two states (with
// componentsOnly, any change of components).
bool EcoStatesDiffer(const EcoContext* current, const EcoContext* file, bool componentsOnly);

void ImportSchematicEco();
// What the command does once its dialogs are answered: run->file holds the
// ECO file (ecoFile) read whole, and run->project (or run->single), the
// options and preview are set. The sheets are saved and copied, the changes
// applied sheet by sheet, the result logged and the run ended.
void RunEcoImport(EcoImportRun* run, const std::string& name, const FSSpec& ecoFile);
