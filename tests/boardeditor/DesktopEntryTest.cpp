// The menu entries of the board editor and the photoplotter, as "make run"
// installs them with the set-up script: into the data folder of the person
// (here a scratch one), starting the build's programs and showing the
// suite's own icons; nothing else in the home folder is touched.
#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <set>
#include <string>

#include "platform/testing/Testing.h"

namespace {

using testing_platform::ReadWholeFile;
using testing_platform::ScratchFolder;

std::set<std::string> FilesUnder(const std::string& folder) {
  std::set<std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    if (e.is_regular_file())
      files.insert(std::filesystem::relative(e.path(), folder).string());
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

  EXPECT_EQ(FilesUnder(scratch.File("home")),
            (std::set<std::string>{".local/share/applications/quorl-boardeditor.desktop",
                                   ".local/share/applications/quorl-photoplotter.desktop",
                                   ".local/share/icons/hicolor/scalable/apps/quorl-boardeditor.svg",
                                   ".local/share/icons/hicolor/scalable/apps/quorl-photoplotter.svg"}));
  for (std::string program : {"boardeditor", "photoplotter"}) {
    SCOPED_TRACE(program);
    const std::string entry =
        ReadWholeFile(scratch.File("home/.local/share/applications/quorl-" + program + ".desktop"));
    const std::string exe = std::string(QUORL_BUILD_DIR) + "/" + program + "/" + program;
    EXPECT_NE(entry.find("\nExec=\"" + exe + "\" %F\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nTryExec=" + exe + "\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nIcon=quorl-" + program + "\n"), std::string::npos) << entry;
    EXPECT_EQ(entry.find("@PROGRAM@"), std::string::npos);
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_EQ(ReadWholeFile(scratch.File("home/.local/share/icons/hicolor/scalable/apps/quorl-" +
                                         program + ".svg")),
              ReadWholeFile(std::string(QUORL_SOURCE_DIR) + "/resources/" + program +
                            "/icons/application.svg"));
  }
}

}  // namespace
