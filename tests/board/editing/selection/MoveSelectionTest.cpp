// Moves of the selection with the nets that follow, and their undo.
#include <gtest/gtest.h>

#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/LinkGeometry.h"
#include "board/editing/selection/MoveSelection.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/state/Undo.h"
#include "board/editing/transform/UndoReplay.h"
#include "board/shell/designs/DesignState.h"
#include "kit/BitStrings.h"
#include "platform/draw/Geometry.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "suite/dialogs/CommonDialogs.h"
#include "tests/board/support/ConnectivityCheck.h"
#include "tests/board/support/NetFixtures.h"

namespace {

using connectivity_check::ConnectivityProblems;
using Path = std::vector<std::string>;

void Select(Handle object, bool on) { BitPut(HandleAs<DesignObject>(object)->flags, 0, on); }
Point Datum(Handle object) { return HandleAs<DesignObject>(object)->datum; }
Point PadPoint(Handle object, int32_t element) { return ObjectElement(object, element)->point; }

void Move(Point offset) {
  Rect before = kEmptyBounds, after = kEmptyBounds;
  MoveSelectionByOffset(offset, &before, &after);
}

class MoveSelectionTest : public ::testing::Test {
 protected:
  // Two devices joined by a trace with two corners (net N1); the first
  // device's second pad runs to a free end through a corner (net N2, whose
  // other pin is on a third device).
  MoveSelectionTest() {
    n1_ = board_.AddNet("N1");
    n2_ = board_.AddNet("N2");
    a_ = board_.AddDevice({Pt(0, 0), Pt(0, 100)});
    b_ = board_.AddDevice({Pt(0, 500)});
    c_ = board_.AddDevice({Pt(800, 0)});
    const int32_t a1 = board_.ConnectPin(n1_, a_, 1), b1 = board_.ConnectPin(n1_, b_, 1);
    across_ = board_.AddTrace(n1_, a1, b1, 2, 10, {Pt(200, 0), Pt(200, 500)});
    const int32_t a2 = board_.ConnectPin(n2_, a_, 2), c1 = board_.ConnectPin(n2_, c_, 1);
    toC_ = board_.AddTrace(n2_, a2, c1, 2, 10, {Pt(400, 100), Pt(400, 0)});
    stub_ = board_.AddTrace(n2_, a2, 0, 2, 10, {Pt(0, 300)}, Pt(0, 0), Pt(100, 300));
  }

  // Without a window, nothing else frees the undo record's parameter block.
  ~MoveSelectionTest() override { ClearUndoRecord(board_.Design()); }

