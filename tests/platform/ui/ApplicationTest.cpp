// The application frame: the document queue with print requests, the open
// application handler, quitting, the handed-over command line, the
// single-instance check between two processes, and scripted runs of a whole
// program (tests/platform/ui/program/UiTestProgram.cpp).
#include <unistd.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <atomic>

#include "platform/testing/Testing.h"
#include "tests/platform/ui/KitTestSupport.h"

namespace {

std::vector<std::string> gHandled;

bool OpenApp() {
  gHandled.push_back("open-application");
  return true;
}
bool OpenDoc(const FSSpec* f) {
  gHandled.push_back("open " + (f ? FSSpecPath(*f) : std::string("(none)")));
  return true;
}
bool PrintDoc(const FSSpec* f) {
  gHandled.push_back("print " + (f ? FSSpecPath(*f) : std::string("(none)")));
  return true;
}
bool Reopen() {
  gHandled.push_back("reopen");
  return true;
}

class ApplicationTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    gHandled.clear();
    SetAppEventHandlers(OpenApp, OpenDoc, PrintDoc, nullptr, Reopen);
  }
  void Drain() {
    while (HandleNextDocument()) {
    }
  }
};

TEST_F(ApplicationTest, DocumentsAreQueuedAndPrintFollowsDashP) {
  QueueCommandLine({"a.qbd", "-x", "/abs/b.qbd", "-P", "c.qbd", "d.qbd"}, "/work/here", false);
  ASSERT_EQ(GetDocumentQueue().size(), 4u);
  Drain();
  EXPECT_EQ(gHandled,
            (std::vector<std::string>{"open /work/here/a.qbd", "open /abs/b.qbd",
                                      "print /work/here/c.qbd", "print /work/here/d.qbd"}));
  // A second start: its documents; without any, a reopen request.
  gHandled.clear();
  QueueCommandLine({"-p", "e.qbd"}, "/other", true);
  QueueCommandLine({}, "/other", true);
  Drain();
  EXPECT_EQ(gHandled, (std::vector<std::string>{"print /other/e.qbd", "reopen"}));
  EXPECT_TRUE(GetDocumentQueue().empty());
}

TEST_F(ApplicationTest, TheOpenApplicationHandlerRunsOnceWithoutDocuments) {
  EXPECT_TRUE(HandleNextDocument());
  EXPECT_FALSE(HandleNextDocument());
  QueueCommandLine({"late.qbd"}, "/x", true);
  Drain();
  EXPECT_EQ(gHandled, (std::vector<std::string>{"open-application", "open /x/late.qbd"}));
  // Null events drain the queue.
  gHandled.clear();
  QueueCommandLine({"n1.qbd", "n2.qbd"}, "/x", true);
  RunNullEvent();
  EXPECT_EQ(gHandled.size(), 1u);
  RunNullEvent();
  EXPECT_EQ(gHandled, (std::vector<std::string>{"open /x/n1.qbd", "open /x/n2.qbd"}));
}

TEST_F(ApplicationTest, QuittingAsksTheQuitHook) {
  static bool agree = false;
  static int asked = 0;
  asked = 0;
  GetApplicationBlock()->quitHook = [] {
    ++asked;
    return agree;
  };
  agree = false;
  EXPECT_FALSE(RequestQuit());
  EXPECT_FALSE(QuitRequested());
  agree = true;
  EXPECT_TRUE(RequestQuit());
  EXPECT_TRUE(QuitRequested());
  EXPECT_TRUE(RequestQuit());  // already quitting: not asked again
  EXPECT_EQ(asked, 2);
  // InitApplication clears the block.
  InitApplication("Again", 0);
  EXPECT_EQ(GetApplicationBlock()->quitHook, nullptr);
  EXPECT_STREQ(GetApplicationBlock()->name, "Again");
}

TEST_F(ApplicationTest, TheMainWindowsCloseBoxIsTheQuitHandlersOrTheQuitCommand) {
  static int quitHandler = 0;
  quitHandler = 0;
  SetAppEventHandlers(
      OpenApp, OpenDoc, PrintDoc,
      [] {
        ++quitHandler;
        return true;
      },
      Reopen);
  UserQuitRequest();
  EXPECT_EQ(quitHandler, 1);
  EXPECT_FALSE(QuitRequested());
  SetAppEventHandlers(OpenApp, OpenDoc, PrintDoc, nullptr, Reopen);
  UserQuitRequest();  // the standard quit command
  EXPECT_TRUE(QuitRequested());
}

