// The window model: the list and its order, FindWindowOfKind, activation,
// closing, invalidation and updates, panes with their local coordinates,
// scale and scrolling, and drawing into pane images.
#include <QImage>
#include <set>

#include "platform/draw/QuickDraw.h"
#include "tests/platform/ui/KitTestSupport.h"

namespace {

class WindowsTest : public KitTest {};

TEST_F(WindowsTest, ListOrderAndFindWindowOfKind) {
  WindowRef a = NewDoc(264, "A");
  WindowRef b = NewDoc(265, "B");
  WindowRef hidden = NewDoc(264, "Hidden", false);
  WindowRef c = NewDoc(264, "C");
  Rect pr{0, 0, 100, 60};
  WindowRef palette = NewFloatingWindow(&pr, "Palette", true, 300, 0, RecordingProc, nullptr);
  ASSERT_TRUE(a && b && hidden && c && palette);

  // New documents go in front of the documents, behind the floating windows.
  EXPECT_EQ(GetWindowList(), (std::vector<WindowRef>{palette, c, hidden, b, a}));
  EXPECT_EQ(FrontWindow(), c);  // never a floating window

  struct Case {
    WindowRef start;
    int16_t kind;
    int16_t flags;
    WindowRef expected;
  } cases[] = {
      {nullptr, 0, 0, c},                    // any kind: the front-most document
      {nullptr, 264, 0, c},                  // exact kind
      {c, 264, 0, a},                        // after start; the hidden one is skipped
      {c, 264, kFindHiddenWindows, hidden},  // unless asked for
      {nullptr, 265, 0, b},
      {b, 265, 0, nullptr},
      {nullptr, kDocumentWindowClass, 0, c},  // the document class
      {c, kDocumentWindowClass, 0, b},
      {b, kDocumentsAndDialogsKind, 0, a},
      {nullptr, 300, 0, palette},  // a floating window only by its kind
      {nullptr, 999, 0, nullptr},
  };
  for (const auto& t : cases)
    EXPECT_EQ(FindWindowOfKind(t.start, t.kind, t.flags), t.expected) << "kind " << t.kind << " flags " << t.flags;

  // Walking the list as the Window menu does.
  std::vector<std::string> titles;
  for (WindowRef w = FindWindowOfKind(nullptr, 0, 0); w; w = FindWindowOfKind(w, 0, 0)) titles.push_back(GetWTitle(w));
  EXPECT_EQ(titles, (std::vector<std::string>{"C", "B", "A"}));

  SelectWindow(a);
  EXPECT_EQ(FrontWindow(), a);
  EXPECT_EQ(GetWindowList()[1], a);
  ShowWindow(hidden);
  SendBehind(hidden, nullptr);
  EXPECT_EQ(GetWindowList().back(), hidden);
  EXPECT_EQ(GetWindowKind(c), 264);
  EXPECT_EQ(GetWindowClass(c), kDocumentWindowClass);
}

TEST_F(WindowsTest, ActivationGoesToTheFrontWindowBeforeTheNextEvent) {
  WindowRef a = NewDoc(264, "A");
  UpdateWindows();
  WindowRef b = NewDoc(264, "B");
  UpdateWindows();
  auto activations = [&](WindowRef w) {
    std::vector<int> out;
    for (const auto& m : log.Of(w, kActivateMessage)) out.push_back(m.activating);
    return out;
  };
  EXPECT_EQ(activations(a), (std::vector<int>{1, 0}));
  EXPECT_EQ(activations(b), (std::vector<int>{1}));
  SelectWindow(a);
  UpdateWindows();
  EXPECT_EQ(activations(a), (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(activations(b), (std::vector<int>{1, 0}));
  // Closing the front window activates the next one.
  DisposeWindow(a);
  UpdateWindows();
  EXPECT_EQ(activations(b), (std::vector<int>{1, 0, 1}));
}

TEST_F(WindowsTest, CloseRefusedByAProcedureStopsCloseAll) {
  WindowRef back = NewDoc(264, "Back");
  WindowRef refuses = NewDoc(264, "Refuses");
  WindowRef front = NewDoc(264, "Front");
  log.hook = [&](WindowRef w, const WindowMessage& m) {
    if (m.kind != kCloseBoxMessage) return -1;
    if (w == refuses) {
      CancelWindowClose();
      return 1;
    }
    DisposeWindow(w);  // inside its own procedure
    return 1;
  };
  EXPECT_FALSE(CloseAllWindows());
  EXPECT_FALSE(IsValidWindow(front));
  EXPECT_TRUE(IsValidWindow(refuses));
  EXPECT_TRUE(IsValidWindow(back));  // never asked
  EXPECT_TRUE(log.Of(back, kCloseBoxMessage).empty());

  // A procedure that leaves the close box to the kit: the window goes.
  log.hook = nullptr;
  EXPECT_TRUE(RequestWindowClose(back));
  EXPECT_FALSE(IsValidWindow(back));
  // A procedure that handles it but keeps the window open refuses.
  log.hook = [](WindowRef, const WindowMessage& m) { return m.kind == kCloseBoxMessage ? 1 : -1; };
  EXPECT_FALSE(RequestWindowClose(refuses));
  log.hook = nullptr;
  EXPECT_TRUE(CloseAllWindows());
  EXPECT_TRUE(GetWindowList().empty());
}

TEST_F(WindowsTest, InvalidationProducesUpdateMessages) {
  WindowRef w = NewDoc(264, "W", true, Rect{0, 0, 200, 300}, 0);
  UpdateWindows();
  // The first update: the created message first, then the whole pane.
  std::vector<uint8_t> kinds = log.Kinds(w);
  auto firstCreated = std::find(kinds.begin(), kinds.end(), kCreatedMessage);
  auto firstUpdate = std::find(kinds.begin(), kinds.end(), kUpdateMessage);
  ASSERT_NE(firstCreated, kinds.end());
  EXPECT_LT(firstCreated, firstUpdate);
  auto updates = log.Of(w, kUpdateMessage);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].pane, kMainPane);
  EXPECT_EQ(updates[0].updateRect.right, 300);
  EXPECT_EQ(updates[0].updateRect.bottom, 200);
  log.entries.clear();

  UpdateWindows();
  EXPECT_TRUE(log.Of(w, kUpdateMessage).empty());  // nothing pending

  Rect r1{10, 20, 30, 60}, r2{100, 150, 110, 160};
  InvalWindowRect(w, &r1);
  InvalWindowRect(w, &r2);
  Rect part{100, 150, 110, 160};
  ValidWindowRect(w, &part);  // taken back
  EXPECT_TRUE(WindowNeedsUpdate(w));
  GrafPtr port = GetWindowPort(w);
  UpdateWindows();
  updates = log.Of(w, kUpdateMessage);
  ASSERT_EQ(updates.size(), 1u);
  const Rect& u = updates[0].updateRect;
  EXPECT_EQ((std::vector<int>{u.top, u.left, u.bottom, u.right}), (std::vector<int>{10, 20, 30, 60}));
  EXPECT_EQ(log.entries.back().port, port);  // drawn through the pane's port
  EXPECT_FALSE(WindowNeedsUpdate(w));

  // Hidden windows wait until shown.
  HideWindow(w);
  InvalWindowPane(w, kMainPane);
  log.entries.clear();
  UpdateWindows();
  EXPECT_TRUE(log.Of(w, kUpdateMessage).empty());
  ShowWindow(w);
  UpdateWindows();
  EXPECT_EQ(log.Of(w, kUpdateMessage).size(), 1u);
}

TEST_F(WindowsTest, TheDefaultUpdateErasesAndThePortDrawsIntoThePaneImage) {
  WindowRef w = NewDoc(264, "W", true, Rect{0, 0, 100, 100}, 0);
  log.hook = [](WindowRef, const WindowMessage& m) {
    if (m.kind != kUpdateMessage) return -1;
    DefaultWindowProc(FrontWindow(), &m);  // erase first, as the programs do
    Rect box{10, 10, 20, 30};
    PaintRect(&box);
    return 1;
  };
  UpdateWindows();
  const QImage* image = GetWindowPaneImage(w, kMainPane);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->size(), QSize(100, 100));
  EXPECT_EQ(image->pixel(15, 15) & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(image->pixel(5, 5) & 0xFFFFFF, 0xFFFFFFu);

  // At half scale the same drawing covers half the pixels.
  SetWindowScale(w, 50, 50);
  UpdateWindows();
  EXPECT_EQ(image->pixel(7, 7) & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(image->pixel(12, 7) & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(image->pixel(12, 12) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(image->pixel(15, 15) & 0xFFFFFF, 0xFFFFFFu);
}

// A design-window layout: drawing area inset 50 by 37, edge bars 14, a tool
// palette and a status bar as child windows, scale 10, scrolled.
class PaneTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    window = NewDoc(264, "Design", true, Rect{0, 0, 400, 600}, 55);
    SetWindowDrawingInset(window, 50, 37);
    Rect extent{0, 0, 32000, 32000};
    SetWindowExtent(window, &extent);
    Rect pr{1, 1, 32001, 49};
    palette = NewChildWindow(window, &pr, 1, RecordingProc, nullptr);
    Rect sr{1, 50, 36, 32001};
    status = NewChildWindow(window, &sr, 2, RecordingProc, nullptr);
    SetWindowEdgeBars(window, 14, 14);
    SetWindowScale(window, 10, 10);
    ScrollWindowTo(window, 1000, 2000);
    UpdateWindows();
    log.entries.clear();
  }
  // The local points the window's procedure reads while the button is down,
  // as a drag does, for a mouse moved along the path (global points).
  std::vector<Point> TrackedMousePoints(std::vector<Point> path) {
    std::vector<Point> seen;
    log.hook = [&](WindowRef w, const WindowMessage& m) {
      if (w != window || m.kind != kMouseDownMessage) return -1;
      while (StillDown()) {
        Point p;
        GetMouse(&p);
        seen.push_back(p);
      }
      return 1;
    };
    Rect main;
    GetWindowPaneRect(window, kMainPane, &main);
    presenter.QueueMousePath(path);
    UserMouseDown(window, Point{int16_t(main.top), int16_t(main.left)}, kPrimaryButton, 0, 1);
    log.hook = nullptr;
    return seen;
  }
  WindowRef window = nullptr, palette = nullptr, status = nullptr;
};

TEST_F(PaneTest, LayoutScaleAndVisibleRect) {
  struct Case {
    int16_t pane;
    Rect rect;
  } cases[] = {
      {kCornerPane, {37, 50, 51, 64}},
      {kHorizontalBarPane, {37, 64, 51, 600 - kScrollBarWidth}},
      {kVerticalBarPane, {51, 50, 400 - kScrollBarWidth, 64}},
      {kMainPane, {51, 64, 400 - kScrollBarWidth, 600 - kScrollBarWidth}},
  };
  for (const auto& c : cases) {
    Rect r;
    GetWindowPaneRect(window, c.pane, &r);
    EXPECT_EQ((std::vector<int>{r.top, r.left, r.bottom, r.right}),
              (std::vector<int>{c.rect.top, c.rect.left, c.rect.bottom, c.rect.right}))
        << "pane " << c.pane;
  }
  Rect visible;
  GetWindowVisibleRect(window, &visible);
  // 521 x 334 pixels at 10 pixels per 100 units.
  EXPECT_EQ((std::vector<int>{visible.top, visible.left, visible.bottom, visible.right}),
            (std::vector<int>{2000, 1000, 2000 + 3340, 1000 + 5210}));
  int16_t sh = 0, sv = 0;
  GetWindowScale(window, &sh, &sv);
  EXPECT_EQ(sh, 10);
  EXPECT_EQ(sv, 10);

  // Scrolling stays within the extent.
  EXPECT_TRUE(ScrollWindowTo(window, 32000, -50));
  GetWindowVisibleRect(window, &visible);
  EXPECT_EQ(visible.right, 32000);
  EXPECT_EQ(visible.top, 0);
  EXPECT_FALSE(ScrollWindowTo(window, 32000, -50));
}

TEST_F(PaneTest, ClicksReachThePaneUnderThemInLocalCoordinates) {
  struct Case {
    Point content;  // v, h
    WindowRef target;
    int16_t pane;
    Point local;
  } cases[] = {
      {{10, 20}, palette, kMainPane, {9, 19}},             // the palette counts its own pixels
      {{20, 100}, status, kMainPane, {19, 50}},            // the status bar too
      {{100, 164}, window, kMainPane, {2490, 2000}},       // 100 pixels across: 1000 units
      {{40, 164}, window, kHorizontalBarPane, {3, 2000}},  // units across, pixels down
      {{151, 55}, window, kVerticalBarPane, {3000, 5}},    // units down, pixels across
      {{40, 55}, window, kCornerPane, {3, 5}},
  };
  for (const auto& c : cases) {
    log.entries.clear();
    UserMouseDown(window, c.content, kPrimaryButton, kEventShift, 1);
    UserMouseUp(Point{0, 0}, kPrimaryButton);
    auto downs = log.Of(c.target, kMouseDownMessage);
    ASSERT_EQ(downs.size(), 1u) << "at " << c.content.h << "," << c.content.v;
    EXPECT_EQ(downs[0].pane, c.pane);
    EXPECT_EQ(downs[0].where.h, c.local.h);
    EXPECT_EQ(downs[0].where.v, c.local.v);
    EXPECT_EQ(downs[0].shiftDown, 1);
    EXPECT_EQ(downs[0].clickCount, 1);
  }
  // A double click; a click in the inset gap between the panes reaches nobody.
  log.entries.clear();
  UserMouseDown(window, Point{100, 164}, kSecondaryButton, 0, 2);
  UserMouseUp(Point{0, 0}, kSecondaryButton);
  auto doubles = log.Of(window, kDoubleClickMessage);
  ASSERT_EQ(doubles.size(), 1u);
  EXPECT_EQ(doubles[0].button, kSecondaryButton);
  EXPECT_EQ(doubles[0].clickCount, 2);
  log.entries.clear();
  UserMouseDown(window, Point{36, 100}, kPrimaryButton, 0, 1);
  UserMouseUp(Point{0, 0}, kPrimaryButton);
  EXPECT_TRUE(log.Of(window, kMouseDownMessage).empty());
  EXPECT_TRUE(log.Of(status, kMouseDownMessage).empty());
}

TEST_F(PaneTest, ScrollBarAndWheelMessagesScrollByDefault) {
  log.entries.clear();
  Rect before, after;
  GetWindowVisibleRect(window, &before);
  UserScrollBar(window, kVerticalScrollBar, kScrollLineDown, 0);
  GetWindowVisibleRect(window, &after);
  EXPECT_EQ(after.top - before.top, 160);  // 16 pixels at scale 10
  ASSERT_EQ(log.Of(window, kScrollBarMessage).size(), 1u);
  EXPECT_EQ(log.Of(window, kScrollBarMessage)[0].scrollPart, kScrollLineDown);
  UserScrollBar(window, kHorizontalScrollBar, kScrollThumb, 5000);
  GetWindowVisibleRect(window, &after);
  EXPECT_EQ(after.left, 5000);
  UserWheel(window, Point{100, 164}, kVerticalScrollBar, -48, 0);
  Rect wheeled;
  GetWindowVisibleRect(window, &wheeled);
  EXPECT_EQ(wheeled.top, after.top - 480);
  // The panes that moved were updated after each event; the corner was not.
  std::set<int16_t> panes;
  for (const auto& m : log.Of(window, kUpdateMessage)) panes.insert(m.pane);
  EXPECT_EQ(panes, (std::set<int16_t>{kMainPane, kHorizontalBarPane, kVerticalBarPane}));
}

// Scrolled by rows: the bar's range and position are 32-bit rows, every part
// moves the top row (kept within 0 and the last top) and redraws the main
// pane, whose drawing stays put; a drag past the pane scrolls a row. Ending
// the mode gives the bar back to the extent.
TEST_F(WindowsTest, RowsScrollingCarriesRowsBeyondSixteenBits) {
  WindowRef window = NewDoc(7);
  SetWindowRowScrolling(window, 100000, 20);
  UpdateWindows();
  struct Step {
    int16_t part;  // 0: the wheel by `amount` pixels
    int32_t amount, top;
  } steps[] = {
      {kScrollLineDown, 0, 1},
      {kScrollPageDown, 0, 21},
      {kScrollThumb, 99990, 99990},
      {kScrollPageDown, 0, 100000},
      {kScrollLineDown, 0, 100000},
      {0, -48, 99997},
      {0, -5, 99996},
      {kScrollPageUp, 0, 99976},
      {kScrollThumb, -7, 0},
      {kScrollThumb, 40000, 40000},
  };
  for (const Step& step : steps) {
    log.entries.clear();
    if (step.part)
      UserScrollBar(window, kVerticalScrollBar, step.part, step.amount);
    else
      UserWheel(window, Point{100, 100}, kVerticalScrollBar, step.amount, 0);
    EXPECT_EQ(GetWindowTopRow(window), step.top) << step.part << " " << step.amount;
    ScrollBarState bar;
    GetWindowScrollBar(window, kVerticalScrollBar, &bar);
    EXPECT_EQ((std::vector<int32_t>{bar.minimum, bar.maximum, bar.value, bar.pageStep, bar.lineStep}),
              (std::vector<int32_t>{0, 100000, step.top, 20, 1}));
    Rect visible;
    GetWindowVisibleRect(window, &visible);
    EXPECT_EQ(visible.top, 0) << "the drawing does not move";
  }
  EXPECT_FALSE(log.Of(window, kUpdateMessage).empty());
  Rect visible;
  GetWindowVisibleRect(window, &visible);
  EXPECT_TRUE(AutoScrollWindow(window, Point{int16_t(visible.bottom + 3), 10}));
  EXPECT_EQ(GetWindowTopRow(window), 40001);
  EXPECT_TRUE(AutoScrollWindow(window, Point{-2, 10}));
  EXPECT_EQ(GetWindowTopRow(window), 40000);
  EXPECT_FALSE(AutoScrollWindow(window, Point{10, 10}));
  // A shorter range keeps the top row within it.
  SetWindowRowScrolling(window, 300, 20);
  EXPECT_EQ(GetWindowTopRow(window), 300);
  SetWindowRowScrolling(window, -1, 0);
  EXPECT_EQ(GetWindowTopRow(window), 0);
  EXPECT_FALSE(SetWindowTopRow(window, 5));
  Rect extent{0, 0, 1000, 400};
  SetWindowExtent(window, &extent);
  UserScrollBar(window, kVerticalScrollBar, kScrollLineDown, 0);
  GetWindowVisibleRect(window, &visible);
  EXPECT_EQ(visible.top, 16);
}

TEST_F(PaneTest, MouseTrackingFollowsThePathInLocalCoordinates) {
  Rect main;
  GetWindowPaneRect(window, kMainPane, &main);
  auto global = [&](int16_t x, int16_t y) { return Point{int16_t(y), int16_t(x)}; };  // bounds at 0,0
  const std::vector<Point> seen =
      TrackedMousePoints({global(main.left + 10, main.top + 10), global(main.left + 20, main.top + 5),
                          global(main.left + 30, main.top + 5)});
  ASSERT_EQ(seen.size(), 2u);  // the release comes with the last point
  EXPECT_EQ(seen[0].h, 1000 + 100);
  EXPECT_EQ(seen[0].v, 2000 + 100);
  EXPECT_EQ(seen[1].h, 1000 + 200);
  EXPECT_EQ(seen[1].v, 2000 + 50);
  EXPECT_FALSE(IsMouseButtonHeld());
}

// A press is a click until the mouse goes the drag distance from it (the
// scripted presenter's 4 pixels) along either axis, counted in pixels of the
// screen whatever the scale (here 10 units a pixel, so 3 pixels are 30
// units); from then on it is a drag, also back at the press, and the release
// beyond the square with nothing between counts. The next press is a click
// again.
TEST_F(PaneTest, APressIsAClickUntilTheMouseGoesTheDragDistance) {
  ASSERT_EQ(GetPresenter()->DragDistance(), Presenter::kDefaultDragDistance);
  struct Case {
    const char* what;
    std::vector<Point> moves;  // pixels from the press, the release at the last
    bool dragged;
  };
  const Case cases[] = {
      {"held still", {}, false},
      {"three pixels down and across", {{3, 3}}, false},
      {"three pixels up and left, and back", {{-3, -3}, {0, 0}}, false},
      {"four pixels across", {{0, 4}}, true},
      {"four pixels up", {{-4, 0}}, true},
      {"five pixels out and back", {{0, 5}, {0, 0}}, true},
      {"held still again", {}, false},
  };
  Rect main;
  GetWindowPaneRect(window, kMainPane, &main);
  const Point press{main.top, main.left};  // the window's bounds at 0,0: global as content
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Point> path{press};
    for (Point m : c.moves) path.push_back(Point{int16_t(press.v + m.v), int16_t(press.h + m.h)});
    bool leftAtPress = true, leftByRelease = false;
    log.hook = [&](WindowRef w, const WindowMessage& m) {
      if (w != window || m.kind != kMouseDownMessage) return -1;
      leftAtPress = PressLeftClickSquare();
      while (StillDown()) {
      }
      leftByRelease = PressLeftClickSquare();
      return 1;
    };
    presenter.QueueMousePath(path);
    UserMouseDown(window, press, kPrimaryButton, 0, 1);
    log.hook = nullptr;
    EXPECT_FALSE(leftAtPress);
    EXPECT_EQ(leftByRelease, c.dragged);
  }
}

TEST_F(PaneTest, AMouseFarBeyondSixteenBitsIsNeverReadAsNoPoint) {
  // Zoomed out at the extent's top left, a mouse far up and left lies beyond
  // 16 bits of local units; it stops one short of -32768, the coordinate the
  // programs' "no point" (both coordinates -32768) is made of.
  ScrollWindowTo(window, 0, 0);
  const Point far{-20000, -20000};
  const std::vector<Point> seen = TrackedMousePoints({far, far});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].v, -32767);
  EXPECT_EQ(seen[0].h, -32767);
}

