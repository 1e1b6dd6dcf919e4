#include "schematic/editor/utilities/AsciiCommands.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kit/FailureFrames.h"
#include "platform/core/Ticks.h"
#include "platform/ui/Dialogs.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/wiring/NetTidy.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/dialogs/ProgressDialogs.h"
#include "schematic/editor/eco/EcoLog.h"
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

// The symbol a name record stands for, read from its library.
bool ReadNamedSymbol(const SymbolNameList& names, const SymbolNameRecord& record, LibrarySymbolRecord* symbol) {
  if (record.library >= names.libraries.size()) return false;
  SymbolLibrary library;
  library.spec = names.libraries[record.library].file;
  if (ReadSymbolLibraryFile(&library.spec, &library.header, &library.entries) != noErr) return false;
  library.open = true;
  return ReadLibrarySymbol(library, int16_t(record.ordinal), symbol) == noErr;
}

// Whether two symbols draw alike: the same class, flags and elements (their
// kinds, places, pens and data, the pins' points among them).
bool SameSymbolDrawing(const LibrarySymbolRecord& a, const LibrarySymbolRecord& b) {
  if (a.classId != b.classId || std::memcmp(a.componentFlags, b.componentFlags, sizeof a.componentFlags) != 0)
    return false;
  const SheetElement* x = a.firstElement;
  const SheetElement* y = b.firstElement;
  for (; x && y; x = x->next, y = y->next)
    if (std::memcmp(&x->head, &y->head, sizeof x->head) != 0 ||
        std::memcmp(SheetElementData(x), SheetElementData(y), size_t(2 * std::max<int16_t>(x->head.dataWords, 0))) != 0)
      return false;
  return !x && !y;
}

// A library symbol for a decal that names it: placed on the sheet to take
// its texts into the sheet's pool and styles, then taken off again, so the
// import gets a component relative to the origin with its texts. The
// libraries are searched as their folders are known (the first known folder
// first, each folder's libraries as the Libs menu lists them): the first
// symbol of the name is taken, whichever library is open. When another of
// the name draws otherwise, the note says which one was taken.
SheetComponent* LoadSymbolByName(SheetRecord* sheet, const std::string& name, SheetText** texts, std::string* note) {
  *texts = nullptr;
  if (!gImportSymbolNames) {
    gImportSymbolNames = std::make_unique<SymbolNameList>();
    CollectLibrarySymbolNames(&gSymbolLibraryFolders, gImportSymbolNames.get());
  }
  const SymbolNameList& names = *gImportSymbolNames;
  const SymbolNameRecord* found = FindSymbolName(names, name);
  LibrarySymbolRecord symbol{};
  if (!found || !ReadNamedSymbol(names, *found, &symbol)) return nullptr;
  std::vector<std::string> others;
  for (const SymbolNameRecord* other = found + 1;
       other < names.names.data() + names.names.size() && other->name == found->name; ++other) {
    LibrarySymbolRecord alike{};
    if (ReadNamedSymbol(names, *other, &alike) && !SameSymbolDrawing(symbol, alike))
      others.push_back(FSSpecPath(names.libraries[other->library].file));
    DisposeLibrarySymbol(&alike);
  }
  if (!others.empty()) {
    *note = "symbol " + found->name + " taken from " + FSSpecPath(names.libraries[found->library].file) +
            "; another of the name that differs is in ";
    for (size_t i = 0; i < others.size(); ++i) *note += (i ? ", " : "") + others[i];
  }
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
  // dropped, as a reader of the file will find them (but for a junction a
  // cut keeps for its paste back, which the file holds as the junction it is).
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
    ShowAsciiImportNotes(result.notes, result.noteKinds, *file);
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

void ShowAsciiImportNotes(const std::vector<std::string>& notes, const std::vector<std::string>& kinds,
                          const FSSpec& file) {
  if (notes.empty()) return;
  std::string name = FSSpecName(file);
  if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  if (OpenEcoLog(name, &file) != noErr) return;
  // Notes without kinds (or not one each) are each their own.
  const bool kinded = kinds.size() == notes.size();
  std::unordered_map<std::string_view, size_t> count, shown;
  if (kinded)
    for (const std::string& kind : kinds)
      if (!kind.empty()) ++count[kind];
  std::string lines = std::string(kAsciiImportLogHead) + FSSpecPath(file) + kEcoLogLineEnd;
  for (size_t i = 0; i < notes.size(); ++i) {
    if (kinded && !kinds[i].empty()) {
      const size_t many = count[kinds[i]];
      if (many > kAsciiNotesOfAKindInFull) {
        size_t& told = shown[kinds[i]];
        if (told == 0)
          lines += kinds[i] + ": " + std::to_string(many) + " notes, the first " +
                   std::to_string(kAsciiNotesShownOfAKind) + " of them follow" + kEcoLogLineEnd;
        if (told++ >= kAsciiNotesShownOfAKind) continue;
      }
    }
    lines += notes[i];
    lines += kEcoLogLineEnd;
  }
  WriteEcoLogLines(lines, false);
  // What it tells is the file's and comes again with the next import: closing
  // the log (or quitting) does not ask to keep it; Save As still can.
  gEcoLog.unsaved = false;
  ShowEcoLog();
}

void ShowAsciiImportError(const AsciiImportResult& result, const FSSpec& file) {
  ShowAsciiFileError(0, file, "imported", result.errorCode, result.errorLine, result.errorLineText);
}
