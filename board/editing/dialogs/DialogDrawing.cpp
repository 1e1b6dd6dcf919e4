/*
 * Draws and measures single elements for the dialogs by handing them to DrawBoardElement, outside
 * a design's own drawing.
 */
#include "board/editing/dialogs/DialogDrawing.h"

#include "board/editing/drawing/ElementDrawing.h"
#include "board/editing/state/EditingState.h"
#include "platform/draw/QuickDraw.h"

void DrawCentredPad(const Rect& bounds, int16_t kind, int16_t width, int16_t length, int16_t gap, int16_t layer,
                    const LayerDisplaySettings* table) {
  const Point centre{int16_t((bounds.top + bounds.bottom) / 2), int16_t((bounds.left + bounds.right) / 2)};
  // The halves are rounded apart so that odd sizes keep their full extent: a length of 5 runs from
  // centre - 2 to centre + 3.
  const Rect padBounds{int16_t(centre.v - length / 2), int16_t(centre.h - width / 2),
                       int16_t(centre.v + (length + 1) / 2), int16_t(centre.h + (width + 1) / 2)};
  DesignElement pad;
  SetElement(&pad, width, 0, length, gap, 0, 0, kind, layer, centre, padBounds);
  DrawBoardElement(0, &pad, 0, 0, 0, 0, table);
  PenNormal();
}

Rect MeasureElementArea(const DesignElement& element) {
  // Cleared first because the drawing reports its area through this global; without a port the
  // stored bounds are the answer.
  gLastDrawnRect = Rect{0, 0, 0, 0};
  Rect bounds{0, 0, 1, 1};
  GrafPtr saved = GetPort();
  GrafPtr port = nullptr;
  if (NewOffscreenPort(&port, 32, &bounds) != noErr) return element.bounds;
  SetPort(port);
  DrawBoardElement(0, &element, 1, 0, 0, 0, nullptr);
  SetPort(saved);
  DisposeOffscreenPort(port);
  return gLastDrawnRect;
}
