// The board editor's start-up and shut-down: the application main that the
// platform's StartApplication calls, the early set-up, the start callback that
// brings the shell up in its fixed order, the limits and hooks of the start
// settings, and the quit sequence.
//
//   int main(int argc, char** argv) {
//     return StartApplication(argc, argv, "boardeditor", 1128, AppMain);
//   }
#pragma once

#include <cstdint>

#include "platform/core/Files.h"
#include "platform/ui/Events.h"

constexpr int16_t kBoardEditorIconId = 1128;
inline constexpr const char kBoardEditorProgram[] = "boardeditor";

// The single-instance check (a second start hands its command line over and
// ends with 0), the application zone, the early set-up, the hooks, the start
// callback and the event loop. Returns 0.
int AppMain();
// The same for a program built on the board editor: its name for the
// single-instance check, its application name, and its start callback.
int AppMainFor(const char* program, const char* applicationName, bool (*startCallback)());
// Failure frames, the text-record pool, the kit's application record with
// menu bar 16, and the document handlers.
// The application name is the board editor's unless given.
void AppEarlyInit(const char* applicationName = nullptr);
// AppInit, then InstallStartHooks; always true.
bool AppStartCallback();
// The shell in its fixed order: command handler, menu-adjust hook, text
// styles, program folder, Font menu and font table, defaults record, sine
// table and stroke font, scrap documents, preferences, the main window's
// maximised state, library channels and folder, the session log's first line.
void AppInit();
// At most 4 design windows and 3 footprint editors, board coordinates up to
// 32000, the engineering-change import's default placement area.
void InstallStartHooks();
// Lets every event through.
bool AppMessageFilter(const EventRecord* event);
// The kit's quit hook: QuitBoardEditor(true).
bool AppQuitHook();
// The session is ending: QuitBoardEditor(false), and true only when no
// document window is left.
bool AppCanQuitCallback();
// Closes every window (a refused close keeps the program running: false),
// closes library channels 1 and 2, saves the preferences.
bool QuitBoardEditor(bool final);

// The board editor's file types and their extensions (design files,
// ASCII databases, libraries, the exchange and output files).
void RegisterBoardFileTypes();

// The folder the footprint libraries are listed from: the remembered one, or
// the program's folder.
extern FSSpec gLibraryFolderSpec;
void InitLibraryFolder();
