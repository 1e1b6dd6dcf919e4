// A person's click or key that arrives while the program's idle work (a null
// event) runs is not lost. The idle work reads the state of the keys, which
// lets the presenter bring the display up to date; were the presenter to take
// the person's input in then, the model, busy inside the null event, could
// only record its state, and the click would reach nothing. So the idle work's
// pump holds the input for the event loop, which hands it over once the idle
// work is done. Escape is the exception: long idle work (the router's
// continuation) polls it to stop.
#include "platform/ui/Dialogs.h"
#include "platform/ui/Presenter.h"
#include "tests/platform/ui/KitTestSupport.h"

namespace {

// A presenter with a click of the person waiting in its queue, as the Qt view
// has one when the person clicks while the idle work runs. The input pump
// hands it over at once (inside the idle work); the holding pump leaves it for
// the event loop's next turn.
class WaitingClickPresenter : public QuietTestPresenter {
 public:
  WaitingClickPresenter() : previous_(SetPresenter(this)) {}
  ~WaitingClickPresenter() override { SetPresenter(previous_); }

  void QueueClick(WindowRef window, Point at) {
    window_ = window;
    at_ = at;
  }
  // The event loop's turn after the null event.
  void RunEventLoopTurn() { HandOver(); }

  void PumpEvents() override {
    ++inputPumps;
    HandOver();
  }
  void PumpEventsHoldingInput() override { ++holdingPumps; }

  int inputPumps = 0;
  int holdingPumps = 0;

 private:
  void HandOver() {
    if (!window_) return;
    WindowRef w = window_;
    window_ = nullptr;
    UserMouseDown(w, at_, kPrimaryButton, 0, 1);
    UserMouseUp(at_, kPrimaryButton);
  }
  Presenter* previous_;
  WindowRef window_ = nullptr;
  Point at_{0, 0};
};

class IdleInputTest : public KitTest {};

TEST_F(IdleInputTest, AClickDuringIdleWorkThatReadsAModifierReachesTheWindowAfterIt) {
  WaitingClickPresenter waiting;
  WindowRef w = NewDoc(264, "Design");
  UpdateWindows();
  bool controlRead = false;
  log.hook = [&](WindowRef window, const WindowMessage& m) {
    if (window != w || m.kind != kIdleMessage) return -1;
    // The person clicks while the idle work runs; it then reads Ctrl for its
    // cursor, as the design window does.
    waiting.QueueClick(w, Point{100, 120});
    controlRead = !IsKeyDown(kVKControl);
    return 0;
  };
  RunNullEvent();
  EXPECT_TRUE(controlRead);
  EXPECT_EQ(waiting.inputPumps, 0) << "the idle work took the person's input in";
  EXPECT_GE(waiting.holdingPumps, 1);
  EXPECT_TRUE(log.Of(w, kMouseDownMessage).empty()) << "nothing is dispatched inside the idle work";
  log.hook = nullptr;
  waiting.RunEventLoopTurn();
  auto downs = log.Of(w, kMouseDownMessage);
  ASSERT_EQ(downs.size(), 1u) << "the click was lost";
  EXPECT_EQ(downs[0].where.v, 100);
  EXPECT_EQ(downs[0].where.h, 120);
}

TEST_F(IdleInputTest, EscapeStillReachesLongIdleWorkAndCommandsTakeInputAsBefore) {
  WaitingClickPresenter waiting;
  WindowRef w = NewDoc(264, "Design");
  UpdateWindows();
  log.hook = [&](WindowRef window, const WindowMessage& m) {
    if (window != w || m.kind != kIdleMessage) return -1;
    UserKeyState(kVKEscape, true);  // the person stops the router
    return IsEscapeKeyDown() ? 1 : 0;
  };
  RunNullEvent();
  EXPECT_EQ(waiting.inputPumps, 1) << "Escape is read with the input let in";
  log.hook = nullptr;
  UserKeyState(kVKEscape, false);
  // Outside the idle work (a command's long loop) the keys are read as before.
  waiting.inputPumps = waiting.holdingPumps = 0;
  EXPECT_FALSE(IsKeyDown(kVKShift));
  EXPECT_EQ(waiting.inputPumps, 1);
  EXPECT_EQ(waiting.holdingPumps, 0);
}

}  // namespace