TEST(HandedOverCommandLine, RoundTripAndDamagedForms) {
  std::vector<std::string> args = {"-p", "a b.qbd", "", "\xE9t\xE9.qbd"};
  std::string bytes = EncodeCommandLine("/home/u/boards", args);
  std::string folder;
  std::vector<std::string> out;
  ASSERT_TRUE(DecodeCommandLine(bytes, &folder, &out));
  EXPECT_EQ(folder, "/home/u/boards");
  EXPECT_EQ(out, args);
  // Every shorter prefix, a longer form and damaged counts are refused.
  for (size_t n = 0; n < bytes.size(); ++n)
    EXPECT_FALSE(DecodeCommandLine(std::string_view(bytes).substr(0, n), &folder, &out)) << n;
  EXPECT_FALSE(DecodeCommandLine(bytes + "x", &folder, &out));
  std::string hugeCount = bytes;
  hugeCount[8] = '\xFF';
  hugeCount[9] = '\xFF';
  hugeCount[10] = '\xFF';
  hugeCount[11] = '\x7F';
  EXPECT_FALSE(DecodeCommandLine(hugeCount, &folder, &out));
  std::string longArgument = bytes;
  longArgument[12] = '\xF0';  // the folder's length past the end
  EXPECT_FALSE(DecodeCommandLine(longArgument, &folder, &out));
  std::string badMagic = bytes;
  badMagic[0] = 'X';
  EXPECT_FALSE(DecodeCommandLine(badMagic, &folder, &out));
  std::string zero = EncodeCommandLine("/f", {std::string("a\0b", 3)});
  EXPECT_FALSE(DecodeCommandLine(zero, &folder, &out));
}

TEST(HandedOverCommandLine, ServerNamesArePerProgramUserAndTag) {
  ::unsetenv("QUORL_INSTANCE_TAG");
  std::string plain = SingleInstanceServerName("board editor");
  EXPECT_NE(plain.find("quorl-board_editor-" + std::to_string(::getuid())), std::string::npos);
  ::setenv("QUORL_INSTANCE_TAG", "t/1", 1);
  EXPECT_NE(SingleInstanceServerName("board editor").find("-t_1"), std::string::npos);
  ::unsetenv("QUORL_INSTANCE_TAG");
}

// ---- Other processes ------------------------------------------------------------

#ifndef QUORL_UI_TEST_PROGRAM
#define QUORL_UI_TEST_PROGRAM "ui_test_program"
#endif

std::string UniqueTag() {
  static std::atomic<int> counter{0};
  return "t" + std::to_string(::getpid()) + "x" + std::to_string(counter++) + "x" +
         std::to_string(QDateTime::currentMSecsSinceEpoch() % 100000000);
}

QProcessEnvironment ProgramEnvironment(const std::string& tag, const std::string& log) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("QUORL_INSTANCE_TAG", QString::fromStdString(tag));
  env.insert("QUORL_UITEST_LOG", QString::fromStdString(log));
  env.remove("QUORL_SCRIPT");
  return env;
}

std::vector<std::string> LogLines(const std::string& path) {
  std::vector<std::string> lines;
  std::string text = testing_platform::ReadWholeFile(path);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return lines;
}

bool WaitForLine(const std::string& path, const std::string& line, int milliseconds = 20000) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < milliseconds) {
    auto lines = LogLines(path);
    if (std::find(lines.begin(), lines.end(), line) != lines.end()) return true;
    QThread::msleep(20);
  }
  return false;
}

TEST(SingleInstance, ASecondStartHandsItsCommandLineToTheFirst) {
  testing_platform::ScratchFolder scratch;
  const std::string tag = UniqueTag();
  const std::string log = scratch.File("log.txt");
  QProcess first;
  first.setProcessEnvironment(ProgramEnvironment(tag, log));
  first.setWorkingDirectory(QString::fromStdString(scratch.Path()));
  first.start(QUORL_UI_TEST_PROGRAM, {});
  ASSERT_TRUE(first.waitForStarted(10000));
  ASSERT_TRUE(WaitForLine(log, "open-application")) << testing_platform::ReadWholeFile(log);

  QProcess second;
  second.setProcessEnvironment(ProgramEnvironment(tag, log));
  second.setWorkingDirectory(QString::fromStdString(scratch.Path()));
  second.start(QUORL_UI_TEST_PROGRAM, {"-P", "x.qbd", "sub/y.qbd"});
  ASSERT_TRUE(second.waitForFinished(20000));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_TRUE(WaitForLine(log, "print " + scratch.File("x.qbd")));
  EXPECT_TRUE(WaitForLine(log, "print " + scratch.File("sub/y.qbd")));

  QProcess third;
  third.setProcessEnvironment(ProgramEnvironment(tag, log));
  third.setWorkingDirectory(QString::fromStdString(scratch.Path()));
  third.start(QUORL_UI_TEST_PROGRAM, {"quit-now"});
  ASSERT_TRUE(third.waitForFinished(20000));
  EXPECT_EQ(third.exitCode(), 0);
  ASSERT_TRUE(first.waitForFinished(20000)) << testing_platform::ReadWholeFile(log);
  EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first.exitCode(), 0);
  std::vector<std::string> lines = LogLines(log);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "handed over"), 2);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "ready"), 1);  // one copy ran
  EXPECT_EQ(lines.back(), "quit");
}

struct ScriptResult {
  int exitCode = -1;
  std::string errors;
  std::vector<std::string> log;
};

