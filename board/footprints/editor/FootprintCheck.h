// The footprint check: Utilities > "Verify Current Design" with the editor in
// front, and the library save when a paste asked for a check before saving.
// Each step runs when its option of the defaults' maintenance options (or
// "Do ALL Checks") is set:
//
//   gFootprintCheckRequested = 1;      // the command; the editor's idle pass then
//   purged = VerifyFootprint(editor);  // nonzero when surplus texts went
//
// What the check removes (degenerate elements, empty texts, hidden free
// drawing texts) leaves the editor without going through the clipboard.
#pragma once

#include <cstdint>

#include "board/footprints/editor/FootprintEditorRecord.h"

uint8_t VerifyFootprint(FootprintEditorRecord* editor);
// Everything deselected, then every element with empty bounds or of kind 0
// selected; clears gFootprintCheckRequested.
void MarkDegenerateElements(FootprintEditorRecord* editor);
// Hidden free drawing texts and empty texts selected; a text lying outside
// the board's extent gets its bounds from its string again.
void MarkDegenerateTexts(FootprintEditorRecord* editor);
// The layers of the footprint's elements and texts.
uint32_t FootprintLayerSet(const FootprintEditorRecord* editor);
// Stores the set in the footprint object and in the current channel's
// selected directory entry.
void StoreFootprintLayerSet(FootprintEditorRecord* editor, uint32_t set);
