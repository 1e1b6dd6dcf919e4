// The pen plotter's shapes. A pen has no fill: every solid shape is drawn as
// pen passes one strokeStep apart, so that neighbouring strokes overlap.
// Pads of every shape with their holes, gap pads, lines of a width with their
// end caps, rectangles, circles, holes, targets and vias here; arcs,
// ellipses, thermal reliefs and triangles in PlotCurves.h.
//
//   PlotPt p = OffsetPlotPoint(element.point);
//   PlotRoundPad(p, element.param[0], element.param[1]);
//
// Points are design units after the plot offset; R is the output ratio, and
// pen, step and hp are the pen width, strokeStep and halfPenWidth of the
// layer's pen (plot units). Lengths divided by R truncate toward zero.
// Under checkPlot each shape is one outline. Nothing is written once
// gPlotOutputFailed is set.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecords.h"
#include "board/outputs/penplot/PlotLanguage.h"

// A pad's hole as the pad-hole mode leaves it: at most 15 in mode 1, none in mode 2.
int32_t PlotHoleDiameter(int32_t hole);
// strokeStep, and strokeStep / R, at least 1.
int32_t PlotStep();
int32_t PlotDesignStep();

// A rectangle from origin by extent with a border of width w; solid fills it
// (as does an extent of at most 2w either way).
void PlotRectangle(PlotPt origin, PlotPt extent, int32_t width, bool solid);
// A line from start by vector with round caps (width above 20 / R) or square
// caps unless noCaps; narrower than the pen, one stroke without caps.
void PlotLine(PlotPt start, PlotPt vector, int32_t width, bool noCaps);
void PlotSegment(PlotPt start, PlotPt end, int32_t width);
void PlotRoundPad(PlotPt centre, int32_t width, int32_t hole);
void PlotSquarePad(PlotPt centre, int32_t width, int32_t hole);
// Shape 5 long side horizontal, 6 vertical.
void PlotRectPad(PlotPt centre, int32_t width, int32_t hole, int32_t halfLength, int16_t shape);
// A pad twice as long as wide: shape 2 long side horizontal, 3 vertical.
void PlotOblongPad(PlotPt centre, int32_t width, int32_t hole, int16_t shape);
// A pad with a cross of width gap across its bounds (top, left, bottom, right).
void PlotRoundGapPad(PlotPt centre, int32_t width, int32_t hole, int32_t length, int32_t gap, const PlotRect& bounds);
void PlotSquareGapPad(PlotPt centre, int32_t width, int32_t hole, int32_t length, int32_t gap, const PlotRect& bounds);
// A circle from point by extent (its diameter the extent's h), framed with
// width or filled.
void PlotCircleElement(PlotPt point, PlotPt extent, int32_t width, bool filled);
void PlotHole(PlotPt centre, int32_t diameter);
void PlotTarget(PlotPt centre, int32_t diameter);
// The pad of a drilled via (a via tie with via flag bit 7) on the layer, as
// a round pad of its diameter with a hole of the same: a ring of two circles,
// or solid when holes are opaque. viaStacks are the design's.
void PlotVia(const TieRecord& tie, int16_t layer, const DesignElement (*viaStacks)[32]);
