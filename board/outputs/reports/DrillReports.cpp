/*
 * Finds the drill symbols of a template object and writes them as a tabbed list or as an Excellon
 * drill program. Both outputs read the object's elements through ReportObjectElements and put each
 * hole through WriteDrillHoleLine, whose line kind picks the format. For a drill program
 * CollectDrillSizes has to run first, because the order of the size table fixes the tool numbers
 * that WriteExcellonFile uses. The loops over elements poll gPlotOutputFailed and stop early when
 * it is set.
 */
#include "board/outputs/reports/DrillReports.h"

#include <algorithm>

#include "board/database/records/BoardPredicates.h"
#include "board/database/records/DesignRecords.h"
#include "board/outputs/reports/ReportFormats.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/support/ShellUtilities.h"

// Every handle is checked before it is read, and a failed check gives 0 with *first null, so
// callers can treat a bad object as an empty one.
size_t ObjectElementCount(Handle object, const DesignElement** first) {
  *first = nullptr;
  if (!object || !IsValidHandle(object) || GetHandleSize(object) < kObjectSize) return 0;
  const auto* o = HandleAs<DesignObject>(object);
  if (o->elementCount <= 0 || !o->elements || !IsValidHandle(o->elements)) return 0;
  // The stored count is capped by what the block can hold: a count of 12 over a block of 10
  // elements gives 10, so no reader runs past the end.
  int32_t count = std::min<int32_t>(o->elementCount, GetHandleSize(o->elements) / kElementSize);
  *first = HandleAs<DesignElement>(o->elements);
  return size_t(count);
}

// Being a copy, the result does not depend on the object's block staying in place while a caller
// writes lines or spins the cursor.
std::vector<DesignElement> ReportObjectElements(Handle object) {
  const DesignElement* first = nullptr;
  size_t count = ObjectElementCount(object, &first);
  return count ? std::vector<DesignElement>(first, first + count) : std::vector<DesignElement>();
}

// Index 3 is PARAM4, as parameters are numbered from 1 and the array from 0.
bool IsDrillSymbol(const DesignElement& e) { return e.kind == kMarkerKind && e.param[3] > 0; }

DrillLineTexts DrillHoleTexts(const DesignRecord* design, int16_t diameter, Point hole) {
  // Vertical positions grow downwards, so Y is negated. With the datum at h 100, v 2000, a hole at
  // h 350, v 1500 has absolute 350, -1500 and relative 250, 500.
  const Point datum = PlotReferencePoint(design);
  return DrillLineTexts{FormatReportLength(hole.h), FormatReportLength(-int32_t(hole.v)),
                        FormatReportLength(int32_t(hole.h) - datum.h), FormatReportLength(-(int32_t(hole.v) - datum.v)),
                        FormatReportLength(diameter)};
}

namespace {

// A coordinate of an Excellon hit: at least five characters with '0's in front.
std::string HitCoordinate(int32_t value) {
  std::string text = FormatReportLength(value);
  PadCoordinateDigits(&text);
  return text;
}

std::string ToolName(size_t n) { return (n < 10 ? "T0" : "T") + std::to_string(n); }

}  // namespace

void WriteDrillList(const DesignRecord* design, int16_t mode, Handle object, DrillListCounters* counters,
                    ReportOutput* out, const std::string& lineEnd) {
  for (const DesignElement& e : ReportObjectElements(object)) {
    if (gPlotOutputFailed) break;
    IdleSpinCursor();
    if (IsDrillSymbol(e)) WriteDrillHoleLine(design, 0, mode, e.param[3], e.point, counters, out, lineEnd);
  }
}

void WriteDrillHoleLine(const DesignRecord* design, int16_t lineKind, int16_t mode, int16_t diameter, Point hole,
                        DrillListCounters* counters, ReportOutput* out, const std::string& lineEnd) {
  const Point datum = PlotReferencePoint(design);
  const int32_t absoluteX = hole.h, absoluteY = -int32_t(hole.v);
  const int32_t relativeX = int32_t(hole.h) - datum.h;
  const int32_t relativeY = -(int32_t(hole.v) - datum.v);
  // Mode 0 sets both flags, 1 only absolute and 2 only relative; an unknown mode falls back to
  // absolute.
  const bool absolute = mode != kDrillModeRelative;
  const bool relative = mode == kDrillModeRelative || mode == kDrillModeBoth;
  if (lineKind == 0) {
    // The counter belongs to the caller, so numbering runs on from one template to the next.
    // Excellon hits never reach this line.
    ++counters->item;
    const DrillLineTexts texts = DrillHoleTexts(design, diameter, hole);
    std::string line = std::to_string(counters->item) + "\t";
    if (absolute) line += texts.absoluteX + "\t" + texts.absoluteY + "\t";
    if (relative) line += texts.relativeX + "\t" + texts.relativeY + "\t";
    WriteReportText(line + texts.diameter + lineEnd, lineEnd, out);
    return;
  }
  if (absolute)
    WriteReportText("X" + HitCoordinate(absoluteX) + "Y" + HitCoordinate(absoluteY) + lineEnd, lineEnd, out);
  if (relative)
    WriteReportText("X" + HitCoordinate(relativeX) + "Y" + HitCoordinate(relativeY) + lineEnd, lineEnd, out);
}

