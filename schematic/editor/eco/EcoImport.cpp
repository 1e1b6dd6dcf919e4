// File > Import ECO... (see EcoImport.h).
#include "schematic/editor/eco/EcoImport.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/FailureFrames.h"
#include "kit/RecordFile.h"
#include "kit/StringPool.h"
#include "kit/files/ChangedOnDisk.h"
#include "platform/core/MemoryCushion.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/Strings.h"
#include "platform/draw/Geometry.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Events.h"
#include "platform/ui/FileDialogs.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/eco/EcoCollect.h"
#include "schematic/database/eco/EcoSteps.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/files/SheetFile.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/project/ProjectFile.h"
#include "schematic/database/records/SheetLabelIndex.h"
#include "schematic/editor/dialogs/ProgressDialogs.h"
#include "schematic/editor/eco/EcoExport.h"
#include "schematic/editor/eco/EcoLog.h"
#include "schematic/editor/editing/PageGrid.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/libraries/SymbolLibraryMenus.h"
#include "schematic/editor/pintexts/PinTexts.h"
#include "schematic/editor/project/ProjectSheets.h"
#include "schematic/editor/project/ProjectWindow.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "schematic/editor/windows/SheetWindows.h"
#include "suite/dialogs/CommonDialogs.h"

EcoRememberedImport gEcoLastImport;

namespace {
// Cells of the placement area are at least this many points on a side, and
// this strip at the right of the drawing area is kept free.
constexpr int16_t kMinPlacementCell = 45;
constexpr int16_t kReservedStrip = 100;
}  // namespace

namespace {

// ---- The options dialog ---------------------------------------------------------------------

constexpr struct {
  int16_t item;
  uint16_t option;
} kOptionBoxes[] = {{kEcoItemNamesMatch, kEcoOptionNamesMatch},
                    {kEcoItemFootprintsMatch, kEcoOptionFootprintsMatch},
                    {kEcoItemUpdateNames, kEcoOptionUpdateNames},
                    {kEcoItemComponentsOnly, kEcoOptionComponentsOnly}};

}  // namespace

int16_t EcoOptionsDialogProc(DialogRef dialog, const DialogMessage* message) {
  auto* record = static_cast<EcoOptionsRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      for (const auto& box : kOptionBoxes) SetCheckBoxItem(dialog, box.item, (record->options & box.option) != 0);
      EnableDialogItem(dialog, kEcoItemFootprintsMatch, !record->fileByName);
      EnableDialogItem(dialog, kEcoItemUpdateNames, !(record->options & kEcoOptionNamesMatch));
      SetDialogItemText(dialog, kEcoItemSource, record->source);
      return 0;
    case kDialogItemHit:
      if (message->item == kEcoItemPreview) {
        EndDialogWithItem(dialog, kEcoItemPreview);
        return 1;
      }
      for (const auto& box : kOptionBoxes)
        if (message->item == box.item) {
          SetCheckBoxItem(dialog, box.item, GetDialogItemValue(dialog, box.item) ? 0 : 1);
          if (box.item == kEcoItemNamesMatch)
            EnableDialogItem(dialog, kEcoItemUpdateNames, GetDialogItemValue(dialog, box.item) == 0);
          return 1;
        }
      return 0;
    case kDialogEnd: {
      if (message->item == kEcoItemCancel) return 0;
      uint16_t options = 0;
      for (const auto& box : kOptionBoxes)
        if (GetDialogItemValue(dialog, box.item)) options |= box.option;
      // "Update component names" needs names that do not decide the match.
      if ((options & kEcoOptionNamesMatch)) options &= uint16_t(~kEcoOptionUpdateNames);
      if (message->item == kEcoItemImport) {
        const bool namesOff = !(options & kEcoOptionNamesMatch);
        const bool footprintsOff = !(options & kEcoOptionFootprintsMatch);
        if (namesOff && footprintsOff && !ConfirmAlert(kEcoBothMatchingOffQuestion, "Proceed", "Cancel")) return 1;
        if (namesOff && !footprintsOff && !ConfirmAlert(kEcoNamesOffQuestion, "Proceed", "Cancel")) return 1;
      }
      if (message->item == kEcoItemPreview) options |= kEcoOptionPreview;
      record->options = options;
      return 0;
    }
    default:
      return 0;
  }
}

bool RunEcoOptionsDialog(EcoOptionsRecord* record) {
  const int16_t item = RunModalDialog(kEcoOptionsDialogId, 0, EcoOptionsDialogProc, record);
  return item == kEcoItemImport || item == kEcoItemPreview;
}

uint16_t InitialEcoOptions(const SheetRecord* sheet, const std::string& file, bool fileByName) {
  const EcoRememberedImport& last = gEcoLastImport;
  if (last.valid && (last.options & kEcoOptionPreview) && last.sheet == sheet && last.file == file)
    return uint16_t(last.options & ~kEcoOptionPreview);
  return fileByName ? uint16_t(kEcoOptionNamesMatch) : uint16_t(kEcoOptionNamesMatch | kEcoOptionFootprintsMatch);
}

// ---- Backups -------------------------------------------------------------------------------

EcoSheetSet CollectProjectSheetSet() {
  EcoSheetSet set;
  const int32_t count = ProjectSheetCount();
  set.shown.assign(size_t(count) + 1, 0);
  set.loaded.assign(size_t(count) + 1, 0);
  for (int32_t s = 1; s <= count; ++s) {
    SheetRecord* sheet = gProject.sheets[size_t(s)].sheet;
    set.loaded[size_t(s)] = sheet != nullptr;
    set.shown[size_t(s)] = sheet && sheet->window;
  }
  return set;
}

