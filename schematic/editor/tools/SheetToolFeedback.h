// What follows the mouse between clicks: the rubber band of a wire or bus
// being drawn and the image of the symbol the place or a net-symbol tool is
// about to place, drawn in XOR in the sheet window's main pane.
//
//   TrackToolFeedback(sheet, mouse, tabDown);   // idle: follow the mouse
//   EraseToolFeedback(sheet);                   // before the sheet changes under it
#pragma once

#include <cstdint>

#include "platform/core/Types.h"
#include "schematic/database/records/SheetRecords.h"

// The rubber band of the wire, bus and break-out tools, and the symbol image
// of the place and net-symbol tools, at the mouse (drawn in XOR, moved only
// when the snapped point changes; tab flips the corner of a straight wire),
// and taking it off the screen.
void TrackToolFeedback(SheetRecord* sheet, Point mouse, bool tab);
void EraseToolFeedback(SheetRecord* sheet);
// Draws the current tool's feedback at p in XOR (so drawing it again takes it
// off): after an update drew over it, or to move it.
void DrawToolFeedback(SheetRecord* sheet, Point p);
