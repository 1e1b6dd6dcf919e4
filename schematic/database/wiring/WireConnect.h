// The model side of wiring a sheet: what a wire end lands on, the corners of
// a new stretch, the stretch added to the wire being drawn with the nets at
// its ends joined, bridges hung in the middle of a wire, and the wire leaving
// a node in a direction. The editor's wire tools fill the sheet's
// wire-in-progress fields (wireStartPoint, wireStartNode, ...) and call
// FinishWireConnection on each click.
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
// The corner points of a stretch from a to b, both included: three with the
// bus-entry corner when de is -1 (a bus), one corner at most for the
// straight-wire tools, the router's path for the others. At most
// kMaxWirePathPoints points.
constexpr int16_t kMaxWirePathPoints = 100;
void MakeWirePath(Point* out, int16_t* count, Point a, Point b, int16_t ds, int16_t de);
// Adds the stretch of the sheet's wire-in-progress fields to the current
// wire (or a new one); true when it was added (or, for a click on the
// current wire's start, the wire deleted).
bool FinishWireConnection(bool reuseName);
// Settles both ends of a new wire into the direction slots of their nodes,
// merging it with the wires it runs along there: a wire lying wholly on
// others goes, a covered open wire goes, a shared stretch is cut back to where
// the wires part. True when something was merged. *alone (when given) tells
// that no wire ran its way at either end and no bridge was put in its place:
// then the wire is as it was and only the slots of its end nodes changed.
bool JoinCollinearWires(SheetWire* wire, bool* alone = nullptr);
// The connection tool: joins two wires that cross at the point.
void JoinWireEndAtPoint(Point point);
// The first wire of the node whose segment at the node runs in direction d
// (and is horizontal or vertical, when asked).
SheetWire* FindWireInDirection(const SheetNetNode* node, int16_t d, bool orthogonalOnly);
