#include "suite/dialogs/BusyCursor.h"

#include "platform/core/Ticks.h"

namespace {
int16_t gAppCursor = kArrowCursor;
int16_t gSpinCursor = kLastSpinCursor;
uint32_t gSpinStepTick = 0;
constexpr uint32_t kSpinStepTicks = 22;
constexpr uint32_t kSpinRestartTicks = 360;
}  // namespace

void SetAppCursor(int16_t id) {
  // The platform has no cursor resources yet; the id is what the view shows.
  gAppCursor = id;
}

int16_t GetAppCursor() { return gAppCursor; }

void IdleSpinCursor() {
  uint32_t now = TickCount();
  uint32_t idle = now - gSpinStepTick;
  if (idle < kSpinStepTicks) return;
  if (idle > kSpinRestartTicks || gSpinCursor >= kLastSpinCursor || gSpinCursor < kFirstSpinCursor)
    gSpinCursor = kFirstSpinCursor;
  else
    ++gSpinCursor;
  SetAppCursor(gSpinCursor);
  gSpinStepTick = now;
}
