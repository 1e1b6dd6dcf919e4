// The selection tool on wires: what happens between a press and the release
// on a junction or a wire. A junction drags with every wire at it bending to
// follow; a wire segment moves across its length (Shift takes along the
// stretches lying on it); with Alt a wire takes a new corner, a bus entry
// slides to the other side of its last corner and a bridge stub turns.
//
//   if (ClickSheetNetItem(sheet, message, true)) return;   // the selection tool's click
#pragma once

#include <cstdint>

#include "platform/ui/Windows.h"
#include "schematic/database/records/SheetRecords.h"

// A junction or wire at the message's point: made current and, when drag is
// allowed, dragged while the button is held. False when there is none.
bool ClickSheetNetItem(SheetRecord* sheet, const WindowMessage* message, bool dragAllowed);
// Shift on a segment drag: every interior stretch of any wire through the
// grab point that lies the same way (the parity of orientation) moves by the
// offset, both its corners; collinear stretches are joined and the nets
// tidied. The changed area goes to bounds. True when any moved.
bool MoveAlignedSegments(SheetRecord* sheet, Point grab, int16_t orientation, Point offset, Rect* bounds);
