// A run of the real board editor under a script, in a scratch folder with a
// home and a configuration folder of its own, and the design it saved read
// back.
//
//   auto [code, errors] = RunBoardEditorScript(scratch, "click 264 150 137\nquit\n",
//                                              {"board.QBD"});
//   DesignRecord* saved = OpenSavedDesign(scratch, "board.QBD");
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDateTime>
#include <QProcess>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "board/database/files/DesignFile.h"
#include "board/shell/designs/DesignCreation.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "platform/core/Strings.h"
#include "platform/core/Files.h"
#include "platform/testing/Testing.h"

#ifndef QUORL_BOARDEDITOR
#define QUORL_BOARDEDITOR "boardeditor"
#endif

namespace scripted_run {

// A single-instance tag no other run shares.
inline std::string UniqueRunTag(const char* prefix) {
  static std::atomic<int> counter{0};
  return prefix + std::to_string(::getpid()) + "x" + std::to_string(counter++) + "x" +
         std::to_string(QDateTime::currentMSecsSinceEpoch() % 100000000);
}

// Runs the editor with the arguments on the script (written as run.script
// into the scratch folder, the run's working folder); its exit code and
// standard error.
inline std::pair<int, std::string> RunBoardEditorScript(
    const testing_platform::ScratchFolder& scratch, const std::string& script,
    const QStringList& arguments, const char* tagPrefix = "run") {
  testing_platform::WriteWholeFile(scratch.File("run.script"), script);
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", QString::fromStdString(scratch.File("home")));
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(scratch.File("home/.config")));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("QUORL_INSTANCE_TAG", QString::fromStdString(UniqueRunTag(tagPrefix)));
  env.insert("QUORL_SCRIPT", QString::fromStdString(scratch.File("run.script")));
  if (!env.contains("ASAN_OPTIONS")) env.insert("ASAN_OPTIONS", "detect_leaks=0");
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(QString::fromStdString(scratch.Path()));
  p.start(QUORL_BOARDEDITOR, arguments);
  if (!p.waitForFinished(120000)) {
    p.kill();
    p.waitForFinished();
    return {-1, "timed out"};
  }
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          p.readAllStandardError().toStdString()};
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
inline void SaveBuiltDesign(const std::string& path, const char* name,
                            const std::function<void(DesignRecord*)>& fill) {
  WithBuiltDesign(name, fill, [&](DesignRecord* g) {
    FSSpec spec;
    FSMakeFSSpecFromPath(path, &spec);
    EXPECT_TRUE(SaveDesignFile(g, &spec));
  });
}

// The design file of the scratch folder, read back (current while the test
// looks at it).
inline DesignRecord* OpenSavedDesign(const testing_platform::ScratchFolder& scratch,
                                     const std::string& file) {
  FSSpec spec;
  FSMakeFSSpecFromPath(scratch.File(file), &spec);
  EXPECT_EQ(OpenDesignFileChecked(&spec), noErr);
  return gCurrentDesign;
}

}  // namespace scripted_run
