// Edit > "Merge Objects": the selected objects of the design become one, the
// elements of the others moving into the one that keeps its name (an object
// with flag bit 5 set is preferred), the pin ties of the nets following them,
// and the emptied objects leave the design.
#pragma once

#include <cstdint>

#include "platform/core/Memory.h"

// The first selected object of the current design's list after `after` (from
// the head when none) other than `after`; 0 when there is none.
Handle FirstSelectedObject(Handle after);
// -1 no object list; -2 nothing selected; 2 two or more graphic objects
// only; 1 two or more electrical objects only; 3 both kinds; 0 one object.
int16_t ClassifySelectedObjects();
// The command on the current design (asks first, reports what refuses it).
void MergeSelectedObjects();
// Puts the command in front of the Edit menu's handlers.
void InstallMergeCommand();