TEST_F(PaneTest, DragGrayRectAndAutoScroll) {
  Rect dragged{};
  bool completed = false;
  log.hook = [&](WindowRef w, const WindowMessage& m) {
    if (w != window || m.kind != kMouseDownMessage) return -1;
    completed = DragGrayRect(m.where, &dragged);
    return 1;
  };
  Rect main;
  GetWindowPaneRect(window, kMainPane, &main);
  presenter.QueueMousePath(
      {Point{int16_t(main.top + 30), int16_t(main.left + 5)}, Point{int16_t(main.top + 40), int16_t(main.left + 2)}});
  UserMouseDown(window, Point{int16_t(main.top + 10), int16_t(main.left + 10)}, kPrimaryButton, 0, 1);
  EXPECT_TRUE(completed);
  EXPECT_EQ((std::vector<int>{dragged.top, dragged.left, dragged.bottom, dragged.right}),
            (std::vector<int>{2100, 1020, 2400, 1100}));

  // A point past the visible right edge scrolls a step and redraws at once.
  Rect visible;
  GetWindowVisibleRect(window, &visible);
  log.entries.clear();
  EXPECT_TRUE(AutoScrollWindow(window, Point{int16_t(visible.top + 10), int16_t(visible.right + 5)}));
  Rect after;
  GetWindowVisibleRect(window, &after);
  EXPECT_EQ(after.left, visible.left + 160);
  EXPECT_FALSE(log.Of(window, kUpdateMessage).empty());
  EXPECT_FALSE(AutoScrollWindow(window, Point{int16_t(after.top + 10), int16_t(after.left + 10)}));
}

