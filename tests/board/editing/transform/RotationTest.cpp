// The numeric rules of rotation: the degree constant and rounding of free
// angles, the quarter and half turns and mirrors of points, rectangles,
// elements by kind and texts, and objects with their datum.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "board/database/records/DesignRecords.h"
#include "board/database/records/TextRecord.h"
#include "board/editing/transform/Rotation.h"
#include "kit/BitStrings.h"
#include "tests/board/support/EditingTestSupport.h"

namespace {

using editing_test::Pt;

std::string Str(Point p) { return std::to_string(p.h) + "," + std::to_string(p.v); }
std::string Str(const Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}
// The fields an element rotation changes, as "kind P1=h,v B=l,t,r,b W dX dY Sa dA".
std::string Str(const DesignElement& e) {
  return std::to_string(e.kind) + " P1=" + Str(e.point) + " B=" + Str(e.bounds) + " " + std::to_string(e.param[0]) +
         " " + std::to_string(e.param[1]) + " " + std::to_string(e.param[2]) + " " + std::to_string(e.param[3]) + " " +
         std::to_string(e.pinIndex);
}

DesignElement Make(int16_t kind, Point p, Rect bounds, int16_t w, int16_t dx, int16_t dy, int16_t sa, int16_t da = 0) {
  DesignElement e;
  SetElement(&e, w, dx, dy, sa, da, 0, kind, 2, p, bounds);
  return e;
}

TEST(Rotation, TheDegreeConstantConvertsBothWays) {
  EXPECT_DOUBLE_EQ(kDegreesPerRadian, 180.0 / 3.14159);
  EXPECT_DOUBLE_EQ(DegToRad(90), 90 / 57.295827908797776);
  EXPECT_DOUBLE_EQ(RadToDeg(DegToRad(37)), 37.0);
}

TEST(Rotation, FreeAnglesTurnClockwiseOnScreenAndRoundHalfUp) {
  struct Case {
    Point centre, point;
    int angle;
    Point expected;
  } cases[] = {
      {Pt(0, 0), Pt(0, 100), 90, Pt(100, 0)},  // (h 100, v 0) -> (0, 100): v grows downward
      {Pt(0, 0), Pt(0, 100), 45, Pt(71, 71)},  // 70.71 rounds to 71
      {Pt(0, 0), Pt(0, 100), -90, Pt(-100, 0)},       {Pt(0, 0), Pt(0, 100), 180, Pt(0, -100)},
      {Pt(0, 0), Pt(100, 0), 90, Pt(0, -100)},         // straight down turns to the left
      {Pt(0, 0), Pt(-100, 0), 90, Pt(0, 100)},         // dh 0, dv < 0
      {Pt(0, 0), Pt(0, -100), 90, Pt(-100, 0)},        // dh < 0: the half turn is added
      {Pt(100, 100), Pt(100, 200), 30, Pt(150, 187)},  // cos 30 x 100 = 86.6
      {Pt(100, 100), Pt(100, 100), 30, Pt(100, 100)},  // the centre stays
  };
  for (const Case& c : cases) {
    Point p = c.point;
    RotatePointByAngle(c.centre, &p, DegToRad(c.angle));
    EXPECT_EQ(Str(p), Str(c.expected)) << Str(c.point) << " by " << c.angle;
  }
}

TEST(Rotation, StepsMapPointsAndRectanglesAboutTheOrigin) {
  struct Case {
    int16_t step;
    Point expected;
    Rect expectedRect;
  } cases[] = {
      {kRotateQuarter, Pt(-30, 20), Rect{-50, 10, -20, 30}},      // (h, v) -> (v, -h)
      {kRotateHalf, Pt(-20, -30), Rect{-30, -50, -10, -20}},      // (-h, -v)
      {kRotateQuarterBack, Pt(30, -20), Rect{20, -30, 50, -10}},  // (-v, h)
      {kMirrorLeftRight, Pt(20, -30), Rect{10, -50, 30, -20}},    // h -> -h
      {kMirrorTopBottom, Pt(-20, 30), Rect{-30, 20, -10, 50}},    // v -> -v
  };
  for (const Case& c : cases) {
    Point p = Pt(20, 30);
    RotatePointByStep(&p, c.step, Pt(999, 999), 0);
    EXPECT_EQ(Str(p), Str(c.expected)) << "step " << c.step;
    Rect r{10, 20, 30, 50};  // top, left, bottom, right
    RotateRectByStep(&r, c.step, Pt(999, 999), 0);
    EXPECT_EQ(Str(r), Str(c.expectedRect)) << "step " << c.step;
  }
  // A free angle of 0 changes nothing; otherwise the rectangle moves with its
  // top-left corner without turning.
  Point p = Pt(20, 30);
  RotatePointByStep(&p, kRotateFree, Pt(0, 0), 0.0);
  EXPECT_EQ(Str(p), "30,20");
  Rect r{0, 100, 10, 140};
  RotateRectByStep(&r, kRotateFree, Pt(0, 0), DegToRad(90));
  EXPECT_EQ(Str(r), Str(Rect{100, 0, 110, 40}));
}

TEST(Rotation, ElementsByKindAndStep) {
  const Rect box{10, 20, 40, 80};  // top 10, left 20, bottom 40, right 80
  struct Case {
    const char* what;
    DesignElement element;
    int16_t step;
    const char* expected;
  } cases[] = {
      // Pads: the point and bounds map; lying and standing ovals exchange.
      {"oval pad lying, quarter turn", Make(2, Pt(10, 20), box, 60, 35, 30, 0), kRotateQuarter,
       "3 P1=10,-20 B=10,-80,40,-20 60 35 30 0 0"},
      {"oval pad standing, quarter back", Make(3, Pt(10, 20), box, 60, 35, 30, 0), kRotateQuarterBack,
       "2 P1=-10,20 B=-40,20,-10,80 60 35 30 0 0"},
      {"rectangle pad, half turn", Make(5, Pt(10, 20), box, 60, 35, 30, 0), kRotateHalf,
       "5 P1=-20,-10 B=-80,-40,-20,-10 60 35 30 0 0"},
      {"round pad, mirror", Make(1, Pt(10, 20), box, 60, 35, 0, 0), kMirrorLeftRight,
       "1 P1=-20,10 B=-80,10,-20,40 60 35 0 0 0"},
      // Spokes and thermals exchange width and length on quarter turns.
      {"spoke pad, quarter turn", Make(42, Pt(0, 0), box, 60, 35, 80, 12), kRotateQuarter,
       "42 P1=0,0 B=10,-80,40,-20 80 35 60 12 0"},
      {"thermal pad, half turn", Make(47, Pt(0, 0), box, 60, 35, 80, 12), kRotateHalf,
       "47 P1=0,0 B=-80,-40,-20,-10 60 35 80 12 0"},
      // Frames: the far corner P1 + (dX, dY) is mapped; P1 is the new top-left.
      {"frame, quarter turn", Make(8, Pt(10, 20), box, 10, 60, 30, 0), kRotateQuarter,
       "8 P1=10,-80 B=10,-80,40,-20 10 30 60 0 0"},
      {"oval frame, mirror top-bottom", Make(17, Pt(10, 20), box, 10, 60, 30, 0), kMirrorTopBottom,
       "17 P1=20,-40 B=20,-40,80,-10 10 60 30 0 0"},
      // Lines: the delta turns, the start angle becomes 360 - Sa.
      {"line, quarter turn", Make(7, Pt(10, 20), box, 10, 60, 30, 45), kRotateQuarter,
       "7 P1=10,-20 B=10,-80,40,-20 10 30 -60 315 0"},
      {"line, mirror", Make(56, Pt(10, 20), box, 10, 60, 30, 0), kMirrorLeftRight,
       "56 P1=-20,10 B=-80,10,-20,40 10 -60 30 0 0"},
      {"ticked line 57, mirror", Make(57, Pt(10, 20), box, 10, 60, 30, 90), kMirrorLeftRight,
       "58 P1=-20,10 B=-80,10,-20,40 10 -60 30 270 0"},
      {"ticked line 58, quarter turn", Make(58, Pt(10, 20), box, 10, 60, 30, 90), kRotateQuarter,
       "58 P1=10,-20 B=10,-80,40,-20 10 30 -60 270 0"},
      // Arcs: the start angle by the step, the sweep negated by mirrors; the
      // remainder keeps the dividend's sign.
      {"arc, quarter turn", Make(33, Pt(10, 20), box, 8, 0, 90, 45, 90), kRotateQuarter,
       "33 P1=10,-20 B=10,-80,40,-20 8 0 90 -45 90"},
      {"arc, half turn", Make(34, Pt(10, 20), box, 8, 0, 90, 270, 90), kRotateHalf,
       "34 P1=-20,-10 B=-80,-40,-20,-10 8 0 90 90 90"},
      {"arc, quarter back", Make(59, Pt(10, 20), box, 8, 0, 90, 45, 90), kRotateQuarterBack,
       "59 P1=-10,20 B=-40,20,-10,80 8 0 90 -225 90"},
      {"arc, mirror", Make(60, Pt(10, 20), box, 8, 0, 90, 45, 90), kMirrorLeftRight,
       "60 P1=-20,10 B=-80,10,-20,40 8 0 90 -45 -90"},
      {"arc, mirror top-bottom", Make(33, Pt(10, 20), box, 8, 0, 90, 45, 90), kMirrorTopBottom,
       "33 P1=20,-10 B=20,-40,80,-10 8 0 90 135 -90"},
      // Triangles: the delta turns with quarter turns and flips with mirrors.
      {"triangle, quarter turn", Make(37, Pt(10, 20), box, 5, 60, 30, 0), kRotateQuarter,
       "37 P1=10,-20 B=10,-80,40,-20 5 30 -60 -90 0"},
      {"triangle, quarter back", Make(38, Pt(10, 20), box, 5, 60, 30, 300), kRotateQuarterBack,
       "38 P1=-10,20 B=-40,20,-10,80 5 -30 60 30 0"},
      {"triangle, mirror top-bottom", Make(38, Pt(10, 20), box, 5, 60, 30, 0), kMirrorTopBottom,
       "38 P1=20,-10 B=20,-40,80,-10 5 60 -30 0 0"},
      // Other kinds: only the point and bounds.
      {"marker, quarter turn", Make(55, Pt(10, 20), box, 40, 35, 0, 35), kRotateQuarter,
       "55 P1=10,-20 B=10,-80,40,-20 40 35 0 35 0"},
  };
  for (const Case& c : cases) {
    DesignElement e = c.element;
    RotateElement(&e, c.step, Pt(0, 0), 0);
    EXPECT_EQ(Str(e), c.expected) << c.what;
  }
}

TEST(Rotation, FreeAnglesMovePadsTurnLinesAndLeaveArcShapes) {
  struct Case {
    const char* what;
    DesignElement element;
    const char* expected;
  } cases[] = {
      // A round pad keeps its shape and moves with its point.
      {"round pad", Make(1, Pt(0, 100), Rect{-30, 70, 30, 130}, 60, 35, 0, 0),
       "1 P1=0,100 B=-30,70,30,130 60 35 0 0 0"},
      // A line's far end turns too; Sa grows by the rounded angle; the bounds
      // are both ends outset by the width.
      {"line", Make(7, Pt(0, 100), Rect{-5, 95, 5, 205}, 5, 100, 0, 350), "7 P1=0,100 B=-5,95,5,205 5 0 100 80 0"},
      // An arc does not change except its point.
      {"arc", Make(33, Pt(0, 100), Rect{50, 50, 150, 150}, 8, 0, 90, 45, 90),
       "33 P1=0,100 B=50,50,150,150 8 0 90 45 90"},
  };
  for (const Case& c : cases) {
    DesignElement e = c.element;
    RotateElement(&e, kRotateFree, Pt(0, 0), DegToRad(90));
    EXPECT_EQ(Str(e), c.expected) << c.what;
  }
  // An angle of exactly 0 changes nothing.
  DesignElement e = Make(7, Pt(0, 100), Rect{-5, 95, 5, 205}, 5, 100, 0, 350);
  const std::string before = Str(e);
  RotateElement(&e, kRotateFree, Pt(0, 0), 0.0);
  EXPECT_EQ(Str(e), before);
}

TEST(Rotation, TextsTurnTheirBoundsAndFlags) {
  InitTextRecordPool();
  TextRecord text;
  auto reset = [&](int16_t rotation, bool vertical) {
    InitTextRecord(&text);
    text.stored.bounds = Rect{10, 20, 22, 80};
    SetTextRotation(&text, rotation);
    SetTextFlag(&text, kTextVertical, vertical);
  };
  struct Case {
    int16_t rotation;
    bool vertical;
    int16_t step;
    const char* bounds;
    int16_t rotationAfter;
    bool verticalAfter;
    bool mirroredAfter;
  } cases[] = {
      {0, false, kRotateQuarter, "10,-80,22,-20", 270, false, false},
      {90, false, kRotateQuarter, "10,-80,22,-20", 0, false, false},
      {270, false, kRotateQuarterBack, "-22,20,-10,80", 0, false, false},
      {0, true, kRotateQuarter, "10,-80,22,-20", 0, false, false},  // VERTTXT goes
      {0, true, kRotateQuarterBack, "-22,20,-10,80", 0, false, false},
      {90, false, kRotateHalf, "-80,-22,-20,-10", 270, false, false},  // bit 6 toggled
      {0, false, kMirrorLeftRight, "-78,10,-18,22", 0, false, true},   // h becomes 2 - h
      {0, false, kMirrorTopBottom, "20,-20,80,-8", 0, false, false},   // v becomes 2 - v
  };
  for (const Case& c : cases) {
    reset(c.rotation, c.vertical);
    RotateTextRecord(&text, c.step, Pt(0, 0), 0);
    EXPECT_EQ(Str(text.stored.bounds), c.bounds) << "step " << c.step << " from " << c.rotation;
    EXPECT_EQ(TextRotation(&text), c.rotationAfter) << "step " << c.step;
    EXPECT_EQ(TextFlag(&text, kTextVertical), c.verticalAfter) << "step " << c.step;
    EXPECT_EQ(TextFlag(&text, kTextDrawLeft), c.mirroredAfter) << "step " << c.step;
  }
  // A second mirror gives the flag back; a free angle moves the bounds with
  // their top-left corner.
  reset(0, false);
  RotateTextRecord(&text, kMirrorLeftRight, Pt(0, 0), 0);
  RotateTextRecord(&text, kMirrorLeftRight, Pt(0, 0), 0);
  EXPECT_FALSE(TextFlag(&text, kTextDrawLeft));
  EXPECT_EQ(Str(text.stored.bounds), "20,10,80,22");
  RotateTextRecord(&text, kRotateFree, Pt(0, 0), DegToRad(90));
  EXPECT_EQ(Str(text.stored.bounds), "-10,20,50,32");
  RotateTextRecord(nullptr, kRotateQuarter, Pt(0, 0), 0);  // nothing for no text
}

TEST(Rotation, AnObjectTakesTheUnionOfItsTurnedElementsAndTurnsItsDatum) {
  Handle head = 0, tail = 0;
  Handle object = NewObjectHeader(&head, &tail);
  ASSERT_NE(object, 0u);
  DesignElement a = Make(1, Pt(0, 0), Rect{-10, -10, 10, 10}, 20, 0, 0, 0);
  DesignElement b = Make(5, Pt(0, 100), Rect{-10, 80, 10, 120}, 40, 0, 20, 0);
  AppendElement(object, &a);
  AppendElement(object, &b);
  HandleAs<DesignObject>(object)->bounds = Rect{-10, -10, 10, 120};
  HandleAs<DesignObject>(object)->datum = Pt(5, 50);
  RotateObject(object, kRotateQuarter, Pt(0, 0), 0);
  const DesignObject* o = HandleAs<DesignObject>(object);
  EXPECT_EQ(Str(o->bounds), Str(Rect{-120, -10, 10, 10}));
  EXPECT_EQ(Str(o->datum), "5,-50");
  EXPECT_EQ(HandleAs<DesignElement>(o->elements)[1].kind, 6);
  DisposeHandle(o->elements);
  DisposeHandle(object);
}

}  // namespace
