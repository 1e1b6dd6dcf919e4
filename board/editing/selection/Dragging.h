// The drags of the selection tool: a multiple selection dragged by its frame,
// a single object dragged with its outline, the rubber band that selects, and
// a text dragged on its own. A drag runs while the button that started the
// click is held, follows the mouse on the place grid once the mouse has left
// the click square around the press (Events.h PressLeftClickSquare: a hand's
// drift during a click moves nothing, at every scale), may scroll the window,
// and changes the design only after the release, and only when the snapped
// point moved; the move is then recorded for undo and the design marked
// changed. A click selects without marking the design changed.
//
//   if (DragSelection(design, clickPoint)) ...  // something was hit or selected
#pragma once

#include <cstdint>
#include <functional>

#include "board/database/records/DesignRecord.h"
#include "platform/core/Types.h"

// Fore colour black, back colour white, pen mode XOR, pen 2 by 2 and the
// design's frame pattern (the footprint editor's drag-create uses it too).
void SetDragPen(DesignRecord* design);
// The same pen with another window's frame pattern (8 bytes).
void SetDragPenPattern(const uint8_t* pattern);

// The selection tool's routine for a click in the design area: the selection
// logic of Selection.h, then the drag of the frame, of the object hit or of a
// rubber band. Returns whether something was hit or selected.
uint8_t DragSelection(DesignRecord* design, Point clickPoint);

// The drag loop: draw(offset) draws the outline moved by the offset (XOR, so
// a second call erases it). From the click point snapped to the place grid,
// while the button is down and once the mouse has left the click square,
// each new snapped mouse point erases the outline, lets the window scroll
// towards the mouse and draws it moved. The offset from the snapped start to
// the snapped last point goes to *offset; true when it is not zero (a press
// let go inside the click square moved nothing). step (may be empty) is
// called with each new offset after the outline is drawn.
bool TrackDragOutline(DesignRecord* design, Point clickPoint, const std::function<void(Point offset)>& draw,
                      Point* offset, const std::function<void(Point offset)>& step = nullptr);

// What the drag loop needs of the window it runs in: the grid snap of a
// point, the scroll towards the mouse while the button is down, and the mark
// that the document changed (once, when a drag ends moved).
struct DragWindow {
  std::function<void(Point* point)> snap;
  std::function<void(Point mouse)> scroll;
  std::function<void()> changed;
};
// TrackDragOutline for any window.
bool TrackDragInWindow(const DragWindow& window, Point clickPoint, const std::function<void(Point offset)>& draw,
                       Point* offset, const std::function<void(Point offset)>& step = nullptr);
// The loop of a rubber band from the click (not snapped): frame(band) draws
// the band's outline in XOR (a second call erases it), from the moment the
// mouse leaves the click square. The last outline is left drawn. False when
// the mouse never left the square: a click, not a band. A band changes
// what is selected, not the document.
bool TrackBandInWindow(const DragWindow& window, Point click, const std::function<void(const Rect& band)>& frame,
                       Rect* band);
