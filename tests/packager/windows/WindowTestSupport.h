// What the packager's window tests share: the program set up as it starts
// (resources, menus, handlers), a scripted presenter, clicks at content
// points, everything closed again, and the picture of a window as a person
// sees it (written to QUORL_SCREENSHOT_DIR when that is set).
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <string>

#include "packager/app/PackagerApp.h"
#include "packager/file/PackagingFile.h"
#include "packager/shell/PackagerShell.h"
#include "platform/core/Resources.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Application.h"
#include "platform/ui/Events.h"
#include "platform/ui/ViewSupport.h"
#include "platform/ui/Windows.h"
#include "tests/support/WindowPictures.h"

class PackagerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = ResourceProgram();
    SetResourceProgram("packager");
    packager::InitPackager();
  }
  void TearDown() override {
    while (packager::gFirstDocument) packager::ClosePackageDocument(packager::gFirstDocument, true);
    packager::ClearPackagerClipboards();
    CloseAllWindows();
    for (WindowRef w : GetWindowList()) DisposeWindow(w);
    SetCommandHandler(nullptr);
    SetMenuAdjustHook(nullptr, nullptr);
    ResetQuit();
    SetApplicationName("");
    SetResourceProgram(previous_);
    packager::gOperationAborted = false;
    // What the start-up handed down goes, as a start without windows has it.
    packager::HandEntryWindows(nullptr);
    packager::HandSectionClipboardFreeing(nullptr);
    packager::HandIndexProgress(nullptr);
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  }
  // A click at a point of the window's content, as a person clicks.
  void ClickContent(WindowRef w, Point p, uint8_t modifiers = 0) {
    Rect bounds;
    GetWindowBounds(w, &bounds);
    const Point global{int16_t(bounds.top + p.v), int16_t(bounds.left + p.h)};
    presenter_.QueueMousePath({global});
    UserMouseDown(w, p, kPrimaryButton, modifiers, 1);
    UpdateWindows();
    // A click the program never followed (a pop-up menu took it) still ends
    // with the button let go, as the person's does.
    if (presenter_.MousePathPending()) {
      presenter_.QueueMousePath({});
      UserMouseUp(global, kPrimaryButton);
    }
    UserModifierKeys(0);
  }
  static QImage WindowPicture(WindowRef window) { return window_pictures::WithChildren(window, 0xFFD0D0D0); }
  static void Save(const QImage& image, const char* name) {
    const char* dir = std::getenv("QUORL_SCREENSHOT_DIR");
    if (dir && *dir) image.save(QString::fromUtf8(dir) + "/" + name);
  }

  testing_platform::ScratchFolder scratch_;
  testing_platform::ScriptedPresenter presenter_;
  std::string previous_;
};
