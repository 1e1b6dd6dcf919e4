// One pad, hole or target of a board element as Gerber. A pad that matches
// the aperture being plotted (gElementMatches) is one flash at its centre;
// otherwise, at the default aperture, it is painted with the selected
// aperture as a pen, along nested outlines from the rim inwards, stopping at
// the pad's hole unless gFillPadCenters asks for solid pads. Holes and
// targets are always painted. Sizes are mils; points board points.
#pragma once

#include <cstdint>

#include "photoplot/gerber/GerberOptions.h"
#include "platform/core/Types.h"

// Concentric circles (element kind 1).
void PaintRoundPad(Point centre, int16_t outerDiameter, int16_t holeDiameter);
// Shrinking squares, then the ring round the hole (kind 4).
void PaintSquarePad(Point centre, int16_t side, int16_t holeDiameter);
// An oval of width W across and length L along its long side (kinds 2 and
// 3: horizontal and vertical), painted as one stroke of the pen W wide whose
// round ends make it exactly L long.
void PaintOvalPad(Point centre, int16_t width, int16_t length, int16_t kind);
// Shrinking rectangles (kinds 5 and 6), then the ring round the hole.
void PaintRectPad(Point centre, int16_t width, int16_t holeDiameter, int16_t halfLength, int16_t kind);
// Two circles at the hole's rim (kind 12).
void PaintHole(Point centre, int16_t diameter);
// Two circles and a cross one and a half times the diameter long (kind 18).
void PaintTarget(Point centre, int16_t diameter);
