// The report generator's walks: a net list, parts list, wire list or pin list
// written from a built design database by the code words of one report
// kind's sections. A report runs into memory and reaches its file only when
// complete, through the safe writer, so a cancelled or failed run leaves the
// previous report of that name as it was.
//
//   ReportJob job;
//   job.db = &db;                     // built with BuildDesignDatabase
//   job.kind = kNetListReport;
//   job.sections = &netListSections;  // the compiled format's sections of the kind
//   job.referenceNet = db.FindFirstNetByName("GND");
//   if (OSErr err = RunReportKind(&job)) ...   // 995 when cancelled
//   err = WriteReportFile(&spec, job.output);
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/SafeWrite.h"
#include "schematic/database/design/DesignDatabase.h"
#include "schematic/database/reports/ReportFormat.h"

// The sections of one report kind; a section that is absent is not defined.
struct ReportKindSections {
  std::array<std::optional<std::vector<int16_t>>, kReportSectionCount> sections;
  bool Has(int16_t s) const { return s >= 0 && s < kReportSectionCount && sections[size_t(s)].has_value(); }
};
// The sections of a kind of the compiled format.
ReportKindSections SectionsOfFormat(const ReportFormat& format, int16_t kind);

// The field values of the record being written. Texts are cut to the
// lengths of their stored strings (31, 63, 15 or 255 characters).
struct ReportRecord {
  int16_t itemNumber = 0;
  int16_t netNumber = -1;
  int16_t priority = 0;
  uint16_t pinFlags = 0;
  int16_t pinWord = 0;
  std::string netName, refDes, pinNumber, pinLabel, pinAttributes, refDes2, pinNumber2, warning;
  std::array<std::string, kLastNetField + 1> fields;  // component keys 1-20, net keys 21-30
};

// Key 1-30 of a field code, -1 for a code that is no such field.
int32_t ReportFieldIndex(int16_t code);
std::string* GetReportField(ReportRecord* record, int32_t key);

// One report kind run: what it reads, what it writes, its state.
struct ReportJob {
  DesignDatabase* db = nullptr;
  int16_t kind = kNetListReport;  // ReportKind
  const ReportKindSections* sections = nullptr;
  bool ruleChecks = true;
  int32_t referenceNet = -1;  // the net named "GND", or -1
  std::string drawingName;    // DRAWING
  std::string reportName;     // REPORTNAME
  std::tm now{};              // DATE and TIME
  // The text of INCLUDE (asked for) or INCLUDE1-4; false cancels the report.
  std::function<bool(int16_t code, std::string* text)> include;
  // Polled in every loop; may raise 995.
  std::function<void()> poll;
  // One step of the progress bar done (ReportKindSteps of them per run); may raise 995.
  std::function<void()> advance;

  std::string output;        // the report text so far
  size_t writePosition = 0;  // leading backspaces move it back over what was written
  int32_t column = 0;
  int32_t width = 80;
  int32_t warnings = 0;
  bool writeWarnings = false;
};

// Runs the kind's walk into job->output: 0, or the raised code (995 cancelled).
OSErr RunReportKind(ReportJob* job);
// The progress steps one run of the kind advances: 5 for a net or wire list
// (three sorts, the header, the end), 3 for a parts or pin list.
int32_t ReportKindSteps(int16_t kind);
// The net's number in a report: the reference net is 0 and net 0 takes its
// index; -1 for no net.
int16_t ReportNetNumber(const ReportJob& job, int32_t net);
// The section's output, with the width check, backspaces and line ends.
void EmitReportSection(ReportJob* job, ReportRecord* record, int16_t section);
// The width from _WIDTH (80 without; at least 32); the column to 0.
void InitReportWidth(ReportJob* job);
// Writes the report whole over the file (the old one stays until the new one
// is complete); a name the format gave (kDerived) is never written through a link.
OSErr WriteReportFile(const FSSpec* spec, const std::string& text, SafeWriteName name = SafeWriteName::kChosen);
// Runs the kind and writes its report to the file only when the run ended
// normally: a cancelled or failed run leaves the file as it was.
OSErr WriteReport(const FSSpec* spec, ReportJob* job);
// The base name of a report: the sheet's or project's name less ".SCM" or ".SPR".
std::string ReportBaseName(const std::string& documentName);

// A whole report as the File menu starts it once the file is chosen: the
// design database of the sheet (or of the open project), the rule marks, the
// reference net, then the kind, or each member of a custom report in order.
// Members that write INCLUDE1-4 keep their text in memory for the later
// members that include it, so no fixed temporary name is ever written. The
// outputs reach their files only when every member ran.
struct ReportRequest {
  SheetRecord* sheet = nullptr;  // none: the open project
  int16_t selection = 0;         // a kind 0-3, or -n for the n-th custom report
  const ReportFormat* format = nullptr;
  FSSpec reportFile{};      // the name the person chose (REPORTNAME), and the outputs' folder
  std::string drawingName;  // DRAWING
  bool ruleChecks = true;
  std::tm now{};
  DbProgressProc progress;     // the database's progress; may raise 995
  std::function<void()> poll;  // polled in the walks; may raise 995
  // The outputs stay in memory (ReportOutcome::texts) for printing: no file is written.
  bool toMemory = false;
  // The text of a file chosen for INCLUDE; false: none chosen (nothing included).
  std::function<bool(std::string* text)> chooseInclude;
};
struct ReportOutcome {
  int32_t warnings = 0;
  std::vector<std::string> files;  // written, in member order
  // The file whose writing failed (a member's own, or the report's), when one did.
  FSSpec unwritten{};
  std::vector<std::string> texts;  // kept in memory instead (toMemory)
  bool emptyTemplate = false;      // a kind without sections ended it as cancelled
  // A member included INCLUDE1-4 (this number) before any member kept that
  // text: the report ended as cancelled, and says why.
  int16_t missingInclude = 0;
  // A custom report whose members write no file (none, or only texts kept for
  // INCLUDE1-4): nothing was written, which is no success.
  bool noOutput = false;
};
OSErr GenerateReportFiles(const ReportRequest& request, ReportOutcome* outcome);
// The length of the progress bar of a whole report: 2, the steps of every
// member's kind, and 3 per sheet collected. The database and the walks
// advance it exactly that often when the report runs to its end.
int32_t ReportProgressSteps(const ReportRequest& request, int32_t sheets);
inline constexpr const char kEmptyTemplateMessage[] = "Error:  Empty report template.";
inline constexpr const char kMissingIncludeMessage[] = "Error:  INCLUDE%d names no earlier report member.";
inline constexpr const char kNoOutputMessage[] = "Error:  The custom report writes no file.";
inline constexpr const char kWarningsMessage[] = "The report contains %d warning(s).";

// Default extensions and footer words of the kinds.
const char* ReportKindExtension(int16_t kind);
const char* ReportKindFooterWord(int16_t kind);
