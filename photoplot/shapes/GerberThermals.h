// The composite pads of the Gerber output: thermal pads (a pad with spokes
// that tie it into a copper plane), ring thermals of arcs or straight
// pieces, via pads from the design's via stacks, and the pad groups some
// element kinds stand for (staggered connector rows, pads on a circle, chip
// carriers). Like single pads (GerberPads.h) each is one flash when it
// matches the aperture being plotted, else painted with the selected
// aperture as a pen.
//
//   PaintRoundThermal(design->diagonalSpokes, centre, W, hole, L, S, bounds);
//
// Points and bounds are board points after ApplyPlotOffset.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignRecords.h"
#include "board/footprints/generators/ChipCarriers.h"  // ChipCarrierGeometry
#include "platform/core/Types.h"

// Round and oval thermals (element kinds 40, 41): the pad W by L with its
// hole, and two spokes S wide across it, along the axes (spoke style 0) or
// diagonal. A match with the spoke aperture writes the spokes only.
void PaintRoundThermal(int16_t spokeStyle, Point centre, int16_t w, int16_t hole, int16_t l, int16_t s,
                       const Rect& bounds);
// Square and rectangular thermals (kinds 42, 43).
void PaintSquareThermal(int16_t spokeStyle, Point centre, int16_t w, int16_t hole, int16_t l, int16_t s,
                        const Rect& bounds);
// Spokes S wide through the centre: along the axes, reaching S beyond the
// rectangle; or along its diagonals.
void WriteThermalSpokes(Point centre, const Rect& rect, int16_t s);
void WriteDiagonalSpokes(Point centre, const Rect& rect, int16_t s);
// Ring thermals: four arcs of 60 degrees S wide in the bounds (kinds 45,
// 46), or eight straight pieces along a square ring (kinds 47, 48).
void PaintArcRing(Point centre, int16_t s, const Rect& bounds);
void PaintSquareRing(Point centre, int16_t s, const Rect& bounds);

// The via stack's pad of a via tie on a layer, or none (a pin, a tie
// without a via stack, or a stack without a pad on that layer).
const DesignElement* ViaStackPad(const DesignRecord* design, const TieRecord* tie, int16_t layer);
// A via's pad on the layer as a round pad of its size and hole, and a via
// thermal by the kind of its pad; with the design's spoke style.
void PaintViaPad(const TieRecord* tie, int16_t layer);
void PaintViaThermal(const TieRecord* tie, int16_t layer);

// Two staggered rows of 55 wide oval pads, 109 apart: horizontal form
// (kinds 13, 19) rows down the board, the second row `offset` across;
// vertical form (kinds 14, 20) along it. A count n writes n / 2 + 1 and n / 2.
void PaintStaggeredRows(Point centre, int16_t count, int16_t hole, int16_t offset, bool vertical);
// 3, 4, 6, 8, 10 or 12 round pads on a circle (kind 15); other counts
// write nothing.
void PaintCircularPads(Point centre, int16_t count, int16_t hole);

// The pads of a chip carrier (kinds 25, 26) by their shape code.
void PaintChipCarrier(Point centre, int16_t style, int16_t padSize, int16_t halfLength, int16_t shapeCode);
// count pads pitch apart in two lines spacing apart: columns (down the
// board, the second to the right) or rows (across, the second above).
void PaintPadRows(Point origin, int16_t pitch, int16_t count, int16_t padSize, int16_t halfLength, int16_t spacing,
                  int16_t shapeCode, bool rows);
// One pad without a hole: 5 round, 6 square, 7 and 8 oval, others a
// rectangle; horizontal in the columns, vertical in the rows.
void PaintPadByShapeCode(Point point, int16_t shapeCode, int16_t padSize, int16_t halfLength, bool vertical);
