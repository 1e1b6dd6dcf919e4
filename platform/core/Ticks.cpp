#include "platform/core/Ticks.h"

#include <time.h>

#include "platform/core/Testing.h"

namespace {
int64_t CoarseMicroseconds() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

bool gFixed = false;
uint32_t gFixedTicks = 0;
}  // namespace

namespace platform_testing_hooks {
void SetFixedTickCount(bool fixed, uint32_t ticks) {
  gFixed = fixed;
  gFixedTicks = ticks;
}
}  // namespace platform_testing_hooks

uint32_t TickCount() {
  if (gFixed) return gFixedTicks;
  // The coarse clock steps every few milliseconds, far finer than a tick,
  // and costs a tenth of the precise one to read: busy loops (a drill list
  // spins the cursor at every hole) ask for the time tens of thousands of
  // times a run.
  static const int64_t start = CoarseMicroseconds();
  return uint32_t((CoarseMicroseconds() - start) * 60 / 1000000);
}
