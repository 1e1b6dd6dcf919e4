// Clicks, double clicks and keys in the design area of a design window by
// tool, driven as a person would (clicks and keys into the window) on the
// selection fixture board (tests/board/support/SelectionFixture.h); the
// dialogs that other parts of the program bring stand in as hooks that
// answer for the person.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/records/ShellHooks.h"
#include "board/editing/clicks/DesignClicks.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/scrap/Scrap.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/texts/PadTexts.h"
#include "board/editing/traces/TraceDragging.h"
#include "board/editing/window/DesignWindow.h"
#include "kit/StringPool.h"
#include "platform/core/Strings.h"
#include "platform/ui/Dialogs.h"
#include "tests/board/support/SelectionTestSupport.h"

namespace {

using selection_test::P;
using selection_test::Pt;

// What the stand-in dialogs were given and answer.
std::string gNameAsked;
Str255 gNameAnswer;
uint8_t gShowAnswer = 0;
DeviceAttributeEdit gAttributesAsked;
bool gAttributesOk = false;
std::string gValueAnswer;

class DesignClicksTest : public selection_test::DesignClickWindowTest {
 protected:
  void SetUp() override {
    DesignClickWindowTest::SetUp();
    gNameAsked.clear();
    gBoardEditingHooks.editNetNameDialog = [](bool, unsigned char* name, uint8_t* show) {
      gNameAsked = PStrToString(name);
      std::memcpy(name, gNameAnswer, size_t(gNameAnswer[0]) + 1);
      *show = gShowAnswer;
      return true;
    };
    gBoardEditingHooks.editDeviceAttributesDialog = [](DeviceAttributeEdit* a) {
      gAttributesAsked = *a;
      StringToPStr(gValueAnswer, a->value);
      return gAttributesOk;
    };
  }
  void TearDown() override {
    gBoardEditingHooks.editNetNameDialog = [](bool, unsigned char*, uint8_t*) { return false; };
    gBoardEditingHooks.editDeviceAttributesDialog = [](DeviceAttributeEdit*) { return false; };
    DesignClickWindowTest::TearDown();
  }
  void DoubleClick(Point board, uint8_t modifiers = 0) {
    presenter_.QueueMousePath({Global(board)});
    UserMouseDown(WindowOf(design_), Content(board), kPrimaryButton, modifiers, 2);
    Redraw();
  }
  void Key(int16_t key, uint8_t modifiers = 0) {
    UserKeyDown(WindowOf(design_), key, modifiers);
    Redraw();
  }
  void Tool(int16_t mode) { ToolMode(design_) = mode; }
  int LinkCount(int32_t netIndex) {
    NetRecord* net = GetNet(design_->netStore, netIndex);
    return net ? CountElements(net->links) : -1;
  }
  int TextCount(int16_t kind) {
    int n = 0;
    for (TextRecord* t = design_->textListHead; t; t = t->next) n += t->stored.pinNode == kind;
    return n;
  }
  TextRecord* LastText() {
    TextRecord* last = nullptr;
    for (TextRecord* t = design_->textListHead; t; t = t->next) last = t;
    return last;
  }
  Handle Object(int16_t number) {
    for (Handle h = design_->objectListHead; h; h = HandleAs<DesignObject>(h)->next)
      if (HandleAs<DesignObject>(h)->number == number) return h;
    return 0;
  }
  std::string String(TextRecord* t) {
    Str255 s;
    GetTextString(t, design_->labelPool, s);
    return PStrToString(s);
  }
};

TEST_F(DesignClicksTest, TheTextToolOpensAFieldThatTypingFillsAndAClickAwayCommits) {
  Tool(kToolText);
  const int before = TextCount(kTextFreeDrawing);
  Click(Pt(2500, 2500));
  ASSERT_NE(Edit()->textEntry, nullptr) << "a click on empty board opens a field";
  Key('R');
  Key('1');
  Key('X');
  Key(kBackspaceKey);
  // A click just outside the field (within five pixels) still belongs to it.
  Click(Pt(2470, 2470));
  EXPECT_EQ(TextCount(kTextFreeDrawing), before);
  ASSERT_NE(Edit()->textEntry, nullptr);
  // Far away: the field becomes a text, and a new field opens there.
  Click(Pt(2900, 2900));
  ASSERT_EQ(TextCount(kTextFreeDrawing), before + 1);
  EXPECT_EQ(String(LastText()), "R1");
  EXPECT_EQ(LastText()->stored.layer, selection_fixture::kPadLayer);
  EXPECT_NE(Edit()->textEntry, nullptr);
}

TEST_F(DesignClicksTest, TheTextToolTakesAFreeTextBackIntoAField) {
  Tool(kToolText);
  Click(Pt(505, 520));  // on "NOTE"
  ASSERT_NE(Edit()->textEntry, nullptr);
  EXPECT_EQ(TextCount(kTextFreeDrawing), 0) << "the text lives in the field meanwhile";
  Key('S');
  Tool(kToolSelect);
  Click(Pt(2500, 2500));
  ASSERT_EQ(TextCount(kTextFreeDrawing), 1);
  EXPECT_EQ(String(LastText()), "NOTES");
}

TEST_F(DesignClicksTest, ATraceStartsOnlyOnAPinTieOrTraceAndTheStartIsNotAddedTwice) {
  Tool(kToolTrace);
  const int beeps = presenter_.Beeps();
  Click(Pt(2500, 2500));
  EXPECT_EQ(Edit()->traceInProgress, 0) << "nothing starts on empty board";
  EXPECT_EQ(presenter_.Beeps(), beeps) << "and no beep sounds";
  Click(Pt(1000, 1000));  // U1.1, a pin of N2
  EXPECT_EQ(Edit()->traceInProgress, 1);
  EXPECT_EQ(presenter_.Beeps(), beeps + 1);
  EXPECT_EQ(NetState(design_)->currentNet, board_.n2);
  const int links = LinkCount(board_.n2);
  Click(Pt(1005, 1005));  // inside the start pin
  EXPECT_EQ(LinkCount(board_.n2), links) << "a click in the start pin adds nothing";
  EXPECT_EQ(Edit()->traceInProgress, 1);
  // A segment into empty board, then Escape ends the trace.
  Click(Pt(1500, 700));
  EXPECT_EQ(LinkCount(board_.n2), links + 1);
  Key(kEscapeKey);
  EXPECT_EQ(Edit()->traceInProgress, 0);
  EXPECT_EQ(Problems(), "");
}

TEST_F(DesignClicksTest, ATraceThatReachesAnotherTraceJoinsItsNetAndGoesOnFromThere) {
  Tool(kToolTrace);
  const int32_t nets = CountElements(design_->netStore);
  Click(Pt(1000, 1000));  // U1.1 of N2
  Click(Pt(1300, 1500));  // N1's middle segment: the nets join there
  ASSERT_EQ(Edit()->traceInProgress, 1);
  EXPECT_EQ(CountElements(design_->netStore), nets - 1);
  Click(Pt(1600, 1500));
  Key(kEscapeKey);
  // The last segment is a link of its own from a tie on N1's old trace.
  NetRecord* net = GetNet(design_->netStore, NetState(design_)->currentNet > 0 ? NetState(design_)->currentNet
                                                                               : ObjectElement(board_.u1, 1)->net);
  ASSERT_NE(net, nullptr);
  bool found = false;
  int32_t index = 0;
  void* p = nullptr;
  while (NextUsedElement(net->links, &index, &p)) {
    const auto* link = static_cast<const LinkRecord*>(p);
    const std::string path = connectivity_check::LinkPath(link);
    if (path != "1300,1500 1600,1500" && path != "1600,1500 1300,1500") continue;
    found = true;
    const uint32_t tie = P(link->startPoint) == "1300,1500" ? link->startTie : link->endTie;
    ASSERT_NE(tie, 0u) << "it starts on the tie where the trace met N1";
    EXPECT_EQ(P(GetNetTie(int32_t(tie), net)->point), "1300,1500");
  }
  EXPECT_TRUE(found) << connectivity_check::NetSnapshot(design_);
  EXPECT_EQ(Problems(), "");
}

TEST_F(DesignClicksTest, ADoubleClickOnAPadOpensItsPinAttributes) {
  static std::string asked;
  asked.clear();
  gBoardEditingHooks.editPinAttributes = [](PinAttributes* a) {
    asked = PStrToString(a->number);
    return false;
  };
  DoubleClick(Pt(1020, 1000));  // U1.1, below the trace that leaves it
  gBoardEditingHooks.editPinAttributes = [](PinAttributes*) { return false; };
  EXPECT_EQ(asked, "1") << "the pin attributes of U1's first pad were asked for";
}

TEST_F(DesignClicksTest, ADoubleClickOnEmptyBoardIsASingleClick) {
  Click(Pt(1020, 1000));
  ASSERT_TRUE(Selected(board_.u1));
  gBoardEditingHooks.editNetNameDialog = [](bool, unsigned char*, uint8_t*) {
    ADD_FAILURE() << "no editor opens";
    return false;
  };
  DoubleClick(Pt(2500, 2500));
  EXPECT_FALSE(Selected(board_.u1)) << "the click on nothing cleared the selection";
}

TEST_F(DesignClicksTest, TheBendStyleLaysTheSegmentAsTheRubberBandShowedIt) {
  Tool(kToolTrace);
  Key(kTabKey);
  ASSERT_EQ(gBendStyle, 1) << "Tab: vertical first";
  Click(Pt(1000, 1000));  // U1.1
  Click(Pt(1500, 700));
  Key(kEscapeKey);
  NetRecord* net = GetNet(design_->netStore, ObjectElement(board_.u1, 1)->net);
  ASSERT_NE(net, nullptr);
  bool found = false;
  int32_t index = 0;
  void* p = nullptr;
  while (NextUsedElement(net->links, &index, &p)) {
    const std::string path = connectivity_check::LinkPath(static_cast<LinkRecord*>(p));
    found |= path == "1000,1000 1500,1000 1500,700" || path == "1500,700 1500,1000 1000,1000";
  }
  EXPECT_TRUE(found) << connectivity_check::NetSnapshot(design_);
  Key('2');
  EXPECT_EQ(gBendStyle, 2) << "a digit chooses the style directly";
  Tool(kToolSelect);
  Key(kTabKey);
  EXPECT_EQ(gBendStyle, 2) << "other tools leave it alone";
}

TEST_F(DesignClicksTest, ADoubleClickOnATraceRenamesItsNetAndShowsTheName) {
  StringToPStr("CLOCK", gNameAnswer);
  gShowAnswer = 1;
  const int texts = TextCount(kTextNetName);
  DoubleClick(Pt(1300, 1500));  // N1's middle segment
  EXPECT_EQ(gNameAsked, "N1");
  EXPECT_EQ(PStrToString(GetNet(design_->netStore, board_.n1)->name), "CLOCK");
  ASSERT_EQ(TextCount(kTextNetName), texts + 1);
  EXPECT_EQ(LastText()->stored.reserved, board_.n1) << "the name text knows its net";
  EXPECT_EQ(String(LastText()), "CLOCK");
}

TEST_F(DesignClicksTest, TheNetNameEditorAsksAgainForANameInUse) {
  // The first answer is N2's name: refused with its message, then asked again.
  StringToPStr("N2", gNameAnswer);
  gShowAnswer = 0;
  static int asked;
  asked = 0;
  gBoardEditingHooks.editNetNameDialog = [](bool, unsigned char* name, uint8_t* show) {
    StringToPStr(++asked == 1 ? "N2" : "DATA", name);
    *show = 0;
    return true;
  };
  DoubleClick(Pt(1300, 1500));
  EXPECT_EQ(asked, 2);
  const auto& alerts = DefaultHookAlerts();
  EXPECT_NE(std::find(alerts.begin(), alerts.end(), "The Net -> N2 <- already exists!"), alerts.end());
  EXPECT_EQ(PStrToString(GetNet(design_->netStore, board_.n1)->name), "DATA");
}

TEST_F(DesignClicksTest, ACtrlDoubleClickOnADeviceEditsItsAttributesAndPlacesANewValue) {
  gAttributesOk = true;
  gValueAnswer = "10K";
  DoubleClick(Pt(3020, 1000), kEventControl);
  EXPECT_EQ(PStrToString(gAttributesAsked.reference), "U3");
  EXPECT_EQ(PStrToString(gAttributesAsked.footprint), "DIP2");
  TextRecord* value = LastText();
  ASSERT_EQ(value->stored.pinNode, kTextAttribute);
  EXPECT_EQ(String(value), "10K");
  EXPECT_EQ(value->stored.objectIndex, 3);
  const Rect& device = HandleAs<DesignObject>(board_.u3)->bounds;
  EXPECT_EQ(value->stored.bounds.top, device.bottom + 4) << "under the device";
  EXPECT_EQ(value->stored.bounds.left, device.left);
}

TEST_F(DesignClicksTest, EscapeInTheSteerToolLetsGoOfTheSegmentAndTheNet) {
  Tool(kToolSteer);
  Click(Pt(1300, 1500));
  EXPECT_EQ(NetState(design_)->currentNet, board_.n1) << "the first click picks the net";
  Click(Pt(1300, 1500));
  EXPECT_EQ(Edit()->traceInProgress, 1) << "the second its segment";
  EXPECT_EQ(NetState(design_)->currentCorner, 2);
  Key(kEscapeKey);
  EXPECT_EQ(Edit()->traceInProgress, 0);
  EXPECT_EQ(NetState(design_)->currentNet, 0);
  EXPECT_EQ(NetState(design_)->currentLink, 0);
  EXPECT_EQ(Problems(), "");
}

// Backspace, Clear and the forward Delete key (the one a Linux keyboard
// offers for it) all delete. U2 and U1 keep their pins of N3 and N2, each
// now a net of one pin.
TEST_F(DesignClicksTest, BackspaceClearAndDeleteDeleteTheSelectionExceptWhileADeviceIsPlaced) {
  for (int16_t key : {kBackspaceKey, kClearKey, kDeleteKey}) {
    SCOPED_TRACE(key);
    if (key != kBackspaceKey) {  // a fresh board for each key
      TearDown();
      SetUp();
    }
    Click(Pt(3020, 1000));  // U3
    ASSERT_TRUE(Selected(board_.u3));
    Tool(kToolPlaceDevice);
    Key(key);
    EXPECT_EQ(Object(3), board_.u3) << "nothing is deleted in the place-device tool";
    Tool(kToolSelect);
    Key(key);
    EXPECT_EQ(Object(3), 0u);
    EXPECT_EQ(Problems(connectivity_check::kPinsKept), "");
  }
}

TEST_F(DesignClicksTest, ASegmentDragMovesOnlyAtTheReleaseAndEscapeOrAReleaseOutsideCancelIt) {
  NetRecord* n1 = GetNet(design_->netStore, board_.n1);
  const std::string before = connectivity_check::LinkPath(GetNetLink(1, n1));
  // Escape held during the drag: the trace stays as it was.
  UserKeyState(kVKEscape, true);
  Drag(Pt(1300, 1500), Pt(1400, 1600));
  UserKeyState(kVKEscape, false);
  EXPECT_EQ(connectivity_check::LinkPath(GetNetLink(1, GetNet(design_->netStore, board_.n1))), before);
  // Released outside the window: the same.
  Drag(Pt(1300, 1500), Pt(-3000, 1600));
  EXPECT_EQ(connectivity_check::LinkPath(GetNetLink(1, GetNet(design_->netStore, board_.n1))), before);
  // Released inside: the horizontal segment moves down only.
  Drag(Pt(1300, 1500), Pt(1400, 1600));
  EXPECT_EQ(connectivity_check::LinkPath(GetNetLink(1, GetNet(design_->netStore, board_.n1))),
            "1000,1100 1400,1100 1400,2000 1000,2000");
  EXPECT_EQ(Problems(), "");
}

TEST_F(DesignClicksTest, CtrlShiftOnADiagonalSegmentAddsNoJog) {
  // N2's first corner chamfered, then Ctrl+Shift on the chamfer.
  Drag(Pt(1000, 800), Pt(1050, 850));
  NetRecord* n2 = GetNet(design_->netStore, board_.n2);
  ASSERT_EQ(connectivity_check::LinkPath(GetNetLink(1, n2)), "1000,1000 1000,900 1100,800 3000,800 3000,1000");
  Click(Pt(1050, 850), kEventShift | kEventControl);
  EXPECT_EQ(connectivity_check::LinkPath(GetNetLink(1, GetNet(design_->netStore, board_.n2))),
            "1000,1000 1000,900 1100,800 3000,800 3000,1000");
  EXPECT_EQ(gPendingJogLink, 0);
  // On the long horizontal one it adds two corners, which the next plain
  // click tidies away again.
  Click(Pt(2000, 1600), kEventShift | kEventControl);
  const LinkRecord* n3 = GetNetLink(1, GetNet(design_->netStore, board_.n3));
  EXPECT_EQ(LinkCornerCount(n3), 4);
  Click(Pt(2500, 2500));
  n3 = GetNetLink(1, GetNet(design_->netStore, board_.n3));
  EXPECT_EQ(LinkCornerCount(n3), 2);
  EXPECT_EQ(Problems(), "");
}

TEST_F(DesignClicksTest, ArrowKeysNudgeOnlyInTheSelectionTool) {
  Click(Pt(3020, 1000));  // U3
  const Point start = Datum(board_.u3);
  Key(kUpArrowKey);
  EXPECT_EQ(P(Datum(board_.u3)), P(Pt(start.v - 1, start.h)));
  Key(kRightArrowKey, kEventShift);
  EXPECT_EQ(P(Datum(board_.u3)), P(Pt(start.v - 1, start.h + 10)));
  Key(kDownArrowKey, kEventControl);
  EXPECT_EQ(P(Datum(board_.u3)), P(Pt(start.v, start.h + 10))) << "Ctrl alone: one unit";
  Key(kLeftArrowKey, kEventShift | kEventControl);
  EXPECT_EQ(P(Datum(board_.u3)), P(Pt(start.v, start.h - 40))) << "Ctrl+Shift: a grid step";
  Tool(kToolTrace);
  Key(kUpArrowKey);
  EXPECT_EQ(P(Datum(board_.u3)), P(Pt(start.v, start.h - 40)));
  EXPECT_EQ(Problems(), "");
}

}  // namespace

