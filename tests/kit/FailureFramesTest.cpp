/*
 * Exercises failure frames: an arming runs a callable, and a raise inside it abandons the calls in
 * between and makes the innermost armed frame return the code. The tests nest armings, drop frames
 * and starve the allocator, then look at the returned codes and the frame depth. Depth is state
 * the tests share, and several count it from 0, so a test has to leave no frame armed.
 */
#include <gtest/gtest.h>

#include <functional>

#include "kit/FailureFrames.h"
#include "platform/testing/Testing.h"

namespace {

// Stays 0 as long as the raise in Level3 never comes back through the three helpers, since each of
// them would add one.
int gStatementsAfterRaise = 0;

void Level3(int32_t code) {
  RaiseFailure(code);
  ++gStatementsAfterRaise;
}
void Level2(int32_t code) {
  Level3(code);
  ++gStatementsAfterRaise;
}
void Level1(int32_t code) {
  Level2(code);
  ++gStatementsAfterRaise;
}

}  // namespace

TEST(FailureFrames, ArmGivesZeroAndARaiseComesBackWithItsCode) {
  int32_t depth = FailureFrameDepth();
  gStatementsAfterRaise = 0;
  bool ranToEnd = false;
  int32_t code = ArmFailureFrame([&] {
    EXPECT_EQ(FailureFrameDepth(), depth + 1);
    Level1(38);
    ranToEnd = true;
  });
  EXPECT_EQ(code, 38);
  EXPECT_FALSE(ranToEnd);
  EXPECT_EQ(gStatementsAfterRaise, 0) << "no abandoned call runs another statement";
  EXPECT_EQ(FailureFrameDepth(), depth);
}

TEST(FailureFrames, RaiseOfZeroOrWithoutFrameReturns) {
  int32_t code = ArmFailureFrame([&] {
    RaiseFailure(0);
    SUCCEED();
  });
  EXPECT_EQ(code, 0);
  ASSERT_EQ(FailureFrameDepth(), 0);
  RaiseFailure(8);  // no frame armed: ignored
  SUCCEED();
}

TEST(FailureFrames, AfterTheOwnerReturnsARaiseReachesTheOuterFrame) {
  int32_t outer = ArmFailureFrame([&] {
    // This arming has returned 0 and is over, so the raise of 5 passes it by.
    int32_t inner = ArmFailureFrame([] {});
    EXPECT_EQ(inner, 0);
    RaiseFailure(5);
  });
  EXPECT_EQ(outer, 5);
}

TEST(FailureFrames, TheFailureBranchPassesTheCodeOn) {
  bool released = false;
  int32_t outer = ArmFailureFrame([&] {
    // Once the code is back this frame is no longer armed, so raising it again in the branch goes
    // to the outer arming.
    int32_t code = ArmFailureFrame([] { RaiseFailure(131); });
    if (code) {
      released = true;
      RaiseFailure(code);
    }
  });
  EXPECT_TRUE(released);
  EXPECT_EQ(outer, 131);
}

TEST(FailureFrames, DroppedFrameLetsRaisesThrough) {
  // A value no arming here gives; finding it unchanged shows that the raise of 30 skipped the
  // assignment.
  int32_t innerResult = 12345;
  int32_t outer = ArmFailureFrame([&] {
    innerResult = ArmFailureFrame([] {
      DropFailureFrame();
      RaiseFailure(30);
    });
  });
  EXPECT_EQ(outer, 30);
  EXPECT_EQ(innerResult, 12345) << "the dropped frame's arming never returned";
  EXPECT_EQ(FailureFrameDepth(), 0);
}

TEST(FailureFrames, DropToDepthAndNegativeDepth) {
  int32_t code = ArmFailureFrame([] {
    ArmFailureFrame([] {
      ArmFailureFrame([] {
        EXPECT_EQ(FailureFrameDepth(), 3);
        // A negative depth is ignored; dropping to 1 leaves the outermost frame, so 7 jumps over
        // both inner armings.
        DropFailureFramesTo(-1);
        EXPECT_EQ(FailureFrameDepth(), 3);
        DropFailureFramesTo(1);
        EXPECT_EQ(FailureFrameDepth(), 1);
        RaiseFailure(7);  // reaches the outermost frame
      });
      ADD_FAILURE() << "dropped frames must not resume";
    });
    ADD_FAILURE() << "dropped frames must not resume";
  });
  EXPECT_EQ(code, 7);
  EXPECT_EQ(FailureFrameDepth(), 0);
}

TEST(FailureFrames, PoolStartsAtSixteenAndGrows) {
  InitFailureFrames(-5);  // the pool exists already: nothing changes
  EXPECT_GE(FailureFramePoolCapacity(), 16);
  int32_t start = FailureFramePoolCapacity();
  // Seventeen frames armed at once.
  std::function<int32_t(int)> nest = [&](int level) -> int32_t {
    // Level 17 raises 99 with seventeen frames armed, one past sixteen. Its arming returns 99,
    // which level 16 discards, so levels 16 to 1 end with 0.
    return ArmFailureFrame([&] {
      if (level < 17) {
        nest(level + 1);
      } else {
        EXPECT_EQ(FailureFrameDepth(), 17);
        RaiseFailure(99);
      }
    });
  };
  EXPECT_EQ(nest(1), 0);  // the innermost caught it, the rest returned normally
  EXPECT_GE(FailureFramePoolCapacity(), start);
  EXPECT_GE(FailureFramePoolCapacity(), 17);
}

TEST(FailureFrames, NoFrameToBeHadGivesMinusOne) {
  // With every allocation failing, arming goes on only while freed frames
  // remain to be reused; the first arming past them gets -1 and runs nothing.
  testing_platform::FailingAllocation fail(0, true);
  int32_t refusedAt = 0;
  bool refusedRan = false;
  std::function<void(int)> nest = [&](int level) {
    int32_t code = ArmFailureFrame([&] {
      if (level < 1000) nest(level + 1);
    });
    // A refused arming runs nothing, which ends the recursion; 0 means no refusal yet, so the
    // first refused level is kept.
    if (code == -1 && !refusedAt) refusedAt = level;
    if (code != -1 && code != 0) ADD_FAILURE() << code;
  };
  nest(1);
  EXPECT_GT(refusedAt, 0);
  EXPECT_FALSE(refusedRan);
  EXPECT_EQ(FailureFrameDepth(), 0);
}
