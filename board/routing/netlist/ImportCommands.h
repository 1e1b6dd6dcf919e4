// File > Import > "New Parts List..." and "Netlist..." on the current design,
// put in place at start-up (InstallListImportCommands).
//
// A parts-list import first asks where the new parts go (dialog 605 "Place
// Parts Option"; Cancel imports nothing). The new parts all lie at the board
// origin until the automatic placement (AutoPlaceParts) spreads them over
// that area.
#pragma once

#include <cstdint>

#include "platform/core/Types.h"

// The File menu's two list imports by command id (2255, 2256).
void ListImportCommand(uint16_t id);
void InstallListImportCommands();
