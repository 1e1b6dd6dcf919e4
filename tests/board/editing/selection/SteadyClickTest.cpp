// A steady press on the board moves nothing: a person's hand drifts a pixel
// or three between the press and the release, and the drift moved the pad,
// device, trace, corner, via, text or selection under the press (a step of
// the grid, or the drift itself where nothing snaps), marked the design
// changed and took the Undo away. A press is a click until the mouse leaves
// the square of the drag distance around it, in pixels of the screen at every
// scale; a click changes nothing, marks nothing changed and leaves the Undo
// of the selection as it was; a drag beyond it moves from the press as
// before. Driven through the design window's own clicks (traces and vias
// first, as a person meets them) with the scripted presenter, and through
// the Qt view on a real X server, whose hand is XTest's.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "board/database/connectivity/NetStore.h"
#include "board/editing/commands/SelectionCommands.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/state/Undo.h"
#include "board/editing/window/DesignWindow.h"
#include "board/shell/designs/DesignState.h"
#include "platform/draw/Geometry.h"
#include "platform/ui/Presenter.h"
#include "tests/board/support/DesignSnapshot.h"
#include "tests/board/support/SelectionTestSupport.h"
#include "tests/support/HandStrokes.h"
#include "tests/support/IdlePasses.h"
#include "tests/support/QtKeyboard.h"
#include "tests/support/XServer.h"

namespace {

using selection_test::Pt;

class SteadyClickTest : public selection_test::DesignClickWindowTest {
 protected:
  enum What { kPad, kOutline, kSegment, kCorner, kVia, kFreeText, kDeviceText, kFrame, kBoard };
  struct Target {
    const char* name;
    What what;
    Point press;  // board point on or beside what is pressed
    uint8_t modifiers;
    bool traceGrid;  // the press drags on the trace grid, not the place grid
  };
  struct Scale {
    int16_t scale;
    bool snap;
  };

  void SetUp() override {
    DesignClickWindowTest::SetUp();
    Lay();
  }

  // The fixture with N2 laid through a via at (2000, 800): U1.1, (1000, 800),
  // the via on the pads' layer; the via, (3000, 800), U3.1 on the bottom
  // traces' layer (a via between two traces of one layer is joined away).
  void Lay() {
    gCurrentDesign = design_;
    NetRecord* net = GetNet(design_->netStore, board_.n2);
    const int32_t a = int32_t(GetNetLink(1, net)->startTie), b = int32_t(GetNetLink(1, net)->endTie);
    DeleteLink(net, 1, 0);
    const int32_t via = NewNetTie(GetNet(design_->netStore, board_.n2), Pt(2000, 800));
    ASSERT_GT(via, 0);
    constexpr int16_t kBottomLayer = 6;
    for (auto [from, to, corner, layer] : {std::tuple{a, via, Pt(1000, 800), selection_fixture::kPadLayer},
                                           std::tuple{via, b, Pt(3000, 800), kBottomLayer}}) {
      const int32_t link = AddNewLink(design_->netStore, board_.n2, from, to, 12, layer);
      ASSERT_GT(link, 0);
      LinkRecord* l = GetNetLink(link, GetNet(design_->netStore, board_.n2));
      SetLinkCorners(l, kAppendCorner, corner, false);
      l = GetNetLink(link, GetNet(design_->netStore, board_.n2));
      ComputeLinkBounds(l);
      UpdateLinkAngles(l);
    }
    net = GetNet(design_->netStore, board_.n2);
    ComputeNetLayers(net);
    ComputeNetBoundsOf(net);
    ASSERT_EQ(Problems(), "");
    RedrawAll(design_);
  }
  // A fresh window at scale 10 with the laid fixture.
  void Fresh() {
    CloseDesignWindow(WindowOf(design_), true);
    design_ = NewDesignWindow(10);
    board_ = selection_fixture::Build(design_);
    gCurrentDesign = design_;
    Lay();
  }

  static const std::vector<Target>& Targets() {
    static const std::vector<Target> targets = {
        {"U1's first pad", kPad, {1020, 1000}, 0, false},
        {"U1's outline on the silk layer (all layers)", kOutline, {950, 1060}, kEventAlt, false},
        {"N1's middle segment", kSegment, {1300, 1500}, 0, true},
        {"N2's corner", kCorner, {1000, 800}, 0, true},
        {"N2's via", kVia, {2000, 800}, 0, true},
        {"the free text (all layers)", kFreeText, {507, 530}, kEventAlt, false},
        {"U3's reference text (all layers)", kDeviceText, {2917, 1015}, kEventAlt, false},
        {"the frame of U1 and U2 selected", kFrame, {1050, 1500}, 0, false},
        {"the board between U1's pads", kBoard, {1000, 1050}, 0, false},
    };
    return targets;
  }

