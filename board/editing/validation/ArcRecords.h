// The update of arcs written in the old form, which kept the arc's centre as
// an offset from its start point (the first two size words) instead of its
// start angle and oval. Runs from the design validation and the footprint
// check when they meet a file of the versions that wrote that form, or when
// asked with Ctrl held.
//
//   AdjustArcRecords(kFootprintWindowKind);  // asks, then converts
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecords.h"
#include "platform/core/Types.h"

// Brings one arc element (kinds 33, 34, 59, 60) with a centre offset to the
// current form: its point stays the arc's start, the start angle and the
// oval come from the point, the centre and the radius, the sweep is kept or
// becomes 90, and the offset is cleared. False (and nothing changed) for
// other kinds and for an arc without an offset.
bool AdjustOldArc(DesignElement* element, bool keepSweep);

// The arcs of every object of the design (window kind 264) or of the front
// footprint editor (265), after the user answers "Do you want Arc records
// adjusted?" with "Adjust" and "Do you want to keep old Arc angle?" with
// "Keep" or "NO". Nothing is asked with no object. The objects' bounds are
// recomputed and the document marked changed when an arc changed. Returns
// the number of arcs adjusted.
int32_t AdjustArcRecords(int16_t windowKind);
// The same on the object list that starts with the object (an editor hands
// its own footprint object); the window kind says what to mark changed.
int32_t AdjustArcRecordsOf(Handle firstObject, int16_t windowKind);
