// The read-outs of the status bars: the cursor's coordinates (drawing/
// StatusTexts.h, which the drags below the window use too) and the layer
// name in the design window's and the footprint editor's status bar, and the
// one-line description of the current object in the design window's.
// DescribeObject shows the current link's length instead of its width while
// Layout > Design Info > Show Track Length is checked (gShowTrackLength).
//
// The idle passes call them; they draw only what changed:
//
//   ShowCursorCoordinates(mouse, true, false, kDesignWindowKind);
//   ShowLayerName(layer, kFootprintWindowKind);
//   gStatusRefresh = 1;  ...  DescribeObject(design);  // at the next idle pass
//
// A read-out of the footprint editor needs its status bar and datum, which
// the editor's code gives through gBoardEditingHooks.editorReadoutWindow.
#pragma once

#include <cstdint>
#include <string>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignRecords.h"
#include "board/editing/drawing/StatusTexts.h"
#include "platform/core/Types.h"
#include "platform/ui/Windows.h"

// The square root of dh² + dv², truncated; the length of a link from its
// start through its corners to its end (0 for none).
int32_t PointDistance(Point a, Point b);
int32_t LinkLength(const LinkRecord* link);

// The layer's name (the current design's layer label; nothing without a
// design or outside 1..32) in the window kind's status bar.
void ShowLayerName(int16_t layer, int16_t windowKind);
// The same with the layer names of a given design.
void ShowDesignLayerName(DesignRecord* names, int16_t layer, int16_t windowKind);

// The description of the design's current object, link or text as the
// status bar shows it, cut to 16 characters.
std::string ObjectDescription(DesignRecord* design);
// Draws it in the design's status bar when gStatusRefresh asks for it, and
// clears gStatusRefresh.
void DescribeObject(DesignRecord* design);
