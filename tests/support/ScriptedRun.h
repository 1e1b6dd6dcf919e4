// Runs of a real program, and runs under a script (docs/testing.md), in a
// scratch folder with a home, a configuration folder and a runtime folder of
// its own, so that a run never meets the user's settings or another run.
//
//   auto [code, errors] = scripted_run::RunProgramScript(
//       QUORL_PHOTOPLOTTER, scratch, "command 2201\nquit\n", {"board.QBD"}, "pp");
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QProcess>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/Testing.h"

namespace scripted_run {

// A single-instance tag no other run shares.
inline std::string UniqueRunTag(const char* prefix) {
  static std::atomic<int> counter{0};
  return prefix + std::to_string(::getpid()) + "x" + std::to_string(counter++) + "x" +
         std::to_string(QDateTime::currentMSecsSinceEpoch() % 100000000);
}

// The environment of a run in the scratch folder: its home and configuration
// folder there, the single-instance socket's private folder too, no display,
// the single-instance tag, and no script.
inline QProcessEnvironment RunEnvironment(const testing_platform::ScratchFolder& scratch, const std::string& tag,
                                          QProcessEnvironment env = QProcessEnvironment::systemEnvironment()) {
  env.insert("HOME", QString::fromStdString(scratch.File("home")));
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(scratch.File("home/.config")));
  ::mkdir(scratch.File("run").c_str(), 0700);
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(scratch.File("run")));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("QUORL_INSTANCE_TAG", QString::fromStdString(tag));
  env.remove("QUORL_SCRIPT");
  return env;
}

// Runs the program with the arguments in the environment, working in the
// scratch folder; its exit code (-1 when it crashed or did not end within two
// minutes) and standard error.
inline std::pair<int, std::string> RunProgram(const char* program, const testing_platform::ScratchFolder& scratch,
                                              const QProcessEnvironment& env, const QStringList& arguments) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(QString::fromStdString(scratch.Path()));
  p.start(program, arguments);
  if (!p.waitForFinished(120000)) {
    p.kill();
    p.waitForFinished();
    return {-1, "timed out"};
  }
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardError().toStdString()};
}

// Runs the program on the script (written as scriptFile into the scratch
// folder) with the arguments, in the environment of RunEnvironment built on
// env.
inline std::pair<int, std::string> RunProgramScript(
    const char* program, const testing_platform::ScratchFolder& scratch, const std::string& script,
    const QStringList& arguments, const char* tagPrefix = "run",
    const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
    const std::string& scriptFile = "run.script") {
  testing_platform::WriteWholeFile(scratch.File(scriptFile), script);
  QProcessEnvironment run = RunEnvironment(scratch, UniqueRunTag(tagPrefix), env);
  run.insert("QUORL_SCRIPT", QString::fromStdString(scratch.File(scriptFile)));
  return RunProgram(program, scratch, run, arguments);
}

// An item a menu audit may find doing nothing that shows, and why (what it
// does, or why it does nothing, in the window audited).
struct QuietItem {
  uint16_t command;
  const char* why;
};

// The script step that audits the menus with a window of the kind in front
// (kind 0 with no window open: the program's menus alone): every enabled
// item is chosen, none may say that it is not available in this version, and
// none may show nothing but the quiet ones; the Save item turned on alone
// shows nothing, and fails a quiet item too: a quiet item must not change
// the document (docs/testing.md, audit-menus).
// The skipped items are never chosen (they end the window audited). With
// fresh steps, each item is chosen in the state they make (run before every
// item and once after the last; docs/testing.md, audit-menus fresh), so that
// what one item did cannot hide what the next does.
inline std::string AuditMenusStep(int kind, std::initializer_list<uint16_t> skipped,
                                  const std::vector<QuietItem>& quiet = {}, const std::string& fresh = "") {
  std::string step = "audit-menus " + std::to_string(kind) + " \"is not available in this version\"";
  if (skipped.size()) {
    step += " skip";
    for (uint16_t id : skipped) step += " " + std::to_string(id);
  }
  if (quiet.size()) {
    step += " quiet";
    for (const QuietItem& item : quiet) step += " " + std::to_string(item.command);
  }
  if (!fresh.empty()) return step + " fresh\n" + fresh + "end\n";
  return step + "\n";
}

// An item no state of a program can enable, and why (it stands for
// something the program does not have, or is reached another way).
struct NeverEnabledItem {
  uint16_t command;
  const char* why;
};

// The script step that ends a run of window states: every item the menus
// showed in them was enabled in at least one, but the listed ones, which
// none may enable (docs/testing.md, expect-every-item-enabled).
inline std::string EveryItemEnabledStep(const std::vector<NeverEnabledItem>& never = {}) {
  std::string step = "expect-every-item-enabled";
  if (never.size()) {
    step += " never";
    for (const NeverEnabledItem& item : never) step += " " + std::to_string(item.command);
  }
  return step + "\n";
}

}  // namespace scripted_run
