// The selection tool on a bus: a press on a bus segment selects it and moves
// it while the button is held (only across its length while wires rest on
// it, the wire ends going along); a press on one of the current segment's
// end handles drags that end.
//
//   if (handle >= 0) TrackBusSegmentEnd(sheet, handle, message->where);  // on an end handle
//   else if (ClickBusSegment(sheet, message, true)) return;
#pragma once

#include <cstdint>

#include "platform/ui/Windows.h"
#include "schematic/database/records/SheetRecords.h"

// A bus segment at the point: selected (Shift toggles it), made current and,
// when drag is allowed, moved with its wire ends. False when there is none.
bool ClickBusSegment(SheetRecord* sheet, const WindowMessage* message, bool dragAllowed);
// Drags the end of the current bus segment at its anchor handle (0 the
// first, 1 the second): the bar follows at 0, 45 or 90 degrees; an end 8
// points or less from the other, or (with wires resting on the bar) a change
// of direction, is refused. A press (on or beside the handle) the mouse does
// not leave changes nothing.
void TrackBusSegmentEnd(SheetRecord* sheet, int16_t handle, Point press);
