// The menu entries of the five programs, as "make run" installs them with the
// set-up script: into the data folder of the person (here a scratch one),
// starting the build's programs, showing the suite's own icons and offering
// each program for the file types it opens; nothing else in the home folder
// is touched.
#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "platform/testing/Testing.h"

namespace {

using testing_platform::ReadWholeFile;
using testing_platform::ScratchFolder;

std::set<std::string> FilesUnder(const std::string& folder) {
  std::set<std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    if (e.is_regular_file()) files.insert(std::filesystem::relative(e.path(), folder).string());
  return files;
}

TEST(DesktopEntries, InstalledForThePersonWithTheirIconsAndTheBuildsPrograms) {
  ScratchFolder scratch;
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", QString::fromStdString(scratch.File("home")));
  env.remove("XDG_DATA_HOME");
  p.setProcessEnvironment(env);
  p.start("bash", {QUORL_SOURCE_DIR "/scripts/install-desktop.sh", QUORL_BUILD_DIR});
  ASSERT_TRUE(p.waitForFinished(30000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

  const char* const programs[] = {"boardeditor", "photoplotter", "circuiteditor", "symbolutility", "packager"};
  std::set<std::string> expected = {".local/share/mime/packages/quorl.xml"};
  for (std::string program : programs) {
    expected.insert(".local/share/applications/quorl-" + program + ".desktop");
    expected.insert(".local/share/icons/hicolor/scalable/apps/quorl-" + program + ".svg");
  }
  std::set<std::string> installed;
  for (const std::string& file : FilesUnder(scratch.File("home"))) {
    // What update-mime-database makes of the package beside it, and the
    // desktop database's cache.
    const bool made = (file.rfind(".local/share/mime/", 0) == 0 && file.rfind(".local/share/mime/packages/", 0) != 0) ||
                      file == ".local/share/applications/mimeinfo.cache";
    if (!made) installed.insert(file);
  }
  EXPECT_EQ(installed, expected);

  // Which program opens which document, by the file's ending.
  const std::map<std::string, std::set<std::string>> opens = {
      {"boardeditor", {"application/x-quorl-board", "application/x-quorl-footprint-library"}},
      {"photoplotter", {"application/x-quorl-board"}},
      {"circuiteditor",
       {"application/x-quorl-schematic", "application/x-quorl-symbol-library", "application/x-quorl-project"}},
      {"symbolutility", {"application/x-quorl-symbol-library", "application/x-quorl-schematic"}},
      {"packager", {"application/x-quorl-packaging", "application/x-quorl-packaging-text"}},
  };
  const std::string mime = ReadWholeFile(scratch.File("home/.local/share/mime/packages/quorl.xml"));
  for (std::string program : programs) {
    SCOPED_TRACE(program);
    const std::string path = scratch.File("home/.local/share/applications/quorl-" + program + ".desktop");
    const std::string entry = ReadWholeFile(path);
    const std::string exe = std::string(QUORL_BUILD_DIR) + "/" + program + "/" + program;
    EXPECT_NE(entry.find("\nExec=\"" + exe + "\" %F\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nTryExec=" + exe + "\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nIcon=quorl-" + program + "\n"), std::string::npos) << entry;
    EXPECT_EQ(entry.find("@PROGRAM@"), std::string::npos);
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_EQ(ReadWholeFile(scratch.File("home/.local/share/icons/hicolor/scalable/apps/quorl-" + program + ".svg")),
              ReadWholeFile(std::string(QUORL_SOURCE_DIR) + "/resources/" + program + "/icons/application.svg"));
    const size_t at = entry.find("\nMimeType=");
    ASSERT_NE(at, std::string::npos) << entry;
    std::set<std::string> types;
    std::string list = entry.substr(at + 10, entry.find('\n', at + 1) - at - 10);
    for (size_t from = 0, semicolon; (semicolon = list.find(';', from)) != std::string::npos; from = semicolon + 1)
      types.insert(list.substr(from, semicolon - from));
    EXPECT_EQ(types, opens.at(program));
    for (const std::string& type : types)
      EXPECT_NE(mime.find("<mime-type type=\"" + type + "\">"), std::string::npos) << type;
    // The desktop's own checker finds nothing to complain of.
    QProcess validate;
    validate.start("desktop-file-validate", {QString::fromStdString(path)});
    ASSERT_TRUE(validate.waitForFinished(30000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
  }
}

// "make run PROGRAM=<name>" starts that program through the run script; a
// name that is none of the five is refused with the list of them.
TEST(RunScript, StartsEachOfTheFivePrograms) {
  ScratchFolder scratch;
  for (std::string program : {"boardeditor", "photoplotter", "circuiteditor", "symbolutility", "packager"}) {
    SCOPED_TRACE(program);
    // The photoplotter asks for a design at start, the utility shows its About box.
    const std::string first = program == "photoplotter"    ? "file-cancel\n"
                              : program == "symbolutility" ? "dialog 1040\n  hit 1\nend\n"
                                                           : "";
    testing_platform::WriteWholeFile(scratch.File("quit.script"), first + "quit\n");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUORL_SCRIPT", QString::fromStdString(scratch.File("quit.script")));
    env.insert("HOME", QString::fromStdString(scratch.File("home")));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(scratch.File("home/config")));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QString::fromStdString(scratch.Path()));
    p.start("bash",
            {QUORL_SOURCE_DIR "/scripts/run.sh", QUORL_BUILD_DIR, "--program", QString::fromStdString(program)});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  }
  QProcess p;
  p.start("bash", {QUORL_SOURCE_DIR "/scripts/run.sh", QUORL_BUILD_DIR, "--program", "router"});
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 2);
  EXPECT_NE(p.readAllStandardError().toStdString().find("the programs are boardeditor"), std::string::npos);
}

}  // namespace
