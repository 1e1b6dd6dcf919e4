#include "tests/support/XServer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <thread>
#include <utility>
#include <vector>

// After every other header: Xlib defines None, Bool, Status and the like as macros.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

extern char** environ;

namespace x_server {

namespace {

// The variable that tells a child which display its case runs on.
constexpr const char* kCaseDisplayVariable = "QUORL_TEST_CASE_DISPLAY";

// A process started with its standard output and error sent to /dev/null
// (quiet) or left as they are; -1 when it could not start.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& environment, bool quiet) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed ? -1 : pid;
}

std::vector<std::string> Environment() {
  std::vector<std::string> all;
  for (char** e = environ; *e; ++e) all.emplace_back(*e);
  return all;
}

// Waits for the process to end, at most seconds; kills it past that. Its
// exit status, or -1 when it was killed or ended by a signal.
int WaitFor(pid_t pid, int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0) return -1;
    if (std::chrono::steady_clock::now() >= until) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

PrivateXServer::PrivateXServer() {
  // Xvfb writes the display number it took to the descriptor once it takes
  // connections. It also ends by itself once its last client has gone, so
  // that a test program killed meanwhile leaves no server running after the
  // case's child.
  int ready[2];
  if (::pipe(ready) != 0) {
    error_ = "no pipe for Xvfb";
    return;
  }
  ::fcntl(ready[0], F_SETFD, FD_CLOEXEC);
  pid_ = Spawn({"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                "-terminate"},
               Environment(), true);
  ::close(ready[1]);
  if (pid_ < 0) {
    ::close(ready[0]);
    error_ = "Xvfb did not start (scripts/setup.sh installs it)";
    return;
  }
  std::string number;
  pollfd wait{ready[0], POLLIN, 0};
  // A safety net only: Xvfb is ready in a fraction of a second.
  while (::poll(&wait, 1, 60000) > 0) {
    char c = 0;
    if (::read(ready[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  ::close(ready[0]);
  if (number.empty()) {
    error_ = "Xvfb gave no display number";
    ::kill(pid_, SIGTERM);
    WaitFor(pid_, 30);
    pid_ = -1;
    return;
  }
  display_ = ":" + number;
}

PrivateXServer::~PrivateXServer() {
  if (pid_ < 0) return;
  ::kill(pid_, SIGTERM);
  WaitFor(pid_, 30);
}

const char* CaseDisplay() {
  const char* display = std::getenv(kCaseDisplayVariable);
  return display && *display ? display : nullptr;
}

int RunCaseOnDisplay(const std::string& display, std::string* error, int timeoutSeconds) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  char self[4096] = {};
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (!test || length <= 0) {
    *error = "the test program cannot find itself";
    return -1;
  }
  const std::pair<std::string, std::string> set[] = {
      {"QT_QPA_PLATFORM", "xcb"},
      // The windows are drawn as images: no OpenGL library is loaded for them.
      {"QT_XCB_GL_INTEGRATION", "none"},
      // Nor is a message bus asked for (the person's, or one started for the
      // display, whose buffers libdbus would keep until exit).
      {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
      {"DISPLAY", display},
      {kCaseDisplayVariable, display},
  };
  // The case alone, not a shard's share of the program, and no report file
  // of this run written over.
  const char* const dropped[] = {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_FILTER", "GTEST_OUTPUT"};
  std::vector<std::string> environment;
  for (const std::string& e : Environment()) {
    const std::string name = e.substr(0, e.find('='));
    bool keep = std::none_of(std::begin(dropped), std::end(dropped), [&](const char* d) { return name == d; });
    for (const auto& [variable, value] : set) keep = keep && name != variable;
    if (keep) environment.push_back(e);
  }
  for (const auto& [variable, value] : set) environment.push_back(variable + "=" + value);
  const pid_t child =
      Spawn({self, std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()}, environment, false);
  if (child < 0) {
    *error = "the test program could not start again";
    return -1;
  }
  const int status = WaitFor(child, timeoutSeconds);
  if (status < 0) *error = "the case on the X server was killed or did not end";
  return status;
}

namespace {

// The display opened when it has XTest, else nullptr.
void* OpenWithXTest(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return nullptr;
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(d, &event, &error, &major, &minor)) {
    XCloseDisplay(d);
    return nullptr;
  }
  return d;
}

}  // namespace

bool RanOnAPrivateXServer() {
  if (CaseDisplay()) return false;
  PrivateXServer server;
  if (!server.Started()) {
    ADD_FAILURE() << server.Error();
    return true;
  }
  std::string error;
  EXPECT_EQ(RunCaseOnDisplay(server.Display(), &error), 0) << error;
  return true;
}

XTestKeyboard::XTestKeyboard(const std::string& display) : display_(OpenWithXTest(display)) {}

XTestKeyboard::~XTestKeyboard() {
  if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

void XTestKeyboard::Key(const char* keysymName, bool press) {
  auto* d = static_cast<Display*>(display_);
  if (!d) return;
  const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(keysymName));
  XTestFakeKeyEvent(d, code, press ? True : False, CurrentTime);
  XSync(d, False);
}

XTestPointer::XTestPointer(const std::string& display) : display_(OpenWithXTest(display)) {}

XTestPointer::~XTestPointer() {
  if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

void XTestPointer::MoveTo(int x, int y) {
  auto* d = static_cast<Display*>(display_);
  if (!d) return;
  XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
  XSync(d, False);
}

void XTestPointer::Button(int button, bool press) {
  auto* d = static_cast<Display*>(display_);
  if (!d) return;
  XTestFakeButtonEvent(d, static_cast<unsigned>(button), press ? True : False, CurrentTime);
  XSync(d, False);
}

}  // namespace x_server
