// What the output tests that choose menu items with a footprint editor in
// front share: the program's command handlers in place (selection, dialog,
// print and merge commands, the editor's shell hooks), a new editor on the
// EXT1 channel made the front window, and the handlers taken out after.
#pragma once

#include <gtest/gtest.h>

#include "board/editing/commands/DialogCommands.h"
#include "board/editing/commands/SelectionCommands.h"
#include "board/outputs/printing/PrintCommands.h"
#include "board/outputs/tooling/MergeCommand.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/app/MenuAdjust.h"
#include "platform/ui/Menus.h"
#include "tests/board/support/FootprintEditorFixture.h"

namespace editor_test {

class EditorCommandsTest : public FootprintEditorTest {
 protected:
  void SetUp() override {
    FootprintEditorTest::SetUp();
    if (HasFatalFailure()) return;
    SetCommandHandler(DoMenuCommand);
    InstallSelectionCommands();
    InstallDialogCommands();
    InstallPrintCommands();
    InstallMergeCommand();
    InstallEditorShellHooks();
    UseExternalChannel();
    editor_ = NewFootprintEditorRecord(nullptr);
    ASSERT_NE(editor_, nullptr);
    editor_->currentLayer = 2;
    Front();
  }
  void TearDown() override {
    for (uint16_t group : {2300, 2400, 2500, 2600, 2700, 3400, 3700, 6000}) {
      SetMenuGroupHandler(group, nullptr);
      SetMenuAdjustRoutine(group, nullptr);
    }
    SetCommandHandler(nullptr);
    FootprintEditorTest::TearDown();
  }
  void Front() {
    SelectWindow(editor_->window);
    gFootprintEditor = editor_;
  }
  FootprintEditorRecord* editor_ = nullptr;
};

}  // namespace editor_test
