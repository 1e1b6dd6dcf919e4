// The selection hilite of a sheet window (and the one all symbol editors
// share): the rectangles of the selected objects, kept sorted, and the
// regions they make, each the union of rectangles that overlap, so that
// overlapping objects invert once and deselecting one leaves the others
// hilited exactly.
//
//   SelectionHilite* hilite = NewSelectionHilite();
//   AddHiliteRect(hilite, bounds);    // selecting
//   DrawSelectionHilite(hilite);      // inverted in the current port
//   RemoveHiliteRect(hilite, bounds); // deselecting
//   DisposeSelectionHilite(hilite);
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Types.h"
#include "platform/draw/QuickDraw.h"

struct SelectionHilite {
  std::vector<Rect> rects;         // sorted by left, top, right, bottom
  std::vector<RgnHandle> regions;  // disjoint unions of overlapping rectangles
  bool mapping = false;            // rectangles map from mapFrom to mapTo as regions
  Rect mapFrom{};
  Rect mapTo{};
  int16_t dragV = 0;  // the offset of a displaced drawing
  int16_t dragH = 0;
  uint8_t regionCopy = 0;  // 0: a displaced drawing works on copies of the regions
  int16_t hideCount = 0;   // drawn only while 0 or more
};

SelectionHilite* NewSelectionHilite();
void DisposeSelectionHilite(SelectionHilite* hilite);
void ClearSelectionHilite(SelectionHilite* hilite);
// Inserts the rectangle and unites it with the regions it overlaps.
void AddHiliteRect(SelectionHilite* hilite, const Rect& rect);
// Empties the hilite and adds the rectangles, as AddHiliteRect would one by
// one in this order (the same regions in the same order), in work that grows
// with the rectangles rather than with their square.
void FillSelectionHilite(SelectionHilite* hilite, std::vector<Rect> rects);
// How many times two regions, or two rectangles, were compared for shared
// pixels so far: for tests that filling a hilite compares each rectangle
// with a few others, never with every region made before it.
uint64_t HiliteOverlapTests();
// Removes the rectangle (nothing when it is not there) and keeps hilited
// what the other rectangles still cover.
void RemoveHiliteRect(SelectionHilite* hilite, const Rect& rect);
// Inverts every region in the current port, unless hidden.
void DrawSelectionHilite(SelectionHilite* hilite);
// Hide count plus 1 to show, minus 1 to hide.
void ShowSelectionHilite(SelectionHilite* hilite, bool show);
bool IsHiliteShown(const SelectionHilite* hilite);
void OffsetSelectionHilite(SelectionHilite* hilite, int16_t h, int16_t v);
// Frames every region moved by the offset (while dragging).
void DrawHiliteDisplaced(SelectionHilite* hilite, int16_t h, int16_t v);
// The union of the rectangles (empty without any).
void GetHiliteBounds(const SelectionHilite* hilite, Rect* bounds);
