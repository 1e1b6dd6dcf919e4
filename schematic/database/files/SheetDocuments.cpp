/*
 * Keeps the list of sheets shown in windows and takes them through opening, saving and closing.
 * Opening first looks for the file among the listed sheets and in the project, and only then loads
 * or imports it. Saving settles the file name, through a dialog where one is needed, and then
 * picks the writer for the kind of document; closing saves the same way before the record is
 * freed. Import, export and the question about changes run through hooks that may be unset, and
 * the file dialogs share the folder remembered in slot 0.
 */
#include "schematic/database/files/SheetDocuments.h"

#include <algorithm>
#include <string>

#include "platform/core/SafeWrite.h"
#include "platform/core/Strings.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Events.h"
#include "platform/ui/Printing.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetLayoutIndex.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/records/ProjectLink.h"

namespace {

// Most recently shown first. A record must leave this list before it is freed, because searches
// read every entry.
std::vector<SheetRecord*> gSheets;

struct RememberedFolder {
  std::string folder;
  int16_t filterIndex = 1;
};
constexpr int16_t kFolderSlots = 8;
RememberedFolder gFolders[kFolderSlots];

// When the current sheet goes, the one shown most recently before it takes its place, or none if
// the list is empty.
void Forget(SheetRecord* sheet) {
  gSheets.erase(std::remove(gSheets.begin(), gSheets.end(), sheet), gSheets.end());
  if (gCurrentSheet == sheet) gCurrentSheet = gSheets.empty() ? nullptr : gSheets.front();
}

// Device and inode match one file reached by two paths. If either file can't be identified, for
// instance because it doesn't exist yet, the resolved paths are compared instead. A file without a
// name matches nothing.
bool SameFile(const FSSpec& a, const FSSpec& b) {
  if (!a.name[0] || !b.name[0]) return false;
  FileIdentity ia, ib;
  if (FSpGetFileIdentity(&a, &ia) == noErr && FSpGetFileIdentity(&b, &ib) == noErr)
    return ia.device == ib.device && ia.inode == ib.inode;
  return RealTargetPath(FSSpecPath(a)) == RealTargetPath(FSSpecPath(b));
}

// The file name without a trailing ".ASC", ".DXF" or ".SCM" (any case).
std::string DocumentBaseName(const FSSpec& file) {
  std::string name = FSSpecName(file);
  // The extensions are tried once each in this order, so "A.SCM.DXF" becomes "A" while "A.DXF.SCM"
  // becomes "A.DXF". A name that is only an extension stays whole.
  for (const char* extension : {".ASC", ".DXF", ".SCM"}) {
    std::string upper = UpperAscii(name);
    if (upper.size() > 4 && upper.ends_with(extension)) name.resize(name.size() - 4);
  }
  return name;
}

FileDialogFilter Filter(SheetDocumentKind kind) {
  switch (kind) {
    case kAsciiDocument:
      return FileDialogFilter{"ASCII Files", {kAsciiSchematicType}};
    case kDxfDocument:
      return FileDialogFilter{"DXF Files", {kDxfFileType}};
    default:
      return FileDialogFilter{"Schematic Files", {kSheetFileType}};
  }
}

}  // namespace

const std::vector<SheetRecord*>& OpenSheets() { return gSheets; }

void ShowSheetDocument(SheetRecord* sheet) {
  if (!sheet) return;
  gSheets.erase(std::remove(gSheets.begin(), gSheets.end(), sheet), gSheets.end());
  gSheets.insert(gSheets.begin(), sheet);
  gCurrentSheet = sheet;
}

// Gives the listed sheet that has this file. With none, the result is null, but the number can
// still be positive: the file then belongs to the open project without being in the window list.
SheetRecord* FindSheetWindowByFile(const FSSpec* file, int16_t* projectSheetNumber) {
  if (projectSheetNumber) *projectSheetNumber = 0;
  for (SheetRecord* sheet : gSheets)
    if (SheetHasFile(sheet) && SameFile(sheet->fileSpec, *file)) {
      if (projectSheetNumber) *projectSheetNumber = sheet->projectSheetNumber;
      return sheet;
    }
  if (const ProjectLink* project = OpenProjectLink(); projectSheetNumber && project)
    *projectSheetNumber = project->sheetOfFile(file);
  return nullptr;
}

