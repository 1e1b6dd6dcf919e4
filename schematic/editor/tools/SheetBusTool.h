// The bus tool: click by click a bus line of segments at 0, 45 or 90
// degrees, extending the bus it starts on and joining the one it ends on.
//
//   TrackBusLine(sheet, click);   // each click of the bus tool
#pragma once

#include <cstdint>

#include "platform/core/Types.h"
#include "schematic/database/records/SheetRecords.h"

// The bus tool at the snapped click point: the first click anchors (on a bus
// it extends that bus), each next one adds a segment constrained to 45
// degrees; a click on a bus ends the line there.
void TrackBusLine(SheetRecord* sheet, Point click);
