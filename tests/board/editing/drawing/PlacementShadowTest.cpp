// What follows the mouse in a design window: the ruler cursor marks and the
// placement shadow, drawn in XOR so that every draw has its erase.
#include "board/editing/drawing/PlacementShadow.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "tests/board/support/EditingTestSupport.h"

namespace {

using namespace editing_test;

// The footprint the tests place: one square pad filling its bounds.
ShadowFootprint gFootprint{};

bool TestFootprint(ShadowFootprint* f) {
  *f = gFootprint;
  return gFootprint.elements != 0;
}

class PlacementShadow : public EditingTest {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    InstallPlacementShadow();
    gBoardEditingHooks.shadowFootprint = TestFootprint;
    gLibraryChannelIndex = kChannelInternal;
    gRulerMarksShown = 0;
  }
  void TearDown() override {
    DisposePlacementShadow();
    if (gFootprint.elements) DisposeHandle(gFootprint.elements);
    gFootprint = ShadowFootprint{};
    gBoardEditingHooks.shadowFootprint = [](ShadowFootprint*) { return false; };
    EditingTest::TearDown();
  }
  // A footprint of one pad as wide and high as size, about the origin.
  static void UseFootprint(int16_t size, int16_t channel = kChannelInternal) {
    if (gFootprint.elements) DisposeHandle(gFootprint.elements);
    const int16_t half = int16_t(size / 2);
    DesignElement pad = Element(4, Pt(0, 0), size, 0, size, 0, 1, 2, half);
    gFootprint.elements = NewHandle(sizeof pad);
    std::memcpy(HandleData(gFootprint.elements), &pad, sizeof pad);
    gFootprint.count = 1;
    gFootprint.bounds = pad.bounds;
    gFootprint.channel = channel;
    RequestPlacementShadow();
  }
  static void Track(DesignRecord* d, Point board) {
    SetWindowPane(WindowOf(d), kMainPane);
    SetPortWindowPort(WindowOf(d));
    TrackToolCursor(d, board, false);
    FlushWindowDrawing();
  }
  static QImage Pane(DesignRecord* d, int16_t pane) { return GetWindowPaneImage(WindowOf(d), pane)->copy(); }
};

