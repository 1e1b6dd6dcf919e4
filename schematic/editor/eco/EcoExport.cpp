// File > Export > ECO... (see EcoExport.h).
#include "schematic/editor/eco/EcoExport.h"

#include <cstring>

#include "kit/FailureFrames.h"
#include "platform/core/MemoryCushion.h"
#include "platform/core/Strings.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FileDialogs.h"
#include "schematic/database/eco/EcoCollect.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/editor/dialogs/ProgressDialogs.h"
#include "schematic/editor/eco/EcoLog.h"
#include "schematic/editor/project/ProjectWindow.h"
#include "schematic/editor/windows/SheetWindows.h"
#include "suite/dialogs/CommonDialogs.h"

namespace {

// The bar's full length is this many steps for each sheet plus one more such group: a project of
// four sheets gives 3 * 4 + 3 = 15.
constexpr int32_t kProgressStepsPerSheet = 3;
// The full bar stays up this long (ticks) before the dialog closes, so that a
// quick export is seen to finish.
constexpr int32_t kFullBarPauseTicks = 30;

std::string WithoutSuffix(std::string name, const char* suffix) {
  // The suffixes are upper case: the name's ending is compared without case.
  const size_t n = std::strlen(suffix);
  // The strict comparison keeps a name that is nothing but the suffix: "amp.scm" becomes "amp",
  // while ".SCM" stays whole rather than turning empty.
  if (name.size() > n && EndsWithNoCase(name, suffix)) name.resize(name.size() - n);
  return name;
}

// The front sheet or project window (the log and the text window do not count).
WindowRef FrontDesignWindow() {
  for (WindowRef w = FindWindowOfKind(nullptr, 8, 0); w; w = FindWindowOfKind(w, 8, 0)) {
    const int16_t kind = GetWindowKind(w);
    if (kind == kSheetWindowKind || kind == kProjectWindowKind) return w;
  }
  return nullptr;
}

}  // namespace

void RegisterEcoFileType() { RegisterFileType(kEcoFileType, ".ECO", "ECO Files"); }

// True with a null *sheet means the project, and ExportSchematicEco relies on that to tell the two
// cases apart. On false, *sheet and *file are cleared but *name is left untouched.
bool EcoSourceName(SheetRecord** sheet, std::string* name, FSSpec* file) {
  *sheet = nullptr;
  *file = FSSpec{};
  WindowRef front = FrontDesignWindow();
  if (!front) return false;
  SheetRecord* shown = GetWindowKind(front) == kSheetWindowKind ? SheetOfWindow(front) : nullptr;
  // A sheet with a project number stands for its whole project. If no project is open it gives
  // false and is not exported as a single sheet.
  if (GetWindowKind(front) == kProjectWindowKind || (shown && shown->projectSheetNumber != 0)) {
    if (!gProject.open) return false;
    *name = WithoutSuffix(FSSpecName(gProject.file), ".SPR");
    *file = gProject.file;
    return true;
  }
  if (!shown) return false;
  *sheet = shown;
  *name = SheetHasFile(shown) ? WithoutSuffix(FSSpecName(shown->fileSpec), ".SCM") : SheetTitle(shown);
  if (SheetHasFile(shown)) *file = shown->fileSpec;
  return true;
}

void ReportEcoError(OSErr err) {
  // kErrCancelled also stands for a failure the user has already been told about, so it must stay
  // silent here.
  if (err == kErrNoMemory)
    ShowErrorAlert(kEcoMemoryMessage);
  else if (err && err != kErrCancelled)
    ReportSchematicError(err);
}

void ExportSchematicEco() {
  RestoreMemoryCushion();
  SheetRecord* sheet = nullptr;
  std::string name;
  FSSpec source{};
  if (!EcoSourceName(&sheet, &name, &source)) return;
  RegisterEcoFileType();
  FileDialogRequest request;
  request.prompt = "Save ECO file as:";
  request.filters = {FileDialogFilter{"ECO Files", {kEcoFileType}}};
  request.name = name + ".ECO";
  request.folder = source.folder;
  StandardFileReply reply;
  CustomPutFile(request, &reply);
  if (!reply.sfGood) return;
  const FSSpec target = reply.sfFile;

  // The log has to be open before collecting starts, because the sink's lines go straight into it.
  OSErr err = OpenEcoLog(name, &target);
  if (err) {
    ReportEcoError(err);
    return;
  }
  WriteEcoLogLine("ECO Export:  ", FSSpecName(target), false);
  WriteEcoLogLine("", "", false);
  WriteEcoLogLine("", "", false);

  const bool project = sheet == nullptr;
  const int32_t sheets = project ? ProjectSheetCount() : 1;
  ProgressRecord progress{"Creating ECO File.", kProgressStepsPerSheet * sheets + kProgressStepsPerSheet};
  // The dialog is handed the address of the local progress record, so it must be disposed of
  // before this function returns. Without a dialog the export still runs.
  DialogRef dialog = GetNewDialog(kProgressDialogId, 2, ProgressDialogEvent, &progress);
  if (dialog) ShowModelessDialog(dialog);
  SetProgressStatus("Collecting design information...");

  EcoContext state{};
  bool ruleErrors = false;
  // A failure raised inside the frame comes back as err, so the dialog and the context are still
  // released below.
  err = ArmFailureFrame([&] {
    InitEcoContext(&state, kEcoWithPools);
    EcoCollectSink sink;
    sink.logLine = [](std::string_view line, bool refresh) { WriteEcoLogLine("", line, refresh); };
    sink.setStatus = [](std::string_view status) { SetProgressStatus(std::string(status)); };
    sink.progress = [](bool mayCancel, bool advance) {
      if (advance) AdvanceProgress(1);
      PollProgressCancel(mayCancel, false);
    };
    // Rule errors come back through their own flag, apart from the error code, since they call for
    // a different ending: no file, and the log left open.
    if (OSErr collected = CollectDesignStateForEco(sheet, true, &state, &ruleErrors, sink)) RaiseFailure(collected);
    FillProgress();
    Delay(kFullBarPauseTicks);
  });
  if (dialog) DisposeProgressDialog(dialog);

  if (!err && !ruleErrors) {
    CloseEcoLog();
    Str255 sourceName;
    // A Str255 has room for 255 characters after its length byte, so a longer name is cut.
    StringToPStr(name.substr(0, 255), sourceName);
    err = ArmFailureFrame([&] { SetEcoSourceHeader(&state, sourceName, state.sourceTime, kEcoSourceSchematic); });
    // A file of that name stays as it was unless the whole new one is written.
    const bool existed = FSpExists(&target);
    if (!err) {
      err = FSpCreate(&target, kEcoFileCreator, kEcoFileType, 0);
      if (err == kErrFileExists) err = noErr;
    }
    if (!err) err = WriteEcoFile(&target, &state);
    // Only a file that was not there before is removed after a failure; an earlier export under
    // that name is kept.
    if (err && !existed) FSpDelete(&target);
    // Running out of memory is left for ReportEcoError, which has its own message for it.
    if (err && err != kErrNoMemory) {
      ReportFileError(err, target, "written");
      err = kErrCancelled;  // told
    }
  } else if (!err) {
    ShowEcoLog();
    WriteEcoLogLine("", "", true);
    WriteEcoLogLine("", kEcoRuleFailureLine, true);
  } else {
    CloseEcoLog();
  }
  DisposeEcoContext(&state);
  if (project && gProject.open) UpdateProjectDatabase(true);
  ReportEcoError(err);
}
