// The application frame: the document queue with print requests, the open
// application handler, quitting, the handed-over command line, the
// single-instance check between two processes, and scripted runs of a whole
// program (tests/platform/ui/program/UiTestProgram.cpp).
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>

#include "platform/testing/Testing.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Folders.h"
#include "tests/platform/ui/DialogProbe.h"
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
  QueueCommandLine({"a.qbd", "-x", "/abs/b.qbd", "-P", "c.qbd", "-y.qbd", "d.qbd"}, "/work/here", false);
  ASSERT_EQ(GetDocumentQueue().size(), 5u);
  Drain();
  EXPECT_EQ(gHandled, (std::vector<std::string>{"open /work/here/a.qbd", "open /abs/b.qbd", "print /work/here/c.qbd",
                                                "print /work/here/d.qbd"}));
  // The names that looked like options are told in one message, not dropped.
  ASSERT_EQ(presenter.Messages().size(), 1u);
  EXPECT_EQ(presenter.Messages()[0].request.text,
            "\"-x\", \"-y.qbd\" were not opened: a name that begins with \"-\" is read as an "
            "option, and no option is called so. Put -- before such a name to open the file.");
  // A second start: its documents; without any, a reopen request.
  gHandled.clear();
  QueueCommandLine({"-p", "e.qbd"}, "/other", true);
  QueueCommandLine({}, "/other", true);
  Drain();
  EXPECT_EQ(gHandled, (std::vector<std::string>{"print /other/e.qbd", "reopen"}));
  EXPECT_TRUE(GetDocumentQueue().empty());
}

// After "--" every argument is a document, also one whose name begins with
// "-" (and "-p" itself); before it such names are options.
TEST_F(ApplicationTest, DocumentsWhoseNamesBeginWithADashFollowADoubleDash) {
  QueueCommandLine({"-p", "--", "-odd.qbd", "-p", "--", "plain.qbd"}, "/w", false);
  Drain();
  EXPECT_EQ(gHandled,
            (std::vector<std::string>{"print /w/-odd.qbd", "print /w/-p", "print /w/--", "print /w/plain.qbd"}));
}

// A name no file can have is told; the handler still hears of the attempt.
TEST_F(ApplicationTest, ANameLongerThanTheSystemAllowsIsTold) {
  std::string name(PATH_MAX + 10, 'a');
  QueueCommandLine({name}, "/w", false);
  Drain();
  EXPECT_EQ(gHandled, std::vector<std::string>{"open (none)"});
  ASSERT_EQ(presenter.Messages().size(), 1u);
  EXPECT_EQ(presenter.Messages()[0].request.text,
            "\"/w/" + name + "\" cannot be opened: the name is longer than the system allows.");
}

// What the handlers tell about the documents of one command line comes in
// one box after its last document (a stop icon when one was an error), even
// when null events hand them out one at a time; the next line has its own.
bool RefuseDoc(const FSSpec* f) {
  const std::string name = FSSpecName(*f);
  if (name[0] == 'e')
    ShowAlertMessage(kStopAlert, "\"" + name + "\" is damaged.");
  else if (name[0] == 'n')
    ShowInfoMessage("\"" + name + "\" is no document.");
  gHandled.push_back("open " + name);
  return true;
}

TEST_F(ApplicationTest, TheMessagesAboutOneCommandLinesDocumentsComeInOneBox) {
  SetAppEventHandlers(OpenApp, RefuseDoc, PrintDoc, nullptr, Reopen);
  QueueCommandLine({"n1.txt", "ok.qbd", "e2.qbd", "n3.txt"}, "/w", false);
  QueueCommandLine({"n4.txt"}, "/w", true);
  for (int i = 0; i < 3; ++i) RunNullEvent();
  EXPECT_TRUE(presenter.Messages().empty()) << "nothing before the line's last document";
  RunNullEvent();
  ASSERT_EQ(presenter.Messages().size(), 1u);
  EXPECT_EQ(presenter.Messages()[0].request.text,
            "\"n1.txt\" is no document.\n\n\"e2.qbd\" is damaged.\n\n\"n3.txt\" is no document.");
  EXPECT_EQ(presenter.Messages()[0].request.icon, kErrorMessageIcon);
  // An alert between the documents' turns is not held back.
  ShowInfoMessage("between");
  ASSERT_EQ(presenter.Messages().size(), 2u);
  Drain();
  ASSERT_EQ(presenter.Messages().size(), 3u);
  EXPECT_EQ(presenter.Messages()[2].request.text, "\"n4.txt\" is no document.");
  EXPECT_EQ(presenter.Messages()[2].request.icon, kInfoMessageIcon);
  EXPECT_EQ(gHandled.size(), 5u);
}

