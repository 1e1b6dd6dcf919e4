// Support for the tests of windows, events, menus and the application frame:
// a window procedure that records every message, and a fixture that leaves the
// kit as it found it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "platform/ui/Application.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/ViewSupport.h"
#include "platform/ui/Windows.h"

// Where a test's picture of a window goes: the folder QUORL_SCREENSHOT_DIR
// names, to look at, else the test's own scratch folder (removed with it).
inline std::string ScreenshotPath(const testing_platform::ScratchFolder& scratch, const std::string& name) {
  const char* keep = std::getenv("QUORL_SCREENSHOT_DIR");
  return (keep && *keep ? std::string(keep) : scratch.Path()) + "/" + name;
}

// A presenter for tests of the model's input state, where no dialog, box or
// status comes up: a dialog is cancelled, a box answered with its first button.
class QuietTestPresenter : public Presenter {
 public:
  void RunModalDialog(DialogRef dialog) override { ForceEndDialog(dialog, 2); }
  int16_t ShowMessageBox(const MessageBoxRequest&) override { return 1; }
  void StatusMessageChanged(const StatusMessageState&) override {}
  void Delay(int32_t) override {}
};

struct MessageLog {
  struct Entry {
    WindowRef window;
    WindowMessage message;
    GrafPtr port;  // the current port while the procedure ran
  };
  std::vector<Entry> entries;
  // Runs first for each message; a result of 0 or 1 is the procedure's answer, -1 goes on.
  std::function<int(WindowRef, const WindowMessage&)> hook;

  std::vector<WindowMessage> Of(WindowRef w, uint8_t kind) const {
    std::vector<WindowMessage> out;
    for (const auto& e : entries)
      if (e.window == w && e.message.kind == kind) out.push_back(e.message);
    return out;
  }
  std::vector<uint8_t> Kinds(WindowRef w) const {
    std::vector<uint8_t> out;
    for (const auto& e : entries)
      if (e.window == w) out.push_back(e.message.kind);
    return out;
  }
};

inline MessageLog* gMessageLog = nullptr;

inline uint8_t RecordingProc(WindowRef window, const WindowMessage* m) {
  if (!gMessageLog) return 0;
  gMessageLog->entries.push_back({window, *m, GetPort()});
  if (gMessageLog->hook) {
    int r = gMessageLog->hook(window, *m);
    if (r >= 0) return uint8_t(r);
  }
  return 0;
}

class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gMessageLog = &log;
    ResetQuit();
    ResetDocumentQueue();
    InitApplication("Kit Test", 0);
  }
  void TearDown() override {
    for (WindowRef w : GetWindowList()) DisposeWindow(w);
    UpdateWindows();
    gMessageLog = nullptr;
    ResetMenus();
    SetCommandHandler(nullptr);
    SetMenuAdjustHook(nullptr, nullptr);
    InitApplication("", 0);
    SetAppEventHandlers(nullptr, nullptr, nullptr, nullptr, nullptr);
    ResetQuit();
    ResetDocumentQueue();
    for (int16_t vk : {kVKShift, kVKControl, kVKMenu, kVKEscape, kVKLeftButton}) UserKeyState(vk, false);
  }

  WindowRef NewDoc(int16_t kind, const char* title = "Doc", bool visible = true, Rect bounds = Rect{20, 30, 320, 430},
                   uint16_t style = 55) {
    return NewDocumentWindow(&bounds, title, visible, kind, style, RecordingProc, nullptr);
  }

  testing_platform::ScriptedPresenter presenter;
  MessageLog log;
};
