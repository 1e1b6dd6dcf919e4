/*
 * Passes messages from the database to the shell through two replaceable function pointers, which
 * start out on recorders that append to in-memory lists. LogSessionMessage forwards just the
 * levels below 1; the C-string variants convert to a Str255 first, and an empty hook drops the
 * message. ResetShellHooks restores the recorders and empties both lists.
 */
#include "board/database/ShellHooks.h"

#include "platform/core/Strings.h"

namespace {

std::vector<std::string> gLogEntries;
std::vector<std::string> gReports;

void KeepLogEntry(ConstStringPtr message, Boolean) {
  // A null message still adds an empty entry, so the list counts the call.
  gLogEntries.push_back(message ? PStrToString(message) : std::string());
}

Boolean KeepReport(ConstStringPtr message) {
  gReports.push_back(message ? PStrToString(message) : std::string());
  return 0;
}

}  // namespace

WriteLogEntryProc gWriteLogEntryHook = KeepLogEntry;
ReportOrLogMessageProc gReportOrLogMessageHook = KeepReport;

void LogSessionMessage(ConstStringPtr message, int16_t level) {
  if (level < 1 && gWriteLogEntryHook) gWriteLogEntryHook(message, 1);
}

void LogSessionMessageC(const char* message, int16_t level) {
  Str255 text;
  CToPStr(message, text);
  LogSessionMessage(text, level);
}

Boolean ReportOrLogMessageC(const char* message) {
  Str255 text;
  CToPStr(message, text);
  return gReportOrLogMessageHook ? gReportOrLogMessageHook(text) : 0;
}

std::vector<std::string>& DefaultHookLogEntries() { return gLogEntries; }
std::vector<std::string>& DefaultHookReports() { return gReports; }

void ResetShellHooks() {
  gWriteLogEntryHook = KeepLogEntry;
  gReportOrLogMessageHook = KeepReport;
  gLogEntries.clear();
  gReports.clear();
}
