// What the schematic editor's tests share: the editor started as the program
// starts it (its resources, menus, handlers, preferences), a scripted
// presenter and file dialogs, a scratch folder, and everything closed again;
// and for the drawing tests the offscreen canvas of tests/support and a
// fixture that puts the drawing flags and settings back as it found them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "kit/FailureFrames.h"
#include "platform/core/Testing.h"
#include "platform/core/Resources.h"
#include "platform/testing/ScriptedFiles.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Application.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ViewSupport.h"
#include "platform/ui/Windows.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/editor/app/SchematicApp.h"
#include "schematic/editor/drawing/ElementDrawing.h"
#include "schematic/editor/menus/SchematicCommands.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "schematic/editor/windows/SheetWindows.h"
#include "tests/schematic/support/SheetFixtures.h"
#include "tests/support/Canvas.h"

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousProgram_ = ResourceProgram();
    SetResourceProgram(kSchematicProgram);
    SetApplicationName(kSchematicAppName);
    ResetDocumentQueue();
    gDefaultGrid = 9;
    SchematicEarlyInit();
    SchematicAppInit();
  }
  void TearDown() override {
    // Whatever a case left open closes without questions.
    for (SheetRecord* sheet : std::vector<SheetRecord*>(OpenSheets())) ClearSheetModified(sheet);
    CloseAllWindows();
    for (WindowRef w : GetWindowList()) DisposeWindow(w);
    while (!OpenSheets().empty()) DisposeSheetRecord(OpenSheets().front());
    ResetSchematicPreferences();
    ResetLibraryFolders(&gSymbolLibraryFolders);
    for (int16_t slot = 0; slot < kDialogFolderSlots; ++slot) SetDialogFolder(slot, "", 1);
    SetCommandHandler(nullptr);
    SetMenuAdjustHook(nullptr, nullptr);
    gSheetDocumentHooks = SheetDocumentHooks{};
    gNewSheetPreferencesHook = nullptr;
    gAskSchematicNumberHook = nullptr;
    gApplyTextAttributeHook = nullptr;
    gCloseProjectHook = nullptr;
    gCloseLibrariesHook = nullptr;
    ResetQuit();
    ResetDocumentQueue();
    SetApplicationName("");
    SetResourceProgram(previousProgram_);
  }

  // A sheet file in the scratch folder, written from the small sheet.
  std::string WriteSheetFile(const std::string& name) {
    sheet_fixture::SmallSheet small = sheet_fixture::BuildSmallSheet();
    FSSpec spec{};
    FSMakeFSSpec(scratch_.Path(), name, &spec);
    EXPECT_TRUE(SafeSaveSchematic(small.sheet, &spec, false));
    DisposeSheetRecord(small.sheet);
    return FSSpecPath(spec);
  }
  FSSpec SpecOf(const std::string& name) const {
    FSSpec spec{};
    FSMakeFSSpec(scratch_.Path(), name, &spec);
    return spec;
  }
  // A menu item as the menus show it after an adjust pass.
  struct MenuItemState {
    bool enabled = false;
    bool checked = false;
    std::string text;
  };
  MenuItemState ItemOf(uint16_t command) {
    AdjustMenuBar(false);
    for (MenuRef menu : GetMenuBarMenus()) {
      MenuRef found = nullptr;
      if (int16_t i = FindMenuItemByCommand(menu, command, &found); i > 0 && found)
        return MenuItemState{IsMenuItemEnabled(found, i), IsMenuItemChecked(found, i), GetMenuItemText(found, i)};
    }
    ADD_FAILURE() << "no item carries " << command;
    return MenuItemState{};
  }
  // The messages shown since the case began.
  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const testing_platform::ShownMessage& m : presenter_.Messages()) texts.push_back(m.request.text);
    return texts;
  }

  testing_platform::ScratchFolder scratch_;
  testing_platform::ScriptedPresenter presenter_;
  testing_platform::ScriptedFiles files_{&presenter_};

 private:
  std::string previousProgram_;
};

// Runs the operation with the allocation after `after` failing; false when
// it ran through without meeting the failure.
template <typename F>
bool RunFailingAt(int32_t after, F operation) {
  bool met = true;
  {
    testing_platform::FailingAllocation fail(after);
    operation();
    for (int32_t k = 0; k <= after && met; ++k)
      if (platform_testing_hooks::AllocationShouldFail()) met = false;
  }
  return met;
}

namespace editor_test {

using test_canvas::Canvas;

class DrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedFlags_ = gSheetDrawFlags;
    savedSettings_ = gSheetDrawingSettings;
  }
  void TearDown() override {
    gSheetDrawFlags = savedFlags_;
    gSheetDrawingSettings = savedSettings_;
  }

 private:
  uint32_t savedFlags_ = 0;
  SheetDrawingSettings savedSettings_{};
};

}  // namespace editor_test
