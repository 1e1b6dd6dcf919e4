#include "platform/core/Ticks.h"

#include <chrono>

#include "platform/core/Testing.h"

namespace {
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
  using namespace std::chrono;
  static const auto start = steady_clock::now();
  auto elapsed = duration_cast<microseconds>(steady_clock::now() - start).count();
  return uint32_t(elapsed * 60 / 1000000);
}
