// Runs of the independent tools that read what the programs write (qpdf and
// poppler for PDF, hp2xx for HP-GL, emf2svg for enhanced metafiles, gerbv for
// Gerber and Excellon), and of pstoedit, which writes metafiles as other
// programs do, in the C locale, which the files' numbers follow.
//
//   if (!tool_run::Have("hp2xx")) GTEST_FAIL() << "scripts/setup.sh installs it";
//   tool_run::Run run = tool_run::RunTool("hp2xx", {"-q", "-m", "png", file});
#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <string>

namespace tool_run {

struct Run {
  int exitCode = -1;  // -1 also when it crashed or did not finish
  std::string out, errors;
};

inline Run RunTool(const char* program, const QStringList& arguments) {
  Run run;
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("LC_ALL", "C");
  p.setProcessEnvironment(env);
  p.start(program, arguments);
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    run.errors = std::string(program) +
                 " did not finish (is it installed? scripts/setup.sh "
                 "installs it)";
    return run;
  }
  run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  run.out = p.readAllStandardOutput().toStdString();
  run.errors = p.readAllStandardError().toStdString();
  return run;
}

inline bool Have(const char* program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

}  // namespace tool_run
