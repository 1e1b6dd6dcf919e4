// File > Export > ECO... (command 221): the electrical state of the front
// sheet, or of the open project when the project window or a project sheet is
// in front, written as an engineering-change file for the board editor. Rule
// errors write no file: the ECO log lists them and stays open.
#pragma once

#include <string>

#include "kit/EcoContext.h"
#include "platform/core/Files.h"
#include "schematic/database/records/SheetRecords.h"

constexpr uint16_t kImportEcoCommand = 210;
constexpr uint16_t kExportEcoCommand = 221;
constexpr OSType kEcoFileType = FourCC("ECO ");
constexpr OSType kEcoFileCreator = FourCC("QCEA");  // the schematic editor

inline constexpr const char kEcoRuleFailureLine[] = "Could not export ECO due to design rule errors.";
inline constexpr const char kEcoMemoryMessage[] = "There was not enough memory available to complete the operation.";

// The front document: a project (project window, or a project sheet in
// front) gives no sheet, the project file's name less ".SPR" and its file; a
// sheet its title (its file name less ".SCM") and its file (an untitled sheet
// has none: *file is then empty). False when no sheet or project is in front.
bool EcoSourceName(SheetRecord** sheet, std::string* name, FSSpec* file);

void ExportSchematicEco();

// Registers the ECO file type ("ECO Files", ".ECO").
void RegisterEcoFileType();

// The shared end of both directions: error 8 as the memory warning, other
// codes through the schematic's error report (995 shows nothing).
void ReportEcoError(OSErr err);