TEST_F(PlacementShadow, LargeFootprintsAreReducedUntilTheyFitAndTheLargestAreOnlyFramed) {
  DesignRecord* d = NewDesignWindow(10);
  ToolMode(d) = kToolPlace;
  struct Case {
    const char* what;
    int16_t size;
    int16_t divisor;
    bool tooBig;
  } cases[] = {
      {"200 by 200 units fit as they are", 200, 1, false},
      {"286 by 286 are just below the limit", 286, 1, false},
      {"400 by 400 are halved (40000 pixels)", 400, 2, false},
      {"1000 by 1000 need a divisor of 4", 1000, 4, false},
      {"beyond 81919 pixels at divisor 9 only the frame is drawn", 3000, 9, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseFootprint(c.size);
    BuildPlacementShadow(d);
    EXPECT_EQ(gPlacementShadow.divisor, c.divisor);
    EXPECT_EQ(gPlacementShadow.tooBig, c.tooBig ? 1 : 0);
    EXPECT_EQ(gPlacementShadow.bitmap != nullptr, !c.tooBig);
  }
}

TEST_F(PlacementShadow, TheShadowFollowsTheMouseAndErasesWithoutATrace) {
  DesignRecord* d = NewDesignWindow(10);
  ToolMode(d) = kToolPlace;
  for (int16_t size : {400, 3000}) {
    SCOPED_TRACE(size);
    UseFootprint(size);
    RedrawAll(d);
    const QImage before = Pane(d, kMainPane);
    Track(d, Pt(2000, 2000));
    EXPECT_EQ(gCrossHairShown, 1);
    EXPECT_EQ(gPlacementPoint.h, 2000);
    EXPECT_NE(Pane(d, kMainPane), before);
    if (size == 400)
      EXPECT_NE(BoardPixel(d, Pt(2030, 2030)), 0xFFFFFFu);  // off the grid
    else
      EXPECT_NE(BoardPixel(d, Pt(2000 - 1500, 2000)), BoardPixel(d, Pt(2000, 2000)));
    Track(d, Pt(2600, 1500));
    Track(d, Pt(6000, 1000));  // outside the visible area: erased
    EXPECT_EQ(gCrossHairShown, 0);
    EXPECT_EQ(gPlacementPoint.h, kNoPlacementPoint.h);
    EXPECT_EQ(Pane(d, kMainPane), before);
  }
}

// The program redraws a part of the design area (what it changed there)
// while the shadow stands half inside that part: the half outside goes with
// the shadow's next move as the half inside does, and no piece stays.
TEST_F(PlacementShadow, ARedrawOfPartOfTheAreaLeavesNoPieceOfTheShadowBehind) {
  DesignRecord* d = NewDesignWindow(10);
  ToolMode(d) = kToolPlace;
  UseFootprint(400);
  RedrawAll(d);
  const QImage before = Pane(d, kMainPane);
  Track(d, Pt(2000, 2000));
  const Rect leftHalf{1800, 1800, 2200, 2000};
  InvalWindowRect(WindowOf(d), &leftHalf);
  Redraw();
  Track(d, Pt(2400, 2600));
  Track(d, Pt(6000, 1000));  // out of the design area: the shadow goes
  EXPECT_EQ(gCrossHairShown, 0);
  EXPECT_EQ(Pane(d, kMainPane), before);
}

TEST_F(PlacementShadow, OnlyThePlaceToolsShowItAndOnlyInTheFrontWindowForItsChannel) {
  DesignRecord* d = NewDesignWindow(10);
  UseFootprint(400);
  RedrawAll(d);
  const QImage before = Pane(d, kMainPane);
  ToolMode(d) = kToolSelect;
  Track(d, Pt(2000, 2000));
  EXPECT_EQ(gCrossHairShown, 0);
  // A footprint of another channel is not shown.
  ToolMode(d) = kToolPlace;
  UseFootprint(400, kChannelExternal1);
  Track(d, Pt(2000, 2000));
  EXPECT_EQ(Pane(d, kMainPane), before);
  EraseCursorCrossHair(d);
  // Behind another design window nothing is drawn.
  UseFootprint(400);
  DesignRecord* other = NewDesignWindow(10);
  ASSERT_NE(other, d);
  Track(d, Pt(2200, 2200));
  EXPECT_EQ(gCrossHairShown, 0);
  EXPECT_EQ(Pane(d, kMainPane), before);
}

TEST_F(PlacementShadow, RulerMarksFollowTheMouseAndLeaveWithIt) {
  DesignRecord* d = NewDesignWindow(10);
  RedrawAll(d);
  const QImage top = Pane(d, kHorizontalBarPane), left = Pane(d, kVerticalBarPane);
  MoveRulerMarks(WindowOf(d), Pt(1500, 2500));
  FlushWindowDrawing();
  EXPECT_EQ(gRulerMarksShown, 1);
  const QImage topMarked = Pane(d, kHorizontalBarPane);
  EXPECT_NE(topMarked, top);
  EXPECT_NE(Pane(d, kVerticalBarPane), left);
  // The horizontal mark stands at the point's column (250 pixels at scale 10).
  Rect visible;
  GetWindowVisibleRect(WindowOf(d), &visible);
  const int x = (2500 - visible.left) / 10;
  EXPECT_NE(topMarked.pixel(x, 5), top.pixel(x, 5));
  EXPECT_EQ(topMarked.pixel(x + 20, 5), top.pixel(x + 20, 5));
  // A ruler redrawn while the marks show gets its mark again.
  InvalWindowPane(WindowOf(d), kHorizontalBarPane);
  Redraw();
  EXPECT_EQ(Pane(d, kHorizontalBarPane), topMarked);
  // Moving the mouse out of the design area takes both marks away.
  MoveRulerMarks(WindowOf(d), Pt(-500, -500));
  FlushWindowDrawing();
  EXPECT_EQ(gRulerMarksShown, 0);
  EXPECT_EQ(Pane(d, kHorizontalBarPane), top);
  EXPECT_EQ(Pane(d, kVerticalBarPane), left);
  // A ruler redrawn while they are hidden shows no mark.
  InvalWindowPane(WindowOf(d), kAllPanes);
  Redraw();
  EXPECT_EQ(Pane(d, kHorizontalBarPane), top);
}

TEST_F(PlacementShadow, RulerMarksSnapToThePlaceGrid) {
  DesignRecord* d = NewDesignWindow(10);
  d->snapToGridFlag = 1;
  d->placeGridStep = 100;
  RedrawAll(d);
  MoveRulerMarks(WindowOf(d), Pt(1530, 2470));
  EXPECT_EQ(gRulerMarkPoint.h, 2500);
  EXPECT_EQ(gRulerMarkPoint.v, 1500);
  MoveRulerMarks(WindowOf(d), Pt(-500, -500));
}

}  // namespace
