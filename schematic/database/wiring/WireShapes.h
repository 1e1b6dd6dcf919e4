// The shape operations on single wires that every connectivity edit uses:
// splitting a wire at a point into two wires joined by a new junction,
// joining the two wires of a two-wire node into one, dropping redundant
// corners, repairing a zero-length open stub, giving a net-symbol wire its
// short stub back, and hanging a fresh bridge stub on a node. They keep the
// slots by direction, the wire numbers, the bridge and bus-end flags with
// their labels, and invalidate what changed on the current sheet.
//
//   SheetNetNode* node = SplitSheetWire(wire, point);   // none: nothing split
//   ...
//   JoinWiresAtNode(a, b, node);   // a and b already taken out of node's slots
//
// The changed area of an operation starts as kEmptySheetRect and is united
// with the rectangles of what changed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/records/SheetRecords.h"

// The length of a bridge stub and of a repaired or net-symbol stub.
constexpr int16_t kBridgeLength = 28;
constexpr int16_t kStubLength = 9;

// The point moved by distance in direction code d (1 right, 2 up, 3 left,
// 4 down; any other code leaves it).
Point MovedInDirection(Point p, int32_t d, int32_t distance);
// The union of two rectangles where an empty one (kEmptySheetRect) counts as
// nothing. In line: a move unites the rectangles of each wire end it moves.
inline void UniteChanged(Rect* changed, const Rect& r) {
  if (r.top > r.bottom || r.left > r.right) return;
  changed->top = std::min(changed->top, r.top);
  changed->left = std::min(changed->left, r.left);
  changed->bottom = std::max(changed->bottom, r.bottom);
  changed->right = std::max(changed->right, r.right);
}

// The sheet a wire lies on: the scrap for a scrap wire, else the current sheet.
SheetRecord* SheetOfWire(const SheetWire* wire);

// A new bridge stub from node (standing at point) in direction d, with a
// label of the net's name; the net gains the transparent and bridge flags.
// None when memory is short. The net's bounds are measured again over the
// net, or, when the caller knows them current (as GetSheetNetBounds gave
// them), grown by the stub.
SheetWire* CreateSheetWire(Point point, SheetNet* net, SheetNetNode* node, int16_t d, bool arrow,
                           bool netBoundsCurrent = false);
// A text of the kind showing the string, in the sheet's current style, at
// (0, 0) with its measured rectangle. None when memory is short.
SheetText* AddSheetTextOfKind(SheetRecord* sheet, int16_t kind, const std::string& string);
// A net-name label (kind -5) owned by the wire, showing the net's name, placed
// beside it. None when memory is short.
SheetText* AddSheetWireLabel(SheetWire* wire, SheetNet* net);

// The new junction node, or none when the point is not on the wire, lies
// beyond the corner of a bus end, is the open end of a bridge, or is an end
// that already rests in a node; none too when memory or a wire number ran
// out, which sets *ranShort when the caller asks.
SheetNetNode* SplitSheetWire(SheetWire* wire, Point point, bool* ranShort = nullptr);
// A pin holds one wire and a junction four: a further wire meets a node that
// holds all it can at a junction on the node's point, which takes over one of
// the node's wires (WireToHandOver) and is tied to the node by a wire of no
// length. A junction made so earlier comes back while it has a free slot.
// None when the node holds no wire that can go over, or memory (or a wire
// number: NumberSetFull tells) runs out.
SheetNetNode* JunctionBeside(SheetNetNode* node);
inline SheetNetNode* JunctionOnPin(SheetNetNode* pin) { return JunctionBeside(pin); }
// The wire a node hands over to a junction beside it: a pin's only one, a
// junction's first that it holds by one end. None when it holds no such wire.
SheetWire* WireToHandOver(SheetNetNode* node);
// Room for further wires at a node's point: one of its wires
// (WireToHandOver) goes over to a junction
// on that point, into (a junction there with two free slots) or a new one, and
// tie (a new wire, numbered) takes its place, joining the node to the
// junction with no length. The junction; none when the node holds no wire
// that can go over or memory runs out (tie is then the caller's still).
SheetNetNode* TieThroughJunction(SheetNetNode* node, SheetNetNode* into, SheetWire* tie);
// Joins two wires that both end at node and have been taken out of its slots.
void JoinWiresAtNode(SheetWire* a, SheetWire* b, SheetNetNode* node);
// True when a collinear corner was removed; changed receives the area.
bool SimplifySheetWire(SheetWire* wire, Rect* changed);
// Simplifies, repairs a zero-length open stub, invalidates what changed and
// recomputes the bounds.
void InvalSheetWire(SheetWire* wire);
// Gives a zero-length open wire from a net-symbol pin its 9-point stub.
void ExtendNetSymbolStub(SheetWire* wire, SheetNetNode* node);

// Simplifies a copied wire (drops redundant corners): what the callers of
// DeepCopySheetNet hand it.
void SimplifyCopiedWire(SheetWire* wire);