  // What the row's clicks work with, selected, and a move of it (an arrow
  // key's nudge) recorded for Undo: the way back the clicks must leave.
  void Prepare(const Target& target) {
    switch (target.what) {
      case kBoard:
        Click(Pt(1020, 1000));  // U1: the click beside it drops it, and its Undo with it
        break;
      case kSegment:
      case kCorner:
      case kVia:
        Click(Pt(980, 2000));  // U2's first pad, above N1: the traces' clicks leave U2 selected
        break;
      case kFrame:
        Drag(Pt(900, 900), Pt(1100, 2200));  // a band round U1 and U2
        ASSERT_EQ(Edit()->selectedCount, 2);
        break;
      default:
        Click(target.press, target.modifiers);
        break;
    }
    UserKeyDown(WindowOf(design_), kRightArrowKey, 0);
    Redraw();
    ASSERT_EQ(PendingUndoKind(design_), kUndoMove);
  }
  // The scale, the press some way in from the main pane's top left.
  void Show(const Scale& s, Point press) {
    SetWindowScale(WindowOf(design_), s.scale, s.scale);
    ZoomLevel(design_) = s.scale;
    design_->snapToGridFlag = s.snap ? 1 : 0;
    ScrollWindowTo(WindowOf(design_), int16_t(press.h - 3000 / s.scale), int16_t(press.v - 3000 / s.scale));
    Redraw();
    Rect main{};
    GetWindowPaneRect(WindowOf(design_), kMainPane, &main);
    const Point content = Content(press);
    ASSERT_TRUE(content.h > main.left + 4 && content.h < main.right - 4 && content.v > main.top + 4 &&
                content.v < main.bottom - 4)
        << "the press lies in the main pane";
  }
  // A press at the board point, the mouse then through the pixels `moves`
  // away from the press's own pixel, released at the last.
  void PressAndMove(Point press, const std::vector<Point>& moves, uint8_t modifiers = 0) {
    const Point at = Global(press);
    std::vector<Point> path{at};
    for (Point m : moves) path.push_back(Point{int16_t(at.v + m.v), int16_t(at.h + m.h)});
    presenter_.QueueMousePath(path);
    UserMouseDown(WindowOf(design_), Content(press), kPrimaryButton, modifiers, 1);
    Redraw();
  }
  // The board point the kit reads at a global pixel of the main pane.
  Point BoardAt(Point global) {
    SetPortWindowPort(WindowOf(design_));
    SetWindowPane(WindowOf(design_), kMainPane);
    GlobalToLocal(&global);
    return global;
  }
  // Whether the drift lands in another cell of the grid than the press:
  // where a press that followed the mouse at once moved what it held.
  bool CrossesALine(const Target& target, Point drift) {
    const Point at = Global(target.press);
    Point from = BoardAt(at), to = BoardAt(Point{int16_t(at.v + drift.v), int16_t(at.h + drift.h)});
    const int16_t step = int16_t(target.traceGrid ? design_->trackGridStep : design_->placeGridStep);
    RoundPointToGrid(&from, step);
    RoundPointToGrid(&to, step);
    return !EqualPt(from, to);
  }
  bool Changed() { return BitTst(design_->designFlags, kDesignChangedBit); }
  std::string Undo() {
    UndoParameters p{};
    if (PendingUndoKind(design_) == kUndoNone || !GetUndoParameters(design_, &p)) return "none";
    return std::to_string(PendingUndoKind(design_)) + " " + selection_test::P(p.point) + " " + std::to_string(p.step);
  }
  std::string Picture() { return design_snapshot::Snapshot(design_); }

