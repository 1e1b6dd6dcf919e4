// The model side of wiring a sheet: what a wire end lands on, bridges hung in
// the middle of a wire, and the wire leaving a node in a direction.
//
//   WireTarget target;
//   int16_t pinDirection = FindWireTargetAtPoint(&p, &target, true);
//   if (target.node) ...                 // a node, perhaps split out of a wire
//   else if (target.component) ...       // a free pin, leaving in pinDirection
#pragma once

#include <cstdint>

#include "schematic/database/wiring/NetNames.h"

// Repeated until the point stops moving: a node with a free slot within 4
// points, else a wire under the point (split there, the corner choice set
// from its direction when asked), else a free pin, else the snapped point.
// The pin's direction for a pin, else 0.
int16_t FindWireTargetAtPoint(Point* point, WireTarget* target, bool setCorner);
// The bridge stub hung on a new junction at the wire's first corner (or its
// middle); none when nothing could be split.
SheetWire* AddBridgeAtWireMiddle(SheetWire* wire, bool arrow);
// The first wire of the node whose segment at the node runs in direction d
// (and is horizontal or vertical, when asked).
SheetWire* FindWireInDirection(const SheetNetNode* node, int16_t d, bool orthogonalOnly);
