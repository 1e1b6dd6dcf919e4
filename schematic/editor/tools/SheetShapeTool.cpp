/*
 * Rubber-bands an outline in XOR between a snapped anchor and the mouse, then turns the final span
 * into a component holding one element. The sheet's records stay unchanged until the drag has
 * ended, and a failure while building frees whatever was made up to then.
 */
#include "schematic/editor/tools/SheetShapeTool.h"

#include <algorithm>
#include <cstdint>

#include "platform/draw/QuickDraw.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/tools/SheetTools.h"
#include "schematic/editor/tools/ToolTracking.h"

using namespace tool_tracking;

void TrackSheetShape(SheetRecord* sheet, Point start) {
  WindowRef window = WindowOfSheet(sheet);
  if (!window) return;
  Point a = start;
  ClampAndSnapPoint(&a);
  const uint8_t kind = sheet->currentTool == kOvalTool ? kElementOval : kElementRect;
  // Drawing the same frame twice in XOR restores the pixels, so each erase must repeat the exact
  // span last drawn.
  auto frame = [kind](const Rect& r) {
    PenNormal();
    PenMode(patXor);
    if (kind == kElementOval)
      FrameOval(&r);
    else
      FrameRect(&r);
    PenNormal();
  };
  Point last = a;
  bool shown = false;
  const bool stayed = FollowMouse(sheet, [&](Point p) {
    ClampAndSnapPoint(&p);
    // Until something is shown, even a point equal to the anchor is drawn, so shown and last stay
    // in step.
    if (shown && SamePoint(p, last)) return;
    if (shown) frame(SpanOf(a, last));
    last = p;
    frame(SpanOf(a, last));
    shown = true;
  });
  if (!stayed) return;
  if (shown) frame(SpanOf(a, last));
  // Dragged back to its start: nothing is made.
  if (SamePoint(a, last)) return;
  // A stored width of 0 becomes 1, and 9 becomes 4.
  SheetElement* element =
      NewRectElement(kind, a, last, std::clamp<int16_t>(sheet->stored.lineWidth, 1, 4), 0, 0, false);
  if (!element) return;
  SheetComponent* component = NewSheetComponent();
  if (!component) {
    DisposeSheetElement(element);
    return;
  }
  component->stored.componentFlags[0] = kComponentPlainGraphic | kComponentDrawnOnSheet;
  StampSheetComponentSerial(component, sheet);
  if (!AddComponentToSheet(sheet, component)) {
    DisposeSheetElement(element);
    DisposeSheetComponent(component);
    return;
  }
  // Linked only once the sheet has accepted the component; until then the failure paths dispose of
  // the two separately.
  AppendSheetElement(element, &component->firstElement, &component->lastElement);
  SetSheetComponentBounds(component, SheetComponentBounds(component));
  const Rect span = SpanOf(a, last);
  component->stored.position = Point{span.top, span.left};
  MarkSheetModified(sheet, true, true);
  InvalSheetRect(sheet, component->stored.bounds, 4);
}
