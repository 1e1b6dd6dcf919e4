// What follows the mouse in a design window: the cursor marks of the two
// rulers and the shadow of the footprint about to be placed (or of the device
// picked up, with the rat lines of its pins). Both are drawn in XOR and keep
// a shown flag, so a second draw at the same place erases the first.
//
// The idle pass moves them to the mouse:
//   TrackRulerMarks();
//   TrackToolCursor(design, mouse, false);   // modes 4, 8 and 9
// and whatever redraws the design area over them says so first:
//   EraseCursorCrossHair(design);
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Windows.h"

// ---- Ruler marks ---------------------------------------------------------------------------
extern uint8_t gRulerMarksShown;
extern Point gRulerMarkPoint;  // the last snapped mouse point the marks stand at
// Moves the marks of the window's rulers to a point of its main pane (local,
// board units): snapped to the grid inside the visible design area, erased
// when the point lies outside it.
void MoveRulerMarks(WindowRef window, Point point);
// The idle step: the marks of the front design window follow the mouse.
void TrackRulerMarks();
// After a ruler pane was redrawn (its port current): the mark of that ruler
// again, for the front window while the marks are shown.
void DrawRulerMarks(WindowRef window, int16_t pane);
// A window that goes takes its marks with it: a later window at the same
// address must not draw them again over its own ruler.
void ForgetRulerMarks(WindowRef window);

// ---- Placement shadow ----------------------------------------------------------------------
// The footprint shown under the cursor, rendered once into a one-bit bitmap
// reduced by `divisor` so that it stays below 81920 pixels; beyond that only
// its bounds are framed.
struct PlacementShadowState {
  GrafPtr bitmap;   // none while too big or not built
  Rect bounds;      // the footprint's bounds it was made from (board units, about the origin)
  int16_t channel;  // the library channel it belongs to
  int16_t divisor;  // 1..9
  uint8_t tooBig;
  uint8_t built;
  uint8_t rebuildRequested;
};
extern PlacementShadowState gPlacementShadow;
// Where the shadow was last put (snapped); (-32767, -32767) while the mouse
// is outside the design area. The pick-up puts a device down here.
extern Point gPlacementPoint;
constexpr Point kNoPlacementPoint{-32767, -32767};

// The footprint the shadow shows: elements relative to the origin (36-byte
// DesignElements), their count and bounds, and the channel it belongs to:
// the placement buffer's (gBoardEditingHooks.shadowFootprint) or, while a
// device is picked up, that device's (PickedDevice.h).
struct ShadowFootprint {
  Handle elements;
  int32_t count;
  Rect bounds;
  int16_t channel;
};

void RequestPlacementShadow();
void BuildPlacementShadow(DesignRecord* design);
void DisposePlacementShadow();
// Erases the shadow at `from` and draws it at `to` (unless `to` is kNoPoint).
void DrawPlacementShadow(DesignRecord* design, Point from, Point to);
// The same, in the tool modes that show a shadow (4 and 9) only.
void DrawToolCursorShape(DesignRecord* design, Point from, Point to);
// A shown shadow is drawn once more where it stands (erased) and marked not shown.
void EraseCursorCrossHair(DesignRecord* design);
// The same, with the rat lines of a device in the hand (tool mode 9) erased first.
void EraseToolCursor(DesignRecord* design);
// A redraw of the design's area wiped the shadow standing there: it is not
// erased again.
void NotePlacementShadowWiped(DesignRecord* design);
// Before an update of the design's area (its port current, clipped to what
// is redrawn): a shadow standing there is erased over the whole area, so that
// a redraw of a part of it leaves no piece of the shadow behind.
void EraseShadowBeforeRedraw(DesignRecord* design);
// A design that goes takes what stands in its window with it.
void ForgetPlacementShadow(DesignRecord* design);
// The idle step: the shadow follows the snapped mouse (force: redraw even
// when the snapped point did not move); in a mode without one, a shadow
// still shown is erased.
void TrackToolCursor(DesignRecord* design, Point point, bool force);

// Gives the shadow back at the program's exit (start-up).
void InstallPlacementShadow();
