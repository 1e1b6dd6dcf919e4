// The WAS-IS report and the Utilities command that runs the renumbering.
#include <cstring>
#include <string>

#include "board/database/exports/TextExport.h"
#include "board/editing/state/EditingState.h"
#include "board/routing/resequence/Resequence.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/menus/FileMenu.h"
#include "board/shell/settings/Preferences.h"
#include "board/shell/support/SessionLog.h"
#include "board/shell/support/ShellUtilities.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/Strings.h"
#include "platform/core/Ticks.h"
#include "platform/ui/FileDialogs.h"

namespace {

constexpr uint16_t kResequenceCommandId = 3712;
constexpr const char* kCrLf = "\r\n";
constexpr size_t kChosenNameMax = 31;

// A name taken from the design for a file beside it: path separators and
// control characters become "_", and "." or ".." alone is refused.
std::string CleanFileName(std::string name) {
  for (char& c : name)
    if (c == '/' || c == '\\' || uint8_t(c) < 0x20 || c == 0x7F) c = '_';
  if (name == "." || name == "..") name.clear();
  return name;
}

// The report being written: the open safe write of its current file, the
// free space of its volume as read when the file was opened, lowered by every
// line, and the continuation count.
struct ReportWriter {
  FSSpec spec{};
  SafeWrite write;
  bool open = false;
  int64_t room = 0;
  int32_t continuation = 0;
  std::string reportName;
};

// The report's own file (keepContents) has a name made from the design's: a
// link or a file not the user's own under it is refused before it is read.
// A file the user named for the rest of the report is written as chosen.
OSErr OpenReport(ReportWriter* w, bool keepContents) {
  if (OSErr err = BeginSafeWrite(&w->spec, &w->write, keepContents ? SafeWriteName::kDerived : SafeWriteName::kChosen))
    return err;
  if (keepContents && w->write.targetExisted) {
    if (OSErr err = CopyIntoSafeWrite(&w->spec, &w->write)) {
      AbandonSafeWrite(&w->write);
      return err;
    }
  }
  w->open = true;
  w->room = GetVolumeFreeBytes(&w->spec);
  return 0;
}

OSErr CloseReport(ReportWriter* w) {
  if (!w->open) return 0;
  w->open = false;
  return CommitSafeWrite(&w->write);
}

// Asks for the file the report goes on in once its volume is full. False when
// the user cancels.
bool AskNewReportVolume(ReportWriter* w, FSSpec* chosen) {
  FileDialogRequest request;
  request.prompt = "Select New Volume & Cont.";
  request.filters.push_back({"Text Files", {kLogFileType}});
  request.folder = w->spec.folder;
  request.name = ContinuationReportName(w->reportName, ++w->continuation);
  StandardFileReply reply;
  CustomPutFile(request, &reply);
  if (!reply.sfGood) return false;
  *chosen = reply.sfFile;
  // The report's files keep names of at most 31 characters: the end of a
  // longer one is kept.
  std::string name = FSSpecName(*chosen);
  if (name.size() > kChosenNameMax) {
    name = name.substr(name.size() - kChosenNameMax);
    if (FSMakeFSSpec(chosen->folder, name, chosen)) return false;
  }
  return true;
}

// Writes one line where there is room for it; when the volume is short, the
// report goes on in a new file the user names. kErrCancelled when the user
// gave up; other errors are shown and returned.
OSErr WriteWithSpaceCheck(ReportWriter* w, const std::string& line) {
  const int32_t length = int32_t(line.size());
  if (w->open && w->room > length) {
    int32_t count = length;
    OSErr err = FSWrite(w->write.refNum, &count, line.data());
    if (err == 0) {
      w->room -= length;
      return 0;
    }
    if (err != kErrDiskFull) {
      ReportFileError(err, w->spec, "written");
      return err;
    }
  }
  // No room: what was written so far stays in its file.
  if (OSErr err = CloseReport(w)) {
    ReportFileError(err, w->spec, "written");
    return err;
  }
  FSSpec chosen{};
  if (!AskNewReportVolume(w, &chosen)) return kErrCancelled;
  if (GetVolumeFreeBytes(&chosen) <= length) {
    ShowErrorAlert("There is not enough free storage on the selected drive.Select a drive with more storage.");
    return 0;  // the line is given up
  }
  w->spec = chosen;
  if (OpenReport(w, false)) return 0;  // the new file cannot be made: the line is given up
  int32_t count = length;
  if (OSErr err = FSWrite(w->write.refNum, &count, line.data())) {
    ReportFileError(err, w->spec, "written");
    return err;
  }
  w->room -= length;
  return 0;
}

}  // namespace