SheetRecord* OpenSchematicDocument(const FSSpec* file) {
  int16_t project = 0;
  if (SheetRecord* open = FindSheetWindowByFile(file, &project)) {
    ShowSheetDocument(open);
    return open;
  }
  // The hook brings up the project's sheet itself, so the result is whatever sheet is current
  // afterwards.
  if (project > 0 && gSchematicDatabaseHooks.documents.showProjectSheet) {
    gSchematicDatabaseHooks.documents.showProjectSheet(project);
    return gCurrentSheet;
  }
  if (FileNameHasType(FSSpecName(*file), kAsciiSchematicType)) {
    if (gSchematicDatabaseHooks.documents.addLibraryFolder) gSchematicDatabaseHooks.documents.addLibraryFolder(file);
    if (!gSchematicDatabaseHooks.documents.importAscii) {
      ReportSchematicFileError(kErrNotSchematic, *file, "opened");
      return nullptr;
    }
    SheetRecord* imported = gSchematicDatabaseHooks.documents.importAscii(file);
    if (imported) ShowSheetDocument(imported);
    return imported;
  }
  SheetRecord* sheet = nullptr;
  OSErr err = OpenSchematicFile(file, 0, &sheet);
  if (err == kErrNoMemory) {
    ShowAlertMessage(kStopAlert, kNoMemoryToLoadMessage);
    return nullptr;
  }
  if (err) {
    ReportSchematicFileError(err, *file, "opened");
    return nullptr;
  }
  ShowSheetDocument(sheet);
  if (gSchematicDatabaseHooks.documents.addLibraryFolder) gSchematicDatabaseHooks.documents.addLibraryFolder(file);
  return sheet;
}

// Settles the target file only and writes nothing. On false, *file is unchanged: the dialog was
// cancelled, the export options were refused or have no hook, or the file is open as another
// sheet.
bool SaveDocumentAs(SheetRecord* sheet, SheetDocumentKind kind, FSSpec* file) {
  std::string name, folder;
  int16_t filter = 1;
  if (SheetHasFile(sheet)) {
    name = DocumentBaseName(sheet->fileSpec);
    folder = sheet->fileSpec.folder;
  } else {
    name = "Untitled";
    GetDialogFolder(0, &folder, &filter);
  }
  // Keeps the suggested name apart from the project's own file: sheet "AMP" of a project is
  // offered as "AMP copy".
  if (kind == kSheetDocument && sheet->projectSheetNumber > 0) name += " copy";
  if (kind == kAsciiDocument) name += ".ASC";
  if (kind == kDxfDocument) name += ".DXF";
  if (kind == kAsciiDocument && (!gSchematicDatabaseHooks.documents.asciiExportOptions ||
                                 !gSchematicDatabaseHooks.documents.asciiExportOptions()))
    return false;
  FileDialogRequest request;
  request.prompt = "Save as:";
  request.filters = {Filter(kind)};
  request.folder = folder;
  request.name = name;
  StandardFileReply reply;
  CustomPutFile(request, &reply);
  if (!reply.sfGood) return false;
  SetDialogFolder(0, reply.sfFile.folder, filter);
  // Saving over the file of another open sheet is refused, since two records would then stand for
  // one file. The sheet's own file is allowed.
  SheetRecord* other = FindSheetWindowByFile(&reply.sfFile, nullptr);
  if (other && other != sheet) return false;
  *file = reply.sfFile;
  return true;
}

