// The stroked figures of the Gerber output: framed and filled rectangles,
// copper-plane rectangles as RS-274X regions, triangles, and arcs, circles
// and ellipses given by a bounding rectangle. Like the lines of
// GerberShapes.h they are drawn with the selected aperture as a pen: outlines
// lie gPenHalf inside the figure's edge and follow each other gPenStep apart.
//
//   PaintRectangle(corner, Point{dv, dh}, width, /*filled=*/false);
//   WriteGerberArc(bounds, /*start=*/0, /*arc=*/360, width, /*filled=*/true);
//
// Angles are arc angles in degrees: 0 at 12 o'clock, growing clockwise.
// Points are board points after ApplyPlotOffset; the writers convert them.
#pragma once

#include <cstdint>

#include "platform/core/Types.h"

// The rectangle from corner to corner + delta: framed w wide, or filled (a
// rectangle no more than 2w across either way is always filled). Its own
// edge is never written: the first outline lies one pen step inside.
void PaintRectangle(Point corner, Point delta, int16_t width, bool filled);
// The rectangle as one region ("G36*", its outline, "G37*"); only in RS-274X
// output, where plane rectangles are written this way in pass 1.
void WriteRegionRectangle(Point corner, Point delta);
// The triangle with its apex at p, its axis towards q (snapped to the
// nearest of the eight directions), framed w wide or filled.
void PaintTriangle(Point apex, Point other, int16_t width, bool filled);

// The centre of a rectangle (integer halves).
Point RectCentre(const Rect& r);
// The arc of the ellipse inscribed in the rectangle from start through arc
// degrees (a negative arc runs the other way round), framed w wide or filled
// as a sector; cut into pieces at the multiples of 90 degrees, written as
// chords. An ellipse too small for the pen is logged and not written.
void WriteGerberArc(Rect rect, int16_t start, int16_t arc, int16_t width, bool filled);
// The same for an element's bounds.
void WriteArcElement(const Rect& bounds, int16_t start, int16_t arc, int16_t width, bool filled);
// The chord angle of an arc of this radius: finer for larger arcs.
int16_t ArcChordAngle(int32_t radius);
