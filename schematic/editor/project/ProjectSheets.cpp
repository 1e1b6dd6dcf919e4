/*
 * Adds sheets to the project, loads their records on demand and closes them again. Adding branches
 * on whether the file is already open in a window: an open sheet joins with its record, while any
 * other file is entered first and then read for its net names. One ProjectNetNames object is
 * passed through a whole batch, so later sheets are checked against those added before them. The
 * shared state is gProject.sheets, indexed from 1, where a null sheet pointer means the sheet is
 * not loaded. Loading and closing are also reachable through the database hooks installed at the
 * end.
 */
#include "schematic/editor/project/ProjectSheets.h"

#include <algorithm>

#include "platform/core/MemoryCushion.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Events.h"
#include "platform/ui/Windows.h"
#include "schematic/database/design/DesignDatabase.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/files/SheetFile.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/packages/Packaging.h"
#include "schematic/database/project/ProjectFile.h"
#include "schematic/database/project/ProjectNetNames.h"
#include "schematic/editor/project/ProjectWindow.h"

namespace {

constexpr OSErr kErrSheetFileNotFound = 995;

void ListChanged() {
  SizeProjectWindow();
  InvalProjectWindowRow(0);
  RefreshProjectTitleBlocks();
}

// A full project gets no message from here; a bad sheet name gets the text of the name check, and
// other errors the general file report.
void TellAddFailure(OSErr err, const FSSpec* file) {
  if (err == kErrProjectSheetName)
    ShowInfoMessage(CheckProjectSheetName(FSSpecName(*file)));
  else if (err != kErrProjectFull)
    ReportSchematicFileError(err, *file, "added");
}

// Adds a loaded sheet (saving an untitled one first).
bool AddLoadedSheet(SheetRecord* sheet, ProjectNetNames* names) {
  // A new number is tested again in case it is taken too. This runs before the save below, so an
  // untitled sheet is written with its final number.
  while (DrawingNumberInUse(sheet->stored.drawingNumber, 0)) {
    sheet->stored.drawingNumber = NewUniqueSheetId();
    MarkSheetModified(sheet);
  }
  if (!SheetHasFile(sheet) && !SaveDocument(sheet, kSheetDocument, true)) return false;
  if (ProjectSheetCount() >= kMaxProjectSheets) return false;
  // Checked after the save because saving is what gives an untitled sheet its file name.
  // AddFileToProject also comes here without passing through FindProjectSheetByFile.
  if (FindProjectSheetByName(FSSpecName(sheet->fileSpec).c_str())) {
    ShowInfoMessage(kSheetNameInProjectMessage);
    return false;
  }
  int32_t s = 0;
  OSErr err = AddSheetToProject(&sheet->fileSpec, sheet, &s);
  if (err) TellAddFailure(err, &sheet->fileSpec);
  // The sheet number decides, not the error: a sheet that was entered in spite of an error is
  // still completed below.
  if (!s) return false;
  // Renumbering comes before Add, so the names recorded for later comparisons are the ones the
  // sheet keeps.
  if (names->Clash(s, sheet)) names->Renumber(sheet);
  names->Add(sheet);
  UpdateProjectFile();
  ListChanged();
  return true;
}

// Sheet s joined from its file: when its automatic net names clash with the
// project's, it is loaded and renumbered (saved with the project's changes).
void TakeOwnNetNames(int32_t s, ProjectNetNames* names) {
  FSSpec spec;
  SheetRecord* read = nullptr;
  // Opened as sheet 0, this is a temporary copy for comparing names and the project's entry stays
  // unloaded. Only a clash makes the sheet stay in memory, because its changed names must still be
  // saved.
  if (!GetProjectSheetFileSpec(s, &spec) || OpenSchematicFile(&spec, 0, &read) != noErr) return;
  const bool clash = names->Clash(s, read);
  if (!clash) names->Add(read);
  DisposeSheetRecord(read);
  SheetRecord* sheet = nullptr;
  if (!clash || LoadProjectSheet(s, &sheet) != noErr) return;
  names->Renumber(sheet);
  names->Add(sheet);
}

// Adds one file; messages only when asked.
bool AddOneFile(const FSSpec* file, bool messages, ProjectNetNames* names) {
  SheetRecord* windowSheet = nullptr;
  if (!FindProjectSheetByFile(file, &windowSheet, messages)) return false;
  if (windowSheet) return AddLoadedSheet(windowSheet, names);
  int32_t s = 0;
  OSErr err = AddSheetToProject(file, nullptr, &s);
  if (err && messages) TellAddFailure(err, file);
  if (s) TakeOwnNetNames(s, names);
  return s != 0;
}

}  // namespace

