// Picking up a device and putting it down (tool mode 9), GET by reference
// designator, the Dynamic Place commands, and the shadow with its rat lines
// while the device is carried: on the selection fixture board, in a design
// window, with the clicks going through the design window as a person's do.
#include "board/database/connectivity/NetStore.h"
#include "board/editing/devices/DeviceReferences.h"
#include "board/editing/devices/PickUp.h"
#include "board/editing/drawing/PlacementShadow.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "tests/board/support/SelectionTestSupport.h"

namespace {

using editing_test::Pt;
using selection_test::P;

class PickUp : public selection_test::PickUpWindowTest {
 protected:
  void SetUp() override {
    PickUpWindowTest::SetUp();
    gRatsNestLayer = 20;
  }

  // Links of the net: "v,h v,h ... layer L rat|trace" each, in slot order.
  std::string Links(int32_t netIndex) {
    NetRecord* net = GetDesignNet(netIndex);
    if (!net) return "no net";
    std::string out;
    int32_t l = 0;
    void* p = nullptr;
    while (net->links && NextUsedElement(net->links, &l, &p)) {
      auto* link = static_cast<LinkRecord*>(p);
      std::string path = connectivity_check::LinkPath(link);
      out += (out.empty() ? "" : "; ") + path + " L" + std::to_string(link->start.layer) +
             (LinkWorkMarked(link) ? " rat" : " trace");
    }
    return out;
  }
  Rect TextBounds(int16_t object) {
    for (TextRecord* t = design_->textListHead; t; t = t->next)
      if (t->stored.objectIndex == object) return t->stored.bounds;
    return Rect{};
  }
  void SetReference(Handle object, const char* reference) {
    Str255 name;
    CToPStr(reference, name);
    InternNameEntry(name, &HandleAs<DesignObject>(object)->refDes, design_->labelPool);
  }
  void Hover(Point board) {
    SetWindowPane(WindowOf(design_), kMainPane);
    SetPortWindowPort(WindowOf(design_));
    TrackToolCursor(design_, board, false);
    FlushWindowDrawing();
  }
};

TEST_F(PickUp, PuttingADeviceDownElsewhereMovesItAndTurnsItsTracesIntoRatLines) {
  const Rect text = TextBounds(1);
  DuplicateDevice(board_.u1);
  ASSERT_EQ(ToolMode(design_), kToolPlaceDevice);
  Click(Pt(2500, 4000));
  EXPECT_EQ(ToolMode(design_), kToolSelect);
  EXPECT_EQ(P(Datum(board_.u1)), "2500,4000");
  EXPECT_EQ(P(Pad(board_.u1, 1).point), "2500,4000");
  EXPECT_EQ(P(Pad(board_.u1, 2).point), "2500,4100");
  // Its reference text went with it.
  EXPECT_EQ(TextBounds(1).top, text.top + 1500);
  EXPECT_EQ(TextBounds(1).left, text.left + 3000);
  // The traces that ended on its pins are gone; each net shows its open
  // connection as a rat line on the layer of the trace it replaces.
  EXPECT_EQ(Links(board_.n1), "2500,4100 1000,2000 L8 rat");  // to U2.1
  EXPECT_EQ(Links(board_.n2), "2500,4000 3000,1000 L8 rat");  // to U3.1
  // The net between the two other devices keeps its trace.
  EXPECT_EQ(Links(board_.n3), "1000,2100 2000,2100 2000,1100 3000,1100 L8 trace");
  EXPECT_TRUE(BitTst(design_->designFlags, kDesignChangedBit));
  EXPECT_EQ(PickState(design_)->pickedObject, 0u);
  EXPECT_EQ(Problems(), "");
}

TEST_F(PickUp, PuttingADeviceDownWhereItWasPickedUpChangesNothing) {
  gCurrentDesign = design_;
  const std::string before = connectivity_check::NetSnapshot(design_);
  DuplicateDevice(board_.u1);
  Click(Pt(1000, 1000));
  EXPECT_EQ(P(Datum(board_.u1)), "1000,1000");
  EXPECT_EQ(connectivity_check::NetSnapshot(design_), before);
  EXPECT_EQ(ToolMode(design_), kToolSelect);
}

TEST_F(PickUp, APinWhoseNetHasNoLinksGetsItsRatLineOnTheRatsNestLayer) {
  // A net of two pins that nothing connects yet (no trace, no rat line).
  Handle u4 = selection_fixture::AddDevice(design_, 4, "U4", Pt(2500, 3000));
  NetRecord* net = NewNet(design_->netStore);
  const int32_t index = int32_t(net->ownIndex);
  StringToPStr("N4", net->name);
  selection_fixture::ConnectPin(GetDesignNet(index), index, u4, 1);
  Handle u5 = selection_fixture::AddDevice(design_, 5, "U5", Pt(3000, 3000));
  selection_fixture::ConnectPin(GetDesignNet(index), index, u5, 1);
  ComputeNetBoundsOf(GetDesignNet(index));
  DuplicateDevice(u4);
  Click(Pt(2500, 4000));
  EXPECT_EQ(Links(index), "2500,4000 3000,3000 L20 rat");
  EXPECT_EQ(Problems(), "");
}

TEST_F(PickUp, TheChannelRotationTurnsTheDeviceWhenItIsPutDown) {
  WorkingLibraryChannel()->placementRotation = 2;  // a quarter turn: (h, v) becomes (v, -h)
  DuplicateDevice(board_.u1);
  // The shadow is turned already; the device itself is not.
  Handle shadow = PickState(design_)->pickShadow;
  ASSERT_NE(shadow, 0u);
  EXPECT_EQ(P(HandleAs<DesignElement>(HandleAs<DesignObject>(shadow)->elements)[1].point), "-100,0");
  EXPECT_EQ(P(Pad(board_.u1, 2).point), "1000,1100");
  Click(Pt(2500, 4000));
  EXPECT_EQ(P(Pad(board_.u1, 1).point), "2500,4000");
  EXPECT_EQ(P(Pad(board_.u1, 2).point), "2400,4000");
  EXPECT_EQ(Links(board_.n1), "2400,4000 1000,2000 L8 rat");
  EXPECT_EQ(Problems(), "");
}

TEST_F(PickUp, TurningADeviceWhereItStandsKeepsItsPinTiesOnItsPads) {
  WorkingLibraryChannel()->placementRotation = 3;  // a half turn about the datum
  DuplicateDevice(board_.u1);
  Click(Pt(1000, 1000));
  EXPECT_EQ(P(Pad(board_.u1, 1).point), "1000,1000");
  EXPECT_EQ(P(Pad(board_.u1, 2).point), "1000,900");
  EXPECT_EQ(Links(board_.n1), "1000,900 1000,2000 L8 rat");
  EXPECT_EQ(Problems(), "");
}

TEST_F(PickUp, AClickOutsideTheDesignAreaKeepsTheDeviceInTheHand) {
  DuplicateDevice(board_.u1);
  gCurrentDesign = design_;
  PlacePickedDevice(design_, Pt(-5000, -5000));
  EXPECT_EQ(ToolMode(design_), kToolPlaceDevice);
  EXPECT_EQ(P(Datum(board_.u1)), "1000,1000");
}

TEST_F(PickUp, RotatingDuringAPickUpCyclesTheRotationAndTakesTheDeviceUpAgain) {
  gCurrentDesign = design_;
  DuplicateDevice(board_.u1);
  for (int16_t expected : {2, 3, 4, 5, 6, 1}) {
    DoSelectionCommand(kDesignWindowKind, kRotateSelectedCommand, false);
    EXPECT_EQ(WorkingLibraryChannel()->placementRotation, expected);
    EXPECT_EQ(ToolMode(design_), kToolPlaceDevice);
    EXPECT_EQ(PickState(design_)->pickedObject, board_.u1);
  }
  EXPECT_EQ(P(Pad(board_.u1, 2).point), "1000,1100");  // only a put-down turns it
}

TEST_F(PickUp, TheNearestPinOfEachNetFollowsTheShadow) {
  DuplicateDevice(board_.u1);
  Handle record = PickState(design_)->pickConnections;
  ASSERT_NE(record, 0u);
  ASSERT_EQ(HandleAs<DeviceConnections>(record)->pinCount, 2);
  auto entry = [&](int i) { return HandleAs<PinConnection>(HandleAs<DeviceConnections>(record)->entries)[i]; };
  EXPECT_EQ(P(entry(0).nearest), "3000,1000");  // U3.1 by N2
  EXPECT_EQ(P(entry(1).nearest), "1000,2000");  // U2.1 by N1
  EXPECT_EQ(entry(0).linkCount, 1);
  Hover(Pt(2000, 2000));
  EXPECT_EQ(P(entry(0).position), "2000,2000");
  EXPECT_EQ(P(entry(1).position), "2000,2100");
  EXPECT_EQ(P(gPlacementPoint), "2000,2000");
}

TEST_F(PickUp, TheShadowAndItsRatLinesAreDrawnInXorAndErasedWithoutATrace) {
  DuplicateDevice(board_.u1);
  Hover(Pt(5000, 5000));
  RedrawAll(design_);
  const QImage before = MainImage(design_).copy();
  Hover(Pt(2500, 4000));
  EXPECT_NE(MainImage(design_), before);
  // A pad of the shadow.
  EXPECT_NE(BoardPixel(design_, Pt(2500, 4000)), before.pixel(0, 0) & 0xFFFFFF);
  Hover(Pt(3000, 4500));
  Hover(Pt(2500, 4000));
  ErasePickShadow(design_);
  FlushWindowDrawing();
  EXPECT_EQ(MainImage(design_), before);
  EXPECT_EQ(gCrossHairShown, 0);
}

TEST_F(PickUp, ReleasingThePickUpForgetsItAndMovesNothing) {
  DuplicateDevice(board_.u1);
  Hover(Pt(2500, 4000));
  ReleasePickedDevice(design_);
  EXPECT_EQ(ToolMode(design_), kToolSelect);
  EXPECT_EQ(PickState(design_)->pickShadow, 0u);
  EXPECT_EQ(PickState(design_)->pickConnections, 0u);
  EXPECT_EQ(P(Datum(board_.u1)), "1000,1000");
  EXPECT_EQ(Problems(), "");
}

TEST_F(PickUp, NoDeviceOrNoMemoryMeansNoPickUp) {
  ToolMode(design_) = kToolPlace;
  DuplicateDevice(0);
  EXPECT_EQ(ToolMode(design_), kToolSelect);
  ToolMode(design_) = kToolPlace;
  {
    testing_platform::FailingAllocation fail(0);
    DuplicateDevice(board_.u2);
  }
  EXPECT_EQ(ToolMode(design_), kToolSelect);
  EXPECT_EQ(PickState(design_)->pickedObject, 0u);
}

// ---- Finding a device by its reference designator -------------------------------------------

TEST_F(PickUp, AReferenceIsFoundInAnyCaseWithBlanksAroundIt) {
  gCurrentDesign = design_;
  Handle blanks = selection_fixture::AddDevice(design_, 4, " U7", Pt(2500, 3000));
  Handle exact = selection_fixture::AddDevice(design_, 5, "U7", Pt(3000, 3000));
  Handle lower = selection_fixture::AddDevice(design_, 6, "r10", Pt(3500, 3000));
  struct Case {
    const char* what;
    const char* typed;
    Handle expected;
  } cases[] = {
      {"exactly", "U2", board_.u2},
      {"lower case with blanks and a line feed", " u1\n", board_.u1},
      {"lower case with blanks", "  u3 ", board_.u3},
      {"the one stored without blanks wins though it comes later", "U7", exact},
      {"a stored designator in lower case", "R10", lower},
      {"an empty text finds nothing", "   ", 0},
      {"no such device", "U99", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Str255 text;
    CToPStr(c.typed, text);
    EXPECT_EQ(FindDeviceByReference(text), c.expected);
  }
  SetReference(exact, "X1");
  Str255 text;
  CToPStr("u7", text);
  EXPECT_EQ(FindDeviceByReference(text), blanks);  // trimmed, the other one matches too
}

TEST_F(PickUp, GetAsksForTheReferenceAndTakesTheDeviceUp) {
  gCurrentDesign = design_;
  presenter_.ExpectDialog(kFootprintNameDialogId).ExpectText(4, "GET Device").Type(3, " u2 ").Hit(1);
  EXPECT_TRUE(DynamicPlaceCommand(kDesignWindowKind, 3721));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(ToolMode(design_), kToolPlaceDevice);
  EXPECT_EQ(PickState(design_)->pickedObject, board_.u2);
  EXPECT_EQ(EditState(design_)->currentObject, board_.u2);
  EXPECT_EQ(PStrToString(PickState(design_)->lastGetReference), "U2");
  Click(Pt(3000, 4000));
  EXPECT_EQ(P(Datum(board_.u2)), "3000,4000");
  EXPECT_EQ(Problems(), "");
  // The next GET offers the last answer; Cancel changes nothing.
  presenter_.ExpectDialog(kFootprintNameDialogId).ExpectText(3, "U2").Hit(2);
  DynamicPlaceCommand(kDesignWindowKind, 3721);
  EXPECT_EQ(ToolMode(design_), kToolSelect);
  EXPECT_EQ(P(Datum(board_.u2)), "3000,4000");
  // A reference no device has leaves the selection tool.
  presenter_.ExpectDialog(kFootprintNameDialogId).Erase(3).Type(3, "Q9").Hit(1);
  DynamicPlaceCommand(kDesignWindowKind, 3721);
  EXPECT_EQ(ToolMode(design_), kToolSelect);
  EXPECT_EQ(EditState(design_)->currentObject, 0u);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(PickUp, GetNextAndGetUnplacedWalkTheDevices) {
  gCurrentDesign = design_;
  DynamicPlaceCommand(kDesignWindowKind, 3722);
  EXPECT_EQ(PickState(design_)->pickedObject, board_.u1);
  DynamicPlaceCommand(kDesignWindowKind, 3722);
  EXPECT_EQ(PickState(design_)->pickedObject, board_.u2);
  DynamicPlaceCommand(kDesignWindowKind, 3723);  // the same one again
  EXPECT_EQ(PickState(design_)->pickedObject, board_.u2);
  // Only U3 still carries the import mark.
  BitSet(HandleAs<DesignObject>(board_.u3)->flags, 9);
  DynamicPlaceCommand(kDesignWindowKind, 3724);
  EXPECT_EQ(PickState(design_)->pickedObject, board_.u3);
  DynamicPlaceCommand(kDesignWindowKind, 3724);
  EXPECT_EQ(ToolMode(design_), kToolSelect);
  ASSERT_FALSE(presenter_.Messages().empty());
  EXPECT_NE(presenter_.Messages().back().request.text.find("End of Component List."), std::string::npos);
  EXPECT_FALSE(DynamicPlaceCommand(kDesignWindowKind, 3731));
}

}  // namespace
