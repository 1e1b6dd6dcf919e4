#include "photoplot/job/PhotoplotJob.h"

#include <string>
#include <vector>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/FabTools.h"
#include "board/database/records/PlaceholderFootprints.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/FailureFrames.h"
#include "photoplot/gerber/GerberHeader.h"
#include "photoplot/gerber/GerberOptions.h"
#include "photoplot/gerber/GerberStream.h"
#include "photoplot/hooks/PhotoplotHooks.h"
#include "photoplot/shapes/GerberLayer.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/Strings.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Folders.h"

Rect gPlotDesignBounds{0, 0, 0, 0};

namespace {

// The file of the tool being plotted.
PlotOutputFile gGerberFile;
// The folder of the job's previous file: the following tools go there.
std::string gJobFolder;

void SetOutputKinds(DesignRecord* design) {
  if (design) design->printKind = 0;
  if (gDesignDefaults) gDesignDefaults->printSetting = 0;
}

bool SelectOutputTools(int16_t windowKind) {
  return gPhotoplotHooks.selectOutputTools ? gPhotoplotHooks.selectOutputTools(windowKind, 1) : true;
}

void InstallMenuBar(int16_t tool) {
  if (gPhotoplotHooks.photoplotMenuBar) gPhotoplotHooks.photoplotMenuBar(tool);
}

// The design's name in file names: its file's name (its record's name for a
// design never saved), at most 20 characters.
void TakeDesignName(const DesignRecord* design) {
  std::string name = IsEmptyFileSpec(design->fileSpec) ? PStrToString(design->name) : FSSpecName(design->fileSpec);
  if (name.size() > 20) name.resize(20);
  StringToPStr(name, gPlotDesignName);
}

struct PlotOriginRecord {
  Point origin;
  bool ok;
};

// The closing note of a photoplot: the files written and their folder.
std::string PhotoplotSummary(const std::vector<std::string>& files) {
  std::string text = "Photoplot finished. Written to " + gJobFolder + ":";
  for (const std::string& name : files) text += "\n" + name;
  FSSpec log{};
  if (FSMakeFSSpec(gJobFolder, ApertureLogName(), &log) == noErr && FSpExists(&log))
    text += "\n" + ApertureLogName() + " (aperture list)";
  return text;
}

}  // namespace

void RegisterPhotoplotFileTypes() { RegisterFileType(kGerberFileType, ".gbr", "Gerber File"); }

int16_t PlotOriginDialogProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<PlotOriginRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      rec->ok = false;
      SetDialogItemNumber(dialog, kPlotOriginHorizontal, rec->origin.h);
      SetDialogItemNumber(dialog, kPlotOriginVertical, rec->origin.v);
      return 0;
    case kDialogItemHit:
      if (message->item == kPlotOriginHorizontal || message->item == kPlotOriginVertical) {
        if (GetDialogItemNumberInRange(dialog, message->item, -kPlotOriginLimit, kPlotOriginLimit, true)) {
          int16_t value = int16_t(GetDialogItemNumber(dialog, message->item));
          (message->item == kPlotOriginHorizontal ? rec->origin.h : rec->origin.v) = value;
        }
        return 1;
      }
      return 0;
    case kDialogEnd:
      rec->ok = message->item == kPlotOriginOk;
      return 0;
    default:
      return 0;
  }
}

bool RunPlotOriginDialog() {
  PlotOriginRecord rec{gPlotOrigin, false};
  RunModalDialog(kPlotOriginDialogId, kBoardDialogFlags, PlotOriginDialogProc, &rec);
  if (rec.ok) gPlotOrigin = rec.origin;
  return rec.ok;
}

