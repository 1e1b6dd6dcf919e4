// The main of every unit test program: the memory manager and a Qt
// application (offscreen) exist before the first test runs.
//
// A test never writes into the home folder of the person running it: before
// anything else, HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and
// XDG_RUNTIME_DIR point into a private folder made for this test program,
// removed when it ends. The real configuration folder is remembered in
// QUORL_REAL_CONFIG_HOME, so that a test can check it is left alone. The
// private folders carry the process id in their names; those of processes
// that are gone (killed before their clean-up) are swept at the start.
//
// After each case every key, modifier and mouse button a person could still
// be holding is let go, in the kit and in Qt's own record of the keyboard (a
// Qt view reads the modifiers from it): a case that ends with Ctrl held would
// otherwise hand it to whichever case runs next in the shuffled order.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QWindow>
#include <QtTest/QTest>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/core/Memory.h"
#include "platform/qt/QtApplication.h"
#include "platform/testing/Testing.h"
#include "platform/ui/Events.h"

namespace {

std::string RealConfigHome() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && *config) return config;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "") + "/.config";
}

// The private home of this run; empty when none could be made (the test
// that checks the real configuration folder then fails and says so).
std::string MakePrivateHome() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string temp = tmp && *tmp ? tmp : "/tmp";
  // Folders of test programs killed before their clean-up go first.
  testing_platform::SweepDeadProcessFolders(temp);
  std::string pattern = testing_platform::PrivateFolderTemplate(temp, "home-");
  if (!::mkdtemp(pattern.data())) return std::string();
  const std::string home = pattern;
  for (const char* sub : {"/.config", "/.local", "/.local/share", "/.cache", "/runtime"})
    ::mkdir((home + sub).c_str(), 0700);
  ::setenv("QUORL_REAL_CONFIG_HOME", RealConfigHome().c_str(), 0);
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
  return home;
}

// The person's hands leave the keyboard and the mouse between two cases.
class LetGoOfEveryKey : public ::testing::EmptyTestEventListener {
 public:
  void OnTestEnd(const ::testing::TestInfo&) override {
    UserKeysLetGo();
    UserModifierKeys(0);
    for (int16_t button : {kVKLeftButton, kVKRightButton, kVKMiddleButton}) UserKeyState(button, false);
    // Qt keeps the modifiers of the last key event it was given; a release
    // of each one held, through the window system's door, clears them (to
    // the window that has the keyboard, if any, as a keyboard would send it).
    static constexpr std::pair<Qt::KeyboardModifier, Qt::Key> kModifiers[] = {{Qt::ShiftModifier, Qt::Key_Shift},
                                                                              {Qt::ControlModifier, Qt::Key_Control},
                                                                              {Qt::AltModifier, Qt::Key_Alt},
                                                                              {Qt::MetaModifier, Qt::Key_Meta}};
    Qt::KeyboardModifiers held = QGuiApplication::keyboardModifiers();
    for (const auto& [modifier, key] : kModifiers)
      if (held & modifier) {
        held &= ~Qt::KeyboardModifiers(modifier);
        QTest::simulateEvent(static_cast<QWindow*>(nullptr), false, key, held, QString(), false);
      }
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::string home = MakePrivateHome();
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new LetGoOfEveryKey);
  InitMemoryManager(0x18000, 256);
  PrepareDisplayScaling();
  int status = 0;
  {
    QApplication app(argc, argv);
    KeepNumbersLocaleIndependent();
    status = RUN_ALL_TESTS();
  }
  if (!home.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
  }
  return status;
}