// A handler that runs a dialog ('d', whose field check tells of a wrong
// value) or asks a question ('q'), between documents it refuses ('e').
bool AskingDoc(const FSSpec* f) {
  const std::string name = FSSpecName(*f);
  if (name[0] == 'e') {
    ShowAlertMessage(kStopAlert, "\"" + name + "\" is damaged.");
  } else if (name[0] == 'd') {
    DialogProbe probe;
    RunModalDialog(9000, 2, ProbeProc, &probe);
  } else if (name[0] == 'q') {
    MessageBoxRequest question;
    question.text = "Open \"" + name + "\"?";
    question.buttons = {"Open", "Cancel"};
    RunMessageBox(question);
  }
  gHandled.push_back("open " + name);
  return true;
}

// Alerts inside a dialog the handler runs belong to that dialog and are shown
// at once; what was held back comes before a dialog or a question, so that
// everything is seen in the order it happened.
TEST_F(ApplicationTest, AlertsInsideADocumentsDialogShowThereAndHeldOnesComeBeforeIt) {
  SetAppEventHandlers(OpenApp, AskingDoc, PrintDoc, nullptr, Reopen);
  size_t shownInDialog = 0;
  presenter.ExpectDialog(9000)
      .Inspect([&](DialogRef) {
        ShowAlertMessage(kStopAlert, "The value is out of range.");
        shownInDialog = presenter.Messages().size();
      })
      .Hit(1);
  // Answers go to the boxes in turn: the question is the fourth.
  for (int i = 0; i < 4; ++i) presenter.AnswerMessage(1);
  QueueCommandLine({"e1.qbd", "d2.qbd", "e3.qbd", "q4.qbd", "e5.qbd", "e6.qbd"}, "/w", false);
  Drain();
  EXPECT_EQ(shownInDialog, 2u) << "the field check is not held back";
  std::vector<std::string> texts;
  for (const auto& m : presenter.Messages()) texts.push_back(m.request.text);
  EXPECT_EQ(texts,
            (std::vector<std::string>{"\"e1.qbd\" is damaged.", "The value is out of range.", "\"e3.qbd\" is damaged.",
                                      "Open \"q4.qbd\"?", "\"e5.qbd\" is damaged.\n\n\"e6.qbd\" is damaged."}));
  ASSERT_EQ(presenter.Dialogs().size(), 1u);
  ASSERT_GE(presenter.Messages().size(), 2u);
  EXPECT_LT(presenter.Messages()[0].sequence, presenter.Dialogs()[0].sequence);
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
  EXPECT_EQ(gHandled.size(), 6u);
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

// Files dragged from the desktop: each reaches the drop handler with the
// window it was dropped on and its place in the drop, one a null event;
// windows that take no dropped files refuse them.
std::vector<std::string> gDropsHeard;
std::map<WindowRef, std::string> gDropWindowNames;

bool HearDrop(const FSSpec* f, WindowRef window, int32_t index, int32_t count) {
  auto named = gDropWindowNames.find(window);
  gDropsHeard.push_back(FSSpecPath(*f) + " on " + (named == gDropWindowNames.end() ? std::string("?") : named->second) +
                        " " + std::to_string(index) + "/" + std::to_string(count));
  return true;
}

class DroppedFilesTest : public ApplicationTest {
 protected:
  void SetUp() override {
    ApplicationTest::SetUp();
    gDropsHeard.clear();
    gDropWindowNames.clear();
    SetAppEventHandlers(nullptr, OpenDoc, PrintDoc, nullptr, Reopen, HearDrop);
  }
  void TearDown() override {
    AcceptDroppedFiles(kMainFrameWindow, false);
    ApplicationTest::TearDown();
  }
  void DrainNullEvents() {
    for (int i = 0; i < 10; ++i) RunNullEvent();
  }
};

TEST_F(DroppedFilesTest, EachFileReachesTheHandlerWithItsWindowAndOnlyTargetsTakeThem) {
  WindowRef target = NewDoc(201, "Target");
  WindowRef other = NewDoc(202, "Other");
  Rect paneBounds{0, 0, 20, 40};
  WindowRef child = NewChildWindow(target, &paneBounds, 5, RecordingProc, nullptr);
  gDropWindowNames = {{target, "target"}, {other, "other"}, {kMainFrameWindow, "main frame"}};
  EXPECT_FALSE(AcceptsDroppedFiles(target));
  AcceptDroppedFiles(target, true);
  EXPECT_TRUE(AcceptsDroppedFiles(target));
  EXPECT_FALSE(AcceptsDroppedFiles(other));
  EXPECT_FALSE(AcceptsDroppedFiles(kMainFrameWindow));

  EXPECT_TRUE(UserDropFiles(target, {"/d/a.SCM", "/d/b.SCM"}));
  EXPECT_FALSE(UserDropFiles(other, {"/d/c.SCM"}));
  EXPECT_FALSE(UserDropFiles(kMainFrameWindow, {"/d/d.SCM"}));
  // Dropped on a pane window inside the target: the target's.
  EXPECT_TRUE(UserDropFiles(child, {"/d/e.SCM"}));
  EXPECT_FALSE(UserDropFiles(target, {})) << "nothing dropped";
  EXPECT_TRUE(gDropsHeard.empty()) << "handed over by null events, not inside the drop";
  RunNullEvent();
  EXPECT_EQ(gDropsHeard.size(), 1u);
  DrainNullEvents();
  EXPECT_EQ(gDropsHeard,
            (std::vector<std::string>{"/d/a.SCM on target 1/2", "/d/b.SCM on target 2/2", "/d/e.SCM on target 1/1"}));
  EXPECT_TRUE(GetDocumentQueue().empty());
  EXPECT_TRUE(gHandled.empty()) << "no document was opened";

  // The main frame as a target; a window no longer one refuses.
  gDropsHeard.clear();
  AcceptDroppedFiles(kMainFrameWindow, true);
  AcceptDroppedFiles(target, false);
  EXPECT_TRUE(UserDropFiles(kMainFrameWindow, {"/d/f.SLB"}));
  EXPECT_FALSE(UserDropFiles(target, {"/d/g.SCM"}));
  DrainNullEvents();
  EXPECT_EQ(gDropsHeard, (std::vector<std::string>{"/d/f.SLB on main frame 1/1"}));
}

// Files still waiting when their window goes, or stops taking drops, are
// forgotten: they never reach a window made later in its place.
TEST_F(DroppedFilesTest, FilesWaitingForAWindowThatWentAreForgotten) {
  WindowRef first = NewDoc(201, "First");
  AcceptDroppedFiles(first, true);
  ASSERT_TRUE(UserDropFiles(first, {"/d/a.SCM", "/d/b.SCM"}));
  DisposeWindow(first);
  WindowRef second = NewDoc(201, "Second");
  AcceptDroppedFiles(second, true);
  gDropWindowNames = {{second, "second"}};
  DrainNullEvents();
  EXPECT_TRUE(gDropsHeard.empty());
  ASSERT_TRUE(UserDropFiles(second, {"/d/c.SCM", "/d/d.SCM"}));
  RunNullEvent();
  AcceptDroppedFiles(second, false);
  DrainNullEvents();
  EXPECT_EQ(gDropsHeard, (std::vector<std::string>{"/d/c.SCM on second 1/2"}));
  EXPECT_TRUE(GetDocumentQueue().empty());
}

// What the handler told about the first files of a drop is not lost when
// the window goes before the last: the next null event shows it.
TEST_F(DroppedFilesTest, WhatWasToldBeforeTheWindowWentIsStillShown) {
  SetAppEventHandlers(nullptr, OpenDoc, PrintDoc, nullptr, Reopen, [](const FSSpec* f, WindowRef, int32_t, int32_t) {
    ShowInfoMessage("\"" + FSSpecName(*f) + "\" is no sheet.");
    return true;
  });
  WindowRef target = NewDoc(201, "Target");
  AcceptDroppedFiles(target, true);
  ASSERT_TRUE(UserDropFiles(target, {"/d/a.txt", "/d/b.txt", "/d/c.txt"}));
  RunNullEvent();
  EXPECT_TRUE(presenter.Messages().empty()) << "held for the drop's last file";
  DisposeWindow(target);
  RunNullEvent();
  ASSERT_EQ(presenter.Messages().size(), 1u);
  EXPECT_EQ(presenter.Messages()[0].request.text, "\"a.txt\" is no sheet.");
}

// A path no file can have is told and reaches no handler; without a drop
// handler the files are taken and nothing happens.
TEST_F(DroppedFilesTest, ANameTooLongIsToldAndNoHandlerTakesNothing) {
  WindowRef target = NewDoc(201, "Target");
  AcceptDroppedFiles(target, true);
  gDropWindowNames = {{target, "target"}};
  const std::string tooLong = "/d/" + std::string(PATH_MAX + 10, 'a');
  ASSERT_TRUE(UserDropFiles(target, {tooLong, "/d/ok.SCM"}));
  DrainNullEvents();
  EXPECT_EQ(gDropsHeard, (std::vector<std::string>{"/d/ok.SCM on target 2/2"}));
  ASSERT_EQ(presenter.Messages().size(), 1u);
  EXPECT_EQ(presenter.Messages()[0].request.text,
            "\"" + tooLong + "\" cannot be opened: the name is longer than the system allows.");
  gDropsHeard.clear();
  SetAppEventHandlers(nullptr, OpenDoc, PrintDoc, nullptr, Reopen);
  EXPECT_TRUE(UserDropFiles(target, {"/d/x.SCM"}));
  DrainNullEvents();
  EXPECT_TRUE(gDropsHeard.empty());
  EXPECT_TRUE(GetDocumentQueue().empty());
  EXPECT_TRUE(gHandled.empty());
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
  testing_platform::ScratchFolder scratch;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string saved = runtime ? runtime : "";
  ::setenv("XDG_RUNTIME_DIR", scratch.Path().c_str(), 1);  // private: made by mkdtemp
  ::unsetenv("QUORL_INSTANCE_TAG");
  std::string plain = SingleInstanceServerName("board editor");
  EXPECT_EQ(plain, scratch.Path() + "/quorl-board_editor-" + std::to_string(::getuid()));
  ::setenv("QUORL_INSTANCE_TAG", "t/1", 1);
  EXPECT_NE(SingleInstanceServerName("board editor").find("-t_1"), std::string::npos);
  ::unsetenv("QUORL_INSTANCE_TAG");
  if (runtime)
    ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  else
    ::unsetenv("XDG_RUNTIME_DIR");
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

// The private runtime folder of the test's programs: beside their log, so the
// single-instance socket is made and removed with the test's scratch folder.
std::string RuntimeFolderBeside(const std::string& log) {
  std::string folder = log.substr(0, log.rfind('/')) + "/run";
  ::mkdir(folder.c_str(), 0700);
  return folder;
}

QProcessEnvironment ProgramEnvironment(const std::string& tag, const std::string& log) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(RuntimeFolderBeside(log)));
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

// How long a case waits for a program, a line of its log or a connection
// before it calls that a hang. Each wait ends at what it waits for; only a
// hang takes this long, however busy the host.
constexpr int kHangMilliseconds = 120000;

bool WaitForLine(const std::string& path, const std::string& line, int milliseconds = kHangMilliseconds) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < milliseconds) {
    auto lines = LogLines(path);
    if (std::find(lines.begin(), lines.end(), line) != lines.end()) return true;
    QThread::msleep(20);
  }
  return false;
}