std::string ContinuationReportName(const std::string& reportName, int32_t number) {
  return CleanFileName(reportName) + "-" + std::to_string(number);
}

bool MakeWasIsReportSpec(const DesignRecord* design, FSSpec* spec) {
  if (!design) return false;
  std::string folder = design->fileSpec.folder;
  std::string name = FSSpecName(design->fileSpec);
  if (folder.empty() || name.empty()) {
    FSSpec remembered{};
    RecallDialogLocation(kDesignFileLocation, &remembered, nullptr);
    folder = remembered.folder[0] ? remembered.folder : GetStandardFileFolder();
    name = design->name[0] ? PStrToString(design->name) : "Untitled";
  }
  name = CleanFileName(name);
  if (folder.empty() || name.empty()) return false;
  return FSMakeFSSpec(folder, name + ".WIS", spec) == 0;
}

bool WriteWasIsReport(int16_t mode, const WasIsList* list) {
  if (mode != 1) return false;
  ReportWriter w;
  if (!MakeWasIsReportSpec(gCurrentDesign, &w.spec)) return false;
  w.reportName = FSSpecName(w.spec);
  if (OSErr err = OpenReport(&w, true)) {
    ReportFileError(err, w.spec, "written");
    return false;
  }
  Str255 stamp;
  FormatTimeStamp(stamp);
  bool wrote = false;
  OSErr err = WriteWithSpaceCheck(
      &w, std::string("<\tCreated ") + PStrToString(stamp) + " WAS-IS  Reference Designators" + kCrLf);
  for (int32_t i = 0; err == 0 && list && list->entries && i < list->count; ++i) {
    const WasIsPair& pair = HandleAs<WasIsPair>(list->entries)[i];
    if (pair.was[0] == 0 && pair.is[0] == 0) continue;
    err = WriteWithSpaceCheck(&w, PStrToString(pair.was) + "\t" + PStrToString(pair.is) + kCrLf);
    wrote = wrote || err == 0;
  }
  if (err == 0) err = WriteWithSpaceCheck(&w, std::string("<\tEND WAS-IS data.") + kCrLf);
  if (OSErr closed = CloseReport(&w)) {
    ReportFileError(closed, w.spec, "written");
    return false;
  }
  return wrote;
}

void ResequenceCommand() {
  DesignRecord* design = gCurrentDesign;
  if (!design) return;
  WasIsList list;
  if (ResequenceReferences(&list)) {
    if (!WriteWasIsReport(1, &list)) {
      ShowErrorAlert(
          "The changes could NOT be saved to the Was-Is file. Either more disk space is needed or "
          "there were no changes.");
    } else if (ConfirmAlert("Do you wish to save the resequenced file now?", "Yes", "No")) {
      if (!SaveDesignCommand(design, 1, true))
        ShowErrorAlert("The changes in the design were NOT saved to the file.");
      else
        ViewState(design)->firstChangeTick = TickCount();
    }
  }
  FreeWasIsList(&list);
  gStatusRefresh = 1;
}

namespace {

uint8_t ResequenceHandler(MenuCommandContext* c) {
  if (c->id == kResequenceCommandId) {
    if (c->kind == kDesignWindowKind) ResequenceCommand();
    return 1;
  }
  return 0;
}

}  // namespace

void InstallResequenceCommand() { MenuGroupHandlers(3700).PutInFront("resequence", ResequenceHandler); }
