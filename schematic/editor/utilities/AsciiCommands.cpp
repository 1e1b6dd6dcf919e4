#include "schematic/editor/utilities/AsciiCommands.h"

#include <algorithm>
#include <memory>

#include "kit/FailureFrames.h"
#include "platform/core/Ticks.h"
#include "platform/ui/Dialogs.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/wiring/NetTidy.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/dialogs/ProgressDialogs.h"
#include "schematic/editor/libraries/SymbolLibraryMenus.h"

AsciiExportOptions gAsciiExportOptions;

namespace {

constexpr int32_t kAsciiExportDialog = 1037;

// Dialog 1037's items.
enum : int16_t { kVersionListItem = 3, kReduceElementsItem = 4 };

// The rows of the version list and the versions they stand for: a row
// covers its version up to the next row's.
constexpr int32_t kVersionRows[] = {kAsciiVersion33, kAsciiVersion34, kAsciiVersion36, 32767};
const char* const kVersionNames[] = {"Version 3.3", "Versions 3.4/3.5", "Version 3.6"};

int16_t AsciiExportOptionsProc(DialogRef d, const DialogMessage* m) {
  auto* options = static_cast<AsciiExportOptions*>(GetDialogUserData(d));
  if (m->kind == kDialogInit) {
    for (int32_t row = 0; row < 3; ++row) {
      SetDialogListRowText(d, kVersionListItem, row, kVersionNames[row]);
      if (kVersionRows[row] <= options->version && options->version < kVersionRows[row + 1])
        SelectDialogListRow(d, kVersionListItem, row, true);
    }
    SetCheckBoxItem(d, kReduceElementsItem, options->reduceElements ? 1 : 0);
    return 0;
  }
  if (m->kind == kDialogItemHit && m->item == 1) {
    int32_t row = NextSelectedDialogListRow(d, kVersionListItem, 0);
    if (row >= 0 && row < 3) options->version = kVersionRows[row];
    options->reduceElements = GetDialogItemValue(d, kReduceElementsItem) != 0;
  }
  return 0;
}

// The names of every library symbol, collected once per import when a decal
// first names one.
std::unique_ptr<SymbolNameList> gImportSymbolNames;
// The record of the import's progress window while one is open.
ProgressRecord* gImportProgress = nullptr;
constexpr int32_t kImportProgressSteps = 100;
// The window gets its pass, and memory is checked (an allocation), once a
// tick of the clock, or after this many records within one tick: not after
// every record, which cost the import as much again as a third of its work.
constexpr int32_t kRecordsPerPass = 256;
uint32_t gLastPassTick = 0;
int32_t gRecordsSincePass = 0;

// A library symbol for a decal that names it: placed on the sheet to take
// its texts into the sheet's pool and styles, then taken off again, so the
// import gets a component relative to the origin with its texts.
SheetComponent* LoadSymbolByName(SheetRecord* sheet, const std::string& name, SheetText** texts) {
  *texts = nullptr;
  if (!gImportSymbolNames) {
    gImportSymbolNames = std::make_unique<SymbolNameList>();
    CollectLibrarySymbolNames(&gSymbolLibraryFolders, gImportSymbolNames.get());
  }
  const SymbolNameRecord* found = FindSymbolName(*gImportSymbolNames, name);
  if (!found || found->library >= gImportSymbolNames->libraries.size()) return nullptr;
  SymbolLibrary library;
  library.spec = gImportSymbolNames->libraries[found->library].file;
  if (ReadSymbolLibraryFile(&library.spec, &library.header, &library.entries) != noErr) return nullptr;
  library.open = true;
  LibrarySymbolRecord symbol{};
  if (ReadLibrarySymbol(library, int16_t(found->ordinal), &symbol) != noErr) return nullptr;
  SheetComponent* c = PlaceSymbolOnSheet(sheet, &symbol, Point{0, 0}, PlacementOptions{});
  DisposeLibrarySymbol(&symbol);
  if (!c) return nullptr;
  RemoveComponentFromSheet(sheet, c);
  // Its texts leave the sheet's list for the caller.
  SheetText* tail = nullptr;
  SheetText* previous = nullptr;
  for (SheetText* t = sheet->firstText; t;) {
    SheetText* next = t->next;
    if (t->stored.ownerId == c->stored.componentId && t->stored.textKind != kTextLoose) {
      (previous ? previous->next : sheet->firstText) = next;
      if (sheet->lastText == t) sheet->lastText = previous;
      t->next = nullptr;
      (tail ? tail->next : *texts) = t;
      tail = t;
    } else {
      previous = t;
    }
    t = next;
  }
  return c;
}

}  // namespace