// Starts the test program in the scratch folder with the tag's environment.
void Launch(QProcess& p, const testing_platform::ScratchFolder& scratch, const std::string& tag,
            const QStringList& arguments) {
  p.setProcessEnvironment(ProgramEnvironment(tag, scratch.File("log.txt")));
  p.setWorkingDirectory(QString::fromStdString(scratch.Path()));
  p.start(QUORL_UI_TEST_PROGRAM, arguments);
}

TEST(SingleInstance, ASecondStartHandsItsCommandLineToTheFirst) {
  testing_platform::ScratchFolder scratch;
  const std::string tag = UniqueTag();
  const std::string log = scratch.File("log.txt");
  QProcess first;
  Launch(first, scratch, tag, {});
  ASSERT_TRUE(first.waitForStarted(kHangMilliseconds));
  ASSERT_TRUE(WaitForLine(log, "open-application")) << testing_platform::ReadWholeFile(log);

  QProcess second;
  Launch(second, scratch, tag, {"-P", "x.qbd", "sub/y.qbd"});
  ASSERT_TRUE(second.waitForFinished(kHangMilliseconds));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_TRUE(WaitForLine(log, "print " + scratch.File("x.qbd")));
  EXPECT_TRUE(WaitForLine(log, "print " + scratch.File("sub/y.qbd")));

  QProcess third;
  Launch(third, scratch, tag, {"quit-now"});
  ASSERT_TRUE(third.waitForFinished(kHangMilliseconds));
  EXPECT_EQ(third.exitCode(), 0);
  ASSERT_TRUE(first.waitForFinished(kHangMilliseconds)) << testing_platform::ReadWholeFile(log);
  EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first.exitCode(), 0);
  std::vector<std::string> lines = LogLines(log);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "handed over"), 2);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "ready"), 1);  // one copy ran
  // The third start logs its own "handed over" after sending, which may land after the first
  // copy has already quit; what matters is that the first quits once, after both prints.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "quit"), 1);
  auto quit = std::find(lines.begin(), lines.end(), "quit");
  auto printed = std::find(lines.begin(), lines.end(), "print " + scratch.File("sub/y.qbd"));
  EXPECT_LT(printed - lines.begin(), quit - lines.begin());
}

