// Drill markers of the Gerber output (element kind 55): one of 21 drill-chart
// symbols of the shared table (suite/drawing/MarkerSymbols.h), or a cross
// with the drill's code letter, at the marker's point.
// Every stroke is a line 5 thousandths wide, every dot a flash of the
// selected aperture and every circle the 24-sided circle; the layer
// generator selects the round draw aperture of size 5 (or D10) first.
//
//   WriteMarkerSymbol(point, element.param[1], element.pinIndex);
#pragma once

#include <cstdint>

#include "platform/core/Types.h"

// The marker's size follows the design's drill-symbol size mode (1: always
// the design's size; 2: at least it), and is at least 5. Kinds 1..21 are
// the symbols; 0 and any other value the cross with its label.
void WriteMarkerSymbol(Point point, int16_t size, int16_t kind);
// A cross of the size and its label: the drill letter of that hole size, or
// the size in digits, in the stroke font beside it.
void WriteMarkerCrossLabel(Point point, int16_t size);
