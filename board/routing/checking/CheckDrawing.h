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
void DrawBoardElementForCheck(uint8_t diagonalSpokes, const DesignElement* element, uint8_t recordArea,
                              uint8_t selected, uint8_t white, int16_t gap, const LayerDisplaySettings* table);

// How the check sizes odd widths. Its shapes are centred on whole units, so
// an odd width (of a pen, of a pad's width or length, of a spoke or relief
// gap) cannot be drawn at its true size: rounded up (one unit wider) it
// covers half a unit more on each side, rounded down half a unit less. The
// check keeps the copper drawn so far twice, rounded up and rounded down, and
// draws the shape being checked, grown by the gap, rounded up: a shape all of
// whose widths are odd is compared with the copper rounded down, any other
// with the copper rounded up. On whole-unit positions that finds every gap
// below the rule, also one half a unit short, and passes a gap of exactly the
// rule, for every pairing of odd and even widths; a shape with odd and even
// widths mixed errs toward finding the clash.
extern bool gCheckRoundDown;
inline int32_t CheckWidth(int32_t width) { return (width & 1) ? (gCheckRoundDown ? width - 1 : width + 1) : width; }
// The element with its widths sized as above.
DesignElement CheckSized(const DesignElement& element);
// Every width the element's copper is drawn with is odd (pads of kinds 1 to
// 6 and lines; other kinds count as even).
bool OddCheckShape(const DesignElement& element);

// The first and last byte index (from 0) where rows a and b both hold a drawn
// pixel in the same position, packed as (first << 16) | last; 0xFFFFFFFF when
// there is none.
uint32_t FindRowOverlap(const uint8_t* a, const uint8_t* b, int16_t count);
