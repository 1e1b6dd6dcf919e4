// Nets rebuilt from point paths, as the ASCII import of buses and nets reads
// them: a path runs between two nodes (found or made at its ends) through its
// inner points, and a node lying inside another wire of the net joins it
// there (a node that holds all the wires it can, such as a wired pin, hands
// one of them to the junction the split makes and is tied to it). The flags,
// bus entries, bridges and labels follow from points the import collected,
// and the net is normalised.
//
//   SheetNet* net = nullptr;
//   if (!BuildNetFromPaths(firstPath, &net)) ... LastNetBuildStop() ...
//   FinishNetFromPaths(net, bus, busPoints, bridgePoints, labels);
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "kit/ElementArray.h"
#include "platform/core/Memory.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/records/SheetRecords.h"

// A path: a handle holding the next path (or none), the point count and the points.
#pragma pack(push, 2)
struct NetPathHead {
  Handle next;
  int16_t count;
  // count Points follow
};
#pragma pack(pop)
static_assert(sizeof(NetPathHead) == 6);
// The most points a path holds (its count is 16-bit).
constexpr size_t kMaxNetPathPoints = 32767;
// A path handle of the points, linked to nothing; none when memory is short
// or there are more points than a path holds.
Handle NewNetPath(const std::vector<Point>& points);
void DisposeNetPaths(Handle first);

// A packed array of segments: pairs of points (8 bytes each).
ElementArray NewSegmentArray();
// Appends {previous, current} for each pair of consecutive points that differ.
bool AppendPathSegments(ElementArray segments, Handle path);
// The first node of the list standing exactly at the point.
SheetNetNode* FindNodeAtPosition(SheetNetNode* first, Point p);
// Connects two nodes of one net with a new wire through the points (copied),
// each end in the slot of its direction or a free one; a node with no free
// slot gives up a point of one of its wires (split there) to the new wire.
// None when memory is short.
SheetWire* ConnectNodesWithWire(SheetNetNode* a, SheetNetNode* b, const std::vector<Point>& corners);
// Joins the pin nodes that carry the ASCII reader's mark to the net: a net of
// that one node gets a 9-point stub leaving the pin in its direction, else
// each marked node is wired to the nearest other node of the net; with
// reconnect the net's separate groups are joined too; the net is normalised
// (the pointer becomes none when removed). False when a wire could not be
// made (LastNetBuildStop says why).
bool ConnectPinToNet(SheetNet** net, bool reconnect);
// Joins the net's separate groups of wired nodes with new wires, nearest
// nodes first, until it hangs together. False when a wire could not be made.
bool ReconnectNetGroups(SheetNet* net);
// Builds (or adds to) the net of the current sheet from the paths; false
// when a wire could not be made (what was built stays, held by the net).
bool BuildNetFromPaths(Handle firstPath, SheetNet** net);
// Why the last of BuildNetFromPaths, ConnectPinToNet and ReconnectNetGroups
// that returned false stopped.
enum class NetBuildStop : uint8_t {
  kNoMemory,
  kNoWireNumber,  // every wire number of the sheet was taken
  kJunctionFull,  // more wires meet at a point than a junction there holds,
                  // and none of them leaves it straight to make room beside it
};
NetBuildStop LastNetBuildStop();
// How many nodes and wires (and grid cells looked into) BuildNetFromPaths,
// ConnectPinToNet, ReconnectNetGroups and FinishNetFromPaths compared with a
// point so far: each is linear in its net, never a walk of the net per node,
// path, pin or label.
uint64_t NetPathPointTests();
// The net joins the bus; path ends that no other wire meets become open
// ends; wires ending at net-symbol pins, open ends on the bus (last segment
// at 45 degrees), bridge points and label points are recognised; the net is
// normalised (the pointer becomes none when removed).
void FinishNetFromPaths(SheetNet** net, Handle bus, const std::vector<Point>& busPoints,
                        const std::vector<Point>& bridgePoints, std::vector<std::pair<Point, SheetText*>>* labels);
