// The sheet window's handler: a click handed to the current tool (each tool
// in its own file: SheetSelectionTool, SheetTextTool, SheetWireTool,
// SheetBusTool, SheetShapeTool, SheetPlaceTool, the wiring code's connection
// and net-name tools), the keys (Escape back to the selection tool, arrow
// nudges held at the drawing area's edge), the rubber band kept up at idle
// (SheetToolFeedback) and the window's drawing. Start-up hands the handler
// down to the sheet windows as their content procedure.
//
//   HandSheetWindowHandlers({SheetWindowHandler, ...});   // InstallSheetTools
//   SheetMouseDown(sheet, message);           // a press in the window
#pragma once

#include <cstdint>

#include "platform/ui/Windows.h"
#include "schematic/database/records/SheetRecords.h"

uint8_t SheetWindowHandler(WindowRef window, const WindowMessage* message);
// Start-up: the handler for every sheet window and its two panes, the tools'
// grid snapping for the wiring code.
void InstallSheetTools();

// A mouse-down (or double click) in a pane of the sheet's window.
void SheetMouseDown(SheetRecord* sheet, const WindowMessage* message);
