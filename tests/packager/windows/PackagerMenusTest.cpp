// The menus as the packager adjusts them: with no window only the File
// menu's own items, the Window menu's "None" and About; the Window menu lists
// the document windows in natural order with the front one checked.
#include "packager/shell/PackagerShell.h"
#include "platform/ui/Menus.h"
#include "tests/packager/windows/WindowTestSupport.h"

using namespace packager;

namespace {

// Reads the menus as the packager leaves them after an adjustment: ItemOf adjusts the menu bar and
// then searches its menus for a command, so no expectation sees stale state. One test runs without
// a document window, the other makes three windows whose handler returns 0 to each message. The
// fixture starts the packager before each test and closes its windows afterwards.
uint8_t QuietWindowProc(WindowRef, const WindowMessage*) { return 0; }

struct ItemState {
  bool enabled, checked;
  std::string text;
};

// An item counts as enabled only if its menu is enabled too. A command found in no menu reads as
// disabled and unchecked, with the text "(none)".
ItemState ItemOf(uint16_t command) {
  AdjustMenuBar(false);
  for (MenuRef menu : GetMenuBarMenus()) {
    int16_t item = FindMenuItemByCommand(menu, command);
    if (item)
      return {IsMenuEnabled(menu) && IsMenuItemEnabled(menu, item), IsMenuItemChecked(menu, item),
              GetMenuItemText(menu, item)};
  }
  return {false, false, "(none)"};
}

}  // namespace

TEST_F(PackagerWindowTest, WithNoWindowOnlyTheFileMenuAndAboutAreEnabled) {
  struct Case {
    uint16_t command;
    bool enabled;
  } cases[] = {{kNewFileCommand, true},        {kOpenFileCommand, true},    {kCloseFileCommand, false},
               {kSaveFileCommand, false},      {kSaveAsTextCommand, false}, {kRevertFileCommand, false},
               {kExitCommand, true},           {kUndoCommand, false},       {kCopyRowsCommand, false},
               {kCreateCommand, false},        {kFindCommand, false},       {kAboutCommand, true},
               {kWindowMenuCommand + 1, false}};
  for (const Case& c : cases) EXPECT_EQ(ItemOf(c.command).enabled, c.enabled) << c.command;
  EXPECT_EQ(ItemOf(kWindowMenuCommand + 1).text, "None");
  EXPECT_EQ(ItemOf(kCreateCommand).text, "Create New Package");
}

TEST_F(PackagerWindowTest, TheWindowMenuListsWindowsInNaturalOrder) {
  std::vector<WindowRef> windows;
  // Neither creation order nor plain character order gives the expected list: by characters "Lib
  // 10" would precede "Lib 9", and "alpha" would come last.
  for (const char* title : {"Lib 10", "Lib 9", "alpha"}) {
    Rect frame{40, 40, 140, 240};
    windows.push_back(
        NewDocumentWindow(&frame, title, true, kPackageListWindowKind, kWindowCloseBox, QuietWindowProc, nullptr));
  }
  // "Lib 9" was made second, so the check mark has to follow the selection and not the order of
  // creation.
  SelectWindow(windows[1]);
  EXPECT_EQ(ItemOf(kWindowMenuCommand + 1).text, "alpha");
  EXPECT_EQ(ItemOf(kWindowMenuCommand + 2).text, "Lib 9");
  EXPECT_EQ(ItemOf(kWindowMenuCommand + 3).text, "Lib 10");
  EXPECT_TRUE(ItemOf(kWindowMenuCommand + 2).checked);
  EXPECT_FALSE(ItemOf(kWindowMenuCommand + 3).checked);
  for (WindowRef w : windows) DisposeWindow(w);
}