  // Every drift of one, two and three pixels in the eight directions.
  static std::vector<Point> Drifts() {
    std::vector<Point> drifts;
    for (int16_t d = 1; d <= 3; ++d)
      for (int16_t v : {-1, 0, 1})
        for (int16_t h : {-1, 0, 1})
          if (v || h) drifts.push_back(Point{int16_t(v * d), int16_t(h * d)});
    return drifts;
  }
};

// Every drift of one to three pixels in every direction, at the Normal scale
// (10 units a pixel) with the grid's snapping off and on and at 40 %, on each
// thing the selection tool's press moves, leaves the design as it was, its
// changed mark off and the Undo of the selection as it was, and a press on
// the board beside U1 selects nothing and drops U1 with its Undo, which
// would move whatever is selected next (on the former code each row moved
// what it pressed, or took U1 into a band as wide as the drift, and marked
// the design changed). A drag beyond the square still moves, devices by the
// mouse's whole travel from the press.
TEST_F(SteadyClickTest, ADriftOfUpToThreePixelsMovesNothingAtEveryScaleAndADragStillMoves) {
  ASSERT_GE(GetPresenter()->DragDistance(), 4) << "a drift of 3 pixels stays inside the square";
  const Scale scales[] = {{10, false}, {10, true}, {40, false}};
  for (const Scale& s : scales) {
    int crossing = 0;
    for (const Target& target : Targets()) {
      SCOPED_TRACE(std::string(target.name) + " at " + std::to_string(s.scale) + " %" +
                   (s.snap ? ", the grid snapping" : ""));
      Fresh();
      Prepare(target);
      Show(s, target.press);
      BitClr(design_->designFlags, kDesignChangedBit);
      const std::string before = Picture(), undo = Undo();
      const Point datum = Datum(board_.u1);
      for (Point drift : Drifts()) {
        SCOPED_TRACE("drift " + std::to_string(drift.h) + "," + std::to_string(drift.v));
        if (s.snap) crossing += CrossesALine(target, drift);
        PressAndMove(target.press, {drift}, target.modifiers);
        EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
        EXPECT_EQ(Picture(), before);
        EXPECT_FALSE(Changed());
        if (target.what == kBoard) {
          EXPECT_EQ(Edit()->selectedCount, 0) << "a band as wide as the drift took U1";
          EXPECT_FALSE(Selected(board_.u1));
          EXPECT_EQ(Undo(), "none") << "an Undo Move would move what the next selection holds";
        } else {
          EXPECT_EQ(Undo(), undo);
        }
      }
      // A drift out of the square's reach and back is a drag, however it ends:
      // here a drag of 10 pixels down and across, its first step a pixel.
      if (target.what == kBoard) continue;
      PressAndMove(target.press, {Point{1, 1}, Point{4, 4}, Point{10, 10}}, target.modifiers);
      EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
      EXPECT_NE(Picture(), before) << "the drag moved nothing";
      EXPECT_TRUE(Changed());
      if (!s.snap && (target.what == kPad || target.what == kOutline || target.what == kFrame)) {
        const int16_t travel = int16_t(10 * 100 / s.scale);
        EXPECT_EQ(selection_test::P(Datum(board_.u1)), selection_test::P(Pt(datum.v + travel, datum.h + travel)));
      }
      EXPECT_EQ(Problems(), "");
    }
    if (s.snap) {
      EXPECT_GT(crossing, 0) << "no drift crossed a line of the grid: the case shows nothing";
    }
  }
}

// A quick hand's press and release that the program takes in together (the
// button already up when the drag begins): let go beyond the click square it
// is the drag it would be slowly and moves U1 by its travel; let go inside,
// a click, it moves nothing. On the former code the flick moved nothing.
TEST_F(SteadyClickTest, AFlickTakenInWithItsReleaseIsADragBeyondTheSquareOnly) {
  const struct {
    int16_t pixels;  // down and across
    int16_t moved;   // U1's travel (10 units a pixel, no snapping)
  } rows[] = {{10, 100}, {3, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.pixels) + " pixels");
    Fresh();
    const Point press = Pt(1020, 1000), datum = Datum(board_.u1);
    const Point at = Global(press);
    // The path's one point is its release: the first look at the button finds
    // it up, the mouse already there.
    presenter_.QueueMousePath({Point{int16_t(at.v + row.pixels), int16_t(at.h + row.pixels)}});
    UserMouseDown(WindowOf(design_), Content(press), kPrimaryButton, 0, 1);
    Redraw();
    EXPECT_TRUE(Selected(board_.u1));
    EXPECT_EQ(selection_test::P(Datum(board_.u1)), selection_test::P(Pt(datum.v + row.moved, datum.h + row.moved)));
    EXPECT_EQ(Changed(), row.moved != 0);
  }
}

