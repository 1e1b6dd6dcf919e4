// Where creation by tool and placement meet the design window: the clicks of
// the place tool (mode 4), the drawing tools (modes 33 and 36) and the
// drag-sized footprints (mode 35); rebuilding the place tool's footprint when
// the tool, a parameter or the rotation changes; the idle preparation of the
// footprint to place; and the installation of all of it (with the
// first-generation import's creation and Edit > Replace Footprint).
//
//   InstallFootprintCreation();   // once, after the editing code and the libraries
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "platform/ui/Windows.h"

// The design area's clicks of the creation and placement tools (the entry
// "footprint tools" of gDesignContentClicks): true when the click was one of
// theirs; false for the clicks of other tools, which go on.
bool FootprintToolContentClick(DesignRecord* design, const WindowMessage* message);
// Place (mode 4): the channel's footprint becomes a device at the snapped
// click point.
void PlaceFootprintAtClick(DesignRecord* design, const WindowMessage* message);
// Mode 35: the footprint's size is dragged out from the click and the
// footprint built into channel INT, unturned; then the place tool places it.
void DragSizedFootprint(DesignRecord* design, Point click);

// The footprint of the place tool for the current channel: INT builds the
// tool's generated footprint anew (none for a tool without one); EXT1 and
// EXT2 read the selected footprint again (after a rotation change).
void RebuildToolFootprint(DesignRecord* design);
// The footprint of a generator tool built into channel INT, which becomes the
// current channel with the rotation of the channel it replaces.
void UseGeneratedFootprint(DesignRecord* design);

// INT becomes the current channel, keeping the rotation of the channel it
// replaces, and the placement buffer is to be filled from it anew.
void SwitchToInternalChannel();

void InstallFootprintCreation();
