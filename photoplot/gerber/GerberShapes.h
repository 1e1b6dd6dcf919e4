// The pen of the Gerber output and the strokes every painted shape is made
// of: straight lines (one stroke when the selected aperture is wide enough,
// else painted as end pads and a body of nested outlines) and the 24-sided
// circle. Pads, holes and targets (GerberPads.h) and the trace walk of the
// layer generator draw with these.
//
// A stroke of the pen covers gPenHalf on each side of its path, so outlines
// lie gPenHalf inside the shape's edge and successive outlines gPenStep apart.
// Points are board points after ApplyPlotOffset; the writers convert them.
#pragma once

#include <cstdint>

#include "platform/core/Types.h"

// The selected aperture used as a pen: its first size (at least 2), half of
// it (at least 1) and the step between painted outlines (the same half).
extern int16_t gPenSize;
extern int16_t gPenHalf;
extern int16_t gPenStep;
// The item being written matches the aperture being plotted (it is one flash
// or one stroke of it).
extern bool gElementMatches;

// The pen of an aperture's first size: at least 2, halves at least 1.
void SetPenFromSize(int16_t size);

// The line from start to start + delta, w wide.
void WriteGerberLine(Point start, Point delta, int16_t width);
// The line between two points.
void WriteLineBetween(Point from, Point to, int16_t width);
// Painted bodies of lines half wide on each side of their path.
void PaintHorizontalLine(int16_t half, Point start, Point end);
void PaintVerticalLine(int16_t half, Point start, Point end);
void PaintDiagonalLine(int16_t half, Point start, Point end, Point delta);

// One point of a circle or an arc, with both coordinates whatever the terse
// option: "X..Y..D01*" for a draw, "X..Y..D02*" CR LF for a move; the
// figure's own column count breaks its lines at 64.
void WriteCountedPoint(Point point, bool draw, int16_t* column);
// A closed 24-sided polygon of draws about the centre (nothing below radius 1).
void WriteGerberCircle(Point centre, int16_t radius);
