// Pads, holes and targets: one flash when the pad matches the aperture being
// plotted; otherwise painted with the pen, and then of the size the design
// gives the pad (measured in gerbv's picture of the film).
#include <gtest/gtest.h>

#include <regex>

#include "photoplot/gerber/GerberPads.h"
#include "tests/photoplot/support/PhotoplotTestSupport.h"

namespace {

using photoplot_test::BoardWindow;
using photoplot_test::InkBounds;
using photoplot_test::IsInk;
using photoplot_test::PhotoplotTest;
using photoplot_test::Pt;

struct Record {
  int x, y;
  int d;
};

// The records of verbose Gerber text: X, Y and the D-code of each. Lines
// may break between a record's coordinates and its code.
std::vector<Record> Records(std::string text) {
  std::erase(text, '\r');
  std::erase(text, '\n');
  std::vector<Record> out;
  std::regex record("X(-?\\d+)Y(-?\\d+)D0(\\d)\\*");
  for (std::sregex_iterator it(text.begin(), text.end(), record), end; it != end; ++it)
    out.push_back({std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3])});
  return out;
}

// The radius of every circle about the origin: each starts with a move to (r, 0).
std::vector<int> CircleRadii(const std::string& text) {
  std::vector<Record> r = Records(text);
  std::vector<int> radii;
  for (size_t i = 0; i + 25 < r.size(); ++i)
    if (r[i].d == 2 && r[i].y == 0 && r[i + 25].d == 2 && r[i + 1].d == 1) {
      radii.push_back(r[i].x);
      i += 25;
    }
  return radii;
}

class GerberPads : public PhotoplotTest {
 protected:
  void SetUp() override {
    PhotoplotTest::SetUp();
    NewDesign();
    gGerberTerse = false;
    SetPenFromSize(10);
  }
};

TEST_F(GerberPads, AMatchingPadIsOneFlashWhateverItsShape) {
  gElementMatches = true;
  const std::function<void()> pads[] = {
      [] { PaintRoundPad(Pt(100, 200), 60, 30); },
      [] { PaintSquarePad(Pt(100, 200), 60, 30); },
      [] { PaintOvalPad(Pt(100, 200), 60, 100, 2); },
      [] { PaintRectPad(Pt(100, 200), 50, 0, 50, 6); },
  };
  for (const auto& pad : pads) EXPECT_EQ(Capture(pad), "X00200Y-00100D03*\r\n");
}

TEST_F(GerberPads, RoundPadsAreConcentricCirclesDownToTheHole) {
  EXPECT_EQ(CircleRadii(Capture([] { PaintRoundPad(Pt(0, 0), 60, 30); })), (std::vector<int>{25, 20, 15}));
  gFillPadCenters = true;
  // Two more circles of radius 0 write nothing.
  EXPECT_EQ(CircleRadii(Capture([] { PaintRoundPad(Pt(0, 0), 60, 30); })), (std::vector<int>{25, 20, 15, 10, 5}));
  gFillPadCenters = false;
  EXPECT_EQ(Capture([] { PaintRoundPad(Pt(0, 0), 10, 0); }), "");  // no wider than the pen
}

TEST_F(GerberPads, CirclesHaveTwentySixRecords) {
  std::vector<Record> r = Records(Capture([] { WriteGerberCircle(Pt(0, 0), 100); }));
  ASSERT_EQ(r.size(), 26u);
  EXPECT_EQ(r[0].x, 100);
  EXPECT_EQ(r[0].d, 2);
  EXPECT_EQ(r[1].x, 96);   // 15 degrees: 100 x 3 / 50 + 100 x 9 / 10
  EXPECT_EQ(r[1].y, -25);  // 100 / 20 + 100 / 5, Gerber Y up
  EXPECT_EQ(r[6].x, 0);
  EXPECT_EQ(r[6].y, -100);
  EXPECT_EQ(r[12].x, -100);
  EXPECT_EQ(r[24].x, 100);
  EXPECT_EQ(r[25].d, 2);
  EXPECT_EQ(Capture([] { WriteGerberCircle(Pt(0, 0), 0); }), "");
  EXPECT_EQ(Records(Capture([] { WriteGerberCircle(Pt(0, 0), 1); })).size(), 26u);
}

TEST_F(GerberPads, SquarePadsShrinkTowardsTheirCentre) {
  // Half side 5, no more than the pen's half: the one outline.
  std::vector<Record> small = Records(Capture([] { PaintSquarePad(Pt(0, 0), 10, 0); }));
  EXPECT_EQ(small.size(), 6u);
  std::vector<Record> r = Records(Capture([] { PaintSquarePad(Pt(0, 0), 50, 0); }));
  // Outlines of half side 20, 15, 10, 5, 0, -5: six records each.
  ASSERT_EQ(r.size(), 36u);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(r[6 * k].x, -(20 - 5 * k)) << k;
}

