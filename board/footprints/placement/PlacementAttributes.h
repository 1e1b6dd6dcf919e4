// The attributes a person gives a footprint as it is placed: "Device
// Attributes" (reference designator and name, with their visibility), then
// "Misc. Attributes" (the attributes text and its visibility; class ID and
// value are carried through).
// A placement asks them through gFootprintHooks.editDeviceAttributes (a test
// seam whose default this is).
#pragma once

#include "board/footprints/placement/FootprintPlacement.h"

// Runs the two dialogs on the placement's attributes; false when either is
// cancelled (the attributes are then as they were).
bool AskPlacementAttributes(DeviceAttributes* attributes);
