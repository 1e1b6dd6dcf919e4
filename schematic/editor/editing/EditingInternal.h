// What the editing room's files share and no other room uses.
#pragma once

#include <vector>

#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/records/SheetRecords.h"
#include "schematic/editor/editing/SheetSelection.h"

// Tidies each net of the list that is still on the sheet (tidying one may
// combine or remove another: a net freed meanwhile is passed over).
void NormalizeNetsStillOnSheet(SheetRecord* sheet, const std::vector<SheetNet*>& nets);
