#include "board/database/records/ShellHooks.h"

#include <ctime>

#include "platform/core/Strings.h"

namespace {

std::vector<std::string> gLogEntries;
std::vector<std::string> gReports;
std::vector<std::string> gAlerts;
std::vector<std::string> gInfoMessages;
std::vector<std::string> gQuestions;
std::vector<std::string> gErrorCodes;

std::string Text(ConstStringPtr s) { return s ? PStrToString(s) : std::string(); }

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

void KeepErrorCode(OSErr code) {
  if (code == noErr || code == kErrCancelled) return;
  gErrorCodes.push_back("# " + std::to_string(code));
}

void Nothing() {}
DesignRecord* NoDesign(ConstStringPtr) { return nullptr; }
void NoDesignWork(DesignRecord*) {}
int32_t NoSerial() { return 0; }

void LocalTimeStamp(unsigned char* text) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d @ %H:%M", &local);
  CToPStr(buffer, text);
}
void NoStatusNote(ConstStringPtr) {}

void CopyText(const std::string& text, unsigned char* out) {
  StringToPStr(std::string_view(text).substr(0, 255), out);
}

}  // namespace

WriteLogEntryProc gWriteLogEntryHook = KeepLogEntry;
ReportOrLogMessageProc gReportOrLogMessageHook = KeepReport;

ShowMessageProc gShowErrorAlertHook = KeepAlert;
ShowMessageProc gShowInfoMessageHook = KeepInfoMessage;
ConfirmAlertProc gConfirmAlertHook = DeclineQuestion;
ShowErrorCodeProc gShowErrorCodeAlertHook = KeepErrorCode;
VoidProc gResetReportOrLogHook = Nothing;
VoidProc gIdleSpinCursorHook = Nothing;

NewDesignRecordProc gNewDesignRecordHook = NoDesign;
DesignProc gDisposeDesignHook = NoDesignWork;
NewDesignSerialProc gNewDesignSerialHook = NoSerial;
DesignProc gValidateDesignSettingsHook = NoDesignWork;
DesignProc gInitViaStacksHook = NoDesignWork;

DesignProc gEndDesignTextEntryHook = NoDesignWork;
VoidProc gResetDesignEditStateHook = Nothing;

FormatTimeStampProc gFormatTimeStampHook = LocalTimeStamp;
ShowMessageProc gShowStatusNoteHook = NoStatusNote;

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

void ShowErrorAlertText(const std::string& message) {
  Str255 text;
  CopyText(message, text);
  if (gShowErrorAlertHook) gShowErrorAlertHook(text);
}

void ShowInfoMessageText(const std::string& message) {
  Str255 text;
  CopyText(message, text);
  if (gShowInfoMessageHook) gShowInfoMessageHook(text);
}

int16_t ConfirmAlertText(const std::string& message, const std::string& firstTitle,
                         const std::string& secondTitle) {
  Str255 text, first, second;
  CopyText(message, text);
  CopyText(firstTitle, first);
  CopyText(secondTitle, second);
  return gConfirmAlertHook ? gConfirmAlertHook(text, first, second) : 0;
}

std::vector<std::string>& DefaultHookLogEntries() { return gLogEntries; }
std::vector<std::string>& DefaultHookReports() { return gReports; }
std::vector<std::string>& DefaultHookAlerts() { return gAlerts; }
std::vector<std::string>& DefaultHookInfoMessages() { return gInfoMessages; }
std::vector<std::string>& DefaultHookQuestions() { return gQuestions; }
std::vector<std::string>& DefaultHookErrorCodes() { return gErrorCodes; }

void ResetShellHooks() {
  gWriteLogEntryHook = KeepLogEntry;
  gReportOrLogMessageHook = KeepReport;
  gShowErrorAlertHook = KeepAlert;
  gShowInfoMessageHook = KeepInfoMessage;
  gConfirmAlertHook = DeclineQuestion;
  gShowErrorCodeAlertHook = KeepErrorCode;
  gResetReportOrLogHook = Nothing;
  gIdleSpinCursorHook = Nothing;
  gNewDesignRecordHook = NoDesign;
  gDisposeDesignHook = NoDesignWork;
  gNewDesignSerialHook = NoSerial;
  gValidateDesignSettingsHook = NoDesignWork;
  gInitViaStacksHook = NoDesignWork;
  gEndDesignTextEntryHook = NoDesignWork;
  gResetDesignEditStateHook = Nothing;
  gFormatTimeStampHook = LocalTimeStamp;
  gShowStatusNoteHook = NoStatusNote;
  gLogEntries.clear();
  gReports.clear();
  gAlerts.clear();
  gInfoMessages.clear();
  gQuestions.clear();
  gErrorCodes.clear();
}
