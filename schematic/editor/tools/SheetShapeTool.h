// The rectangle and oval tools: a shape dragged out from the press and made
// a graphic component on release.
//
//   TrackSheetShape(sheet, where);   // the shape tools' press
#pragma once

#include <cstdint>

#include "platform/core/Types.h"
#include "schematic/database/records/SheetRecords.h"

// The rectangle and oval tools: the shape rubber-banded from start while the
// button is held, added as a graphic component unless it ends where it began.
void TrackSheetShape(SheetRecord* sheet, Point start);