// The first copy is there but does not take the documents (it hangs, or is
// busy for long): a new start does not wait for it for good, nor end without a
// word, but runs on its own.
TEST(SingleInstance, AStartWhoseHandOverIsNotAnsweredRunsOnItsOwn) {
  testing_platform::ScratchFolder scratch;
  const std::string tag = UniqueTag();
  const std::string log = scratch.File("log.txt");
  const std::string socket = RuntimeFolderBeside(log) + "/quorl-uitest-" + std::to_string(::getuid()) + "-" + tag;
  QLocalServer silent;  // listens, never answers
  ASSERT_TRUE(silent.listen(QString::fromStdString(socket)));

  // It waits for the answer for a while of its own and then runs; a start
  // that waited for good would still be waiting when the case gives up.
  QProcess start;
  Launch(start, scratch, tag, {"quit-now"});
  ASSERT_TRUE(start.waitForFinished(kHangMilliseconds)) << testing_platform::ReadWholeFile(log);
  EXPECT_EQ(start.exitCode(), 0);
  std::vector<std::string> lines = LogLines(log);
  EXPECT_EQ(lines, (std::vector<std::string>{"ready", "numbers 12.5", "open " + scratch.File("quit-now"),
                                             "quit hook: closed", "quit"}));
  // The silent copy keeps its name.
  EXPECT_TRUE(std::filesystem::exists(socket));
}

