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

// A design built in code (fill) with the factory defaults, handed to use and
// disposed afterwards; the program-wide defaults are given back.
inline void WithBuiltDesign(const char* name, const std::function<void(DesignRecord*)>& fill,
                            const std::function<void(DesignRecord*)>& use) {
  auto defaults = std::make_unique<DefaultsRecord>();
  DefaultsRecord* kept = gDesignDefaults;
  gDesignDefaults = defaults.get();
  FillFactoryDefaults();
  InstallDesignFileHooks();
  InitTextRecordPool();
  Str255 title;
  CToPStr(name, title);
  if (DesignRecord* g = NewDesignRecord(title, nullptr, nullptr, nullptr)) {
    fill(g);
    use(g);
    DisposeDesign(g);
  } else {
    ADD_FAILURE() << "no design record could be made";
  }
  if (defaults->namePool) DisposeStringPool(defaults->namePool);
  gDesignDefaults = kept;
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
