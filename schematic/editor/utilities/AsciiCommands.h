// The ASCII schematic database in the editor: File > Export > ASCII
// Database... asks for the target version and "Reduce Elements" (dialog
// 1037) before the file name, and writes the front sheet; opening an ASCII
// file asks first and imports it into a new untitled sheet under a progress
// window whose Cancel leaves no sheet (dialog 1021), telling a failed import
// with its line (dialog 1022).
//
//   InstallAsciiCommands();   // at start-up, before documents are opened
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "schematic/database/ascii/SchematicAsciiImport.h"
#include "schematic/database/ascii/SchematicAsciiWriter.h"

// The export's options, kept until the program ends.
extern AsciiExportOptions gAsciiExportOptions;

void InstallAsciiCommands();

// Dialog 1037; false when cancelled (the options stay as they were).
bool RunAsciiExportOptions();
// The sheet's nets tidied (CompressSheet), then the sheet written with the
// export's options.
bool ExportAsciiDatabase(SheetRecord* sheet, const FSSpec* file);
// Asks first, then imports the file into a new sheet (not yet shown); a
// failed import is told. None when declined or failed.
SheetRecord* ImportAsciiDatabase(const FSSpec* file);
// The import itself, under its progress window (the poll below): what
// ImportAsciiDatabase does once the person said to proceed, nothing told.
bool ImportAsciiWithProgress(const FSSpec* file, AsciiImportResult* result);
// The import's progress window: "Reading:", the file's name, the bar and Cancel.
constexpr int32_t kAsciiImportProgressDialog = 1021;
// The import's poll (installed as gSchematicDatabaseHooks.asciiImportPoll):
// moves the window's bar to the bytes read and, once a tick of the clock (or
// every few hundred records), gives the window its pass; kErrCancelled after
// Cancel, kErrNoMemory when memory runs out. Nothing without the window.
OSErr PollAsciiImport(int32_t done, int32_t total);
// Dialog 1022: the file with the message, the line's text and its number.
void ShowAsciiImportError(const AsciiImportResult& result, const FSSpec& file);
// What an import that succeeded says of what it cut, chose or split (its
// notes): in a log window ("<name>.LOG", as the ECO import's log, which it
// replaces), headed by the file, which closes without asking to be saved;
// nothing without notes. A kind of note (kinds, beside the notes) that comes
// more than kAsciiNotesOfAKindInFull times is summed up: a line with the kind
// and its count, then its first kAsciiNotesShownOfAKind notes. The log is
// written in one piece.
void ShowAsciiImportNotes(const std::vector<std::string>& notes, const std::vector<std::string>& kinds,
                          const FSSpec& file);
constexpr size_t kAsciiNotesOfAKindInFull = 20;
constexpr size_t kAsciiNotesShownOfAKind = 10;
inline constexpr const char kAsciiImportLogHead[] = "ASCII Import:  ";

inline constexpr const char kAsciiOpenQuestion[] =
    "The document \"%s\" is an ASCII file, and will be opened as an Untitled drawing.";
