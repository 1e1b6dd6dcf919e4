// The curved and angled shapes of the pen plotter, on the rules of
// PlotShapes.h: arcs and rings of a width drawn in chords, filled wedges,
// ellipses, arc elements, the two thermal reliefs and right-angled triangles.
//
//   PlotArc(OffsetPlotRect(element.bounds), element.param[3], element.pinIndex,
//           element.param[0], false);   // an arc element, framed
//
// Angles are whole degrees clockwise from straight up, as arcs are drawn on
// screen; points and rectangles are design units after the plot offset.
#pragma once

#include <cstdint>

#include "board/outputs/penplot/PlotLanguage.h"

// The arc from start through arc (negative arcs run back from start) of the
// ellipse in rect: a band of width inside the rect's edge, or a wedge
// (filled). Drawn in quarter pieces with chords of 4 to 24 degrees by size.
void PlotArc(const PlotRect& rect, int32_t startAngle, int32_t arcAngle, int32_t width, bool filled);
// The ellipse in the rectangle spanned by point and farPoint (extent is
// farPoint - point): narrower than 5, or filled and nearly round, it is a
// circle element.
void PlotEllipseElement(PlotPt point, PlotPt extent, PlotPt farPoint, int32_t width, bool filled);
void PlotArcElement(const PlotRect& bounds, int32_t startAngle, int32_t arcAngle, int32_t width, bool filled);
// Four arcs of 60 degrees from 15, 105, 195 and 285 on the bounds, width gap.
void PlotThermalRing(const PlotRect& bounds, int32_t gap);
// Eight segments of width gap round the bounds, open about the centre.
void PlotRectThermal(PlotPt centre, int32_t gap, const PlotRect& bounds);
// A right-angled triangle with its right angle at point, towards farPoint
// (snapped to 45 degrees or to an axis), framed with width or filled.
void PlotTriangle(PlotPt point, PlotPt farPoint, const PlotRect& bounds, int32_t width, bool filled);
