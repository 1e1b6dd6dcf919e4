// The ASCII board database (".ASC", type "ASC", creator "QBD"): a plain-text
// image of one whole board design (settings, layer tables, tools, via stacks,
// components with their elements, text styles, texts, and nets with their
// ties and links) that people use to inspect, compare, repair and generate
// designs. A file is recognised by the keyword "*QUORL_LAMINA_LAYOUT" in its
// first 512 bytes.
//
// The writer produces it at three detail levels (Robust writes everything,
// Standard and Minimum the same smaller subset) through the shared text
// export (TextExport.h). The reader runs the grammar AsciiDatabase.y on the
// LR parse engine (YaccParse.h) and builds a new design; it accepts every
// level, tokens spread over lines at will and records in any order.
#pragma once

#include <cstdint>
#include <string>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignSettings.h"
#include "platform/core/Files.h"
#include "platform/core/Types.h"

constexpr OSType kAsciiFileType = FourCC("ASC ");
constexpr OSType kAsciiFileCreator = FourCC("QBD ");
constexpr const char* kAsciiHeaderKeyword = "*QUORL_LAMINA_LAYOUT";

// Detail levels.
enum : int16_t { kAsciiRobust = 1, kAsciiStandard = 2, kAsciiMinimum = 3 };
// The level the Save As dialog chose last (Minimum before any choice).
extern int16_t gAsciiDetailLevel;

constexpr const char* kAsciiOutputIncomplete = "An error in the output document has occurred and it is not complete!!";

// ---- Writing ------------------------------------------------------------------------------------

// Writes the whole file through the current text export (BeginTextExport).
// Before writing, the design's text styles are merged, counted and numbered
// (the most used first) and each text's style number is set; nothing else of
// the design changes. False when any line or block did not reach the file
// (no room left on the volume, a failed write).
bool WriteBoardAscii(DesignRecord* design, int16_t level);

// The ASCII branch of Save As once the file is chosen: the file name goes
// into the export-name buffer (cut to 29 characters after asking whether to
// go on; "NO" ends the export with kErrCancelled), the volume's free bytes
// become the budget, and the file is written at the level into a temporary
// file beside it, which replaces the file only when everything was written.
// Otherwise "An error in the output document has occurred and it is not
// complete!!" is shown and the file is left as it was. File errors are shown
// with their code. 0 on success, kErrCancelled when the export ended after
// telling the user.
OSErr ExportBoardAscii(DesignRecord* design, const FSSpec* spec, int16_t level);

// ---- Reading ------------------------------------------------------------------------------------

// Receives a file-system error code of the reader.
using AsciiErrorProc = void (*)(OSErr code);

// Parses the file into the design (which is made current meanwhile). True
// when the whole file was read without error. A syntax error is reported with
// the text of its line ("syntax error:  " + line) through ReportOrLogMessage.
// The unit parameter is kept for the "*USER" record and changes nothing.
bool ParseBoardAscii(const FSSpec* spec, AsciiErrorProc errorProc, int32_t unitParameter, DesignRecord* design);
// The same over bytes in memory.
bool ParseBoardAsciiBytes(const void* bytes, int32_t length, AsciiErrorProc errorProc, DesignRecord* design);

// Reads the file into a new design (through the shell's NewDesignRecord
// hook) that becomes gCurrentDesign: parse, then validation (net check, net
// numbers, object layer sets and master references, text layers, tooling
// objects first). A file that cannot be read or parsed is reported ("Parse
// Failure... unable to decode the selected file." goes to the session log),
// and then no design is left: the current design is the one before. 0, or
// kErrCancelled after a reported failure, kErrNoMemory when no design could
// be made.
OSErr ImportBoardAscii(const FSSpec* spec);
// The same over bytes in memory; the file specification (may be null) names the design.
OSErr ImportBoardAsciiBytes(const void* bytes, int32_t length, const FSSpec* spec);

// The validation that ends an import, on the design (made current): the net
// check, net numbers, every object's layer set and master reference, the text
// layer set, tooling objects first in the list, and settings kept within the
// ranges the editor relies on. May raise kErrNoMemory.
void ValidateBoardAsciiDesign(DesignRecord* design);

// Whether the file's first 512 bytes, upper-cased, hold "*QUORL_LAMINA_LAYOUT".
bool IsBoardAsciiFile(const FSSpec* spec);
// Why a file with neither a design's file tag nor that keyword is read as
// nothing at all, in words: it is empty, or it holds text (a damaged ASCII
// board database, for one), which no design of an older generation is. ""
// when it may be such a design.
std::string NotABoardFileCause(const FSSpec* spec);
