// What the copy, the cut and the paste of the scrap document share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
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
// count, without the bounds test. pasteBack (a Cut, whose scrap a Paste may
// put back; not a Delete, whose scrap is freed at once) also copies the
// copper outside the selection that the cut leaves joined to no pin (the
// check after the cut takes it; a net left with no pin goes whole), joined
// to the selected pins' copper. On failure (memory) the scrap is emptied,
// the kit's memory alert shown, and ok is false; the design is unchanged.
CopyResult BuildScrapCopy(DesignRecord* design, ScrapDocument* scrap, bool withNets, bool forCut, bool pasteBack);
void FreeScrapContentsOf(ScrapDocument* scrap);
// A copy of the object (its fields and elements) appended to the list, moved
// by delta and remembering the object it came from; 0 when memory is short
// (the list is then as it was).
Handle CopyObjectInto(Handle source, Handle* head, Handle* tail, Point delta);
bool RectsMeet(const Rect& a, const Rect& b);
// A net store (the scrap's or a design's) with its placeholder slot 0, made
// on first use; false when memory is short (the store is then none).
bool EnsureNetStore(ElementArray* store);
Rect UnionBounds(const Rect& a, const Rect& b);
// What a Cut remembers of the design it took its parts from: the first paste
// into that design puts them back as they were, each pin on the net it left
// (by name) and each device with the keys it had (its master-reference
// pairs, which the engineering-change exchange pairs parts by). A paste
// elsewhere leaves it for the paste back; the disposal of the design, or
// anything else the scrap takes, forgets it.
struct CutOrigin {
  const DesignRecord* design = nullptr;
  std::unordered_map<Handle, std::vector<uint32_t>> keys;  // scrap object -> its pairs (first, second, ...)
  // The pins of cut devices that lay outside the selection (a band across a
  // device): the copy holds no tie of theirs, so the net each left is kept here.
  struct Pin {
    Handle object;  // the scrap object
    int32_t element;
    std::string net;
  };
  std::vector<Pin> pinsOutside;
  // The nets the cut took whole (no pin of theirs was left): a net bearing
  // one of their names when the cut is put back came since, and is another.
  std::unordered_set<std::string> netsTaken;
};
void RememberCutOrigin(const ScrapDocument* scrap, CutOrigin origin);
// The scrap's origin when a paste into the design puts the cut back; taken
// from the scrap, so that a second paste of it is a second copy.
std::optional<CutOrigin> TakeCutOrigin(const ScrapDocument* scrap, const DesignRecord* design);
void ForgetCutOrigin(const ScrapDocument* scrap);
// Paste of a copied trace: a new trace of the net whose tie lies at the base
// point, ending on a tie of that net at its other end or free.
void PasteTracePath(DesignRecord* design, ScrapDocument* scrap, Point base, const int16_t* map);

}  // namespace scrap_internal
