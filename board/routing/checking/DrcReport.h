// The design-rule check's report "DRC_Report" beside the design file and its
// browsing: a sequence of 144-byte records without a header, written by the
// check and stepped through, shown, explained and removed by the user.
//
// The report is read defensively: a record is read only when all its 144
// bytes lie within the file, and its text's length byte is cut to the 127
// characters the field holds, whatever the file says.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "board/editing/state/EditingState.h"
#include "platform/core/SafeWrite.h"

constexpr int32_t kDrcRecordSize = 144;
constexpr int32_t kDrcTextMax = 127;
inline constexpr char kDrcReportName[] = "DRC_Report";

// Conflict classes (the pass that found the conflict).
enum : int16_t {
  kDrcPadToPad = 1,
  kDrcViaToViaPad = 2,
  kDrcTraceToTracePadVia = 3,
};

#pragma pack(push, 2)
// One record of the report, as it stands in the file (little-endian).
struct DrcRecord {
  int32_t number;           // from 0
  int16_t conflictClass;    // 1..3
  Rect area;                // top, left, bottom, right; a removed record's corners are exchanged
  int16_t tool;             // 1..30
  unsigned char text[128];  // length-prefixed, at most 127 characters, zero-filled
};
static_assert(sizeof(DrcRecord) == kDrcRecordSize);
static_assert(offsetof(DrcRecord, conflictClass) == 4);
static_assert(offsetof(DrcRecord, area) == 6);
static_assert(offsetof(DrcRecord, tool) == 14);
static_assert(offsetof(DrcRecord, text) == 16);

// The design's DRC state while a report is browsed. The problem's area is
// also kept in the view state (drcArea), which the design window blinks, and
// the open flag there mirrors drcReportFile.
struct DesignDrcState {
  int16_t drcReportFile;    // open for reading while browsing, 0 closed
  int16_t drcCheckClasses;  // the class browsing shows, 0 all (commands 3745..3748)
  int32_t currentRecord;    // the index of the record in drcProblem
  uint8_t netsBasedDrc;     // "Nets Based Mode"
  uint8_t reserved;
  DrcRecord drcProblem;  // the record shown
};
#pragma pack(pop)

// The block lies after the editing block in the record's editing area.
constexpr size_t kDrcStateOffset =
    AlignedBlockOffset(offsetof(DesignRecord, editingState), kEditStateOffset + sizeof(DesignEditState));
static_assert(kDrcStateOffset + sizeof(DesignDrcState) <= kNetStateOffset,
              "the DRC block reaches the connectivity engine's");
inline DesignDrcState* DrcState(DesignRecord* design) {
  return reinterpret_cast<DesignDrcState*>(design->editingState + kDrcStateOffset);
}

// The report's specification beside the design's file; false (nothing made)
// for a design that has no file yet.
bool MakeDrcReportSpec(const DesignRecord* design, FSSpec* spec);

// ---- Writing (the check) -------------------------------------------------------
struct DrcReportWriter {
  FSSpec spec{};
  SafeWrite write;
  bool open = false;
  int32_t count = 0;  // records written
  Point datum{0, 0};  // the origin the records' coordinates are read from
};
// Starts a new report for the current design (the old one stays whole until
// FinishDrcReport); errors are shown. False when it could not be started.
bool CreateDrcReport(DrcReportWriter* writer);
// Adds one record for a conflict of the class found by the tool.
bool WriteDrcConflict(DrcReportWriter* writer, int16_t conflictClass, Rect area, int16_t tool);
// Puts the new report in place of the old one; errors are shown.
void FinishDrcReport(DrcReportWriter* writer);
// Drops the new report and removes the old one (a run that checked nothing).
void DeleteDrcReport(DrcReportWriter* writer);
// The text of record number (from 1); the area's corners are given as the
// status bar reads them, from the datum with the vertical axis up.
void FormatDrcRecordText(int32_t number, int16_t conflictClass, Rect area, int16_t tool, Point datum,
                         unsigned char* text);
// The class's name: "Pad to Pad", "Via to Via/Pad", "Trace to Trace/Pad/Via".
const char* DrcClassName(int16_t conflictClass);

// ---- Browsing ------------------------------------------------------------------
// Reads record index of an open report; false when the file does not hold all
// its bytes. The text is made safe (length at most 127).
bool ReadDrcRecord(int16_t refNum, int32_t index, DrcRecord* record);
// Ends any browsing and opens the current design's report at record 0;
// "Unable to locate or open valid DRC report file." when that fails (false).
bool OpenDrcReport();
// The shown area becomes empty and the report is closed.
void EndDrcReport(DesignRecord* design);
// The record after the current one: 0 read, -1 stayed at the end (the user
// answered "No"), -2 browsing ended.
int16_t ShowNextDrcProblem(uint8_t ask);
// The record before: 0 read, 1 at the start, 2 reading failed (browsing ended).
int16_t ShowPrevDrcProblem(uint8_t tell);
// Marks the current record as removed in the file (the file is replaced
// through the safe writer); false when it could not be written.
bool RemoveDrcProblem();
// The current record's text (at most 127 characters).
void GetDrcProblemDetails(unsigned char* text);
// Inverts the area of every record that is not removed, in the current port.
void MarkAllDrcProblems(DesignRecord* design);
// Whether the design browses its report.
bool IsDrcReportOpen(DesignRecord* design);
