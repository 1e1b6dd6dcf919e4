// Drawing of links and via pads into the current port with QuickDraw-style
// calls, in the per-layer display styles of the current design. The design
// window, the highlight of the current net, printing and the metafile copy
// draw through these.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecords.h"
#include "platform/core/Types.h"

// PenNormal, and the cached drawing layer forgotten.
void ResetPen();
// The editor's standard pen pattern (usePattern 0, or all-layers mode), or
// the 8-byte pattern.
void SetLayerPenPattern(bool usePattern, const uint8_t* pattern);
// A line from the point by the offset with a square pen of the width centred
// on it; scaled by 10 / gZoomScale when zoomed out (a width of 0 becomes 1).
void DrawThickLine(const Point* from, const Point* offset, int16_t width, int16_t flag);

// False only when skipMarked is set and the link carries its work mark.
bool ShouldDrawLink(const LinkRecord* link, bool skipMarked);
// Each segment in its layer's colour (the highlight style with highlight; in
// XOR mode with xor, so that drawing twice restores the port). A segment is
// drawn when its layer is visible (or evenIfHidden) and is onlyLayer (or
// allLayers).
void DrawLink(const LinkRecord* link, bool highlight, bool xorMode, bool allLayers, bool evenIfHidden, bool skipMarked,
              int16_t onlyLayer);
// The highlight: narrow segments in the highlight colour, wide ones in the
// layer's colour, outlined inside with the highlight colour when asked.
void DrawLinkHighlighted(const LinkRecord* link, bool outlined, int16_t reserved, bool allLayers, bool evenIfHidden,
                         bool skipMarked, int16_t onlyLayer);
// Segment k only, in the connection colour.
void DrawLinkSegment(const LinkRecord* link, int32_t segment);
// The pad of a via of kind 4 with connections and its pad shown, on the layer.
void DrawTie(const TieRecord* tie, bool highlight, int16_t arg, bool setColour, int16_t layer);
// Draws the current link of the current net highlighted (on) or plainly.
void HighlightCurrentNet(bool on);
