// The CAD part-list and net-list exports: the current design's parts, or its
// connections, as text files for other CAD systems and for an in-circuit
// tester, in one of seven layouts ("QORL", "Grb", "Cly", "Sci", "CVis",
// "MLTW", "HP3070"). Files are created with creator "QTXT" and type "TXT".
//
// Lines end with CR LF; the data lines of the MultiWire and HP3070 net lists,
// and the header lines of the HP3070 lists, end with CR LF LF. Other tools read
// these files, so every byte counts.
//
// The lines go through the shared text export (TextExport.h): one line buffer,
// one open file and a budget of the volume's free bytes. When the budget falls
// below 1024 bytes the export asks for a file on another volume to go on in
// (the shell's save dialog "Insert New Disc & Cont."). The file dialogs of the
// export live in the shell (board/shell/menus/CadExportCommand.h).
#pragma once

#include <cstdint>
#include <string>

#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/DesignRecord.h"
#include "platform/core/Files.h"
#include "platform/core/Types.h"

// Kinds of export (the design's output selector).
enum : int16_t { kCadPartList = 1, kCadNetList = 2 };

// Formats, as the format dialog numbers them.
enum : int16_t {
  kCadFormatQuorl = 0,           // "QORL": tab-separated net list
  kCadFormatGerber = 1,          // "Grb": slash records
  kCadFormatCalay = 2,           // "Cly": slash records, pins in parentheses
  kCadFormatSciCards = 3,        // "Sci": fixed columns
  kCadFormatComputerVision = 4,  // "CVis": numbered fixed columns
  kCadFormatMultiWire = 5,       // "MLTW": MultiWire (no part list: the file stays empty)
  kCadFormatHP3070 = 6,          // "HP3070": in-circuit tester lists
  kCadFormatIPC356 = 7,          // the IPC-D-356A net list, written by the outputs code
};

constexpr OSType kCadFileCreator = FourCC("QTXT");
constexpr OSType kCadFileType = FourCC("TXT ");

// Shown when lines of an export did not reach its file.
constexpr const char* kCadOutputIncomplete = "An error in the output document has occurred and it is not complete!!";

// The tag of a format that the proposed file name carries ("QORL" ...); ""
// for format 7 and any other number.
const char* CadFormatTag(int16_t format);
// The extension of a kind's files with its dot: ".PRT" (1), ".NET" (2); ""
// for any other kind.
const char* CadKindExtension(int16_t kind);

// What one export writes.
struct CadExportRecord {
  DesignRecord* design;
  int16_t kind;    // kCadPartList or kCadNetList; any other kind writes nothing
  int16_t format;  // 0..6
};

// ---- Writing ------------------------------------------------------------------------------

// Writes the whole file for the record's kind and format through the current
// text export (BeginTextExport), with the design made current meanwhile. A pin
// whose element is not found gets the access side "Unknown". Reading a part's
// net may repair the element's net references, as GetElementTie does. False
// when any line did not reach the file (no room left, a failed write).
bool WriteTesterNetlist(const CadExportRecord* record);

// Asks for the file an export goes on in once its volume is full: the save
// dialog with the prompt "Insert New Disc & Cont.", the proposed name, and the
// kind's filter and extension. previous is the file written so far. True with
// *spec when a file was chosen.
using CadNextFileProc = bool (*)(int16_t kind, const std::string& proposedName, const FSSpec* previous, FSSpec* spec);

// Writes the export into the file: created when missing ("QTXT", "TXT "),
// opened, written from position 0 with the volume's free bytes as the budget,
// cut at the final position and closed. When the budget falls below 1024
// bytes, the file is closed and nextFile is asked for another one, proposing
// the export-name buffer (gTextExport.exportName) less the kind's extension,
// "-" and the continuation count (2, 3, ...) with the extension; a cancelled
// question (or no nextFile) loses that line, and the next line asks again.
// File errors are shown with their code (gDatabaseHooks.shell.showErrorCodeAlert) and end the
// export; an export some of whose lines were lost ends with
// kCadOutputIncomplete (gDatabaseHooks.shell.showErrorAlert) instead of passing as done.
// 0 when every line reached the files; kErrCancelled after telling the user.
OSErr ExportCadFile(const CadExportRecord* record, const FSSpec* spec, CadNextFileProc nextFile);
