// The CAD part-list and net-list exports as the user reaches them: File >
// Export > "Partlist..." and "Netlist...", the dialog "CAD File Format" (328)
// that chooses the layout and makes files, and the save dialogs that name
// them. The files are written by the design database (CadExports.h).
#pragma once

#include <cstdint>
#include <string>

#include "board/database/records/DesignRecord.h"
#include "platform/core/Files.h"

constexpr int32_t kCadFileFormatDialogId = 328;

// Items of dialog 328.
enum : int16_t {
  kCadFormatDone = 1,
  kCadFormatMake = 3,
  kCadFormatFirstRadio = 4,  // radios 4..11: formats 0..7
  kCadFormatLastRadio = 11,
};

// The format chosen last (0..7), program-wide; the dialog starts with it.
extern int16_t gCadExportFormat;

// Export > "Partlist..." (selector 1) and "Netlist..." (selector 2) on the
// design: the defaults' output selector becomes the selector, the design's
// for the time of the dialog (its old value comes back after), and dialog
// 328 runs with the selector and gCadExportFormat. Nothing without a design.
void DoCadExportCommand(DesignRecord* design, int16_t selector);

// Dialog 328 "CAD File Format": the radio of *format is selected; choosing a
// radio chooses the format; "Make CAD File" makes one file (ChooseCadExport)
// and the dialog stays open for more; "DONE" ends it. *format becomes the
// last format chosen, however the dialog ended.
void CadFileFormatDialog(int16_t kind, int16_t* format);

// Makes one CAD file of the current design: kind 1 part list, 2 net list
// (other kinds nothing); format 7 hands over to the IPC-D-356A export.
// Otherwise the save dialog "Save CAD File As:" proposes the design file's
// name less its extension (or "Untitled"), the format's tag and ".PRT" or
// ".NET", filtered to the kind's files; the chosen name goes into the
// export-name buffer, cut to 29 characters after asking whether to go on;
// the file is written with the watch cursor showing (ExportCadFile), going
// on in further files that AskNextCadFile names when the volume is full.
void ChooseCadExport(int16_t kind, int16_t format);

// The save dialog "Insert New Disc & Cont." of an export that goes on in
// another file: the proposed name in the folder of the file before, the
// kind's filter. True with *spec when a file was chosen.
bool AskNextCadFile(int16_t kind, const std::string& proposedName, const FSSpec* previous, FSSpec* spec);