TEST_F(PaneTest, InvalidatingInUnitsOfAScaledPane) {
  SetWindowPane(window, kMainPane);
  Rect units{2100, 1100, 2200, 1300};  // 10 x 20 pixels at (10, 10) of the pane
  InvalWindowRect(window, &units);
  UpdateWindows();
  auto updates = log.Of(window, kUpdateMessage);
  ASSERT_EQ(updates.size(), 1u);
  const Rect& u = updates[0].updateRect;
  EXPECT_EQ((std::vector<int>{u.top, u.left, u.bottom, u.right}), (std::vector<int>{2100, 1100, 2200, 1300}));
  // The edge bar counts pixels down and units across.
  SetWindowPane(window, kHorizontalBarPane);
  Rect bar{0, 1000, 14, 1500};
  InvalWindowRect(window, &bar);
  log.entries.clear();
  UpdateWindows();
  updates = log.Of(window, kUpdateMessage);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].pane, kHorizontalBarPane);
  EXPECT_EQ(updates[0].updateRect.left, 1000);
  EXPECT_EQ(updates[0].updateRect.right, 1500);
  EXPECT_EQ(updates[0].updateRect.bottom, 14);
}

TEST_F(PaneTest, ChildrenGoWithTheirParent) {
  EXPECT_EQ(GetWindowParent(palette), window);
  EXPECT_EQ(GetChildWindows(window), (std::vector<WindowRef>{status, palette}));
  BringToFront(palette);
  EXPECT_EQ(GetChildWindows(window).front(), palette);
  EXPECT_EQ(FindWindowOfKind(nullptr, 1, kFindHiddenWindows), nullptr);  // children: not listed
  DisposeWindow(window);
  EXPECT_FALSE(IsValidWindow(palette));
  EXPECT_FALSE(IsValidWindow(status));
}

