// The manufacturing reports as the user asks for them: the save dialog of
// each report, its files, and the report bodies that walk the current design.
//
//   ExportDrillReportFile(kDrillModeRelative, kReportExcellon);  // a menu choice
//   ExportIPC356Netlist();                                        // the CAD export's format 7
//
// Four reports share one body (WriteDrillReport): the drill list and the
// Excellon program of the drill templates, and the device-centre and GenCAD
// placement files of the placed devices. The IPC-D-356A net list has its
// own. Each report asks which operating system the file is for (its line
// end) before it writes anything, and is written whole or not at all
// (ReportOutput.h).
//
// The board editor's menus reach these through the hooks of its File menu
// (InstallReportCommands); the photoplotter offers the placement files
// through its export hook (OutputCommandHook).
#pragma once

#include <cstdint>
#include <vector>

#include "board/database/records/DesignRecord.h"
#include "board/outputs/reports/ReportOutput.h"
#include "platform/core/Files.h"
#include "platform/core/Types.h"

// Shown when a drill list or Excellon program finds no drill template, with
// where to make one.
inline constexpr const char kNoDrillTemplate[] =
    "A Drill Template Tool for this design could not be located in the data base. You should "
    "create one! It is made with Edit > Make Special Tooling...: choose \"Drill Template\" and "
    "press \"Make It\".";

// Whether the design holds a drill template (an object named "DRILL TEMPLATE").
bool HasDrillTemplate(const DesignRecord* design);

// Report kinds.
enum : int16_t {
  kReportDrillList = 0,
  kReportExcellon = 1,
  kReportDeviceCentre = 2,
  kReportGenCad = 3,
};

// The save dialog of a report kind and mode: its prompt, file kind text and
// output kind, and the suffix its proposed name gets ("_rDrl", "_AxDrl",
// "_Ctr", "_Plc"...).
ReportFileDialog DrillReportDialog(int16_t mode, int16_t kind, const char** suffix);

// Asks for the report's file (proposing the design file's name less its
// extension, or "Untitled", with the kind's suffix and extension), the
// segmentation of drill files, then writes the report of the current design.
// Cancel sets gPlotOutputFailed and writes nothing; a chosen name longer than
// 23 characters is cut after asking.
void ExportDrillReports(int16_t mode, int16_t kind);
// The report body over the current design's objects: drill templates for
// kinds 0 and 1 (the alert "A Drill Template Tool for this design could not
// be located in the data base. You should create one!" when there is none),
// every object with pads for kinds 2 and 3. Writes only while gPlotToFile is
// set. limit: the segment limit in bytes, -1 none. False when there was
// nothing to write (no drill template, gPlotOutputFailed already set, or
// gPlotToFile clear).
bool WriteDrillReport(int16_t mode, int16_t kind, int32_t limit);

// The report into a file already chosen, with the dialog state its further
// files are asked with: made, written and ended as one. 0 when written,
// kErrCancelled when the user ended it (or nothing was there to write), or the
// error, which has been reported.
OSErr WriteDrillReportFile(const FSSpec* spec, const ReportFileDialog& dialog, int16_t mode, int16_t kind,
                           int32_t limit);
OSErr WriteIPC356NetlistFile(const FSSpec* spec, const ReportFileDialog& dialog);

// ExportDrillReports with gPlotToFile raised around it, then the arrow cursor.
void ExportDrillReportFile(int16_t mode, int16_t kind);

// Asks for the file ("Save IPC NetList File As:", proposing the design file's
// name less its extension and "_IPC.txt") and writes the current design's
// IPC-D-356A net list.
void ExportIPC356Netlist();

// The design's objects in list order; a list that runs into itself ends
// where it repeats.
std::vector<Handle> DesignObjectList(const DesignRecord* design);

// The output hook of the CAD text-file dialog and of the photoplotter's
// export menu: radio 8 the device-centre file, 9 the GenCAD placement file,
// 10 the pen plot of the design's fabrication tools (through the hook below;
// nothing while the pen-plot commands are not installed); any other radio
// does nothing. True.
bool OutputCommandHook(int16_t radio);

// Puts the reports behind the board editor's File menu: the drill and
// placement choices of "Export Drill && Other..." and the CAD export's
// IPC-D-356A format.
void InstallReportCommands();
