// A run of the real board editor under a script, in a scratch folder with a
// home and a configuration folder of its own (tests/support/ScriptedRun.h),
// and designs built in code for it and read back after it.
//
//   auto [code, errors] = RunBoardEditorScript(scratch, "click 264 150 137\nquit\n",
//                                              {"board.QBD"});
//   DesignRecord* saved = OpenSavedDesign(scratch, "board.QBD");
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "board/database/files/DesignFile.h"
#include "board/shell/designs/DesignCreation.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "platform/core/Files.h"
#include "platform/core/Strings.h"
#include "platform/testing/Testing.h"
#include "tests/board/support/CreationHooks.h"
#include "tests/support/ScriptedRun.h"

#ifndef QUORL_BOARDEDITOR
#define QUORL_BOARDEDITOR "boardeditor"
#endif

namespace scripted_run {

// Runs the editor with the arguments on the script (written as run.script
// into the scratch folder, the run's working folder); its exit code and
// standard error. The sanitizer build's leak check stays out of these runs.
inline std::pair<int, std::string> RunBoardEditorScript(const testing_platform::ScratchFolder& scratch,
                                                        const std::string& script, const QStringList& arguments,
                                                        const char* tagPrefix = "run") {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (!env.contains("ASAN_OPTIONS")) env.insert("ASAN_OPTIONS", "detect_leaks=0");
  return RunProgramScript(QUORL_BOARDEDITOR, scratch, script, arguments, tagPrefix, env);
}

// The factory defaults and the design file's hooks, for a design a test
// builds or reads; the program-wide defaults are given back at the end.
class ScopedFactoryDefaults {
 public:
  ScopedFactoryDefaults() : defaults_(std::make_unique<DefaultsRecord>()), kept_(gDesignDefaults) {
    gDesignDefaults = defaults_.get();
    FillFactoryDefaults();
    InstallDesignFileHooks();
    InitTextRecordPool();
  }
  ~ScopedFactoryDefaults() {
    if (defaults_->namePool) DisposeStringPool(defaults_->namePool);
    gDesignDefaults = kept_;
  }
  ScopedFactoryDefaults(const ScopedFactoryDefaults&) = delete;
  ScopedFactoryDefaults& operator=(const ScopedFactoryDefaults&) = delete;

 private:
  std::unique_ptr<DefaultsRecord> defaults_;
  DefaultsRecord* kept_;
};

// A design built in code (fill) with the factory defaults, handed to use and
// disposed afterwards.
inline void WithBuiltDesign(const char* name, const std::function<void(DesignRecord*)>& fill,
                            const std::function<void(DesignRecord*)>& use) {
  ScopedFactoryDefaults defaults;
  Str255 title;
  CToPStr(name, title);
  if (DesignRecord* g = NewDesignRecord(title, nullptr, nullptr, nullptr)) {
    fill(g);
    use(g);
    DisposeDesign(g);
  } else {
    ADD_FAILURE() << "no design record could be made";
  }
}

// The design file at the path, read with the factory defaults and the shell's
// creation hooks, handed to use and disposed afterwards.
inline void WithSavedDesign(const std::string& path, const std::function<void(DesignRecord*)>& use) {
  ScopedFactoryDefaults defaults;
  const auto hooks = gDatabaseHooks.shell;
  InstallCreationHooks();
  FSSpec spec;
  FSMakeFSSpecFromPath(path, &spec);
  DesignRecord* current = gCurrentDesign;
  gCurrentDesign = nullptr;
  if (OpenDesignFileChecked(&spec) == noErr && gCurrentDesign) {
    DesignRecord* g = gCurrentDesign;
    use(g);
    DisposeDesign(g);
  } else {
    ADD_FAILURE() << path << " could not be read";
  }
  gCurrentDesign = current;
  gDatabaseHooks.shell = hooks;
}

// A design built in code (fill) saved as a design file at the path, with the
// factory defaults, for a run to open.
inline void SaveBuiltDesign(const std::string& path, const char* name, const std::function<void(DesignRecord*)>& fill) {
  WithBuiltDesign(name, fill, [&](DesignRecord* g) {
    FSSpec spec;
    FSMakeFSSpecFromPath(path, &spec);
    EXPECT_TRUE(SaveDesignFile(g, &spec));
  });
}

// The design file of the scratch folder, read back (current while the test
// looks at it).
inline DesignRecord* OpenSavedDesign(const testing_platform::ScratchFolder& scratch, const std::string& file) {
  FSSpec spec;
  FSMakeFSSpecFromPath(scratch.File(file), &spec);
  EXPECT_EQ(OpenDesignFileChecked(&spec), noErr);
  return gCurrentDesign;
}

// The steps of a menu audit's fresh block (AuditMenusStep) that give each
// item the design file as it was: the design window closed without saving
// what the item before changed (its question, dialog 260, answered No; not
// asked when nothing changed), then the file opened again (command 2202).
inline std::string ReopenDesignSteps(const std::string& file) {
  return "  dialog 260\n"
         "    hit 2\n"
         "  end\n"
         "  close 264\n"
         "  file \"" +
         file +
         "\"\n"
         "  command 2202\n";
}

}  // namespace scripted_run
