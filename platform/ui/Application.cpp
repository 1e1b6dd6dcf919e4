#include "platform/ui/Application.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/core/SafeWrite.h"
#include "platform/core/Strings.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/KitInternal.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Presenter.h"

namespace {

ApplicationBlock gBlock{};
OpenApplicationProc gOpenApplication = nullptr;
OpenDocumentProc gOpenDocument = nullptr;
PrintDocumentProc gPrintDocument = nullptr;
QuitApplicationProc gQuitApplication = nullptr;
ReopenApplicationProc gReopen = nullptr;
DropFileProc gDropFile = nullptr;

std::vector<QueuedDocument> gQueue;
// The command line (counted from 1) each queued item came with, in step with
// gQueue: the messages of one line's documents are shown together.
std::deque<int32_t> gQueueLines;
int32_t gLineCount = 0;        // command lines and drops queued so far
int32_t gLastLineHandled = 0;  // the line of the item handed over last
bool gOpenApplicationAsked = false;
bool gStartHadDocuments = false;
bool gQuit = false;
bool gQuitting = false;

std::string gProgramName;
std::vector<std::string> gStartArguments;

std::string Lower(std::string s) {
  for (char& c : s) c = LowerAscii(c);
  return s;
}

}  // namespace

ApplicationBlock* GetApplicationBlock() { return &gBlock; }

namespace {

// Asked before the safe writer replaces a file that has other names.
bool AskAboutHardLinks(const std::string& path, int64_t links) {
  MessageBoxRequest request;
  request.title = GetApplicationName();
  request.text = "\"" + path + "\" has " + std::to_string(links - 1) +
                 " other name(s) (hard links). Saving makes a new file under this name only; "
                 "the other names keep the old contents. Save anyway?";
  request.icon = kWarningMessageIcon;
  request.buttons = {"Save", "Cancel"};
  return RunMessageBox(request) == 1;
}

}  // namespace

void InitApplication(std::string_view name, int16_t menuBarId) {
  SetHardLinkQuestion(AskAboutHardLinks);
  int16_t icon = gBlock.iconId;
  gBlock = ApplicationBlock{};
  gBlock.iconId = icon;
  size_t n = std::min(name.size(), sizeof(gBlock.name) - 1);
  std::memcpy(gBlock.name, name.data(), n);
  gBlock.name[n] = 0;
  gBlock.menuBarId = menuBarId;
  SetApplicationName(std::string_view(gBlock.name, n));
  if (menuBarId > 0) SetMenuBar(menuBarId);
}

void SetAppEventHandlers(OpenApplicationProc openApplication, OpenDocumentProc openDocuments,
                         PrintDocumentProc printDocuments, QuitApplicationProc quitApplication,
                         ReopenApplicationProc reopen, DropFileProc dropFile) {
  gDropFile = dropFile;
  gOpenApplication = openApplication;
  gOpenDocument = openDocuments;
  gPrintDocument = printDocuments;
  gQuitApplication = quitApplication;
  gReopen = reopen;
}

// ---- The document queue --------------------------------------------------------------

void QueueCommandLine(const std::vector<std::string>& arguments, const std::string& folder, bool fromSecondStart) {
  const int32_t line = ++gLineCount;
  bool print = false;
  bool any = false;
  bool onlyDocuments = false;  // after "--": a name that begins with "-" is a document too
  std::vector<std::string> notOptions;
  for (const std::string& a : arguments) {
    if (a.empty()) continue;
    if (!onlyDocuments && a == "--") {
      onlyDocuments = true;
      continue;
    }
    if (!onlyDocuments && Lower(a) == "-p") {
      print = true;
      continue;
    }
    if (!onlyDocuments && a[0] == '-') {
      notOptions.push_back(a);
      continue;
    }
    QueuedDocument d;
    d.path = (a[0] == '/' || folder.empty()) ? a : folder + "/" + a;
    d.print = print;
    gQueue.push_back(std::move(d));
    gQueueLines.push_back(line);
    any = true;
  }
  if (!notOptions.empty()) {
    QueuedDocument d;
    d.notOptions = std::move(notOptions);
    gQueue.push_back(std::move(d));
    gQueueLines.push_back(line);
  }
  if (!fromSecondStart && any) gStartHadDocuments = true;
  if (fromSecondStart && !any) {
    QueuedDocument d;
    d.reopen = true;
    gQueue.push_back(std::move(d));
    gQueueLines.push_back(line);
  }
}

const std::vector<QueuedDocument>& GetDocumentQueue() { return gQueue; }

namespace kit_internal {

bool QueueDroppedFiles(WindowRef window, const std::vector<std::string>& paths) {
  std::vector<std::string> files;
  for (const std::string& p : paths)
    if (!p.empty()) files.push_back(p);
  if (files.empty()) return false;
  const int32_t line = ++gLineCount;
  for (size_t i = 0; i < files.size(); ++i) {
    QueuedDocument d;
    d.path = files[i];
    d.dropped = true;
    d.dropWindow = window;
    d.dropIndex = int32_t(i + 1);
    d.dropCount = int32_t(files.size());
    gQueue.push_back(std::move(d));
    gQueueLines.push_back(line);
  }
  return true;
}

void ForgetDroppedFiles(WindowRef window) {
  if (window == kMainFrameWindow) return;
  for (size_t i = gQueue.size(); i-- > 0;) {
    if (!gQueue[i].dropped || gQueue[i].dropWindow != window) continue;
    gQueue.erase(gQueue.begin() + std::ptrdiff_t(i));
    gQueueLines.erase(gQueueLines.begin() + std::ptrdiff_t(i));
  }
}

}  // namespace kit_internal

