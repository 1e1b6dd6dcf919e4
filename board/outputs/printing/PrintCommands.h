// The board editor's print commands and the manufacturing commands of the
// Layout menu, installed at start-up.
//
//   InstallPrintCommands();   // File > Print > ..., Layout > Get Drill Table
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"

// File > 2213 the printer set-up; Print: 2271 the fabrication tools, 2272 the check-print tools, 2275
// the net list, 2276 the parts list, 2278 the library of the channel shown.
void PrintCommand(int16_t windowKind, uint16_t id);

// Outputs what the design's output selector names: the tools (the pen options
// asked first when the design asks for its print dialogs), the parts or net
// list, or the library catalogue (names only or the entire library, asked).
// With the defaults' plot-instead-of-print flag set, the tools go to the pen
// plotter instead and a list is refused.
void PrintOrPlotOutput(int16_t windowKind, const LayerSet6* toolSets);

// File > "Printer Setup...": the page set-up of the design's print record
// (a new one for the default printer with Ctrl and Shift held), then the
// output scale; true when done, after which the Print items are offered.
bool DoPrinterSetup();

void InstallPrintCommands();
