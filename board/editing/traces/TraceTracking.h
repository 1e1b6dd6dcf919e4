// The mouse loop of the trace drags: it follows the mouse while the button
// that started the drag is held, pumping the window's events so that it
// stays responsive, and tells how the drag ended. Escape cancels it; so does
// a release outside the window's design area, and a design without a window;
// a window that closes under the drag ends it at once (its design is gone:
// the caller touches nothing).
//
//   TraceDragEnd how = TrackTraceDrag(window, [&](Point mouse) { ... });
//   if (how == TraceDragEnd::kWindowGone) return;
#pragma once

#include <functional>

#include "platform/core/Types.h"
#include "platform/ui/Windows.h"

enum class TraceDragEnd { kReleased, kCancelled, kWindowGone };

// step is called with each mouse point (design coordinates of the window's
// design area), the last time with the point of the release, from the moment
// the mouse leaves the click square around the press (Events.h
// PressLeftClickSquare); a press let go inside it never calls step.
TraceDragEnd TrackTraceDrag(WindowRef window, const std::function<void(Point mouse)>& step);