void CountDrillSize(int16_t size, std::vector<DrillSizeEntry>* sizes) {
  // A linear search that keeps first-seen order: sizes 50, 32, 50 give {50, 2} and {32, 1}, so 50
  // becomes T01 and 32 becomes T02.
  for (DrillSizeEntry& entry : *sizes) {
    if (entry.size == size) {
      ++entry.quantity;
      return;
    }
  }
  sizes->push_back(DrillSizeEntry{size, 1});
}

void CollectDrillSizes(Handle object, std::vector<DrillSizeEntry>* sizes) {
  for (const DesignElement& e : ReportObjectElements(object)) {
    if (gPlotOutputFailed) break;
    IdleSpinCursor();
    if (IsDrillSymbol(e)) CountDrillSize(e.param[3], sizes);
  }
}

void WriteExcellonFile(const DesignRecord* design, int16_t mode, const std::vector<DrillSizeEntry>& sizes,
                       Handle object, const std::string& lineEnd, ReportOutput* out) {
  const std::string& E = lineEnd;
  // The header names the units of the sizes and coordinates that follow, so
  // that a millimetre program is not read as inches.
  std::string header = "%" + E + "M48 " + E + (gMetricUnits ? "METRIC,LZ" : "INCH,LZ") + E + "VER,1" + E;
  bool format2 = ConfirmAlert("Select the desired Excellon Format. #2 is usually preferred.", "#2", "#1");
  header += format2 ? "FMAT,2" + E : "FMAT,1" + E;
  const char* drillCommand = format2 ? "G05" : "G81";
  header += ";/<<<<<<<****** SUMMARY ********>>>>>>>>>>" + E + ";/< DRILL INFO:" + E + ";/< Cartesian coordinates" + E +
            (gMetricUnits ? ";/< Metric Units 1.0 = 1 mm" : ";/< English Units 1000 = 1 inch") + E + ";/< Tool#" +
            std::string(8, ' ') + "Size" + std::string(5, ' ') + "Qty" + E + ";/<" + E + ";/<" + E;
  WriteReportText(header, E, out);

  // Formatted once and used twice, in the summary and in the tool table; entry n - 1 belongs to
  // tool n.
  std::vector<std::string> sizeTexts;
  for (const DrillSizeEntry& entry : sizes) {
    std::string text = FormatReportLength(entry.size);
    PadCoordinateDigits(&text);
    sizeTexts.push_back(text);
  }
  for (size_t n = 1; n <= sizes.size(); ++n) {
    std::string tool = n < 10 ? ";/<< T0" + std::to_string(n) + "    " : ";/<< T" + std::to_string(n) + "     ";
    WriteReportText(tool + "     " + sizeTexts[n - 1] + "     " + std::to_string(sizes[n - 1].quantity) + E, E, out);
  }
  WriteReportText(";/<<<<<<<****** END SUMMARY *******>>>>>>>>>>" + E + E + E + E, E, out);
  for (size_t n = 1; n <= sizes.size(); ++n) {
    // A copy, so the decimal point goes into the tool table only.
    std::string size = sizeTexts[n - 1];
    if (!gMetricUnits) InsertDecimalPoint(3, &size);  // 50 mils: "00.050" inches
    WriteReportText(ToolName(n) + "C" + size + E, E, out);
  }
  // The "%" closes the header. M71 or M72 then selects millimetres or inches, matching the METRIC
  // or INCH line above, and G90 selects absolute coordinates.
  WriteReportText("%" + E + (gMetricUnits ? "M71 " : "M72 ") + E + "G90 " + E + drillCommand + E, E, out);

  const std::vector<DesignElement> elements = ReportObjectElements(object);
  DrillListCounters unused;
  // The elements are scanned once per tool, which groups the hits so that each tool is called up
  // only once. A size collected from an earlier template still gets its tool line here, even with
  // no hole in this object.
  for (size_t n = 1; n <= sizes.size(); ++n) {
    WriteReportText(ToolName(n) + E, E, out);
    for (const DesignElement& e : elements) {
      // Leaves only the inner loop; the remaining tool lines and the closing M30 are still handed
      // to the writer.
      if (gPlotOutputFailed) break;
      IdleSpinCursor();
      // Markers of size 0 need no test of their own, because CollectDrillSizes never puts such a
      // size in the table.
      if (e.kind == kMarkerKind && e.param[3] == sizes[n - 1].size)
        WriteDrillHoleLine(design, 1, mode, e.param[3], e.point, &unused, out, E);
    }
  }
  WriteReportText("M30" + E, E, out);
}
