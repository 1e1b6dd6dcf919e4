// Moving, rotating and mirroring the selection with its wiring following:
// wires between two moving ends move whole, wires with one moving end
// stretch (and are rerouted when the preference asks), bus segments move or
// split so that wires that stay keep their bus, and net-name and bus labels
// travel with their wires and segments. Beside them the rerouting pass and
// the two Signal Information dialogs that rename (and combine) a net or a bus.
//
//   MoveSheetSelection(sheet, 9, 0);                   // a nudge or a drag
//   TransformSheetSelection(sheet, kNoSheetPoint, kRotate90);
//   RerouteSheetWires(sheet);                          // Edit > Reroute
//
// A transform takes the codes of library/LibrarySymbols.h (90, 180, -90,
// mirrors 1 and 2); code 0 offsets by the point instead.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Memory.h"
#include "platform/core/Types.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/records/SheetRecords.h"
#include "schematic/database/wiring/WireConnect.h"

// Marks of a move or reroute pass.
enum : uint8_t {
  kWireMovedWhole = 0x20,  // wire flags: both ends moved in this pass
  kWireEndMoved = 0x40,    // wire flags: one end seen moving; rerouted in a reroute pass
  kNodeMoved = 0x10,       // net node flags: moved with the selection
  kComponentMoved = 0x80,  // component flags, second byte
  kSegmentMoved = 0x10,    // bus segment flags
};
constexpr uint16_t kTextFlagMoved = 0x2000;  // text flags word

// The look RefuseSelectionMove takes at a move it lets through, handed to
// the move that follows (MoveSheetSelection, or within
// TransformSheetSelection): with automatic wire rerouting on, the routes the
// move's stretched wires take are weighed against what the look saw (see
// MoveLook), not against another walk of the sheet. It serves that move
// alone: the move by o (code 0) or the turn about o by code, on the sheet,
// right after the look.
struct SelectionLook {
  const SheetRecord* sheet = nullptr;
  Point o{};
  int16_t code = 0;
  MoveLook look;
};

// Moves the selected components, texts, net nodes and bus segments by the
// offset; nothing for a zero offset. look, when given, is the one the look at
// this move kept.
void MoveSheetSelection(SheetRecord* sheet, int16_t dh, int16_t dv, const SelectionLook* look = nullptr);
// A move by the offset (code 0) or a turn or mirror about it (code) of the
// selection that would bring a pin's connection point, a junction or an open
// wire end to rest on a wire, a junction, a pin or a wire end it is not
// joined to (drawn joined, but not in the net list; a part moved across a
// wire would have both its pins on it), or that would stretch or carry a
// wire across such a point, along another net's wire or onto another net's
// wire corner, is refused: the person is told why and true returned, with
// nothing changed. One walk of the sheet that skips what lies away from the
// moved points and wires. A point or a wire that already lies on such copper
// before the move (a sheet drawn before these moves were refused) may move
// on along it, so that it can be nudged off, but not onto other copper.
// look, when given, is filled for the move that follows (SelectionLook).
bool RefuseSelectionMove(SheetRecord* sheet, Point o, int16_t code, SelectionLook* look = nullptr);
// The same for the other ways pins, wire ends and wires come to rest
// (placing, pasting, dragging a wire or a bus segment, replacing a symbol):
// true, told, when the outcome is blocked (FindMoveBlock).
// look: handed to FindMoveBlock.
bool RefuseMoveOutcome(const SheetRecord* sheet, const MoveOutcome& move, const RestingMovers& movers = {},
                       MoveLook* look = nullptr);
// Only points coming to rest, nothing stretched.
bool RefusePointsLandingOnUnjoined(const SheetRecord* sheet, const std::vector<RestingPoint>& points,
                                   const RestingMovers& movers = {});
// A wire's points: start, corners, end; held in place (WireShapePoints) for
// the thousands a move carries.
std::vector<Point> WireShape(const SheetWire* wire);
ShapePoints WireShapePoints(const SheetWire* wire);
// Cuts a move's offset so that the selection stays inside the drawing area
// (a selection already outside it may still move back in). Keyboard nudges
// pass through it as drags stop at the area's edge.
void LimitSelectionOffset(SheetRecord* sheet, int16_t* dh, int16_t* dv);
// Rotates or mirrors the selection about the centre (kNoSheetPoint: the
// snapped centre of the selection's bounds). False, with the sheet
// unchanged, when nothing is selected or (with a beep) when the result would
// leave the drawing area, or (told, see RefuseSelectionMove) when a pin, a
// wire end or a wire would come to rest on something it is not joined to. Undo,
// which puts back what was, passes refuseUnjoined false.
bool TransformSheetSelection(SheetRecord* sheet, Point centre, int16_t code, bool refuseUnjoined = true);

// A number set already grown to hold every wire number; 0 when memory is short.
Handle NewWireNumberScratch();
// The wiring of a move (code 0, offset o) or transform (about o): true when
// a wire end moved. wholeSet (from NewWireNumberScratch, made before anything
// moved) collects the wires carried whole, whose labels travel with them.
bool MoveSelectedNetParts(SheetRecord* sheet, Point o, int16_t code, Rect* dirty, Handle wholeSet);
// One number set for each bus holding selected segments, in list order,
// grown to hold every segment number; made before anything moves. False
// (and none kept) when memory is short.
bool NewBusNumberScratch(SheetRecord* sheet, std::vector<Handle>* sets);
void DisposeBusNumberScratch(std::vector<Handle>* sets);
// The selected bus segments moved or transformed with the sets of
// NewBusNumberScratch (which it disposes), or only measured (no sets).
void TransformSelectedBusSegments(SheetRecord* sheet, Point o, int16_t code, std::vector<Handle>* sets, Rect* dirty);
// The labels of the kind whose owner number is in the set, unless selected.
void MoveLabelsOfSet(SheetRecord* sheet, Point o, int16_t code, Handle set, int16_t kind, Rect* dirty);

// Edit > Reroute, and the rerouting after a move. A wire that the router
// would run across a pin, a junction or an open end it does not join, along
// another net's wire or onto its corner (drawn joined, but not in the net
// list; FindMoveBlock) keeps the path it had; the first such block is given
// (kNone: every wire took its route). Nothing rerouted leaves the sheet
// unmarked, its undo kept. After a move, look is what the look at the move
// kept (none: the routes are weighed against a walk of the sheet).
MoveBlock RerouteSheetWires(SheetRecord* sheet, const MoveLook* look = nullptr);
// What Edit > Reroute says when a wire keeps its path so, by the block.
extern const char* const kRerouteRunsWireAcrossMessage;
extern const char* const kRerouteRunsWireAlongMessage;
const char* RerouteBlockMessage(MoveBlock block);
// Clears the flags on every wire of the net, or of it and every net after it.
void ClearWireFlags(SheetNet* net, uint8_t flags, bool allNets);

// The double-click dialogs: the net of the current wire (or of the net
// symbol given) and the current bus. Cancel changes nothing.
void EditNetInformation(SheetRecord* sheet, SheetComponent* component);
void EditBusInformation(SheetRecord* sheet);
// The other bus joins the bus: its segments, member nets and labels come
// over and it goes. With ask the person chooses which name survives (and
// may refuse: false, nothing changed); on a project sheet the tables follow
// the one name left. False, with a message, when memory is short.
bool MergeSheetBuses(SheetRecord* sheet, Handle bus, Handle other, bool ask);
