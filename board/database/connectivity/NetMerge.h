// Net merge, split and shorts: when an edit connects two nets they become one
// and the user chooses the name that survives; when deleting a trace divides
// a net, each connected group becomes a net of its own with a generated name;
// when a pin touches two nets, the short is reported and the nets merged.
// Also the addition of a drawn or routed connection between two picked ends.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecords.h"
#include "platform/core/Types.h"

// Merges net otherIndex into net keepIndex of the store (asking which name
// survives when ask is set). *firstTie gives the kept net's first tie,
// *appendBase the last tie index an absorbed link end was renumbered to (see
// the source). False when refused, cancelled or out of memory (ties and links
// are then as they were).
bool MergeNets(ElementArray netStore, int32_t keepIndex, int32_t otherIndex, bool ask, int32_t* firstTie,
               int32_t* appendBase);
// Merges one after another into the same kept net (an import joining many
// small nets into one) in work that grows with the nets absorbed rather than
// with the kept net once per merge. While a run lives, a merge into the net
// that the run's previous merge kept, with no change told to any net since
// (NetChangeStamp; Settle aside), numbers and points its pins at the kept net
// only for the ties and links it appends: the kept net's own are as that
// merge left them. Any other merge is made in full and starts the run afresh.
// Code inside a run that changes a net otherwise than through the store
// operations (a tie's kind or pin, an element's net or tie written directly)
// must not merge again in the same run.
class NetMergeRun {
 public:
  NetMergeRun();
  ~NetMergeRun();
  NetMergeRun(const NetMergeRun&) = delete;
  NetMergeRun& operator=(const NetMergeRun&) = delete;
  // The changes told since the run's last merge were the caller's own and
  // kept the kept net's ties and links numbered and its pins pointing at it
  // (links added between its ties, say): the next merge may still append only.
  void Settle();
};

// The records of tie and link stores that merges have stepped through (of
// the kept net and of the one absorbed): for tests that merging many nets
// into one works in proportion to the nets absorbed, not to the kept net
// once per merge.
uint64_t MergedNetRecordsWalked();
// A copy of the net record with copies of its tie and link stores and corner
// lists (counted as records of their own). False when a copy cannot be made
// (nothing is then left allocated).
bool DuplicateNet(const NetRecord* net, NetRecord* copy);
// Labels every tie with its connected group (the smallest index of the links
// joining it, links other than ignoredLink; 0 for a tie without links) and
// tells whether there is at most one group.
bool NetIsOneGroup(NetRecord* net, int32_t ignoredLink);
// Moves every group but the first (by the labels NetIsOneGroup left) into a
// new net of the store; both are checked. The new net's index, 0 on failure.
int32_t SplitOffNetGroup(ElementArray netStore, NetRecord* net, int16_t reserved, bool inScrap);
// Attaches every link end that names no tie to the first tie of the net at
// its point (a delete that keeps the traces frees their ends on the ties
// inside, which stay as vias). True when an end was attached.
bool AttachFreeLinkEnds(NetRecord* net);
// One net per connected group: 0, -1 for a free slot, or the result of the
// net's check when it is one group.
int16_t SplitNetIntoGroups(ElementArray netStore, int32_t netIndex, bool inScrap);
// Deletes the design's current link, asking first (with confirm) when that
// divides its net, and splits or checks the net.
void DeleteTraceSplitNet(bool confirm);
// Reports pins whose references disagree with their ties (repairing them)
// and physical shorts between nets (merging them).
void CheckNetShorts(bool ask);
// The path of a manual trace (or the router's) into gRoutePath.
void PlanConnectionPath(Point from, Point to, int16_t fromDirection, int16_t toDirection);
// Adds a trace from the first picked end to the second.
bool AddRoutedConnection();
