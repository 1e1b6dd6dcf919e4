// A fixture for tests of the started utility: the program's start as
// StartUtility makes it (every room's commands, the drop target, the hooks),
// its About box answered, and everything put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/core/Resources.h"
#include "platform/testing/ScriptedFiles.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "platform/ui/Application.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ViewSupport.h"
#include "platform/ui/Windows.h"
#include "symbolutility/app/UtilityApp.h"
#include "symbolutility/shell/UtilityShell.h"

class StartedUtility : public ::testing::Test {
 protected:
  void SetUp() override {
    previousProgram_ = ResourceProgram();
    SetResourceProgram(kUtilityProgram);
    ResetDocumentQueue();
    StartUtility();
    // The start's own turn: without documents, the About box.
    presenter_.ExpectDialog(1040).Hit(1);
    RunNullEvent();
  }
  void TearDown() override {
    for (WindowRef w : GetWindowList()) DisposeWindow(w);
    AcceptDroppedFiles(kMainFrameWindow, false);
    SetAppEventHandlers(nullptr, nullptr, nullptr, nullptr, nullptr);
    SetCommandHandler(nullptr);
    SetMenuAdjustHook(nullptr, nullptr);
    ResetMenus();
    InitApplication("", 0);
    HandUtilityCommands(UtilityCommands{});
    ResetDocumentQueue();
    SetResourceProgram(previousProgram_);
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    EXPECT_TRUE(files_.Clean()) << files_.Report();
  }

  testing_platform::ScratchFolder scratch_;
  testing_platform::ScriptedPresenter presenter_;
  testing_platform::ScriptedFiles files_{&presenter_};
  std::string previousProgram_;
};
