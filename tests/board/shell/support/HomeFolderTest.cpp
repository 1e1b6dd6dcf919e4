// Tests never write into the home folder of the person running them: the
// test main points HOME and the XDG folders into a private folder, so the
// preferences and the application log that the shell writes by default land
// there, and the real configuration folder is left exactly as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "board/shell/settings/Preferences.h"
#include "board/shell/support/SessionLog.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"

namespace {

namespace fs = std::filesystem;

// Every file under a folder with its size and modification time ("" for a
// folder that is not there).
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  std::error_code error;
  if (!fs::exists(folder, error)) return files;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    struct stat s {};
    if (::stat(it->path().c_str(), &s) != 0) continue;
    files[it->path().string()] =
        std::to_string(s.st_size) + "@" + std::to_string(s.st_mtim.tv_sec) + "." + std::to_string(s.st_mtim.tv_nsec);
  }
  return files;
}

TEST(HomeFolder, TheShellsDefaultFilesGoToThePrivateHomeNotTheRealOne) {
  const char* real = std::getenv("QUORL_REAL_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  ASSERT_TRUE(real && home && config && runtime) << "the test main sets up a private home";
  const std::string privateHome = home;
  EXPECT_NE(std::string(config), std::string(real));
  EXPECT_EQ(std::string(config).rfind(privateHome + "/", 0), 0u);
  EXPECT_EQ(std::string(runtime).rfind(privateHome + "/", 0), 0u);
  EXPECT_EQ(std::string(real).rfind(privateHome + "/", 0), std::string::npos);

  const auto before = Snapshot(real);
  testing_platform::ScriptedPresenter presenter;
  SetSessionLogFolder("");  // the default: the suite's folder of the configuration folder
  InitApplicationLog();
  WriteLogEntry("a test's line", true);
  CloseLogTarget(&gApplicationLog);
  ResetPreferences();
  LoadPreferences();
  SavePreferences();
  ResetPreferences();
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();

  bool log = false, preferences = false;
  for (const auto& [path, stamp] : Snapshot(config)) {
    log = log || fs::path(path).filename() == kApplicationLogName;
    preferences = preferences || fs::path(path).extension() == ".PRF";
  }
  EXPECT_TRUE(log) << "the application log is written under " << config;
  EXPECT_TRUE(preferences) << "the preferences are written under " << config;
  EXPECT_EQ(Snapshot(real), before) << "the real configuration folder " << real << " was written";
}

// The private folders carry the process id, and a test main sweeps those of
// processes that are gone: only folders of that form, never a link, a plain
// file, a folder of a living process or one named otherwise.
TEST(HomeFolder, PrivateFoldersOfDeadProcessesAreSweptAndNoOthers) {
  const char* home = std::getenv("HOME");
  ASSERT_TRUE(home);
  const std::string own = std::to_string(::getpid());
  EXPECT_EQ(fs::path(home).filename().string().rfind("quorl-test-home-" + own + "-", 0), 0u) << home;
  testing_platform::ScratchFolder temp;
  EXPECT_EQ(fs::path(temp.Path()).filename().string().rfind("quorl-test-" + own + "-", 0), 0u) << temp.Path();

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string dead = std::to_string(child), living = std::to_string(::getppid());
  struct Entry {
    std::string name;
    char kind;  // 'd' folder, 'f' file, 'l' link to a folder
    bool swept;
  };
  const std::vector<Entry> entries = {
      {"quorl-test-" + dead + "-aB3xYz", 'd', true},
      {"quorl-test-home-" + dead + "-Qw12Er", 'd', true},
      {"quorl-test-" + living + "-aB3xYz", 'd', false},
      {"quorl-test-home-" + own + "-Zz99Zz", 'd', false},
      {"quorl-test-aB3xYz", 'd', false},
      {"quorl-test-" + dead + "-short", 'd', false},
      {"quorl-test-" + dead + "-fIle00", 'f', false},
      {"quorl-test-" + dead + "-lInk00", 'l', false},
      {"other-" + dead + "-aB3xYz", 'd', false},
  };
  const std::string target = temp.File("kept");
  fs::create_directory(target);
  testing_platform::WriteWholeFile(target + "/inside", "x");
  for (const Entry& e : entries) {
    const std::string path = temp.File(e.name);
    if (e.kind == 'd') {
      fs::create_directory(path);
      testing_platform::WriteWholeFile(path + "/inside", "x");
    } else if (e.kind == 'f') {
      testing_platform::WriteWholeFile(path, "x");
    } else {
      fs::create_directory_symlink(target, path);
    }
  }
  EXPECT_EQ(testing_platform::SweepDeadProcessFolders(temp.Path()), 2);
  for (const Entry& e : entries) {
    EXPECT_EQ(fs::exists(fs::symlink_status(temp.File(e.name))), !e.swept) << e.name;
  }
  EXPECT_TRUE(fs::exists(target + "/inside")) << "a link's target is never swept";
}

}  // namespace
