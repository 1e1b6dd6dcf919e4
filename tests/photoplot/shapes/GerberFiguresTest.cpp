// Rectangles, plane regions, triangles and arcs of the Gerber output: how
// many outlines a figure is painted with, the region of a plane rectangle,
// and arcs cut at the quarter turns and written as chords on their ellipse.
#include <gtest/gtest.h>

#include <regex>

#include "board/shell/settings/BuiltInTables.h"
#include "photoplot/shapes/GerberFigures.h"
#include "tests/photoplot/support/PhotoplotTestSupport.h"

namespace {

using photoplot_test::Occurrences;
using photoplot_test::PhotoplotTest;
using photoplot_test::Pt;

std::vector<std::pair<int, int>> Points(const std::string& text) {
  return photoplot_test::RecordPoints(text, "D0[12]");
}

class GerberFigures : public PhotoplotTest {
 protected:
  void SetUp() override {
    PhotoplotTest::SetUp();
    design_ = NewDesign();
    InitSineTable();
    gGerberTerse = false;
  }
  DesignRecord* design_ = nullptr;
};

// Every outline is a move and four draws.
TEST_F(GerberFigures, RectanglesArePaintedWithTheirOutlinesOneStepInside) {
  struct Case {
    const char* what;
    int16_t pen, width, dh, dv;
    bool filled;
    int outlines;
  };
  const Case cases[] = {
      {"framed: width / (step + 1)", 2, 20, 300, 200, false, 10},
      {"filled: the smaller side / step / 2", 2, 20, 300, 200, true, 100},
      {"narrower than twice the width: filled though framed asked", 2, 20, 30, 200, false, 15},
      {"a thin frame is one outline", 10, 10, 200, 120, false, 1},
  };
  for (const Case& c : cases) {
    SetPenFromSize(c.pen);
    std::string text = Capture([&] { PaintRectangle(Pt(100, 100), Pt(c.dv, c.dh), c.width, c.filled); });
    EXPECT_EQ(Occurrences(text, "D02*") / 2, c.outlines) << c.what;
    EXPECT_EQ(Occurrences(text, "D01*"), 4 * c.outlines) << c.what;
  }
  // The first outline lies a step inside the corner.
  SetPenFromSize(10);
  std::string text = Capture([&] { PaintRectangle(Pt(100, 100), Pt(120, 200), 10, false); });
  EXPECT_EQ(text.substr(0, 16), "X00105Y-00105D02");
  // A negative extent moves the outlines inwards all the same.
  text = Capture([&] { PaintRectangle(Pt(300, 300), Pt(-120, -200), 10, false); });
  EXPECT_EQ(text.substr(0, 16), "X00295Y-00295D02");
}

TEST_F(GerberFigures, APlaneRectangleIsOneRegionOnlyInRS274X) {
  gRS274XOutput = true;
  std::string text = Capture([&] { WriteRegionRectangle(Pt(100, 100), Pt(50, 200)); });
  // Lines break after the record that reaches column 80.
  EXPECT_EQ(text.substr(85, 2), "\r\n");
  text.erase(85, 2);
  EXPECT_EQ(text,
            "G36*X00100Y-00100D02*X00300Y-00100D01*X00300Y-00150D01*X00100Y-00150D01*"
            "X00100Y-00100D01*X00100Y-00100D02*\r\nG37*\r\n");
  gRS274XOutput = false;
  EXPECT_EQ(Capture([&] { WriteRegionRectangle(Pt(100, 100), Pt(50, 200)); }), "");
}

TEST_F(GerberFigures, TrianglesArePaintedPassByPassTowardsTheirBase) {
  SetPenFromSize(10);
  struct Case {
    const char* what;
    Point apex, other;
    bool filled;
    int outlines;
  };
  const Case cases[] = {
      {"filled down: length / 2 steps + 1", Pt(100, 100), Pt(200, 100), true, 11},
      {"filled across", Pt(100, 100), Pt(100, 300), true, 21},
      {"filled, smaller than its width", Pt(100, 100), Pt(105, 100), true, 1},
      {"framed: width / (step + 1)", Pt(100, 100), Pt(200, 100), false, 1},
      {"diagonal, snapped", Pt(100, 100), Pt(180, 200), true, 11},
  };
  for (const Case& c : cases) {
    std::string text = Capture([&] { PaintTriangle(c.apex, c.other, 10, c.filled); });
    EXPECT_EQ(Occurrences(text, "D02*") / 2, c.outlines) << c.what;
  }
  // Downwards: the apex, then the base's ends 100 below it.
  std::string text = Capture([&] { PaintTriangle(Pt(100, 100), Pt(200, 100), 10, false); });
  auto p = Points(text);
  ASSERT_GE(p.size(), 3u);
  EXPECT_EQ(p[0], std::make_pair(100, -100));
  EXPECT_EQ(p[1], std::make_pair(0, -200));
  EXPECT_EQ(p[2], std::make_pair(200, -200));
}

TEST_F(GerberFigures, ArcsAreCutAtQuarterTurnsAndDrawnAsChordsOnTheirEllipse) {
  SetPenFromSize(10);
  const Rect box = photoplot_test::Box(0, 0, 200, 200);  // inset by the pen: radius 95
  // A quarter: one move, then draws every 24 degrees.
  std::string quarter = Capture([&] { WriteGerberArc(box, 0, 90, 10, false); });
  EXPECT_EQ(Occurrences(quarter, "D02*"), 1);
  auto p = Points(quarter);
  ASSERT_GE(p.size(), 2u);
  EXPECT_EQ(p.front(), std::make_pair(100, -5));   // 12 o'clock
  EXPECT_EQ(p.back(), std::make_pair(195, -100));  // 3 o'clock
  for (auto [x, y] : p) EXPECT_NEAR(std::hypot(x - 100, -y - 100), 95, 1.5) << x << ", " << y;
  // 300 through 60: two pieces without a move between them.
  std::string across = Capture([&] { WriteGerberArc(box, 300, 120, 10, false); });
  EXPECT_EQ(Occurrences(across, "D02*"), 1);
  p = Points(across);
  EXPECT_EQ(p.front(), std::make_pair(18, -53));
  // A negative arc runs the other way round: the same arc.
  EXPECT_EQ(Capture([&] { WriteGerberArc(box, 60, -120, 10, false); }), across);
  // Wider than the pen: further passes inside.
  std::string wide = Capture([&] { WriteGerberArc(box, 0, 90, 30, false); });
  EXPECT_EQ(Occurrences(wide, "D02*"), 5);
  // Filled: a sector down to the centre.
  std::string sector = Capture([&] { WriteGerberArc(box, 90, 90, 10, true); });
  EXPECT_NE(sector.find("X00100Y-00100"), std::string::npos);
}

TEST_F(GerberFigures, AnArcTooSmallForThePenWritesNothing) {
  SetPenFromSize(10);
  EXPECT_EQ(Capture([&] { WriteGerberArc(photoplot_test::Box(0, 0, 8, 8), 0, 360, 10, false); }), "");
  EXPECT_NE(Capture([&] { WriteGerberArc(photoplot_test::Box(0, 0, 12, 12), 0, 360, 10, false); }), "");
}

TEST_F(GerberFigures, LargerArcsHaveFinerChords) {
  const std::pair<int32_t, int16_t> table[] = {{150, 24},  {151, 16},  {200, 16},  {201, 14}, {500, 14}, {501, 12},
                                               {1000, 12}, {1001, 10}, {2000, 10}, {2001, 8}, {5000, 8}, {5001, 4}};
  for (auto [radius, chord] : table) EXPECT_EQ(ArcChordAngle(radius), chord) << radius;
}

}  // namespace
