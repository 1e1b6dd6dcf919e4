// The ASCII schematic import: an ASCII schematic database file becomes a new
// sheet with its settings, text styles, graphics, texts, decals, the
// components, symbols and net symbols placed from them, packages, buses and
// nets. A file that fails
// anywhere leaves no sheet behind.
//
//   AsciiImportResult result;
//   if (!ImportSchematicAsciiFile(&spec, &result))
//     ShowError(AsciiImportErrorText(result.errorCode), result.errorLine, result.errorLineText);
//   else
//     ... result.sheet is the caller's; result.notes says what was cut ...
//
// Nothing read is trusted: designators, prefixes and names are cut to their
// fields and noted; component ids, definition numbers and coordinates
// (scaled by *UNITS, moved by *OFFSET) outside 16 bits stop the import.
//
// Packages take their sections, pin swaps and hidden connections from the
// file; buses and nets are rebuilt from their wires, or from PATH polylines
// and PIN records (SchematicAsciiNets.cpp). The import works on the new sheet
// as the current sheet and puts the former current sheet back at its end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/parsing/AsciiLexer.h"
#include "platform/core/Files.h"
#include "schematic/database/records/SheetRecords.h"

// Import errors (positive; the reader's are negative).
enum : int16_t {
  kAsciiImportElementNumberUsed = 1,
  kAsciiImportUndefinedStyle = 2,
  kAsciiImportUndefinedDecal = 3,
  kAsciiImportUndefinedComponent = 4,
  kAsciiImportPinNotFound = 5,
  kAsciiImportPinTaken = 6,
  kAsciiImportUndefinedJunction = 7,
  kAsciiImportUndefinedBus = 8,
  kAsciiImportSameJunction = 9,
  kAsciiImportUnspecifiedBus = 10,
  kAsciiImportNoEndPoint = 11,
  kAsciiImportIndexUsed = 12,
  kAsciiImportBadUnits = 13,
  kAsciiImportOutOfRange = 14,
  kAsciiImportTooManySections = 15,
  kAsciiImportNotNetSymbol = 16,
  kAsciiImportNoMemory = 17,
  kAsciiImportEmptyDecal = 18,
  kAsciiImportLibrarySymbolMissing = 19,
  kAsciiImportNetInOtherBus = 20,
  kAsciiImportBadPin = 23,
  kAsciiImportWrongFileKind = 24,
  kAsciiImportTooManyPins = 25,         // an item or decal of more than 128 pins
  kAsciiImportJunctionFull = 26,        // more wires meet at a point than a junction holds
  kAsciiImportTooManyWires = 27,        // every wire number of the sheet is taken
  kAsciiImportTooManyBusSegments = 28,  // every bus segment number of the sheet is taken
  kAsciiImportPathTooLong = 29,         // a net's PATHs chain into more points than a wire holds
};

struct AsciiImportResult {
  SheetRecord* sheet = nullptr;  // the new sheet on success
  int32_t errorCode = 0;         // import (positive) or reader (negative) error
  int32_t errorLine = 0;         // the line on or before which it was found
  std::string errorLineText;
  std::vector<std::string> notes;  // what was cut or left out, by line
  // Beside each note, its kind ("net name cut"): notes of one kind differ only
  // in where and what, so that a kind that comes many times can be summed up.
  std::vector<std::string> noteKinds;
};

bool ImportSchematicAscii(const AsciiInput& input, const std::string& name, AsciiImportResult* result);
bool ImportSchematicAsciiFile(const FSSpec* spec, AsciiImportResult* result);

// The message of an import or reader error code.
std::string AsciiImportErrorText(int32_t code);
// The error dialog of an ASCII file (dialog 1022 of both programs that read
// them, shown with the dialog flags given): item 3 names the file, what could
// not be done with it ("imported", "converted") and the message of the code;
// item 4 holds the text of the line, item 5 its number ("Error encountered
// on or before line 3.").
void ShowAsciiFileError(int16_t dialogFlags, const FSSpec& file, std::string_view failed, int32_t code, int32_t line,
                        const std::string& lineText);
