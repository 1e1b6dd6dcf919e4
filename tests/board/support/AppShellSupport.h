// What the tests of the board editor's frame share: the design-file fixture
// with design windows, the dispatcher and the menu-adjust hook in place, the
// menu bar of no window, and a scripted presenter for dialogs and messages.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/shell/app/Dispatcher.h"
#include "board/shell/app/MenuAdjust.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/DesignWindows.h"
#include "board/shell/settings/Preferences.h"
#include "platform/testing/ScriptedFiles.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Folders.h"
#include "platform/ui/Menus.h"
#include "tests/board/support/DesignFileSupport.h"

// Puts the application-wide shell state into a known condition before each test and clears it
// afterwards, so that windows, menu hooks and preferences from one test don't reach the next.
// SetUp builds on the design-file fixture; TearDown removes the windows first and leaves the base
// fixture until last. The query helpers read live state at each call, and the menu ones go through
// Find, which adjusts the menu bar before it searches.
class AppShellTest : public DesignFileTest {
 protected:
  void SetUp() override {
    DesignFileTest::SetUp();
    InstallDesignWindowHooks();
    ResetMenus();
    SetCommandHandler(DoMenuCommand);
    SetMenuAdjustHook(nullptr, AdjustMenus);
    SetMenuBar(kNoWindowMenuBar);
    gDesignWindowLimit = 4;
    gUntitledCounter = 0;
    for (WindowRef& w : gDesignWindows) w = nullptr;
    ResetPreferences();
  }
  // Each search restarts from nullptr, because the window just found is disposed of and can't mark
  // where to continue. Design windows go first, through their own disposal routine, which leaves
  // the other kinds to plain DisposeWindow.
  void TearDown() override {
    while (WindowRef w = FindWindowOfKind(nullptr, kDesignWindowKind, kFindHiddenWindows)) DisposeDesignWindow(w);
    while (WindowRef w = FindWindowOfKind(nullptr, kAnyWindowKind, kFindHiddenWindows)) DisposeWindow(w);
    SetCommandHandler(nullptr);
    SetMenuAdjustHook(nullptr, nullptr);
    ResetMenus();
    ResetPreferences();
    ResetQuit();
    DesignFileTest::TearDown();
  }

  std::vector<WindowRef> DesignWindows() const {
    std::vector<WindowRef> out;
    for (WindowRef w = FindWindowOfKind(nullptr, kDesignWindowKind, kFindHiddenWindows); w;
         w = FindWindowOfKind(w, kDesignWindowKind, kFindHiddenWindows))
      out.push_back(w);
    return out;
  }
  // Sorted, so a test compares against an alphabetical list whatever order the windows are in;
  // equal titles stay as duplicates.
  std::vector<std::string> DesignTitles() const {
    std::vector<std::string> titles;
    for (WindowRef w : DesignWindows()) titles.push_back(GetWTitle(w));
    std::sort(titles.begin(), titles.end());
    return titles;
  }
  // The first item of the menu bar carrying the command, after an adjust pass.
  std::string ItemText(uint16_t command) const {
    MenuRef found = nullptr;
    int16_t item = Find(command, &found);
    return item ? GetMenuItemText(found, item) : "(none)";
  }
  bool ItemEnabled(uint16_t command) const {
    MenuRef found = nullptr;
    int16_t item = Find(command, &found);
    return item && IsMenuItemEnabled(found, item);
  }
  // Matches the whole text exactly, at any position among the presenter's messages.
  bool MessageShown(const std::string& text) const {
    for (const auto& m : presenter_.Messages())
      if (m.request.text == text) return true;
    return false;
  }

  testing_platform::ScriptedPresenter presenter_;

 private:
  // Returns 0 when no menu of the bar has the command, so callers test the result before they use
  // found.
  int16_t Find(uint16_t command, MenuRef* found) const {
    AdjustMenuBar(false);
    for (MenuRef m : GetMenuBarMenus())
      if (int16_t item = FindMenuItemByCommand(m, command, found)) return item;
    return 0;
  }
};
