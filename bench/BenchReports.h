// What the schematic's report benchmarks share: the net list and the parts
// list in the layout the board editor imports, and the measure of a report
// (the design database built, the report written through the safe writer).
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "bench/BenchFiles.h"
#include "schematic/database/design/DesignDatabase.h"
#include "schematic/database/reports/ReportGenerator.h"

namespace bench {

inline std::vector<int16_t> Codes(std::initializer_list<int> codes) {
  return std::vector<int16_t>(codes.begin(), codes.end());
}

inline ReportKindSections NetListFormat() {
  ReportKindSections s;
  s.sections[kSectionHeader] = Codes({'N', 'E', 'T', ' ', 'L', 'I', 'S', 'T', '\t', kFieldDrawing, '\r'});
  s.sections[kSectionFirstPin] = Codes({kFieldNetName, '\t', kFieldRefDes, '\t', kFieldPinNumber, '\r'});
  s.sections[kSectionPins] = Codes({'\t', kFieldRefDes, '\t', kFieldPinNumber, '\r'});
  s.sections[kSectionFooter] = Codes({'/', 'E', 'N', 'D', '.', '\r'});
  return s;
}

inline ReportKindSections PartsListFormat() {
  ReportKindSections s;
  s.sections[kSectionHeader] = Codes({'P', 'A', 'R', 'T', ' ', 'L', 'I', 'S', 'T', '\t', kFieldDrawing, '\r'});
  s.sections[kSectionSort] = Codes({kFieldRefDes});
  s.sections[kSectionPart] = Codes({kFieldPartName, '\t', kFieldRefDes, '\t', '\t', '\t', kFieldShape, '\r'});
  return s;
}

// The sheet's (none: the open project's) database built and the report
// written to the file once; false when either failed.
inline bool WriteReportOnce(SheetRecord* sheet, int16_t kind, const ReportKindSections& format, const FSSpec& spec,
                            const char* drawing) {
  DesignDatabase db;
  if (BuildDesignDatabase(sheet, false, nullptr, &db) != noErr) return false;
  ReportJob job;
  job.db = &db;
  job.kind = kind;
  job.sections = &format;
  job.drawingName = drawing;
  job.referenceNet = db.FindFirstNetByName("GND");
  const bool written = WriteReport(&spec, &job) == noErr;
  DisposeDesignDatabase(&db);
  return written;
}

// The same every iteration; the file's size as a counter.
inline void MeasureReport(benchmark::State& state, SheetRecord* sheet, int16_t kind, const ReportKindSections& format,
                          const std::string& path, const char* drawing) {
  FSSpec spec = SpecOf(path);
  for (auto _ : state)
    if (!WriteReportOnce(sheet, kind, format, spec, drawing)) state.SkipWithError("report failed");
  CountBytes(state, path);
}

}  // namespace bench
