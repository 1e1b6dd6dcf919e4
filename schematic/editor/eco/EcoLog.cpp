// The ECO log window over its temporary file (see EcoLog.h).
#include "schematic/editor/eco/EcoLog.h"

#include <unistd.h>

#include <ctime>
#include <string>

#include "platform/core/SafeWrite.h"
#include "platform/core/Strings.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Folders.h"
#include "schematic/database/eco/EcoCollect.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "schematic/editor/textwindows/TextLogView.h"
#include "schematic/editor/windows/SheetWindows.h"
#include "suite/dialogs/BusyCursor.h"
#include "suite/dialogs/CommonDialogs.h"

// Keeps one ECO log at a time: a text window whose lines live in a temporary file, both tracked in
// gEcoLog. OpenEcoLog closes the former log, makes the file and its stream and hands the stream to
// the window; the write functions then append through the window and mark the log unsaved.
// SaveEcoLogAs copies the stream's text to a file the person chooses. The log ends through
// EcoLogWindowProc, whether the person closes the window or CloseEcoLog does, and the temporary
// file is deleted with it. While no window is open, lines written are dropped.
EcoLogState gEcoLog;

namespace {

constexpr OSType kLogTextType = FourCC("TEXT");
constexpr int16_t kLogDocumentWidth = 1984;
constexpr int16_t kLogDefaultHeight = 160, kLogDefaultWidth = 480;
// Every so many quiet lines of a preview are shown at once.
constexpr int32_t kPreviewRefreshEvery = 101;

bool gClosingEcoLog = false;  // CloseEcoLog asks the window to go: no save question

void RegisterLogType() { RegisterFileType(kLogTextType, "TXT", "Text Files"); }

// A file of our own in the user's private folder under a name no other log
// has (several programs may run at once): made exclusively, so it is new.
OSErr MakeLogFile(FSSpec* file, std::string* name) {
  std::string folder;
  if (OSErr err = FindPrivateRuntimeFolder(&folder)) return err;
  const std::string pid = std::to_string(::getpid());
  // Process 412 tries ZQ_ECO-412.LOG, then ZQ_ECO-412-1.LOG and so on up to -999.
  for (int32_t n = 0; n < 1000; ++n) {
    *name = n == 0 ? "ZQ_ECO-" + pid + ".LOG" : "ZQ_ECO-" + pid + "-" + std::to_string(n) + ".LOG";
    // Not found is the answer hoped for here, since the file is yet to be made.
    if (OSErr err = FSMakeFSSpec(folder, *name, file); err && err != kErrFileNotFound) return err;
    const OSErr err = FSpCreate(file, 0, kLogTextType, 0);
    // The creation itself decides whether the name was free. Only a taken name leads to another
    // try; success and every other error end the search.
    if (err != kErrFileExists) return err;
  }
  return kErrFileExists;
}

// The remembered rectangle when the desktop can show it, else the kit's
// default made 160 high and 480 wide.
Rect LogWindowFrame() {
  if (gSchematicPrefs) {
    const int16_t* f = gSchematicPrefs->ecoLogFrame;
    // The four numbers are top, left, bottom and right, in the order RememberLogFrame stores them.
    // An empty or inverted rectangle is passed over.
    Rect r{f[0], f[1], f[2], f[3]};
    if (r.bottom > r.top && r.right > r.left && FitRectToDesktop(&r)) return r;
  }
  Rect r;
  GetDefaultDocumentRect(&r);
  // The bottom and left edges stay and the other two move: a default of top 40, left 20, bottom
  // 600, right 800 becomes top 440, right 500.
  r.top = int16_t(r.bottom - kLogDefaultHeight);
  r.right = int16_t(r.left + kLogDefaultWidth);
  return r;
}

void RememberLogFrame(WindowRef window) {
  if (!gSchematicPrefs) return;
  Rect r;
  GetWindowBounds(window, &r);
  int16_t* f = gSchematicPrefs->ecoLogFrame;
  const int16_t now[4] = {r.top, r.left, r.bottom, r.right};
  // An unmoved window leaves the preferences unmarked, so closing the log alone gives no reason to
  // write them.
  if (f[0] == now[0] && f[1] == now[1] && f[2] == now[2] && f[3] == now[3]) return;
  for (int i = 0; i < 4; ++i) f[i] = now[i];
  MarkPreferencesDirty(kPrefsRecordBit);
}

// The stream closed and the temporary file deleted.
void ReleaseLogFile() {
  // The stream is closed before its file is deleted. Both tests fail once the fields are cleared,
  // so a second call, as CloseEcoLog makes after the window procedure, does nothing more.
  if (gEcoLog.stream) CloseFileStream(gEcoLog.stream, false);
  if (!gEcoLog.fileName.empty()) FSpDelete(&gEcoLog.file);
  gEcoLog.stream = nullptr;
  gEcoLog.fileName.clear();
  gEcoLog.file = FSSpec{};
  gEcoLog.unsaved = false;
}

std::string RevisionText(uint32_t revision) {
  if (revision == 0) return "Unknown";
  // The revision counts like the board editor's design times.
  const std::time_t t = std::time_t(int64_t(revision) - kEcoSeconds1904To1970);
  std::tm local{};
  localtime_r(&t, &local);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%d  %H:%M:%S", &local);
  return text;
}

}  // namespace

