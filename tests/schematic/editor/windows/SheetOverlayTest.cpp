// What a sheet window draws over its sheet: the selection hilite with the
// selection tool only, the blinking current wire, and the ruler marks that
// follow the mouse and leave the rulers as they were when they go.
#include <gtest/gtest.h>

#include <QImage>

#include "platform/core/Ticks.h"
#include "platform/testing/Testing.h"
#include "schematic/editor/drawing/ElementDrawing.h"
#include "schematic/editor/windows/SelectionHilite.h"
#include "schematic/editor/windows/SheetOverlay.h"
#include "tests/schematic/editor/EditorTestSupport.h"

namespace {

class SheetOverlayTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    small_ = sheet_fixture::BuildSmallSheet();
    sheet_ = small_.sheet;
    sheet_->stored.showGrid = 0;
    ASSERT_TRUE(NewSheetWindow("Small", &panes_));
    BindSheetToWindow(sheet_, panes_, false);
    ShowSheetDocument(sheet_);
    ShowWindow(panes_.window);
    SelectWindow(panes_.window);
    SetWindowScale(panes_.window, 100, 100);
    ScrollWindowTo(panes_.window, 0, 0);
    Redraw();
  }
  void Redraw() {
    InvalWindowPane(panes_.window, kAllPanes);
    UpdateWindows();
    FlushWindowDrawing();
  }
  QImage Pane(int16_t pane) {
    FlushWindowDrawing();
    const QImage* image = GetWindowPaneImage(panes_.window, pane);
    return image ? *image : QImage();
  }
  static uint32_t Rgb(const QImage& image, int x, int y) { return uint32_t(image.pixel(x, y)) & 0xFFFFFFu; }
  static uint32_t Colour(int16_t index) { return uint32_t(SheetDrawColor(index)) & 0xFFFFFFu; }

  sheet_fixture::SmallSheet small_;
  SheetRecord* sheet_ = nullptr;
  SheetWindowPanes panes_{};
};

TEST_F(SheetOverlayTest, TheSelectionHiliteIsDrawnOverTheSheetWithTheSelectionToolOnly) {
  const uint32_t background = Rgb(Pane(kMainPane), 140, 150);
  AddHiliteRect(SheetHilite(sheet_), Rect{140, 120, 160, 160});
  struct Case {
    int16_t tool;
    bool hilited;
  };
  for (const Case& c : {Case{1, true}, Case{3, false}, Case{1, true}}) {
    SCOPED_TRACE(c.tool);
    sheet_->currentTool = c.tool;
    Redraw();
    const QImage main = Pane(kMainPane);
    EXPECT_EQ(Rgb(main, 140, 150) != background, c.hilited);
    EXPECT_EQ(Rgb(main, 110, 150), background);  // outside the rectangle
  }
}

TEST_F(SheetOverlayTest, TheCurrentWireBlinksEveryFewTicksAndStopsHilited) {
  testing_platform::FixedTicks ticks(1000);
  gCurrentSheet = sheet_;
  sheet_->currentWire = small_.pinWire;  // down x = 205 from y = 60 to 90
  EXPECT_FALSE(WireBlinkDue(sheet_, 2000));
  EnableWireBlink(sheet_, true);
  EXPECT_FALSE(WireBlinkDue(sheet_, 1000 + kWireBlinkTicks));
  EXPECT_TRUE(WireBlinkDue(sheet_, 1000 + kWireBlinkTicks + 1));
  // Phase by phase: the hilite colour, then the background's.
  for (bool on : {true, false, true}) {
    BlinkCurrentWire(sheet_);
    EXPECT_EQ(WireBlinkPhase(sheet_), on);
    EXPECT_EQ(Rgb(Pane(kMainPane), 205, 70), Colour(on ? kSheetColorHilite : kSheetColorBackground));
  }
  BlinkCurrentWire(sheet_);  // off
  StopWireBlink(sheet_);
  EXPECT_FALSE(IsWireBlinking(sheet_));
  EXPECT_EQ(Rgb(Pane(kMainPane), 205, 70), Colour(kSheetColorHilite));
  // A click anywhere ends the blinking the same way.
  EnableWireBlink(sheet_, true);
  BlinkCurrentWire(sheet_);
  BlinkCurrentWire(sheet_);
  EventRecord click{kMouseDownEvent, kPrimaryButton, nullptr, Point{5, 5}, 0, 0, 1, 0};
  EXPECT_TRUE(SchematicEventFilter(&click));
  EXPECT_FALSE(IsWireBlinking(sheet_));
  EXPECT_EQ(Rgb(Pane(kMainPane), 205, 70), Colour(kSheetColorHilite));
}

TEST_F(SheetOverlayTest, RulerMarksFollowTheMouseAndLeaveTheRulersAsTheyWere) {
  SetWindowRulers(panes_.window, true);
  Redraw();
  const QImage across = Pane(kHorizontalBarPane), down = Pane(kVerticalBarPane);
  ASSERT_FALSE(across.isNull());
  ASSERT_FALSE(down.isNull());
  // Points on the grid, so snapping keeps them.
  const Point first{45, 90}, second{45, 99};
  UpdateRulerMarks(panes_.window, &first);
  Point shown{};
  ASSERT_TRUE(RulerMarksShown(&shown));
  EXPECT_EQ(shown.h, 90);
  EXPECT_EQ(shown.v, 45);
  QImage markedAcross = Pane(kHorizontalBarPane), markedDown = Pane(kVerticalBarPane);
  EXPECT_NE(Rgb(markedAcross, 90, 5), Rgb(across, 90, 5));
  EXPECT_NE(Rgb(markedDown, 5, 45), Rgb(down, 5, 45));
  EXPECT_EQ(Rgb(markedAcross, 99, 5), Rgb(across, 99, 5));

  // Only the horizontal mark moves; an update of the rulers keeps it.
  UpdateRulerMarks(panes_.window, &second);
  Redraw();
  EXPECT_EQ(Rgb(Pane(kHorizontalBarPane), 90, 5), Rgb(across, 90, 5));
  EXPECT_NE(Rgb(Pane(kHorizontalBarPane), 99, 5), Rgb(across, 99, 5));
  EXPECT_EQ(Pane(kVerticalBarPane), markedDown);

  // The mouse leaves the drawing: both go, the rulers as before.
  UpdateRulerMarks(panes_.window, nullptr);
  EXPECT_FALSE(RulerMarksShown(nullptr));
  EXPECT_EQ(Pane(kHorizontalBarPane), across);
  EXPECT_EQ(Pane(kVerticalBarPane), down);
}

}  // namespace