namespace {

// A project sheet as the log names it: its file's path, else its number.
std::string SheetFileText(int32_t s) {
  FSSpec file{};
  return GetProjectSheetFileSpec(s, &file) ? FSSpecPath(file) : "sheet " + std::to_string(s);
}

std::string JoinTexts(const std::vector<std::string>& texts, const char* between = ", ") {
  std::string out;
  for (const std::string& t : texts) out += (out.empty() ? "" : between) + t;
  return out;
}

// Whether the file holds the bytes the record says the copy was made with.
bool HoldsCopyBytes(const FSSpec& file, const EcoJournalCopy& copy) {
  int64_t size = 0;
  uint64_t digest = 0;
  return copy.size >= 0 && EcoFileDigest(file, &size, &digest) == noErr && size == copy.size && digest == copy.digest;
}

// Whether sheet s's file holds what one of the import's saves left, as the
// record noted it before the save took the sheet's name.
bool HoldsImportSave(const FSSpec& file, const EcoJournal& record, int32_t s) {
  int64_t size = 0;
  uint64_t digest = 0;
  bool read = false;
  for (const EcoJournalSave& w : record.saves) {
    if (w.sheet != s) continue;
    if (!read && EcoFileDigest(file, &size, &digest) != noErr) return false;
    read = true;
    if (w.size == size && w.digest == digest) return true;
  }
  return false;
}

// The first name for sheet s's copy from the n-th on with nothing under it
// in the folder.
std::string FreeBackupName(const std::string& folder, int32_t s, int32_t n) {
  for (; n < 100; ++n) {
    FSSpec spec{};
    FileIdentity there;
    const std::string name = EcoBackupName(s, n);
    if (FSMakeFSSpec(folder, name, &spec) == noErr && FSpGetFileIdentity(&spec, &there) == kErrFileNotFound)
      return name;
  }
  return EcoBackupName(s, n);
}

// Sheet s's copy, under the name the record gives it: made exclusively, so
// it is the import's own. A name taken since it was chosen gives way to the
// next free one, which the record names before it is made.
OSErr MakeBackupFile(const FSSpec& sheetFile, EcoJournalCopy* entry, EcoBackupTable* backups, FSSpec* backup) {
  for (int32_t attempt = 1; attempt <= 100; ++attempt) {
    if (OSErr err = FSMakeFSSpec(sheetFile.folder, entry->name, backup); err && err != kErrFileNotFound) return err;
    const OSErr err = FSpCreate(backup, 0, 0, 0);
    if (err != kErrFileExists) return err;
    entry->name = FreeBackupName(sheetFile.folder, entry->sheet, attempt);
    if (OSErr written = WriteEcoJournal(backups->journal, backups->record)) {
      backups->failed = backups->journal;
      return written;
    }
  }
  return kErrFileExists;
}

// Sheet s's copy beside it, through the safe writer under the name the
// program chose, with the sheet's permissions and group and its time; its
// length and digest go into the record.
OSErr CopySheetToBackup(EcoJournalCopy* entry, EcoBackupTable* backups) {
  const int32_t s = entry->sheet;
  FSSpec file{};
  if (!GetProjectSheetFileSpec(s, &file)) return kErrFileNotFound;
  FSSpec backup{};
  if (OSErr err = MakeBackupFile(file, entry, backups, &backup)) {
    if (!backups->failed.name[0]) backups->failed = backup;
    return err;
  }
  backups->known[size_t(s)] = CurrentFileIdentity(file);
  OSErr err = CopyFileToDerivedName(&file, &backup);
  int64_t modified = 0, created = 0;
  if (!err) err = FSpGetFileTimes(&file, &modified, &created);
  if (!err) err = FSpSetModifiedTime(&backup, modified);
  if (!err) err = EcoFileDigest(backup, &entry->size, &entry->digest);
  if (err) {
    FSpDelete(&backup);
    // A sheet that cannot be read is its own fault, not the copy's.
    int16_t ref = 0;
    backups->failedSheet = FSpOpenDF(&file, fsRdPerm, &ref) != noErr;
    if (!backups->failedSheet) FSClose(ref);
    backups->failed = backups->failedSheet ? file : backup;
    return err;
  }
  backups->copies[size_t(s)] = backup;
  backups->made[size_t(s)] = true;
  return noErr;
}

// The copies of the sheets that are not in memory: named in the record
// before the first is made, recorded whole once the last is.
OSErr MakeEcoBackups(const EcoSheetSet& set, EcoBackupTable* backups) {
  const int32_t count = ProjectSheetCount();
  backups->copies.assign(size_t(count) + 1, FSSpec{});
  backups->made.assign(size_t(count) + 1, false);
  backups->known.assign(size_t(count) + 1, FileIdentity{});
  backups->record = EcoJournal{};
  for (int32_t s = 1; s <= count; ++s) {
    if (gProject.sheets[size_t(s)].sheet || (s < int32_t(set.loaded.size()) && set.loaded[size_t(s)])) continue;
    FSSpec file{};
    if (!LocateMissingSheetFile(s) || !GetProjectSheetFileSpec(s, &file)) continue;  // nothing to keep
    backups->record.copies.push_back(EcoJournalCopy{s, FreeBackupName(file.folder, s, 0)});
  }
  if (backups->record.copies.empty()) return noErr;
  backups->journal = EcoJournalSpec(gProject.file);
  if (OSErr err = WriteEcoJournal(backups->journal, backups->record)) {
    backups->failed = backups->journal;
    backups->journal = FSSpec{};
    return err;
  }
  for (EcoJournalCopy& entry : backups->record.copies)
    if (OSErr err = CopySheetToBackup(&entry, backups)) return err;
  backups->record.stage = EcoJournalStage::kReady;
  const OSErr err = WriteEcoJournal(backups->journal, backups->record);
  if (err) backups->failed = backups->journal;
  return err;
}

// A backup (or the import's record of them) that could not be made: that
// file is named, not the ECO file, which was never the trouble.
void TellEcoBackupFailure(OSErr err, const EcoBackupTable& backups) {
  const FSSpec& file = backups.failed;
  if (backups.failedSheet) {
    ReportSchematicFileError(err, file, "read",
                             SchematicErrorText(err) + " The ECO import could not copy it to its backup.");
    return;
  }
  std::string what = "It is the ECO import's record of its backups.";
  for (const EcoJournalCopy& c : backups.record.copies)
    if (FSSpecName(file) == c.name) what = "It is the ECO import's backup of " + SheetFileText(c.sheet) + ".";
  ReportSchematicFileError(err, file, "written", SchematicErrorText(err) + " " + what);
}

// Before one of the import's saves of a copied sheet takes the sheet's name,
// the record notes what that save leaves (written: the new file under its
// temporary name): a restore after a cut then tells the import's saves from
// a save made since, which it keeps. A cut before the note leaves the sheet
// as it was; after it, the sheet as the record says.
OSErr NoteEcoSave(int32_t s, const FSSpec& written, EcoBackupTable* backups) {
  if (!backups->journal.name[0] || size_t(s) >= backups->made.size() || !backups->made[size_t(s)]) return noErr;
  EcoJournalSave save{s};
  if (OSErr err = EcoFileDigest(written, &save.size, &save.digest)) return err;
  for (const EcoJournalSave& w : backups->record.saves)
    if (w.sheet == s && w.size == save.size && w.digest == save.digest) return noErr;
  backups->record.saves.push_back(save);
  if (OSErr err = WriteEcoJournal(backups->journal, backups->record)) {
    backups->failed = backups->journal;
    TellEcoBackupFailure(err, *backups);
    return kErrCancelled;  // told
  }
  return noErr;
}

// The sheet file takes the copy's bytes through the safe writer (through a
// link to its target, the link kept) and its time. A sheet that holds them
// already (the import never saved it, or a restore cut short got to it) is
// not written again.
OSErr RestoreSheetFromCopy(const FSSpec& copy, const FSSpec& file, const EcoJournal& record, int32_t s) {
  for (const EcoJournalCopy& c : record.copies)
    if (c.sheet == s && HoldsCopyBytes(file, c)) return noErr;
  SafeWrite write;
  OSErr err = BeginSafeWrite(&file, &write);
  if (err) return err;
  err = CopyIntoSafeWrite(&copy, &write);
  if (err) {
    AbandonSafeWrite(&write);
    return err;
  }
  if ((err = CommitSafeWrite(&write)) != noErr) return err;
  int64_t modified = 0, created = 0;
  if (FSpGetFileTimes(&copy, &modified, &created) == noErr) FSpSetModifiedTime(&file, modified);
  return noErr;
}

}  // namespace

std::string EcoSheetChangedSinceCopyQuestion(const FSSpec& file) {
  return "\"" + FSSpecName(file) +
         "\" was changed on disk after the ECO import made its copy. Import into the sheet as it is now?";
}

bool SheetMatchesEcoCopy(int32_t s, const EcoBackupTable& backups) {
  if (s < 1 || size_t(s) >= backups.made.size() || !backups.made[size_t(s)]) return true;
  FSSpec file{};
  if (!GetProjectSheetFileSpec(s, &file)) return true;
  // The import's own save (or the file as it was copied, untouched).
  if (size_t(s) < backups.known.size() && !FileChangedSince(file, backups.known[size_t(s)])) return true;
  for (const EcoJournalCopy& c : backups.record.copies)
    if (c.sheet == s) return HoldsCopyBytes(file, c);
  return true;
}

