#include "board/shell/support/SessionLog.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "board/database/records/DesignRecord.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/support/ShellUtilities.h"
#include "platform/core/Strings.h"

SessionLogTarget gApplicationLog = {1, 0, 0, {}};

namespace {

constexpr size_t kMaxLogLine = 255;
constexpr char kLineEnd[] = "\r\n";
// The folder inside the configuration folder that holds the suite's files.
constexpr char kSuiteFolder[] = "Quorl";

std::string& LogFolderOverride() {
  static std::string folder;
  return folder;
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return ".";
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

// Creates the file when it is missing and opens it for reading and writing. A
// failed creation (the file exists, or a folder of that name is in the way) is
// left to the open, whose error decides what happens next.
OSErr CreateAndOpen(const FSSpec& spec, int16_t* ref) {
  FSpCreate(&spec, kLogFileCreator, kLogFileType, 0);
  return FSpOpenDF(&spec, fsRdWrPerm, ref);
}

}  // namespace

void InitApplicationLog() {
  CloseLogTarget(&gApplicationLog);
  gApplicationLog.enabled = 1;
  gApplicationLog.open = 0;
  gApplicationLog.file = 0;
}

void SetApplicationLogEnabled(bool enabled) { gApplicationLog.enabled = enabled ? 1 : 0; }

void SetSessionLogFolder(const std::string& folder) { LogFolderOverride() = folder; }

std::string SessionLogFolder() {
  if (!LogFolderOverride().empty()) return LogFolderOverride();
  std::string config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
    config = xdg;
  else
    config = HomeFolder() + "/.config";
  std::string folder = config + "/" + kSuiteFolder;
  MakeFolder(folder);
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
  ReportOSError(FSClose(int16_t(target->file)));
  target->open = 0;
  target->file = 0;
}

void WriteLogEntryTo(SessionLogTarget* target, std::string_view message, const FSSpec* fileToOpen) {
  // Work on a copy of the four fields and store them back at the end, as the
  // target may be moved by what the alerts below do.
  SessionLogTarget t = *target;
  if (!t.enabled) {
    if (t.open) {
      ReportOSError(FSClose(int16_t(t.file)));
      t.open = 0;
      t.file = 0;
    }
    *target = t;
    return;
  }
  std::string line = FrameLogLine(message, t.open != 0);
  if (t.open) {
    ReportOSError(WriteLine(int16_t(t.file), line));
    *target = t;
    return;
  }
  if (!fileToOpen) return;

  FSSpec spec = *fileToOpen;
  int16_t ref = 0;
  OSErr err = CreateAndOpen(spec, &ref);
  if ((err == kErrAccessDenied || err == kErrSharingViolation) && spec.name[0] >= 2) {
    // Another running copy may hold the usual file: go on in the first of the
    // names with "A".."Z" as their second character that opens.
    for (char letter = 'A'; letter <= 'Z' && err != noErr; ++letter) {
      spec.name[2] = static_cast<unsigned char>(letter);
      err = CreateAndOpen(spec, &ref);
    }
  }
  if (err != noErr) {
    ReportOSError(err);
    *target = t;
    return;
  }
  t.open = 1;
  t.file = uint32_t(uint16_t(ref));
  t.spec = spec;
  int32_t length = 0;
  err = GetEOF(ref, &length);
  if (err == noErr && length > kLogResetSize &&
      ConfirmAlert("The log file length is greater than 300K. Do wish to reset it?", "Yes", "No") ==
          1)
    err = SetEOF(ref, 0);
  if (err == noErr) err = SetFPos(ref, fsFromLEOF, 0);
  if (err == noErr) err = WriteLine(ref, line);
  ReportOSError(err);
  *target = t;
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

void WriteLogEntry(std::string_view message, bool applicationLog) {
  DesignRecord* design = gCurrentDesign;
  FSSpec spec;
  const FSSpec* file = nullptr;
  if (applicationLog || !design || (!design->logOpen && !DesignHasFile(design))) {
    if (!gApplicationLog.open &&
        FSMakeFSSpec(SessionLogFolder(), kApplicationLogName, &spec) == noErr)
      file = &spec;
    WriteLogEntryTo(&gApplicationLog, message, file);
    return;
  }
  SessionLogTarget target = LoadDesignLog(design);
  if (!target.open && DesignHasFile(design) &&
      FSMakeFSSpec(design->fileSpec.folder, DesignLogName(FSSpecName(design->fileSpec)), &spec) ==
          noErr)
    file = &spec;
  WriteLogEntryTo(&target, message, file);
  StoreDesignLog(design, target);
}

void WriteLogEntry(ConstStringPtr message, bool applicationLog) {
  WriteLogEntry(std::string_view(reinterpret_cast<const char*>(message + 1), message[0]),
                applicationLog);
}

void CloseDesignLog(DesignRecord* design) {
  if (!design) return;
  SessionLogTarget target = LoadDesignLog(design);
  CloseLogTarget(&target);
  StoreDesignLog(design, target);
}