OSErr OpenEcoLog(std::string_view ecoName, const FSSpec* ecoFile) {
  // There is one gEcoLog, so the former log goes first, without a save question even when it is
  // unsaved.
  CloseEcoLog();
  FSSpec file{};
  std::string name;
  if (OSErr err = MakeLogFile(&file, &name)) return err;
  StreamRef stream = nullptr;
  OSErr err = OpenFileStream(&file, fsRdWrPerm, &stream);
  if (!err) err = SetStreamLength(stream, 0);
  if (err) {
    if (stream) CloseFileStream(stream, false);
    FSpDelete(&file);
    return err;
  }
  // The state is filled before the window is made because the window is given gEcoLog, and because
  // ReleaseLogFile finds the stream and file there if the window fails. The preview flag is not
  // touched and keeps its value.
  gEcoLog.stream = stream;
  gEcoLog.file = file;
  gEcoLog.fileName = name;
  gEcoLog.ecoFile = ecoFile ? *ecoFile : FSSpec{};
  gEcoLog.unsaved = false;
  gEcoLog.quietLines = 0;
  const Rect frame = LogWindowFrame();
  WindowRef window = NewDocumentWindow(
      &frame, std::string(ecoName) + ".LOG", false, kEcoLogWindowKind,
      kWindowCloseBox | kWindowGrowBox | kWindowZoomBox | kWindowVerticalScrollBar | kWindowHorizontalScrollBar,
      EcoLogWindowProc, &gEcoLog, WindowKindIconId(kEcoLogWindowKind));
  if (!window || !NewTextLogWindow(window, kLogDocumentWidth, nullptr, stream)) {
    // The window goes before the stream it was given is closed.
    if (window) DisposeWindow(window);
    ReleaseLogFile();
    return kErrNoMemory;
  }
  // Set last: until here the write functions see no window and do nothing.
  gEcoLog.window = window;
  return noErr;
}

void CloseEcoLog() {
  if (gEcoLog.window && IsValidWindow(gEcoLog.window)) {
    // The flag holds only during the request and tells EcoLogWindowProc to skip the save question.
    gClosingEcoLog = true;
    RequestWindowClose(gEcoLog.window);
    gClosingEcoLog = false;
  }
  gEcoLog.window = nullptr;
  // Does the work when the window was already gone or invalid and its procedure did not release
  // the file.
  ReleaseLogFile();
}

void ShowEcoLog() {
  if (gEcoLog.window) SelectWindow(gEcoLog.window);
}

void WriteEcoLogLine(std::string_view prefix, std::string_view text, bool refresh) {
  if (!gEcoLog.window) return;
  if (gEcoLog.preview && !refresh) {
    IdleSpinCursor();
    refresh = ++gEcoLog.quietLines % kPreviewRefreshEvery == 0;
  }
  std::string line(prefix);
  line += text;
  line += kEcoLogLineEnd;
  AppendTextLogLine(gEcoLog.window, line, refresh);
  gEcoLog.unsaved = true;
}

void WriteEcoLogLines(std::string_view lines, bool refresh) {
  if (!gEcoLog.window || lines.empty()) return;
  if (gEcoLog.preview && !refresh) IdleSpinCursor();
  // The text goes in as it stands, with no line end added, and does not count towards the
  // preview's refresh.
  AppendTextLogLine(gEcoLog.window, lines, refresh);
  gEcoLog.unsaved = true;
}

