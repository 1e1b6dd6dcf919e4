// The wire tools (wire, straight wire, bus break-out and the net-symbol
// tools): a wire drawn click by click from a node, a pin or a wire, stretch
// by stretch, until a click ends it on a node, a pin or (break-out) a bus.
//
//   TrackSheetWire(sheet, click, message->optionDown != 0);   // each click
#pragma once

#include <cstdint>

#include "platform/core/Types.h"
#include "schematic/database/records/SheetRecords.h"

// The wire tools at the click point: the first click must land on a node, a
// pin or a wire; the next ones add stretches until one ends on a node, a pin
// or (break-out tool) a bus. option keeps the remembered name for a bus member.
void TrackSheetWire(SheetRecord* sheet, Point click, bool option);
