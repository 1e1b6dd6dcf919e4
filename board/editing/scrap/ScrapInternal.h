// What the copy, the cut and the paste of the scrap document share.
#pragma once

#include <vector>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/TextRecord.h"
#include "board/shell/designs/DesignCreation.h"

namespace scrap_internal {

// What BuildScrapCopy made and took: the design's objects and texts it
// copied, and per scrap net the design net it came from.
struct CopyResult {
  bool ok = false;     // the copy is complete
  bool trace = false;  // the current trace was copied (nothing else)
  Point origin{0, 0};
  std::vector<Handle> objects;
  std::vector<TextRecord*> texts;
  std::vector<int32_t> sourceNets;  // index: scrap net; value: design net
};

// Copy's steps: the scrap emptied and filled from the design's selection.
// forCut copies the nets of the selected objects whatever the keys and the
// count, without the bounds test. On failure (memory) the scrap is emptied,
// the kit's memory alert shown, and ok is false; the design is unchanged.
CopyResult BuildScrapCopy(DesignRecord* design, ScrapDocument* scrap, bool withNets, bool forCut);
void FreeScrapContentsOf(ScrapDocument* scrap);
// A copy of the object (its fields and elements) appended to the list, moved
// by delta and remembering the object it came from; 0 when memory is short
// (the list is then as it was).
Handle CopyObjectInto(Handle source, Handle* head, Handle* tail, Point delta);
bool RectsMeet(const Rect& a, const Rect& b);
Rect UnionBounds(const Rect& a, const Rect& b);
// Paste of a copied trace: a new trace of the net whose tie lies at the base
// point, ending on a tie of that net at its other end or free.
void PasteTracePath(DesignRecord* design, ScrapDocument* scrap, Point base, const int16_t* map);

}  // namespace scrap_internal
