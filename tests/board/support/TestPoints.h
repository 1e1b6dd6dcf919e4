// The one shorthand for a board point the board tests share (vertical first,
// as Point stores it).
#pragma once

#include "platform/core/Types.h"

inline Point Pt(int v, int h) { return Point{int16_t(v), int16_t(h)}; }
