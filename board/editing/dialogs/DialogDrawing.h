// What the dialogs that show pads share: a pad of a fixed size centred in a
// picture, and the area an element covers when drawn.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecords.h"
#include "board/database/records/DesignSettings.h"

// Draws the pad's kind at width x length (board units, unscaled) with the
// gap, centred in bounds, on the layer, in the table's colours (null: black).
void DrawCentredPad(const Rect& bounds, int16_t kind, int16_t width, int16_t length, int16_t gap, int16_t layer,
                    const LayerDisplaySettings* table);
// The area the element covers when drawn at its point (nothing is shown).
Rect MeasureElementArea(const DesignElement& element);
