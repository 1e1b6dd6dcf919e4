// The drawing tools in a design window, dragged as a person drags them: the
// rubber line kept horizontal, vertical or at 45 degrees, the oval kept a
// circle, Shift keeping a rectangle square, arcs and triangles with their
// size checks, and a drag-sized footprint that becomes the place tool's
// footprint.
#include <gtest/gtest.h>

#include "board/editing/state/EditingState.h"
#include "board/footprints/library/PlacementBuffer.h"
#include "board/shell/designs/LibraryChannels.h"
#include "tests/board/support/FootprintFixture.h"

namespace {

using editing_test::Pt;
using footprint_test::FootprintTest;

class DrawingTools : public FootprintTest {
 protected:
  void SetUp() override {
    FootprintTest::SetUp();
    d_ = NewDesignWindow(10);
    d_->snapToGridFlag = 0;
    d_->placeGridStep = 10;
    d_->toolLineWidth = 50;
    DrawFields(d_)->currentLayer = 2;
    gCurrentDesign = d_;
    RedrawAll(d_);
  }
  // A drag with the tool from one board point to another (through the middle).
  void Drag(int16_t mode, int16_t kind, Point from, Point to, uint8_t modifiers = 0) {
    ToolMode(d_) = mode;
    ToolElementKind(d_) = kind;
    const Point middle{int16_t((from.v + to.v) / 2), int16_t((from.h + to.h) / 2)};
    presenter_.QueueMousePath(
        {BoardToGlobal(d_, from), BoardToGlobal(d_, middle), BoardToGlobal(d_, to), BoardToGlobal(d_, to)});
    UserMouseDown(WindowOf(d_), BoardToContent(d_, from), kPrimaryButton, modifiers, 1);
    Redraw();
  }
  // The only element of the design's last object (the design must have one).
  DesignElement Made() {
    const std::vector<DesignElement> e = Elements(LastObject(d_));
    EXPECT_EQ(e.size(), 1u);
    return e.empty() ? DesignElement{} : e[0];
  }

  DesignRecord* d_ = nullptr;
};

TEST_F(DrawingTools, TheRubberLineIsHorizontalVerticalOrAtFortyFiveDegrees) {
  struct Case {
    Point to;
    int16_t dh, dv;
  } cases[] = {
      {Pt(1100, 1300), 300, 0},    // three times as wide as tall: horizontal
      {Pt(1150, 1200), 200, 200},  // close to the diagonal: 45 degrees
      {Pt(1400, 1050), 0, 400},    // steep: vertical
      {Pt(800, 1200), 200, -200},  // up and right
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.to.v) + "," + std::to_string(c.to.h));
    Drag(kToolDraw, 7, Pt(1000, 1000), c.to);
    const DesignElement e = Made();
    EXPECT_EQ(e.kind, 7);
    EXPECT_EQ(e.param[1], c.dh);
    EXPECT_EQ(e.param[2], c.dv);
  }
  // Ctrl keeps the line where the mouse put it.
  Drag(kToolDraw, 7, Pt(1000, 1000), Pt(1100, 1300), kEventControl);
  EXPECT_EQ(Made().param[2], 100);
  // A click without a drag draws nothing.
  const int objects = CountObjects(d_);
  Drag(kToolDraw, 7, Pt(1000, 1000), Pt(1000, 1000));
  EXPECT_EQ(CountObjects(d_), objects);
}

TEST_F(DrawingTools, OvalsAreCirclesAndShiftSquaresRectangles) {
  Drag(kToolDraw, 17, Pt(1000, 1000), Pt(1300, 1200));
  DesignElement e = Made();
  EXPECT_EQ(e.kind, 17);
  EXPECT_EQ(e.param[1], 300);
  EXPECT_EQ(e.param[2], 300);
  Drag(kToolDraw, 8, Pt(1000, 1000), Pt(1300, 1200));
  e = Made();
  EXPECT_EQ(e.param[1], 200);
  EXPECT_EQ(e.param[2], 300);
  UserKeyState(kVKShift, true);
  Drag(kToolDraw, 8, Pt(1000, 1000), Pt(1300, 1200), kEventShift);
  UserKeyState(kVKShift, false);
  e = Made();
  EXPECT_EQ(e.param[1], 300);
  EXPECT_EQ(e.param[2], 300);
  // Dragged up and left, the rectangle still starts at its top-left corner.
  Drag(kToolDraw, 27, Pt(1000, 1000), Pt(700, 600));
  e = Made();
  EXPECT_EQ(e.point.h, 600);
  EXPECT_EQ(e.point.v, 700);
  EXPECT_EQ(e.param[1], 400);
}

TEST_F(DrawingTools, ArcsNeedBothSidesAndTrianglesEitherSideAsWideAsTheLine) {
  // 30 by 200 with a line of 50.
  Drag(kToolDraw, 33, Pt(1000, 1000), Pt(1200, 1030));
  EXPECT_EQ(CountObjects(d_), 0);
  EXPECT_EQ(DefaultHookAlerts(), std::vector<std::string>{"Improper dimensioning!"});
  DefaultHookAlerts().clear();
  Drag(kToolDraw, 37, Pt(1000, 1000), Pt(1200, 1030));
  EXPECT_EQ(CountObjects(d_), 1);
  EXPECT_TRUE(DefaultHookAlerts().empty());
  EXPECT_EQ(Made().kind, 37);
  // A quarter arc dragged right and down starts at 0 degrees.
  Drag(kToolDraw, 33, Pt(1000, 1000), Pt(1200, 1300));
  DesignElement e = Made();
  EXPECT_EQ(e.kind, 33);
  EXPECT_EQ(e.param[3], 0);
  EXPECT_EQ(e.pinIndex, 90);
  EXPECT_EQ(e.point.h, 1000);
  // Right and up: -90.
  Drag(kToolDraw, 33, Pt(1000, 1000), Pt(800, 1300));
  EXPECT_EQ(Made().param[3], -90);
}

TEST_F(DrawingTools, ADragSizedFootprintBecomesThePlaceToolsFootprint) {
  d_->placeGridStep = 100;
  d_->toolLineWidth = 20;
  Drag(kToolDragSized, 30, Pt(1000, 1000), Pt(1400, 1600));
  EXPECT_EQ(CountObjects(d_), 0);  // nothing in the design yet
  EXPECT_EQ(ToolMode(d_), kToolPlace);
  EXPECT_EQ(gLibraryChannelIndex, kChannelInternal);
  ASSERT_TRUE(gInternalFootprint.present);
  EXPECT_EQ(gInternalFootprint.elementCount, 5);  // 400 / 100 + 1 fingers
  EXPECT_EQ(PStrToString(gInternalFootprint.name), "EDGECON\t5\t100\t600");
  // The next click places it.
  Drag(kToolPlace, 30, Pt(2000, 2000), Pt(2000, 2000));
  ASSERT_EQ(CountObjects(d_), 1);
  EXPECT_EQ(Entry(d_, HandleAs<DesignObject>(LastObject(d_))->refDes), "#1");
  EXPECT_EQ(Elements(LastObject(d_)).size(), 5u);
}

}  // namespace
