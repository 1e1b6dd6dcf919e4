// Services of the application shell that the design database calls.
//
// The database sits below the shell, so it reaches these services through
// hooks that the shell replaces at start-up with its own routines (the session
// log writer and the report-or-log question). Until then, and in tests, the
// default hooks keep the messages in memory, where tests can read them.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Types.h"

// Writes a length-prefixed message to the session log; applicationLog forces
// the application's log instead of the current design's.
using WriteLogEntryProc = void (*)(ConstStringPtr message, Boolean applicationLog);
// Reports a message of a batch (always logged, asked about unless the user
// chose to send the rest of the batch to the log); gives the log-only flag.
using ReportOrLogMessageProc = Boolean (*)(ConstStringPtr message);

extern WriteLogEntryProc gWriteLogEntryHook;
extern ReportOrLogMessageProc gReportOrLogMessageHook;

// Log helper of the database: a level below 1 writes the message to the
// application log, any other level writes nothing.
void LogSessionMessage(ConstStringPtr message, int16_t level);
// The same for a C string.
void LogSessionMessageC(const char* message, int16_t level);
// ReportOrLogMessage through the hook, for a C string.
Boolean ReportOrLogMessageC(const char* message);

// What the default hooks have received, oldest first; tests clear them.
std::vector<std::string>& DefaultHookLogEntries();
std::vector<std::string>& DefaultHookReports();
// Puts the default hooks back and forgets what they received.
void ResetShellHooks();
