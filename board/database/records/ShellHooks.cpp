#include "board/database/records/ShellHooks.h"

#include <ctime>

#include "board/database/hooks/DatabaseHooks.h"
#include "platform/core/Strings.h"

namespace {

std::vector<std::string> gLogEntries;
std::vector<std::string> gReports;
std::vector<std::string> gAlerts;
std::vector<std::string> gInfoMessages;
std::vector<std::string> gQuestions;
std::vector<std::string> gErrorCodes;

std::string Text(ConstStringPtr s) { return s ? PStrToString(s) : std::string(); }

// The cut comes before the conversion because a Pascal string counts its bytes in one length byte,
// so 255 is the most it can hold.
void CopyText(const std::string& text, unsigned char* out) { StringToPStr(std::string_view(text).substr(0, 255), out); }

}  // namespace

namespace database_hook_defaults {

void KeepLogEntry(ConstStringPtr message, Boolean) { gLogEntries.push_back(Text(message)); }

Boolean KeepReport(ConstStringPtr message) {
  gReports.push_back(Text(message));
  return 0;
}

void KeepAlert(ConstStringPtr message) { gAlerts.push_back(Text(message)); }
void KeepInfoMessage(ConstStringPtr message) { gInfoMessages.push_back(Text(message)); }

int16_t DeclineQuestion(ConstStringPtr message, ConstStringPtr, ConstStringPtr) {
  gQuestions.push_back(Text(message));
  return 0;
}

// Success and a user's cancel are not errors to report, so neither leaves an entry; a code of -50
// is kept as "# -50".
void KeepErrorCode(OSErr code) {
  if (code == noErr || code == kErrCancelled) return;
  gErrorCodes.push_back("# " + std::to_string(code));
}

void NoBatchReset() {}
void NoBusyCursor() {}
DesignRecord* NoDesign(ConstStringPtr) { return nullptr; }
void NoDesignDisposal(DesignRecord*) {}
int32_t NoSerial() { return 0; }
void NoSettingsCheck(DesignRecord*) {}
void NoViaStacks(DesignRecord*) {}
void NoTextEntry(DesignRecord*) {}
void NoEditState() {}

// The text is 18 characters long, so the caller's buffer needs at least 19 bytes with the length
// byte.
void LocalTimeStamp(unsigned char* text) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d @ %H:%M", &local);
  CToPStr(buffer, text);
}
void NoStatusNote(ConstStringPtr) {}

}  // namespace database_hook_defaults

// The level only decides whether to write: 0 passes and 1 does not. The hook gets a fixed 1, not
// the caller's level.
void LogSessionMessage(ConstStringPtr message, int16_t level) {
  if (level < 1 && gDatabaseHooks.shell.writeLogEntry) gDatabaseHooks.shell.writeLogEntry(message, 1);
}

void LogSessionMessageC(const char* message, int16_t level) {
  Str255 text;
  CToPStr(message, text);
  LogSessionMessage(text, level);
}

Boolean ReportOrLogMessageC(const char* message) {
  Str255 text;
  CToPStr(message, text);
  return gDatabaseHooks.shell.reportOrLogMessage ? gDatabaseHooks.shell.reportOrLogMessage(text) : 0;
}

void ShowErrorAlertText(const std::string& message) {
  Str255 text;
  CopyText(message, text);
  if (gDatabaseHooks.shell.showErrorAlert) gDatabaseHooks.shell.showErrorAlert(text);
}

void ShowInfoMessageText(const std::string& message) {
  Str255 text;
  CopyText(message, text);
  if (gDatabaseHooks.shell.showInfoMessage) gDatabaseHooks.shell.showInfoMessage(text);
}

// Without a hook the answer is 0, the same as DeclineQuestion gives, so callers must take 0 as not
// confirmed.
int16_t ConfirmAlertText(const std::string& message, const std::string& firstTitle, const std::string& secondTitle) {
  Str255 text, first, second;
  CopyText(message, text);
  CopyText(firstTitle, first);
  CopyText(secondTitle, second);
  return gDatabaseHooks.shell.confirmAlert ? gDatabaseHooks.shell.confirmAlert(text, first, second) : 0;
}

// These accessors return the live lists, not copies: later messages show up in them, and a
// reference to a single entry may dangle once another is added.
std::vector<std::string>& DefaultHookLogEntries() { return gLogEntries; }
std::vector<std::string>& DefaultHookReports() { return gReports; }
std::vector<std::string>& DefaultHookAlerts() { return gAlerts; }
std::vector<std::string>& DefaultHookInfoMessages() { return gInfoMessages; }
std::vector<std::string>& DefaultHookQuestions() { return gQuestions; }
std::vector<std::string>& DefaultHookErrorCodes() { return gErrorCodes; }

// The whole shell record is replaced, so routines the shell installed are dropped too and must be
// installed again if wanted.
void ResetShellHooks() {
  gDatabaseHooks.shell = DatabaseShellHooks{};
  gLogEntries.clear();
  gReports.clear();
  gAlerts.clear();
  gInfoMessages.clear();
  gQuestions.clear();
  gErrorCodes.clear();
}
