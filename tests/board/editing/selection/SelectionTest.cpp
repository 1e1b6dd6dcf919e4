// The selection tool in a design window: clicks, Shift and Ctrl, the rubber
// band, Select All, the drags, and the element hit test.
#include <gtest/gtest.h>

#include "board/editing/selection/Dragging.h"
#include "board/editing/selection/ElementHitTest.h"
#include "board/editing/selection/MoveSelection.h"
#include "board/editing/selection/Selection.h"
#include "board/editing/state/Undo.h"
#include "board/editing/transform/UndoReplay.h"
#include "board/shell/designs/DesignCreation.h"
#include "suite/dialogs/CommonDialogs.h"
#include "tests/board/support/SelectionTestSupport.h"

namespace {

using editing_test::Box;
using selection_test::P;
using selection_test::Pt;

class SelectionTest : public selection_test::SelectionWindowTest {};

TEST_F(SelectionTest, AClickOnAPadSelectsItsDeviceAndFramesIt) {
  Click(Pt(1000, 1000));
  EXPECT_TRUE(Selected(board_.u1));
  EXPECT_FALSE(Selected(board_.u2));
  EXPECT_EQ(Edit()->currentObject, board_.u1);
  EXPECT_EQ(Edit()->currentElement, 1);
  EXPECT_EQ(Edit()->selectedCount, 1);
  const Rect expected = OutsetRect(HandleAs<DesignObject>(board_.u1)->bounds, 11);
  EXPECT_TRUE(EqualRect(&EditFields(design_)->selectionBounds, &expected));
  // A click on nothing clears the selection.
  Click(Pt(2500, 2500));
  EXPECT_FALSE(Selected(board_.u1));
  EXPECT_EQ(Edit()->selectedCount, 0);
  EXPECT_EQ(Edit()->currentObject, 0u);
}

TEST_F(SelectionTest, OnlyTheCurrentLayerIsPickedUnlessTheClickAsksForAllLayers) {
  // The silk line of U1 lies on layer 1; the current layer is the pad layer.
  Click(Pt(950, 1060));
  EXPECT_FALSE(Selected(board_.u1));
  Click(Pt(950, 1060), kEventAlt);
  EXPECT_TRUE(Selected(board_.u1));
  EXPECT_EQ(Edit()->currentElement, 3);
}

TEST_F(SelectionTest, OfTwoOverlappingDevicesAClickTakesTheFirstAndADoubleClickFindsTheLast) {
  Handle over =
      AddObject(design_, {editing_test::Element(1, Pt(1000, 1000), 60, 35, 0, 0, 1, selection_fixture::kPadLayer)}, 9);
  Click(Pt(1000, 1000));
  EXPECT_TRUE(Selected(board_.u1));
  EXPECT_FALSE(Selected(over));
  gAllLayersClick = 0;
  EXPECT_EQ(FindObjectAtPoint(Pt(1000, 1000)), 1);
  EXPECT_EQ(Edit()->currentObject, over);
}

TEST_F(SelectionTest, ShiftClicksAddAndRemoveDevices) {
  Click(Pt(1000, 1000));
  Click(Pt(1000, 2000), kEventShift);
  EXPECT_TRUE(Selected(board_.u1));
  EXPECT_TRUE(Selected(board_.u2));
  Click(Pt(1000, 1000), kEventShift);
  EXPECT_FALSE(Selected(board_.u1));
  EXPECT_TRUE(Selected(board_.u2));
}

TEST_F(SelectionTest, ABandSelectsTheDevicesItTouchesAndMarksTheTiesInsideIt) {
  Drag(Pt(900, 900), Pt(1100, 2200));
  EXPECT_TRUE(Selected(board_.u1));
  EXPECT_TRUE(Selected(board_.u2));
  EXPECT_FALSE(Selected(board_.u3));
  EXPECT_EQ(Edit()->selectedCount, 2);
  EXPECT_EQ(Edit()->selectionFrameShown, 1);
  // The pin ties inside the band on the current layer move with the selection.
  NetRecord* n1 = GetNet(design_->netStore, board_.n1);
  EXPECT_TRUE(BitTst(GetNetTie(1, n1)->viaFlags, kTieMovingBit));
  NetRecord* n2 = GetNet(design_->netStore, board_.n2);
  EXPECT_FALSE(BitTst(GetNetTie(2, n2)->viaFlags, kTieMovingBit)) << "U3's pin is outside";
  // A band over one device keeps bounds of its own for the commands.
  Click(Pt(2500, 2500));
  Drag(Pt(2900, 900), Pt(3100, 1200));
  EXPECT_TRUE(Selected(board_.u3));
  EXPECT_EQ(Edit()->selectedCount, 1);
  EXPECT_FALSE(EmptyRect(&EditFields(design_)->selectionBounds));
}

TEST_F(SelectionTest, FramesAndOvalsOnlyCountWhenTheWholeObjectIsInTheBand) {
  DesignElement frame = editing_test::Element(8, Pt(2500, 2500), 5, 200, 100, 0, 0, selection_fixture::kPadLayer);
  frame.bounds = Box(2500, 2500, 2700, 2600);
  Handle area = AddObject(design_, {frame}, 20);
  Drag(Pt(2450, 2450), Pt(2550, 2650));  // meets the frame, not the whole object
  EXPECT_FALSE(Selected(area));
  Drag(Pt(2450, 2450), Pt(2650, 2750));
  EXPECT_TRUE(Selected(area));
}

TEST_F(SelectionTest, WithCtrlNoObjectIsPickedButTextsAre) {
  Drag(Pt(400, 400), Pt(1100, 2200), kEventControl);
  EXPECT_FALSE(Selected(board_.u1));
  EXPECT_TRUE(TextFlag(board_.note, kTextSelected2));
  EXPECT_TRUE(TextFlag(board_.note, kTextSelected));
}

TEST_F(SelectionTest, AClickInsideAMultipleSelectionDragsAllOfItAndOutsideClearsIt) {
  Drag(Pt(900, 900), Pt(1100, 2200));
  ASSERT_EQ(Edit()->selectedCount, 2);
  const Point u1 = Datum(board_.u1), u2 = Datum(board_.u2);
  Drag(Pt(1000, 1000), Pt(1200, 1100));
  EXPECT_TRUE(Selected(board_.u1));
  EXPECT_TRUE(Selected(board_.u2));
  EXPECT_EQ(P(Datum(board_.u1)), P(Pt(u1.v + 200, u1.h + 100)));
  EXPECT_EQ(P(Datum(board_.u2)), P(Pt(u2.v + 200, u2.h + 100)));
  EXPECT_EQ(PendingUndoKind(design_), kUndoMove);
  EXPECT_EQ(Problems(), "");
  Click(Pt(3000, 3000));
  EXPECT_FALSE(Selected(board_.u1));
  EXPECT_FALSE(Selected(board_.u2));
}

TEST_F(SelectionTest, DraggingOneDeviceMovesItWithItsPinsAndRecordsTheMove) {
  const Point before = Datum(board_.u3);
  Drag(Pt(3000, 1000), Pt(3300, 1250));
  EXPECT_TRUE(Selected(board_.u3));
  EXPECT_EQ(P(Datum(board_.u3)), P(Pt(before.v + 300, before.h + 250)));
  EXPECT_EQ(P(Pad(board_.u3, 1).point), "3300,1250");
  EXPECT_EQ(PendingUndoKind(design_), kUndoMove);
  EXPECT_EQ(Problems(), "");
  // A drag that ends where it started changes nothing and records nothing.
  ClearUndoRecord(design_);
  Drag(Pt(3300, 1250), Pt(3300, 1250));
  EXPECT_EQ(P(Datum(board_.u3)), P(Pt(before.v + 300, before.h + 250)));
  EXPECT_EQ(PendingUndoKind(design_), kUndoNone);
}

// What a move leaves on the screen is what drawing the window whole shows:
// nothing of the device's reference text (which lies beyond the device's
// bounds) stays where it was.
TEST_F(SelectionTest, AMovedDeviceLeavesNothingDrawnWhereItWas) {
  // Texts measured as the editor measures them, so that each draws inside
  // its bounds; U3's below the device, clear of its bounds and its traces.
  for (TextRecord* t = design_->textListHead; t; t = t->next) {
    const bool u3 = t->stored.objectIndex == HandleAs<DesignObject>(board_.u3)->number;
    UpdateTextRecord(t, design_->labelPool, u3 ? Pt(3100, 1000) : kKeepTextPoint, nullptr);
  }
  RedrawAll(design_);
  const QImage start = MainImage(design_).copy();
  Drag(Pt(3000, 1000), Pt(3300, 1250));
  ASSERT_EQ(P(Pad(board_.u3, 1).point), "3300,1250");
  const QImage moved = MainImage(design_).copy();
  ASSERT_FALSE(moved == start);
  RedrawAll(design_);
  EXPECT_TRUE(moved == MainImage(design_)) << "the move left something a redraw does not show";
}

// Align Area to PNT takes the marching frame along with the selection:
// none of it stays where it was.
TEST_F(SelectionTest, AlignAreaToAPointLeavesNoFrameBehind) {
  Drag(Pt(900, 900), Pt(1100, 2200));
  ASSERT_EQ(Edit()->selectionFrameShown, 1);
  RedrawAll(design_);
  const QImage start = MainImage(design_).copy();
  const Rect before = EditFields(design_)->selectionBounds;
  const Point shown = ReadoutFromBoard(Point{before.top, before.left}, ViewState(design_)->rulerOrigin);
  presenter_.ExpectDialog(kHorzVertDialogId).Type(4, std::to_string(shown.h + 600)).Hit(1);
  AlignAreaToPoint();
  Redraw();
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  ASSERT_EQ(EditFields(design_)->selectionBounds.left, before.left + 600);
  const QImage moved = MainImage(design_).copy();
  ASSERT_FALSE(moved == start);
  RedrawAll(design_);
  EXPECT_TRUE(moved == MainImage(design_)) << "the old frame is still drawn";
  EXPECT_EQ(Problems(), "");
}

TEST_F(SelectionTest, SelectAllTakesEveryVisibleDeviceAndFreeText) {
  SelectAllVisible(kDesignWindowKind, 1);
  EXPECT_TRUE(Selected(board_.u1));
  EXPECT_TRUE(Selected(board_.u2));
  EXPECT_TRUE(Selected(board_.u3));
  EXPECT_TRUE(TextFlag(board_.note, kTextSelected2));
  EXPECT_EQ(Edit()->selectedCount, 4);
  EXPECT_EQ(Edit()->selectedTextCount, 1);
  EXPECT_EQ(Edit()->selectionFrameShown, 1);
  // With Shift every visible text is taken for moving, counting only free texts.
  Click(Pt(2500, 2500));
  SelectAllVisible(kDesignWindowKind, 2);
  EXPECT_FALSE(Selected(board_.u1));
  int moving = 0;
  for (TextRecord* t = design_->textListHead; t; t = t->next) moving += TextFlag(t, kTextSelected2);
  EXPECT_EQ(moving, 4);
  EXPECT_EQ(Edit()->selectedCount, 1);
  // A hidden text is never taken.
  Click(Pt(2500, 2500));
  SetTextFlag(board_.note, kTextNotVisible, true);
  SelectAllVisible(kDesignWindowKind, 1);
  EXPECT_FALSE(TextFlag(board_.note, kTextSelected2));
}

TEST_F(SelectionTest, ATextIsPickedAndDraggedOnItsOwn) {
  // The text lies on the silk layer: the click asks for all layers (Alt).
  Drag(Pt(505, 520), Pt(705, 620), kEventAlt);
  EXPECT_TRUE(TextFlag(board_.note, kTextSelected2));
  EXPECT_EQ(P(Point{board_.note->stored.bounds.top, board_.note->stored.bounds.left}), "700,600");
  EXPECT_EQ(PendingUndoKind(design_), kUndoMove);
  UndoLastOperation(kDesignWindowKind);
  EXPECT_EQ(P(Point{board_.note->stored.bounds.top, board_.note->stored.bounds.left}), "500,500");
}

TEST_F(SelectionTest, TheElementHitTestFollowsTheDrawnShape) {
  DesignElement pad = editing_test::Element(1, Pt(100, 100), 60, 35);
  EXPECT_TRUE(ElementHitTest(&pad, Pt(100, 100), false, 0));
  EXPECT_TRUE(ElementHitTest(&pad, Pt(100, 128), false, 0));
  EXPECT_FALSE(ElementHitTest(&pad, Pt(100, 140), false, 0)) << "outside the bounds";
  EXPECT_FALSE(ElementHitTest(&pad, Pt(127, 127), false, 0)) << "in the bounds, off the circle";
  // A framed rectangle is hit on its frame, not inside it.
  DesignElement frame = editing_test::Element(8, Pt(0, 0), 4, 200, 100);
  frame.bounds = Box(0, 0, 200, 100);
  EXPECT_TRUE(ElementHitTest(&frame, Pt(1, 100), false, 0));
  EXPECT_FALSE(ElementHitTest(&frame, Pt(50, 100), false, 0));
}

}  // namespace
