// Selecting rows with the mouse, alike in the package list and in a package
// window's list: Shift extends from the farther end of the selection, Ctrl
// toggles the rows passed over in the sense of the first, a plain click
// selects one row; while the button is held the list scrolls when the mouse
// leaves it and the selection follows the row under the mouse.
//
//   RowList rows{selection, setSelection, rowAt, autoScroll, redraw};
//   TrackRowSelection(rows, message->where, message->shiftDown, message->controlDown);
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/draw/Geometry.h"

namespace packager {

struct RowList {
  // Whether each row is selected, first row first; and setting them all so.
  std::function<std::vector<bool>()> selection;
  std::function<void(const std::vector<bool>& selected)> setSelection;
  // The row under a point of the list, or -1: a click past the last row hits
  // none; while dragging, the list's ends hold.
  std::function<int32_t(Point where, bool dragging)> rowAt;
  std::function<void(Point where)> autoScroll;
  std::function<void()> redraw;
};

void TrackRowSelection(const RowList& list, Point where, bool shift, bool control);

}  // namespace packager
