// A real X server for what only a window system shows: key presses and
// releases that reach the program as separate events, at the moments a
// person's fingers give them, while the program's event loop runs its idle
// passes. The unit tests' Qt runs offscreen; a case that needs the X server
// starts a private one (Xvfb, on a display number it finds free) and runs
// itself again in a child process of its test program, whose Qt shows its
// windows there (QT_QPA_PLATFORM=xcb). The child finds the display in
// CaseDisplay(); XTest works the display's keyboard and pointer.
//
//   if (x_server::RanOnAPrivateXServer()) return;
//   ...the case itself, its Qt on the X server...
#pragma once

#include <string>

namespace x_server {

// Xvfb on a free display (it picks the number itself: -displayfd), stopped
// and waited for when this goes, also when the case fails.
class PrivateXServer {
 public:
  PrivateXServer();
  ~PrivateXServer();
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  bool Started() const { return !display_.empty(); }
  // ":N" once started.
  const std::string& Display() const { return display_; }
  // Why it did not start.
  const std::string& Error() const { return error_; }

 private:
  int pid_ = -1;
  std::string display_;
  std::string error_;
};

// The display the running case was started on by RunCaseOnDisplay; nullptr
// in an ordinary run of the test program.
const char* CaseDisplay();

// The start of a case that needs the X server: in an ordinary run of the
// test program, a private X server is started and the case run on it
// (RunCaseOnDisplay), its failure failing this run, and true is returned for
// the case to end there; on the display, false, for the case to go on.
bool RanOnAPrivateXServer();

// Runs the current test case again, alone, in a child process of this test
// program with its Qt on the display, and waits for it (a child still running
// after timeoutSeconds, a safety net only, is killed). The child's output
// goes where this program's goes. Returns the child's exit status (0: the
// case passed), or -1 with *error saying why.
int RunCaseOnDisplay(const std::string& display, std::string* error, int timeoutSeconds = 600);

// The display's keyboard worked through XTest: each press and release is
// handled by the X server before the call returns, and reaches the program
// as the server delivers a person's.
class XTestKeyboard {
 public:
  explicit XTestKeyboard(const std::string& display);
  ~XTestKeyboard();
  XTestKeyboard(const XTestKeyboard&) = delete;
  XTestKeyboard& operator=(const XTestKeyboard&) = delete;

  // False when the display could not be opened or has no XTest.
  bool Ready() const { return display_ != nullptr; }
  // The key of the X key symbol name ("Tab", "Escape", "a") pressed or let go.
  void Key(const char* keysymName, bool press);

 private:
  void* display_ = nullptr;
};

// The display's pointer worked through XTest, as a person's hand: each move
// and button is handled by the X server before the call returns.
class XTestPointer {
 public:
  explicit XTestPointer(const std::string& display);
  ~XTestPointer();
  XTestPointer(const XTestPointer&) = delete;
  XTestPointer& operator=(const XTestPointer&) = delete;

  bool Ready() const { return display_ != nullptr; }
  // The pointer to (x, y) of the screen.
  void MoveTo(int x, int y);
  // The button (1 the left one) pressed or let go where the pointer is.
  void Button(int button, bool press);

 private:
  void* display_ = nullptr;
};

}  // namespace x_server
