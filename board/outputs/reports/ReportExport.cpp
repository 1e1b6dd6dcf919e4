#include "board/outputs/reports/ReportExport.h"

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "board/database/exports/TextExport.h"
#include "board/outputs/hooks/OutputHooks.h"
#include "board/outputs/reports/DrillReports.h"
#include "board/outputs/reports/IpcNetlist.h"
#include "board/outputs/reports/PlacementReports.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/menus/CadExportCommand.h"
#include "board/shell/menus/ExtractCadTextCommand.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/settings/Preferences.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/FailureFrames.h"
#include "platform/core/Strings.h"
#include "platform/ui/Folders.h"

namespace {

PlacementFormat StoredPlacementFormat() {
  PlacementFormat format;
  if (gDesignDefaults) {
    format.location = gDesignDefaults->pickPlaceReference;
    format.rotationDigits = gDesignDefaults->pickPlaceRotation;
  }
  return format;
}

// The name a report's file is first proposed with, and the folder it is
// proposed in: the design file's name cut at its first '.' in the design's
// folder, or "Untitled" in the folder remembered for output files.
void ProposedName(const DesignRecord* design, std::string* name, std::string* folder) {
  if (!IsEmptyFileSpec(design->fileSpec)) {
    *name = FSSpecName(design->fileSpec);
    size_t dot = name->find('.');
    if (dot != std::string::npos) name->resize(dot);
    *folder = design->fileSpec.folder;
    return;
  }
  *name = "Untitled";
  FSSpec remembered{};
  RecallDialogLocation(kDesignFileLocation, &remembered, nullptr);
  *folder = remembered.folder;
}

// Asks for a report's file with the dialog's prompt and file kind text. The
// chosen name becomes the base name of further files, cut to 23 characters
// after asking. False when there is no file to write (gPlotOutputFailed is
// set when the dialog was cancelled).
bool AskReportFile(const DesignRecord* design, const std::string& suffix, ReportFileDialog* dialog, FSSpec* spec) {
  std::string name, folder;
  ProposedName(design, &name, &folder);
  name += suffix;
  SetAppCursor(kWatchCursor);
  if (!OutputFileExtension(dialog->prompt, dialog->kindText, &name, dialog->outputKind, folder, spec)) {
    gPlotOutputFailed = true;
    SetAppCursor(kArrowCursor);
    return false;
  }
  dialog->baseName = FSSpecName(*spec);
  if (dialog->baseName.size() > size_t(kReportBaseNameMax)) {
    dialog->baseName.resize(size_t(kReportBaseNameMax));
    std::string question = "The number of characters has been reduced to * " + dialog->baseName +
                           " * for this operation. Do you wish to continue?";
    if (!ConfirmAlert(question, "YES", "NO")) {
      SetAppCursor(kArrowCursor);
      return false;
    }
  }
  return true;
}

// Makes the report's first file, runs the body and ends the files: kept when
// the body ran to its end and found something to write, removed otherwise.
// A failure of the files is reported here.
OSErr RunReport(const FSSpec* spec, const ReportFileDialog& dialog, const std::function<bool()>& body) {
  gPlotFreeBytes = GetVolumeFreeBytes(spec);
  if (OSErr err = BeginReportFiles(spec, dialog)) {
    ReportFileError(err, *spec, "written");
    return err;
  }
  bool wrote = false;
  int32_t code = ArmFailureFrame([&] { wrote = body(); });
  OSErr err = EndReportFiles(code == 0 && wrote);
  if (code) {
    gPlotOutputFailed = true;
    ReportFileError(OSErr(code), *spec, "written");  // nothing for a refused new disc
    return OSErr(code);
  }
  if (err) {
    gPlotOutputFailed = true;
    ReportFileError(err, *spec, "written");
    return err;
  }
  return wrote ? noErr : kErrCancelled;
}

}  // namespace

ReportFileDialog DrillReportDialog(int16_t mode, int16_t kind, const char** suffix) {
  const bool relative = mode == kDrillModeRelative;
  ReportFileDialog d;
  switch (kind) {
    case kReportDrillList:
      *suffix = relative ? "_rDrl" : "_aDrl";
      d.kindText = relative ? "Relative Offset Drill List File" : "Absolute Drill List File";
      d.prompt = "Save Drill File As:";
      d.outputKind = kOutputKindDrill;
      break;
    case kReportExcellon:
      *suffix = relative ? "_RxDrl" : "_AxDrl";
      d.kindText = relative ? "Relative Offset Excellon File" : "Absolute Excellon File";
      d.prompt = "Save Drill File As:";
      d.outputKind = kOutputKindDrill;
      break;
    case kReportDeviceCentre:
      *suffix = "_Ctr";
      d.kindText = "Device Center File";
      d.prompt = "Save Device Center File As:";
      d.outputKind = kOutputKindCentre;
      break;
    default:
      *suffix = "_Plc";
      d.kindText = "GenCAD Pick & Place File";
      d.prompt = "Save GenCAD File As:";
      d.outputKind = kOutputKindPlacement;
      break;
  }
  return d;
}

void ExportDrillReports(int16_t mode, int16_t kind) {
  gPlotDiscNumber = 1;
  int32_t limit = -1;
  DesignRecord* design = gCurrentDesign;
  if (!design) return;
  // Without a drill template a drill list or an Excellon program has nothing
  // to hold: said before the file, its segments and its target are asked for.
  if ((kind == kReportDrillList || kind == kReportExcellon) && !HasDrillTemplate(design)) {
    ShowErrorAlert(kNoDrillTemplate);
    return;
  }
  const char* suffix = "";
  ReportFileDialog dialog = DrillReportDialog(mode, kind, &suffix);
  FSSpec spec{};
  if (!AskReportFile(design, suffix, &dialog, &spec)) return;
  if (kind == kReportDrillList || kind == kReportExcellon) gOutputHooks.askDrillFileSegmentation(0, &limit);
  WriteDrillReportFile(&spec, dialog, mode, kind, limit);
  SetAppCursor(kArrowCursor);
}

