// Nets brought back to their normal form after every edit: junction nodes
// only where three or more wires meet (or where a junction is fixed), pin
// nodes only while they hold a wire, two wires through a plain point joined
// into one, the net's flags following its wires, bus membership and project
// links following the flags, and a net with no pin left removed unless held
// (or holding a fixed junction, which a cut keeps for its paste back).
// A net whose wires no longer hang together is split into one net per piece,
// pieces that share the name through bridges, net symbols or bus entries
// counting as connected; two nets are combined when a wire joins them.
//
//   SheetNet* net = wire->startNode->net;
//   ... edit ...
//   NormalizeSheetNet(&net, false);   // net is none when it was removed
//
// During the analysis each node's index field holds its group label (0: not counted).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/records/SheetRecords.h"

// True when the node was removed; changed receives the areas touched.
bool TidyNetNode(SheetNet* net, SheetNetNode* node, SheetNetNode* previous, Rect* changed);
void DropNetNode(SheetNet* net, SheetNetNode* node, SheetNetNode* previous, Rect* changed);

// Labels the nodes by connected group (SheetNetNode::group), leaving the wire
// out (none: none left out); true when every counted node is in one group.
bool GroupNetNodes(SheetNet* net, const SheetWire* leftOut);
// Merges every group holding a wire (other than leftOut) whose flags meet
// the mask into the group of the first such node, which moves to the head
// of the net's node list.
void MergeNamedNodeGroups(SheetNet* net, const SheetWire* leftOut, uint8_t mask);
// Connected without leftOut; unless plainOnly, pieces on the net's bus and
// pieces named by bridges or net symbols count as connected.
bool IsSheetNetConnected(SheetNet* net, const SheetWire* leftOut, bool plainOnly);

void NormalizeSheetNet(SheetNet** net, bool scrap);
// Whether the net's link to the other sheets outlives its normalising: only
// a wire ending at an off-page net symbol (a connector) keeps it, so a link
// set on any other net is cleared by the next tidy.
bool SheetNetKeepsLink(const SheetNet* net);
// How many nodes normalising has tidied or read the wires of so far.
uint64_t NodesNormalized();
// How many nodes the grouping has labelled so far.
uint64_t NetNodesGrouped();
// True when normalising would change the node (drop it, join its wires, or
// lengthen or drop a stub of no length).
bool NetNodeNeedsTidy(const SheetNetNode* node);
// What the nodes of a normal net up to one of them hold: the net's
// normalised flags, its pins, and the bounds of their wires.
struct NetPartSummary {
  uint8_t flags = 0;
  int32_t pins = 0;
  Rect bounds{};
};
// NormalizeSheetNet of a net (not in the scrap) whose nodes up to last were
// normal with the summary and are untouched since, but for touched (none:
// none), which may have gained wires and must need no tidying: only the
// nodes after last are tidied, and only their wires and touched's are
// looked at. The result is the same as NormalizeSheetNet's.
void NormalizeSheetNetAfter(SheetNet** net, SheetNetNode* last, SheetNetNode* touched, const NetPartSummary& before);
// What a node of a net gives the net's flags as normalising reads them
// (netFlags: the net's flags before; only whether it is linked counts).
uint8_t NormalizedNodeFlags(const SheetNetNode* node, uint8_t netFlags);
// The end of NormalizeSheetNet for a net of the sheet (not the scrap) whose
// nodes the caller has tidied as the walk of them would (changed: the areas
// the tidying touched), given what a read of its nodes would find: the flags
// of its nodes (NormalizedNodeFlags), its pins and the bounds of its wires
// (the union GetSheetNetBounds takes). The net is settled or removed as
// NormalizeSheetNet would.
void SettleTidiedSheetNet(SheetNet** net, Rect changed, uint8_t found, int32_t pins, const Rect& bounds);
// The same with several touched nodes (none among them skipped).
void NormalizeSheetNetAfter(SheetNet** net, SheetNetNode* last, std::initializer_list<SheetNetNode*> touched,
                            const NetPartSummary& before);

// Splits the nodes outside group keep (0: the first node's group) off into a
// new net at the head of the list; the copy (empty name) or, with renameOld,
// the old net takes the name (an empty name: the next automatic one). Both
// are normalised; the copy is returned (none when normalising removed it).
SheetNet* SplitOffNetPiece(SheetNet* net, int32_t keep, const unsigned char* name, bool renameOld, bool scrap);
void SplitDisconnectedNet(SheetNet* net, bool scrap);

// 1 the first name, 2 the second, below 1 cancelled.
int16_t ChooseSurvivingName(bool buses, const unsigned char* first, const unsigned char* second);
// b merged into a; false when refused (different buses, a cancelled choice).
bool CombineSheetNets(SheetNet* a, SheetNet* b, bool ask);

// Deletes the current wire of the current sheet, splitting its net when it
// falls apart (asking first when ask is set).
void DeleteWireSplittingNet(bool ask);
void SnapshotBeforeNetChange(SheetRecord* sheet, SheetComponent* component);

// Every net of the sheet normalised, with its fixed junctions and hold flag
// cleared; a junction a cut keeps for its paste back stays fixed (and so
// stays: gSchematicDatabaseHooks.keepsFixedJunction), unless every one goes.
void CompressSheet(SheetRecord* sheet, bool everyFixedJunction = false);

// The project bus of a net of a project sheet (-1 outside buses).
int32_t FindProjectNetOfNet(const SheetNet* net);
