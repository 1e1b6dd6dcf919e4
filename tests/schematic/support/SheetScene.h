// A sheet laid out as a person would draw one, for pictures and timings of
// the sheet's drawing: components in rows across the drawing area (a body,
// two pins with dots, a reference designator beside it), each joined to its
// right neighbour by a net through a junction with a stub hanging from it, a
// bus along the bottom, a free title text, the D paper frame and the grid.
#pragma once

#include <cstdint>

#include "schematic/database/records/SheetRecords.h"

namespace sheet_fixture {

SheetRecord* BuildDrawnSheet(int32_t components);

}  // namespace sheet_fixture
