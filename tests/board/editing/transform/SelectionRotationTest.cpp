// Rotating, mirroring and exchanging the sides of the selection in a design
// window, with the traces that follow and the undo of each.
#include <gtest/gtest.h>

#include "board/editing/state/Undo.h"
#include "board/editing/transform/Rotation.h"
#include "board/editing/transform/SideExchange.h"
#include "board/editing/transform/UndoReplay.h"
#include "board/shell/designs/LibraryChannels.h"
#include "board/shell/dialogs/RotationDialog.h"
#include "tests/board/support/SelectionTestSupport.h"

namespace {

using selection_test::P;
using selection_test::Pt;

class SelectionRotationTest : public selection_test::SelectionWindowTest {
 protected:
  void SetUp() override {
    SelectionWindowTest::SetUp();
    SetChannelRotationStep(kRotateFree);
  }
  // Selects U1 alone by a click on its first pad.
  void SelectU1() { Click(Pt(1000, 1000)); }
  std::string Pads(Handle object) { return P(Pad(object, 1).point) + " " + P(Pad(object, 2).point); }
  std::string Path(int32_t net) { return connectivity_check::LinkPath(GetNetLink(1, GetNet(design_->netStore, net))); }
  std::string Everything() { return connectivity_check::NetSnapshot(design_) + Pads(board_.u1); }
  void Rotate(int16_t step, int16_t angle, Point centre) {
    Rect bounds = EditFields(design_)->selectionBounds;
    ScopedChannelRotation channel(step);
    RotateSelection(kDesignWindowKind, &bounds, step, angle, centre);
  }
};

TEST_F(SelectionRotationTest, AQuarterTurnTurnsTheDeviceAboutTheCentreAndItsTraceEndsFollow) {
  SelectU1();
  const std::string before = Everything();
  Rotate(kRotateQuarter, 0, Pt(1000, 1050));
  // (h, v) -> (v, -h) about the centre: the pads stand one above the other.
  EXPECT_EQ(Pads(board_.u1), "1050,1050 950,1050");
  // The trace from U1's second pin to U2 keeps its corners; its start moves.
  EXPECT_EQ(Path(board_.n1), "950,1050 1300,1100 1300,2000 1000,2000");
  // The reference text turned with its device (a quarter turn gives 270).
  TextRecord* ref = design_->textListHead;
  ASSERT_EQ(ref->stored.objectIndex, 1);
  EXPECT_EQ(TextRotation(ref), 270);
  EXPECT_EQ(PendingUndoKind(design_), kUndoRotation);
  EXPECT_STREQ(UndoCommandTitle(design_), "Undo Rotate");
  UndoParameters undo{};
  ASSERT_TRUE(GetUndoParameters(design_, &undo));
  EXPECT_EQ(undo.step, kRotateQuarterBack);
  EXPECT_EQ(P(undo.point), "1000,1050");
  const std::string turned = Everything();
  // Undo turns back the other way, exactly; a second Undo turns again.
  UndoLastOperation(kDesignWindowKind);
  EXPECT_EQ(Everything(), before);
  EXPECT_EQ(TextRotation(ref), 0);
  UndoLastOperation(kDesignWindowKind);
  EXPECT_EQ(Everything(), turned);
  EXPECT_EQ(Problems(), "");
}

TEST_F(SelectionRotationTest, TheUndoStepsOfEachRotation) {
  struct Case {
    int16_t step;
    int16_t angle;
    int16_t undoStep;
    int16_t undoAngle;
  } cases[] = {{kRotateQuarter, 0, kRotateQuarterBack, 0}, {kRotateHalf, 0, kRotateHalf, 0},
               {kRotateQuarterBack, 0, kRotateQuarter, 0}, {kMirrorLeftRight, 0, kMirrorLeftRight, 0},
               {kMirrorTopBottom, 0, kMirrorTopBottom, 0}, {kRotateFree, 30, kRotateFree, -30}};
  SelectU1();
  for (const Case& c : cases) {
    Rotate(c.step, c.angle, Pt(100, 100));
    UndoParameters undo{};
    ASSERT_TRUE(GetUndoParameters(design_, &undo));
    EXPECT_EQ(undo.step, c.undoStep) << "step " << c.step;
    EXPECT_EQ(undo.angle, c.undoAngle) << "step " << c.step;
    EXPECT_EQ(P(undo.point), "100,100");
  }
}

TEST_F(SelectionRotationTest, AFreeAngleTurnsThePinsAndUndoComesBackWithinRounding) {
  SelectU1();
  Rotate(kRotateFree, 90, Pt(1000, 1000));
  EXPECT_EQ(Pads(board_.u1), "1000,1000 1100,1000");  // (h 1100, v 1000) -> (h 1000, v 1100)
  EXPECT_EQ(Problems(), "");
  UndoLastOperation(kDesignWindowKind);
  EXPECT_EQ(Pads(board_.u1), "1000,1000 1000,1100");
  EXPECT_EQ(Problems(), "");
}

TEST_F(SelectionRotationTest, NoAngleWithTheFreeStepDoesNothingAndRecordsNothing) {
  SelectU1();
  ClearUndoRecord(design_);
  const std::string before = Everything();
  Rect bounds = EditFields(design_)->selectionBounds;
  RotateSelection(kDesignWindowKind, &bounds, kRotateFree, 0, Pt(1000, 1000));
  EXPECT_EQ(Everything(), before);
  EXPECT_EQ(PendingUndoKind(design_), kUndoNone);
}

TEST_F(SelectionRotationTest, TheRotateCommandAsksTheAngleForTheFreeStep) {
  SelectU1();
  // The command shows the method's warning, then the dialog: 90 degrees
  // about a point typed in.
  presenter_.ExpectDialog(kIncrementalRotationDialogId).Paste(3, "1000").Paste(4, "1000").Paste(10, "450").Hit(2);
  DoSelectionCommand(kDesignWindowKind, kRotateSelectedCommand, false);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  ASSERT_FALSE(presenter_.Messages().empty());
  EXPECT_NE(presenter_.Messages()[0].request.text.find("incremental  rotation method"), std::string::npos);
  EXPECT_EQ(Pads(board_.u1), "1000,1000 1100,1000") << "450 is 90 modulo 360";
  EXPECT_EQ(WorkingLibraryChannel()->incrementalAngle, 90);
  // A centre outside the board is refused and the dialog stays.
  presenter_.ExpectDialog(kIncrementalRotationDialogId).Paste(3, "32050").Hit(2).ExpectOpen().Hit(1);
  DoSelectionCommand(kDesignWindowKind, kRotateSelectedCommand, false);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(Pads(board_.u1), "1000,1000 1100,1000");
}

TEST_F(SelectionRotationTest, MovingToTheOtherSideSwapsLayersMirrorsAndUndoesAsOne) {
  SelectU1();
  const std::string before = Everything();
  ASSERT_TRUE(ExchangeSidesOfSelection(kDesignWindowKind));
  EXPECT_EQ(Pad(board_.u1, 1).layer, 9) << "top pads go to bottom pads";
  EXPECT_EQ(Pad(board_.u1, 3).layer, 7) << "top silk goes to bottom silk";
  EXPECT_EQ(design_->textListHead->stored.layer, 7);
  EXPECT_EQ(DrawFields(design_)->currentLayer, 9);
  EXPECT_NE(LoadLayerSet(HandleAs<DesignObject>(board_.u1)->layers) & LayerBit(9), 0u);
  // Mirrored left to right about the centre of the selection.
  EXPECT_EQ(Pads(board_.u1), "1000,1100 1000,1000");
  EXPECT_EQ(PendingUndoKind(design_), kUndoSideExchange);
  EXPECT_STREQ(UndoCommandTitle(design_), "Undo Side Exchange");
  EXPECT_EQ(HandleAs<DesignElement>(HandleAs<DesignObject>(board_.u2)->elements)[0].layer, 8)
      << "unselected devices stay";
  // Undo brings the device back to its side and its place.
  UndoLastOperation(kDesignWindowKind);
  EXPECT_EQ(Pad(board_.u1, 1).layer, 8);
  EXPECT_EQ(Pad(board_.u1, 3).layer, 1);
  EXPECT_EQ(Everything(), before);
  EXPECT_EQ(DrawFields(design_)->currentLayer, 8);
  EXPECT_EQ(PendingUndoKind(design_), kUndoSideExchange);
  UndoLastOperation(kDesignWindowKind);
  EXPECT_EQ(Pad(board_.u1, 1).layer, 9);
  EXPECT_EQ(Problems(), "");
}

TEST_F(SelectionRotationTest, ASideExchangeNeedsAPadLayerCurrent) {
  SelectU1();
  DrawFields(design_)->currentLayer = 2;
  const std::string before = Everything();
  EXPECT_EQ(SideExchange(kDesignWindowKind, 2), 0);
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(presenter_.Messages()[0].request.text,
            "This operation will only execute when footprints are selected from either Top Pads "
            "or Bottom Pads Layers!");
  EXPECT_EQ(Everything(), before);
  EXPECT_EQ(Pad(board_.u1, 1).layer, 8);
}

TEST_F(SelectionRotationTest, AStaleMarkOnAnUnselectedDevicesPinDoesNotTurnIt) {
  // U2's first pin still carries the moving mark of an earlier selection
  // (a Shift-click took U2 out of it since).
  NetRecord* n1 = GetNet(design_->netStore, board_.n1);
  BitSet(GetNetTie(2, n1)->viaFlags, kTieMovingBit);
  SelectU1();
  BitSet(GetNetTie(2, GetNet(design_->netStore, board_.n1))->viaFlags, kTieMovingBit);
  Rotate(kRotateQuarter, 0, Pt(1000, 1050));
  EXPECT_EQ(P(GetNetTie(2, GetNet(design_->netStore, board_.n1))->point), P(Pad(board_.u2, 1).point));
  EXPECT_EQ(P(Pad(board_.u2, 1).point), "1000,2000");
  EXPECT_EQ(Problems(), "");
}

}  // namespace
