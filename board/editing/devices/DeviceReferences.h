// The master references of a design's devices: a new device gets an entry of
// one pair (the design's serial, the next running number) in the design's
// master-reference table (board/database/records/MasterReferenceTable.h);
// running numbers count downward from the design's counter.
//
//   AssignMasterReference(object, &design->masterReferenceSerial);
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "platform/core/Types.h"

// Lowers the counter by 1 and gives the object a new entry of one pair
// (designSerial, counter) in the current design's table; false (and the
// object as it was) when memory is short or there is no design.
bool AssignMasterReference(Handle object, uint32_t* counter);
// The device of the current design whose reference designator is the text
// (upper-cased, without leading and trailing blanks and line feeds): first
// one whose stored designator has that length and is the text, else the
// first whose designator upper-cased and trimmed is. None for an empty text.
Handle FindDeviceByReference(ConstStringPtr text);

// Every device of the design whose entry is missing (index 0, or naming no
// entry of the table) gets a new one from the design's counter; the number
// of devices that got one.
int32_t RepairMasterReferences(DesignRecord* design);