OSErr WriteDrillReportFile(const FSSpec* spec, const ReportFileDialog& dialog, int16_t mode, int16_t kind,
                           int32_t limit) {
  gPlotDiscNumber = 1;
  // Without a drill template there is nothing to write: the file the report
  // was to replace stays as it was.
  return RunReport(spec, dialog, [&] { return WriteDrillReport(mode, kind, limit); });
}

bool WriteDrillReport(int16_t mode, int16_t kind, int32_t limit) {
  DesignRecord* design = gCurrentDesign;
  if (!design) return false;
  ReportOutput out;
  out.limit = limit;
  const std::string lineEnd = gPlotToFile ? AskTargetLineEnd() : std::string(kPlatformLineEnd);
  if (gPlotOutputFailed || !gPlotToFile) return false;  // the printed list comes with printing

  DrillListCounters counters;
  std::vector<DrillSizeEntry> sizes;
  PlacementFormat format = StoredPlacementFormat();
  const bool placement = kind == kReportDeviceCentre || kind == kReportGenCad;
  const PlacementTexts texts(placement ? design : nullptr);
  bool found = false, first = true;
  for (Handle object : DesignObjectList(design)) {
    if (gPlotOutputFailed) break;
    IdleSpinCursor();
    switch (kind) {
      case kReportDrillList:
      case kReportExcellon:
        if (!IsDrillTemplateObject(object)) break;
        found = true;
        if (kind == kReportDrillList) {
          WriteDrillList(design, mode, object, &counters, &out, lineEnd);
        } else {
          CollectDrillSizes(object, &sizes);
          WriteExcellonFile(design, mode, sizes, object, lineEnd, &out);
        }
        break;
      case kReportDeviceCentre:
        if (first) WriteDeviceCentreHeader(lineEnd, &out);
        WritePartLocations(design, object, kPlacementDeviceCentre, format, texts, lineEnd, &out);
        found = true;
        break;
      case kReportGenCad:
        if (first) {
          gOutputHooks.askPickPlaceFormat();
          format = StoredPlacementFormat();
          WriteGenCadHeader(format, lineEnd, &out);
        }
        WritePartLocations(design, object, kPlacementGenCad, format, texts, lineEnd, &out);
        found = true;
        break;
      default:
        break;
    }
    first = false;
    CheckReportAbort();  // Escape ends the report after this object
  }
  if ((kind == kReportDrillList || kind == kReportExcellon) && !found) {
    if (!gPlotOutputFailed) ShowErrorAlert(kNoDrillTemplate);  // not when Escape stopped it
    return false;
  }
  return true;
}

void ExportDrillReportFile(int16_t mode, int16_t kind) {
  gPlotToFile = 1;
  ExportDrillReports(mode, kind);
  gPlotToFile = 0;
  SetAppCursor(kArrowCursor);
}

OSErr WriteIPC356NetlistFile(const FSSpec* spec, const ReportFileDialog& dialog) {
  gPlotDiscNumber = 1;
  DesignRecord* design = gCurrentDesign;
  if (!design) return kErrCancelled;
  gPlotToFile = 1;
  OSErr err = RunReport(spec, dialog, [&] { return WriteIPC356Netlist(design); });
  gPlotToFile = 0;
  return err;
}

void ExportIPC356Netlist() {
  DesignRecord* design = gCurrentDesign;
  if (!design) return;
  // A report that failed before does not stop this one.
  gPlotOutputFailed = false;
  ReportFileDialog dialog;
  dialog.prompt = "Save IPC NetList File As:";
  dialog.kindText = "IPC_356A STD Netlist";
  dialog.outputKind = kOutputKindIpc;
  FSSpec spec{};
  if (!AskReportFile(design, "_IPC.txt", &dialog, &spec)) return;
  WriteIPC356NetlistFile(&spec, dialog);
  SetAppCursor(kArrowCursor);
}

bool HasDrillTemplate(const DesignRecord* design) {
  for (Handle object : DesignObjectList(design))
    if (IsDrillTemplateObject(object)) return true;
  return false;
}

std::vector<Handle> DesignObjectList(const DesignRecord* design) {
  std::vector<Handle> out;
  std::unordered_set<Handle> seen;
  for (Handle h = design->objectListHead;
       h && IsValidHandle(h) && GetHandleSize(h) >= kObjectSize && seen.insert(h).second;
       h = HandleAs<DesignObject>(h)->next)
    out.push_back(h);
  return out;
}

bool OutputCommandHook(int16_t radio) {
  if (radio == 8) ExportDrillReportFile(kDrillModeAbsolute, kReportDeviceCentre);
  if (radio == 9) ExportDrillReportFile(kDrillModeAbsolute, kReportGenCad);
  if (radio == 10) {
    // The pen plotter's settings and job live in the board editor only.
    if (gOutputHooks.plotFromExport)
      gOutputHooks.plotFromExport(kDesignWindowKind);
    else
      ShowNoteAlert("Pen plots are made in the board editor.");
  }
  return true;
}

void InstallReportCommands() {
  gBoardShellHooks.exportDrillReports = ExportDrillReportFile;
  gBoardShellHooks.outputCommand = OutputCommandHook;
  gBoardShellHooks.exportIPC356Netlist = ExportIPC356Netlist;
}
