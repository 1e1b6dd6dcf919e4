/*
 * Runs the CAD export commands: a modal dialog picks a layout, and each press of its make button
 * writes a part list or net list of the current design. The dialog procedure keeps its choice in a
 * record owned by CadFileFormatDialog and passes it to ChooseCadExport, which asks for a file,
 * fills gTextExport.exportName and calls ExportCadFile. AskNextCadFile goes along as a callback,
 * so one save-dialog helper serves the first file and its continuations. gCadExportFormat carries
 * the chosen layout from one dialog to the next.
 */
#include "board/shell/menus/CadExportCommand.h"

#include <cstdlib>
#include <cstring>

#include "board/database/exports/CadExports.h"
#include "board/database/exports/TextExport.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/menus/FileMenu.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/support/ShellUtilities.h"
#include "platform/core/Strings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Folders.h"

int16_t gCadExportFormat = 0;

namespace {

// 11 - 4 = 7, so the highest format follows from the radio items.
constexpr int16_t kLastFormat = kCadFormatLastRadio - kCadFormatFirstRadio;

// The record of dialog 328.
struct CadFormatRecord {
  int16_t radio;   // the selected radio
  int16_t kind;    // what the files hold: 1 part list, 2 net list
  int16_t format;  // 0..7
  uint8_t ok;
};

int16_t CadFormatProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<CadFormatRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      // Brings any starting format into range: -2 gives radio 6 and format 2, while 9 gives radio
      // 13, past the last, and falls back to radio 4 and format 0.
      rec->radio = int16_t(std::abs(rec->format) + kCadFormatFirstRadio);
      if (rec->radio > kCadFormatLastRadio) rec->radio = kCadFormatFirstRadio;
      rec->format = int16_t(rec->radio - kCadFormatFirstRadio);
      SelectRadioItem(dialog, rec->radio);
      return 0;
    case kDialogItemHit: {
      int16_t item = message->item;
      if (item >= kCadFormatFirstRadio && item <= kCadFormatLastRadio) {
        rec->radio = item;
        rec->format = int16_t(item - kCadFormatFirstRadio);
        SelectRadioItem(dialog, item);
        return 1;
      }
      if (item == kCadFormatMake) {
        // The format comes from the record, which the init message has already filled, so a file
        // can be made before any radio is clicked.
        ChooseCadExport(rec->kind, rec->format);
        return 1;  // the dialog stays open: several files can be made in turn
      }
      return 0;
    }
    case kDialogEnd:
      rec->ok = message->item == kCadFormatDone;
      return 0;
    default:
      return 0;
  }
}

OSType KindFileType(int16_t kind) { return kind == kCadPartList ? FourCC("PRT ") : FourCC("NET "); }
const char* KindFilter(int16_t kind) { return kind == kCadPartList ? "PartList" : "NetList"; }

// The save dialog of a CAD file.
bool AskCadFile(const char* prompt, int16_t kind, const std::string& name, const std::string& folder, FSSpec* spec) {
  FileDialogRequest request;
  request.prompt = prompt;
  request.filters.push_back({KindFilter(kind), {KindFileType(kind)}});
  request.folder = folder;
  request.name = name;
  StandardFileReply reply;
  CustomPutFile(request, &reply);
  // On cancel *spec is left untouched.
  if (!reply.sfGood) return false;
  *spec = reply.sfFile;
  return true;
}

// The design file's name less its extension, or "Untitled".
std::string ProposedBaseName(const DesignRecord* design) {
  if (IsEmptyFileSpec(design->fileSpec)) return "Untitled";
  std::string name = FSSpecName(design->fileSpec);
  size_t dot = name.rfind('.');
  // Cuts at the last dot only, so "a.b.QBD" gives "a.b"; a name whose only dot comes first is kept
  // whole, since cutting it would leave nothing.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

}  // namespace

void DoCadExportCommand(DesignRecord* design, int16_t selector) {
  if (!design) return;
  if (gDesignDefaults) gDesignDefaults->printSetting = selector;
  const int16_t kept = design->printKind;
  design->printKind = selector;
  CadFileFormatDialog(selector, &gCadExportFormat);
  design->printKind = kept;
}

void CadFileFormatDialog(int16_t kind, int16_t* format) {
  CadFormatRecord rec{};
  rec.kind = kind;
  rec.format = *format;
  RunModalDialog(kCadFileFormatDialogId, kBoardDialogFlags, CadFormatProc, &rec);
  // The init message normalises the record, so a bad *format is replaced even if no radio was
  // clicked. The test keeps a value that init never saw from reaching the caller.
  if (rec.format >= 0 && rec.format <= kLastFormat) *format = rec.format;
}

void ChooseCadExport(int16_t kind, int16_t format) {
  // This format leaves before the design and kind are checked, so the hook is called with neither
  // tested.
  if (format == kCadFormatIPC356) {
    if (gBoardShellHooks.exportIPC356Netlist)
      gBoardShellHooks.exportIPC356Netlist();
    else
      ShowCommandNotAvailable("IPC-356A");
    return;
  }
  DesignRecord* design = gCurrentDesign;
  if (!design || (kind != kCadPartList && kind != kCadNetList)) return;
  if (format < kCadFormatQuorl || format > kCadFormatHP3070) return;
  std::string name = ProposedBaseName(design) + CadFormatTag(format) + CadKindExtension(kind);
  std::string folder = IsEmptyFileSpec(design->fileSpec) ? "" : design->fileSpec.folder;
  FSSpec spec{};
  if (!AskCadFile("Save CAD File As:", kind, name, folder, &spec)) return;

  // The export-name buffer names the continuation files.
  Str255 chosen;
  PStrCopy(chosen, spec.name);
  // Byte 0 of a Str255 is its length, so lowering it is enough to cut the name. Only this copy is
  // shortened; spec keeps the full name for the first file.
  if (chosen[0] > kExportNameMax) {
    chosen[0] = kExportNameMax;
    std::string question = "The number of characters has been reduced to * " + PStrToString(chosen) +
                           " * for this operation. Do you wish to continue?";
    if (!ConfirmAlert(question, "YES", "NO")) return;
  }
  // The extra byte is the length itself: a name cut to 29 characters copies 30 bytes. A refusal
  // above returns before the shared buffer changes.
  std::memcpy(gTextExport.exportName, chosen, size_t(chosen[0]) + 1);

  SetAppCursor(kWatchCursor);
  CadExportRecord record{design, kind, format};
  ExportCadFile(&record, &spec, AskNextCadFile);
  SetAppCursor(kArrowCursor);
}

bool AskNextCadFile(int16_t kind, const std::string& proposedName, const FSSpec* previous, FSSpec* spec) {
  std::string folder = previous ? previous->folder : "";
  return AskCadFile("Insert New Disc & Cont.", kind, proposedName, folder, spec);
}