bool SaveDocument(SheetRecord* sheet, SheetDocumentKind kind, bool askName) {
  if (!sheet || (kind != kSheetDocument && kind != kAsciiDocument && kind != kDxfDocument)) return false;
  FSSpec file = sheet->fileSpec;
  bool asked = false;
  // Exports ask for a name every time; a sheet asks only when it has no file yet or the caller
  // wants a new name.
  if (kind != kSheetDocument || !SheetHasFile(sheet) || askName) {
    if (!SaveDocumentAs(sheet, kind, &file)) return false;
    asked = true;
  }
  // The watch shows while the file is written; the cursor the person had
  // comes back when the save ends, not only at the next move of the mouse.
  struct CursorBack {
    int16_t cursor = GetCursorID();
    ~CursorBack() { SetCursorByID(cursor); }
  } back;
  SetCursorByID(kWatchCursor);
  bool saved = false;
  switch (kind) {
    case kSheetDocument:
      // The page setup is written with the sheet, in the same safe save.
      saved = SafeSaveSchematic(sheet, &file, asked);
      break;
    case kAsciiDocument:
      saved =
          gSchematicDatabaseHooks.documents.exportAscii && gSchematicDatabaseHooks.documents.exportAscii(sheet, &file);
      break;
    case kDxfDocument:
      saved = gSchematicDatabaseHooks.documents.exportDxf && gSchematicDatabaseHooks.documents.exportDxf(sheet, &file);
      break;
  }
  return saved;
}

int32_t SaveAllModifiedSheets() {
  // The project sheets in windows, and those loaded without one (Load all
  // sheets): a sheet left out would be changed and unsaved.
  std::vector<SheetRecord*> sheets;
  for (SheetRecord* sheet : gSheets)
    if (sheet->projectSheetNumber > 0) sheets.push_back(sheet);
  // Sheets already taken from the window list are passed over here, so none is saved twice.
  if (const ProjectLink* project = OpenProjectLink())
    for (int32_t s = 1; s <= project->sheetCount(); ++s)
      if (SheetRecord* loaded = project->loadedSheet(s); loaded && !std::count(gSheets.begin(), gSheets.end(), loaded))
        sheets.push_back(loaded);
  std::sort(sheets.begin(), sheets.end(),
            [](const SheetRecord* a, const SheetRecord* b) { return a->projectSheetNumber < b->projectSheetNumber; });
  int32_t saved = 0;
  for (SheetRecord* sheet : sheets) {
    if (!SheetIsModified(sheet)) continue;
    ShowStatusMessage(0, "Saving \"" + FSSpecName(sheet->fileSpec) + "\"");
    // A failed save doesn't stop the others; it only leaves the returned count lower.
    if (SaveDocument(sheet, kSheetDocument, false)) ++saved;
  }
  ShowStatusMessage(0, "");
  return saved;
}

bool AskSchematicFile(StandardFileReply* reply, bool withAscii) {
  std::string folder;
  int16_t remembered = 1;
  GetDialogFolder(0, &folder, &remembered);
  // The remembered index names a filter of the full list (sheets, ASCII,
  // all files); without the ASCII filter the ones after it move up by one.
  FileDialogRequest request;
  request.filters.push_back(Filter(kSheetDocument));
  if (withAscii) request.filters.push_back(Filter(kAsciiDocument));
  request.filters.push_back(FileDialogFilter{kAllFilesDescription, {}});
  int16_t shown = remembered;
  // Without ASCII the list is sheets, then all files: a remembered 3 shows as 2, and 1 or 2 shows
  // as 1. The choice is turned back to the full numbering below, so 2 is stored as 3.
  if (!withAscii) shown = remembered >= 3 ? 2 : 1;
  request.filterIndex = std::clamp<int16_t>(shown, 1, int16_t(request.filters.size()));
  request.folder = folder;
  CustomGetFile(request, reply);
  if (!reply->sfGood) return false;
  int16_t chosen = reply->sfFilterIndex ? reply->sfFilterIndex : request.filterIndex;
  if (!withAscii && chosen >= 2) chosen = 3;
  SetDialogFolder(0, reply->sfFile.folder, chosen);
  return true;
}

