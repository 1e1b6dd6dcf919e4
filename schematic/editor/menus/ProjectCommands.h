// The Project menu (401-410) and the editor's side of an open project: the
// project file dialogs, opening and closing a project with its window,
// showing a project sheet in a sheet window, adding sheet files chosen
// several at a time.
//
//   InstallProjectCommands();               // start-up: the menu, hooks, the file type
//   OpenProjectWithWindow(&spec);           // a handed-over project file
//   ShowProjectSheet(3, nullptr);           // sheet 3 in its own window, in front
//   CloseCurrentProject();                  // false: a save question was cancelled
#pragma once

#include <cstdint>

#include "platform/core/Files.h"
#include "platform/ui/Windows.h"
#include "schematic/editor/menus/MenuTables.h"

inline constexpr const char kNothingToSaveMessage[] = "There are not any pages that require saving.";
inline constexpr const char kPurgeAllQuestion[] = "Are you sure you want to purge all sheets?";
inline constexpr const char kProjectFilesDescription[] = "Project Files";

// Shows project sheet s, loading it when needed. Without a window it opens
// (or brings forward) the sheet's own window; with a sheet window the window
// changes over to the sheet, the sheet it showed staying loaded. The sheet
// becomes current. False when the sheet could not be loaded (told).
bool ShowProjectSheet(int32_t s, WindowRef window);

// The "Open Project" dialog (project files, then every file), starting in the
// sheet files' remembered folder and remembering the one chosen.
bool ChooseProjectFile(FSSpec* file);
// "Create project named:": a new project file, opened with its window. False
// when cancelled or failed (told).
bool CreateProjectAsked();
// Opens the project file and shows its window, closing an open project first
// (a cancelled save question keeps it). Holding Control forces the sheets to
// be analysed again. False when not opened.
bool OpenProjectWithWindow(const FSSpec* file);
// Closes the open project: its sheets (asking to save each modified one), the
// database and file brought up to date, the window. False, with the window
// close cancelled, when a save question was cancelled: the project stays.
bool CloseCurrentProject();
// The "Add Sheets" dialog: several sheet files chosen at once, starting in the
// project file's folder, each added as AddSheetsFromFiles does.
void AddSheetsDialog();

// Fills the project's part of the menu state.
void GatherProjectMenuState(int16_t kind, WindowRef front, SchematicMenuState* state);

// The Project menu's handler, the project window's and the sheet documents'
// hooks, and the project file type.
void InstallProjectCommands();
