// Edit > Replace Footprint: the design's current device gets the footprint
// selected on the current library channel (or the internal footprint when
// INT is current) and keeps its connections where the new footprint has pins
// of the same names (compared without regard to case): the new device stands
// as the old one stood (its side, mirror and quarter turn), each pin tie moves
// to the new pad of its name, and a pin whose name the new footprint lacks is
// left in its net as a free tie. The person decides whether the new device
// continues the old one's identity (Repair: its master reference) or is a
// new part (New); the reference designator carries over either way.
//
// The new device is placed before the old one goes: when the placement fails
// the design stays as it was and the person is told.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Types.h"

void ReplaceFootprint();
// "New footprint is Unspecified!"
void WarnUnspecifiedFootprint();

// Where a device stands, the point a footprint that replaces it is placed
// at: its datum, or when it has none the point its pads reach to the left and
// top (the top-left corner of its bounds without pads).
Point DeviceReferencePoint(Handle device);

// A device of the current design and the device placed to replace it.
struct FootprintExchange {
  Handle old;
  Handle placed;
};
// A pin of an old device that the new footprint lacks: the old device, the
// pin's name (upper-cased; empty for a pad without one), and the free tie its
// tie became in its net.
struct DroppedPin {
  Handle old;
  std::string name;
  int32_t net;
  int32_t tie;
};
// Each placed device takes its old device's place, standing as it stood: on
// its side of the board (its pads and side layers exchanged as a side
// exchange does) and mirrored and turned by quarter turns about its datum (the
// point it was placed at, the old one's reference point) so that its pads lie
// nearest the old pads of the same names. Then the old one's pin ties go
// to the new pads of their pins' names (compared without regard to case),
// their traces' ends with them, and a pin the new footprint lacks stays in
// its net as a free tie (listed in *dropped when given); the old reference
// designator carries over and, with keepIdentity, the old master reference
// (else it is released); then the old devices go. The nets and the texts are
// walked once for all of them.
void ExchangeDeviceFootprints(const std::vector<FootprintExchange>& exchanges, bool keepIdentity,
                              std::vector<DroppedPin>* dropped = nullptr);
