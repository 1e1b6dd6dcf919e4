#include "board/outputs/penplot/PlotChannel.h"

#include "board/database/exports/TextExport.h"
#include "board/outputs/penplot/PlotterSettings.h"
#include "board/outputs/reports/ReportOutput.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/support/ShellUtilities.h"
#include "platform/core/Ticks.h"
#include "platform/ui/Folders.h"
#include "platform/ui/Presenter.h"
#include "suite/plot/PlotChannel.h"

std::string gPenPlotLineBuffer;
int16_t gPenPlotColumn = 0;
int16_t gPenPlotToolNumber = 0;
std::string gPenPlotDesignName;
DialogRef gPlotProgressDialog = nullptr;

namespace {

constexpr const char* kPlotFileKind = "Plotter File";
constexpr int16_t kOutputKindPlot = 9;         // the save dialog gives such files ".PLT"
constexpr int64_t kPlotFreeBytesFloor = 1023;  // at or below it the next command needs a new disc
constexpr uint32_t kPollTicks = 20;

// The files of the tool being plotted: one per disc, kept whole or not at all.
PlotChannel gPlotFiles;
uint32_t gLastPoll = 0;
bool gPollAtOnce = true;

// What the progress dialog's buttons leave for the poll.
struct PauseRecord {
  bool stop = false;
  bool paused = false;
};
PauseRecord gPause;

std::string PlotFileStem() { return gPenPlotDesignName + ".Plt.T" + std::to_string(gPenPlotToolNumber); }

// A failure of the plot's current file, told by its name and the cause.
void ReportPlotFileError(OSErr err) {
  if (gPlotFiles.parts.empty()) {
    ReportOSError(err);
    return;
  }
  ShowErrorAlert(FileErrorText(err, gPlotFiles.parts.back().targetPath, "written"));
}

// Bytes for the open file; a full disk moves what was not written, whole,
// to the next disc.
void WritePlotBytes(const std::string& bytes) {
  gPlotFreeBytes -= int64_t(bytes.size());
  OSErr err = AppendPlotBytes(&gPlotFiles, bytes);
  if (err == kErrDiskFull) {
    OpenPlotOutput("");
  } else if (err) {
    ReportPlotFileError(err);
    gPlotOutputFailed = true;
  }
}

int16_t PlotProgressDialogProc(DialogRef dialog, const DialogMessage* m) {
  auto* pause = static_cast<PauseRecord*>(GetDialogUserData(dialog));
  if (m->kind == kDialogInit) {
    EnableDialogItem(dialog, kPlotContinueItem, false);
    return 0;
  }
  if (m->kind != kDialogItemHit || !pause) return 0;
  switch (m->item) {
    case kPlotPauseItem:
      pause->paused = true;
      EnableDialogItem(dialog, kPlotPauseItem, false);
      EnableDialogItem(dialog, kPlotContinueItem, true);
      return 1;
    case kPlotContinueItem:
      pause->paused = false;
      EnableDialogItem(dialog, kPlotContinueItem, false);
      EnableDialogItem(dialog, kPlotPauseItem, true);
      return 1;
    case kPlotStopItem:
      pause->paused = false;
      pause->stop = true;
      return 1;
    default:
      return 0;
  }
}

}  // namespace

void WritePlotterCommand() {
  if (gPlotOutputFailed) return;
  PollPlotProgress();
  if (gPlotOutputFailed) return;
  std::string command = gPenPlotLineBuffer.substr(0, 255);
  gPenPlotColumn = int16_t(gPenPlotColumn + int32_t(command.size()));
  if (gPenPlotColumn >= 80) {
    command += "\n\r";  // the line ends after the command; no command is split
    gPenPlotColumn = 0;
  }
  if (!gPlotToFile) {
    // Nothing reaches a port: said once, and the plot stops.
    ShowErrorAlert("Serial Port Not supported in this version!!");
    gPlotOutputFailed = true;
    return;
  }
  if (!gPlotFiles.open) return;
  if (gPlotFreeBytes > kPlotFreeBytesFloor)
    WritePlotBytes(command);
  else
    OpenPlotOutput(command);
}

OSErr OpenPlotFile(const FSSpec* spec) {
  ClosePlotFile(false);
  if (OSErr err = OpenPlotChannel(&gPlotFiles, spec)) return err;
  gPlotFreeBytes = GetVolumeFreeBytes(spec);
  return noErr;
}

bool SavePlotFileAs(int16_t toolNumber) {
  std::string name = gPenPlotDesignName + ".Plt.T" + std::to_string(toolNumber);
  std::string folder;
  if (gCurrentDesign && !IsEmptyFileSpec(gCurrentDesign->fileSpec)) folder = gCurrentDesign->fileSpec.folder;
  FSSpec spec{};
  if (!OutputFileExtension("Save Plotter File As:", kPlotFileKind, &name, kOutputKindPlot, folder, &spec)) return false;
  SetAppCursor(kWatchCursor);
  if (OSErr err = OpenPlotFile(&spec)) {
    ReportFileError(err, spec, "created");
    return false;
  }
  return true;
}

