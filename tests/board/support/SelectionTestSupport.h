// Design windows with the selection fixture board, and clicks and drags in
// them at board points, for the tests of the selection tool, the moves, the
// rotations and their undo.
//
//   SelectionWindowTest: SetUp makes a design window at scale 10 holding the
//   selection fixture (tests/board/support/SelectionFixture.h) and gives the
//   design window's clicks to the selection tool alone (SelectionToolOnly).
//   DesignClickWindowTest: the same with the design window's own clicks.
//   Click(Pt(1000, 1000));                  // on U1's first pad
//   Drag(Pt(900, 900), Pt(1100, 2200));      // a rubber band
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "board/editing/commands/SelectionCommands.h"
#include "board/editing/devices/PickUp.h"
#include "board/editing/drawing/PlacementShadow.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/scrap/Scrap.h"
#include "board/editing/selection/SelectionTool.h"
#include "board/editing/traces/TraceDragging.h"
#include "board/editing/window/DesignWindow.h"
#include "tests/board/support/ConnectivityCheck.h"
#include "tests/board/support/EditingTestSupport.h"
#include "tests/board/support/SelectionFixture.h"

namespace selection_test {

using editing_test::Pt;

// Every click of the design area to the selection tool alone, as its tests
// see it: no double-click editor and no trace click before the selection;
// a device in the hand (tool mode 9) is put down, clicks of other tools do
// nothing.
inline bool SelectionToolOnly(DesignRecord* design, const WindowMessage* message) {
  if (design && ToolMode(design) == kToolPlaceDevice) return false;
  if (!design || !message || message->pane != kMainPane || ToolMode(design) != kToolSelect) return true;
  gCurrentDesign = design;
  const auto nothing = [](DesignRecord*, Point) { return false; };
  SelectionToolClick(design, message, {nothing, nothing});
  return true;
}

class SelectionWindowTest : public editing_test::EditingTest {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    design_ = NewDesignWindow(10);
    board_ = selection_fixture::Build(design_);
    gCurrentDesign = design_;
    InstallSelectionCommands();
    gDesignContentClicks.PutInFront("selection tool only", SelectionToolOnly);
    RedrawAll(design_);
  }
  void TearDown() override {
    gDesignContentClicks.Remove("selection tool only");
    editing_test::EditingTest::TearDown();
  }

  // The content pixel of the design window at a board point.
  Point Content(Point board) { return BoardToContent(design_, board); }
  Point Global(Point board) { return BoardToGlobal(design_, board); }
  // A click at the board point (the button goes up at once).
  void Click(Point board, uint8_t modifiers = 0) {
    presenter_.QueueMousePath({Global(board)});
    UserMouseDown(WindowOf(design_), Content(board), kPrimaryButton, modifiers, 1);
    Redraw();
  }
  // A press at from, moves through the points to to, the release there.
  void Drag(Point from, Point to, uint8_t modifiers = 0) {
    const Point middle{int16_t((from.v + to.v) / 2), int16_t((from.h + to.h) / 2)};
    presenter_.QueueMousePath({Global(from), Global(middle), Global(to), Global(to)});
    UserMouseDown(WindowOf(design_), Content(from), kPrimaryButton, modifiers, 1);
    Redraw();
  }

  bool Selected(Handle object) { return BitTst(HandleAs<DesignObject>(object)->flags, 0); }
  Point Datum(Handle object) { return HandleAs<DesignObject>(object)->datum; }
  const DesignElement& Pad(Handle object, int32_t n) {
    return HandleAs<DesignElement>(HandleAs<DesignObject>(object)->elements)[n - 1];
  }
  DesignEditState* Edit() { return EditState(design_); }
  std::string Problems(connectivity_check::PinRule pins = connectivity_check::kPinsChecked) {
    gCurrentDesign = design_;
    return connectivity_check::ConnectivityProblems(design_, pins);
  }

  DesignRecord* design_ = nullptr;
  selection_fixture::Board board_;
};

// The same window with the placement shadow and the device pick-up in place,
// the internal channel current and its rotation 1.
class PickUpWindowTest : public SelectionWindowTest {
 protected:
  void SetUp() override {
    SelectionWindowTest::SetUp();
    InstallPlacementShadow();
    gLibraryChannelIndex = kChannelInternal;
    WorkingLibraryChannel()->placementRotation = 1;
  }
  void TearDown() override {
    ReleasePickedDevice(design_);
    DisposePlacementShadow();
    SelectionWindowTest::TearDown();
  }
};

// The same window with the design window's own clicks (the double-click
// editors and the trace click before the selection, as a person meets
// them), the scrap document made and no jog pending.
class DesignClickWindowTest : public SelectionWindowTest {
 protected:
  void SetUp() override {
    SelectionWindowTest::SetUp();
    InstallEditingProcs();
    gDesignContentClicks.Remove("selection tool only");
    ASSERT_TRUE(NewScrapDocument());
    gPendingJogLink = gPendingJogNet = 0;
    gJogPending = 0;
  }
};

using connectivity_check::P;

}  // namespace selection_test
