// Whether a click point hits an element as it is drawn: the point must lie in
// the element's bounds enlarged by 2 and within 2 units of the element's
// drawn shape. The shape is drawn by the element drawing itself into a small
// one-bit image around the point, so a hit follows what the screen shows (a
// framed rectangle is hit on its frame, not inside it); the hole of a pad
// counts as the pad.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecords.h"
#include "platform/core/Types.h"

// hairline is not used (the selection always passes false); drawStyle is the
// design's element drawing style.
bool ElementHitTest(const DesignElement* element, Point point, bool hairline, int16_t drawStyle);
