// What the schematic editor's tests share: the editor started as the program
// starts it (its resources, menus, handlers, preferences), a scripted
// presenter and file dialogs, a scratch folder, and everything closed again;
// and for the drawing tests the offscreen canvas of tests/support and a
// fixture that puts the drawing flags and settings back as it found them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "kit/FailureFrames.h"
#include "kit/StringPool.h"
#include "platform/core/Resources.h"
#include "platform/core/Testing.h"
#include "platform/testing/ScriptedFiles.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Application.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ViewSupport.h"
#include "platform/ui/Windows.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/editor/app/EditorRooms.h"
#include "schematic/editor/app/SchematicApp.h"
#include "schematic/editor/drawing/ElementDrawing.h"
#include "schematic/editor/eco/EcoExport.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "schematic/editor/libraries/SymbolLibraryMenus.h"
#include "schematic/editor/menus/SchematicCommands.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "schematic/editor/windows/SheetWindows.h"
#include "suite/library/LibraryFolders.h"
#include "tests/schematic/support/SheetFixtures.h"
#include "tests/support/Canvas.h"

// The start the circuit editor's install gives the editor
// (circuiteditor/CircuitEditorHooks.cpp, which the tests of the schematic
// editor may not reach): the rooms, and the program's answers to the
// database's calls out.
inline void StartAsTheCircuitEditor() {
  InstallSchematicEditorRooms();
  gSchematicDatabaseHooks.refreshTitleBlockTexts = RefreshTitleBlockTexts;
  gSchematicDatabaseHooks.documents.addLibraryFolder = [](const FSSpec* file) {
    ListFolderLibraries(&gSymbolLibraryFolders, file, 3);
  };
}

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousProgram_ = ResourceProgram();
    SetResourceProgram(kSchematicProgram);
    SetApplicationName(kSchematicAppName);
    ResetDocumentQueue();
    gDefaultGrid = 9;
    gSchematicEditorHooks.programStart = programStart_;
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
    gSchematicDatabaseHooks.documents = SchematicDatabaseHooks::Documents{};
    gSheetDisposals.Clear();
    gSheetRecordFrees.Clear();
    gSchematicDatabaseHooks.newSheetPreferences = nullptr;
    gSchematicEditorHooks = SchematicEditorHooks{};
    gSchematicDatabaseHooks.askForSheetFile = nullptr;
    gSchematicDatabaseHooks.projectDocumentPrefs = nullptr;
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
  // A new project "p.SPR" with the sheet files given (the small sheet where
  // there is no such file yet), added in one Add Sheets.
  void MakeProject(const std::vector<std::string>& sheets) {
    files_.SaveFile(scratch_.File("p.SPR")).ExpectPrompt("Create project named:");
    EXPECT_EQ(DoMenuCommandId(nullptr, 401), 1);
    ASSERT_TRUE(gProject.open);
    for (const std::string& name : sheets)
      if (FSSpec spec = SpecOf(name); !FSpExists(&spec)) WriteSheetFile(name);
    files_.OpenFiles(sheets).ExpectPrompt("Add Sheets").ExpectFolder(scratch_.Path());
    EXPECT_EQ(DoMenuCommandId(nullptr, 408), 1);
    ASSERT_TRUE(files_.Clean()) << files_.Report();
  }
  // A new project of the sheet files given, saved as projectName, and its ECO
  // file exported as ecoName; the project stays open.
  void ExportProjectEco(const char* projectName, const std::vector<std::string>& sheets, const char* ecoName) {
    files_.SaveFile(scratch_.File(projectName));
    EXPECT_EQ(DoMenuCommandId(nullptr, 401), 1);
    files_.OpenFiles(sheets);
    EXPECT_EQ(DoMenuCommandId(nullptr, 408), 1);
    files_.SaveFile(ecoName);
    EXPECT_EQ(DoMenuCommandId(nullptr, kExportEcoCommand), 1);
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

  // What SchematicEarlyInit runs as the program's start; the circuit
  // editor's start-up test gives it the program's own install.
  void (*programStart_)() = StartAsTheCircuitEditor;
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

// Fills the pool's block to its capacity, so that the next new text makes it grow.
inline void FillStringPoolBlock(StringPool pool) {
  const std::string filler(255, 'F');
  while (PoolUsed(pool) < PoolCapacity(pool))
    AppendPoolText(pool, filler.data(), uint16_t(std::min<int32_t>(255, PoolCapacity(pool) - PoolUsed(pool))), nullptr);
}

// A typing box committed into a list of texts whose strings live in `pool`:
// `open` fills a box with the text, `commit` ends it, `added` is the text the
// commit added (nullptr for none), which `drop` takes away again.
struct TypingCommit {
  StringPool pool = 0;
  std::function<void(const std::string&)> open;
  std::function<void()> commit;
  std::function<SheetText*()> added;
  std::function<void(SheetText*)> drop;
};

// Commits with each allocation in turn failing, the name pool full so that it
// must grow: the typed text is kept whole, or none is and the shortage is
// said (at least once): never an empty text.
inline void ExpectTypingKeptWholeOrRefused(const testing_platform::ScriptedPresenter& presenter,
                                           const TypingCommit& c) {
  bool refused = false;
  for (int32_t after = 0;; ++after) {
    SCOPED_TRACE(after);
    const std::string typed = std::to_string(after) + "TYPED";  // new each time
    c.open(typed);
    FillStringPoolBlock(c.pool);
    const size_t shown = presenter.Messages().size();
    const bool met = RunFailingAt(after, c.commit);
    if (SheetText* t = c.added()) {
      EXPECT_EQ(SheetTextString(t, c.pool), typed);
      EXPECT_EQ(presenter.Messages().size(), shown);
      c.drop(t);
    } else {
      refused = true;
      ASSERT_EQ(presenter.Messages().size(), shown + 1);
      EXPECT_EQ(presenter.Messages().back().request.text, SchematicErrorText(kErrNoMemory));
    }
    if (!met) break;
  }
  EXPECT_TRUE(refused);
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
