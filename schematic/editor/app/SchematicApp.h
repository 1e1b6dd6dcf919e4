// The schematic editor's start-up and shut-down: the application main that
// the platform's StartApplication calls (one running copy per user: a second
// start hands its documents over and ends), the early set-up, the start
// callback, the documents handed over, and the quit sequence.
//
//   int main(int argc, char** argv) {
//     return StartApplication(argc, argv, kSchematicProgram, kSchematicIconId, SchematicAppMain);
//   }
#pragma once

#include <cstdint>

#include "platform/core/Files.h"
#include "platform/ui/Events.h"
#include "schematic/editor/libraries/SymbolLibraryMenus.h"
#include "suite/library/LibraryFolders.h"

inline constexpr const char kSchematicProgram[] = "circuiteditor";
inline constexpr const char kSchematicAppName[] = "Quorl-Dozuvevara";
constexpr int16_t kSchematicIconId = 10;
constexpr int16_t kSchematicMenuBarId = 1;
inline constexpr const char kNoMemoryToRunMessage[] = "There is not enough memory available to run this application!";

constexpr OSType kSchematicCreator = FourCC("QCEA");

// The single-instance check, the application zone, the early set-up, the
// start callback and the event loop; 0.
int SchematicAppMain();
// Failure frames, the kit's application with menu bar 1, the document
// handlers, the find state, the program's start (gSchematicEditorHooks.
// programStart: the rooms' install and the program's own) and the menu-adjust
// hook.
void SchematicEarlyInit();
// Fonts, the sheet file module, the Font menu, the preferences, the main window's maximised state and the library
// folder.
bool SchematicAppInit();
// The quit sequence, from the quit hook (quitting) or when the session ends:
// closes every window (a refused save question keeps the program running:
// false), then saves the preferences.
bool QuitSchematicApp(bool quitting);

// The document handlers.
bool ShellOpenApplication();
bool ShellOpenDocument(const FSSpec* file);
bool ShellPrintDocument(const FSSpec* file);
bool ShellQuitApplication();
// The drop handler: files dropped on the project window while a project is
// open join it one by one (a file dropped alone tells why it cannot; of
// several, one message after the last tells that some could not). A drop on
// any other window does nothing.
bool ShellDropOnProject(const FSSpec* file, WindowRef window, int32_t index, int32_t count);
bool SchematicEventFilter(const EventRecord* event);

// The library folder of start-up: remembered folder slot 3, else slot 1, else
// the folder "Schematic Libraries" beside the program (remembered in slot 3
// when it exists), else the program's folder.
void InitSymbolLibraries();