void InstallAsciiCommands() {
  gSchematicDatabaseHooks.asciiLibrarySymbol = LoadSymbolByName;
  gSchematicDatabaseHooks.documents.asciiExportOptions = RunAsciiExportOptions;
  gSchematicDatabaseHooks.documents.exportAscii = ExportAsciiDatabase;
  gSchematicDatabaseHooks.documents.importAscii = ImportAsciiDatabase;
  gSchematicDatabaseHooks.asciiImportPoll = PollAsciiImport;
}

OSErr PollAsciiImport(int32_t done, int32_t total) {
  if (!gImportProgress) return noErr;
  const int32_t at = total > 0 ? int32_t(int64_t(std::clamp(done, 0, total)) * kImportProgressSteps / total) : 0;
  if (at > gImportProgress->done) AdvanceProgress(at - gImportProgress->done);
  const uint32_t now = TickCount();
  if (now == gLastPassTick && ++gRecordsSincePass < kRecordsPerPass) return noErr;
  gLastPassTick = now;
  gRecordsSincePass = 0;
  return ArmFailureFrame([] { PollProgressCancel(true, false); });
}

bool RunAsciiExportOptions() {
  AsciiExportOptions options = gAsciiExportOptions;
  if (RunModalDialog(kAsciiExportDialog, 0, AsciiExportOptionsProc, &options) != 1) return false;
  gAsciiExportOptions = options;
  return true;
}

bool ExportAsciiDatabase(SheetRecord* sheet, const FSSpec* file) {
  // The nets in their normal form first: fixed junctions and hold marks
  // dropped, as a reader of the file will find them.
  if (sheet == gCurrentSheet) CompressSheet(sheet);
  return ExportSchematicAscii(sheet, file, gAsciiExportOptions);
}

bool ImportAsciiWithProgress(const FSSpec* file, AsciiImportResult* result) {
  ProgressRecord progress{FSSpecName(*file), kImportProgressSteps};
  DialogRef window = GetNewDialog(kAsciiImportProgressDialog, 2, ProgressDialogEvent, &progress);
  if (window) {
    ShowModelessDialog(window);
    gImportProgress = &progress;
  }
  const bool ok = ImportSchematicAsciiFile(file, result);
  gImportProgress = nullptr;
  if (window) DisposeProgressDialog(window);
  gImportSymbolNames.reset();
  return ok;
}

SheetRecord* ImportAsciiDatabase(const FSSpec* file) {
  std::string question = kAsciiOpenQuestion;
  question.replace(question.find("%s"), 2, FSSpecName(*file));
  if (!AskConfirmation(question, "Proceed")) return nullptr;
  AsciiImportResult result;
  const bool ok = ImportAsciiWithProgress(file, &result);
  if (ok) {
    // The imported sheet is untitled: closing it asks before what was read
    // goes, whether its symbols came from the file or from a library.
    MarkSheetModified(result.sheet);
    return result.sheet;
  }
  if (result.errorCode == kErrCancelled) return nullptr;  // the person stopped it: no sheet, nothing to tell
  if (result.errorCode == kAsciiImportNoMemory)
    ReportSchematicError(kErrNoMemory);
  else if (result.errorLine > 0)
    ShowAsciiImportError(result, *file);
  else if (result.errorCode != 0)
    ReportSchematicFileError(OSErr(result.errorCode), *file, "imported");
  return nullptr;
}

void ShowAsciiImportError(const AsciiImportResult& result, const FSSpec& file) {
  ShowAsciiFileError(0, file, "imported", result.errorCode, result.errorLine, result.errorLineText);
}