TEST_F(WindowsTest, DesktopRectangles) {
  UserClientAreaSize(800, 600);
  Rect client;
  GetMDIClientRect(&client);
  EXPECT_EQ(client.right, 800);
  EXPECT_EQ(client.bottom, 600);
  Rect def;
  GetDefaultDocumentRect(&def);
  EXPECT_LE(def.right, 796);
  EXPECT_LE(def.bottom, 596);
  EXPECT_GE(def.top, 26);
  EXPECT_GT(def.right - def.left, 300);

  struct Case {
    Rect in;
    bool fits;
    Rect out;
  } cases[] = {
      {{40, 10, 140, 210}, true, {40, 10, 140, 210}},
      {{10, 10, 110, 210}, true, {26, 10, 126, 210}},      // room for the title bar
      {{550, 700, 650, 900}, true, {496, 596, 596, 796}},  // moved inside
      {{-50, -50, 2000, 2000}, true, {26, 4, 596, 796}},   // cut to the area
      {{10, 10, 10, 210}, false, {10, 10, 10, 210}},       // empty
      {{10, 10, 30, 40}, false, {10, 10, 30, 40}},         // too small
  };
  for (const auto& c : cases) {
    Rect r = c.in;
    EXPECT_EQ(FitRectToDesktop(&r), c.fits);
    EXPECT_EQ((std::vector<int>{r.top, r.left, r.bottom, r.right}),
              (std::vector<int>{c.out.top, c.out.left, c.out.bottom, c.out.right}));
  }
  UserClientAreaSize(1024, 700);
  SetMainWindowMaximized(true);
  EXPECT_TRUE(IsMainWindowMaximized());
  SetMainWindowMaximized(false);
}

