// The File menu's router items: Import > "Trailblazer Doc...", "Tracker
// Doc..." and "Router ASCII Doc...", which choose a results file and import
// it into the current design.
#pragma once

#include <cstdint>

#include "platform/core/Files.h"

// The open dialog for a results file: "Tracker Files", "Trailblazer Files"
// (with the Trailblazer flag) and "All Files"; folder and filter remembered in
// dialog-location slot 4 (Trailblazer), 5 (slot flag) or 0. True when chosen.
bool ChooseRouteFile(FSSpec* spec, bool trailblazer, bool slotFlag);

// Import > router item 2258 (Trailblazer), 2259 (Tracker) or 2260 (ASCII) on
// the current design, with the defaults' "Auto-Thermal Placement" and merge
// mode as the import's options.
void RouteImportCommand(uint16_t id);

// Installs the router items into the File menu.
void InstallRouteExchange();
