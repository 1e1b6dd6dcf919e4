// Bounds of the current design's contents and moves of objects and elements
// with the texts that belong to them.
#pragma once

#include "board/database/records/DesignRecord.h"
#include "board/database/records/TextRecord.h"

// Set by the plot output when it fails; bounds walks stop early then.
extern bool gPlotOutputFailed;

// Union of the selected objects and selected texts of the current design
// (kind 264). The footprint editor's selection (265) comes with its window.
void SelectionBounds(int16_t kind, Rect* rect);
// Union of every object, every net and every visible text of the current design.
void ComputeObjectsBounds(Rect* rect);
// The board outline's bounds, or an approximation from the contents.
void GetBoardBounds(Rect* rect);
// Moves element index (1-based) of the block; a pad's texts (same pin index)
// in the list move with it.
void OffsetElement(Point delta, Handle elements, int32_t index, TextRecord* texts, Rect* before, Rect* after);
// Moves an object, its elements and its unselected texts; before and after
// take in the old and new bounds grown by 11.
void OffsetObjectElements(Point delta, Handle object, TextRecord* texts, Rect* before, Rect* after);
