// File > Import > "New Parts List..." and "Netlist..." on the current design,
// put in place at start-up (InstallListImportCommands).
//
// After a parts-list import the new parts all lie at the board origin; the
// automatic placement spreads them when it has put its routine into
// gPlaceImportedPartsHook (the "Place Parts Option" question is its own).
#pragma once

#include <cstdint>

// Places the design's objects after the first objectCount (the parts just
// imported). None until automatic placement installs it: the parts then stay
// where the import put them.
extern void (*gPlaceImportedPartsHook)(int32_t objectCount);

// The File menu's two list imports by command id (2255, 2256).
void ListImportCommand(uint16_t id);
void InstallListImportCommands();