OSErr RetakeEcoCopy(int32_t s, EcoBackupTable* backups) {
  FSSpec file{};
  if (!GetProjectSheetFileSpec(s, &file)) return kErrFileNotFound;
  std::vector<EcoJournalCopy>& lines = backups->record.copies;
  const auto isFormer = [s](const EcoJournalCopy& c) { return c.sheet == s && c.size >= 0; };
  if (std::find_if(lines.begin(), lines.end(), isFormer) == lines.end()) return kErrFileNotFound;
  // The copy is made again under a name of its own, and the copy before it
  // stays the one the record restores from until the new one is whole and
  // the record says so: a cut at any point leaves the record naming a whole
  // copy of each sheet. The new copy is named (not yet whole) before it is
  // made, and the former one (no longer whole to the record) before it goes,
  // so that what a cut leaves of either is the import's to remove.
  lines.push_back(EcoJournalCopy{s, FreeBackupName(file.folder, s, 1)});
  FSSpec copy{};
  OSErr err = WriteEcoJournal(backups->journal, backups->record);
  if (err) backups->failed = backups->journal;
  if (!err) err = MakeBackupFile(file, &lines.back(), backups, &copy);
  if (!err) {
    backups->known[size_t(s)] = CurrentFileIdentity(file);
    err = CopyFileToDerivedName(&file, &copy);
    int64_t modified = 0, created = 0;
    if (!err) err = FSpGetFileTimes(&file, &modified, &created);
    if (!err) err = FSpSetModifiedTime(&copy, modified);
    if (!err) err = EcoFileDigest(copy, &lines.back().size, &lines.back().digest);
    if (err) FSpDelete(&copy);
  }
  if (err) {
    // The former copy stays the sheet's; the record forgets the new one.
    lines.pop_back();
    WriteEcoJournal(backups->journal, backups->record);
    return err;
  }
  const auto former = std::find_if(lines.begin(), lines.end(), isFormer);
  const int64_t formerSize = former->size;
  former->size = -1;
  if ((err = WriteEcoJournal(backups->journal, backups->record)) != noErr) {
    former->size = formerSize;
    lines.pop_back();
    FSpDelete(&copy);
    return err;
  }
  FSpDelete(&backups->copies[size_t(s)]);
  backups->copies[size_t(s)] = copy;
  lines.erase(former);
  return WriteEcoJournal(backups->journal, backups->record);
}

OSErr BackupSheetsForEco(const EcoSheetSet& set, EcoBackupTable* backups, bool create) {
  for (int32_t pass = 0; pass < 2; ++pass) {
    bool someUnloaded = false, someModified = false;
    for (int32_t s = 1; s <= ProjectSheetCount(); ++s) {
      SheetRecord* sheet = gProject.sheets[size_t(s)].sheet;
      if (!sheet)
        someUnloaded = true;
      else if (SheetIsModified(sheet))
        someModified = true;
    }
    if (someModified && pass == 1) return kErrCancelled;
    if (pass == 0 && someUnloaded && !create && !ConfirmAlert(kEcoUnloadedSheetsQuestion, "Proceed", "Cancel"))
      return kErrCancelled;
    if (someModified) {
      if (!ConfirmAlert(kEcoSaveModifiedQuestion, "Save Now", "Cancel")) return kErrCancelled;
      SaveAllModifiedSheets();
      continue;
    }
    if (!create || !someUnloaded) return noErr;
    WriteEcoLogLine("", "Creating Backup Files...", true);
    return MakeEcoBackups(set, backups);
  }
  return noErr;
}

void DeleteEcoBackups(EcoBackupTable* backups) {
  const bool recorded = backups->journal.name[0] != 0;
  // Sheets may hold the import's changes: the record says first that the
  // import is over, so that a cut among the removals below asks nothing.
  if (recorded && backups->record.stage == EcoJournalStage::kReady) {
    EcoJournal over{EcoJournalStage::kDone, {}};
    for (const EcoJournalCopy& c : backups->record.copies)
      if (size_t(c.sheet) < backups->made.size() && backups->made[size_t(c.sheet)]) over.copies.push_back(c);
    WriteEcoJournal(backups->journal, over);
  }
  for (size_t s = 0; s < backups->made.size(); ++s)
    if (backups->made[s]) FSpDelete(&backups->copies[s]);
  for (const FSSpec& stray : backups->strays) FSpDelete(&stray);
  if (recorded) FSpDelete(&backups->journal);
  *backups = EcoBackupTable{};
}

void RevertProjectFromBackups(const EcoSheetSet& set, EcoBackupTable* backups) {
  const int32_t count = ProjectSheetCount();
  for (int32_t s = 1; s <= count; ++s)
    if (gProject.sheets[size_t(s)].sheet) CloseProjectSheets(s, kCloseDiscarding | kCloseKeepDatabase);
  // A copy that cannot be put back is the only pre-import state of its
  // sheet: it is kept (no longer the import's to remove) and the log names it.
  for (int32_t s = 1; s < int32_t(backups->made.size()); ++s) {
    if (!backups->made[size_t(s)]) continue;
    FSSpec file{};
    const bool located = GetProjectSheetFileSpec(s, &file);
    if (located && FSpExists(&file) && s < int32_t(backups->known.size()) &&
        FileChangedSince(file, backups->known[size_t(s)])) {
      WriteEcoLogLine("", "Kept " + FSSpecPath(file) + " as another copy of the program saved it during the import.",
                      true);
      continue;
    }
    if (located && RestoreSheetFromCopy(backups->copies[size_t(s)], file, backups->record, s) == noErr) continue;
    backups->made[size_t(s)] = false;
    WriteEcoLogLine("",
                    "Could not restore " + SheetFileText(s) + "; its pre-ECO copy is kept as " +
                        FSSpecPath(backups->copies[size_t(s)]) + ".",
                    true);
  }
  for (int32_t s = 1; s <= count; ++s) {
    if (gProject.sheetsToAnalyse.size() * 8 < size_t(s)) gProject.sheetsToAnalyse.resize(size_t(s + 7) / 8, 0);
    gProject.sheetsToAnalyse[size_t(s - 1) >> 3] |= uint8_t(0x80 >> ((s - 1) & 7));
  }
  UpdateProjectDatabase(true);
  for (int32_t s = 1; s <= std::min(count, set.Count()); ++s) {
    if (!set.loaded[size_t(s)]) continue;
    SheetRecord* sheet = nullptr;
    if (LoadProjectSheet(s, &sheet) != noErr || !sheet) {
      WriteEcoLogLine("", "Could not reload " + SheetFileText(s) + ".", true);
      continue;
    }
    if (!set.shown[size_t(s)]) continue;
    // A window that cannot be made leaves its sheet loaded; the sheets after
    // it are still shown again.
    SheetWindowPanes panes{};
    if (!NewSheetWindow("", &panes)) {
      WriteEcoLogLine("", "Could not show " + SheetFileText(s) + ".", true);
      continue;
    }
    BindSheetToWindow(sheet, panes, true);
  }
  ShowEcoLog();
}

