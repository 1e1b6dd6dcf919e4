// Link normalisation and connection: how one link is brought into its
// canonical form after edits (NormalizeLink), how its ends stay on the ties
// they reference, and how links are cut and joined at points: a trace
// connected to a point of another trace, vias inserted where a segment
// changes layer, a link split at every layer change, two links joined
// through a via that is no longer needed, and what a click for a new
// connection lands on. All work on one net of the current design.
//
// Functions that make links or ties take and give indices: a record pointer
// is good only until a record is added to its store.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecords.h"
#include "platform/core/Types.h"

// Results of NormalizeLink.
enum : int16_t {
  kLinkNormalized = 0,
  kLinkMultiLayer = 1,  // a corner lies on another layer than the end: split it
  kLinkDeleted = 2,
  kLinkSlotFree = 3,
};

// The canonical form: ends on their ties, no corner on an end point, no
// redundant corner, the start carrying the first segment's width and layer,
// bounds and angles current. With invalidate a changed link is redrawn.
int16_t NormalizeLink(NetRecord* net, int32_t linkIndex, bool invalidate);
// Brings the link's end points onto the ties it references.
void SnapLinkEndsToTies(NetRecord* net, LinkRecord* link);
// A pin tie follows its element (or becomes a via when its object's element
// list is marked).
void SyncPinTie(TieRecord* tie);
// Clears end references to missing ties and syncs the pin ties.
void SyncLinkEndTies(NetRecord* net, LinkRecord* link);
// Deletes a cornerless link whose two ends are one point and one reference.
bool DeleteDegenerateLink(NetRecord* net, int32_t linkIndex);
// C equals A, or B and C lie in one direction (whole degrees) from A.
bool PointsInSameDirection(Point a, Point b, Point c);

// Connects point P of the link to a tie (an existing one at P carrying the
// link's layer, else a new via), cutting the link there when P lies inside
// it; the part after P becomes *newLink. segment 0 finds the segment under
// P. Gives the tie, 0 when none could be had.
int32_t SplitLinkAtPoint(NetRecord* net, int32_t* linkIndex, Point point, int32_t segment, int32_t* newLink,
                         bool normalizeNew, int16_t reserved);
// The same at corner k with a new via always; the part before it ends on the
// layer given. Gives the via.
int32_t SplitLinkWithNewVia(NetRecord* net, int32_t* linkIndex, int32_t* newLink, uint8_t* atStart, uint8_t* atEnd,
                            int32_t* via, int32_t corner, int16_t layer, Point* point);
// Puts segment k on a link of its own between two vias; gives the last via.
int32_t IsolateSegmentOnLayer(NetRecord* net, int32_t linkIndex, int32_t corner, int16_t layer);
// Cuts the link in two at P in segment k, both parts free at the cut; gives
// the new (second) part, 0 when it was not made or normalised away.
int32_t CutLinkAt(NetRecord* net, int32_t linkIndex, Point point, int32_t segment);
// CutLinkAt, both parts attached to the tie.
int32_t SplitLinkAtNewTie(NetRecord* net, int32_t linkIndex, int32_t* tie, Point point, int32_t segment);
// Splits the link at every layer change; pieces (at most 30, may be null)
// gets the pieces; *linkIndex the last one.
constexpr int32_t kMaxLayerPieces = 30;
void SplitLinkAtLayerChanges(NetRecord* net, int32_t* linkIndex, int32_t* pieces, int16_t reserved);
// One step of the above: true when it split (the new piece in *newLink).
bool SplitAtFirstLayerChange(int32_t* linkIndex, int32_t* newLink, NetRecord* net, uint8_t* done, uint8_t* flag);
// Joins two links that meet at a tie into one; see the source.
bool JoinLinksAtTie(NetRecord* net, NetRecord* sameNet, int32_t first, int32_t second, int32_t tie, int16_t* status,
                    int32_t* joined);
// Joins the two links and removes the tie between them, or hides its pad.
void RemoveViaBetweenLinks(NetRecord* net, int32_t first, int32_t second, int32_t tie, int16_t* status, Rect* tieRect,
                           Rect* invalRect, uint8_t* changed, uint8_t* joinedFlag);
// What a click for a new or extended connection lands on: a pin, a tie or a
// link (which gets a tie at the point). 0, or -1 for the excluded tie.
int16_t PickConnectionPoint(Point* point, int32_t* tie, int32_t excludeTie, int16_t reserved, Handle* object,
                            int32_t* elementIndex, int32_t* netIndex, int32_t* tieIndex, int32_t* linkIndex,
                            bool checkLayer);
