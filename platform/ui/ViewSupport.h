// What presenters read of the window model to show it: the windows in order,
// each pane's image, the scroll bars and the cursors. The model owns all of
// it; a view keeps nothing of its own.
#pragma once

#include <QImage>
#include <cstdint>
#include <vector>

#include "platform/ui/Events.h"
#include "platform/ui/Windows.h"

// Every top-level window, front to back (floating windows first), shown or not.
std::vector<WindowRef> GetWindowList();

// The image a pane shows (content pixels of the pane's rectangle); nullptr
// when the window has no such pane. Up to date after FlushWindowDrawing.
// A child window has only kMainPane.
const QImage* GetWindowPaneImage(WindowRef window, int16_t pane);

// A scroll bar as the view shows it. Positions are the main pane's units.
struct ScrollBarState {
  bool shown = false;
  Rect rect{};  // content pixels
  int32_t minimum = 0;
  int32_t maximum = 0;  // the largest visible left (top)
  int32_t value = 0;    // the visible left (top)
  int32_t pageStep = 1;
  int32_t lineStep = 1;
};
void GetWindowScrollBar(WindowRef window, int16_t scrollBar, ScrollBarState* state);
