/*
 * Stores design-rule violations as fixed-size records in a report beside the design, then lets the
 * user step through them. A writer goes through CreateDrcReport, one WriteDrcConflict per
 * violation, and FinishDrcReport to commit or DeleteDrcReport to discard. Browsing begins with
 * OpenDrcReport, which loads record 0; the next, previous and remove calls then work on the
 * current record until EndDrcReport. The open file, record index and loaded problem live in the
 * design's DRC state, while its view state holds a copy of the problem's area and the open flag.
 */
#include "board/routing/checking/DrcReport.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/window/DesignWindow.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/support/ShellUtilities.h"
#include "platform/core/Files.h"
#include "platform/draw/QuickDraw.h"

namespace {

constexpr char kCrLf[] = "\r\n";
constexpr OSType kTextType = 0x54585420;     // 'TXT '
constexpr OSType kTextCreator = 0x51545854;  // 'QTXT'

// Inverted on purpose: bottom and right lie below top and left, so EmptyRect holds and no problem
// is marked.
constexpr Rect kNoProblemArea{32000, 32000, -32000, -32000};

// The area is held in both the view state and the loaded problem; the two must change together.
void SetShownArea(DesignRecord* design, const Rect& area) {
  ViewState(design)->drcArea = area;
  DrcState(design)->drcProblem.area = area;
}

void ReportFailure() {
  if (gCurrentDesign) EndDrcReport(gCurrentDesign);
  ShowErrorAlert("Unable to locate or open valid DRC report file.");
}

// Reads record index into the design's problem; false when there is none.
bool ReadCurrent(DesignRecord* design, int32_t index) {
  DesignDrcState* drc = DrcState(design);
  DrcRecord record;
  // Reads into a local record first, so a failed read leaves the problem, index and area as they
  // were. ShowNextDrcProblem relies on this to stay on the last record.
  if (!drc->drcReportFile || !ReadDrcRecord(drc->drcReportFile, index, &record)) return false;
  drc->drcProblem = record;
  drc->currentRecord = index;
  ViewState(design)->drcArea = record.area;
  return true;
}

}  // namespace

bool MakeDrcReportSpec(const DesignRecord* design, FSSpec* spec) {
  if (!design || design->fileSpec.folder[0] == 0) return false;
  return FSMakeFSSpec(design->fileSpec.folder, kDrcReportName, spec) == 0;
}

// ---- Writing ---------------------------------------------------------------------

const char* DrcClassName(int16_t conflictClass) {
  switch (conflictClass) {
    case kDrcPadToPad:
      return "Pad to Pad";
    case kDrcViaToViaPad:
      return "Via to Via/Pad";
    default:
      return "Trace to Trace/Pad/Via";
  }
}

// Fills a length-prefixed string: byte 0 is the length and the text follows, cut at kDrcTextMax.
// The buffer needs 128 bytes, all cleared first so that no stale bytes reach the file. Coordinates
// are given relative to datum, horizontal before vertical.
void FormatDrcRecordText(int32_t number, int16_t conflictClass, Rect area, int16_t tool, Point datum,
                         unsigned char* text) {
  const Point from = ReadoutFromBoard(Point{area.top, area.left}, datum);
  const Point to = ReadoutFromBoard(Point{area.bottom, area.right}, datum);
  std::string s = std::string(kCrLf) + "#" + std::to_string(number) + " **TOOL" + std::to_string(tool) + " : " + kCrLf +
                  DrcClassName(conflictClass) + " conflict area bounded by" + kCrLf + std::to_string(from.h) + "H " +
                  std::to_string(from.v) + "V and " + std::to_string(to.h) + "H " + std::to_string(to.v) + "V " + kCrLf;
  size_t n = std::min<size_t>(s.size(), kDrcTextMax);
  std::memset(text, 0, 128);
  text[0] = uint8_t(n);
  std::memcpy(text + 1, s.data(), n);
}

bool CreateDrcReport(DrcReportWriter* writer) {
  writer->open = false;
  writer->count = 0;
  // The ruler origin is taken once, so all records of a report are measured from the same point.
  writer->datum = gCurrentDesign ? ViewState(gCurrentDesign)->rulerOrigin : Point{0, 0};
  if (!MakeDrcReportSpec(gCurrentDesign, &writer->spec)) {
    ShowErrorAlert("The DRC report is written beside the design file: save the design first.");
    return false;
  }
  writer->spec.fileType = kTextType;
  writer->spec.fileCreator = kTextCreator;
  // The report's name is made here, not chosen: whatever else stands under
  // it (a link planted beside the design) is refused, not written through.
  if (OSErr err = BeginSafeWrite(&writer->spec, &writer->write, SafeWriteName::kDerived)) {
    ReportFileError(err, writer->spec, "written");
    return false;
  }
  writer->open = true;
  return true;
}

