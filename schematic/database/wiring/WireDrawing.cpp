/*
 * Turns the stretch being drawn, whose ends the sheet record holds as points, nodes, components or
 * a bus, into a stored wire. FindStretchBlock tries the stretch out and reports what stands in its
 * way; FinishWireConnection commits it, joining nets, naming bus members and seating the wire in
 * its nodes. Both take their directions from StretchDirections and their corners from
 * MakeWirePath, so equal inputs give the same path in the trial and in the stored wire. A
 * committed wire stays the sheet's current wire, and the next stretch is appended to it.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/core/Coordinates.h"
#include "platform/core/Strings.h"
#include "platform/ui/Alerts.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/NumberSets.h"
#include "schematic/database/routing/WireRouter.h"
#include "schematic/database/wiring/NetTidy.h"
#include "schematic/database/wiring/WireConnect.h"
#include "schematic/database/wiring/WireShapes.h"
#include "schematic/database/wiring/WiringHooks.h"

// RouteWire gets a bare pointer to arrays sized by kMaxWirePathPoints and no length, so the two
// limits have to agree.
static_assert(kMaxWirePathPoints == kRoutePathPoints);

namespace {

bool StraightWireTool(int16_t tool) {
  return tool == kConnectSymbolTool || tool == 11 || tool == 13 || IsNetSymbolTool(tool);
}

// The free slot of a junction towards the other point: horizontal first,
// then vertical, then any.
int16_t FreeDirectionTowards(const SheetNetNode* node, Point from, Point to) {
  // Directions count from 1 and double as slot numbers, hence the - 1 on the array. From (v 10, h
  // 10) to (v 30, h 50) the right slot is tried first, then the one below.
  int16_t h = to.h > from.h ? kDirRight : kDirLeft;
  int16_t v = to.v > from.v ? kDirDown : kDirUp;
  if (!node->wireSlots[h - 1]) return h;
  if (!node->wireSlots[v - 1]) return v;
  for (int16_t k = 1; k <= kJunctionSlots; ++k)
    if (!node->wireSlots[k - 1]) return k;
  return 0;
}

// The direction a wire leaves the pin of a pin node.
int16_t PinDirection(SheetRecord* sheet, const SheetNetNode* node) {
  // Stays 0 for a node without a component, which makes DirectionAt fall back on the relative
  // position of the two points.
  int16_t d = 0;
  if (node->component)
    FindSymbolPinElement(ComponentPins(sheet, node->component), 0, std::string(), node->stored.position, false, &d);
  return d;
}

int16_t DirectionAt(SheetRecord* sheet, const SheetNetNode* node, Point from, Point to) {
  if (IsPinNode(node)) {
    int16_t d = PinDirection(sheet, node);
    if (d) return d;
    // Without a known pin direction the horizontal one wins whenever the columns differ, even if
    // the vertical distance is larger.
    if (from.h != to.h) return to.h > from.h ? kDirRight : kDirLeft;
    return to.v > from.v ? kDirDown : kDirUp;
  }
  return FreeDirectionTowards(node, from, to);
}

// Appends the node to the net with no wire in it yet. Seat fills its slot later, so a stretch
// refused in between leaves an empty node that has to be tidied away.
SheetNetNode* NewPinNode(SheetNet* net, SheetComponent* component, Point at) {
  SheetNetNode* node = NewSheetNetNode(&net->firstNode, &net->lastNode);
  if (!node) return nullptr;
  node->net = net;
  node->stored.position = at;
  node->stored.slotCount = 1;
  node->component = component;
  node->componentId = component->stored.componentId;
  return node;
}

// Puts the wire end into the node: a pin's only slot, else the slot of
// direction d, or another free one when that is taken.
uint8_t Seat(SheetNetNode* node, SheetWire* wire, int16_t d) {
  int32_t k = 1;
  if (!IsPinNode(node)) {
    k = (d >= 1 && d <= kJunctionSlots && !node->wireSlots[d - 1]) ? d : FindFreeSheetNetSlot(node);
    if (!k) return 0;
  }
  // Replacing a wire in an occupied slot must not count twice, so the count rises only for an
  // empty slot.
  if (!node->wireSlots[k - 1]) node->stored.wireCount++;
  node->wireSlots[k - 1] = wire;
  // A pin has one slot but its wire may leave in any direction, so the direction is returned for a
  // pin and the slot number for a junction. The result is 0 when a junction is full.
  return uint8_t(IsPinNode(node) ? d : k);
}

// The next name of the bus-member sequence, or false when it is off.
bool NextSequenceName(SheetRecord* sheet, unsigned char* name) {
  auto& seq = sheet->busMemberSequence;
  // A negative next value marks the sequence as off. With prefix D, next 6, step 1 and range 0 to
  // 7 the calls give D6 and D7; next then becomes 8, falls outside and is set to -1, so the third
  // call returns false.
  if (seq.next < 0) return false;
  std::string s = PStrToString(seq.prefix) + std::to_string(seq.next);
  if (s.size() > 17) s.resize(17);
  StringToPStr(s, name);
  seq.next += seq.step;
  // A negative step counts down from first to last, so the bounds swap roles.
  bool inside =
      seq.step > 0 ? (seq.first <= seq.next && seq.next <= seq.last) : (seq.last <= seq.next && seq.next <= seq.first);
  if (!inside) seq.next = -1;
  return true;
}

// The directions a stretch leaves its start and reaches its end, as preset
// (below 1: for the wiring to choose) or chosen from the wire it continues,
// the nodes at its ends, a bus, or the way it runs.
void StretchDirections(SheetRecord* sheet, const SheetWire* wire, const SheetNetNode* startNode,
                       const SheetNetNode* endNode, bool bus, Point start, Point end, int16_t* ds, int16_t* de) {
  // A wire with n vertices has n + 1 segments, so vertexCount + 1 names its last one and the new
  // stretch runs straight on from it.
  if (*ds < 1) {
    if (wire)
      *ds = SheetWireSegmentDirection(wire, wire->vertexCount + 1, false);
    else if (startNode)
      *ds = DirectionAt(sheet, startNode, start, end);
  }
  // This has to follow the start, because a free end is derived from *ds. The direction points
  // from the end back along the wire: leaving to the right from (v 10, h 10) towards (v 40, h 60),
  // the wire comes in from above and *de is up. On the same row it is simply the opposite of *ds.
  if (*de < 1) {
    if (endNode) {
      *de = DirectionAt(sheet, endNode, end, start);
    } else if (bus) {
      *de = -1;
    } else if (*ds == kDirRight || *ds == kDirLeft) {
      *de = end.v > start.v ? int16_t(kDirUp) : end.v < start.v ? int16_t(kDirDown) : OppositeDirection(*ds);
    } else {
      *de = end.h > start.h ? int16_t(kDirLeft) : end.h < start.h ? int16_t(kDirRight) : OppositeDirection(*ds);
    }
  }
}

}  // namespace

// Tries the pending stretch with local copies of the directions, so the sheet's presets stay as
// they are. The checks run from corners to crossings to overlaps, and the first hit is returned
// with its place in *at.
StretchBlock FindStretchBlock(Point start, const WireTargetSpot& end, bool bus, Point* at) {
  SheetRecord* sheet = gCurrentSheet;
  if (!sheet || SamePoint(start, end.at)) return StretchBlock::kNone;
  int16_t ds = sheet->wireStartDirection, de = end.kind == WireTargetSpot::kPin ? end.pinDirection : int16_t(0);
  const SheetNetNode* endNode = end.kind == WireTargetSpot::kNode ? end.node : nullptr;
  StretchDirections(sheet, sheet->currentWire, sheet->wireStartNode, endNode, bus, start, end.at, &ds, &de);
  Point path[kMaxWirePathPoints];
  int16_t count = 0;
  MakeWirePath(path, &count, start, end.at, ds, de);
  // The two ends are left out, since they are meant to touch something. A path of two points has
  // no corner to test.
  for (int16_t i = 1; i + 1 < count; ++i)
    if (LocateWireEnd(sheet, path[i], 0, sheet->currentWire).kind != WireTargetSpot::kNone) {
      *at = path[i];
      return StretchBlock::kCorner;
    }
  // What the stretch joins at its ends: a wire drawn across a point of those
  // nets draws over what it is connected to (and runs on along a wire of its
  // own net that the settling merges with it).
  auto netOf = [](const SheetWire* wire) -> const SheetNet* {
    // Either end's node leads to the net; a wire open at both ends has none.
    if (!wire) return nullptr;
    if (wire->startNode) return wire->startNode->net;
    return wire->endNode ? wire->endNode->net : nullptr;
  };
  const SheetNet* startNet = netOf(sheet->currentWire);
  // Before the first stretch is committed there is no current wire, so the start node and then the
  // current net stand in for it.
  if (!startNet) startNet = sheet->wireStartNode ? sheet->wireStartNode->net : sheet->currentNet;
  const SheetNet* endNet = nullptr;
  if (end.kind == WireTargetSpot::kNode)
    endNet = end.node->net;
  else if (end.kind == WireTargetSpot::kWire || end.kind == WireTargetSpot::kOpenEnd)
    endNet = netOf(end.wire);
  for (int16_t i = 1; i < count; ++i) {
    if (FindWireEndAcross(sheet, path[i - 1], path[i], sheet->currentWire, startNet, endNet, at))
      return StretchBlock::kCrossing;
    if (FindWireAlong(sheet, path[i - 1], path[i], sheet->currentWire, startNet, endNet, at))
      return StretchBlock::kAlong;
  }
  return StretchBlock::kNone;
}

// Fills out with the points from a to b, both included; out must have room for kMaxWirePathPoints.
// An end direction of -1 stands for a bus end, whose single corner is taken from gBusEntryCorner.
void MakeWirePath(Point* out, int16_t* count, Point a, Point b, int16_t ds, int16_t de) {
  if (de == -1) {
    out[0] = a, out[1] = gBusEntryCorner, out[2] = b;
    *count = 3;
    return;
  }
  int16_t tool = gCurrentSheet ? gCurrentSheet->currentTool : 0;
  // These tools bypass the router and ignore both directions, giving a straight line or one
  // corner.
  if (StraightWireTool(tool)) {
    out[0] = a;
    if (a.v == b.v || a.h == b.h) {
      out[1] = b;
      *count = 2;
      return;
    }
    // Points are written v first. From (v 10, h 20) to (v 50, h 80) the corner is (50, 20),
    // vertical leg first, when the choice is set, and (10, 80) otherwise.
    out[1] = gWireCornerChoice ? Point{b.v, a.h} : Point{a.v, b.h};
    out[2] = b;
    *count = 3;
    return;
  }
  int16_t n = 0;
  RouteWire(out, &n, a, ds, b, de);
  // Callers count on at least two points, so a route that came back shorter is replaced by the
  // direct line.
  if (n < 2) {
    out[0] = a, out[1] = b;
    n = 2;
  }
  *count = n;
}

// Commits the pending stretch: settles the net, merges it with what the end touches, then creates
// or lengthens the wire. Returns false when the stretch is refused. The net work comes first
// because the wire's directions and slots depend on the nodes that result from it.
bool FinishWireConnection(bool reuseName) {
  SheetRecord* sheet = gCurrentSheet;
  if (!sheet) return false;
  Point start = sheet->wireStartPoint, end = sheet->wireEndPoint;
  if (SamePoint(start, end)) return false;
  SheetNet* net = sheet->currentNet;
  SheetNetNode* startNode = sheet->wireStartNode;
  if (!net && startNode) net = startNode->net;
  if (!net) {
    // A wire that starts at a pin without a net gets a new net holding just that pin's node.
    if (!sheet->wireStartComponent) return false;
    net = NewSheetNet();
    if (!net) return false;
    AppendSheetNet(net, &sheet->firstNet, &sheet->lastNet);
    startNode = NewPinNode(net, sheet->wireStartComponent, start);
    if (!startNode) {
      RemoveSheetNet(net, false, false);
      return false;
    }
    sheet->wireStartNode = startNode;
  }
  bool startedAtPin = startNode && IsPinNode(startNode);
  // A refused stretch leaves nothing behind: a pin node made for it goes.
  auto refuse = [&]() {
    if (startedAtPin) {
      SheetNet* tidied = net;
      // A net with nothing left in it comes back as null. The sheet's pointers to it and to its
      // node must then be cleared, or the next stretch would start from freed records.
      NormalizeSheetNet(&tidied, false);
      if (!tidied) {
        if (sheet->currentNet == net) sheet->currentNet = nullptr;
        sheet->wireStartNode = nullptr;
      }
    }
    return false;
  };

  // The net to merge with. It stays null for a free end and equals net when the end pin is new,
  // and neither case merges.
  SheetNet* second = nullptr;
  SheetNetNode* endNode = sheet->wireEndNode;
  if (endNode) {
    second = endNode->net;
  } else if (sheet->wireEndComponent) {
    endNode = NewPinNode(net, sheet->wireEndComponent, end);
    if (!endNode) return refuse();
    sheet->wireEndNode = endNode;
    second = net;
  }
  // A node whose slots are all taken cannot hold the stretch's end.
  if ((!sheet->currentWire && startNode && !FindFreeSheetNetSlot(startNode)) ||
      (endNode && !FindFreeSheetNetSlot(endNode)))
    return refuse();
  // An end node takes precedence over a bus at the same spot.
  Handle bus = !endNode ? sheet->currentBus : 0;
  Str255 busName = {0};
  if (bus) {
    SheetBus* b = BusOf(bus);
    // The lower non-zero priority wins: a bus of 2 lowers a net of 5 to 2, while a bus of 0
    // changes nothing.
    if (b->priority && (!net->stored.priority || b->priority < net->stored.priority))
      net->stored.priority = b->priority;
    if (IsSheetNetUnnamed(net)) {
      // The name comes from the sequence, then from the last label when reuse is allowed, then
      // from the dialog. A missing dialog, a cancelled one or an empty name refuses the stretch.
      if (!NextSequenceName(sheet, busName)) {
        if (gLabelName[0] && reuseName)
          std::memcpy(busName, gLabelName, size_t(std::min<int>(gLabelName[0], 17)) + 1);
        else if (!gSchematicDatabaseHooks.runBusMembersDialog ||
                 !gSchematicDatabaseHooks.runBusMembersDialog(bus, busName) || !busName[0])
          return refuse();
      }
      Str255 normal;
      NormalizeNetName(busName, normal);
      // Byte 0 of a Pascal string is its length, so length + 1 bytes are copied.
      std::memcpy(busName, normal, size_t(normal[0]) + 1);
    } else {
      GetSheetNetName(net, sheet->namePool, busName);
    }
    // A name in use is acceptable for this very net or for another member of the same bus. In the
    // latter case both are one signal, and the found net is merged below.
    if (SheetNet* found = FindDuplicateSheetNetName(busName, nullptr, false)) {
      bool member = (found->stored.flags[0] & kNetBusMember) != 0;
      if (member && found->bus != bus) {
        ShowInfoMessage("The Net is already a member of a different bus!");
        return refuse();
      }
      if (!member && found != net) {
        ShowInfoMessage("A Net with that Name already exists!");
        return refuse();
      }
      if (member && found != net) second = found;
    }
    // The link is dropped while the net still has its old name and nodes; LinkNetToProject makes
    // it again once the wire is in the bus.
    if (sheet->projectSheetNumber > 0 && (net->stored.flags[0] & (kNetBusMember | kNetLinked)))
      UnlinkNetFromProject(net, sheet);
  }

  if (second && second != net) {
    // The first argument is the net that survives. A net of one node is absorbed by the other one;
    // otherwise net absorbs second.
    bool single = net->firstNode && !net->firstNode->next;
    if (single) {
      if (!CombineSheetNets(second, net, true)) return refuse();
      net = second;
    } else if (!CombineSheetNets(net, second, true)) {
      return refuse();
    }
  } else if (!second && bus && IsSheetNetUnnamed(net)) {
    SetSheetNetName(net, sheet->namePool, busName);
    ReserveSheetNetNumber(net);
  }
  sheet->currentNet = net;

  SheetWire* wire = sheet->currentWire;
  // Drawing back to the wire's own start takes the whole wire away, and this counts as a completed
  // stretch.
  if (wire && SamePoint(end, wire->start)) {
    DeleteWireSplittingNet(false);
    return true;
  }
  int16_t ds = sheet->wireStartDirection, de = sheet->wireEndDirection;
  StretchDirections(sheet, wire, startNode, endNode, bus != 0, start, end, &ds, &de);
  Point path[kMaxWirePathPoints];
  int16_t count = 0;
  MakeWirePath(path, &count, start, end, ds, de);

  bool fresh = wire == nullptr;
  if (fresh) {
    wire = NewSheetWire();
    if (!wire) return refuse();
    // Wire numbers are taken from the sheet's set, lowest free one first.
    wire->number = int16_t(TakeLowestNumber(sheet->wireNumberSet, kMaxSixteenBitNumber));
    wire->start = start;
    wire->startSlot = uint8_t(std::max<int16_t>(ds, 0));
  } else {
    // The old end turns into a vertex, so this must happen before the end is overwritten. The
    // large index appends behind the last vertex.
    InsertSheetWireVertex(wire, 0x7FFF, wire->end);
  }
  wire->end = end;
  wire->endSlot = uint8_t(std::max<int16_t>(de, 0));
  // Start and end live in the wire itself, so a path of four points adds two vertices and one of
  // two points adds none.
  for (int16_t i = 1; i + 1 < count; ++i) InsertSheetWireVertex(wire, 0x7FFF, path[i]);
  if (bus) {
    // A bus end sits in no node slot. The wire keeps the segment's number, not its index, and
    // currentSegment counts from 1.
    wire->endSlot = 0;
    wire->flags[0] |= kWireBusEnd;
    int16_t segment = sheet->currentSegment;
    if (segment >= 1 && segment <= BusOf(bus)->segmentCount) wire->busSegment = SegmentsOf(bus)[segment - 1].number;
    AddNetToBus(bus, net);
    if (!FindSheetWireLabelText(wire)) AddSheetWireLabel(wire, net);
    if (sheet->projectSheetNumber > 0) LinkNetToProject(net, sheet);
  }
  // A continued wire already sits in its start node; seating it again would take a second slot.
  if (fresh && startNode) {
    wire->startNode = startNode;
    uint8_t slot = Seat(startNode, wire, ds);
    if (!IsPinNode(startNode)) wire->startSlot = slot;
  }
  if (endNode) {
    wire->endNode = endNode;
    uint8_t slot = Seat(endNode, wire, de);
    if (!IsPinNode(endNode)) wire->endSlot = slot;
  }
  GetSheetWireBounds(wire);
  GetSheetNetBounds(net);
  sheet->currentWire = wire;
  return true;
}
