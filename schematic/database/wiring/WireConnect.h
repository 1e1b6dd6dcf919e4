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
#include <functional>
#include <vector>

#include "schematic/database/wiring/NetNames.h"

// How near a wire end must come to a pin's connection point, a junction or
// another wire's open end to be joined to it: the same few pixels at every
// zoom, and never less than the half size of the pin's diamond and of the
// junction's dot (a wire ending on them looks joined).
constexpr int32_t kWireTargetPixels = 5;
constexpr int16_t kWireTargetMinimum = 2;
constexpr int16_t kWireTargetMaximum = 64;
// That distance in sheet points at the sheet's view scale.
int16_t WireTargetTolerance(const SheetRecord* sheet);

// What a wire end at a point would be joined to, found without changing the
// sheet: the nearest within the tolerance of a node (a pin's node, a junction,
// a plain node), a free pin's connection point and an open wire end (not of
// skip); else a wire under the point, split there; else nothing.
struct WireTargetSpot {
  enum Kind : uint8_t {
    kNone,     // free space (at: the point, snapped)
    kNode,     // node; a pin's node that holds its wire takes the end at a junction on it
    kPin,      // a free pin of component, leaving in pinDirection
    kOpenEnd,  // the open end of wire
    kWire,     // wire passes at (split there, or at hit)
    kFull,     // node is a junction that can take no more wires
  } kind = kNone;
  Point at{};
  SheetNetNode* node = nullptr;
  SheetComponent* component = nullptr;
  SheetWire* wire = nullptr;
  Point hit{};
  int16_t pinDirection = 0;
  int16_t wireDirection = 0;
};
// The nearest node, free pin or open wire end (not of skip) within tolerance
// points of the point (kNone when none).
WireTargetSpot LocateWireEnd(const SheetRecord* sheet, Point point, int16_t tolerance, const SheetWire* skip);
// Repeated until the point stops moving: a node, free pin or open wire end
// within the tolerance (the nearest), else a wire under the point, else the
// snapped point. The current wire is never a target.
WireTargetSpot LocateWireTarget(Point point);
// Makes what the spot found ready to take a wire end: a split wire's or an
// open end's node, a pin's junction. The point moves onto it. The pin's
// direction for a pin, else 0; the corner choice set from what is joined
// when asked.
int16_t TakeWireTarget(const WireTargetSpot& spot, Point* point, WireTarget* target, bool setCorner);
// The two above at once.
int16_t FindWireTargetAtPoint(Point* point, WireTarget* target, bool setCorner);
// Whether the segment from a to b (its ends included) passes within
// kWireTargetMinimum of p in both coordinates: whether it meets the square
// of that half side around p, the reach of a pin's diamond or a junction's
// dot drawn there, whatever the segment's slope. A wire drawn so looks
// joined to what lies at p. Exact for any 16-bit points.
bool NearSegment(Point p, Point a, Point b);
// The point nearest a where a wire end would be joined (a node, a pin's
// connection point, or an open end of a wire other than skip; a net-name
// stub's and a bus entry's ends left out), of neither of the nets joined,
// near the segment from a to b (NearSegment; its two ends left out): a wire
// drawn there runs through the pin's diamond or the junction's dot, looking
// joined to it without being so. False when there is none. Looks only at the
// nets and components near the segment.
bool FindWireEndAcross(const SheetRecord* sheet, Point a, Point b, const SheetWire* skip, const SheetNet* joined,
                       const SheetNet* alsoJoined, Point* at);