// Appends one record. A failed write abandons the file and clears open, so later calls return
// false and FinishDrcReport does nothing.
bool WriteDrcConflict(DrcReportWriter* writer, int16_t conflictClass, Rect area, int16_t tool) {
  if (!writer->open) return false;
  ++writer->count;
  DrcRecord record{};
  FormatDrcRecordText(writer->count, conflictClass, area, tool, writer->datum, record.text);
  // The text counts from 1 but the stored number from 0: the first conflict reads "#1" and has
  // number 0, which is also its index for ReadDrcRecord.
  record.number = writer->count - 1;
  record.conflictClass = conflictClass;
  record.area = area;
  record.tool = tool;
  int32_t n = kDrcRecordSize;
  if (OSErr err = FSWrite(writer->write.refNum, &n, &record)) {
    AbandonSafeWrite(&writer->write);
    writer->open = false;
    ReportFileError(err, writer->spec, "written");
    return false;
  }
  return true;
}

void FinishDrcReport(DrcReportWriter* writer) {
  if (!writer->open) return;
  writer->open = false;
  if (OSErr err = CommitSafeWrite(&writer->write)) ReportFileError(err, writer->spec, "written");
}

// Drops an unfinished write and also removes a report already standing under that name.
void DeleteDrcReport(DrcReportWriter* writer) {
  if (writer->open) AbandonSafeWrite(&writer->write);
  writer->open = false;
  if (FSpExists(&writer->spec)) FSpDelete(&writer->spec);
}

// ---- Browsing --------------------------------------------------------------------

bool ReadDrcRecord(int16_t refNum, int32_t index, DrcRecord* record) {
  // Bounds the index so that neither the offset nor the end of the record overflows 32 bits.
  if (index < 0 || index > (INT32_MAX - kDrcRecordSize) / kDrcRecordSize) return false;
  int32_t length = 0;
  if (GetEOF(refNum, &length) != 0) return false;
  int32_t offset = index * kDrcRecordSize;
  // Only whole records count: in a file two and a half records long, indexes 0 and 1 pass and 2 is
  // refused.
  if (length < kDrcRecordSize || offset > length - kDrcRecordSize) return false;
  if (SetFPos(refNum, fsFromStart, offset) != 0) return false;
  int32_t n = kDrcRecordSize;
  if (FSRead(refNum, &n, record) != 0 || n != kDrcRecordSize) return false;
  // The text field holds at most 127 characters, whatever its length byte says.
  if (record->text[0] > kDrcTextMax) record->text[0] = kDrcTextMax;
  return true;
}

bool IsDrcReportOpen(DesignRecord* design) { return design && DrcState(design)->drcReportFile != 0; }

// May be called with no report open: the file is closed only if its reference is nonzero, and that
// is then zeroed so a second call cannot close it again.
void EndDrcReport(DesignRecord* design) {
  if (!design) return;
  DesignDrcState* drc = DrcState(design);
  SetShownArea(design, kNoProblemArea);
  if (drc->drcReportFile) FSClose(drc->drcReportFile);
  drc->drcReportFile = 0;
  drc->currentRecord = 0;
  ViewState(design)->drcReportOpen = 0;
}

bool OpenDrcReport() {
  DesignRecord* design = gCurrentDesign;
  if (!design) return false;
  // Closes any report still being browsed before its file reference is overwritten.
  EndDrcReport(design);
  FSSpec spec;
  int16_t refNum = 0;
  if (!MakeDrcReportSpec(design, &spec) || FSpOpenDF(&spec, fsRdPerm, &refNum) != 0) {
    ReportFailure();
    return false;
  }
  DesignDrcState* drc = DrcState(design);
  drc->drcReportFile = refNum;
  ViewState(design)->drcReportOpen = 1;
  // Needs drcReportFile set above. A report without a single whole record fails here and is closed
  // again.
  if (!ReadCurrent(design, 0)) {
    ReportFailure();
    return false;
  }
  return true;
}

