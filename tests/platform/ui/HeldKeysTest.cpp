// The test main lets go of every key, modifier and mouse button when a case
// ends, in the kit and in Qt's record of the keyboard: a case that ends
// holding Ctrl and a letter leaves the next case, whichever it is, with
// nothing held, under a scripted presenter and with the Qt view in place.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QWindow>
#include <string>

#include "platform/testing/ScriptedPresenter.h"
#include "platform/ui/Events.h"
#include "tests/support/QtKeyboard.h"

namespace {

const int16_t kHeldKeyCodes[] = {kVKShift, kVKControl, kVKMenu, 'K', kVKLeftButton, kVKRightButton};

// Ctrl pressed at the Qt view's window, then (the view gone) Ctrl, K and the
// mouse button held through the person's side calls, none of them let go.
TEST(KeysHeldAtACasesEnd, ACaseEndsWithCtrlAndALetterHeld) {
  testing_platform::ScriptedPresenter presenter;
  qt_keyboard::WithTheKeyboardInTheView([](QWindow* window) {
    qt_keyboard::Key(window, true, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_TRUE(IsKeyDown(kVKControl)) << "the view reads Ctrl from Qt's keyboard";
  });
  UserKeyState(kVKControl, true);
  UserKeyState('K', true);
  UserKeyState(kVKLeftButton, true);
  EXPECT_TRUE(IsKeyDown(kVKControl));
  EXPECT_TRUE(IsKeyDown('K'));
  EXPECT_TRUE(IsKeyDown(kVKLeftButton));
  EXPECT_EQ(QGuiApplication::keyboardModifiers(), Qt::ControlModifier);
}

// Whatever ran before, a case begins with nothing held.
TEST(KeysHeldAtACasesEnd, TheNextCaseFindsNothingHeld) {
  testing_platform::ScriptedPresenter presenter;
  for (int16_t code : kHeldKeyCodes) EXPECT_FALSE(IsKeyDown(code)) << "key " << code;
  EXPECT_EQ(GetModifierKeys(), 0);
  EXPECT_EQ(QGuiApplication::keyboardModifiers(), Qt::NoModifier);
  qt_keyboard::WithTheQtViewInPlace([](QtPresenter&) {
    for (int16_t code : kHeldKeyCodes) EXPECT_FALSE(IsKeyDown(code)) << "key " << code << " in the Qt view";
    EXPECT_EQ(GetModifierKeys(), 0);
  });
}

// The two cases above in the order they are written (the shuffled order may
// put the second first): this program runs them on their own. On a test
// main that let go of nothing, the second found Ctrl, K and the button held.
TEST(KeysHeldAtACasesEnd, InTheOrderWrittenTheCaseAfterTheHoldingOneFindsNothingHeld) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHUFFLE", "GTEST_RANDOM_SEED",
                           "GTEST_FILTER", "GTEST_OUTPUT", "GTEST_REPEAT"})
    env.remove(name);
  QProcess run;
  run.setProcessEnvironment(env);
  run.setProcessChannelMode(QProcess::MergedChannels);
  run.start("/proc/self/exe", {"--gtest_shuffle=0",
                               "--gtest_filter=KeysHeldAtACasesEnd.ACaseEndsWithCtrlAndALetterHeld:"
                               "KeysHeldAtACasesEnd.TheNextCaseFindsNothingHeld"});
  ASSERT_TRUE(run.waitForFinished(120000)) << "the run did not end";
  const std::string out = run.readAll().toStdString();
  EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << out;
  EXPECT_EQ(run.exitCode(), 0) << out;
  EXPECT_NE(out.find("[  PASSED  ] 2 tests."), std::string::npos) << out;
}

}  // namespace
