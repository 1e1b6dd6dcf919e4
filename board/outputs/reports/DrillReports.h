// Drill lists and Excellon drill programs of a drill template: an object
// named "DRILL TEMPLATE" whose drill symbols (elements of kind 55, PARAM4 the
// hole diameter in mils) mark every hole of the board.
//
// The report body (WriteDrillReport, ReportExport.h) hands each drill
// template, in object-list order, to one of these with the report's mode,
// line end and output state; the counters and the size table live for the
// whole report:
//
//   DrillListCounters counters;
//   WriteDrillList(design, mode, object, &counters, &out, lineEnd);
//   std::vector<DrillSizeEntry> sizes;
//   CollectDrillSizes(object, &sizes);
//   WriteExcellonFile(design, mode, sizes, object, lineEnd, &out);
//
// Coordinates: absolute X = horizontal and Y = -vertical; relative X and Y
// the same from the board datum (PlotReferencePoint). Mode 2 is relative;
// 1 absolute; 0 (the printed list) both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/database/records/DesignRecord.h"
#include "board/outputs/reports/ReportOutput.h"
#include "platform/core/Memory.h"

enum : int16_t { kDrillModeBoth = 0, kDrillModeAbsolute = 1, kDrillModeRelative = 2 };

// The running item number of the drill list (1, 2, ... across templates).
struct DrillListCounters {
  int32_t item = 0;
};

// One hole size of the Excellon tool table and how many holes have it; a
// tool's number is its entry's position from 1.
struct DrillSizeEntry {
  int16_t size;
  int32_t quantity;
};

// A drill symbol: a marker (kind 55) with a hole size above 0.
bool IsDrillSymbol(const DesignElement& element);

// The columns of a drill-list line of one hole, as the reports write lengths.
struct DrillLineTexts {
  std::string absoluteX, absoluteY, relativeX, relativeY, diameter;
};
DrillLineTexts DrillHoleTexts(const DesignRecord* design, int16_t diameter, Point hole);

// One line per drill symbol of the template (elements in order; symbols of
// size 0 or less and other elements are passed over): item, the coordinates
// of the mode, the diameter, each separated by a tab. Stops when
// gPlotOutputFailed is set.
void WriteDrillList(const DesignRecord* design, int16_t mode, Handle object, DrillListCounters* counters,
                    ReportOutput* out, const std::string& lineEnd);

// Line kind 0: one drill-list line; 1: one Excellon hit ("X01250Y-00500", or
// "X31.75Y-12.70" in millimetres), absolute and/or relative by the mode.
void WriteDrillHoleLine(const DesignRecord* design, int16_t lineKind, int16_t mode, int16_t diameter, Point hole,
                        DrillListCounters* counters, ReportOutput* out, const std::string& lineEnd);

// Adds the template's symbols to the size table: a size seen before counts
// one more, a new one is appended, so sizes keep the order they first appear.
void CollectDrillSizes(Handle object, std::vector<DrillSizeEntry>* sizes);
void CountDrillSize(int16_t size, std::vector<DrillSizeEntry>* sizes);

// One complete Excellon program of the template: the header (asking which
// Excellon format: "#2" drills with G05, "#1" with G81), the summary and
// tool table of every size collected so far, the holes tool by tool, "M30".
// Millimetre programs say METRIC in their header, so that readers take their
// sizes as millimetres.
void WriteExcellonFile(const DesignRecord* design, int16_t mode, const std::vector<DrillSizeEntry>& sizes,
                       Handle object, const std::string& lineEnd, ReportOutput* out);

// A copy of the object's elements (as many as its block holds).
std::vector<DesignElement> ReportObjectElements(Handle object);
// The same in place: *first and the count, valid until the block changes.
size_t ObjectElementCount(Handle object, const DesignElement** first);