OSErr EcoLogText(std::string* text) {
  text->clear();
  StreamRef s = gEcoLog.stream;
  if (!s) return noErr;
  const int32_t end = GetStreamLength(s);
  // The window appends through this same stream, so the position is noted here and put back below
  // even when the read fails.
  const int32_t was = GetStreamPosition(s);
  text->resize(size_t(end));
  int32_t count = end;
  OSErr err = SetStreamPosition(s, 0);
  if (!err && end) err = ReadStream(s, text->data(), &count);
  // Fewer bytes than the stream's length count as an error, so a caller gets the whole log or an
  // empty text with the reason.
  if (!err && count != end) err = kErrEndOfFile;
  const OSErr back = SetStreamPosition(s, was);
  if (!err) err = back;
  if (err) text->clear();
  return err;
}

bool SaveEcoLogAs() {
  if (!gEcoLog.window) return false;
  RegisterLogType();
  FileDialogRequest request;
  request.prompt = "Save ECO Log as:";
  request.filters = {FileDialogFilter{"Text Files", {kLogTextType}}};
  request.name = GetWTitle(gEcoLog.window);
  // The dialog starts in the folder of the ECO file, not in that of the temporary log.
  request.folder = gEcoLog.ecoFile.folder;
  StandardFileReply reply;
  CustomPutFile(request, &reply);
  if (!reply.sfGood) return false;
  // A log that cannot be read back is not saved as an empty or partial copy
  // over the chosen file.
  std::string text;
  if (OSErr err = EcoLogText(&text)) {
    ReportFileError(err, gEcoLog.file, "read");
    return false;
  }
  if (OSErr err = SafeWriteWholeFile(&reply.sfFile, text.data(), int32_t(text.size()))) {
    ReportFileError(err, reply.sfFile, "written");
    return false;
  }
  // Cleared only once the text is written; after a cancel or an error the log stays unsaved and
  // closing it asks again.
  gEcoLog.unsaved = false;
  return true;
}

uint8_t EcoLogWindowProc(WindowRef window, const WindowMessage* message) {
  if (message->kind != kCloseBoxMessage) return 0;
  if (gEcoLog.unsaved && !gClosingEcoLog) {
    const SaveChangesAnswer answer = AskSaveChanges(GetWTitle(window));
    // Choosing to save is not enough: if the file dialog is cancelled or the read or write fails,
    // the window stays open so that the log is not lost.
    if (answer == kCancelClose || (answer == kSaveChanges && (!SaveEcoLogAs() || gEcoLog.unsaved))) {
      CancelWindowClose();
      return 1;
    }
  }
  // The bounds are taken while the window still exists, and only once the close is certain.
  RememberLogFrame(window);
  // The file is released only for the window gEcoLog names, so closing any other leaves the
  // current log alone.
  if (gEcoLog.window == window) {
    gEcoLog.window = nullptr;
    ReleaseLogFile();
  }
  return 0;  // the kit disposes of the window
}

// With a text the lines are collected for the caller; with null they go straight to the log,
// without a refresh.
void AppendEcoSourceLine(std::string* text, std::string_view line) {
  if (text) {
    *text += line;
    *text += kEcoLogLineEnd;
  } else {
    WriteEcoLogLine("", line, false);
  }
}

void LogEcoSource(const EcoContext* state, std::string* text) {
  // Starts as an empty Pascal string, so a state without a source name or pool prints a blank
  // name.
  Str255 name{};
  if (state->sourceName && state->pool) GetPoolPString(state->sourceName, state->pool, name);
  const char* kind = state->sourceKind == kEcoSourceBoard       ? "PCB"
                     : state->sourceKind == kEcoSourceSchematic ? "Schematic"
                                                                : "Unknown";
  AppendEcoSourceLine(text, "ECO SOURCE DESIGN:");
  AppendEcoSourceLine(text, "  Name:   " + PStrToString(name));
  AppendEcoSourceLine(text, std::string("  Kind:   ") + kind);
  AppendEcoSourceLine(text, "  Rev:    " + RevisionText(state->sourceTime));
  AppendEcoSourceLine(text, "");
}