  TestBoard board_;
  int32_t n1_, n2_, across_, toC_, stub_;
  Handle a_, b_, c_;
};

TEST_F(MoveSelectionTest, ATraceWithOneMovedEndKeepsItsCornersAndOneMovingWholeMovesWhole) {
  Select(a_, true);
  Move(Pt(30, 20));
  // From the moved pin to a pin that stays: only the start moves.
  EXPECT_EQ(board_.Path(n1_, across_), (Path{"30,20", "200,0", "200,500", "0,500"}));
  EXPECT_EQ(board_.Path(n2_, toC_), (Path{"30,120", "400,100", "400,0", "800,0"}));
  // A free end goes with its moved pin, and the corner with them.
  EXPECT_EQ(board_.Path(n2_, stub_), (Path{"30,120", "30,320", "130,320"}));
  EXPECT_EQ(connectivity_check::P(PadPoint(a_, 1)), "30,20");
  EXPECT_EQ(connectivity_check::P(board_.Tie(n1_, 1)->point), "30,20");
  EXPECT_EQ(connectivity_check::P(PadPoint(b_, 1)), "0,500");
  EXPECT_EQ(ConnectivityProblems(board_.Design()), "");
}

TEST_F(MoveSelectionTest, BothDevicesSelectedMoveTheTraceBetweenThemWhole) {
  Select(a_, true);
  Select(b_, true);
  Move(Pt(-10, 40));
  EXPECT_EQ(board_.Path(n1_, across_), (Path{"-10,40", "190,40", "190,540", "-10,540"}));
  EXPECT_EQ(ConnectivityProblems(board_.Design()), "");
}

TEST_F(MoveSelectionTest, MarkedViasMoveAndOthersStay) {
  const int32_t inside = board_.AddVia(n1_, Pt(600, 600)), outside = board_.AddVia(n1_, Pt(900, 900));
  BitSet(board_.Tie(n1_, inside)->viaFlags, kTieMovingBit);  // as the band marks it
  Select(a_, true);
  Move(Pt(5, 5));
  EXPECT_EQ(connectivity_check::P(board_.Tie(n1_, inside)->point), "605,605");
  EXPECT_EQ(connectivity_check::P(board_.Tie(n1_, outside)->point), "900,900");
}

// The Align dialog shows and takes the point as the status bar reads it:
// from the datum, the vertical axis up; a point beyond the board is held to it.
TEST_F(MoveSelectionTest, AlignToPointTakesThePointAsTheStatusBarReadsIt) {
  struct Case {
    const char* x;
    const char* y;
    const char* pad;  // where the first pad lands, "v,h"
  };
  const Case cases[] = {{"300", "-350", "150,200"}, {"-5000", "-350", "150,0"}};
  for (const Case& c : cases) {
    TestBoard board;
    const int32_t net = board.AddNet("N1");
    Handle device = board.AddDevice({Pt(0, 0)});
    HandleAs<DesignObject>(device)->datum = Pt(0, 0);
    board.ConnectPin(net, device, 1);
    ViewState(board.Design())->rulerOrigin = Pt(-200, -100);
    Select(device, true);
    testing_platform::ScriptedPresenter presenter;
    presenter.ExpectDialog(kHorzVertDialogId)
        .ExpectText(3, "Allowed Min = -32200 ...Max = 32100")
        .ExpectText(4, "100")
        .ExpectText(6, "-200")
        .Type(4, c.x)
        .Type(6, c.y)
        .Hit(1);
    AlignDeviceToPoint(device);
    EXPECT_TRUE(presenter.Clean()) << presenter.Report();
    EXPECT_EQ(connectivity_check::P(PadPoint(device, 1)), c.pad) << c.x << ", " << c.y;
    EXPECT_EQ(connectivity_check::P(board.Tie(net, 1)->point), c.pad) << "its pin tie follows";
    ClearUndoRecord(board.Design());
  }
}

TEST_F(MoveSelectionTest, ADeselectedDeviceLeavesItsPinTiesWhereTheyAre) {
  Select(a_, true);
  Select(b_, true);
  Move(Pt(0, 10));
  Select(b_, false);  // a Shift-click took it out of the selection
  Move(Pt(0, 10));
  EXPECT_EQ(connectivity_check::P(PadPoint(b_, 1)), "0,510");
  EXPECT_EQ(connectivity_check::P(board_.Tie(n1_, 2)->point), "0,510");
  EXPECT_EQ(connectivity_check::P(PadPoint(a_, 1)), "0,20");
  EXPECT_EQ(ConnectivityProblems(board_.Design()), "");
}

TEST_F(MoveSelectionTest, UndoTakesTheMoveBackAndASecondUndoDoesItAgain) {
  Select(a_, true);
  const std::string start = connectivity_check::NetSnapshot(board_.Design());
  Move(Point{-5, 10});
  const std::string moved = connectivity_check::NetSnapshot(board_.Design());
  EXPECT_EQ(PendingUndoKind(board_.Design()), kUndoMove);
  EXPECT_STREQ(UndoCommandTitle(board_.Design()), "Undo Move");
  UndoLastOperation(kDesignWindowKind);
  EXPECT_EQ(connectivity_check::NetSnapshot(board_.Design()), start);
  UndoParameters p{};
  ASSERT_TRUE(GetUndoParameters(board_.Design(), &p));
  EXPECT_EQ(connectivity_check::P(p.point), "-5,10") << "the record now holds the redo";
  UndoLastOperation(kDesignWindowKind);
  EXPECT_EQ(connectivity_check::NetSnapshot(board_.Design()), moved);
  EXPECT_EQ(connectivity_check::P(Datum(a_)), "-5,10");
  EXPECT_EQ(ConnectivityProblems(board_.Design()), "");
  ClearUndoRecord(board_.Design());
  EXPECT_EQ(PendingUndoKind(board_.Design()), kUndoNone);
  EXPECT_STREQ(UndoCommandTitle(board_.Design()), "Undo");
  UndoLastOperation(kDesignWindowKind);  // nothing recorded: nothing happens
  EXPECT_EQ(connectivity_check::NetSnapshot(board_.Design()), moved);
}

TEST_F(MoveSelectionTest, WithoutMemoryForTheRecordAMoveRecordsNothing) {
  Select(a_, true);
  ClearUndoRecord(board_.Design());
  {
    testing_platform::FailingAllocation failing(0, true);
    Move(Pt(1, 1));
  }
  EXPECT_EQ(PendingUndoKind(board_.Design()), kUndoNone);
  EXPECT_EQ(connectivity_check::P(Datum(a_)), "1,1") << "the move itself is done";
}

TEST(GridRemainder, KeepsTheSignOfTheCoordinate) {
  EXPECT_EQ(GridRemainder(123, 50), 23);
  EXPECT_EQ(GridRemainder(-77, 50), -27);  // aligns towards zero: offset +27
  EXPECT_EQ(GridRemainder(100, 50), 0);
  EXPECT_EQ(GridRemainder(17, 0), 0) << "a step of 0 counts as 1";
}

}  // namespace
