// The session log: a running text log of what happened in a working session
// (every error alert, the reports of imports and checks, the start and end of
// the session). Each design logs into a file of its own beside its design file
// ("<name>_Log.txt"); messages that belong to no design, or that arrive before
// the design has a file, go to the application log "LA_logfile.txt" in the
// folder of the preferences file.
//
// A log opens at its first message in a run (which starts with a session
// banner) and stays open until a message arrives while it is disabled, or,
// for a design's log, until the design is disposed (CloseDesignLog).
// Lines are Windows-1252 text ended by CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Files.h"
#include "platform/core/Types.h"

struct DesignRecord;

// One log: the application log, or the log of one design.
struct SessionLogTarget {
  uint8_t enabled;  // 1: messages are written; 0: the file is closed at the next message
  uint8_t open;     // 1 while the file is open
  uint32_t file;    // the open file's reference, 0 when closed
  FSSpec spec;      // where the open file lives
};

constexpr OSType kLogFileType = FourCC("TXT ");
constexpr OSType kLogFileCreator = FourCC("QTXT");
// A log longer than this is offered a reset when it is opened.
constexpr int32_t kLogResetSize = 300000;
// Design logs are named by at most this many characters of the design file's name.
constexpr int kDesignLogNameLength = 23;
inline constexpr const char kApplicationLogName[] = "LA_logfile.txt";
// The application log's name: kApplicationLogName, or the name the program
// sets at start (the photoplotter's "Gbr_logfile.txt").
extern const char* gApplicationLogName;
inline constexpr const char kSessionBanner[] = "||||||| Session Start |||||||";

// The program-wide application log.
extern SessionLogTarget gApplicationLog;

// Start-up state of the application log: enabled, closed, reference 0. A file
// left open is closed first.
void InitApplicationLog();
// File > Exit disables the application log before its last message; the next
// message that reaches it then closes the file instead of being written.
void SetApplicationLogEnabled(bool enabled);

// The folder of the preferences file, where the application log lives. Until
// it is set (an empty folder resets it), "Quorl" inside the preferences
// folder, made when missing; "" when there is none (no home folder): then
// there is no application log.
void SetSessionLogFolder(const std::string& folder);
std::string SessionLogFolder();

// Appends a message to the current log: the application log when
// applicationLog is set, when no design is current, or when the current
// design has neither an open log nor a file; otherwise the current design's
// log. File errors are shown (the log file and the cause) and never raised;
// the message is then lost. A framed line longer than 255 bytes is cut to 255
// bytes, its CR LF kept.
//
// A log file is opened only as a regular file of the user's own and never
// through a symbolic link: a link, or another user's file, under the log's
// name is refused with a message saying so. When the usual file cannot be
// had because access is denied or something that is no file is in the way,
// the log goes on under the first of the names with "A".."Z" as their second
// character that opens. A design's log that none of them gives because
// access is denied (a design in a folder only looked at) is not told: the
// message goes to the application log. A design's new log keeps from others
// what its design keeps from them, but its owner may always write it (the
// next session adds to it), whatever the design's own permissions.
void WriteLogEntry(std::string_view message, bool applicationLog);
void WriteLogEntry(ConstStringPtr message, bool applicationLog);

// The same for a given target. When the target is not open, fileToOpen names
// the file to open (null: nothing is written and the target is unchanged),
// made with the permission bits newFileMode when missing.
void WriteLogEntryTo(SessionLogTarget* target, std::string_view message, const FSSpec* fileToOpen,
                     uint32_t newFileMode = 0666);

// Closes a target's file when it is open (errors are reported) and marks it
// closed; enabled is kept.
void CloseLogTarget(SessionLogTarget* target);

// Closes the design's log file; called when the design is disposed, so the
// file is not left open (and held) until the program ends.
void CloseDesignLog(DesignRecord* design);

// The name of a design's log: the design file's name cut at its first ".", at
// most 23 characters, control characters replaced by "_", followed by "_Log.txt".
std::string DesignLogName(std::string_view designFileName);
