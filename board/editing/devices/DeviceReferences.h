// The master references of a design's devices: a new device gets an entry of
// one pair (the design's serial, the next running number) in the design's
// master-reference table (board/database/records/MasterReferenceTable.h);
// running numbers count downward from the design's counter.
//
//   AssignMasterReference(object, &design->masterReferenceSerial);
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"

// Lowers the counter by 1 and gives the object a new entry of one pair
// (designSerial, counter) in the current design's table; false (and the
// object as it was) when memory is short or there is no design.
bool AssignMasterReference(Handle object, uint32_t* counter);
// Every device of the design whose entry is missing (index 0, or naming no
// entry of the table) gets a new one from the design's counter; the number
// of devices that got one.
int32_t RepairMasterReferences(DesignRecord* design);
