// The click of the selection tool in a design window, in the order the design
// area gives it: a double click is offered to the double-click handler first;
// then the scrap's reference point becomes the click point; a click with more
// than one item selected drags the selection; otherwise the click on traces
// and vias goes first and, when it took nothing, Ctrl picks a text before
// the selection routine runs.
//
// Until the design area's own click handling by tool is in place, the
// program installs SelectionToolContentClick as the design window's content
// click hook; it answers clicks of the selection tool (tool mode 0) only.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "platform/ui/Windows.h"

// The selection tool's click at a point of the design area.
void SelectionToolClick(DesignRecord* design, const WindowMessage* message);
// The content click hook for the design window: the selection tool's clicks.
void SelectionToolContentClick(DesignRecord* design, const WindowMessage* message);
// It offers a double click to gBoardEditingHooks.selectionDoubleClick and a
// click to clickTraceOrTie before it selects.