ScriptResult RunScript(const testing_platform::ScratchFolder& scratch, const std::string& script,
                       const std::vector<std::pair<QString, QString>>& extra = {}) {
  testing_platform::WriteWholeFile(scratch.File("test.script"), script);
  QProcess p;
  QProcessEnvironment env = ProgramEnvironment(UniqueTag(), scratch.File("log.txt"));
  for (const auto& [name, value] : extra) env.insert(name, value);
  env.insert("QUORL_SCRIPT", QString::fromStdString(scratch.File("test.script")));
  env.remove("QT_QPA_PLATFORM");  // a scripted run needs no display of its own
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(QString::fromStdString(scratch.Path()));
  p.start(QUORL_UI_TEST_PROGRAM, {});
  ScriptResult r;
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    r.errors = "timed out";
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.errors = p.readAllStandardError().toStdString();
  r.log = LogLines(scratch.File("log.txt"));
  return r;
}

TEST(ScriptedRun, AProgramStartedUnderADecimalCommaLocaleConvertsNumbersByTheCRules) {
  testing_platform::ScratchFolder scratch;
  ScriptResult r = RunScript(scratch, "quit\n",
                             {{"LC_ALL", "de_DE.UTF-8"}, {"LANG", "de_DE.UTF-8"}});
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_NE(std::find(r.log.begin(), r.log.end(), "numbers 12.5"), r.log.end())
      << "the program converts numbers by its locale";
}

TEST(ScriptedRun, AWholeProgramFollowsItsScriptAndQuits) {
  testing_platform::ScratchFolder scratch;
  testing_platform::WriteWholeFile(scratch.File("chosen.qbd"), "x");
  ScriptResult r = RunScript(scratch,
                             "# the test program opens \"Window 1\" at start\n"
                             "expect-window 9264 1\n"
                             "expect-title 9264 \"Window 1\"\n"
                             "command 9001\n"
                             "expect-window 9264 2\n"
                             "expect-title 0 \"Window 2\"\n"
                             "dialog 9001\n"
                             "  expect-text 4 \"10\"\n"
                             "  type 4 \"42\"\n"
                             "  hit 1\n"
                             "end\n"
                             "choose 9003\n"
                             "expect-title 0 \"Value 42\"\n"
                             "click 9264 200 150\n"
                             "expect-title 0 \"Clicked -1 200 150\"\n"
                             "key 9264 \"a\"\n"
                             "expect-title 0 \"Key 97\"\n"
                             "key 0 \"N\" ctrl\n"
                             "expect-window 9264 3\n"
                             "expect-item 9021 disabled\n"
                             "file \"chosen.qbd\"\n"
                             "command 9002\n"
                             "expect-title 0 \"chosen.qbd\"\n"
                             "command 9004\n"
                             "expect-file \"uitest-output.txt\"\n"
                             "select 9264\n"
                             "quit\n");
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_NE(std::find(r.log.begin(), r.log.end(), "quit hook: closed"), r.log.end());
  EXPECT_EQ(r.log.back(), "quit");
}

TEST(ScriptedRun, AFailureExitsNonzeroNamingTheScriptLine) {
  testing_platform::ScratchFolder scratch;
  struct Case {
    const char* script;
    int status;
    const char* message;
  } cases[] = {
      {"command 9001\nexpect-title 9264 \"Nope\"\nquit\n", 1,
       "test.script:2: the window is titled \"Window 2\", expected \"Nope\""},
      {"command 9003\nquit\n", 1, "test.script:1: command: unexpected dialog 9001"},
      {"expect-window 9264 1\n", 1, "test.script:1: the script ended without the program quitting"},
      {"clik 9264 1 2\n", 2, "test.script:1: unknown step \"clik\""},
      {"dialog 9001\n  hit 1\n", 2, "test.script:1: dialog without its end"},
      {"close 9264\nclose 9264\nquit\n", 1, "test.script:2: no window of kind 9264 is open"},
      {"expect-file \"missing.txt\"\nquit\n", 1, "missing.txt\" does not exist"},
  };
  for (const auto& c : cases) {
    ScriptResult r = RunScript(scratch, c.script);
    EXPECT_EQ(r.exitCode, c.status) << c.script << r.errors;
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << c.script << "\n" << r.errors;
  }
}

TEST(ScriptedRun, ARefusedQuitKeepsTheProgramRunning) {
  testing_platform::ScratchFolder scratch;
  ScriptResult r = RunScript(scratch,
                             "command 9005\n"
                             "quit\n"
                             "expect-running\n"
                             "expect-title 0 \"Stubborn\"\n"
                             "dialog 9001\n"
                             "  paste 4 \"7\"\n"
                             "  return\n"
                             "end\n"
                             "command 9003\n"
                             "expect-title 0 \"Value 7\"\n"
                             "idle 3\n"
                             "quit\n");
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_NE(std::find(r.log.begin(), r.log.end(), "quit hook: refused"), r.log.end());
  EXPECT_EQ(r.log.back(), "quit");
}

}  // namespace
