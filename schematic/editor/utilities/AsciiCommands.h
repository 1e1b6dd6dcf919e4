// The ASCII schematic database in the editor: File > Export > ASCII
// Database... asks for the target version and "Reduce Elements" (dialog
// 1037) before the file name, and writes the front sheet; opening an ASCII
// file asks first and imports it into a new untitled sheet, telling a failed
// import with its line (dialog 1022).
//
//   InstallAsciiCommands();   // at start-up, before documents are opened
#pragma once

#include <cstdint>
#include <string>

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
// Dialog 1022: the message, the line's text and its number.
void ShowAsciiImportError(const AsciiImportResult& result);

inline constexpr const char kAsciiOpenQuestion[] =
    "The document \"%s\" is an ASCII file, and will be opened as an Untitled drawing.";