// The hand-over folder is the user's own: a folder under the expected name
// that someone else made first, or that is a link or open to others, is not
// used.
TEST(SingleInstance, TheSocketsFolderIsPrivateOrNotUsed) {
  testing_platform::ScratchFolder scratch;
  std::string saveRuntime = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
  std::string saveTmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  const std::string own = "quorl-" + std::to_string(::geteuid());
  ::setenv("TMPDIR", scratch.Path().c_str(), 1);

  std::string runtime = scratch.File("runtime");
  ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  std::string folder;
  EXPECT_EQ(FindPrivateRuntimeFolder(&folder), noErr);
  EXPECT_EQ(folder, runtime);
  EXPECT_EQ(SingleInstanceServerName("x").rfind(runtime + "/quorl-x-", 0), 0u);

  // A runtime folder others may enter: the private folder in TMPDIR instead.
  ASSERT_EQ(::chmod(runtime.c_str(), 0755), 0);
  EXPECT_EQ(FindPrivateRuntimeFolder(&folder), noErr);
  EXPECT_EQ(folder, scratch.File(own));
  struct stat st;
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(FindPrivateRuntimeFolder(&folder), noErr);
  EXPECT_EQ(folder, scratch.File(own));

  // Made first by someone else: open to others, a link, another user's.
  ASSERT_EQ(::rmdir(scratch.File(own).c_str()), 0);
  ASSERT_EQ(::mkdir(scratch.File(own).c_str(), 0777), 0);
  ASSERT_EQ(::chmod(scratch.File(own).c_str(), 0777), 0);
  EXPECT_EQ(FindPrivateRuntimeFolder(&folder), kErrPathNotFound);
  EXPECT_EQ(folder, "");
  EXPECT_EQ(SingleInstanceServerName("x"), "");
  EXPECT_TRUE(SingleInstanceCheck("x"));  // runs on its own
  ASSERT_EQ(::rmdir(scratch.File(own).c_str()), 0);
  ASSERT_EQ(::symlink(runtime.c_str(), scratch.File(own).c_str()), 0);
  EXPECT_EQ(FindPrivateRuntimeFolder(&folder), kErrPathNotFound);
  if (::geteuid() == 0) {
    ASSERT_EQ(::unlink(scratch.File(own).c_str()), 0);
    ASSERT_EQ(::mkdir(scratch.File(own).c_str(), 0700), 0);
    ASSERT_EQ(::chown(scratch.File(own).c_str(), 65534, 65534), 0);
    EXPECT_EQ(FindPrivateRuntimeFolder(&folder), kErrPathNotFound);
  }

  if (saveRuntime.empty())
    ::unsetenv("XDG_RUNTIME_DIR");
  else
    ::setenv("XDG_RUNTIME_DIR", saveRuntime.c_str(), 1);
  if (saveTmp.empty())
    ::unsetenv("TMPDIR");
  else
    ::setenv("TMPDIR", saveTmp.c_str(), 1);
}

