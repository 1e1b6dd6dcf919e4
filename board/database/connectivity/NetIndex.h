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

// The links whose start or end is the tie, each once, in slot order.
void LinksAtTie(const NetRecord* net, int32_t tie, std::vector<int32_t>* links);
// The ties in use whose point is exactly the point, in slot order.
void TiesAtPoint(const NetRecord* net, Point point, std::vector<int32_t>* ties);
// The ties in use whose point lies in the rectangle (bottom and right
// exclusive), in slot order.
void TiesInRect(const NetRecord* net, const Rect& rect, std::vector<int32_t>* ties);

// Tests compare the two ways: false makes every answer come from the walks.
void SetNetIndexEnabled(bool enabled);
bool NetIndexEnabled();
