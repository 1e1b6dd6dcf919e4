#include "board/editing/selection/ElementHitTest.h"

#include "board/database/records/BoardPredicates.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/editing/state/EditingState.h"
#include "platform/draw/QuickDraw.h"

namespace {

// How far around the point the drawn shape may lie, and the slack of the
// bounds test.
constexpr int16_t kHitSlack = 2;

}  // namespace

bool ElementHitTest(const DesignElement* element, Point point, bool, int16_t) {
  if (!element) return false;
  const Rect& b = element->bounds;
  if (point.h < b.left - kHitSlack || point.h > b.right + kHitSlack || point.v < b.top - kHitSlack ||
      point.v > b.bottom + kHitSlack)
    return false;
  // The element drawn into a one-bit image of the units around the point.
  const Rect area{int16_t(point.v - kHitSlack), int16_t(point.h - kHitSlack), int16_t(point.v + kHitSlack + 1),
                  int16_t(point.h + kHitSlack + 1)};
  GrafPtr saved = GetPort();
  GrafPtr port = nullptr;
  if (NewOffscreenPort(&port, 1, &area) != noErr) return true;  // the bounds decide
  SetPort(port);
  const uint8_t mask = gMaskDrawing, outline = gOutlinePads;
  gMaskDrawing = 1;
  gOutlinePads = 0;
  DesignRecord* design = gCurrentDesign;
  // A pad's hole is part of the pad a click hits.
  DesignElement shape = *element;
  if (IsElementLayered(shape.kind)) shape.param[1] = 0;
  DrawBoardElement(design ? design->diagonalSpokes : 0, &shape, 0, 0, 0, 0, nullptr);
  gMaskDrawing = mask;
  gOutlinePads = outline;
  bool hit = false;
  for (int16_t v = area.top; v < area.bottom && !hit; ++v)
    for (int16_t h = area.left; h < area.right && !hit; ++h) hit = GetPixel(h, v);
  SetPort(saved);
  DisposeOffscreenPort(port);
  return hit;
}
