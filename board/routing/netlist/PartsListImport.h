// The parts-list import: every line of a "PART LIST" file becomes a placed
// part of the current design, a library footprint found by name or a
// footprint generated from a shape keyword and its sizes, with its reference
// designator and name texts.
//
//   int32_t before = 0;
//   if (ImportPartsList(&before)) ...the parts after the first `before` objects are new...
//
// The new parts all lie at the board origin; the File menu spreads them with
// automatic placement afterwards (AutoPlaceParts, ImportCommands.h).
// Sizes from the file are checked before a footprint is generated, so that
// every generated footprint stays inside the board's coordinates; a line
// that asks for more is refused with a message naming the line.
#pragma once

#include <cstdint>

#include "board/database/records/TextRecord.h"
#include "board/routing/netlist/ImportLines.h"
#include "platform/core/Files.h"
#include "platform/core/Types.h"

// The open dialog "Select Parts List File"; false when cancelled.
bool ChoosePartsListFile(FSSpec* spec);
// Asks for the file and imports it; *objectCount receives the number of
// objects the design had before. True when the file was read to its end.
bool ImportPartsList(int32_t* objectCount);
// The import of a file already chosen.
bool ImportPartsListFile(const FSSpec* spec, int32_t* objectCount);
// The import of a list already open (a file, or bytes in memory).
bool ReadPartsList(ImportFile* file, int32_t* objectCount);

// One part line as read and checked.
struct PartsListLine {
  Str255 partName;   // field 1, upper-cased, at most 20
  Str255 reference;  // field 2, upper-cased, at most 17
  Str255 footprint;  // field 5, upper-cased, at most 20
  Str255 sizes[3];   // fields 6 to 8, trimmed
  int32_t p[3] = {0, 0, 0};
};
// Reads the fields of a part line; every over-long field is cut with its
// message. False when the reference holds reserved characters and the
// person answers "NO".
bool ReadPartsListLine(const ImportLine& line, PartsListLine* part);
// Whether a shape keyword's sizes make a footprint that fits the board;
// when not, *why says which size is out of bounds.
bool PartSizesFit(int16_t kind, const int32_t p[3], std::string* why);

// Creates and labels one part at the board origin; false when nothing was made.
// *placeholder (may be null) tells whether the part got a placeholder because
// its line names no footprint or one that no library holds.
bool PlacePartsFromList(const unsigned char* partName, const unsigned char* reference, const unsigned char* description,
                        const unsigned char* shapeField, int32_t p1, int32_t p2, int32_t p3);
bool PlacePartsFromList(const unsigned char* partName, const unsigned char* reference, const unsigned char* description,
                        const unsigned char* shapeField, int32_t p1, int32_t p2, int32_t p3, bool* placeholder);
// Gives the design's last object its reference and name texts (reusing those
// added since textTail) and its name entries.
void LabelImportedPart(TextRecord* textTail, Handle object, const unsigned char* reference,
                       const unsigned char* partName);
// Looks the footprint up in EXT1, then EXT2, then the library folders; with
// place set, places it at the point. True when found.
bool FindFootprintInLibraries(const unsigned char* name, bool place, bool partial, Point at);