TEST_F(WindowsTest, KeysGoToTheFrontWindowAndHeldKeysAreReadable) {
  WindowRef w = NewDoc(264, "W");
  UserKeyDown(nullptr, kUpArrowKey, kEventShift);
  auto keys = log.Of(w, kKeyMessage);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].key, kUpArrowKey);
  EXPECT_EQ(keys[0].shiftDown, 1);
  EXPECT_TRUE(IsKeyDown(kVKShift));
  EXPECT_FALSE(IsKeyDown(kVKControl));
  UserKeyState(kVKEscape, true);
  EXPECT_TRUE(IsEscapeKeyDown());
  UserKeyState(kVKEscape, false);
  EXPECT_FALSE(IsEscapeKeyDown());
  UserKeyState(kVKLeftButton, true);
  EXPECT_TRUE(IsKeyDown(kVKLeftButton));
  EXPECT_TRUE(Button());
  UserKeyState(kVKLeftButton, false);
}

TEST_F(WindowsTest, TheMessageFilterSeesEveryEventFirst) {
  WindowRef w = NewDoc(264, "W");
  static std::vector<uint16_t> seen;
  static bool swallow = true;
  seen.clear();
  GetApplicationBlock()->messageFilter = [](const EventRecord* e) {
    seen.push_back(e->what);
    return !swallow;
  };
  UserKeyDown(w, 'a', 0);
  UserMouseDown(w, Point{50, 50}, kPrimaryButton, 0, 1);
  UserMouseUp(Point{0, 0}, kPrimaryButton);
  EXPECT_TRUE(log.Of(w, kKeyMessage).empty());
  EXPECT_TRUE(log.Of(w, kMouseDownMessage).empty());
  swallow = false;
  UserKeyDown(w, 'a', 0);
  EXPECT_EQ(log.Of(w, kKeyMessage).size(), 1u);
  RunNullEvent();
  EXPECT_FALSE(log.Of(w, kIdleMessage).empty());
  EXPECT_EQ(seen, (std::vector<uint16_t>{kKeyDownEvent, kMouseDownEvent, kMouseUpEvent, kKeyDownEvent, kNullEvent}));
  GetApplicationBlock()->messageFilter = nullptr;
}

