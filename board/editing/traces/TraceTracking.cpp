#include "board/editing/traces/TraceTracking.h"

#include "board/editing/drawing/DesignDrawing.h"
#include "platform/ui/Events.h"

TraceDragEnd TrackTraceDrag(WindowRef window, const std::function<void(Point mouse)>& step) {
  // A design without a window has no mouse to follow.
  if (!window || !IsValidWindow(window)) return TraceDragEnd::kCancelled;
  for (bool down = true; down;) {
    down = StillDown();
    if (!IsValidWindow(window)) return TraceDragEnd::kWindowGone;
    FocusDesignWindow();
    if (IsKeyDown(kVKEscape)) return TraceDragEnd::kCancelled;
    Point mouse;
    GetMouse(&mouse);
    if (!down) {
      Rect visible;
      GetWindowVisibleRect(window, &visible);
      if (mouse.h < visible.left || mouse.h >= visible.right || mouse.v < visible.top || mouse.v >= visible.bottom)
        return TraceDragEnd::kCancelled;
    }
    // Until the mouse leaves the click square the press is a click: a hand's
    // drift moves no trace, corner or via, whatever the grid and the scale.
    if (PressLeftClickSquare()) step(mouse);
  }
  return TraceDragEnd::kReleased;
}
