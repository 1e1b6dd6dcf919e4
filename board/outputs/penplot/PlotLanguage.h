// The plotter command languages, HP-GL and DMP (the language follows
// gPlotterSettings.plotterLanguage): how a design point becomes plotter
// numbers, and the exact text of every command the plot writes. Each command
// is built in gPenPlotLineBuffer and written with WritePlotterCommand.
//
//   PlotPt p = OffsetPlotPoint(element.point);  // less the plot offset, clamped
//   PlotPoint(p, false);                        // " PU;PA 31800,4000;  " (HP-GL)
//   PlotCircle(p, 15);                          // radius in plot units
//
// Design units are mils. Plot units are design units times the output
// ratio; pen widths, strokeStep and halfPenWidth are plot units already.
// Unless the plot is mirrored, X is written as 32000 - X, so a normal plot
// is flipped left to right on the plotter; Y is written as it is. HP-GL's
// preamble scales the plotter so that one unit is one mil on paper,
// corrected by the alignment compensation; DMP takes plot units as they are.
//
// The plotter takes 16-bit numbers. A number outside -32768..32767 is never
// written: the plot stops (gPlotOutputFailed) and gPlotRangeExceeded says
// why, so that a design too large for the plotter at its ratio and offset is
// reported instead of plotted wrong.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Types.h"

// A point of the plot in design or plot units (32 bits: offsets and ratios
// take it beyond the board's 16-bit range).
struct PlotPt {
  int32_t h;
  int32_t v;
};

// A rectangle of the plot (top, left, bottom, right).
struct PlotRect {
  int32_t top;
  int32_t left;
  int32_t bottom;
  int32_t right;
};

inline bool operator==(PlotPt a, PlotPt b) { return a.h == b.h && a.v == b.v; }
inline bool operator!=(PlotPt a, PlotPt b) { return !(a == b); }

// The origin of the plot window (the design's plot offset), taken from every
// design point of the plot.
extern Point gPenPlotOrigin;
// Set when the plot stopped because a number did not fit the plotter.
extern bool gPlotRangeExceeded;

constexpr int32_t kPlotCoordinateLimit = 128000;
constexpr int32_t kPlotExtent = 32000;  // the mirror line: X becomes 32000 - X

// -128000..128000.
int32_t ClampPlotCoordinate(int32_t value);
// A design point less gPenPlotOrigin, each coordinate clamped.
PlotPt OffsetPlotPoint(Point point);
PlotPt OffsetPlotPoint(PlotPt point);
// Both corners of a design rectangle through OffsetPlotPoint.
PlotRect OffsetPlotRect(const Rect& rect);
// Unless the plot is mirrored, 32000 - x.
int32_t MirrorPlotX(int32_t x);
bool PlotIsHpgl();
// The angle of a vector in whole degrees clockwise from straight up (0..359),
// as PtToAngle gives it for a square about the vector's start.
int16_t PlotVectorAngle(int32_t dh, int32_t dv);
int32_t PlotRatio();

// Moves (pen up) or draws (pen down) to a point in design units, or in plot
// units (scaled).
void PlotPoint(PlotPt point, bool penDown);
void PlotScaledPoint(PlotPt point, bool penDown);
// Lifts or lowers the pen where it stands.
void SetPlotPen(bool penDown);
// A circle about a design point; radius in plot units (below 1 sent as 1).
void PlotCircle(PlotPt centre, int32_t radius);
// A DMP ellipse about a design point; radii in plot units.
void PlotEllipseDMP(PlotPt centre, int32_t radiusH, int32_t radiusV);
// Moves and draws of arcs, to points in plot units.
void PlotArcMove(PlotPt point);
void PlotArcDraw(PlotPt point);
// An outline of four design points, closed, as one command.
void PlotQuad(PlotPt p1, PlotPt p2, PlotPt p3, PlotPt p4);
// The same of four points in plot units, closed only on request.
void PlotQuadPlotUnits(const PlotPt points[4], bool close);
// One half-circle row of an HP-GL oblong pad: from the start point round
// the centre (design units). Vertical pads sweep -180 on a normal plot.
void PlotHalfCircleRow(PlotPt start, PlotPt centre, bool vertical, bool secondEnd);

// Written before the elements of every layer, and after its texts (also when
// the layer was stopped).
void WriteLayerPreamble(int16_t pen);
void WriteLayerClosing();

// "x,y" of a point in plot units, mirrored (as the commands write them).
std::string PlotCoordinates(PlotPt point);
