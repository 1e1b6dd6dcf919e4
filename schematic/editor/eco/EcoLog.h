// The ECO log: what an engineering-change export or import reports, shown in
// a read-only scrolling window (kEcoLogWindowKind) over a temporary log file. The file
// is unique in the user's private folder and goes with the log; File > Save
// As... while the log is in front keeps a copy where the person says.
//
//   if (OSErr err = OpenEcoLog("design", &ecoFile)) ...;
//   WriteEcoLogLine("ECO Export:  ", "design.ECO", true);
//   ...
//   CloseEcoLog();   // the window and the temporary file go
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kit/DataStream.h"
#include "kit/EcoContext.h"
#include "platform/core/Files.h"
#include "platform/ui/Windows.h"

inline constexpr const char kEcoLogLineEnd[] = "\r\n";

struct EcoLogState {
  WindowRef window = nullptr;
  StreamRef stream = nullptr;
  FSSpec file{};           // the temporary log file
  std::string fileName;    // non-empty while the temporary file exists
  FSSpec ecoFile{};        // the ECO file the log is about (its folder for Save As)
  bool unsaved = false;    // lines written since the log was last saved
  bool preview = false;    // an import preview: lines without refresh turn the busy cursor
  int32_t quietLines = 0;  // lines without refresh during a preview
};
extern EcoLogState gEcoLog;

// Closes an open log, makes the temporary file and the log window (titled
// "<ecoName>.LOG", hidden until ShowEcoLog). On failure nothing is left.
OSErr OpenEcoLog(std::string_view ecoName, const FSSpec* ecoFile);
// Disposes of the window, closes the stream and deletes the temporary file.
void CloseEcoLog();
// Brings the log window to the front.
void ShowEcoLog();
// prefix + text + CR LF at the end of the log; refresh scrolls it into view.
void WriteEcoLogLine(std::string_view prefix, std::string_view text, bool refresh);
// Whole lines, each ended by kEcoLogLineEnd, at the end of the log in one
// write (many lines cost one pass of the file, not one each).
void WriteEcoLogLines(std::string_view lines, bool refresh);
// The save dialog, then the whole log through the safe writer; false when
// cancelled or failed (the failure is told).
bool SaveEcoLogAs();
uint8_t EcoLogWindowProc(WindowRef window, const WindowMessage* message);
// The whole log as written so far (the temporary file's contents); on a
// failed read the error, with text left empty.
OSErr EcoLogText(std::string* text);

// The source block of a state ("ECO SOURCE DESIGN:", its name, kind and
// revision, an empty line): into text with CR LF after each line, or, with
// none, into the log.
void LogEcoSource(const EcoContext* state, std::string* text);
void AppendEcoSourceLine(std::string* text, std::string_view line);
