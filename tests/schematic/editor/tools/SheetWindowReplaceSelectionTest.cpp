// Edit > Replace Selection in the sheet window: parts replaced at once are
// weighed against one another and with the wires between them as they will
// lie, and the window shows the new part with its hilite.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTimer>

#include "tests/schematic/editor/tools/SheetWindowTestSupport.h"
#include "tests/support/QtKeyboard.h"

namespace {

// R2 and R3, each wired to a part of its own, replaced at once by the
// amplifier (Edit > Replace Selection): their new pins are weighed against
// one another, not only against the sheet. Both new pins at one point (the
// wires moved to them meeting there) would be drawn joined while the net list
// keeps the nets apart: both are left as they were. Or R3's new pin would
// rest on a free pin, so that R3 stays with its wire through the point
// (200, 200), where R2's new pin comes: R2 is left too. One grid step aside
// (R3's pin 10 right, R2's 10 below the wire) R2 is replaced. Whatever is
// replaced or left, the window then shows what a whole redraw shows. On the
// former code both were replaced at the one point, and R2 was put down on
// R3's wire; later R2 was replaced beside R3, left, but not drawn.
TEST_F(SheetWindowHandlerTest, PartsReplacedAtOnceAreWeighedAgainstOneAnother) {
  RunNullEvent();
  SelectWindow(window_);
  enum Case { kPinOnPin, kOnTheWireOfOneLeft };
  TakeUpAmplifierToPlace();
  SetSheetTool(sheet_, kSelectTool);
  const Point ampPin = AmplifierPin();
  auto shifted = [](Point p, int v, int h) { return Point{int16_t(p.v + v), int16_t(p.h + h)}; };
  auto part = [&](int16_t id, const char* designator, Point pin, Point body) {
    return DesignatedPart(id, designator, pin, body);
  };
  // Replaced, R2's new pin lands here (the amplifier's pin 1 put there).
  auto landsAt = [&](SheetComponent* c, Point p) { c->stored.position = shifted(p, -ampPin.v, -ampPin.h); };
  const Point target{200, 200};
  const Named<Case> cases[] = {{kPinOnPin, "both new pins at one point"},
                               {kOnTheWireOfOneLeft, "on the wire of the one left"}};
  for (const Named<Case>& row : cases)
    for (int16_t off : {0, 10}) {
      const Case kind = row.value;
      SCOPED_TRACE(std::string(row.name) + ", off " + std::to_string(off));
      EmptySheet();
      ClearSheetSelection(sheet_);
      // Each part's body on the side away from its wire.
      const Point r2Pin = kind == kPinOnPin ? Point{240, 200} : Point{140, 200}, r3Pin{200, 240};
      const int16_t r3Body = kind == kPinOnPin ? -10 : 10;
      SheetComponent* r2 = part(2, "R2", r2Pin, shifted(r2Pin, -10, 0));
      SheetComponent* r3 = part(3, "R3", r3Pin, shifted(r3Pin, 0, r3Body));
      Point r8Pin{};
      if (kind == kPinOnPin) {
        // R2's wire down from (240, 200) to R8, R3's right to R9: moved to
        // the new pins, both start at the point.
        r8Pin = Point{300, 200};
        part(8, "R8", r8Pin, shifted(r8Pin, 10, 0));
        part(9, "R9", Point{200, 300}, Point{200, 310});
        DrawWire({r2Pin, r8Pin});
        DrawWire({r3Pin, Point{200, 300}});
        landsAt(r2, target);
        landsAt(r3, shifted(target, 0, off));
      } else {
        // R3's wire left through the point to R9; its new pin would rest on
        // U5's free pin. R2 above, wired right to R8.
        r8Pin = Point{140, 300};
        part(8, "R8", r8Pin, shifted(r8Pin, 0, 10));
        part(9, "R9", Point{200, 140}, Point{200, 130});
        part(5, "U5", Point{260, 240}, Point{270, 240});
        DrawWire({r2Pin, r8Pin});
        DrawWire({r3Pin, Point{200, 140}});
        landsAt(r2, shifted(target, off, 0));
        landsAt(r3, Point{260, 240});
      }
      ASSERT_EQ(DrawnAcrossUnjoined(), std::vector<std::string>{});
      Click(shifted(r2Pin, -8, 0));
      Drag({shifted(r3Pin, 0, r3Body * 8 / 10)}, kEventShift);
      ASSERT_TRUE(r2->stored.componentFlags[0] & kComponentSelected);
      ASSERT_TRUE(r3->stored.componentFlags[0] & kComponentSelected);
      const std::string netList = WrittenNetList();
      const size_t messages = presenter_.Messages().size();
      MainPaneRedrawn(window_);
      EXPECT_EQ(SendCommand(window_, kReplaceSelectionCommand, 0), 1);
      // The window shows what the sheet holds, the part left and the one replaced.
      const QImage after = MainPaneNow(window_);
      EXPECT_TRUE(after == MainPaneRedrawn(window_));
      // Where the wire from R8 now starts: R2's pin, old or new.
      SheetWire* w = WireEndingAt(r8Pin);
      ASSERT_NE(w, nullptr);
      const std::pair<int, int> r2Now = PointsFrom(w, r8Pin).back();
      const bool refused = off == 0 || kind == kOnTheWireOfOneLeft;
      EXPECT_EQ(presenter_.Messages().size(), messages + (refused ? 1 : 0));
      if (presenter_.Messages().size() > messages) {
        EXPECT_EQ(presenter_.Messages().back().request.text, kRestsOnUnjoinedMessage);
      }
      if (off == 0) {
        EXPECT_EQ(r2Now, (std::pair<int, int>{r2Pin.v, r2Pin.h}));
        EXPECT_EQ(WrittenNetList(), netList);
      } else {
        const Point landed = kind == kPinOnPin ? target : shifted(target, off, 0);
        EXPECT_EQ(r2Now, (std::pair<int, int>{landed.v, landed.h}));
        EXPECT_EQ(ListedWith(WrittenNetList(), "R8 1"), (std::vector<std::string>{"R2 1", "R8 1"}));
      }
      EndWiringCase();
    }
  SetSheetTool(sheet_, kSelectTool);
  CloseSymbolLibrary();
}

// R2 and R3, wired to each other along v 200, replaced at once by the
// amplifier (Edit > Replace Selection), whose pins come 40 points lower: the
// wire between them goes from new pin to new pin along v 240, and is weighed
// so. Where U5's wire to U6 lies along v 240 it would look joined to it:
// both parts are left as they were, with the message. With that wire one
// grid step lower, or with U7's free pin halfway along the slants from each
// new pin to the other part's old pin (where the wire never lies), both are
// replaced, their net joining nothing more. On the former code the wire was
// weighed as those slants: R2 and R3 were put down along U5's wire without a
// word, and left for U7's pin.
TEST_F(SheetWindowHandlerTest, AWireBetweenTwoPartsReplacedAtOnceIsWeighedAsItWillLie) {
  RunNullEvent();
  SelectWindow(window_);
  enum Case { kAlongAWire, kAlongAWireAStepLower, kFreePinOnTheSlants };
  TakeUpAmplifierToPlace();
  SetSheetTool(sheet_, kSelectTool);
  const Point ampPin = AmplifierPin();
  const Point r2Pin{200, 100}, r3Pin{200, 300};
  const Named<Case> cases[] = {
      {kAlongAWire, "along a wire"},
      {kAlongAWireAStepLower, "along a wire a grid step lower"},
      {kFreePinOnTheSlants, "a free pin on the slants"},
  };
  for (const Named<Case>& row : cases) {
    const Case kind = row.value;
    SCOPED_TRACE(row.name);
    EmptySheet();
    ClearSheetSelection(sheet_);
    // Each part's body above its pin; replaced, its new pin comes 40 lower.
    SheetComponent* r2 = DesignatedPart(2, "R2", r2Pin, Point{190, 100});
    SheetComponent* r3 = DesignatedPart(3, "R3", r3Pin, Point{190, 300});
    DrawWire({r2Pin, r3Pin});
    for (SheetComponent* c : {r2, r3})
      c->stored.position = Point{int16_t(c->firstElement->head.points[0].v + 40 - ampPin.v),
                                 int16_t(c->firstElement->head.points[0].h - ampPin.h)};
    if (kind == kFreePinOnTheSlants) {
      DesignatedPart(7, "U7", Point{220, 200}, Point{230, 200});
    } else {
      const int16_t v = kind == kAlongAWire ? 240 : 250;
      DesignatedPart(5, "U5", Point{v, 150}, Point{int16_t(v + 10), 150});
      DesignatedPart(6, "U6", Point{v, 250}, Point{int16_t(v + 10), 250});
      DrawWire({Point{v, 150}, Point{v, 250}});
    }
    ASSERT_EQ(DrawnAcrossUnjoined(), std::vector<std::string>{});
    Click(Point{192, 100});
    Drag({Point{192, 300}}, kEventShift);
    ASSERT_TRUE(r2->stored.componentFlags[0] & kComponentSelected);
    ASSERT_TRUE(r3->stored.componentFlags[0] & kComponentSelected);
    const std::string netList = WrittenNetList();
    const size_t messages = presenter_.Messages().size();
    EXPECT_EQ(SendCommand(window_, kReplaceSelectionCommand, 0), 1);
    // The wire between them, from R3's pin to R2's, old or new.
    const bool refused = kind == kAlongAWire;
    const int16_t down = refused ? 0 : 40;
    const Point r3Now{int16_t(r3Pin.v + down), r3Pin.h};
    SheetWire* between = WireEndingAt(r3Now);
    EXPECT_TRUE(between && (PointsFrom(between, r3Now).back() == std::pair<int, int>{r2Pin.v + down, r2Pin.h}));
    EXPECT_EQ(presenter_.Messages().size(), messages + (refused ? 1 : 0));
    if (refused) {
      const std::string told =
          presenter_.Messages().size() > messages ? presenter_.Messages().back().request.text : std::string();
      EXPECT_TRUE(told == kMoveRunsWireAcrossMessage || told == kMoveRunsWireAlongMessage) << told;
      EXPECT_EQ(WrittenNetList(), netList);
    } else {
      EXPECT_EQ(ListedWith(WrittenNetList(), "R2 1"), (std::vector<std::string>{"R2 1", "R3 1"}));
    }
    EndWiringCase();
  }
  SetSheetTool(sheet_, kSelectTool);
  CloseSymbolLibrary();
}

// The program's loop under the Qt view, let run for a number of idle passes.
struct IdlePassesToRun {
  int left = 0;
  bool (*chained)(const EventRecord*) = nullptr;
  QtPresenter* view = nullptr;
};

IdlePassesToRun gIdlePassesToRun;

bool QuitAfterIdlePasses(const EventRecord* event) {
  if (event->what == kNullEvent && gIdlePassesToRun.left > 0 && --gIdlePassesToRun.left == 0)
    gIdlePassesToRun.view->QuitEventLoop();
  return gIdlePassesToRun.chained ? gIdlePassesToRun.chained(event) : true;
}

// R2 selected with its designator (a band with Alt round the designator, a
// Shift-click on the body), nudged a step and replaced by the amplifier
// through Edit > Replace Selection: the window then shows what a whole
// redraw shows (the amplifier, not R2), with the hilite round the amplifier
// alone; the designator R2 left the sheet with the old part, so nothing
// counts as selected that the hilite does not show; and the nudge can no
// longer be undone, R2 being gone. The former code drew nothing (R2 stayed
// on screen until a redraw, which showed R2's hilite over the amplifier's
// edge), still counted the freed designator selected and kept the undo.
TEST_F(SheetWindowHandlerTest, ReplaceSelectionDrawsTheNewPartWithItsHilite) {
  RunNullEvent();
  SelectWindow(window_);
  TakeUpAmplifierToPlace();
  SetSheetTool(sheet_, kSelectTool);
  // R2's body from (190, 150) to (210, 190), its pin out to the right; the
  // amplifier (40 high, 30 wide) comes at (180, 150).
  SheetComponent* r2 = FacingPin(2, Point{200, 200}, Point{200, 190});
  AppendSheetElement(NewRectElement(kElementRect, Point{190, 150}, Point{210, 190}, 1, 0, 0, false), &r2->firstElement,
                     &r2->lastElement);
  GetComponentBounds(r2);
  r2->stored.position = Point{180, 150};
  ReserveNumber(sheet_->componentIdSet, 2, kMaxSixteenBitNumber);
  SheetText* designator = AddSheetTextOfKind(sheet_, kTextRefDes, "R2");
  SetSheetTextOwnerId(designator, 2);
  OffsetRect(&designator->stored.bounds, 150, 160);
  const Rect d = designator->stored.bounds;
  Drag({Point{int16_t(d.top - 4), int16_t(d.left - 4)}, Point{int16_t(d.bottom + 2), int16_t(d.right + 2)}}, kEventAlt);
  Drag({Point{200, 170}}, kEventShift);
  ASSERT_EQ(sheet_->selectedComponentCount, 1);
  ASSERT_EQ(sheet_->selectedTextCount, 1);
  // Nudged up a step: Undo would move R2 back.
  UserKeyDown(window_, kUpArrowKey, 0);
  ASSERT_EQ(GetSheetUndo(sheet_)->kind, kUndoMove);
  MainPaneRedrawn(window_);
  // Chosen from the Qt view's Edit menu while the program's own loop runs:
  // once it has had its idle passes, the view shows what it shows after
  // Edit > Redraw Window.
  QImage shown, shownRedrawn;
  qt_keyboard::WithTheQtViewInPlace([&](QtPresenter& view) {
    MainWindowView* main = qt_keyboard::ShowMainWindow(view);
    WindowView* pane = main->ViewOf(window_);
    ASSERT_NE(pane, nullptr);
    auto runIdlePasses = [&](const std::function<void()>& first) {
      gIdlePassesToRun = {3, GetApplicationBlock()->messageFilter, &view};
      GetApplicationBlock()->messageFilter = QuitAfterIdlePasses;
      QTimer::singleShot(0, main, first);
      view.RunEventLoop();
      GetApplicationBlock()->messageFilter = gIdlePassesToRun.chained;
      return pane->grab().toImage();
    };
    // The menus are made again as the loop runs: the item is looked up as
    // the person opens the menu.
    bool chosen = false;
    auto choose = [&] {
      QMenu* edit = main->BarMenu(300);
      if (!edit) return;
      Q_EMIT edit->aboutToShow();
      for (QAction* a : edit->actions())
        if (a->text().contains(QStringLiteral("Replace Selection")) && a->isEnabled() && !chosen) {
          chosen = true;
          a->trigger();
        }
    };
    runIdlePasses([] {});  // the window shown, drawn whole once
    shown = runIdlePasses(choose);
    ASSERT_TRUE(chosen) << "Edit > Replace Selection was not offered";
    shownRedrawn = runIdlePasses([] { InvalFrontWindowPanes(true, true); });
  });
  ASSERT_FALSE(shown.isNull());
  EXPECT_TRUE(shown == shownRedrawn) << "the Qt view after the command differs from a whole redraw";
  SheetComponent* amp = sheet_->lastComponent;
  ASSERT_NE(amp, nullptr);
  ASSERT_EQ(GetSheetComponentSymbolName(amp, sheet_->namePool), "AMP");
  const QImage after = MainPaneNow(window_);
  EXPECT_TRUE(after == MainPaneRedrawn(window_));
  const Rect extent = ComponentExtent(amp);
  std::vector<std::vector<int16_t>> hilited;
  for (const Rect& r : SheetHilite(sheet_)->rects) hilited.push_back({r.top, r.left, r.bottom, r.right});
  EXPECT_EQ(hilited, (std::vector<std::vector<int16_t>>{{extent.top, extent.left, extent.bottom, extent.right}}));
  EXPECT_EQ(sheet_->selectedComponentCount, 1);
  EXPECT_EQ(sheet_->singleSelectedComponent, amp);
  EXPECT_EQ(sheet_->selectedTextCount, 0);
  EXPECT_EQ(sheet_->singleSelectedText, nullptr);
  EXPECT_EQ(GetSheetUndo(sheet_)->kind, kUndoNothing);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  CloseSymbolLibrary();
}

// The example's U1 clicked, the wire from the junction MID to its pin 3
// Shift-clicked (the window's current wire), and U1 replaced by a symbol of
// pin 1 alone (Edit > Replace Selection): pins 3 and 2 go, with their wires,
// the current one among them, and the sheet keeps no current wire. The window
// then draws, Edit > Reroute runs and Space (which turns a current stub's
// arrow) is pressed, and the sheet stays whole: MID joins R1 and R2 alone,
// U1 (now RES) on its pin 1. The former code kept the freed wire as the
// current one: the window drew it, and Reroute and Space wrote through it.
TEST_F(SheetWindowHandlerTest, AWireReplaceSelectionTakesAwayIsNoLongerTheCurrentWire) {
  RunNullEvent();
  OpenExampleSheet(false);
  ASSERT_TRUE(sheet_fixture::WriteTestLibrary(scratch_.File("RES.SLB"), {"RES"}));
  FSSpec spec{};
  ASSERT_EQ(FSMakeFSSpec(scratch_.Path(), "RES.SLB", &spec), noErr);
  ASSERT_EQ(OpenSymbolLibrary(&spec), noErr);
  ASSERT_TRUE(SelectLibrarySymbol(1));
  SetSheetTool(sheet_, kSelectTool);
  Click(Point{170, 215});                // U1's body
  Drag({Point{160, 140}}, kEventShift);  // the wire from MID to U1's pin 3
  ASSERT_EQ(sheet_->selectedComponentCount, 1);
  const SheetWire* mid = sheet_->currentWire;
  ASSERT_NE(mid, nullptr);
  ASSERT_TRUE(mid->start.v == 160 && mid->end.v == 160 && std::min(mid->start.h, mid->end.h) == 105);
  EXPECT_EQ(SendCommand(window_, kReplaceSelectionCommand, 0), 1);
  EXPECT_EQ(sheet_->currentWire, nullptr);
  MainPaneRedrawn(window_);
  EXPECT_EQ(SendCommand(window_, kRerouteCommand, 0), 1);
  UserKeyDown(window_, ' ', 0);
  UpdateWindows();
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
  const std::string netList = WrittenNetList();
  EXPECT_EQ(ListedWith(netList, "R1 2"), (std::vector<std::string>{"R1 2", "R2 1"}));
  EXPECT_EQ(ListedWith(netList, "U1 1"), std::vector<std::string>{});
  EXPECT_EQ(GetSheetComponentSymbolName(sheet_->lastComponent, sheet_->namePool), "RES");
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  CloseSymbolLibrary();
}

}  // namespace
