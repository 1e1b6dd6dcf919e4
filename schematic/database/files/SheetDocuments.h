// Sheet documents: the open sheets of the program and the document commands
// built on reading and writing sheet files: open, save, save under another
// name, save every modified project sheet, close.
//
// The documents are held without windows: the list of open sheets stands in
// for the sheet windows (the front one is gCurrentSheet), and what the
// editor, the ASCII database and the DXF export do along the way reaches
// them through the documents' part of gSchematicDatabaseHooks, which the
// program fills; what the editor keeps beside a sheet goes with it through
// the chain gSheetDisposals.
//
//   SheetRecord* sheet = OpenSchematicDocument(&spec);    // told when it fails
//   ... edit, MarkSheetModified(sheet) ...
//   SaveDocument(sheet, kSheetDocument, false);
//   CloseSheet(sheet, kCloseSaving);
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/FileDialogs.h"
#include "schematic/database/files/SheetFile.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"

// Document kinds of SaveDocument and SaveDocumentAs.
enum SheetDocumentKind : int16_t {
  kSheetDocument = 1,
  kAsciiDocument = 3,
  kDxfDocument = 5,
};

// CloseSheet's modes.
enum SheetCloseMode : int16_t {
  kCloseAsking = 1,
  kCloseSaving = 3,
  kCloseDiscarding = 4,
};

// The answers of the save-changes question (SaveChangesAnswer) are with the
// library's hooks, which ask it.

// The open sheets, front first.
const std::vector<SheetRecord*>& OpenSheets();
// Adds a sheet to the open sheets in front and makes it current.
void ShowSheetDocument(SheetRecord* sheet);

// The open sheet whose file it is, or none; projectSheetNumber (may be null)
// gets the sheet's project number, or, when no open sheet matches, the
// number of the project sheet whose file it is (0 for none).
SheetRecord* FindSheetWindowByFile(const FSSpec* file, int16_t* projectSheetNumber);

// Opens a sheet file (or imports an ASCII database) as a new open sheet, or
// brings the open sheet of that file to the front. Tells its own failures
// ("There is not enough memory available to load the file." for memory).
// The sheet, or none.
SheetRecord* OpenSchematicDocument(const FSSpec* file);
inline constexpr const char kNoMemoryToLoadMessage[] = "There is not enough memory available to load the file.";

// Writes the sheet as the kind; asks for a name when askName is set, when the
// kind is not a sheet file, or when the sheet has no file. False when
// cancelled or failed (told).
bool SaveDocument(SheetRecord* sheet, SheetDocumentKind kind, bool askName);
// The Save As dialog of the kind; false when cancelled or when the chosen
// file is open in another sheet.
bool SaveDocumentAs(SheetRecord* sheet, SheetDocumentKind kind, FSSpec* file);
// Saves every loaded, modified project sheet; the number saved.
int32_t SaveAllModifiedSheets();
// The open dialog for sheet files (and ASCII databases when asked).
bool AskSchematicFile(StandardFileReply* reply, bool withAscii);

// Closes a sheet: kCloseAsking asks to save a modified sheet (no question
// installed: the sheet stays open), kCloseSaving saves it, kCloseDiscarding
// drops its changes. A pending page-setup change is written into the file
// unless the changes were dropped. False when the sheet stays open (cancelled
// or a failed save); otherwise the sheet is freed.
bool CloseSheet(SheetRecord* sheet, SheetCloseMode mode);
// Frees the sheet and all it holds (the package lists only outside a project).
void DisposeSheetRecord(SheetRecord* sheet);

// The page setup of a sheet: its print record and output scale (none when the
// sheet has no page setup). Setting replaces (and frees) the old record and
// marks the block to be written.
Handle GetSheetPrintRecord(SheetRecord* sheet, int16_t* outputScale);
void SetSheetPrintRecord(SheetRecord* sheet, Handle printRecord, int16_t outputScale);

// The remembered folder and filter of a file dialog slot (0: sheet files).
void GetDialogFolder(int16_t slot, std::string* folder, int16_t* filterIndex);
void SetDialogFolder(int16_t slot, const std::string& folder, int16_t filterIndex);
