// The busy cursor: a step every 22 ticks through the spinning watch, and a
// new start after an idle time.
#include <gtest/gtest.h>

#include "platform/testing/Testing.h"
#include "suite/dialogs/BusyCursor.h"

namespace {

TEST(BusyCursor, SpinsEvery22TicksAndRestartsAfterIdleTime) {
  testing_platform::FixedTicks ticks(100000);
  IdleSpinCursor();  // whatever state earlier tests left: at least a step now
  ticks.Advance(400);
  IdleSpinCursor();
  EXPECT_EQ(GetAppCursor(), kFirstSpinCursor);  // restarts after more than 360 idle ticks
  ticks.Advance(21);
  IdleSpinCursor();
  EXPECT_EQ(GetAppCursor(), kFirstSpinCursor);  // within 21 ticks: nothing
  int16_t expected[] = {1259, 1260, 1261, 1262, 1263, 1258, 1259};
  for (int16_t id : expected) {
    ticks.Advance(22);
    IdleSpinCursor();
    EXPECT_EQ(GetAppCursor(), id);
  }
  SetAppCursor(kArrowCursor);
  EXPECT_EQ(GetAppCursor(), kArrowCursor);
}

}  // namespace
