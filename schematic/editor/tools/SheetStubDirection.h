// A bridge stub's direction chosen by the person: the stub turns around its
// node while the button is held, into the node's free slots only, and is
// made on release. The wiring code asks for it through its hook; the
// selection tool's Alt on a stub turns it again.
//
//   TrackWireStubDirection(sheet, at, net, node, arrow);
//   if (int16_t d = TrackStubTurn(sheet, stub, press); d && d != stub->startSlot) ...  // turned
#pragma once

#include <cstdint>

#include "platform/core/Types.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/records/SheetRecords.h"

// A bridge stub of 28 points from the start in direction 1 (right) to 4 (down),
// with the current pen.
void DrawWireStub(Point start, int16_t direction);
// The person turns a new bridge stub around the node while the button is
// held (only into the node's free slots); it is made on release and becomes
// the current wire.
void TrackWireStubDirection(SheetRecord* sheet, Point point, SheetNet* net, SheetNetNode* node, bool arrow);
// The direction the person turns a bridge stub at its junction to while the
// button is held, from its own, into the node's free slots; the mouse turns it
// only once it leaves the press, so a click gives its own direction back. The
// stub itself is left as it is; 0 when the window went away meanwhile.
int16_t TrackStubTurn(SheetRecord* sheet, const SheetWire* stub, Point press);
