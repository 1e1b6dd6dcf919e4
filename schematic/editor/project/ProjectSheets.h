// The operations on the open project's sheets that a person starts: adding
// an open sheet or sheet files, loading sheets into memory and unloading
// them, and keeping title blocks and the project window in step.
//
//   if (AddFileToProject(gCurrentSheet)) ...          // the front sheet window's
//   AddSheetsFromFiles(chosenFiles);                  // files chosen or dropped
//   SheetRecord* sheet = nullptr;
//   if (LoadProjectSheet(s, &sheet) == noErr) ...
//   CloseProjectSheets(0, kCloseAsking);              // all of them
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Files.h"
#include "schematic/database/records/SheetRecords.h"

// Does not update the database after unloading (or-ed into a close mode).
constexpr int32_t kCloseKeepDatabase = 0x100;

inline constexpr const char kSheetNameInProjectMessage[] = "There is already a file with that name in the project.";
inline constexpr const char kSomeFilesNotAddedMessage[] =
    "One or more of the selected files could not be added to the project.";

// Adds a loaded sheet to the project (saving an untitled one first, giving a
// drawing number that another sheet has a new one, and its local nets'
// automatic names that nets of other sheets have new numbers:
// project/ProjectNetNames.h). False when not added.
bool AddFileToProject(SheetRecord* sheet);
// Whether the file can be added: false when the project holds a file of its
// name already or its header is not a sheet of this version (told when
// messages is set).
// *windowSheet is the open sheet showing the file outside the project, if any.
bool FindProjectSheetByFile(const FSSpec* file, SheetRecord** windowSheet, bool messages);
// Adds the files one by one (messages for a single file; for several, one
// message after them when any could not be added), then updates the file. A
// sheet whose automatic net names must take new numbers is loaded, renumbered
// and left modified, to be saved with the project's other changes.
void AddSheetsFromFiles(const std::vector<FSSpec>& files);
// One file of several dropped on the project window, added as
// AddSheetsFromFiles adds each (messages when asked); the list and the
// project file follow at once. False when it was not added.
bool AddDroppedSheetFile(const FSSpec* file, bool messages);

// Loads sheet s (its file found first): 0, 995 when the file cannot be
// found, or the reader's code. A loaded sheet is returned at once.
OSErr LoadProjectSheet(int32_t s, SheetRecord** sheet);
// The packages whose sections on sheet s were changed while it was not
// loaded write their designators into its components again.
void RefreshPackageTextsOnLoad(int32_t s);
// Loads every sheet not loaded until an error or Escape.
void LoadAllProjectSheets();
// Unloads sheets (s = 0 all, -1 the selected row) with CloseSheet's mode;
// false when one refused to close. Without kCloseKeepDatabase the database
// is brought up to date afterwards.
bool CloseProjectSheets(int32_t s, int32_t mode);
// Lets the design database load the project sheets it collects and close
// again those it loaded (the tidying it did to them is not kept).
void InstallDesignSheetHooks();
// Title blocks of the shown project sheets follow the sheet numbers and total.
void RefreshProjectTitleBlocks();
