// Drawing for the raster design-rule check: an element drawn widened by a gap
// on every side, without its hole, in plain black (or white, erasing) into a
// one-bit check bitmap; and the comparison of one row of two check bitmaps.
//
// In the check bitmaps a drawn pixel is a 0 bit and an empty one a 1 bit.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecords.h"
#include "board/database/records/DesignSettings.h"

// Draws the element into the current port grown by gap on every side (pads
// and gap pads have no hole; painted rectangles and ovals, holes and markers
// keep their size; kinds 11, 75, 76, 88 and unknown ones draw nothing).
// Under gMaskDrawing it draws black, or white when white is set; without it
// white draws in XOR. The check passes no display table and draws unscaled.
void DrawBoardElementForCheck(uint8_t diagonalSpokes, const DesignElement* element,
                              uint8_t recordArea, uint8_t selected, uint8_t white, int16_t gap,
                              const LayerDisplaySettings* table);

// The first and last byte index (from 0) where rows a and b both hold a drawn
// pixel in the same position, packed as (first << 16) | last; 0xFFFFFFFF when
// there is none.
uint32_t FindRowOverlap(const uint8_t* a, const uint8_t* b, int16_t count);