void DoGeneratePhotoplotCommand(int16_t windowKind) {
  // Films of a board that still holds stand-ins for parts whose footprints
  // were not found are films of the wrong board: said before anything is asked.
  if (gCurrentDesign) {
    const std::vector<Handle> placeholders = PlaceholderFootprints(gCurrentDesign);
    if (!placeholders.empty()) ShowNoteAlert(PlaceholderFootprintsNote(gCurrentDesign, placeholders));
  }
  SetAppCursor(kWatchCursor);
  if (!ConfirmAlert("Is the current aperture wheel appropriate?", "YES", "NO")) {
    SetAppCursor(kArrowCursor);
    // A person who answers NO is told how to make a fitting one.
    ShowInfoMessage(kBuildApertureWheelNote);
    return;
  }
  if (!RunPlotOriginDialog()) {
    SetAppCursor(kArrowCursor);
    return;
  }
  SetOutputKinds(gCurrentDesign);
  if (SelectOutputTools(windowKind)) {
    InstallMenuBar(-1);
    GeneratePhotoplot();
    InstallMenuBar(0);
  }
  SetOutputKinds(gCurrentDesign);
  SetAppCursor(kArrowCursor);
}

namespace {

// The film name of a tool, without its extension: "GrbT" + the tool + "_" +
// the design's name, cut at its first ".".
std::string FilmName(int16_t tool) {
  std::string name = "GrbT" + std::to_string(tool) + "_" + PStrToString(gPlotDesignName);
  size_t dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  return CleanPlotFileName(name);
}

// Only the first film passes through the save dialog; the films of the
// job's later tools are made beside it under their own names, which another
// design whose name begins with the same 20 characters shares. One question
// for all of them: false when some already exist and the person keeps them.
bool MayReplaceLaterFilms(int16_t firstTool, const FSSpec& first) {
  const DesignRecord* d = gCurrentDesign;
  if (!d) return true;
  std::vector<std::string> existing;
  for (int16_t tool = int16_t(firstTool + 1); tool <= kToolsOffered; ++tool) {
    if (!ToolIsSelected(d->fabTools[tool - 1])) continue;
    FSSpec film{};
    if (FSMakeFSSpec(first.folder, FilmName(tool) + ".gbr", &film) == noErr && FSpExists(&film))
      existing.push_back(FSSpecName(film));
  }
  if (existing.empty()) return true;
  const std::string others = existing.size() == 1   ? std::string()
                             : existing.size() == 2 ? " and 1 other film"
                                                    : " and " + std::to_string(existing.size() - 1) + " other films";
  const bool one = existing.size() == 1;
  return ConfirmAlert("\"" + existing[0] + "\"" + others + (one ? " already exists" : " already exist") +
                          " in the folder of \"" + FSSpecName(first) + "\". Replace " + (one ? "it" : "them") +
                          " with this plot's " + (one ? "film?" : "films?"),
                      "Replace", "Cancel") != 0;
}

}  // namespace

bool AskGerberFileName(int16_t tool, bool prompt) {
  const std::string name = FilmName(tool);
  FSSpec spec{};
  if (prompt) {
    const DesignRecord* d = gCurrentDesign;
    std::string folder = d && !IsEmptyFileSpec(d->fileSpec) ? d->fileSpec.folder : "";
    if (!AskGerberSaveFile("Save Gerber File As:", name + ".gbr", folder, &spec)) return false;
    if (!MayReplaceLaterFilms(tool, spec)) return false;
  } else {
    OSErr err = FSMakeFSSpec(gJobFolder, name + ".gbr", &spec);
    if (err) {
      ReportOSError(err);
      return false;
    }
  }
  gJobFolder = spec.folder;
  SetAppCursor(kWatchCursor);
  // Only the first tool's file is named in the dialog; the others' names are
  // made beside it and are never written through a link found there.
  OSErr err = BeginPlotOutput(&gGerberFile, &spec, prompt ? SafeWriteName::kChosen : SafeWriteName::kDerived);
  if (err) {
    ReportFileError(err, spec, "written");
    return false;
  }
  gPlotSpec = spec;
  gPlotFile = &gGerberFile;
  gPlotFreeBytes = FreeBytesOfVolume(spec.folder);
  gPlotColumn = 0;
  // A selection queued at the end of the file before must not open this one.
  gDcodePending = false;
  return true;
}

void CloseGerberFile() {
  bool keep = !gPlotOutputFailed;
  OSErr err = FinishPlotOutput(&gGerberFile, keep);
  if (err && keep) {
    // A film of the job that failed to be flushed is named at the job's end;
    // this one was not made because of it.
    if (!SafeWriteJobFailed()) ReportFileError(err, gPlotSpec, "written");
    gPlotOutputFailed = true;
  }
  gPlotFile = nullptr;
}