// The first copy reads a hand-over only as long and as far as a command line
// needs: a connection that sends nothing is dropped after a while (and does
// not hold up others meanwhile), one that announces more than the limit at
// once.
TEST(SingleInstance, AHandOverIsReadForALimitedTimeAndSize) {
  testing_platform::ScratchFolder scratch;
  const std::string tag = UniqueTag();
  const std::string log = scratch.File("log.txt");
  QProcess first;
  Launch(first, scratch, tag, {});
  ASSERT_TRUE(first.waitForStarted(kHangMilliseconds));
  ASSERT_TRUE(WaitForLine(log, "open-application")) << testing_platform::ReadWholeFile(log);
  const QString name =
      QString::fromStdString(RuntimeFolderBeside(log) + "/quorl-uitest-" + std::to_string(::getuid()) + "-" + tag);
  QLocalSocket idle;
  idle.connectToServer(name);
  ASSERT_TRUE(idle.waitForConnected(kHangMilliseconds));
  QLocalSocket greedy;
  greedy.connectToServer(name);
  ASSERT_TRUE(greedy.waitForConnected(kHangMilliseconds));
  std::string header = std::string("QSI1") + std::string("\xFF\xFF\xFF\x7F", 4);
  greedy.write(header.data(), qint64(header.size()));
  greedy.flush();
  EXPECT_TRUE(greedy.state() == QLocalSocket::UnconnectedState || greedy.waitForDisconnected(kHangMilliseconds));

  auto start = [&](const std::string& argument) {
    QProcess next;  // not held up by the idle connection
    Launch(next, scratch, tag, {QString::fromStdString(argument)});
    EXPECT_TRUE(next.waitForFinished(kHangMilliseconds));
  };
  start("doc.qbd");
  EXPECT_TRUE(WaitForLine(log, "open " + scratch.File("doc.qbd")));
  // The idle connection is dropped while the first copy runs on.
  EXPECT_TRUE(idle.state() == QLocalSocket::UnconnectedState || idle.waitForDisconnected(kHangMilliseconds));
  EXPECT_EQ(first.state(), QProcess::Running);
  start("quit-now");
  ASSERT_TRUE(first.waitForFinished(kHangMilliseconds)) << testing_platform::ReadWholeFile(log);
  EXPECT_EQ(first.exitCode(), 0);
  std::vector<std::string> lines = LogLines(log);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "handed over"), 2);
}

// Each end of a hand-over checks that the other runs as the same user.
TEST(SingleInstance, APeerOfAnotherUserIsToldApart) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  EXPECT_TRUE(LocalPeerIsThisUser(pair[0]));
  ::close(pair[0]);
  ::close(pair[1]);
  EXPECT_FALSE(LocalPeerIsThisUser(-1));
  if (::geteuid() != 0) GTEST_SKIP() << "another user's process needs the superuser to start";
  testing_platform::ScratchFolder scratch;
  ASSERT_EQ(::chmod(scratch.Path().c_str(), 0777), 0);
  std::string path = scratch.File("s");
  int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::chmod(path.c_str(), 0777);
  ASSERT_EQ(::listen(server, 1), 0);
  pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(1);
    int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(2);
    char byte;
    ssize_t ignored = ::read(s, &byte, 1);  // until the other end closes
    (void)ignored;
    _exit(0);
  }
  int accepted = ::accept(server, nullptr, nullptr);
  ASSERT_GE(accepted, 0);
  EXPECT_FALSE(LocalPeerIsThisUser(accepted));
  ::close(accepted);
  ::close(server);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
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
  if (!p.waitForFinished(kHangMilliseconds)) {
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
  ScriptResult r = RunScript(scratch, "quit\n", {{"LC_ALL", "de_DE.UTF-8"}, {"LANG", "de_DE.UTF-8"}});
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
                             "file \"chosen.qbd\" prompt \"Open a file\"\n"
                             "command 9002\n"
                             "expect-title 0 \"chosen.qbd\"\n"
                             "command 9004\n"
                             "expect-file \"uitest-output.txt\"\n"
                             "command 9010\n"
                             "expect-status \"Working...\"\n"
                             "select 9264\n"
                             "quit\n");
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_NE(std::find(r.log.begin(), r.log.end(), "quit hook: closed"), r.log.end());
  EXPECT_EQ(r.log.back(), "quit");
}

// list-menus appends the bar's titles and items (submenus walked, disabled
// items too, separators left out) as paths from the bar, texts as shown, and
// the pop-up menus named after them; a menu that is not loaded fails the step.
TEST(ScriptedRun, TheMenusAreListedAsPathsAndAppended) {
  testing_platform::ScratchFolder scratch;
  ScriptResult r = RunScript(scratch,
                             "list-menus \"menus.txt\"\n"
                             "list-menus \"menus.txt\" 9010\n"
                             "quit\n");
  ASSERT_EQ(r.exitCode, 0) << r.errors;
  const std::string listing = testing_platform::ReadWholeFile(scratch.File("menus.txt"));
  EXPECT_EQ(listing.rfind("File\nFile > New Window\nFile > Open...\nFile > Ask Value...\nFile > Recent\n"
                          "File > Recent > First\nFile > Recent > Second\nFile > Exit\nEdit\nEdit > Cut\n",
                          0),
            0u)
      << listing;
  EXPECT_NE(listing.find("\nEdit > Disabled Thing\nEdit > Close Window\nText\nText > Plain\nText > Font\n"
                         "Text > Font > Default Font\n"),
            std::string::npos)
      << listing;
  const std::string popUp = "Recent\nRecent > First\nRecent > Second\n";
  ASSERT_GT(listing.size(), popUp.size());
  EXPECT_EQ(listing.substr(listing.size() - popUp.size()), popUp);
  // The bar twice over: the second step appended to the first's.
  const size_t first = listing.find("File > Exit\n");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(listing.find("File > Exit\n", first + 1), std::string::npos);

  ScriptResult missing = RunScript(scratch, "list-menus \"other.txt\" 9999\nquit\n");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.errors.find("no menu 9999 is loaded"), std::string::npos) << missing.errors;
}

