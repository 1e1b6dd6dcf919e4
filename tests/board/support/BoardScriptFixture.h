// Runs of the real board editor under a script (docs/testing.md) on the
// selection fixture board (tests/board/support/SelectionFixture.h), which
// SetUp builds and saves as board.QBD in a scratch folder; the designs the
// run saved are read back with the board code.
//
//   auto [code, errors] = Run("command 2307\ncommand 2205\nquit\n", {"board.QBD"});
//   DesignRecord* g = Saved("board.QBD");
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QStringList>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "board/database/files/DesignFile.h"
#include "board/database/records/ShellHooks.h"
#include "board/shell/designs/DesignCreation.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "platform/core/Resources.h"
#include "platform/testing/Testing.h"
#include "tests/board/support/CreationHooks.h"
#include "tests/board/support/ScriptedRun.h"
#include "tests/board/support/SelectionFixture.h"

namespace board_script {

// The board code's program-wide state for a test that builds designs in code
// for a run of the editor and reads back what the run saved: the board
// editor's resources, factory defaults of its own, the shell and creation
// hooks; TearDown disposes every design left and gives the rest back.
class BoardEditorRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousProgram_ = ResourceProgram();
    SetResourceProgram("boardeditor");
    savedDefaults_ = gDesignDefaults;
    gDesignDefaults = &defaults_;
    FillFactoryDefaults();
    ResetShellHooks();
    InstallCreationHooks();
    InitTextRecordPool();
  }
  void TearDown() override {
    while (gCurrentDesign) DisposeDesign(gCurrentDesign);
    ResetShellHooks();
    if (defaults_.namePool) DisposeStringPool(defaults_.namePool);
    gDesignDefaults = savedDefaults_;
    SetResourceProgram(previousProgram_);
  }

  FSSpec Spec(const std::string& file) {
    FSSpec spec;
    FSMakeFSSpecFromPath(scratch_.File(file), &spec);
    return spec;
  }

  // A design built by fill and saved under file in the scratch folder for a
  // run to open, without rulers and in a fixed frame.
  void SaveBoard(const std::string& file, const std::function<void(DesignRecord*)>& fill,
                 Rect frame = Rect{10, 10, 600, 800}, const char* title = "board") {
    Str255 name;
    CToPStr(title, name);
    DesignRecord* g = NewDesignRecord(name, nullptr, nullptr, nullptr);
    ASSERT_NE(g, nullptr);
    fill(g);
    g->rulersShown = 0;
    g->windowFrame = frame;
    FSSpec spec = Spec(file);
    EXPECT_TRUE(SaveDesignFile(g, &spec));
    DisposeDesign(g);
  }

  testing_platform::ScratchFolder scratch_;

 private:
  std::string previousProgram_;
  DefaultsRecord* savedDefaults_ = nullptr;
  DefaultsRecord defaults_{};
};

class BoardScriptTest : public BoardEditorRunTest {
 protected:
  void SetUp() override {
    BoardEditorRunTest::SetUp();
    // The fixture design, as the editor will open it.
    SaveBoard("board.QBD", selection_fixture::Build);
  }
  // Runs the editor on the files with the script; its exit code and errors.
  std::pair<int, std::string> Run(const std::string& script, const std::vector<std::string>& files) {
    QStringList arguments;
    for (const std::string& f : files) arguments << QString::fromStdString(f);
    return scripted_run::RunBoardEditorScript(scratch_, script, arguments, "sel");
  }

  // An empty design saved under the name (beside board.QBD).
  void SaveEmptyDesign(const std::string& file) {
    SaveBoard(
        file,
        [](DesignRecord* g) {
          std::memset(g->visibleLayers, 0xFF, 4);
          g->placeGridStep = 50;
        },
        Rect{20, 20, 600, 800}, "empty");
  }

  // A saved design, read back (current while the test looks at it).
  DesignRecord* Saved(const std::string& file) { return scripted_run::OpenSavedDesign(scratch_, file); }
  static Handle Object(DesignRecord* g, int16_t number) {
    for (Handle h = g->objectListHead; h; h = HandleAs<DesignObject>(h)->next)
      if (HandleAs<DesignObject>(h)->number == number) return h;
    return 0;
  }
};

}  // namespace board_script