TEST_F(WindowsTest, CursorsAndTheirResources) {
  SetCursorByID(kWatchCursor);
  SetCursorByID(kWatchCursor);  // no change, no news
  SetCursorByID(kArrowCursor);
  EXPECT_EQ(presenter.CursorChanges(), (std::vector<int16_t>{kWatchCursor, kArrowCursor}));
  CursorImage c;
  ASSERT_TRUE(LoadCursorResource(9000, &c));
  EXPECT_EQ(c.hotSpot.h, 7);
  EXPECT_EQ(c.pixels[3][3], 1);
  EXPECT_EQ(c.pixels[4][4], 2);
  EXPECT_EQ(c.pixels[0][0], 0);
  struct Bad {
    const char* text;
    const char* why;
  } bad[] = {
      {"", "no \"cursor\" line"},
      {"cursor 16 2\n", "hot spot"},
      {"cursor 1 1\n................\n", "16 rows"},
      {"cursor 1 1\n......Z.........\n", "unknown pixel"},
      {"cursor 1 1\n.......\n", "16 pixels"},
  };
  for (const auto& b : bad) {
    std::string error;
    EXPECT_FALSE(ParseCursorResource(b.text, &c, &error)) << b.text;
    EXPECT_NE(error.find(b.why), std::string::npos) << error;
  }
  MessageBeep(0);
  EXPECT_EQ(presenter.Beeps(), 1);
  SetCursorByID(kArrowCursor);
}

}  // namespace