namespace {

// A file under a copy's name that the record names before the copy was made:
// the import's when it is empty (made, not yet filled) or a copy of the sheet.
bool EmptyOrCopyOfSheet(const FSSpec& copy, int32_t s) {
  FileIdentity identity;
  if (FSpGetFileIdentity(&copy, &identity) == noErr && identity.size == 0) return true;
  FSSpec file{};
  StoredSheetPart sheetHead{}, copyHead{};
  return GetProjectSheetFileSpec(s, &file) && ReadSheetFileStamp(&copy, &copyHead) == noErr &&
         ReadSheetFileStamp(&file, &sheetHead) == noErr && copyHead.drawingNumber == sheetHead.drawingNumber;
}

// A line of a record in which sheets may hold the import's changes that
// names no whole copy: a copy being made again when the import was cut, or
// the one it replaces (Proceed after another copy of the program saved the
// sheet). The sheet's other line names the copy to restore from.
bool IsRetakeLine(const EcoJournal& record, const EcoJournalCopy& c) {
  return record.stage == EcoJournalStage::kReady && c.size < 0;
}

// What the record of an import cut short names: each copy that is there, in
// the table; with wanting, the sheets whose copy is not there whole (or that
// the project no longer has).
EcoBackupTable LeftBackups(const FSSpec& journal, const EcoJournal& record, std::vector<std::string>* wanting) {
  EcoBackupTable left;
  const int32_t count = ProjectSheetCount();
  left.copies.assign(size_t(count) + 1, FSSpec{});
  left.made.assign(size_t(count) + 1, false);
  left.journal = journal;
  left.record = record;
  for (const EcoJournalCopy& c : record.copies) {
    FSSpec file{}, copy{};
    bool whole = c.sheet <= count && GetProjectSheetFileSpec(c.sheet, &file) &&
                 FSMakeFSSpec(file.folder, c.name, &copy) == noErr && FSpExists(&copy);
    if (IsRetakeLine(record, c)) {
      // A copy made again, or the one before it, when the cut came: the
      // sheet's other line names its whole copy.
      if (whole && EmptyOrCopyOfSheet(copy, c.sheet)) left.strays.push_back(copy);
      continue;
    }
    if (whole) {
      left.copies[size_t(c.sheet)] = copy;
      left.made[size_t(c.sheet)] = true;
      whole = HoldsCopyBytes(copy, c);
    }
    if (!whole && wanting) wanting->push_back(SheetFileText(c.sheet));
  }
  return left;
}

// Not every copy is whole: nothing is restored. The whole copies are kept
// (no longer the import's) and named; the others and the record go.
void TellEcoBackupsWanting(EcoBackupTable* left, const std::vector<std::string>& wanting) {
  std::vector<std::string> kept;
  for (const EcoJournalCopy& c : left->record.copies) {
    if (IsRetakeLine(left->record, c) || size_t(c.sheet) >= left->made.size() || !left->made[size_t(c.sheet)]) continue;
    const FSSpec& copy = left->copies[size_t(c.sheet)];
    if (HoldsCopyBytes(copy, c)) {
      kept.push_back(FSSpecPath(copy));
      left->made[size_t(c.sheet)] = false;
    }
  }
  std::string text = "The sheets were not restored: the copies made before the ECO import of " + JoinTexts(wanting) +
                     " are missing or damaged. Every sheet is kept as it is.";
  if (!kept.empty()) text += " The whole copies are kept as " + JoinTexts(kept) + ".";
  ShowAlertMessage(kStopAlert, text);
  left->record.stage = EcoJournalStage::kCopying;  // nothing more to say in the record
  DeleteEcoBackups(left);
}

// A restore after a cut puts back only the sheets the import may have
// changed: a sheet file that holds neither its copy's bytes nor what one of
// the import's saves left was saved since (the person opened the sheet on
// its own, or another copy of the program saved it while the import ran).
// It is kept, and so is its copy (no longer the import's); what is said of
// each comes back. With a record of the former version, which did not note
// the import's saves, every sheet that is not its copy is kept so.
std::vector<std::string> KeepSheetsSavedSince(EcoBackupTable* left) {
  std::vector<std::string> kept;
  for (const EcoJournalCopy& c : left->record.copies) {
    const size_t s = size_t(c.sheet);
    FSSpec file{};
    if (IsRetakeLine(left->record, c) || s >= left->made.size() || !left->made[s] ||
        !GetProjectSheetFileSpec(c.sheet, &file) || !FSpExists(&file))
      continue;
    // The import was cut while it made this sheet's copy again, as another
    // copy of the program saved the sheet during the import: that save is
    // the sheet the import went on from, and is kept.
    const bool savedByAnother =
        std::any_of(left->record.copies.begin(), left->record.copies.end(),
                    [&](const EcoJournalCopy& r) { return r.sheet == c.sheet && IsRetakeLine(left->record, r); });
    const std::string anotherSaved =
        "Kept " + FSSpecPath(file) + " as another copy of the program saved it during the ECO import.";
    if (HoldsCopyBytes(file, c)) {
      if (savedByAnother) kept.push_back(anotherSaved);
      continue;
    }
    if (HoldsImportSave(file, left->record, c.sheet)) continue;
    const std::string copy = " Its copy from before the import is kept as " + FSSpecPath(left->copies[s]) + ".";
    left->made[s] = false;
    left->copies[s] = FSSpec{};  // said here, not as a copy that could not be put back
    kept.push_back(savedByAnother ? anotherSaved + copy
                   : left->record.savesNoted
                       ? "Kept " + FSSpecPath(file) + " as it was saved after the ECO import." + copy
                       : "Kept " + FSSpecPath(file) +
                             " as it is: the ECO import's record, from an earlier version, does "
                             "not say which saves were the import's." +
                             copy);
  }
  return kept;
}

// The record of an import cut short does not read (damaged, cut short, of
// a later version, or a file that will not open): what it names cannot be
// trusted, so nothing is restored and nothing removed, the record included.
// The person is told which record it is and which copies of the sheets from
// before an import are there, as far as the record's lines and the sheets'
// folders show them, to put them back by hand (or, for a later version's
// record, with Restore in that version).
void TellUnreadableEcoJournal(const FSSpec& journal, OSErr err) {
  std::vector<std::string> copies;
  const auto note = [&](int32_t s, const std::string& name) {
    FSSpec file{}, copy{};
    if (s > ProjectSheetCount() || !GetProjectSheetFileSpec(s, &file) ||
        FSMakeFSSpec(file.folder, name, &copy) != noErr || !FSpExists(&copy))
      return;
    const std::string path = FSSpecPath(copy);
    if (std::find(copies.begin(), copies.end(), path) == copies.end()) copies.push_back(path);
  };
  for (const EcoJournalCopy& c : ReadEcoJournalCopyNames(journal)) note(c.sheet, c.name);
  // A record that names nothing readable: the copies' names are the sheets'.
  for (int32_t s = 1; s <= ProjectSheetCount(); ++s)
    for (int32_t n = 0; n < 100; ++n) note(s, EcoBackupName(s, n));
  const bool newer = err == kErrRecordFileNewer;
  std::string text =
      "An ECO import into this project was cut short, and its record \"" + FSSpecPath(journal) + "\" cannot be read. " +
      (err == kErrInvalidParameter ? std::string("It is damaged or cut short.") : SchematicErrorText(err)) +
      " Some sheets may hold the import's changes and others not; nothing was restored or removed.";
  if (copies.empty())
    text += " No copy of a sheet from before the import was found beside the sheets.";
  else
    text += " The copies of the sheets from before the import are kept as " + JoinTexts(copies) +
            (newer ? ": put them back by hand, or open the project with the version that wrote the record and "
                     "choose Restore."
                   : ": put them back by hand.");
  text += " No ECO import runs in this project while the record is there.";
  ShowAlertMessage(kStopAlert, text);
}

}  // namespace

