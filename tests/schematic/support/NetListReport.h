// The net list the board editor imports, as the report generator writes it
// from a sheet: for tests that check what a sheet connects pin by pin.
//
//   EXPECT_EQ(report_test::BoardNetListOf(sheet), "NET LIST\tDESIGN.SCM\t1\tA\r\nGND\tR1\t2\r\n...");
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

#include "schematic/database/design/DesignDatabase.h"
#include "schematic/database/reports/ReportFormat.h"
#include "schematic/database/reports/ReportGenerator.h"

namespace report_test {

constexpr int kTabChar = '\t';
constexpr int kCrChar = '\r';

// Code words from literal texts and code words.
inline std::vector<int16_t> Words(std::initializer_list<std::variant<const char*, int>> pieces) {
  std::vector<int16_t> codes;
  for (const auto& piece : pieces) {
    if (std::holds_alternative<int>(piece)) {
      codes.push_back(int16_t(std::get<int>(piece)));
      continue;
    }
    for (const char* c = std::get<const char*>(piece); *c; ++c)
      codes.push_back(int16_t(static_cast<unsigned char>(*c)));
  }
  return codes;
}

// The layout the board editor imports: header, net, designator and pin, a
// blank name continuing the net, and the end line.
inline ReportKindSections BoardNetList() {
  ReportKindSections s;
  s.sections[kSectionHeader] = Words({"NET LIST", kTabChar, kFieldDrawing, kTabChar, "1", kTabChar, "A", kCrChar});
  s.sections[kSectionFirstPin] = Words({kFieldNetName, kTabChar, kFieldRefDes, kTabChar, kFieldPinNumber, kCrChar});
  s.sections[kSectionPins] = Words({kTabChar, kFieldRefDes, kTabChar, kFieldPinNumber, kCrChar});
  s.sections[kSectionFooter] = Words({"/END.", kCrChar});
  return s;
}

// The sheet's net list in that layout, its drawing named DESIGN.SCM; the
// error's number instead when the design or the report fails.
inline std::string BoardNetListOf(SheetRecord* sheet) {
  DesignDatabase db;
  if (OSErr err = BuildDesignDatabase(sheet, false, nullptr, &db))
    return "design database error " + std::to_string(err);
  ReportJob job;
  const ReportKindSections sections = BoardNetList();
  job.db = &db;
  job.kind = kNetListReport;
  job.sections = &sections;
  job.drawingName = "DESIGN.SCM";
  const OSErr err = RunReportKind(&job);
  DisposeDesignDatabase(&db);
  return err ? "report error " + std::to_string(err) : job.output;
}

}  // namespace report_test
