// Texts and marker (drill) symbols of the pen plot, drawn with strokes only.
// Texts are written in the stroke font (suite/text/StrokeFont.h) scaled
// into the text's bounds; a bold text is several passes offset by a step.
// Marker symbols are the 21 drill-chart symbols of the shared table
// (suite/drawing/MarkerSymbols.h) drawn with the pen's strokes, and a plus
// with the drill's code for any other symbol.
//
//   PlotText(anchor, bounds, size, 0, false, false, bold, false, height, "R1");
//   PlotMarker(OffsetPlotPoint(mark.point), mark.param[1], mark.param[1], mark.pinIndex);
//
// Points are design units after the plot offset; the strokes are written in
// plot units.
#pragma once

#include <cstdint>
#include <string_view>

#include "board/outputs/penplot/PlotLanguage.h"

// A text from its anchor: rotation 0, 90, 180 or 270; stacked texts put each
// character under the one before; bold texts take several passes unless
// singlePass. bounds gives the size of the character cells, height the
// distance between stacked characters (design units). size is not used.
void PlotText(PlotPt anchor, const PlotRect& bounds, int32_t size, int16_t rotation, bool stacked, bool mirrored,
              bool bold, bool singlePass, int32_t height, std::string_view text);
// One glyph at (x, y) (plot units), advancing the point along the writing
// direction. aspect = cell height x 10 / cell width.
void PlotStrokeChar(int32_t* x, int32_t* y, int32_t aspect, int32_t cellHeight, int16_t rotation, uint8_t character,
                    bool mirrored);
// Marker kind 1..21 at the point, of the size the design's drill-symbol rule
// gives (at least 5); any other kind the drill code.
void PlotMarker(PlotPt point, int32_t size, int32_t size2, int16_t kind);
// A plus of the size with the drill's code letter (or its size in decimal)
// written beside it; code is the drill the text names.
void PlotDrillCode(PlotPt point, int32_t size, int32_t code);