EcoLeftRecord OfferLeftEcoBackups() {
  if (!gProject.open) return EcoLeftRecord::kNone;
  const FSSpec journal = EcoJournalSpec(gProject.file);
  // A record whose write was cut leaves its temporary file.
  RemoveLeftSafeWrites(&journal, SafeWriteName::kDerived);
  EcoJournal record;
  if (const OSErr err = ReadEcoJournal(journal, &record); err == kErrFileNotFound) {
    return EcoLeftRecord::kNone;
  } else if (err) {
    TellUnreadableEcoJournal(journal, err);
    return EcoLeftRecord::kUnreadable;
  }
  // The temporary files of the writes the cut left half done go first.
  RemoveLeftSafeWrites(&gProject.file);
  for (int32_t s = 1; s <= ProjectSheetCount(); ++s) {
    FSSpec file{};
    if (GetProjectSheetFileSpec(s, &file)) RemoveLeftSafeWrites(&file);
  }
  std::vector<std::string> wanting;
  EcoBackupTable left = LeftBackups(journal, record, &wanting);
  for (const EcoJournalCopy& c : record.copies) {
    FSSpec file{}, copy{};
    if (c.sheet <= ProjectSheetCount() && GetProjectSheetFileSpec(c.sheet, &file) &&
        FSMakeFSSpec(file.folder, c.name, &copy) == noErr)
      RemoveLeftSafeWrites(&copy, SafeWriteName::kDerived);
  }
  // Cut while the copies were made, or once the import was over: no sheet
  // holds half of it.
  if (record.stage != EcoJournalStage::kReady) {
    // Named before they were made: only an empty file or a copy of the sheet
    // under the name is the import's.
    if (record.stage == EcoJournalStage::kCopying)
      for (size_t s = 1; s < left.made.size(); ++s)
        if (left.made[s] && !EmptyOrCopyOfSheet(left.copies[s], int32_t(s))) left.made[s] = false;
    DeleteEcoBackups(&left);
    return EcoLeftRecord::kSettled;
  }
  if (!ConfirmAlert(kEcoLeftBackupsQuestion, "Restore", "Keep")) {
    DeleteEcoBackups(&left);
    return EcoLeftRecord::kSettled;
  }
  if (!wanting.empty()) {
    TellEcoBackupsWanting(&left, wanting);
    return EcoLeftRecord::kSettled;
  }
  const std::vector<std::string> kept = KeepSheetsSavedSince(&left);
  const std::vector<FSSpec> copies = left.copies;
  RevertProjectFromBackups(CollectProjectSheetSet(), &left);
  for (size_t s = 1; s < left.made.size(); ++s)
    if (!left.made[s] && copies[s].name[0] && FSpExists(&copies[s]))
      ShowAlertMessage(kStopAlert, "Could not restore " + SheetFileText(int32_t(s)) +
                                       "; its copy from before the ECO import is kept as " + FSSpecPath(copies[s]) +
                                       ".");
  if (!kept.empty()) ShowAlertMessage(kCautionAlert, JoinTexts(kept, " "));
  DeleteEcoBackups(&left);
  return EcoLeftRecord::kSettled;
}

// ---- Failed changes ------------------------------------------------------------------------

void LogFailedChange(std::string_view message, std::string_view text, bool* failed) {
  if (!*failed) {
    WriteEcoLogLine("", "", true);
    WriteEcoLogLine("", "Failed Changes:", true);
    *failed = true;
  }
  WriteEcoLogLine(message, text, true);
}

void LogUndecidedEcoComponents(const EcoContext* current, const EcoContext* file, bool* failed) {
  for (const EcoUndecidedSet& set : UndecidedEcoSets(current, file))
    LogFailedChange("Failed to Match Components:  ", DescribeUndecidedEcoSet(set, "  or  ", "  with  "), failed);
}

void LogFailedEcoChanges(EcoContext* current, EcoContext* file, bool componentsOnly, bool* failed) {
  LogUndecidedEcoComponents(current, file, failed);
  for (EcoComponent* c = current->components; c; c = c->next) {
    if ((c->marks & kEcoMarkDeleted) && !(c->marks & kEcoDoneDelete))
      LogFailedChange("Failed to Delete Component:  ", EcoComponentNameText(current, c->number), failed);
    if ((c->marks & kEcoMarkRelabelled) && !(c->marks & kEcoDoneRelabel)) {
      const std::string former =
          c->formerNameToken ? EcoPoolText(current, c->formerNameToken) : EcoComponentNameText(current, c->number);
      LogFailedChange("Failed to Relabel Component:  ", former + "  to  " + EcoComponentNameText(current, c->number),
                      failed);
    }
  }
  if (componentsOnly) return;
  for (Handle net = current->nets; net; net = EcoNetOf(net)->next) {
    const uint32_t marks = EcoNetOf(net)->marks;
    const std::string name = EcoNetNameText(current, net);
    if ((marks & kEcoNetDeleted) && !(marks & kEcoNetDoneDelete))
      LogFailedChange("Failed to Delete Net:  ", name, failed);
    if ((marks & kEcoNetRenamed) && !(marks & kEcoNetDoneRename))
      LogFailedChange("Failed to Rename Net:  ", name + "  to  " + EcoNetNameText(file, MappedFileNet(net)), failed);
    if ((marks & kEcoNetMerged) && !(marks & kEcoNetDoneMerge))
      LogFailedChange("Failed to Merge Nets:  ", name + "  into  " + EcoNetNameText(file, MappedFileNet(net)), failed);
  }
  auto pinText = [](const EcoContext* state, const EcoConnection* k) {
    return EcoComponentNameText(state, k->component) + "  pin  " + EcoPoolText(state, k->pinNameToken);
  };
  for (int32_t i = 0; i <= LastEcoAttributeIndex(current->connections); ++i) {
    const EcoConnection* k = EcoAttributePointer(current, i);
    if (!k) continue;
    if ((k->flags & kEcoPinDisconnect) && !(k->flags & kEcoPinDisconnectDone))
      LogFailedChange("Failed to Disconnect Pin:  ", pinText(current, k) + "  from  " + EcoNetNameText(current, k->net),
                      failed);
    if ((k->flags & kEcoPinRegroup) && !(k->flags & kEcoPinRegroupDone))
      LogFailedChange("Failed to Regroup Pin:  ", pinText(current, k), failed);
  }
  for (int32_t i = 0; i <= LastEcoAttributeIndex(file->connections); ++i) {
    const EcoConnection* k = EcoAttributePointer(file, i);
    if (k && (k->flags & kEcoPinConnect) && !(k->flags & kEcoPinConnectDone))
      LogFailedChange("Failed to Connect Pin:  ", pinText(file, k) + "  to  " + EcoNetNameText(file, k->net), failed);
  }
}

// ---- The import ----------------------------------------------------------------------------

bool EcoStatesDiffer(const EcoContext* current, const EcoContext* file, bool componentsOnly) {
  for (const EcoComponent* c = current->components; c; c = c->next)
    if (c->marks & (kEcoMarkDeleted | kEcoMarkRelabelled)) return true;
  for (const EcoComponent* c = file->components; c; c = c->next)
    if (c->marks & (kEcoMarkAdded | kEcoMarkValueChanged | kEcoMarkPackageChanged)) return true;
  if (componentsOnly) return false;
  for (Handle net = current->nets; net; net = EcoNetOf(net)->next)
    if (EcoNetOf(net)->marks & (kEcoNetDeleted | kEcoNetSplit | kEcoNetRenamed | kEcoNetMerged)) return true;
  for (const EcoContext* state : {current, file})
    for (int32_t i = 0; i <= LastEcoAttributeIndex(state->connections); ++i)
      if (const EcoConnection* k = EcoAttributePointer(state, i); k && k->match < 0) return true;
  return false;
}

