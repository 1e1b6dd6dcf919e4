// The schematic programs that have no windows yet start the platform and quit
// cleanly, each from its own resource folder (the schematic editor and the
// packager run until they are told to quit: their runs are scripted,
// CircuitEditorRunTest.cpp and PackagerRunTest.cpp).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QProcess>
#include <string>

#include "platform/testing/Testing.h"

namespace {

using testing_platform::ScratchFolder;

struct Program {
  const char* name;
  const char* path;
};

const Program kPrograms[] = {
    {"symbolutility", QUORL_SYMBOLUTILITY},
};

// Runs a program in a scratch folder with a home of its own; the exit code
// and what it wrote to stderr.
std::pair<int, std::string> RunProgram(const ScratchFolder& scratch, const char* path) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", QString::fromStdString(scratch.File("home")));
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(scratch.File("home/.config")));
  ::mkdir(scratch.File("run").c_str(), 0700);
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(scratch.File("run")));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.remove("QUORL_SCRIPT");
  QProcess p;
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(QString::fromStdString(scratch.Path()));
  p.start(path, {});
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    return {-1, "timed out"};
  }
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          p.readAllStandardError().toStdString()};
}

TEST(ProgramStart, EachSchematicProgramStartsAndQuitsCleanly) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    ScratchFolder scratch;
    auto [code, errors] = RunProgram(scratch, program.path);
    EXPECT_EQ(code, 0) << errors;
    // Under the sanitizers a leak or an error report ends up here.
    EXPECT_EQ(errors, "");
  }
}

}  // namespace
