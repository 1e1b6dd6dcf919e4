// What must hold of a sheet's nets after every wiring operation, checked from
// the records alone: every wire in one net and in the slots its ends name,
// every node's wire count and net link right, no empty net, wire numbers
// unique and reserved, bus members live nets of the sheet, labels owned by
// live wires. The normal form adds: junctions only where three wires meet
// (or fixed), a pin node in every unheld net, flags following the wires.
#pragma once

#include <string>

#include "schematic/database/records/SheetRecords.h"

namespace sheet_fixture {

// "" when everything holds, else what does not.
std::string CheckSheetNets(SheetRecord* sheet);
std::string CheckNormalForm(SheetRecord* sheet);

}  // namespace sheet_fixture