void BeginEcoSheet(int32_t s, EcoImportRun* run) {
  run->sheetNumber = s;
  run->loadedByImport = false;
  run->openedWindow = nullptr;
  SheetRecord* sheet = run->single;
  if (run->project) {
    sheet = gProject.sheets[size_t(s)].sheet;
    if (!sheet) {
      if (OSErr err = LoadProjectSheet(s, &sheet)) {
        if (err == kErrNoMemory) RaiseFailure(err);
        FSSpec file;
        GetProjectSheetFileSpec(s, &file);
        ReportSchematicFileError(err, file, "opened");
        RaiseFailure(kErrCancelled);  // told
      }
      run->loadedByImport = true;
      // Another copy of the program saved the sheet after the import copied
      // it: a revert would put the copy back over that save. The person is
      // asked; going on, the copy is made again from the sheet as it was
      // loaded, so a revert comes back to the other copy's save.
      if (!SheetMatchesEcoCopy(s, run->backups)) {
        FSSpec file{};
        GetProjectSheetFileSpec(s, &file);
        if (!ConfirmAlert(EcoSheetChangedSinceCopyQuestion(file), "Proceed", "Cancel")) {
          run->declinedSheet = file;
          RaiseFailure(kErrCancelled);
        }
        if (OSErr err = RetakeEcoCopy(s, &run->backups)) RaiseFailure(err);
        WriteEcoLogLine("",
                        "Copied " + FSSpecPath(file) +
                            " again, as another copy of the program saved it after the import copied it.",
                        true);
      }
    }
  }
  if (!sheet) RaiseFailure(kErrInvalidParameter);
  gCurrentSheet = sheet;
  if (run->packageMembershipChanged) MarkSheetModified(sheet);
  if (!sheet->window) {
    SheetWindowPanes panes{};
    if (!NewSheetWindow("", &panes)) RaiseFailure(kErrNoMemory);
    BindSheetToWindow(sheet, panes, true);
    run->openedWindow = panes.window;
  }
  ClearSheetSelection(sheet);
}

void EndEcoSheet(EcoImportRun* run, bool failed) {
  const int32_t s = run->sheetNumber;
  if (s <= 0) return;
  run->sheetNumber = 0;
  SheetRecord* sheet = run->project ? gProject.sheets[size_t(s)].sheet : run->single;
  if (run->openedWindow && IsValidWindow(run->openedWindow) && !run->loadedByImport && sheet) {
    // A sheet that was loaded before keeps its place in memory, without the window.
    CloseSheetWindow(run->openedWindow);
  }
  run->openedWindow = nullptr;
  if (run->project && run->loadedByImport && sheet) {
    if (SheetIsModified(sheet) && !failed) {
      // A save that fails ends the import, which is undone: the sheet is not
      // kept open to be saved elsewhere.
      SheetSaveCaller caller;
      caller.failureHint = kEcoSheetNotSavedHint;
      caller.beforeRename = [run, s](const FSSpec& written) { return NoteEcoSave(s, written, &run->backups); };
      const FSSpec target = sheet->fileSpec;
      if (!SheetHasFile(sheet) || !SafeSaveSchematic(sheet, &target, false, caller)) {
        CloseProjectSheets(s, kCloseDiscarding | kCloseKeepDatabase);
        run->loadedByImport = false;
        RaiseFailure(kErrCancelled);
      }
      // The file is the import's now: a revert puts the copy back over it.
      FSSpec file{};
      if (size_t(s) < run->backups.known.size() && GetProjectSheetFileSpec(s, &file))
        run->backups.known[size_t(s)] = CurrentFileIdentity(file);
    }
    CloseProjectSheets(s, kCloseDiscarding | kCloseKeepDatabase);
  }
  run->loadedByImport = false;
}

void EndEcoImport(EcoImportRun* run, OSErr err) {
  const std::vector<SheetRecord*>& open = OpenSheets();
  const bool savedOpen = std::find(open.begin(), open.end(), run->savedCurrent) != open.end();
  gCurrentSheet = run->savedCurrent && savedOpen ? run->savedCurrent : FindFirstSheetWindow();
  DisposeEcoContext(&run->current);
  DisposeEcoContext(&run->file);
  DeleteEcoBackups(&run->backups);
  gEcoLog.preview = false;
  ReportEcoError(err);
}

namespace {

// Free room of a sheet for the components an import adds: cells of the sheet
// grid raised in steps of itself to 45 points or more, over the drawing area
// less one grid step at its right and bottom; what the sheet holds is taken,
// and with the reserve strip the rightmost 100 points too.
struct EcoPlacementArea {
  SheetRecord* sheet = nullptr;
  PageGrid grid;
  int16_t step = 9;
  Rect area{};

  void Prepare(SheetRecord* s, bool reserveStrip) {
    DisposePageGrid(&grid);
    sheet = s;
    step = s->stored.gridStep > 0 ? s->stored.gridStep : 9;
    const int16_t cell = int16_t(step * ((kMinPlacementCell + step - 1) / step));
    area = Rect{kDrawingArea.top, kDrawingArea.left, int16_t(kDrawingArea.bottom - step),
                int16_t(kDrawingArea.right - step)};
    if (!SetupPageGrid(&grid, cell, cell, area)) RaiseFailure(kErrNoMemory);
    Rect content;
    if (GetSheetContentBounds(s, &content, true)) MarkPagesInRect(&grid, &content, true);
    if (reserveStrip) {
      Rect strip{area.top, int16_t(kDrawingArea.right - kReservedStrip), area.bottom, area.right};
      MarkPagesInRect(&grid, &strip, true);
    }
  }
  Point Next(SheetRecord* s, const Rect& bounds, bool reserveStrip) {
    if (s != sheet) Prepare(s, reserveStrip);
    Rect place = bounds;
    const bool found = FindFreeGridArea(&grid, &place);
    Point where = found ? Point{int16_t(place.top - bounds.top + step), int16_t(place.left - bounds.left + step)}
                        : Point{int16_t(area.bottom - step - bounds.bottom), int16_t(area.right - step - bounds.right)};
    RoundPointToGrid(&where, step);
    if (found) {
      Rect taken{int16_t(bounds.top + where.v), int16_t(bounds.left + where.h), int16_t(bounds.bottom + where.v),
                 int16_t(bounds.right + where.h)};
      MarkPagesInRect(&grid, &taken, true);
    }
    return where;
  }
  ~EcoPlacementArea() { DisposePageGrid(&grid); }
};

}  // namespace