void DisposeSheetRecord(SheetRecord* sheet) {
  if (!sheet) return;
  ++gSheetLayoutCount;  // no index may take the freed record for a sheet
  ForgetSheetLayout(sheet);
  // Runs while the sheet's lists are still whole, so whoever is told of the disposal can still
  // walk them.
  gSheetDisposals.Run(sheet);
  Forget(sheet);
  DisposeSheetPrintRecord(&sheet->printBlock);
  for (Handle set : {sheet->componentIdSet, sheet->netNumberSet, sheet->wireNumberSet, sheet->busSegmentNumberSet,
                     sheet->busNumberSet})
    DisposeHandle(set);
  DisposeStringPool(sheet->namePool);
  DisposeSheetComponentList(WalkSheetComponents(sheet));
  // Package lists are freed only with a sheet outside a project; a project sheet's lists outlive
  // its record.
  if (sheet->projectSheetNumber == 0) DisposePackageLists(sheet->firstPackage, sheet->firstPackageName);
  DisposeNetList(WalkSheetNets(sheet), 0);
  DisposeBusList(sheet->firstBus);
  DisposeTextList(WalkSheetTexts(sheet));
  if (sheet->currentTextStyle) DisposeTextStyle(sheet->currentTextStyle);
  if (sheet->textStyles) DisposeTextStyleList(sheet->textStyles);
  if (gScrapSheet == sheet) gScrapSheet = nullptr;
  DisposePtr(reinterpret_cast<Ptr>(sheet));
}

// True means the record has been freed and the pointer must not be used again; false leaves the
// sheet open. An unmodified sheet closed with kCloseAsking raises no question and is neither saved
// nor discarded.
bool CloseSheet(SheetRecord* sheet, SheetCloseMode mode) {
  if (!sheet) return false;
  bool save = mode == kCloseSaving, discard = mode == kCloseDiscarding;
  if (mode == kCloseAsking && SheetIsModified(sheet)) {
    // Without a question to ask, nothing may be lost: the sheet stays open.
    if (!gSchematicDatabaseHooks.documents.askSaveChanges) return false;
    SaveChangesAnswer answer = gSchematicDatabaseHooks.documents.askSaveChanges(sheet);
    if (answer == kCancelClose) return false;
    save = answer == kSaveChanges;
    discard = answer == kDiscardChanges;
  }
  // A save that fails or is cancelled in its dialog stops the close, so the changes stay in
  // memory.
  if (save && !SaveDocument(sheet, kSheetDocument, false)) return false;
  // A page setup still waiting to be written goes into the existing file by itself. The close goes
  // on whatever the result.
  if (!discard && (sheet->printBlock.flags & kPrintBlockMustWrite) && SheetHasFile(sheet)) {
    ReportViewStateNotKept(SavePrintRecordInSheetFile(sheet), sheet->fileSpec);
  }
  DisposeSheetRecord(sheet);
  return true;
}

Handle GetSheetPrintRecord(SheetRecord* sheet, int16_t* outputScale) {
  if (outputScale) *outputScale = sheet ? sheet->printBlock.outputScale : 0;
  return sheet ? sheet->printBlock.printRecord : 0;
}

void SetSheetPrintRecord(SheetRecord* sheet, Handle printRecord, int16_t outputScale) {
  if (!sheet) return;
  SheetPrintBlock& block = sheet->printBlock;
  // The sheet takes over the handle and frees the one it replaces. Passing the handle it already
  // holds frees nothing and only renews the other fields.
  if (block.printRecord != printRecord) DisposeSheetPrintRecord(&block);
  block.printRecord = printRecord;
  block.outputScale = outputScale;
  block.version = 1;
  block.length = sizeof(SheetPrintBlock);
  block.marker = -1;
  block.flags |= kPrintBlockMustWrite;
}

void GetDialogFolder(int16_t slot, std::string* folder, int16_t* filterIndex) {
  // A slot out of range is drawn to the nearest one: -1 uses slot 0 and 12 uses slot 7.
  // SetDialogFolder does the same, so both reach the same entry.
  const RememberedFolder& f = gFolders[std::clamp<int16_t>(slot, 0, kFolderSlots - 1)];
  if (folder) *folder = f.folder;
  if (filterIndex) *filterIndex = f.filterIndex;
}

void SetDialogFolder(int16_t slot, const std::string& folder, int16_t filterIndex) {
  RememberedFolder& f = gFolders[std::clamp<int16_t>(slot, 0, kFolderSlots - 1)];
  f.folder = folder;
  f.filterIndex = filterIndex;
}