namespace {

// The file of a queued path; false, with the person told, for a name the
// system cannot take.
bool QueuedFileSpec(const std::string& path, FSSpec* spec) {
  if (FSMakeFSSpecFromPath(path, spec) == noErr) return true;
  ShowInfoMessage("\"" + path + "\" cannot be opened: " + "the name is longer than the system allows.");
  return false;
}

void HandleQueuedDocument(const QueuedDocument& d) {
  if (!d.notOptions.empty()) {
    std::string names;
    for (const std::string& n : d.notOptions) names += (names.empty() ? "\"" : ", \"") + n + "\"";
    ShowInfoMessage(names + (d.notOptions.size() == 1 ? " was" : " were") +
                    " not opened: a name that begins with \"-\" is read as an option, and no "
                    "option is called so. Put -- before such a name to open the file.");
    return;
  }
  if (d.reopen) {
    GetPresenter()->WindowsChanged();  // the view brings the main window forward
    if (gReopen) gReopen();
    return;
  }
  FSSpec spec{};
  if (d.dropped) {
    // Its window went, or stopped taking files, since the drop: nothing to hand over.
    if (!AcceptsDroppedFiles(d.dropWindow)) return;
    if (QueuedFileSpec(d.path, &spec) && gDropFile) gDropFile(&spec, d.dropWindow, d.dropIndex, d.dropCount);
    return;
  }
  bool haveSpec = QueuedFileSpec(d.path, &spec);
  if (d.print) {
    if (gPrintDocument) gPrintDocument(haveSpec ? &spec : nullptr);
  } else {
    if (gOpenDocument) gOpenDocument(haveSpec ? &spec : nullptr);
  }
}

}  // namespace

bool HandleNextDocument() {
  if (!gOpenApplicationAsked) {
    gOpenApplicationAsked = true;
    if (!gStartHadDocuments && gOpenApplication) {
      gOpenApplication();
      return true;
    }
  }
  // What the handlers told about a line whose last items were forgotten (their
  // window went) is shown before anything else.
  if (gQueueLines.empty() || gQueueLines.front() != gLastLineHandled) kit_internal::ShowGatheredAlerts();
  if (gQueue.empty()) return false;
  QueuedDocument d = gQueue.front();
  gQueue.erase(gQueue.begin());
  const int32_t line = gQueueLines.front();
  gQueueLines.pop_front();
  gLastLineHandled = line;
  // What the handlers tell about this line's documents waits for its last
  // one: one box for them all rather than one per document.
  kit_internal::GatherAlerts(true);
  HandleQueuedDocument(d);
  kit_internal::GatherAlerts(false);
  if (gQueueLines.empty() || gQueueLines.front() != line) kit_internal::ShowGatheredAlerts();
  return true;
}

void ResetDocumentQueue() {
  gQueue.clear();
  gQueueLines.clear();
  gLastLineHandled = 0;
  kit_internal::DropGatheredAlerts();
  gOpenApplicationAsked = false;
  gStartHadDocuments = false;
}

// ---- Running and quitting ----------------------------------------------------------------

int32_t RunApplication() {
  DrawMenuBar();
  if (!gQuit) GetPresenter()->RunEventLoop();
  return 0;
}

bool RequestQuit() {
  if (gQuit) return true;
  if (gQuitting) return false;  // a hook that asks again while it runs
  gQuitting = true;
  bool agreed = gBlock.quitHook ? gBlock.quitHook() : true;
  gQuitting = false;
  if (!agreed) return false;
  gQuit = true;
  GetPresenter()->QuitEventLoop();
  return true;
}

bool QuitRequested() { return gQuit; }

void ForceQuit() {
  gQuit = true;
  GetPresenter()->QuitEventLoop();
}

void ResetQuit() {
  gQuit = false;
  gQuitting = false;
}

namespace kit_internal {
void HandleQuitRequest() {
  if (gQuitApplication && gQuitApplication()) return;
  SendCommand(nullptr, kQuitCommand, 0);
}
}  // namespace kit_internal

// ---- The program's start ------------------------------------------------------------------

void RecordApplicationStart(std::string_view programName, int16_t iconId, const std::vector<std::string>& arguments) {
  gProgramName.assign(programName);
  gBlock.iconId = iconId;
  gStartArguments = arguments;
  std::string folder;
  if (char* cwd = ::getcwd(nullptr, 0)) {
    folder = cwd;
    std::free(cwd);
  }
  QueueCommandLine(arguments, folder, false);
}

const std::string& GetProgramName() { return gProgramName; }
const std::vector<std::string>& GetStartArguments() { return gStartArguments; }