void RefreshProjectTitleBlocks() {
  for (int32_t s = 1; s <= ProjectSheetCount(); ++s) {
    SheetRecord* sheet = gProject.sheets[size_t(s)].sheet;
    if (!sheet || !sheet->window) continue;
    InvalWindowPane(static_cast<WindowRef>(sheet->window), kAllPanes);
    if (gSchematicDatabaseHooks.refreshTitleBlockTexts) gSchematicDatabaseHooks.refreshTitleBlockTexts(sheet);
  }
}

bool AddFileToProject(SheetRecord* sheet) {
  ProjectNetNames names;
  return AddLoadedSheet(sheet, &names);
}

bool FindProjectSheetByFile(const FSSpec* file, SheetRecord** windowSheet, bool messages) {
  *windowSheet = nullptr;
  int16_t number = 0;
  SheetRecord* open = FindSheetWindowByFile(file, &number);
  // A number above 0 means the open window already belongs to a project sheet.
  if ((open && number > 0) || FindProjectSheetByName(FSSpecName(*file).c_str())) {
    // The same file, or another of the same name: a project names its
    // sheets by their file names, so it cannot hold both.
    if (messages) ShowInfoMessage(kSheetNameInProjectMessage);
    return false;
  }
  if (open) {
    *windowSheet = open;
    return true;
  }
  // A file that is not open is judged by its stamp alone; the full read comes later, once it has
  // been entered.
  StoredSheetPart head{};
  OSErr err = ReadSheetFileStamp(file, &head);
  if (err && messages) {
    const std::string named = "\"" + FSSpecPath(*file) + "\": ";
    if (err == kErrSheetTooOld)
      ShowInfoMessage(named + kSheetTooOldMessage);
    else if (err == kErrSheetTooNew)
      ShowInfoMessage(named + "Unable to add the file because it was created by a newer version.");
    else if (err == kErrNotSchematic)
      ShowInfoMessage(named + "Unable to add the file because it does not appear to be a Schematic Sheet.");
    else
      ReportSchematicFileError(err, *file, "added");
  }
  return err == noErr;
}

bool AddDroppedSheetFile(const FSSpec* file, bool messages) {
  ProjectNetNames names;
  if (!AddOneFile(file, messages, &names)) return false;
  ListChanged();
  UpdateProjectFile();
  return true;
}

void AddSheetsFromFiles(const std::vector<FSSpec>& files) {
  bool anyFailed = false;
  ProjectNetNames names;
  // Per-file messages are asked for only when a single file is given; a larger batch gets one
  // summary after the loop. A failure does not stop the files that follow.
  for (const FSSpec& file : files)
    if (!AddOneFile(&file, files.size() == 1, &names)) anyFailed = true;
  if (files.size() > 1 && anyFailed) ShowInfoMessage(kSomeFilesNotAddedMessage);
  ListChanged();
  UpdateProjectFile();
}

OSErr LoadProjectSheet(int32_t s, SheetRecord** out) {
  *out = nullptr;
  // A sheet is a large read: the room the cushion keeps is made good first.
  RestoreMemoryCushion();
  if (s < 1 || s > ProjectSheetCount()) return kErrInvalidParameter;
  ProjectSheet& entry = gProject.sheets[size_t(s)];
  if (entry.sheet) {
    *out = entry.sheet;
    return noErr;
  }
  // Remains the result when the file cannot be located.
  OSErr err = kErrSheetFileNotFound;
  if (LocateMissingSheetFile(s)) {
    FSSpec file;
    GetProjectSheetFileSpec(s, &file);
    SheetRecord* sheet = nullptr;
    // As a project sheet: its packages are the project's.
    err = OpenSchematicFile(&file, int16_t(s), &sheet);
    if (!err) {
      ProjectSheet& loaded = gProject.sheets[size_t(s)];
      loaded.sheet = sheet;
      // The sheet shares the project's package lists rather than having its own. They must be set
      // before RefreshPackageTextsOnLoad, which also finds the sheet through its project entry.
      sheet->firstPackage = gProject.firstPackage;
      sheet->lastPackage = gProject.lastPackage;
      sheet->firstPackageName = gProject.firstPackageName;
      sheet->lastPackageName = gProject.lastPackageName;
      // Passing s leaves this sheet's own entry out of the comparison. The number is kept both in
      // the record and in the entry, so both change together.
      while (DrawingNumberInUse(sheet->stored.drawingNumber, s)) {
        sheet->stored.drawingNumber = NewUniqueSheetId();
        MarkSheetModified(sheet);
        loaded.drawingNumber = sheet->stored.drawingNumber;
        SetProjectChangeFlags(kProjectSheetsChanged);
      }
      RefreshPackageTextsOnLoad(s);
      *out = sheet;
    }
  }
  InvalProjectWindowRow(s);
  return err;
}