// The steps on every sheet in their fixed order; the first sheet with nothing
// to do ends the walk.
void ProcessEcoSheets(EcoImportRun* run) {
  const bool componentsOnly = (run->options & kEcoOptionComponentsOnly) != 0;
  const int32_t count = run->project && !run->preview ? ProjectSheetCount() : 1;
  EcoRun steps;
  EcoPlacementArea placement;
  steps.preview = run->preview;
  steps.updateNames = (run->options & kEcoOptionUpdateNames) != 0;
  steps.writeLine = [](const std::string& line) { WriteEcoLogLine("", line, false); };
  steps.pollCancel = [] {
    PollProgressCancel(true, false);
    return false;
  };
  steps.editor.deleteSelection = [](SheetRecord* sheet) { DeleteSheetSelection(sheet, false); };
  // Every library symbol's name, collected when a part to add first needs one.
  std::unique_ptr<SymbolNameList> names;
  steps.editor.loadSymbol = [&names](const std::string& name, const std::vector<std::string>& pins,
                                     LibrarySymbolRecord* symbol) {
    if (!names) {
      names = std::make_unique<SymbolNameList>();
      CollectLibrarySymbolNames(&gSymbolLibraryFolders, names.get());
    }
    const SymbolNameRecord* first = FindSymbolName(*names, name);
    if (!first) return false;
    // The items of that name in turn, in the order of the libraries: the first
    // that numbers every pin of the part.
    for (auto at = names->names.begin() + (first - names->names.data());
         at != names->names.end() && at->name == first->name; ++at) {
      if (at->library >= names->libraries.size()) continue;
      SymbolLibrary library;
      library.spec = names->libraries[at->library].file;
      if (ReadSymbolLibraryFile(&library.spec, &library.header, &library.entries) != noErr) continue;
      library.open = true;
      LibrarySymbolRecord candidate{};
      if (ReadLibrarySymbol(library, int16_t(at->ordinal), &candidate) != noErr) continue;
      if (SymbolCarriesPins(&candidate, pins)) {
        *symbol = candidate;
        return true;
      }
      DisposeLibrarySymbol(&candidate);
    }
    return false;
  };
  steps.editor.nextPosition = [&placement](SheetRecord* sheet, const Rect& bounds, bool reserveStrip) {
    return placement.Next(sheet, bounds, reserveStrip);
  };
  steps.editor.placePinText = [](SheetText* text, StringPool pool, Point end, int16_t direction) {
    PlaceSymbolPinText(text, pool, end, direction, true);
  };
  if (gSchematicPrefs) {
    steps.editor.namesVisible = (gSchematicPrefs->labelOptions & kNamesVisible) != 0;
    steps.editor.refDesVisible = (gSchematicPrefs->labelOptions & kRefDesVisible) != 0;
  }
  bool nothingToDo = false;
  // The steps intern a name or a text per part, net and label they change:
  // through an index of each pool, not a search of all its bytes each.
  StringPoolIndexing indexing;
  // The sheet's texts by owner and label, kept for all the steps of a sheet
  // (each step would otherwise gather its own).
  std::optional<SheetLabelIndex> labels;
  const OSErr err = ArmFailureFrame([&] {
    for (int32_t s = 1; s <= count; ++s) {
      steps.sheetHasWork = false;
      steps.firstSheet = s == 1;
      steps.sheet = run->project ? gProject.sheets[size_t(s)].sheet : run->single;
      if (!run->preview) {
        char line[32];
        std::snprintf(line, sizeof line, "Processing sheet %d", int(s));
        WriteEcoLogLine("", run->project ? line : "Processing schematic...", true);
        BeginEcoSheet(s, run);
        steps.sheet = gCurrentSheet;
        labels.emplace(gCurrentSheet);
        Handle packages = s != 1 ? 0 : run->project ? gProject.firstPackage : gCurrentSheet->firstPackage;
        MatchSheetComponentsToEco(&steps, &run->current, packages);
        if (s == 1) BuildExternalNets(&steps, run->project ? nullptr : gCurrentSheet);
        NumberEcoNets(&steps, &run->current);
        MarkLooseWires(&steps, kLooseWiresMarkAll);
      } else {
        WriteEcoLogLine("", "", false);
      }
      EcoDeleteComponents(&steps, &run->current);
      EcoRelabelComponents(&steps, &run->current);
      EcoUpdateComponents(&steps, &run->current, &run->file);
      if (s == 1) EcoAddComponents(&steps, &run->file);
      if (!componentsOnly) {
        if (s == 1 && !run->preview) SplitExternalNets(&steps, &run->current);
        EcoDeleteNets(&steps, &run->current);
        EcoDisconnectPins(&steps, &run->current);
        EcoRegroupPins(&steps, &run->current, &run->file);
        EcoRenameNets(&steps, &run->current, &run->file);
        EcoMergeNets(&steps, &run->current, &run->file);
        EcoConnectPins(&steps, &run->file);
      }
      run->changesMade = steps.changesMade;
      run->changesListed = steps.changesListed;
      if (!run->preview) {
        // Loose pieces the changes left go; older loose wires and pin stubs stay.
        while (MarkLooseWires(&steps, kLooseWiresKeepPinStubs), MarkLooseWires(&steps, kLooseWiresDelete)) {
        }
        RecordExternalNets(&steps, &run->file, s);
        if (s == 1 && steps.packageMembershipChanged)
          RebuildPackageNames(&steps, run->project ? nullptr : gCurrentSheet);
        RebuildSheetNetNumberMap(gCurrentSheet);
        if (!run->openedWindow && gCurrentSheet->window) InvalSheetArea(gCurrentSheet, kDrawingArea);
        MarkLooseWires(&steps, kLooseWiresClear);
        run->packageMembershipChanged = steps.packageMembershipChanged;
        labels.reset();  // before the sheet may go
        EndEcoSheet(run, false);
      }
      if (s == 1 && !steps.sheetHasWork) {
        nothingToDo = true;
        break;
      }
    }
    // An update no sheet's component took is known only after the last sheet.
    if (!run->preview) NoteMissedEcoUpdates(&steps, &run->file);
    // Nets that now reach other sheets get their connector symbols.
    for (int32_t s = 1; !run->preview && !nothingToDo && s <= count; ++s) {
      if (!UpdateExternalNets(&steps, &run->file, s)) continue;
      if (run->project) {
        char line[48];
        std::snprintf(line, sizeof line, "Updating external nets on sheet %d", int(s));
        WriteEcoLogLine("", line, true);
      }
      BeginEcoSheet(s, run);
      steps.sheet = gCurrentSheet;
      steps.firstSheet = s == 1;
      ApplyExternalNets(&steps, &run->file, s);
      EndEcoSheet(run, false);
    }
  });
  labels.reset();
  run->changesMade = steps.changesMade;
  run->changesListed = steps.changesListed;
  run->changeFailed = steps.failed;
  DisposeEcoRun(&steps);
  if (err) RaiseFailure(err);
}

