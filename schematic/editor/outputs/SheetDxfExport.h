// File > Export > DXF File...: the front sheet as a DXF drawing. The sheet is
// drawn by its ordinary drawing routines into the DXF writer's port; each
// component becomes a block inserted at the component's position, and the
// wires, junctions, buses and free texts follow as entities.
//
//   InstallSheetOutputs();                   // at start-up: the outputs' hooks
//   if (!ExportSheetDxf(sheet, &spec)) ...  // told already
#pragma once

#include "platform/core/Files.h"
#include "schematic/database/records/SheetRecords.h"

inline constexpr const char kCreatingDxfMessage[] = "Creating DXF File...";

// True when the file was written; on failure the old file is as it was.
bool ExportSheetDxf(SheetRecord* sheet, const FSSpec* file);

// Hands the sheet documents the outputs they save through, and the sheet
// windows' page breaks the printer's page of a sheet.
void InstallSheetOutputs();