// A pin's connection point or a wire end that a move, a turn, a placing, a
// paste or the drag of a wire brings to rest, with the net it belongs to
// (none: a free pin, joined to nothing).
struct RestingPoint {
  Point at{};
  const SheetNet* net = nullptr;
};
// What moves along with the resting points (none: nothing else moves): the
// things that move are left out of the search, since they keep their places
// towards each other; a wire moves when a node at either of its ends does.
struct RestingMovers {
  std::function<bool(const SheetComponent*)> componentMoves;
  std::function<bool(const SheetNetNode*)> nodeMoves;
};
// A wire that a move changes (stretched, rerouted or carried whole): its
// points (start, corners, end) before the move and after it, and its net.
// Nothing before: a wire the move draws anew.
struct MovedWire {
  const SheetWire* wire = nullptr;  // its stored shape is left out of the search
  const SheetNet* net = nullptr;
  std::vector<Point> before, after;
  // Carried whole by the move that carries the resting points (and the
  // other wires so carried): it keeps its place towards them.
  bool carried = false;
};
// What a move brings to rest and what it stretches. before, when it holds as
// many points as after, is where each of them lies now, in the same order.
struct MoveOutcome {
  std::vector<RestingPoint> before, after;
  std::vector<MovedWire> wires;
};
enum class MoveBlock : uint8_t {
  kNone,
  kRest,    // a point comes to rest on what it is not joined to
  kAcross,  // a wire runs across (or turns on) a pin, a junction or an open
            // end it is not joined to, or turns on another net's wire corner
            // (drawn as a plain crossing)
  kAlong,   // a wire runs along a wire of another net
};
// The first way the move would draw copper joined that is not: a resting
// point within kWireTargetMinimum (in both coordinates) of what it is not
// joined to, a node or a wire of another net (NearSegment) or a free pin's
// connection point; or a moved wire's
// new shape across a pin's connection point, a node or an open end of
// another net (what the wire tool refuses across a stretch), along a wire of
// another net, or turning on another net's wire corner; against what stays
// and against what moves along. What a point or a wire already lay on or ran
// across before the move (before given; the same copper, the same point) may
// stay so, so that a sheet drawn before such moves were refused can be
// tidied; other copper may not be reached. *at is the point. One walk of the
// nets and one of the components: each of their points and stretches is
// tested only against the resting points and moved stretches near it (tables
// of them by a coarse grid). The sheet's layout index is not asked: a move
// changes the bounds it is built from, so it would be built anew at the next
// move's look. every, when given, gains the index of every resting point and
// of every moved wire so blocked (each perhaps more than once), and the
// search goes on past the first.
struct MoveBlocks {
  std::vector<uint32_t> points, wires;
};
MoveBlock FindMoveBlock(const SheetRecord* sheet, const MoveOutcome& move, const RestingMovers& movers, Point* at,
                        MoveBlocks* every = nullptr);
// What the editor says when a move would run a wire across such a point, or
// along such a wire; MoveBlockMessage gives the one of the three for a block.
extern const char* const kMoveRunsWireAcrossMessage;
extern const char* const kMoveRunsWireAlongMessage;
const char* MoveBlockMessage(MoveBlock block);
// What the editor says when it refuses such a move.
extern const char* const kRestsOnUnjoinedMessage;
// Whether the segment from a to b runs along (on top of, for some length) a
// wire other than skip of neither of the nets joined: drawn there, it looks
// joined to that wire without being so. *at is the point nearest a where the
// shared stretch begins. Looks only at the nets near the segment.
bool FindWireAlong(const SheetRecord* sheet, Point a, Point b, const SheetWire* skip, const SheetNet* joined,
                   const SheetNet* alsoJoined, Point* at);
// What a stretch would be drawn over without joining it.
enum class StretchBlock : uint8_t {
  kNone,
  kCorner,    // it turns on a node, a free pin or another wire's open end
  kCrossing,  // it runs across one, of a net other than those at its ends
  kAlong,     // it runs along a wire of such a net
};
// What the stretch that FinishWireConnection would lay from start to the
// spot's point (the sheet's wire fields and the corner choice as they stand;
// with bus, into the current bus by the bus-entry corner) is drawn over: its
// first corner that lies exactly on a node, a free pin or another wire's open
// end, else, segment by segment, the first such point across which it runs
// (see FindWireEndAcross) or the first wire it runs along (FindWireAlong);
// the nets of the wire being drawn, of its start and of what the spot joins
// do not count: along those the settling merges it. *at is that point.
StretchBlock FindStretchBlock(Point start, const WireTargetSpot& end, bool bus, Point* at);
// What the wire tools say when a stretch would turn on such a point, or run
// across one, whichever way its corner goes.
extern const char* const kWireTurnsOnWireEndMessage;
extern const char* const kWireRunsAcrossWireEndMessage;
extern const char* const kWireRunsAlongWireMessage;
// The one of the three that tells of the block.
const char* StretchBlockMessage(StretchBlock block);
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
// touched (when given) gains every node the settling changed but those it
// made (which stand at the end of the net's list), each perhaps more than
// once: the wire's ends, and the ends of each wire it deleted, split or
// moved onto.
bool JoinCollinearWires(SheetWire* wire, bool* alone = nullptr, std::vector<SheetNetNode*>* touched = nullptr);
// The connection tool: joins two wires that cross at the point.
void JoinWireEndAtPoint(Point point);
// The first wire of the node whose segment at the node runs in direction d
// (and is horizontal or vertical, when asked).
SheetWire* FindWireInDirection(const SheetNetNode* node, int16_t d, bool orthogonalOnly);
