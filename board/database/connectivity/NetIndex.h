// Lookups inside one net that the connectivity engine makes again and again:
// the links that end on a tie, the ties at a point, the ties inside a
// rectangle. A check of a net asks these for every tie and link, so a plain
// walk of the stores would make the check quadratic in the size of the net.
//
// While an index scope is open (the check, the full check, the layer
// bookkeeping and the short search open one), the answers come from an index
// of the net built on first use; every change of a net's ties, tie points or
// link ends calls NoteNetChange, and the next question rebuilds the index.
// Outside a scope, or with the index switched off, the answers come from
// walks of the stores; both give the same lists in the same (slot) order.
#pragma once

#include <cstdint>
#include <vector>

#include "board/database/records/DesignRecords.h"
#include "kit/ElementArray.h"

// Any change of the ties of a net (made, freed, moved) or of the tie
// references of its links (made, freed, retargeted).
void NoteNetChange();

// Opens an index scope for as long as it lives (scopes nest).
class NetIndexScope {
 public:
  NetIndexScope();
  ~NetIndexScope();
  NetIndexScope(const NetIndexScope&) = delete;
  NetIndexScope& operator=(const NetIndexScope&) = delete;
};

// Keeps the indexes of every net asked about for as long as it lives (it is
// a scope too), and the store operations that add or free a tie or a link,
// or retarget a link's ends (NewNetTie, AddNewLink, DeleteLink,
// DeleteTieAndLinks, RetargetLinkEnds, and MergeNets for what it appends to
// the kept net) bring the index of their net up to date instead of dropping
// it, and DeleteNet drops only that net's: a pass that moves pins on and off
// a net of thousands of ties one at a time, or merges small nets into it,
// asks about that net without rebuilding its index each time. Any other
// change (NoteNetChange) drops them all, as before. A net of sixteen ties and
// links or fewer is walked instead of indexed (the same answers).
// Code inside it must make every change of a net's ties or link ends through
// those operations or follow it with NoteNetChange.
class NetIndexKeeping {
 public:
  NetIndexKeeping();
  ~NetIndexKeeping();
  NetIndexKeeping(const NetIndexKeeping&) = delete;
  NetIndexKeeping& operator=(const NetIndexKeeping&) = delete;

 private:
  NetIndexScope scope_;
};

// What the store operations report; outside a NetIndexKeeping each is a
// NoteNetChange. A tie made at its point or about to be freed; a link made,
// about to be freed, or whose ends were (start, end) before a retarget.
void NoteTieAdded(const NetRecord* net, int32_t tie);
void NoteTieFreed(const NetRecord* net, int32_t tie);
void NoteLinkAdded(const NetRecord* net, int32_t link);
void NoteLinkFreed(const NetRecord* net, int32_t link);
void NoteLinkEndsMoved(const NetRecord* net, int32_t link, uint32_t oldStart, uint32_t oldEnd);
// A net whose tie store was this one was freed with its stores.
void NoteNetFreed(ElementArray ties);
// A count of the changes told above and by NoteNetChange, kept index or
// not: equal at two moments when no change was told between them.
uint64_t NetChangeStamp();
// Whether a NetIndexKeeping lives (and the indexes are on).
bool NetIndexKept();

// The records of a net's tie and link stores that walks of them have
// stepped through (the indexes' builds and the walks done without one);
// for tests that a pass asks about a net in work that does not grow with
// the net per pin.
uint64_t NetRecordsWalked();
// Adds the records of the store to the count.
void CountNetRecordsWalked(ElementArray store);

// The links whose start or end is the tie, each once, in slot order.
void LinksAtTie(const NetRecord* net, int32_t tie, std::vector<int32_t>* links);
// How many links LinksAtTie gives for the tie when an index answers it (built
// if need be); -1 when the answer would come from a walk.
int32_t IndexedLinkCount(const NetRecord* net, int32_t tie);
// The ties in use whose point is exactly the point, in slot order.
void TiesAtPoint(const NetRecord* net, Point point, std::vector<int32_t>* ties);
// The ties in use whose point lies in the rectangle (bottom and right
// exclusive), in slot order.
void TiesInRect(const NetRecord* net, const Rect& rect, std::vector<int32_t>* ties);

// Tests compare the two ways: false makes every answer come from the walks.
void SetNetIndexEnabled(bool enabled);
bool NetIndexEnabled();
