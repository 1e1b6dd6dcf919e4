// The cursor of a program at work: the arrow, the watch, or the spinning
// watch that every long loop turns a step at a time.
//
//   SetAppCursor(kWatchCursor);
//   for (...) { IdleSpinCursor(); ... }
//   SetAppCursor(kArrowCursor);
#pragma once

#include <cstdint>

#include "platform/ui/Events.h"  // kArrowCursor, kWatchCursor

enum : int16_t {
  kFirstSpinCursor = 1258,
  kLastSpinCursor = 1263,
};
// Makes the cursor resource current (0 or a missing resource: the arrow; 4:
// the watch).
void SetAppCursor(int16_t id);
// The cursor made current last.
int16_t GetAppCursor();
// Called in every long loop: turns the watch one step every 22 ticks, starting
// again at 1258 after an idle time of more than 360 ticks.
void IdleSpinCursor();
