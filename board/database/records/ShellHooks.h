// Services of the application shell that the design database calls.
//
// The database sits below the shell, so it reaches these services through
// its hook record (gDatabaseHooks.shell, board/database/hooks/DatabaseHooks.h),
// which the shell fills at start-up with its own routines (InstallLogHooks and
// InstallDesignFileHooks of the shell). Until then, and in tests, the default
// hooks keep the messages in memory, where tests can read them, answer
// questions with "no", and make no design.
#pragma once

#include <string>
#include <vector>

#include "board/database/hooks/DatabaseHooks.h"
#include "platform/core/Types.h"

// Log helper of the database: a level below 1 writes the message to the
// application log, any other level writes nothing.
void LogSessionMessage(ConstStringPtr message, int16_t level);
// The same for a C string.
void LogSessionMessageC(const char* message, int16_t level);
// ReportOrLogMessage through the hook, for a C string.
Boolean ReportOrLogMessageC(const char* message);
// The alert hooks for C++ strings (cut at 255 bytes).
void ShowErrorAlertText(const std::string& message);
void ShowInfoMessageText(const std::string& message);
int16_t ConfirmAlertText(const std::string& message, const std::string& firstTitle, const std::string& secondTitle);

// What the default hooks have received, oldest first; tests clear them.
std::vector<std::string>& DefaultHookLogEntries();
std::vector<std::string>& DefaultHookReports();
// Error alerts, information messages and questions; error codes as "# <code>".
std::vector<std::string>& DefaultHookAlerts();
std::vector<std::string>& DefaultHookInfoMessages();
std::vector<std::string>& DefaultHookQuestions();
std::vector<std::string>& DefaultHookErrorCodes();
// Puts the defaults of gDatabaseHooks.shell back and forgets what they
// received.
void ResetShellHooks();
