#include "board/shell/support/SessionLog.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <set>

#include "board/database/records/DesignRecord.h"
#include "board/shell/support/ShellUtilities.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/Strings.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Folders.h"
#include "suite/dialogs/CommonDialogs.h"

SessionLogTarget gApplicationLog = {1, 0, 0, {}};

namespace {

constexpr size_t kMaxLogLine = 255;
constexpr char kLineEnd[] = "\r\n";
// The folder inside the configuration folder that holds the suite's files.
constexpr char kSuiteFolder[] = "Quorl";

// The logs whose file could not be opened, told once each: a design in a
// read-only folder would otherwise say so at every message it logs.
std::set<std::string>& UnopenedLogsTold() {
  static std::set<std::string> told;
  return told;
}

std::string& LogFolderOverride() {
  static std::string folder;
  return folder;
}

// The framed line: the message alone while the log is open, else the session
// banner and the time stamp before it. Cut to 255 bytes with its line end kept.
std::string FrameLogLine(std::string_view message, bool open) {
  std::string line;
  if (!open) {
    Str255 stamp;
    FormatTimeStamp(stamp);
    line = std::string(kLineEnd) + kSessionBanner + kLineEnd + PStrToString(stamp) + kLineEnd;
  }
  line.append(message.substr(0, kMaxLogLine));
  line += kLineEnd;
  if (line.size() > kMaxLogLine) {
    line.resize(kMaxLogLine - 2);
    line += kLineEnd;
  }
  return line;
}

OSErr WriteLine(int16_t ref, const std::string& line) {
  int32_t count = int32_t(line.size());
  return FSWrite(ref, &count, line.data());
}

// What names another file than the usual one: another running copy holds the
// file, or something that is not a file stands in the way. A link or another
// user's file is not gone around: the user is told.
bool TryAnotherName(OSErr err) {
  return err == kErrAccessDenied || err == kErrSharingViolation || err == kErrNotRegularFile;
}

// A log that cannot be written: the file and the cause, not logged (that is
// what failed).
void ReportLogFailure(OSErr err, const FSSpec& spec) {
  if (err == noErr || err == kErrCancelled) return;
  std::string cause = FileSystemErrorText(err);
  if (cause.empty()) cause = ErrorCodeText(err);
  ShowInfoMessage("The session log could not be written to \"" + FSSpecPath(spec) + "\". " + cause);
}

// The permission bits of a design's new log: what the design keeps from
// others it keeps from them too (a private design keeps a private log), but
// the owner may always write it, so that the next session can add to it
// even when the design itself is read-only. The folder's usual mask applies.
uint32_t LogModeOfDesign(const FSSpec& spec) {
  struct stat st;
  if (spec.name[0] && ::stat(FSSpecPath(spec).c_str(), &st) == 0) return (uint32_t(st.st_mode) & 0066u) | 0600u;
  return 0666u;
}

// Whether a log could not be opened because its folder (or what stands
// under its names) may not be written: a design only looked at.
bool LogWriteDenied(OSErr err) { return err == kErrAccessDenied; }

}  // namespace

void InitApplicationLog() {
  UnopenedLogsTold().clear();
  CloseLogTarget(&gApplicationLog);
  gApplicationLog.enabled = 1;
  gApplicationLog.open = 0;
  gApplicationLog.file = 0;
}

void SetApplicationLogEnabled(bool enabled) { gApplicationLog.enabled = enabled ? 1 : 0; }

void SetSessionLogFolder(const std::string& folder) { LogFolderOverride() = folder; }

std::string SessionLogFolder() {
  if (!LogFolderOverride().empty()) return LogFolderOverride();
  // Beside the preferences file; without a preferences folder (no home
  // folder) there is no application log rather than one in a folder that
  // happens to be current.
  FSSpec preferences;
  if (FindFolder(kOnSystemDisk, kPreferencesFolderType, kCreateFolder, &preferences) != noErr) return std::string();
  std::string folder = std::string(preferences.folder) + "/" + kSuiteFolder;
  if (MakeFolder(folder) != noErr) return std::string();
  return folder;
}

std::string DesignLogName(std::string_view designFileName) {
  std::string base(designFileName.substr(0, designFileName.find('.')));
  if (base.size() > size_t(kDesignLogNameLength)) base.resize(kDesignLogNameLength);
  for (char& c : base)
    if (static_cast<unsigned char>(c) < 32 || c == '/') c = '_';
  return base + "_Log.txt";
}

void CloseLogTarget(SessionLogTarget* target) {
  if (!target || !target->open) return;
  ReportFileError(FSClose(int16_t(target->file)), target->spec, "closed");
  target->open = 0;
  target->file = 0;
}