namespace {

// A trace being drawn as a person sees it: the manual trace tool chosen, a
// segment laid from N2's pin at U1, and the rubber band
// following the mouse on idle ticks; with QUORL_SCREENSHOT_DIR set the
// window is written there as trace-in-progress.png to be looked at.
TEST_F(DesignClicksTest, TheRubberBandOfATraceInProgressFollowsTheMouse) {
  ClickCell(design_, 1301);
  ClickCell(design_, 58);
  ASSERT_EQ(ToolMode(design_), kToolTrace);
  Click(Pt(1000, 1000));  // U1.1
  Click(Pt(1000, 600));
  ASSERT_EQ(Edit()->traceInProgress, 1);
  const Point mouse = Pt(1400, 600);
  UserMouseMoved(Global(mouse));
  WindowMessage idle{};
  idle.kind = kIdleMessage;
  DesignWindowProc(WindowOf(design_), &idle);
  FlushWindowDrawing();
  EXPECT_TRUE(gCrossHairShown) << "the rubber band is shown";
  EXPECT_EQ(P(gCrossHairPoint), P(mouse));
  // Along the band, half-way down from the last point to the mouse, the
  // current layer's colour is drawn; beside it the background stays.
  const uint32_t background = BoardPixel(design_, Pt(1200, 400));
  EXPECT_NE(BoardPixel(design_, Pt(1200, 600)), background);
  if (const char* dir = std::getenv("QUORL_SCREENSHOT_DIR"); dir && *dir)
    WindowPicture(WindowOf(design_)).save(QString::fromUtf8(dir) + "/trace-in-progress.png");
}

// A trace drawn by hand from a pin off the grid runs square: a click in the
// grid row nearest the pin lays the segment on the pin's own row, and the
// rubber band shows it so before the click.
TEST_F(DesignClicksTest, AHandDrawnTraceFromAPinOffTheGridRunsSquare) {
  design_->snapToGridFlag = 1;
  design_->trackGridStep = 30;  // U1.1 at (1000, 1000) is off this grid
  ClickCell(design_, 1301);
  ClickCell(design_, 58);
  ASSERT_EQ(ToolMode(design_), kToolTrace);
  Click(Pt(1000, 1000));  // U1.1
  ASSERT_EQ(Edit()->traceInProgress, 1);
  WindowMessage idle{};
  idle.kind = kIdleMessage;
  DesignWindowProc(WindowOf(design_), &idle);  // the click's release goes through
  UserMouseMoved(Global(Pt(995, 1500)));
  DesignWindowProc(WindowOf(design_), &idle);
  EXPECT_EQ(P(gCrossHairPoint), P(Pt(1000, 1500))) << "the band runs square";
  Click(Pt(995, 1500));
  // The next corner: on the grid, and square with the last one.
  UserMouseMoved(Global(Pt(1490, 1505)));
  DesignWindowProc(WindowOf(design_), &idle);
  EXPECT_EQ(P(gCrossHairPoint), P(Pt(1500, 1500)));
  Click(Pt(1490, 1505));
  Key(kEscapeKey);
  NetRecord* net = GetNet(design_->netStore, ObjectElement(board_.u1, 1)->net);
  ASSERT_NE(net, nullptr);
  std::vector<std::string> paths;
  int32_t index = 0;
  void* p = nullptr;
  while (NextUsedElement(net->links, &index, &p))
    paths.push_back(connectivity_check::LinkPath(static_cast<LinkRecord*>(p)));
  EXPECT_NE(std::find(paths.begin(), paths.end(), "1000,1000 1000,1500 1500,1500"), paths.end())
      << ::testing::PrintToString(paths);
  EXPECT_EQ(Problems(), "");
}

}  // namespace
