// The application frame: the kit's application block (name, menu bar, quit
// hook, message filter), the application event handlers (open application,
// open documents, print documents, quit, reopen, dropped files), the queue of
// documents handed over on the command line or by a second start and of files
// dropped on windows, the single-instance check,
// the run loop and quitting.
//
// StartApplication, which makes the Qt application and the view (or, for a
// scripted run, the scripted presenter) and calls the program's main, is the
// view's: platform/qt/QtApplication.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Files.h"
#include "platform/ui/Events.h"

// ---- The application block ------------------------------------------------------
using QuitHook = bool (*)();  // false refuses the quit

struct ApplicationBlock {
  char name[64];      // zero-terminated, Windows-1252
  int16_t menuBarId;  // the bar InitApplication showed
  int16_t iconId;     // from StartApplication
  QuitHook quitHook;  // RequestQuit asks it; false cancels the quit
  // Asked when the session ends (the desktop logs out); false asks to keep running.
  QuitHook canQuitHook;
  MessageFilter messageFilter;  // every event passes it first; false swallows it
};

ApplicationBlock* GetApplicationBlock();

// Clears the application block, names the application (the title of message
// boxes) and shows menu bar menuBarId. Hooks are stored in the block after it.
// Also installs the question the safe writer asks before it replaces a file
// with other names (hard links).
void InitApplication(std::string_view name, int16_t menuBarId);

// ---- Application event handlers ---------------------------------------------------
// Each answers whether it handled the event.
using OpenApplicationProc = bool (*)();
using OpenDocumentProc = bool (*)(const FSSpec* file);
using PrintDocumentProc = bool (*)(const FSSpec* file);
using QuitApplicationProc = bool (*)();
// Called when a second start hands over no documents (the kit also brings the
// main window forward).
using ReopenApplicationProc = bool (*)();
// Called for each file dropped on a window that takes dropped files
// (Windows.h AcceptDroppedFiles): the file, the window it was dropped on
// (kMainFrameWindow: the main frame), its place among the files dropped
// together (from 1) and how many they were. A file whose window went, or no
// longer takes files, before its turn is not handed over.
using DropFileProc = bool (*)(const FSSpec* file, WindowRef window, int32_t index, int32_t count);

void SetAppEventHandlers(OpenApplicationProc openApplication, OpenDocumentProc openDocuments,
                         PrintDocumentProc printDocuments, QuitApplicationProc quitApplication,
                         ReopenApplicationProc reopen, DropFileProc dropFile = nullptr);

// ---- The document queue -------------------------------------------------------------
// A command line as handed to the program: arguments are document paths
// (relative ones against folder); "-p" (any case) makes every path after it a
// print request. Other arguments starting with "-" are skipped, except after
// "--", which makes every later argument a document. Each document is
// queued; a command line without documents queues a reopen request.
void QueueCommandLine(const std::vector<std::string>& arguments, const std::string& folder, bool fromSecondStart);
struct QueuedDocument {
  std::string path;
  bool print = false;
  bool reopen = false;  // a second start without documents
  // Names that began with "-" before any "--" and are no option: told, not opened.
  std::vector<std::string> notOptions;
  // A file dropped on a window (UserDropFiles): the window (kMainFrameWindow:
  // the main frame), its place in the drop (from 1) and how many were dropped.
  bool dropped = false;
  WindowRef dropWindow = kMainFrameWindow;
  int32_t dropIndex = 0;
  int32_t dropCount = 0;
};
const std::vector<QueuedDocument>& GetDocumentQueue();
// Hands the next queued item to its handler (open, print or drop; at the first call
// with nothing queued from the program's own command line, the open
// application handler runs once). True when a handler ran. Null events call it.
// The handler's one-button alerts about the documents of one command line (or
// the files of one drop) are shown together in one box after its last document, or before a dialog or
// message box the handler runs; alerts inside such a dialog show there.
bool HandleNextDocument();
// Forgets the queue and that the open application handler ran (tests).
void ResetDocumentQueue();

// ---- Running and quitting --------------------------------------------------------------
// Shows the menu bar and runs the event loop until the quit flag is set.
// Returns 0 (the exit status that a scripted run may change).
int32_t RunApplication();
// Asks the quit hook (when there is one); when it agrees the quit flag is set
// and the event loop ends after the current event. False when refused.
bool RequestQuit();
bool QuitRequested();
// Sets the quit flag without asking (a failed script, a fatal error).
void ForceQuit();
// Clears the quit flag (tests, and a program that runs the loop again).
void ResetQuit();

// ---- The program's start ------------------------------------------------------------------
// Recorded by StartApplication: the program's name (its resource folder), icon
// and command line (arguments after the program's own path).
void RecordApplicationStart(std::string_view programName, int16_t iconId, const std::vector<std::string>& arguments);
const std::string& GetProgramName();
const std::vector<std::string>& GetStartArguments();

// Makes sure one copy of the program runs per user: the first start serves a
// local socket named after the program and the user; a later start sends its
// command line (and folder) there and answers false, and the program ends. The
// running copy queues what it receives. True when this copy goes on (also when
// no socket can be had: then every start runs on its own). A scripted run
// (QUORL_SCRIPT) never hands over and serves nothing.
bool SingleInstanceCheck(std::string_view programName);
// The socket's path: "quorl-<program>-<user id>", with "-<QUORL_INSTANCE_TAG>"
// when that variable is set (tests run with a tag of their own), in the
// private runtime folder (FindPrivateRuntimeFolder); "" when there is none.
std::string SingleInstanceServerName(std::string_view programName);
// Ends serving (tests); the socket is freed.
void StopSingleInstanceServer();
// Whether the process at the other end of a connected local socket (its
// descriptor) runs as this user; both ends of a hand-over ask it.
bool LocalPeerIsThisUser(intptr_t descriptor);

// The stored form of a handed-over command line: magic "QSI1", then the folder
// and each argument as a 32-bit length (little-endian) and its bytes, after a
// 32-bit count. Decode checks every count and length against what is left.
std::string EncodeCommandLine(const std::string& folder, const std::vector<std::string>& arguments);
bool DecodeCommandLine(std::string_view bytes, std::string* folder, std::vector<std::string>* arguments);
// The most a handed-over command line may hold.
constexpr size_t kMaxHandedOverBytes = 1 << 20;
constexpr size_t kMaxHandedOverArguments = 4096;