namespace {

// WriteLogEntryTo; with tellDenied false, a log that may not be written is
// not told: the open's error comes back for the caller to write elsewhere.
OSErr WriteLogEntryOpening(SessionLogTarget* target, std::string_view message, const FSSpec* fileToOpen,
                           uint32_t newFileMode, bool tellDenied) {
  // Work on a copy of the four fields and store them back at the end, as the
  // target may be moved by what the alerts below do.
  SessionLogTarget t = *target;
  if (!t.enabled) {
    if (t.open) {
      ReportFileError(FSClose(int16_t(t.file)), t.spec, "closed");
      t.open = 0;
      t.file = 0;
    }
    *target = t;
    return noErr;
  }
  std::string line = FrameLogLine(message, t.open != 0);
  if (t.open) {
    ReportLogFailure(WriteLine(int16_t(t.file), line), t.spec);
    *target = t;
    return noErr;
  }
  if (!fileToOpen) return noErr;

  // A log's name is derived from a document, so whatever stands under it may
  // have been put there by someone else: it is opened only as a regular file
  // of the user's own, never through a link (which could send the design's
  // text into any file the user may write, or have the reset question empty it).
  FSSpec spec = *fileToOpen;
  int16_t ref = 0;
  OSErr err = OpenOwnFileToAppend(&spec, newFileMode, &ref);
  if (TryAnotherName(err) && spec.name[0] >= 2) {
    // Another running copy may hold the usual file: go on in the first of the
    // names with "A".."Z" as their second character that opens.
    for (char letter = 'A'; letter <= 'Z' && TryAnotherName(err); ++letter) {
      spec.name[2] = static_cast<unsigned char>(letter);
      err = OpenOwnFileToAppend(&spec, newFileMode, &ref);
    }
  }
  if (err != noErr) {
    *target = t;
    if (!tellDenied && LogWriteDenied(err)) return err;
    // The usual name, however many were tried; once until it opens again.
    if (UnopenedLogsTold().insert(FSSpecPath(*fileToOpen)).second) ReportLogFailure(err, *fileToOpen);
    return noErr;
  }
  UnopenedLogsTold().erase(FSSpecPath(*fileToOpen));
  t.open = 1;
  t.file = uint32_t(uint16_t(ref));
  t.spec = spec;
  int32_t length = 0;
  err = GetEOF(ref, &length);
  if (err == noErr && length > kLogResetSize &&
      ConfirmAlert("The log file length is greater than 300K. Do wish to reset it?", "Yes", "No") == 1)
    err = SetEOF(ref, 0);
  if (err == noErr) err = SetFPos(ref, fsFromLEOF, 0);
  if (err == noErr) err = WriteLine(ref, line);
  ReportLogFailure(err, spec);
  *target = t;
  return noErr;
}

}  // namespace

void WriteLogEntryTo(SessionLogTarget* target, std::string_view message, const FSSpec* fileToOpen,
                     uint32_t newFileMode) {
  WriteLogEntryOpening(target, message, fileToOpen, newFileMode, true);
}

namespace {

SessionLogTarget LoadDesignLog(const DesignRecord* design) {
  SessionLogTarget t{};
  t.enabled = design->logEnabled;
  t.open = design->logOpen;
  t.file = uint32_t(design->logFileRef);
  t.spec = design->logFileSpec;
  return t;
}

void StoreDesignLog(DesignRecord* design, const SessionLogTarget& t) {
  design->logEnabled = t.enabled;
  design->logOpen = t.open;
  design->logFileRef = int32_t(t.file);
  design->logFileSpec = t.spec;
}

bool DesignHasFile(const DesignRecord* design) { return design->fileSpec.name[0] != 0; }

}  // namespace

const char* gApplicationLogName = kApplicationLogName;

namespace {

void WriteApplicationLogEntry(std::string_view message) {
  FSSpec spec;
  const FSSpec* file = nullptr;
  std::string folder = gApplicationLog.open ? std::string() : SessionLogFolder();
  if (!folder.empty() && FSMakeFSSpec(folder, gApplicationLogName, &spec) == noErr) file = &spec;
  WriteLogEntryTo(&gApplicationLog, message, file, 0600);
}

}  // namespace

void WriteLogEntry(std::string_view message, bool applicationLog) {
  DesignRecord* design = gCurrentDesign;
  if (applicationLog || !design || (!design->logOpen && !DesignHasFile(design))) {
    WriteApplicationLogEntry(message);
    return;
  }
  FSSpec spec;
  const FSSpec* file = nullptr;
  SessionLogTarget target = LoadDesignLog(design);
  if (!target.open && DesignHasFile(design) &&
      FSMakeFSSpec(design->fileSpec.folder, DesignLogName(FSSpecName(design->fileSpec)), &spec) == noErr)
    file = &spec;
  const OSErr denied = WriteLogEntryOpening(&target, message, file, LogModeOfDesign(design->fileSpec), false);
  StoreDesignLog(design, target);
  // A design in a folder that may not be written (one only looked at) has no
  // log beside it: its messages go to the application log, without a box.
  if (denied) WriteApplicationLogEntry(message);
}

void WriteLogEntry(ConstStringPtr message, bool applicationLog) {
  WriteLogEntry(std::string_view(reinterpret_cast<const char*>(message + 1), message[0]), applicationLog);
}

void CloseDesignLog(DesignRecord* design) {
  if (!design) return;
  SessionLogTarget target = LoadDesignLog(design);
  CloseLogTarget(&target);
  StoreDesignLog(design, target);
}