// Returns 0 when it has moved on, -1 when the user stays on the last record, and -2 when no report
// is open any more. With ask zero, the end closes the report without a question.
int16_t ShowNextDrcProblem(uint8_t ask) {
  DesignRecord* design = gCurrentDesign;
  if (!IsDrcReportOpen(design)) return -2;
  DesignDrcState* drc = DrcState(design);
  if (drc->currentRecord < INT32_MAX && ReadCurrent(design, drc->currentRecord + 1)) return 0;
  if (ask &&
      ConfirmAlert("You have reached the end of the DRC report. Do you wish to exit DRC mode?", "Yes", "No") == 0)
    return -1;
  EndDrcReport(design);
  return -2;
}

// Returns 0 when it has moved back, 1 when already at the first record, and 2 when no report is
// open any more.
int16_t ShowPrevDrcProblem(uint8_t tell) {
  DesignRecord* design = gCurrentDesign;
  if (!IsDrcReportOpen(design)) return 2;
  DesignDrcState* drc = DrcState(design);
  if (drc->currentRecord <= 0) {
    if (tell) ShowErrorAlert("You are at the start of the DRC report.");
    return 1;
  }
  if (ReadCurrent(design, drc->currentRecord - 1)) return 0;
  EndDrcReport(design);
  ShowErrorAlert("You have reached the end of the DRC report.");
  return 2;
}

// Marks the current record as removed by swapping its area's corners; the record keeps its place,
// so no index shifts. An area with top 10, left 20, bottom 30, right 40 becomes 30, 40, 10, 20,
// which is empty and is skipped by MarkAllDrcProblems. A second call swaps it back.
bool RemoveDrcProblem() {
  DesignRecord* design = gCurrentDesign;
  if (!IsDrcReportOpen(design)) return false;
  DesignDrcState* drc = DrcState(design);
  DrcRecord record = drc->drcProblem;
  std::swap(record.area.top, record.area.bottom);
  std::swap(record.area.left, record.area.right);
  // The record is changed in a new copy of the report, which then takes the
  // old one's place; the browsing goes on in the new file.
  FSSpec spec;
  if (!MakeDrcReportSpec(design, &spec)) return false;
  int32_t index = drc->currentRecord;
  FSClose(drc->drcReportFile);
  drc->drcReportFile = 0;
  SafeWrite write;
  OSErr err = BeginSafeWrite(&spec, &write, SafeWriteName::kDerived);
  if (!err) {
    err = CopyIntoSafeWrite(&spec, &write);
    int32_t n = kDrcRecordSize;
    if (!err) err = SetFPos(write.refNum, fsFromStart, index * kDrcRecordSize);
    if (!err) err = FSWrite(write.refNum, &n, &record);
    if (err)
      AbandonSafeWrite(&write);
    else
      err = CommitSafeWrite(&write);
  }
  int16_t refNum = 0;
  // Reopened whether or not the write succeeded, so browsing can go on after an error.
  if (FSpOpenDF(&spec, fsRdPerm, &refNum) != 0) {
    ViewState(design)->drcReportOpen = 0;
    ReportFailure();
    return false;
  }
  drc->drcReportFile = refNum;
  if (err) {
    ReportFileError(err, spec, "written");
    return false;
  }
  // Updated only after a successful commit, so the loaded problem agrees with the file.
  drc->drcProblem = record;
  ViewState(design)->drcArea = record.area;
  return true;
}

// Gives an empty string when there is no design; otherwise text must have room for the length byte
// and kDrcTextMax characters.
void GetDrcProblemDetails(unsigned char* text) {
  text[0] = 0;
  if (!gCurrentDesign) return;
  const unsigned char* source = DrcState(gCurrentDesign)->drcProblem.text;
  uint8_t n = std::min<uint8_t>(source[0], kDrcTextMax);
  text[0] = n;
  std::memcpy(text + 1, source + 1, n);
}

void MarkAllDrcProblems(DesignRecord* design) {
  if (!design) return;
  // The open and next calls act on gCurrentDesign, so it must be this design; it stays so
  // afterwards.
  gCurrentDesign = design;
  if (!OpenDrcReport()) {
    gDrcMarkAll = 0;
    return;
  }
  while (IsDrcReportOpen(design)) {
    Rect area = ViewState(design)->drcArea;
    if (!EmptyRect(&area)) {
      Rect mark = DrcMarkRect(design, area);
      InvertRect(&mark);
    }
    // Ends the loop: past the last record it closes the report without asking.
    ShowNextDrcProblem(0);
  }
}
