// The previews shown while a line, rectangle, oval, arc, triangle or a
// drag-sized footprint is dragged out: modal loops that follow the mouse with
// an XOR outline (black on white, pen as wide as the line) while the button
// that started the drag is held, snap to the grid, show the coordinates in
// the status bar, erase the outline at the release and hand the snapped
// result back. Nothing else happens while a loop runs.
//
//   Point start = click, extent;
//   DrawGeneratorPreview(kRectFrameKind, &start, &extent, lineWidth, kDesignWindowKind);
//   // start is the top-left corner, extent not negative
//
// Points are board units in the design window's port (made current here).
#pragma once

#include <cstdint>

#include "platform/core/Types.h"

// Shape kind 17 drags an oval (a circle), any other kind a rectangle. The
// start is snapped first; on return it is the top-left corner and the
// extent its bottom-right corner minus it, snapped.
void DrawGeneratorPreview(int16_t shapeKind, Point* start, Point* extent, int16_t penWidth, int16_t windowKind);
// The frame of the rectangle from the start to the mouse; with Shift held at
// the start, a square. The rectangle out is all zero when the mouse never moved.
void DragRectangle(Point start, Rect* rect, int16_t penWidth, int16_t windowKind);
// The circle in the square from the start whose side is the greater of the
// two distances (signed).
void DragOval(Point start, Rect* rect, int16_t penWidth, int16_t windowKind);
// The rubber line from the start: horizontal, vertical or at 45 degrees
// unless Ctrl is held; the delta of its end.
void DragLine(Point start, Point* delta, int16_t penWidth, int16_t windowKind);
// The quarter arc from the start to the mouse: its end, its rectangle (the
// whole ellipse's box outset by half the pen) and its start angle.
void DragArc(Point start, Point* end, Rect* rect, int16_t* startAngle, bool paint, int16_t penWidth,
             int16_t windowKind);
// The triangle of kind 37 (framed) or 38 (paint) from the start to the mouse:
// its end and bounds.
void DragTriangle(Point start, Point* end, Rect* rect, bool paint, int16_t penWidth, int16_t windowKind);