TEST_F(GerberPads, RectangularPadsStepAcrossAndAlong) {
  // W 50, half length 50, kind 5, pen 10: e 45, a 20, k 2: one outline and
  // nine more, 5 along and 2 across each time.
  std::vector<Record> r = Records(Capture([] { PaintRectPad(Pt(0, 0), 50, 0, 50, 5); }));
  ASSERT_EQ(r.size(), 60u);
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(r[6 * k].x, -(45 - 5 * k)) << k;
    EXPECT_EQ(r[6 * k].y, -(20 - 2 * k)) << k;
  }
}

// gerbv's picture of painted pads: each has the size of the pad.
TEST_F(GerberPads, PaintedPadsHaveTheSizeOfThePad) {
  struct Pad {
    const char* what;
    std::function<void(Point)> paint;
    int width, height;
  };
  const Pad pads[] = {
      {"round 60", [](Point c) { PaintRoundPad(c, 60, 0); }, 60, 60},
      {"round 60, hole 30", [](Point c) { PaintRoundPad(c, 60, 30); }, 60, 60},
      {"square 50", [](Point c) { PaintSquarePad(c, 50, 0); }, 50, 50},
      {"oval 60 x 100 along", [](Point c) { PaintOvalPad(c, 60, 100, 2); }, 100, 60},
      {"oval 60 x 100 up", [](Point c) { PaintOvalPad(c, 60, 100, 3); }, 60, 100},
      {"oval 40 x 150 along", [](Point c) { PaintOvalPad(c, 40, 150, 2); }, 150, 40},
      {"oval 18 x 60 up", [](Point c) { PaintOvalPad(c, 18, 60, 3); }, 18, 60},
      {"oval 60 x 60", [](Point c) { PaintOvalPad(c, 60, 60, 2); }, 60, 60},
      {"rectangle 50 x 100 along", [](Point c) { PaintRectPad(c, 50, 0, 50, 5); }, 100, 50},
      {"rectangle 50 x 100 up", [](Point c) { PaintRectPad(c, 50, 0, 50, 6); }, 50, 100},
  };
  const int count = int(std::size(pads));
  auto centre = [](int i) { return Pt(200, 200 + 250 * i); };
  std::string text = Capture([&] {
    gRS274XOutput = true;
    WriteRS274XHeader();
    PutGerberText("D10*\r\n");
    for (int i = 0; i < count; ++i) pads[i].paint(centre(i));
    PutGerberText("M02*\r\n");
  });
  std::string path = scratch_.File("pads.gbr");
  testing_platform::WriteWholeFile(path, text);
  photoplot_test::GerbvPicture picture = Gerbv(path, BoardWindow{0, 0, 250 * count + 150, 400});
  EXPECT_EQ(picture.errors, "");
  ASSERT_FALSE(picture.image.isNull());
  for (int i = 0; i < count; ++i) {
    Point c = centre(i);
    Rect ink = InkBounds(picture.image.copy(c.h - 120, c.v - 120, 240, 240));
    EXPECT_NEAR(ink.right - ink.left, pads[i].width, 1) << pads[i].what;
    EXPECT_NEAR(ink.bottom - ink.top, pads[i].height, 1) << pads[i].what;
  }
  // The hole of the round pad stays open; the oval's ends are round.
  EXPECT_FALSE(IsInk(picture.image, centre(1).h, centre(1).v));
  EXPECT_FALSE(IsInk(picture.image, centre(3).h - 48, centre(3).v - 28));
  EXPECT_FALSE(IsInk(picture.image, centre(6).h - 8, centre(6).v - 28));
}

TEST_F(GerberPads, HolesAndTargetsArePaintedWithThePen) {
  EXPECT_EQ(CircleRadii(Capture([] { PaintHole(Pt(0, 0), 40); })), (std::vector<int>{20, 15}));
  std::vector<Record> r = Records(Capture([] { PaintTarget(Pt(0, 0), 40); }));
  ASSERT_EQ(r.size(), 26u * 2 + 4);
  // The cross: 30 either way of the centre (three quarters of the diameter).
  EXPECT_EQ(r[52].x, -30);
  EXPECT_EQ(r[53].x, 30);
  EXPECT_EQ(r[54].y, 30);
  EXPECT_EQ(r[55].y, -30);
}

}  // namespace
