// The 45-degree rules of trace dragging as tables of cases: a corner pulled
// into a chamfer (SlideCorner) and a diagonal segment slid along its two
// neighbours (SlideDiagonalSegment). No window is open, so the mouse points
// are used as they are (no grid snapping).
//
// Points are (v, h); angles are the segment angles (0 up, 90 right, 180
// down, 270 left, the diagonals between).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "board/database/connectivity/LinkGeometry.h"
#include "board/editing/traces/TraceDragging.h"
#include "tests/board/support/NetFixtures.h"

namespace {

std::string SlideP(Point p) { return std::to_string(p.v) + "," + std::to_string(p.h); }
constexpr Rect kWhole{-32100, -32100, 32100, 32100};

// ---- Corners ----------------------------------------------------------------------------

struct CornerCase {
  const char* what;
  int16_t thisAngle, nextAngle;
  Point mouse;
  bool allowed;
  const char* a;  // where A and B go; the corner is (1000, 1000)
  const char* b;
  int16_t cursor;
};

const CornerCase kCornerCases[] = {
    {"right then up, pulled up-left", 90, 0, Pt(950, 950), true, "1000,900", "900,1000", 272},
    {"down then left, pulled up-left", 180, 270, Pt(950, 950), true, "900,1000", "1000,900", 272},
    {"up then right, pulled down-right", 0, 90, Pt(1050, 1050), true, "1100,1000", "1000,1100", 274},
    {"left then down, pulled down-right", 270, 180, Pt(1050, 1050), true, "1000,1100", "1100,1000", 274},
    {"down then right, pulled up-right", 180, 90, Pt(950, 1050), true, "900,1000", "1000,1100", 271},
    {"left then up, pulled up-right", 270, 0, Pt(950, 1050), true, "1000,1100", "900,1000", 271},
    {"up then left, pulled down-left", 0, 270, Pt(1050, 950), true, "1100,1000", "1000,900", 273},
    {"right then down, pulled down-left", 90, 180, Pt(1050, 950), true, "1000,900", "1100,1000", 273},
    {"pulled the wrong way the chamfer shrinks to nothing", 90, 0, Pt(1050, 1050), true, "1000,1000", "1000,1000", 272},
    {"two segments in one direction have no rule", 90, 90, Pt(950, 950), false, "1000,1000", "1000,1000",
     kMoveRefusedCursor},
    {"a diagonal neighbour has no rule", 90, 45, Pt(950, 950), false, "1000,1000", "1000,1000", kMoveRefusedCursor},
    {"a missing segment has no rule", 90, kNoAngle, Pt(950, 950), false, "1000,1000", "1000,1000", kMoveRefusedCursor},
};

TEST(SlideCornerTable, EachRuleChamfersTheCornerTowardsItsQuadrant) {
  for (const CornerCase& c : kCornerCases) {
    const Point corner = Pt(1000, 1000);
    Point previous = corner, a = corner, b = corner;
    Rect limit = kWhole;
    int16_t cursor = 0;
    const bool allowed = SlideCorner(c.mouse, &previous, &a, &b, corner, c.thisAngle, c.nextAngle, &limit, &cursor);
    EXPECT_EQ(allowed, c.allowed) << c.what;
    EXPECT_EQ(SlideP(a), c.a) << c.what;
    EXPECT_EQ(SlideP(b), c.b) << c.what;
    EXPECT_EQ(cursor, c.cursor) << c.what;
    EXPECT_EQ(SlideP(previous), SlideP(c.mouse)) << c.what << ": the previous point takes the mouse";
    if (!allowed) {
      EXPECT_EQ(limit.top, 900) << c.what << ": the mouse is kept near the corner";
      EXPECT_EQ(limit.right, 1100) << c.what;
    } else if (!(a.v == b.v && a.h == b.h)) {
      EXPECT_EQ(std::abs(a.v - b.v), std::abs(a.h - b.h)) << c.what << ": a 45-degree chamfer";
    }
  }
}

TEST(SlideCornerTable, TheMouseIsPinnedIntoTheQuadrantOfTheLastStep) {
  const Point corner = Pt(1000, 1000);
  Point previous = corner, a = corner, b = corner;
  Rect limit = kWhole;
  int16_t cursor = 0;
  ASSERT_TRUE(SlideCorner(Pt(950, 950), &previous, &a, &b, corner, 90, 0, &limit, &cursor));
  EXPECT_EQ(limit.bottom, 1000);
  EXPECT_EQ(limit.right, 1000);
  // Past the corner the mouse stops on it: the chamfer goes back to nothing
  // and no further.
  ASSERT_TRUE(SlideCorner(Pt(1200, 1200), &previous, &a, &b, corner, 90, 0, &limit, &cursor));
  EXPECT_EQ(SlideP(previous), "1000,1000");
  EXPECT_EQ(SlideP(a), "1000,1000");
  EXPECT_EQ(SlideP(b), "1000,1000");
}

// ---- Diagonal segments ------------------------------------------------------------------------

Point Direction(int16_t angle) {
  switch (angle) {
    case 0:
      return Pt(-1, 0);
    case 45:
      return Pt(-1, 1);
    case 90:
      return Pt(0, 1);
    case 135:
      return Pt(1, 1);
    case 180:
      return Pt(1, 0);
    case 225:
      return Pt(1, -1);
    case 270:
      return Pt(0, -1);
    default:
      return Pt(-1, -1);
  }
}

struct DiagonalCase {
  const char* what;
  int16_t previousAngle, thisAngle, nextAngle;
  Point mouse;  // A is (1000, 1000), B is 100 from it in the segment's direction
  const char* a;
  const char* b;
  int16_t cursor;
};

const DiagonalCase kDiagonalCases[] = {
    {"up, up-right, right: slides down-right", 0, 45, 90, Pt(1100, 1100), "1200,1000", "900,1300", 276},
    {"right, down-right, down: slides down-left", 90, 135, 180, Pt(1100, 1000), "1000,900", "1200,1100", 275},
    {"up, down-right, right (a zig-zag): slides up-right", 0, 135, 90, Pt(1000, 1150), "850,1000", "1100,1250", 275},
    {"down, down-left, left: slides up-left", 180, 225, 270, Pt(1000, 900), "900,1000", "1100,800", 276},
    {"left, up-left, up: slides up-right", 270, 315, 0, Pt(900, 1000), "1000,1100", "800,900", 275},
    {"between two verticals it slides up and down", 0, 45, 0, Pt(960, 1050), "1010,1000", "910,1100",
     kVerticalSlideCursor},
    {"between two horizontals it slides sideways", 90, 45, 90, Pt(950, 1090), "1000,1040", "900,1140",
     kHorizontalSlideCursor},
    {"a diagonal neighbour refuses the move", 45, 45, 90, Pt(900, 1200), "1000,1000", "900,1100", kMoveRefusedCursor},
    {"no previous segment refuses the move", kNoAngle, 45, 90, Pt(900, 1200), "1000,1000", "900,1100", 0},
    {"pulled through the corner it shrinks to nothing", 0, 45, 90, Pt(900, 900), "900,1000", "900,1000", 276},
};

TEST(SlideDiagonalTable, EachRuleKeepsBothNeighboursAndTheDiagonal) {
  for (const DiagonalCase& c : kDiagonalCases) {
    Point a = Pt(1000, 1000);
    const Point d = Direction(c.thisAngle);
    Point b = Pt(a.v + 100 * d.v, a.h + 100 * d.h);
    const Point middle = Pt((a.v + b.v) / 2, (a.h + b.h) / 2);
    Point previous = middle;
    const Point delta = Pt(c.mouse.v - middle.v, c.mouse.h - middle.h);
    Rect limit = kWhole;
    int16_t cursor = 0;
    const bool allowed = SlideDiagonalSegment(c.mouse, &previous, delta, c.nextAngle, c.thisAngle, c.previousAngle, &a,
                                              &b, &limit, &cursor);
    EXPECT_EQ(allowed, c.cursor != kMoveRefusedCursor && c.cursor != 0) << c.what;
    EXPECT_EQ(SlideP(a), c.a) << c.what;
    EXPECT_EQ(SlideP(b), c.b) << c.what;
    EXPECT_EQ(cursor, c.cursor) << c.what;
    if (allowed) {
      EXPECT_EQ(std::abs(a.v - b.v), std::abs(a.h - b.h)) << c.what;
    }
  }
}

// Every turn between a vertical and a horizontal neighbour, with each
// diagonal direction of the segment, has a rule: the mouse on the segment's
// middle moves nothing, and a mouse beside it moves A along the previous
// segment's line and B along the next one's, the segment staying diagonal.
TEST(SlideDiagonalTable, EveryNamedRuleHoldsItsNeighboursLines) {
  int ruled = 0, acuteCount = 0;
  for (int16_t previousAngle : {0, 90, 180, 270}) {
    for (int16_t nextAngle : {0, 90, 180, 270}) {
      const bool turning = (previousAngle % 180) != (nextAngle % 180);
      if (!turning) continue;
      for (int16_t thisAngle : {45, 135, 225, 315}) {
        const Point d = Direction(thisAngle);
        const Point a0 = Pt(1000, 1000), b0 = Pt(1000 + 100 * d.v, 1000 + 100 * d.h);
        const Point middle = Pt((a0.v + b0.v) / 2, (a0.h + b0.h) / 2);
        const std::string what =
            std::to_string(previousAngle) + "/" + std::to_string(thisAngle) + "/" + std::to_string(nextAngle);
        Point a = a0, b = b0, previous = middle;
        Rect limit = kWhole;
        int16_t cursor = 0;
        if (!SlideDiagonalSegment(middle, &previous, Pt(0, 0), nextAngle, thisAngle, previousAngle, &a, &b, &limit,
                                  &cursor))
          continue;
        ++ruled;
        // A diagonal that turns back on both neighbours (acute bends at both
        // ends) is shut to nothing by the rule's first step.
        const Point dp = Direction(previousAngle), dn = Direction(nextAngle);
        const bool acute = dp.v * d.v + dp.h * d.h < 0 && d.v * dn.v + d.h * dn.h < 0;
        if (acute) {
          ++acuteCount;
          EXPECT_EQ(SlideP(a), SlideP(b)) << what << ": an acute bend closes";
          continue;
        }
        EXPECT_EQ(SlideP(a), SlideP(a0)) << what << ": the middle moves nothing";
        EXPECT_EQ(SlideP(b), SlideP(b0)) << what;
        // Ten units out of the segment on the side the rule's quadrant allows.
        const Point out = Pt(std::clamp<int>(middle.v + 10, limit.top, limit.bottom),
                             std::clamp<int>(middle.h + 10, limit.left, limit.right));
        const Point mouse = (out.v == middle.v + 10 && out.h == middle.h + 10)
                                ? out
                                : Pt(std::clamp<int>(middle.v - 10, limit.top, limit.bottom),
                                     std::clamp<int>(middle.h - 10, limit.left, limit.right));
        a = a0, b = b0, previous = middle;
        ASSERT_TRUE(SlideDiagonalSegment(mouse, &previous, Pt(0, 0), nextAngle, thisAngle, previousAngle, &a, &b,
                                         &limit, &cursor))
            << what;
        if (previousAngle % 180 == 0)
          EXPECT_EQ(a.h, a0.h) << what << ": A stays on the vertical before it";
        else
          EXPECT_EQ(a.v, a0.v) << what << ": A stays on the horizontal before it";
        if (nextAngle % 180 == 0)
          EXPECT_EQ(b.h, b0.h) << what << ": B stays on the vertical after it";
        else
          EXPECT_EQ(b.v, b0.v) << what << ": B stays on the horizontal after it";
        EXPECT_EQ(std::abs(a.v - b.v), std::abs(a.h - b.h)) << what;
      }
    }
  }
  EXPECT_EQ(ruled, 32) << "every turn between a vertical and a horizontal, each diagonal";
  EXPECT_EQ(acuteCount, 8);
}

}  // namespace
