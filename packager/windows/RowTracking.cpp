#include "packager/windows/RowTracking.h"

#include <algorithm>
#include <cstdlib>

#include "platform/ui/Events.h"

namespace packager {

void TrackRowSelection(const RowList& list, Point where, bool shift, bool control) {
  int32_t clicked = list.rowAt(where, false);
  const std::vector<bool> before = list.selection();
  // A click past the last row selects nothing; a plain one clears the selection.
  if (clicked < 0 || size_t(clicked) >= before.size()) {
    if (!shift && !control) list.setSelection(std::vector<bool>(before.size()));
    list.redraw();
    return;
  }
  int32_t anchor = clicked;
  auto first = std::find(before.begin(), before.end(), true);
  if (shift && first != before.end()) {
    int32_t a = int32_t(first - before.begin());
    int32_t b = int32_t(before.rend() - std::find(before.rbegin(), before.rend(), true)) - 1;
    anchor = std::abs(clicked - a) > std::abs(clicked - b) ? a : b;
  }
  bool toggleSelects = !before[size_t(clicked)];
  // Shift starts from the selection only with Ctrl; Ctrl alone keeps it and
  // toggles the rows passed over; a plain press starts anew.
  std::vector<bool> kept = control ? before : std::vector<bool>(before.size());
  auto apply = [&](int32_t row) {
    if (row < 0 || size_t(row) >= kept.size()) return;
    std::vector<bool> now = kept;
    if (shift) {
      for (int32_t r = std::min(anchor, row); r <= std::max(anchor, row); ++r) now[size_t(r)] = true;
    } else if (control) {
      kept[size_t(row)] = toggleSelects;
      now = kept;
    } else {
      now[size_t(row)] = true;
    }
    list.setSelection(now);
  };
  apply(clicked);
  list.redraw();
  while (StillDown()) {
    Point mouse;
    GetMouse(&mouse);
    list.autoScroll(mouse);
    apply(list.rowAt(mouse, true));
    list.redraw();
  }
}

}  // namespace packager
