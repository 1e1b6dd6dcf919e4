// What the editing room's files share and no other room uses.
#pragma once

#include <vector>

#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/records/SheetRecords.h"
#include "schematic/editor/editing/SheetSelection.h"

// Tidies each net of the list that is still on the sheet (tidying one may
// combine or remove another: a net freed meanwhile is passed over). Every net
// of the list is on the sheet's list when it is called. A net the tidying
// takes away leaves the list with the net before it known (a
// SheetNetPredecessors of the sheet) rather than found by a walk from the
// list's head: a pass that tidies list after list keeps one for the whole
// pass and hands it in, instead of one gathered again for each list.
void NormalizeNetsStillOnSheet(SheetRecord* sheet, const std::vector<SheetNet*>& nets,
                               const SheetNetPredecessors* kept = nullptr);
