// The remaining generators: TO packages (leads on a circle, in the standard
// patterns or custom), edge connectors and pad arrays sized by a drag, grid
// arrays (PGA and BGA) from the defaults' pattern, and the placeholder
// footprints of parts whose footprint is not known.
//
//   StandardToFront(p, object, hole, layer, kDesignWindowKind);    // gToLeadCount leads
//   MakeEdgeConnector(object, corner, extent, 30, fingerWidth, step, layer, kind);
//   MakeGridArray(gDesignDefaults->gridArray, p, kind, object, true);
//
// Angles of TO leads run from the right (h positive) towards v positive
// (down on the screen).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/database/records/DesignSettings.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "platform/core/Memory.h"
#include "platform/core/Types.h"

// ---- TO packages ---------------------------------------------------------------------------
// The offset of a lead at a whole angle of the standard patterns (0, 30, 36,
// 45, 60, 72, 90 and their mirrors in the other quadrants), each R times a
// fixed fraction, truncated.
Point ToLeadOffset(int32_t radius, int32_t angle);
// The standard pattern of gToLeadCount leads.
void StandardToFront(Point p, Handle object, int16_t hole, int16_t layer, int16_t windowKind);
// Leads 3, 4, 6, 8, 10 or 12 of the table: round pads of the pattern's size
// about P; any other count makes no pads. Name values (leads, hole, R), R 0
// for a count without a pattern.
void MakeStandardTo(Handle object, Point p, int16_t leads, int16_t hole, int16_t layer, int16_t gap,
                    int16_t windowKind);
// gToLeadCount leads of gPadSize on a circle of gToRadius from the settings'
// start angle by their step angle (or 360 / n with gToEqualStep). Name values
// (leads, hole, radius).
void MakeCustomTo(Point p, Handle object, const WindowSettings& settings, int16_t hole, int16_t layer,
                  int16_t windowKind);
void MakeToCircle(Handle object, Point p, int32_t radius, double stepAngle, double startAngle, int32_t leads, int16_t w,
                  int16_t hole, int16_t layer, int16_t gap, int16_t windowKind, bool equalStep, bool outline);

// ---- Edge connectors and pad arrays ------------------------------------------------------------
// Fingers (kind-44 line pads) every grid step from the corner: kind 30 down
// the extent's height, each running its width to the right; kind 31 along
// its width, each running its height down. Name values (fingers, step, run).
void MakeEdgeConnector(Handle object, Point corner, Point extent, int16_t kind, int16_t fingerWidth, int32_t step,
                       int16_t layer, int16_t windowKind);
// The columns and rows of a pad array over the extent at the grid step: each
// at most 500, their product at most 500, both at least 1.
void PadArrayCounts(Point extent, int32_t step, int32_t* columns, int32_t* rows);
// Pads of the size every grid step over the extent from the corner,
// numbered row by row. Name values (columns, step, rows).
void MakePadArray(Handle object, Point corner, Point extent, int32_t step, int16_t padSize, int16_t hole,
                  int16_t padShape, int16_t gap, int16_t layer, int16_t windowKind);

// ---- Grid arrays
// --------------------------------------------------------------------------------- Row names of
// grid arrays: "A" to "Y" without I, O, Q, S, X and Z, then the same after "A", "B" and "C" (80 in
// all).
constexpr int32_t kGridArrayRows = 80;
// The row's name followed by the column + 1; empty for a row beyond the names.
void GridPinName(int32_t row, int32_t column, unsigned char* name);
// The pattern's n by n positions at its pitch from P (every other one when
// staggered): a PGA pad, or a BGA via with its pad half a pitch away and a
// line between them. Name values (0, 0, 0).
void MakeGridArray(const GridArrayPattern& pattern, Point p, int16_t windowKind, Handle object, bool outline);

// ---- Placeholders
// -------------------------------------------------------------------------------- The
// engineering-change placeholder of a part with these pin names: a crossed box and round pads down
// one or two columns, named by the list.
void MakePlaceholderFootprint(Point p, int16_t windowKind, Handle object, const std::vector<std::string>& pinNames,
                              const int16_t* layerAttributes);
// The placeholder of a part without a known footprint: a dual-in-line of the
// ICs settings with the hole given, on the layer given, and a 300 by 700 box
// at P on the top legend (the slot of layer type 1 in the attributes).
void MakeUnknownFootprint(Point p, Handle object, int16_t hole, int16_t layer, int16_t windowKind, bool outline,
                          const int16_t* layerAttributes);
