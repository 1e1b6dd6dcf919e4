// Edit > Replace Footprint: the design's current device gets the footprint
// selected on the current library channel (or the internal footprint when
// INT is current) and keeps its connections where the new footprint has pins
// of the same names (compared without regard to case): each pin tie moves to
// the new pad of its name, and a pin whose name the new footprint lacks is
// left in its net as a free tie. The person decides whether the new device
// continues the old one's identity (Repair: its master reference) or is a
// new part (New); the reference designator carries over either way.
//
// The new device is placed before the old one goes: when the placement fails
// the design stays as it was and the person is told.
#pragma once

#include <cstdint>

#include "platform/core/Types.h"

void ReplaceFootprint();
// "New footprint is Unspecified!"
void WarnUnspecifiedFootprint();