// A double click opens the editor of what it lands on; cancelled, the
// design is not marked changed (the former code marked it before the dialog).
TEST_F(SteadyClickTest, ADoubleClickWhoseEditorIsCancelledAsksNothingToBeSaved) {
  static int asked;
  asked = 0;
  gBoardEditingHooks.editPinAttributes = [](PinAttributes*) { return ++asked, false; };
  gBoardEditingHooks.editNetNameDialog = [](bool, unsigned char*, uint8_t*) { return ++asked, false; };
  gBoardEditingHooks.editDeviceAttributesDialog = [](DeviceAttributeEdit*) { return ++asked, false; };
  const struct {
    const char* what;
    Point at;
    uint8_t modifiers;
  } rows[] = {
      {"U1's first pad: its pin attributes", Pt(1020, 1000), 0},
      {"N1's middle segment: its net's name", Pt(1300, 1500), 0},
      {"U3 with Ctrl: its device attributes", Pt(3020, 1000), kEventControl},
  };
  // The fixture's pads have no pin number texts: the first double click on
  // U1's pad adds the missing one (a change that stays, whatever the answer).
  presenter_.QueueMousePath({Global(rows[0].at)});
  UserMouseDown(WindowOf(design_), Content(rows[0].at), kPrimaryButton, 0, 2);
  Redraw();
  ASSERT_EQ(asked, 1);
  EXPECT_TRUE(Changed()) << "the pin number text added is a change";
  BitClr(design_->designFlags, kDesignChangedBit);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const int before = asked;
    const std::string picture = Picture();
    presenter_.QueueMousePath({Global(row.at)});
    UserMouseDown(WindowOf(design_), Content(row.at), kPrimaryButton, row.modifiers, 2);
    Redraw();
    EXPECT_EQ(asked, before + 1) << "the editor was asked for";
    EXPECT_EQ(Picture(), picture);
    EXPECT_FALSE(Changed());
  }
  // So with Edit > Pin Labels on the pad clicked (the former code marked the
  // design before its dialog).
  Click(rows[0].at);
  BitClr(design_->designFlags, kDesignChangedBit);
  const int before = asked;
  DoSelectionCommand(kDesignWindowKind, kPinLabelsCommand, false);
  EXPECT_EQ(asked, before + 1) << "the pin dialog was asked for";
  EXPECT_FALSE(Changed());
  gBoardEditingHooks.editPinAttributes = [](PinAttributes*) { return false; };
  gBoardEditingHooks.editNetNameDialog = [](bool, unsigned char*, uint8_t*) { return false; };
  gBoardEditingHooks.editDeviceAttributesDialog = [](DeviceAttributeEdit*) { return false; };
}

// Clicks of a real hand through the Qt view on a real
// X server, at the Normal scale and at 25 %, on U1's and U3's pads, N1's
// segment and N2's via in turn (far enough apart that no two clicks in a row
// make a double click), each let go one to three pixels from where it went
// down, drifts across the grid's lines among them. Nothing moves and the
// design is not marked changed (on the former code the pads' devices, the
// segment and the via moved by the drift, and the first click marked the
// design changed). A drag beyond the desktop's drag distance (Qt's, read from
// the platform) still moves the device it holds.
TEST_F(SteadyClickTest, ARealHandsClickThroughTheQtViewMovesNothing) {
  if (x_server::RanOnAPrivateXServer()) return;
  // A child of the test program, its Qt on the X server.
  const Point presses[] = {Pt(1020, 1000), Pt(1300, 1500), Pt(2000, 800), Pt(3020, 1000)};
  const Point drifts[] = {{0, 1}, {0, -2}, {1, 0}, {-3, 0}, {2, 2}, {-1, 3}, {3, -3}, {-2, -1}};
  idle_passes::Counting counting;
  bool waited = true;
  qt_keyboard::WithTheQtViewInPlace([&](QtPresenter& view) {
    MainWindowView* main = qt_keyboard::ShowMainWindow(view);
    ASSERT_GT(view.DragDistance(), 3) << "a drift of 3 pixels stays inside the desktop's square";
    for (int16_t scale : {10, 25}) {
      SCOPED_TRACE(std::to_string(scale) + " %");
      Fresh();
      SelectWindow(WindowOf(design_));
      SetWindowScale(WindowOf(design_), scale, scale);
      ZoomLevel(design_) = scale;
      design_->snapToGridFlag = 1;  // the place grid of 50, the trace grid of 25
      ScrollWindowTo(WindowOf(design_), 700, 900);
      main->SyncNow();
      qt_keyboard::Settle();
      Rect pane{};
      GetWindowPaneRect(WindowOf(design_), kMainPane, &pane);
      BitClr(design_->designFlags, kDesignChangedBit);
      const std::string before = Picture();
      std::vector<hand_strokes::Stroke> clicks;
      for (size_t i = 0; i < std::size(drifts); ++i) {
        const Point press = presses[i % std::size(presses)];
        ASSERT_TRUE(PtInRect(Content(press), &pane)) << "the press shows";
        clicks.push_back(hand_strokes::Click(main->ToScreen(Global(press)), drifts[i]));
      }
      waited = waited && hand_strokes::RunWhileAHandStrokes(view, main, clicks);
      EXPECT_EQ(Picture(), before);
      EXPECT_FALSE(Changed());
      EXPECT_TRUE(Selected(board_.u3)) << "the last click, on U3's pad, reached the board";
    }
    // A quick drag of U1's pad beyond the desktop's drag distance, its first
    // step a pixel (the program may take its release in with its press): U1
    // moves.
    const Point datum = Datum(board_.u1);
    const int reach = view.DragDistance() + 10;
    waited = waited && hand_strokes::RunWhileAHandStrokes(
                           view, main, {hand_strokes::DragAcross(main->ToScreen(Global(presses[0])), reach)});
    EXPECT_GT(Datum(board_.u1).h, datum.h) << "the drag moved nothing";
    EXPECT_TRUE(Changed());
  });
  ASSERT_TRUE(waited) << "the program stopped running its idle passes, or XTest is missing";
}

}  // namespace
