// The project window: the sheets of the open project, one row a sheet in
// project order, each with its number, its file name and three marks (shown
// in a window, held in memory, modified). A click selects a row, a double
// click shows the sheet, a drag moves it to another place, Backspace or
// Delete removes the selected sheet. The window's height follows the sheet
// count.
//
//   static const ProjectWindowActions actions = {ShowSheetOfProject, CloseTheProject};
//   HandProjectWindowActions(&actions);  // the project commands, at start-up
//   OpenProjectWindow();                 // after the project is set up
//   ...
//   InvalProjectWindowRow(0);            // after the list changed
//   CloseProjectWindow();
#pragma once

#include <cstdint>

#include "platform/ui/Windows.h"
#include "schematic/database/records/SheetRecords.h"

constexpr int16_t kProjectWindowKind = 103;
constexpr int16_t kProjectRowHeight = 15;
constexpr int16_t kProjectWindowWidth = 252;
constexpr int16_t kProjectHeaderHeight = 14;
constexpr int16_t kProjectListWidth = 272;

// What the window asks of the rooms above it (the editor's sheet windows and
// the project's commands), handed down by the project commands at start-up.
// None: a double click shows nothing, the close box closes only the window.
struct ProjectWindowActions {
  // Shows project sheet s in a window (loading it when needed); false when it could not.
  bool (*showSheet)(int32_t s);
  // The close box: closes the project and this window.
  void (*closeProject)();
};
void HandProjectWindowActions(const ProjectWindowActions* actions);
const ProjectWindowActions* ProjectWindowActionsInUse();

// Creates the window for the open project (titled with the project file's
// name, at the right edge of the window area) and shows it.
WindowRef OpenProjectWindow();
void CloseProjectWindow();
WindowRef ProjectWindow();

// Row n of the list (from 1), in the list pane's coordinates.
Rect ProjectRowRect(int32_t n);
// Marks row n for redrawing, 0 the whole list.
void InvalProjectWindowRow(int32_t n);
// Sets the window's height to the sheet count (15 pixels a sheet, within 100 to 5000).
void SizeProjectWindow();

// Removes sheet s (0: the selected row) from the project, closing a loaded
// sheet first (asking to save: a refusal changes nothing). False when refused.
bool RemoveSheetFromProject(int32_t s);

uint8_t ProjectWindowHandler(WindowRef window, const WindowMessage* message);
