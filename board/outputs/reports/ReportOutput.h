// The text writer of the manufacturing reports: the output-file save dialog,
// the files a report goes into, the piece-by-piece writer with its segment
// limit and new-disc continuation, and the target-OS question that chooses
// the line end.
//
// One report runs at a time. Its owner asks for the file, opens the report's
// files, runs the writer inside a failure frame and ends the files:
//
//   FSSpec spec;
//   if (!OutputFileExtension(dialog.prompt, dialog.kindText, &name, kind, folder, &spec)) ...
//   if (OSErr err = BeginReportFiles(&spec, dialog)) { ReportOSError(err); return; }
//   int32_t code = ArmFailureFrame([&] { ...WriteReportText(piece, lineEnd, &out)... });
//   OSErr err = EndReportFiles(code == 0);   // every file kept, or none
//
// Every file is written through the safe writer: a report takes its names
// only when it is complete. A write that fails (a full disk), or a new disc
// the user refuses, ends the report with nothing written: the files it was
// to replace stay as they were and no partial file is left. Each file is
// closed exactly once, however the report ends.
//
// Texts are Windows-1252 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "board/database/records/DesignRecord.h"
#include "platform/core/Files.h"
#include "platform/core/Types.h"

// Report text goes to the report's files only while this is set; the caller
// of a report raises it around the call.
extern uint8_t gPlotToFile;
// Free bytes of the volume of the file being written, counted down by every
// piece; below 1024 the report goes on in a file on another disc.
extern int64_t gPlotFreeBytes;
// Number of the file being written, 1 for the first.
extern int16_t gPlotDiscNumber;

// The platform's line end; printed output and the "MacOS" reports use it.
inline constexpr char kPlatformLineEnd[] = "\r\n";
constexpr int64_t kReportFreeBytesFloor = 1024;  // below this the disc counts as full
constexpr int kReportBaseNameMax = 23;

// The board of a report: the origin of every relative position (the
// design's second datum point, "DATUM2XY:").
inline Point PlotReferencePoint(const DesignRecord* design) { return design ? design->datums[1] : Point{0, 0}; }

// ---- The output-file dialog ----------------------------------------------------------

// Output kinds and the extension the dialog gives their files.
enum : int16_t {
  kOutputKindDrill = 10,      // "DRL"
  kOutputKindPlacement = 11,  // "PLC"
  kOutputKindCentre = 12,     // "CTR"
  kOutputKindIpc = 14,        // no extension of its own
};
// "PRT", "NET", "TBS", "PCT", "DXF", "ECO", "PLT", "DRL", "PLC", "CTR", "GAT"
// for kinds 1, 2, 4 and 5, 6, 7, 8, 9, 10, 11, 12, 15; "" for any other kind.
const char* OutputKindExtension(int16_t kind);

// The save dialog of an output file: *name is cut at its first '.' and gets
// '.' and the kind's extension (a kind without one keeps the name as it is,
// so that it does not end in a bare '.'); the dialog shows it in the folder
// ("": the last folder used) with the prompt and one filter named by the file
// kind text. True with *spec when the user chose a file.
bool OutputFileExtension(std::string_view prompt, std::string_view kindText, std::string* name, int16_t outputKind,
                         const std::string& folder, FSSpec* spec);

// ---- The report's files ------------------------------------------------------------

// What the report's save dialog asked with; the files a full disc or the
// segment limit calls for are asked for with the same.
struct ReportFileDialog {
  std::string prompt;
  std::string kindText;
  int16_t outputKind = 0;
  // The chosen file's name, at most 23 characters: continuation files are
  // proposed as this name less its extension, "-" and the file's number.
  std::string baseName;
};

// What the writer counts while a report is written: the bytes of the current
// file, the column it has reached and the segment limit.
struct ReportOutput {
  int32_t written = 0;  // bytes in the current file
  int32_t column = 0;   // characters since the last line end
  int32_t limit = -1;   // segment limit in bytes; -1 none
};

// Starts the report's first file (a safe write of spec). 0, or the error
// that made nothing.
OSErr BeginReportFiles(const FSSpec* spec, const ReportFileDialog& dialog);
// Writes what is held back and ends every file of the report: with keep, each
// takes its name (the first error is returned and the others still go); else
// every file is removed and the targets stay as they were. Nothing to end: 0.
OSErr EndReportFiles(bool keep);

// Writes one piece of report text (nothing while gPlotToFile is clear). A
// column past 79 first gets the line end appended to the piece. A full disc
// (gPlotFreeBytes below 1024) or a segment past its limit goes on in the next
// file (ContinueReportOnNewDisc). A failed write raises its error code;
// refusing the next file raises kErrCancelled.
void WriteReportText(std::string_view text, std::string_view lineEnd, ReportOutput* out);
// Asks for the report's next file with the prompt "Insert New Disc & Cont.",
// refusing a volume with less than 5120 free bytes, and writes the text
// there. The file before stays open (and unnamed) until the report ends.
void ContinueReportOnNewDisc(std::string_view text, ReportOutput* out);

// ---- Questions --------------------------------------------------------------------

// "Please Indicate the Target OS for the extracted report file." with
// "WinOS" and "MacOS": either way every line ends in CR LF, once.
std::string AskTargetLineEnd();

// Escape pressed stops the report: gPlotOutputFailed is set. True when the
// report is to stop.
bool CheckReportAbort();
