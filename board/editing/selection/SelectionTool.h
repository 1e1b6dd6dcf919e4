// The click of the selection tool in a design window, in the order the design
// area gives it: a double click is offered to the double-click handler first;
// then the scrap's reference point becomes the click point; a click with more
// than one item selected drags the selection; otherwise the click on traces
// and vias goes first and, when it took nothing, Ctrl picks a text before
// the selection routine runs. The two offers are the design area's click
// code's (clicks/DesignClicks), which sits above the selection and hands them
// down with the click:
//
//   SelectionToolClick(design, message, {DoubleClickForSelection, TraceClickForSelection});
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "platform/ui/Windows.h"

// What the selection tool offers a click to before it selects; each answers
// true when it took the click.
struct SelectionClickOffers {
  bool (*doubleClick)(DesignRecord* design, Point point);
  bool (*traceOrTie)(DesignRecord* design, Point point);
};

// The selection tool's click at a point of the design area.
void SelectionToolClick(DesignRecord* design, const WindowMessage* message, const SelectionClickOffers& offers);