namespace {

// Reverts what the import changed: in a project from the backups; a single
// sheet from its file, which the import saved first (or left as it was).
void RevertEcoImport(EcoImportRun* run) {
  if (run->project) {
    WriteEcoLogLine("", "Revert design to pre-ECO state.", true);
    RevertProjectFromBackups(run->sheets, &run->backups);
    return;
  }
  // A single sheet saved before the import comes back from its file; one
  // with unsaved work of its own keeps the partial result.
  SheetRecord* sheet = run->single;
  if (!run->singleSaved || !sheet || !sheet->window) return;
  WriteEcoLogLine("", "Revert design to pre-ECO state.", true);
  const FSSpec file = sheet->fileSpec;
  const bool wasCurrent = run->savedCurrent == sheet;
  ClearSheetModified(sheet);
  CloseSheetWindow(static_cast<WindowRef>(sheet->window));
  run->single = OpenSheetDocumentInWindow(&file);
  if (wasCurrent) run->savedCurrent = run->single;
  ShowEcoLog();
}

// An ECO file that could not be read: its name and what is wrong with it.
void TellEcoFileError(OSErr err, const FSSpec& ecoFile) {
  const char* cause = err == kErrEcoDanglingReference
                          ? "It refers to a part or a net it does not hold: the file is damaged."
                      : err == kErrInvalidParameter ? "A size or value in it is not valid: the file is damaged."
                                                    : "";
  ReportSchematicFileError(err, ecoFile, "read", cause);
}

// The comparison: the file's matching options from the dialog's, then the marks.
void CompareWithFile(EcoImportRun* run, const FSSpec& ecoFile) {
  WriteEcoLogLine("", "Comparing design states...", true);
  if (OSErr err = ReadEcoFile(&ecoFile, &run->file, false)) {
    TellEcoFileError(err, ecoFile);
    RaiseFailure(kErrCancelled);  // told
  }
  run->file.flags &= ~uint32_t(kEcoCompareValues | kEcoComparePackages);
  if (run->options & kEcoOptionNamesMatch) run->file.flags |= kEcoCompareValues;
  if (run->options & kEcoOptionFootprintsMatch) run->file.flags |= kEcoComparePackages;
  DiffEcoStates(&run->current, &run->file, 0);
}

void ImportFromFile(EcoImportRun* run, const std::string& name, const FSSpec& ecoFile, bool* ruleErrors, bool* failed) {
  if (OSErr err = OpenEcoLog(name, &ecoFile)) RaiseFailure(err);
  ShowEcoLog();
  gEcoLog.preview = run->preview;
  LogEcoSource(&run->file, nullptr);
  DisposeEcoContext(&run->file);
  WriteEcoLogLine("", "", true);

  InitEcoContext(&run->current, kEcoWithPools);
  EcoCollectSink sink;
  sink.logLine = [](std::string_view line, bool refresh) { WriteEcoLogLine("", line, refresh); };
  const OSErr collected =
      CollectDesignStateForEco(run->project ? nullptr : run->single, (run->options & kEcoOptionFootprintsMatch) != 0,
                               &run->current, ruleErrors, sink);
  if (run->project) UpdateProjectDatabase(true);
  if (collected) RaiseFailure(collected);
  if (*ruleErrors) return;

  CompareWithFile(run, ecoFile);
  if (run->project && !run->preview)
    if (OSErr err = BackupSheetsForEco(run->sheets, &run->backups, true)) {
      if (err == kErrNoMemory || err == kErrCancelled || !run->backups.failed.name[0]) RaiseFailure(err);
      TellEcoBackupFailure(err, run->backups);
      RaiseFailure(kErrCancelled);  // told
    }
  ProcessEcoSheets(run);
  if (!run->preview)
    LogFailedEcoChanges(&run->current, &run->file, (run->options & kEcoOptionComponentsOnly) != 0, failed);
  else {
    // A preview tells the parts it cannot match, which the import will leave alone.
    bool listed = false;
    LogUndecidedEcoComponents(&run->current, &run->file, &listed);
    if (listed) run->changesListed = true;
  }
  // A change a step could not make, even one that left its done mark, is no success.
  if (run->changeFailed && !run->preview) *failed = true;
  // A difference that no step carried out or listed is no success.
  if (!*failed && !run->changesMade && !run->changesListed &&
      EcoStatesDiffer(&run->current, &run->file, (run->options & kEcoOptionComponentsOnly) != 0))
    *failed = true;
}

void WriteResult(EcoImportRun* run, bool ruleErrors, bool failed) {
  WriteEcoLogLine("", "", true);
  if (!failed && !ruleErrors) {
    if (run->changesMade)
      WriteEcoLogLine("", "ECO completed successfully!", true);
    else if (!run->changesListed)
      WriteEcoLogLine("", "No changes necessary!", true);
  } else {
    MessageBeep(0);
    if (!run->changesMade) {
      WriteEcoLogLine("", ruleErrors ? kEcoImportRuleFailureLine : "All ECO changes failed.", true);
    } else {
      WriteEcoLogLine("", "ECO partially completed.", true);
      if (run->project && ConfirmAlert(kEcoKeepPartialQuestion, "Revert", "Keep")) RevertEcoImport(run);
    }
  }
  WriteEcoLogLine("", "", true);
  WriteEcoLogLine("", "Done.", true);
  ShowEcoLog();
}

}  // namespace

void ImportSchematicEco() {
  RestoreMemoryCushion();
  EcoImportRun run;
  run.savedCurrent = gCurrentSheet;
  std::string name;
  FSSpec source{};
  if (!EcoSourceName(&run.single, &name, &source)) return;
  run.project = run.single == nullptr;
  // Copies an earlier import left behind are settled before this one makes its own.
  // One whose record does not read stops this one, whose record would take its name.
  if (run.project && OfferLeftEcoBackups() == EcoLeftRecord::kUnreadable) return;

  RegisterEcoFileType();
  FileDialogRequest request;
  request.prompt = "Select ECO file:";
  request.filters = {FileDialogFilter{"ECO Files", {kEcoFileType}}, FileDialogFilter{kAllFilesDescription, {}}};
  request.folder = source.folder;
  StandardFileReply reply;
  CustomGetFile(request, &reply);
  if (!reply.sfGood) return;
  const FSSpec ecoFile = reply.sfFile;

  if (OSErr err = ReadEcoFile(&ecoFile, &run.file, true)) {
    TellEcoFileError(err, ecoFile);
    return;
  }
  EcoOptionsRecord options;
  options.fileByName = (run.file.flags & kEcoWriterMode) != 0;
  options.options = InitialEcoOptions(run.single, FSSpecPath(ecoFile), options.fileByName);
  LogEcoSource(&run.file, &options.source);
  if (!RunEcoOptionsDialog(&options)) {
    DisposeEcoContext(&run.file);
    return;
  }
  run.options = options.options;
  run.preview = (run.options & kEcoOptionPreview) != 0;
  gEcoLastImport = EcoRememberedImport{true, run.options, run.single, FSSpecPath(ecoFile)};
  RunEcoImport(&run, name, ecoFile);
}

void RunEcoImport(EcoImportRun* run, const std::string& name, const FSSpec& ecoFile) {
  bool ruleErrors = false, failed = false;
  const OSErr err = ArmFailureFrame([&] {
    if (!run->project && !run->preview && SheetIsModified(run->single)) {
      if (ConfirmAlert(kEcoSaveSheetQuestion, "Yes", "No") && !SaveDocument(run->single, kSheetDocument, false))
        RaiseFailure(kErrCancelled);
    }
    run->singleSaved = !run->project && SheetHasFile(run->single) && !SheetIsModified(run->single);
    if (run->project) {
      run->sheets = CollectProjectSheetSet();
      if (!run->preview)
        if (OSErr saved = BackupSheetsForEco(run->sheets, &run->backups, false)) RaiseFailure(saved);
    }
    ImportFromFile(run, name, ecoFile, &ruleErrors, &failed);
    WriteResult(run, ruleErrors, failed);
  });
  if (err) {
    EndEcoSheet(run, true);
    if (run->changesMade) {
      RevertEcoImport(run);  // which names a sheet another copy saved as kept
    } else if (run->declinedSheet.name[0]) {
      WriteEcoLogLine("",
                      "Kept " + FSSpecPath(run->declinedSheet) +
                          " as another copy of the program saved it after the import copied it.",
                      true);
    }
    if (gEcoLog.window) WriteEcoLogLine("", "ECO Aborted.", true);
  }
  // What is left to tell is the ECO file's: its data stopped the import.
  if (err && err != kErrNoMemory && err != kErrCancelled) {
    ReportSchematicFileError(err, ecoFile, "imported");
    EndEcoImport(run, kErrCancelled);
    return;
  }
  EndEcoImport(run, err);
}
