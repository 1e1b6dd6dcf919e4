#include "board/outputs/reports/ReportOutput.h"

#include <vector>

#include "board/database/exports/TextExport.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/FailureFrames.h"
#include "platform/core/SafeWrite.h"
#include "platform/ui/FileDialogs.h"
#include "suite/plot/PlotChannel.h"

uint8_t gPlotToFile = 0;
int64_t gPlotFreeBytes = 0;
int16_t gPlotDiscNumber = 1;

const char* OutputKindExtension(int16_t kind) {
  switch (kind) {
    case 1:
      return "PRT";
    case 2:
      return "NET";
    case 4:
    case 5:
      return "TBS";
    case 6:
      return "PCT";
    case 7:
      return "DXF";
    case 8:
      return "ECO";
    case 9:
      return "PLT";
    case kOutputKindDrill:
      return "DRL";
    case kOutputKindPlacement:
      return "PLC";
    case kOutputKindCentre:
      return "CTR";
    case 15:
      return "GAT";
    default:
      return "";
  }
}

bool OutputFileExtension(std::string_view prompt, std::string_view kindText, std::string* name, int16_t outputKind,
                         const std::string& folder, FSSpec* spec) {
  std::string extension = OutputKindExtension(outputKind);
  if (!extension.empty()) {
    size_t dot = name->find('.');
    if (dot != std::string::npos) name->resize(dot);
    *name += "." + extension;
  }
  FileDialogRequest request;
  request.prompt = std::string(prompt);
  FileDialogFilter filter{std::string(kindText), {}};
  if (OSType type = FileTypeOfName(*name)) filter.types.push_back(type);
  request.filters.push_back(filter);
  request.folder = folder;
  request.name = *name;
  StandardFileReply reply;
  CustomPutFile(request, &reply);
  if (!reply.sfGood) return false;
  *spec = reply.sfFile;
  return true;
}

namespace {

constexpr size_t kHeldBackMax = 64 * 1024;  // bytes collected before a write

// The files of the report being written, each a safe write that takes its
// name only at the end; bytes are collected and written in large blocks.
struct ReportFiles {
  std::vector<SafeWrite> files;
  size_t current = 0;
  std::string heldBack;  // bytes for the current file not written yet
  ReportFileDialog dialog;
  std::string folder;  // where the last file was chosen
};
ReportFiles gReport;

OSErr WriteHeldBack() {
  if (gReport.heldBack.empty() || gReport.files.empty()) return noErr;
  int32_t count = int32_t(gReport.heldBack.size());
  OSErr err = FSWrite(gReport.files[gReport.current].refNum, &count, gReport.heldBack.data());
  gReport.heldBack.clear();
  return err;
}

void Append(std::string_view bytes) {
  gReport.heldBack.append(bytes);
  if (gReport.heldBack.size() < kHeldBackMax) return;
  if (OSErr err = WriteHeldBack()) RaiseFailure(err);
}

bool EndsWithLineEnd(std::string_view text) {
  size_t n = text.size();
  return (n >= 2 && text.substr(n - 2) == "\r\n") || (n >= 3 && text.substr(n - 3, 2) == "\r\n");
}

void CountWritten(std::string_view piece, ReportOutput* out) {
  gPlotFreeBytes -= int64_t(piece.size());
  if (EndsWithLineEnd(piece))
    out->column = 0;
  else
    out->column += int32_t(piece.size());
}

// The proposed name of file n: the base name less its extension, "-n", and
// the extension ("Board_rDrl.DRL" gives "Board_rDrl-2.DRL"); the file before
// is never proposed again.
std::string ContinuationName(int16_t n) {
  const std::string& base = gReport.dialog.baseName;
  size_t dot = base.rfind('.');
  std::string stem = dot == std::string::npos ? base : base.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : base.substr(dot);
  return stem + "-" + std::to_string(n) + extension;
}

}  // namespace

OSErr BeginReportFiles(const FSSpec* spec, const ReportFileDialog& dialog) {
  EndReportFiles(false);
  SafeWrite first;
  if (OSErr err = BeginSafeWrite(spec, &first)) return err;
  gReport.files.push_back(first);
  gReport.current = 0;
  gReport.dialog = dialog;
  gReport.folder = spec->folder;
  return noErr;
}

OSErr EndReportFiles(bool keep) {
  OSErr first = keep ? WriteHeldBack() : noErr;
  gReport.heldBack.clear();
  // The parts of one report (one per disc) flush their folders once.
  SafeWriteJob job;
  for (SafeWrite& file : gReport.files) {
    if (keep && !first) {
      first = CommitSafeWrite(&file);
    } else {
      AbandonSafeWrite(&file);
    }
  }
  // The parts take their names when the job ends (and a flush may fail then).
  OSErr ended = job.End();
  if (!first) first = ended;
  gReport = ReportFiles();
  return first;
}

void WriteReportText(std::string_view text, std::string_view lineEnd, ReportOutput* out) {
  if (!gPlotToFile || gReport.files.empty()) return;
  std::string piece(text);
  if (out->column > 79) {
    piece += lineEnd;  // the break follows the piece; a piece is never split
    out->column = 0;
  }
  if (gPlotFreeBytes < kReportFreeBytesFloor || (out->limit >= 0 && out->written > out->limit)) {
    ContinueReportOnNewDisc(piece, out);
    return;
  }
  Append(piece);
  out->written += int32_t(piece.size());
  CountWritten(piece, out);
}

void ContinueReportOnNewDisc(std::string_view text, ReportOutput* out) {
  if (OSErr err = WriteHeldBack()) RaiseFailure(err);
  ++gPlotDiscNumber;
  std::string proposed = ContinuationName(gPlotDiscNumber);
  auto ask = [&](FSSpec* spec) {
    std::string name = proposed;
    return OutputFileExtension("Insert New Disc & Cont.", gReport.dialog.kindText, &name, gReport.dialog.outputKind,
                               gReport.folder, spec);
  };
  auto start = [](const FSSpec& spec) {
    gReport.folder = spec.folder;
    // A file this report is writing already goes on where it stands.
    std::string target = RealTargetPath(FSSpecPath(spec));
    size_t found = gReport.files.size();
    for (size_t i = 0; i < gReport.files.size(); ++i)
      if (gReport.files[i].targetPath == target) found = i;
    if (found == gReport.files.size()) {
      SafeWrite next;
      if (OSErr err = BeginSafeWrite(&spec, &next)) {
        ReportFileError(err, spec, "written");
        return false;
      }
      gReport.files.push_back(next);
    }
    gReport.current = found;
    return true;
  };
  FSSpec spec{};
  if (!ChooseNewDiscFile(ask, start, &spec, &gPlotFreeBytes)) RaiseFailure(kErrCancelled);
  Append(text);
  out->written = int32_t(text.size());
  CountWritten(text, out);
}

std::string AskTargetLineEnd() {
  // Both targets read CR LF as one line end. The platform line end with a
  // further LF would give a fabricator an empty line after every line of the
  // file, so "WinOS" gets CR LF as well.
  ConfirmAlert("Please Indicate the Target OS for the extracted report file.", "WinOS", "MacOS");
  return std::string(kPlatformLineEnd);
}
