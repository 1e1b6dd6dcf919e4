// The report commands of the File menu: the Select Report Type dialog over
// the current compiled format, and a report of the front sheet (or of the
// whole project) written to a file the person names.
//
//   int16_t selection = 0;
//   if (SelectReportType(&selection)) GenerateReport(selection, false);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Types.h"

constexpr int16_t kSelectReportTypeDialogId = 1036;
constexpr int16_t kNoReportSelected = 9999;

// The rows of the dialog's list: each offered kind's name, then each custom
// report's name; with the selection each row stands for (kind 0-3, or -n).
struct ReportTypeRow {
  std::string name;
  int16_t selection;
};
std::vector<ReportTypeRow> ReportTypeRows();

// Runs the dialog: true with the chosen selection; Cancel gives 9999 and false.
bool SelectReportType(int16_t* selection);
// Writes the report of the selection (see ReportGenerator.h) to a file the
// person names, or prints it (the print dialog on the reports' print record).
void GenerateReport(int16_t selection, bool toPrinter);
// The type the report's save dialog filters by: its extension is the one of
// the report being saved.
constexpr OSType kReportFileType = FourCC("RPTt");
// Prints report text: its lines down each page, each page ending with a rule
// and "Quorl Dozuvevara", "<document> - <footer word> REPORT" and "Page n".
// False when printing failed (told) or the print dialog was cancelled.
bool PrintReportText(const std::string& text, const std::string& documentName, const std::string& footerWord);