TEST(ScriptedRun, ColoursFoldersAndModelessDialogsAreAnsweredByTheScript) {
  testing_platform::ScratchFolder scratch;
  std::filesystem::create_directory(scratch.File("libs"));
  ScriptResult r = RunScript(scratch,
                             "color 0 128 255\n"
                             "command 9007\n"
                             "expect-title 0 \"Colour 0080FF\"\n"
                             "color-cancel\n"
                             "command 9007\n"
                             "expect-title 0 \"Colour none\"\n"
                             "file \"libs\"\n"
                             "command 9008\n"
                             "expect-title 0 \"Folder libs\"\n"
                             "# the progress dialog: its steps run pass by pass\n"
                             "dialog 9001\n"
                             "  expect-text 3 \"Pass 1\"\n"
                             "  wait\n"
                             "  wait\n"
                             "  expect-text 3 \"Pass 3\"\n"
                             "  type 4 \"7\"\n"
                             "  hit 2\n"
                             "end\n"
                             "command 9009\n"
                             "expect-title 0 \"Passes 3 7\"\n"
                             "command 9009\n"
                             "expect-title 0 \"Passes 5 10\"\n"
                             "quit\n");
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  ScriptResult unanswered = RunScript(scratch, "command 9007\nquit\n");
  EXPECT_EQ(unanswered.exitCode, 1);
  EXPECT_NE(unanswered.errors.find("unexpected colour chooser \"Pick a colour\""), std::string::npos)
      << unanswered.errors;
}

TEST(ScriptedRun, AStepsOwnModifiersAreLetGoAfterItAndHeldKeysStayHeld) {
  testing_platform::ScratchFolder scratch;
  ScriptResult r = RunScript(scratch,
                             "key 9264 \"a\" ctrl shift\n"
                             "command 9006\n"
                             "expect-title 0 \"Held none\"\n"
                             "click 9264 20 30 alt\n"
                             "command 9006\n"
                             "expect-title 0 \"Held none\"\n"
                             "hold ctrl\n"
                             "click 9264 20 30 shift\n"
                             "key 9264 \"b\"\n"
                             "command 9006\n"
                             "expect-title 0 \"Held ctrl\"\n"
                             "release ctrl\n"
                             "command 9006\n"
                             "expect-title 0 \"Held none\"\n"
                             "quit\n");
  EXPECT_EQ(r.exitCode, 0) << r.errors;
}

TEST(ScriptedRun, AFailureExitsNonzeroNamingTheScriptLine) {
  testing_platform::ScratchFolder scratch;
  testing_platform::WriteWholeFile(scratch.File("a.qbd"), "x");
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
      {"file \"a.qbd\" prompt \"Open it\"\ncommand 9002\nquit\n", 1, "expected the prompt \"Open it\""},
      {"command 9010\nexpect-status \"Working...\"\nexpect-status \"Working...\"\nquit\n", 1,
       "test.script:3: the status window did not show \"Working...\" (it showed nothing)"},
      {"file \"a.qbd\" prompt\nquit\n", 2, "file takes a quoted path"},
      {"expect-message \"Saved\"\nquit\n", 1, "test.script:1: no message box showed \"Saved\" (none was shown)"},
      {"file \"a.qbd\" name \"Board.qbd\"\ncommand 9002\nquit\n", 1, "offers the name \"\", expected \"Board.qbd\""},
      {"expect-cursor watch\nquit\n", 1, "test.script:1: the cursor is 0, expected 4"},
      {"expect-cursor hourglass\nquit\n", 2, "expect-cursor takes arrow, ibeam, cross, plus, watch or a cursor id"},
      {"expect-desktop-open \"/Help/page.html\"\nquit\n", 1,
       "test.script:1: no file ending with \"/Help/page.html\" was handed to the desktop (none was)"},
      {"audit-menus 9264 \"x\" quiet\nquit\n", 2, "audit-menus takes a window kind, a quoted text"},
      {"audit-menus 9264 \"x\" fresh skip 203\nquit\n", 2, "audit-menus takes a window kind, a quoted text"},
      {"audit-menus 9264 \"x\" fresh\ncommand 9001\n", 2, "test.script:1: audit-menus fresh without its end"},
      {"audit-menus 9264 \"x\" fresh\nend\nquit\n", 2, "test.script:1: a fresh block holds at least one step"},
      {"audit-menus 9264 \"x\" fresh\nquit\nend\n", 2, "test.script:2: a fresh block cannot hold quit"},
  };
  for (const auto& c : cases) {
    ScriptResult r = RunScript(scratch, c.script);
    EXPECT_EQ(r.exitCode, c.status) << c.script << r.errors;
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << c.script << "\n" << r.errors;
  }
}