void RefreshPackageTextsOnLoad(int32_t s) {
  SheetRecord* sheet = GetProjectSheetRecord(s);
  if (!sheet) return;
  CurrentSheetFor current(sheet);
  for (Handle package = gProject.firstPackage; package; package = PackageOf(package)->next) {
    Handle sections = PackageOf(package)->sections;
    // With sections on sheets 2, 5 and 5 and s = 5, the first is skipped, the second is tested and
    // the third is not looked at.
    for (int32_t k = 0; k < PackageOf(package)->sectionCount; ++k) {
      if (SectionSheet(sections, k) != s) continue;
      // The first section on this sheet tells: its component was marked when
      // the package changed while the sheet was not loaded.
      if (TestProjectComponentFlag(s, SectionComponentId(sections, k), kComponentRefreshPackageTexts))
        ReportSchematicError(AttachPackageSections(package, false, false));
      break;
    }
  }
}

void LoadAllProjectSheets() {
  RestoreMemoryCushion();
  for (int32_t s = 1; s <= ProjectSheetCount(); ++s) {
    if (gProject.sheets[size_t(s)].sheet) continue;
    SheetRecord* sheet = nullptr;
    OSErr err = LoadProjectSheet(s, &sheet);
    if (err == kErrNoMemory)
      ShowAlertMessage(kCautionAlert, "There is not enough memory available to load the remaining sheets.");
    else if (err) {
      FSSpec file;
      GetProjectSheetFileSpec(s, &file);
      ReportSchematicFileError(err, file, "opened");
    }
    InvalProjectWindowRow(s);
    // Escape is read after a load, so the sheet just loaded stays in memory and the remaining ones
    // are left unloaded.
    if (err || IsEscapeKeyDown()) break;
  }
  // The sheets together: a later one gives up the automatic names an
  // earlier one holds (it took them while that one was not loaded).
  for (int32_t s : SettleLoadedProjectNetNames()) {
    if (SheetRecord* sheet = gProject.sheets[size_t(s)].sheet; sheet && sheet->window)
      InvalWindowPane(static_cast<WindowRef>(sheet->window), kAllPanes);
    InvalProjectWindowRow(s);
  }
  RestoreMemoryCushion();
}

// Closes sheet s, all sheets for 0, or the selected row for -1. Returns false when a sheet refuses
// to close; those closed before it stay closed.
bool CloseProjectSheets(int32_t s, int32_t mode) {
  int32_t first = s, last = s;
  if (s == 0) {
    first = 1;
    last = ProjectSheetCount();
  } else if (s == -1) {
    first = last = gProject.selectedRow;
  }
  bool all = true;
  // The limits make a missing selection harmless: with selectedRow 0 the loop would run from 1 to
  // 0, so nothing is closed.
  for (int32_t n = std::max(1, first); n <= std::min(last, ProjectSheetCount()); ++n) {
    SheetRecord* sheet = gProject.sheets[size_t(n)].sheet;
    if (!sheet) continue;
    const SheetCloseMode closeMode = SheetCloseMode(mode & 0xFF);
    // A sheet that leaves with changes (thrown away, or saved into its file)
    // is analysed again from its file.
    bool discarded = SheetIsModified(sheet);
    WindowRef window = static_cast<WindowRef>(sheet->window);
    if (!CloseSheet(sheet, closeMode)) {
      all = false;
      break;
    }
    // Cleared before the window goes, so code that runs during its disposal finds the sheet
    // unloaded.
    gProject.sheets[size_t(n)].sheet = nullptr;
    if (window) DisposeWindow(window);
    if (discarded) {
      // One bit per sheet, highest bit first. For n = 9 and one byte present, 8 < 9 grows the set
      // to 16 / 8 = 2 bytes, and bit 0x80 of byte 1 is set. Existing bits are kept.
      if (gProject.sheetsToAnalyse.size() * 8 < size_t(n)) gProject.sheetsToAnalyse.resize(size_t(n + 7) / 8, 0);
      gProject.sheetsToAnalyse[size_t(n - 1) >> 3] |= uint8_t(0x80 >> ((n - 1) & 7));
      gProject.settings.flags |= kProjectSheetsWaiting;
      SetProjectChangeFlags(kProjectSettingsChanged);
    }
  }
  // Runs even after a refusal, because sheets closed earlier in the loop may already be waiting
  // for analysis.
  if (!(mode & kCloseKeepDatabase)) UpdateProjectDatabase(true);
  InvalProjectWindowRow(0);
  return all;
}

void InstallDesignSheetHooks() {
  gSchematicDatabaseHooks.loadDesignSheet = LoadProjectSheet;
  // The database's own closing discards changes and skips UpdateProjectDatabase, though a modified
  // sheet is still marked for analysis. The result is dropped.
  gSchematicDatabaseHooks.closeDesignSheet = [](int32_t s) {
    CloseProjectSheets(s, kCloseDiscarding | kCloseKeepDatabase);
  };
}
