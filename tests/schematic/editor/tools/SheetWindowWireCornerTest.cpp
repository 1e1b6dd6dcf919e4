// Tab while a straight wire is drawn flips the side of its next corner: once
// a tap, through the Qt view and through a real X server, however the press
// and the release fall among the window's idle passes.
#include <gtest/gtest.h>

#include <QCursor>
#include <chrono>
#include <mutex>
#include <thread>

#include "tests/schematic/editor/tools/SheetWindowTestSupport.h"
#include "tests/support/QtKeyboard.h"
#include "tests/support/XServer.h"

namespace {

// Tab tapped through the Qt view while a straight wire is drawn from a
// horizontal pin: the window's idle work reads it held and flips the side of
// the corner, once for the tap (the flip stays in view a moment), and the
// next click draws the stretch vertically first. On the former code the view
// never let Tab into the key state: the stretch ran horizontally first.
TEST_F(SheetWindowHandlerTest, TabThroughTheViewFlipsTheCornerOfTheNextStretch) {
  RunNullEvent();  // the start's untitled sheet opens first; this case's stays in front
  SelectWindow(window_);
  PinComponent(1, Point{100, 100});
  FacingPin(2, Point{200, 300}, Point{200, 310});
  SetSheetTool(sheet_, kStraightWireTool);
  Click(Point{100, 100});
  ASSERT_TRUE(ToolStateOf(sheet_).editInProgress);
  const uint8_t leaving = gWireCornerChoice;
  // The corner side is the program's, kept from one wire to the next: the
  // cases after this one find it as they would have.
  struct PutBack {
    uint8_t side;
    ~PutBack() { gWireCornerChoice = side; }
  } putBack{leaving};
  qt_keyboard::WithTheKeyboardInTheView([&](QWindow* window) {
    UserMouseMoved(Global(Point{200, 300}));
    qt_keyboard::Key(window, true, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    RunNullEvent();
    qt_keyboard::Key(window, false, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    RunNullEvent();
  });
  EXPECT_NE(gWireCornerChoice, leaving) << "Tab did not flip the corner";
  EXPECT_FALSE(IsKeyDown(kVKTab));
  ASSERT_TRUE(ToolStateOf(sheet_).editInProgress);
  Click(Point{200, 300});
  EXPECT_FALSE(ToolStateOf(sheet_).editInProgress);
  ASSERT_EQ(NetCount(), 1);
  SheetWire* wire = nullptr;
  for (SheetNetNode* node = sheet_->firstNet->firstNode; node && !wire; node = node->next) wire = node->wireSlots[0];
  ASSERT_NE(wire, nullptr);
  ASSERT_EQ(wire->vertexCount, 1);
  EXPECT_EQ(WireVertices(wire)[0].v, 200) << "the stretch runs vertically first";
  EXPECT_EQ(WireVertices(wire)[0].h, 100);
}

// Tab through the Qt view while a straight wire is drawn flips the side of
// the corner once a tap, also for a tap whose press and release both arrive
// before the window's next idle pass (as an ordinary tap does through the
// window system: the idle work reads the key once a pass), and once a pass
// while held, each flip kept in view for the pause of 12 ticks. On the
// former code a tap before the pass flipped nothing.
TEST_F(SheetWindowHandlerTest, EachTapOfTabFlipsTheCornerOnceAndAHoldOnceAPause) {
  RunNullEvent();  // the start's untitled sheet opens first; this case's stays in front
  SelectWindow(window_);
  PinComponent(1, Point{100, 100});
  SetSheetTool(sheet_, kStraightWireTool);
  Click(Point{100, 100});
  ASSERT_TRUE(ToolStateOf(sheet_).editInProgress);
  struct PutBack {
    uint8_t side;
    ~PutBack() { gWireCornerChoice = side; }
  } putBack{gWireCornerChoice};
  // p: Tab pressed, r: let go, '.': an idle pass.
  const struct {
    const char* what;
    const char* steps;
    int flips;
  } rows[] = {
      {"a tap before the pass", "pr..", 1},
      {"two taps, a pass after each", "pr.pr.", 2},
      {"held over a pass", "p.r.", 1},
      {"held over two passes", "p..r.", 2},
      {"no key", "..", 0},
  };
  qt_keyboard::WithTheKeyboardInTheView([&](QWindow* window) {
    UserMouseMoved(Global(Point{200, 300}));
    RunNullEvent();
    for (const auto& row : rows) {
      SCOPED_TRACE(row.what);
      int flips = 0;
      for (const char* step = row.steps; *step; ++step) {
        if (*step != '.') {
          qt_keyboard::Key(window, *step == 'p', Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
          continue;
        }
        const uint8_t before = gWireCornerChoice;
        const auto started = std::chrono::steady_clock::now();
        RunNullEvent();
        if (gWireCornerChoice == before) continue;
        ++flips;
        EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200)) << "kept in view";
      }
      EXPECT_EQ(flips, row.flips);
      EXPECT_FALSE(IsKeyDown(kVKTab));
    }
  });
  EXPECT_TRUE(ToolStateOf(sheet_).editInProgress);
  UserKeyDown(window_, kEscapeKey, 0);
}

// The idle passes the X server case watches, through the program's message
// filter: each null event's start, and the passes that flipped the corner
// side. The keyboard's thread reads them while the program's loop runs.
struct CornerPasses {
  std::mutex lock;
  int64_t begun = 0;
  uint8_t side = 0;
  std::vector<int64_t> flips;
  MessageFilter chained = nullptr;
};

CornerPasses gCornerPasses;

bool RecordCornerPass(const EventRecord* event) {
  if (event->what == kNullEvent) {
    std::lock_guard<std::mutex> hold(gCornerPasses.lock);
    ++gCornerPasses.begun;
    if (gWireCornerChoice != gCornerPasses.side) {
      gCornerPasses.flips.push_back(gCornerPasses.begun - 1);
      gCornerPasses.side = gWireCornerChoice;
    }
  }
  return gCornerPasses.chained ? gCornerPasses.chained(event) : true;
}

// Tab through a real X server while a straight wire is drawn: the key's
// press and its release reach the program as two events of the window
// system, 0 to 300 ms apart, while the program's own event loop runs its
// idle passes (every 20 ms; a flip keeps its pass 200 ms). Each tap is read,
// and no pass that begins after the release flips the corner again: a tap
// flips it once, a key held longer than the pause flips it again only in
// passes begun while it is still held. The keyboard waits for the
// program's passes, never for the clock, so a slow host passes as well. On
// the former code the release that came during a flip's pause stayed where
// Qt keeps held-back input, and the passes after it read the key as held: 12
// of the 16 taps flipped the corner twice or three times.
TEST_F(SheetWindowHandlerTest, EachTapOfTabThroughAnXServerFlipsTheCornerOnce) {
  if (!x_server::CaseDisplay()) {
    x_server::PrivateXServer server;
    ASSERT_TRUE(server.Started()) << server.Error();
    std::string error;
    EXPECT_EQ(x_server::RunCaseOnDisplay(server.Display(), &error), 0) << error;
    return;
  }
  // A child of the test program, its Qt on the X server.
  RunNullEvent();  // the start's untitled sheet opens first; this case's stays in front
  SelectWindow(window_);
  PinComponent(1, Point{100, 100});
  SetSheetTool(sheet_, kStraightWireTool);
  Click(Point{100, 100});
  ASSERT_TRUE(ToolStateOf(sheet_).editInProgress);
  struct PutBack {
    uint8_t side;
    ~PutBack() { gWireCornerChoice = side; }
  } putBack{gWireCornerChoice};
  gCornerPasses.side = gWireCornerChoice;
  gCornerPasses.chained = GetApplicationBlock()->messageFilter;
  GetApplicationBlock()->messageFilter = RecordCornerPass;
  struct Tap {
    int holdMs;
    // The passes begun when the press was sent, and once the X server had the release.
    int64_t pressed = 0, released = 0;
  };
  std::vector<Tap> taps;
  // Held 0 (an instant tap) to 300 ms. A release sent as a pass begins may
  // reach the program just after the pass read the key (let go as it is
  // read): the holds keep clear of the moment the next pass of a held key
  // begins, when a flip's pause ends (200 to 240 ms after the press).
  for (int round = 0; round < 2; ++round)
    for (int hold : {0, 12, 25, 50, 80, 120, 150, 300}) taps.push_back(Tap{hold});
  bool waited = true;
  int64_t end = 0;
  qt_keyboard::WithTheQtViewInPlace([&](QtPresenter& view) {
    MainWindowView* main = qt_keyboard::ShowMainWindow(view);
    QCursor::setPos(main->ToScreen(Global(Point{200, 300})));
    std::thread keyboard([&] {
      x_server::XTestKeyboard keys(x_server::CaseDisplay());
      auto passes = [] {
        std::lock_guard<std::mutex> hold(gCornerPasses.lock);
        return gCornerPasses.begun;
      };
      // Until the program has begun n passes; a minute without one is a
      // program that hangs (a safety net, not a pace).
      auto waitForPasses = [&](int64_t n) {
        for (int64_t seen = passes(), still = 0; seen < n; ++still) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          const int64_t now = passes();
          if (now != seen) still = 0;
          seen = now;
          if (still > 60000) return false;
        }
        return true;
      };
      waited = keys.Ready() && waitForPasses(5);
      for (Tap& tap : taps) {
        if (!waited) break;
        tap.pressed = passes();
        keys.Key("Tab", true);
        std::this_thread::sleep_for(std::chrono::milliseconds(tap.holdMs));
        keys.Key("Tab", false);
        tap.released = passes();
        // Passes enough for the release to be read and a flip's pause to end.
        waited = waitForPasses(tap.released + 3);
      }
      end = passes();
      QMetaObject::invokeMethod(
          main, [&view] { view.QuitEventLoop(); }, Qt::QueuedConnection);
    });
    view.RunEventLoop();
    keyboard.join();
  });
  GetApplicationBlock()->messageFilter = gCornerPasses.chained;
  ASSERT_TRUE(waited) << "the program stopped running its idle passes, or XTest is missing";
  for (size_t i = 0; i < taps.size(); ++i) {
    const Tap& tap = taps[i];
    const int64_t next = i + 1 < taps.size() ? taps[i + 1].pressed : end;
    auto flipsIn = [&](int64_t from, int64_t to) {
      return std::count_if(gCornerPasses.flips.begin(), gCornerPasses.flips.end(),
                           [&](int64_t pass) { return pass >= from && pass <= to; });
    };
    const auto held = flipsIn(tap.pressed, tap.released), late = flipsIn(tap.released + 1, next - 1);
    SCOPED_TRACE("tap " + std::to_string(i) + ", held " + std::to_string(tap.holdMs) + " ms");
    EXPECT_GE(held + late, 1) << "the tap was read";
    EXPECT_LE(late, held == 0 ? 1 : 0) << "flips in passes begun after the release";
  }
  EXPECT_TRUE(ToolStateOf(sheet_).editInProgress);
  UserKeyDown(window_, kEscapeKey, 0);
}

}  // namespace