// The menu audit chooses every enabled item and fails on one that shows
// nothing at all, naming what the command road answered: the test program's
// Recent items and its Text menu reach no handler, and its Edit items only
// the kit's, which has no dialog to work in. Listed as quiet, they pass; with
// no window open, an item that opens one fails the step.
TEST(ScriptedRun, TheMenuAuditFailsOnAnItemThatShowsNothingUnlessItIsQuiet) {
  testing_platform::ScratchFolder scratch;
  ScriptResult silent = RunScript(scratch, "audit-menus 9264 \"not available\" skip 203 208\nquit\n");
  EXPECT_EQ(silent.exitCode, 1) << silent.errors;
  EXPECT_NE(silent.errors.find("test.script:1: with a window of kind 9264 in front, these items did nothing "
                               "that shows: 9011 \"First\" (no handler took it); 9012 \"Second\" (no handler "
                               "took it); 302 \"Cu&t\" (no handler took it)"),
            std::string::npos)
      << silent.errors;
  EXPECT_EQ(silent.errors.find("9001 \"&New Window\""), std::string::npos) << "a new window shows";
  ScriptResult quiet = RunScript(
      scratch,
      "audit-menus 9264 \"not available\" skip 203 208 quiet 9011 9012 302 303 304 305 9032 9033 8000\nquit\n");
  EXPECT_EQ(quiet.exitCode, 0) << quiet.errors;
  ScriptResult windowless = RunScript(scratch, "close 9264\naudit-menus 0 \"not available\"\nquit\n");
  EXPECT_EQ(windowless.exitCode, 1) << windowless.errors;
  EXPECT_NE(windowless.errors.find("test.script:2: item 9001 left a window open (skip it)"), std::string::npos)
      << windowless.errors;
}

// With a fresh block, each item is chosen in the state the block makes:
// here a new window for every item, the one before closed, and once more
// after the last, so that the audit ends with one window. The block's
// answer that no state asked for is dropped. A step of the block that fails
// fails the audit at its line: a second window that New Window (9001) left
// breaks the block's count.
TEST(ScriptedRun, TheMenuAuditChoosesEachItemInTheStateItsFreshBlockMakes) {
  testing_platform::ScratchFolder scratch;
  const std::string quiet = " quiet 9011 9012 302 303 304 305 9032 9033 8000 fresh\n";
  ScriptResult fresh = RunScript(scratch, "audit-menus 9264 \"not available\" skip 203 208 9001 9005" + quiet +
                                              "  close 9264\n"
                                              "  command 9001\n"
                                              "  answer 1\n"
                                              "end\n"
                                              "expect-window 9264 1\n"
                                              "quit\n");
  EXPECT_EQ(fresh.exitCode, 0) << fresh.errors;
  ScriptResult broken = RunScript(scratch, "audit-menus 9264 \"not available\" skip 203 208 9005" + quiet +
                                               "  close 9264\n"
                                               "  command 9001\n"
                                               "  expect-window 9264 1\n"
                                               "end\n"
                                               "quit\n");
  EXPECT_EQ(broken.exitCode, 1) << broken.errors;
  EXPECT_NE(broken.errors.find("test.script:4: "), std::string::npos) << broken.errors;
}

// An item that no state of the run enabled fails the check of every item,
// though no audit can see it (they choose only enabled items): the test
// program's Ask Value (9003) is on only with a window open, and its
// Disabled Thing (9021) never. Listed as never, 9021 passes; an item listed
// that a state did enable, or that no menu held, fails.
TEST(ScriptedRun, EveryItemMustBeEnabledInSomeStateOfTheRunButTheOnesListedNever) {
  testing_platform::ScratchFolder scratch;
  const struct {
    const char* script;
    int status;
    const char* message;
  } cases[] = {
      {"close 9264\nexpect-item 9003 disabled\nexpect-every-item-enabled never 9021\nquit\n", 1,
       "test.script:3: no state of the run enabled these items: 9003 \"Ask Value...\""},
      {"expect-item 9003 enabled\nclose 9264\nexpect-item 9003 disabled\nexpect-every-item-enabled never 9021\nquit\n",
       0, ""},
      {"expect-item 9003 enabled\nexpect-every-item-enabled\nquit\n", 1,
       "no state of the run enabled these items: 9021 \"Disabled Thing\""},
      {"expect-item 9003 enabled\nexpect-every-item-enabled never 9021 9003 7777\nquit\n", 1,
       "test.script:2: these items listed never were enabled: 9003 \"Ask Value...\"; and no menu of the run held 7777"},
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