void GeneratePhotoplot() {
  DesignRecord* design = gCurrentDesign;
  if (!design) return;
  gPlotDiscNumber = 1;
  gGerberWritingOn = true;
  gPlotOutputFailed = false;
  gGerberToFile = true;
  const uint8_t header = gDesignDefaults ? gDesignDefaults->photoRS274XHeader : 0;
  gRS274XOutput = header != 0;
  gDcodePending = false;
  SetAppCursor(kWatchCursor);
  ComputeObjectsBounds(&gPlotDesignBounds);
  bool singlePen = ConfirmAlert("Do you wish all text to be plotted only with a single pen pass?", "YES", "NO") != 0;
  TakeDesignName(design);
  // The films and the aperture list are flushed together when they are all
  // made, and only then take their names; the folder is flushed once.
  SafeWriteJob job;
  GerberJobItems items;
  HoldApertureLog();

  bool plotted = false;
  bool ended = false;                // the job stopped without its closing message
  std::vector<std::string> written;  // the Gerber files made, for the closing note
  bool firstEnabled = true;
  bool marksClear = false;  // no item is marked since the marks were cleared last
  OSErr raised = ArmFailureFrame([&] {
    for (int16_t tool = 1; tool <= kToolsOffered && !gPlotOutputFailed; ++tool) {
      gPlotToolNumber = tool;
      gLogPending = true;
      const FabToolSet& set = design->fabTools[tool - 1];
      bool enabled = ToolIsSelected(set);
      if (enabled && (design->plotOptionBits & kPauseBetweenToolsMask) && !firstEnabled)
        ShowErrorAlert("Plotter has paused between Composite Tools!");
      if (enabled) {
        // Cleared after the tool before, the marks need no second clearing.
        if (!marksClear) ClearPlotMarks();
        marksClear = false;
        if (!AskGerberFileName(tool, firstEnabled)) {
          gPlotOutputFailed = true;
          ended = true;
          return;
        }
        firstEnabled = false;
        gPlotDiscNumber = 1;
        const int16_t firstPass = header ? 1 : 3;
        for (int16_t pass = firstPass; pass <= 3 && !gPlotOutputFailed; ++pass) {
          bool firstLayer = true;
          for (int16_t layer = kDataLayerCount; layer >= 1 && !gPlotOutputFailed; --layer) {
            if (!ToolHasLayer(set, layer)) continue;
            if (pass == 1 && (design->plotOptionBits & kPauseBetweenLayersMask) && !firstLayer)
              ShowErrorAlert("Plot has paused between Layers of the composite!");
            firstLayer = false;
            PlotLayerGerber(pass, layer, singlePen);
            plotted = true;
          }
        }
        PutGerberText("M02*\r\n");
        CloseGerberFile();
        if (!gPlotOutputFailed) written.push_back(FSSpecName(gPlotSpec));
        ClearPlotMarks();
        marksClear = true;
      }
      if (gDesignDefaults) gDesignDefaults->photoRS274XHeader = header;
    }
  });
  if (raised) {
    // A cancelled new-disc question or a file that could not be made there.
    gPlotOutputFailed = true;
    if (!gGerberFile.parts.empty()) CloseGerberFile();
    ClearPlotMarks();
    if (gDesignDefaults) gDesignDefaults->photoRS274XHeader = header;
    ended = true;
  }
  FinishApertureLog();
  std::string failedPath;
  if (OSErr err = job.End(&failedPath)) {
    // A file whose flush failed at the end is named even after another
    // failure was shown: it, and the files finished after it, were made and
    // are now gone, which no earlier message said.
    ShowErrorAlert(FileErrorText(err, failedPath, "written"));
    gPlotOutputFailed = true;
  }
  gGerberWritingOn = false;
  HideStatusNote();
  if (!ended && !plotted) ShowErrorAlert("No Composite tools were selected.");
  if (!ended && plotted && !gPlotOutputFailed) ShowInfoMessage(PhotoplotSummary(written));
  SetAppCursor(kArrowCursor);
}