void OpenPlotOutput(const std::string& bytes) {
  if (!gPlotFiles.open) return;
  // The full disc takes what was counted for it; what it cannot take goes
  // first on the next one, then the command.
  const OSErr err = FlushPlotChannel(&gPlotFiles);
  const std::string pending = gPlotFiles.heldBack + bytes;
  gPlotFiles.heldBack.clear();
  if (err && err != kErrDiskFull) {
    ReportPlotFileError(err);
    gPlotOutputFailed = true;
    return;
  }
  ++gPlotDiscNumber;
  const std::string proposed = PlotFileStem() + "." + std::to_string(gPlotDiscNumber);
  auto ask = [&](FSSpec* spec) {
    std::string name = proposed;
    return OutputFileExtension("Insert New Disc & Cont.", kPlotFileKind, &name, kOutputKindPlot, gPlotFiles.folder,
                               spec);
  };
  auto start = [](const FSSpec& spec) {
    // A file of this plot is not started again: it would lose what it holds.
    if (PlotChannelHolds(&gPlotFiles, &spec)) {
      ShowErrorAlert("That file already holds part of this plot. Choose another name.");
      return false;
    }
    if (OSErr err = ContinuePlotChannel(&gPlotFiles, &spec)) {
      ReportFileError(err, spec, "created");
      return false;
    }
    return true;
  };
  FSSpec spec{};
  if (!ChooseNewDiscFile(ask, start, &spec, &gPlotFreeBytes)) {
    // The plot stops, and the tool's files are closed and left unmade:
    // even the layer's closing command has nowhere to go.
    gPlotOutputFailed = true;
    ClosePlotFile(false);
    return;
  }
  WritePlotBytes(pending);
}

OSErr ClosePlotFile(bool keep) {
  if (!gPlotFiles.open) return noErr;
  // The last bytes may not fit either: they go on another disc as well.
  while (keep) {
    OSErr err = FlushPlotChannel(&gPlotFiles);
    if (err == kErrDiskFull) {
      OpenPlotOutput("");
      if (gPlotOutputFailed) keep = false;
      continue;
    }
    if (err) {
      ReportPlotFileError(err);
      keep = false;
    }
    break;
  }
  std::string failed;
  OSErr first = ClosePlotChannel(&gPlotFiles, keep, &failed);
  if (first && first != kErrCancelled) ShowErrorAlert(FileErrorText(first, failed, "written"));
  return first;
}

void OpenPlotProgress() {
  ClosePlotProgress();
  gPause = PauseRecord();
  gPlotProgressDialog = GetNewDialog(kPlotProgressDialogId, kBoardDialogFlags, PlotProgressDialogProc, &gPause);
  if (gPlotProgressDialog) ShowModelessDialog(gPlotProgressDialog);
}

void ClosePlotProgress() {
  if (gPlotProgressDialog) DisposeDialog(gPlotProgressDialog);
  gPlotProgressDialog = nullptr;
}

void ResetPlotProgressPoll() { gPollAtOnce = true; }

void PollPlotProgress() {
  uint32_t now = TickCount();
  if (!gPollAtOnce && now - gLastPoll < kPollTicks) return;
  gPollAtOnce = false;
  gLastPoll = now;
  if (CheckReportAbort()) return;  // Escape stops the plot
  if (!gPlotterSettings.jobRunning || !gPlotProgressDialog) return;
  IdleSpinCursor();
  // The clicks since the last poll reach the dialog; a pause holds the plot
  // here until Continue or Stop. Its close box ends it with item 2, as
  // Continue: the plot goes on.
  ModalDialog(gPlotProgressDialog);
  while (gPause.paused && !gPause.stop && gPlotProgressDialog && !DialogHasEnded(gPlotProgressDialog)) {
    GetPresenter()->Delay(2);
    ModalDialog(gPlotProgressDialog);
  }
  if (gPause.stop) gPlotOutputFailed = true;
  gPause = PauseRecord();
}

void ShowPenPlotStatus(const char* phase) {
  if (!gPlotProgressDialog) return;
  SetDialogItemText(gPlotProgressDialog, kPlotStatusItem,
                    gPenPlotDesignName + ":\r\nTool#" + std::to_string(gPenPlotToolNumber) + "  Data Layer #" +
                        std::to_string(gPlotterSettings.currentLayer) + " doing " + phase);
}

bool OpenPlotterPort(uint32_t, uint8_t, int16_t* refNum) {
  if (refNum) *refNum = 0;
  return false;
}
