/*
 * Gives tests control over the platform hooks and over files on disk. Each guard class sets one
 * hook in its constructor and switches it off in its destructor, rather than restoring an earlier
 * setting, so when two guards of one kind overlap, the first to go ends the effect of both.
 * Scratch folders carry the process id in their names, which the sweep later parses to find
 * folders whose process is gone. The remaining helpers read and write whole files, locate fixtures
 * and word the message about missing fonts.
 */
#include "platform/testing/Testing.h"

#include "platform/draw/Fonts.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/core/Testing.h"

namespace testing_platform {

namespace hooks = platform_testing_hooks;

FixedTicks::FixedTicks(uint32_t ticks) : ticks_(ticks) { hooks::SetFixedTickCount(true, ticks); }
FixedTicks::~FixedTicks() { hooks::SetFixedTickCount(false, 0); }
void FixedTicks::Set(uint32_t ticks) {
  ticks_ = ticks;
  hooks::SetFixedTickCount(true, ticks);
}
// The sum is unsigned and wraps past 0xFFFFFFFF: advancing 0xFFFFFFFF by 2 gives 1.
void FixedTicks::Advance(uint32_t ticks) { Set(ticks_ + ticks); }

FixedFreeBytes::FixedFreeBytes(int64_t bytes) { hooks::SetFixedFreeBytes(bytes); }
FixedFreeBytes::~FixedFreeBytes() { hooks::SetFixedFreeBytes(-1); }

FailingAllocation::FailingAllocation(int32_t after, bool sticky) { hooks::SetFailingAllocation(after, sticky); }
FailingAllocation::~FailingAllocation() { hooks::SetFailingAllocation(-1, false); }

FailingWrites::FailingWrites(int32_t after, bool sticky) { hooks::SetFailingWrite(after, sticky); }
FailingWrites::~FailingWrites() { hooks::SetFailingWrite(-1, false); }

ScratchFolder::ScratchFolder(bool redirectHome) : redirected_(redirectHome) {
  std::string base = PrivateFolderTemplate(std::filesystem::temp_directory_path().string(), "");
  // mkdtemp fills in the X's inside base itself, so path_ may only be copied from it afterwards.
  if (!::mkdtemp(base.data())) throw std::runtime_error("cannot make a scratch folder");
  path_ = base;
  if (redirected_) {
    if (const char* h = std::getenv("HOME")) oldHome_ = h;
    // hadConfig_ tells a variable that was unset from one that was set but empty, so the
    // destructor knows whether to remove it.
    if (const char* c = std::getenv("XDG_CONFIG_HOME")) {
      oldConfig_ = c;
      hadConfig_ = true;
    }
    std::filesystem::create_directories(path_ + "/home/.config");
    ::setenv("HOME", (path_ + "/home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (path_ + "/home/.config").c_str(), 1);
  }
}

ScratchFolder::~ScratchFolder() {
  if (redirected_) {
    ::setenv("HOME", oldHome_.c_str(), 1);
    if (hadConfig_)
      ::setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

namespace {

constexpr char kPrivateFolderPrefix[] = "quorl-test-";

// The process id of a private folder's name; 0 for any other name.
pid_t ProcessOfFolder(const std::string& name) {
  const std::string prefix = kPrivateFolderPrefix;
  if (name.rfind(prefix, 0) != 0) return 0;
  size_t at = prefix.size();
  if (name.compare(at, 5, "home-") == 0) at += 5;
  const size_t digits = name.find_first_not_of("0123456789", at);
  // For "quorl-test-home-4321-AbC123", at is 16 and digits is 20, and the length 27 is digits + 7:
  // the dash and mkdtemp's six characters. At most nine digits keeps the number within pid_t.
  if (digits == at || digits == std::string::npos || name[digits] != '-' || name.size() != digits + 7 ||
      digits - at > 9)
    return 0;
  return pid_t(std::stol(name.substr(at, digits - at)));
}

}  // namespace

// ProcessOfFolder parses this layout, so the two must change together.
std::string PrivateFolderTemplate(const std::string& temp, const std::string& kind) {
  return temp + "/" + kPrivateFolderPrefix + kind + std::to_string(::getpid()) + "-XXXXXX";
}

int SweepDeadProcessFolders(const std::string& temp) {
  int removed = 0;
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator(temp, error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    const pid_t pid = ProcessOfFolder(it->path().filename().string());
    // Zero must not get as far as kill, where it means the caller's whole process group.
    if (pid <= 0 || pid == ::getpid()) continue;
    struct stat s {};
    // lstat describes a link itself, so a link to a folder fails S_ISDIR.
    if (::lstat(it->path().c_str(), &s) != 0 || !S_ISDIR(s.st_mode) || s.st_uid != ::getuid()) continue;
    // A process that exists (ours or, with EPERM, another user's) keeps its folder.
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
    // Separate from error, which would end the loop: one folder that cannot be removed does not
    // stop the sweep.
    std::error_code ignored;
    if (std::filesystem::remove_all(it->path(), ignored) > 0 && !ignored) ++removed;
  }
  return removed;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string FixturePath(const std::string& name) {
  const char* root = std::getenv("QUORL_FIXTURES");
  // A variable that is set but empty counts as unset.
  return std::string(root && *root ? root : QUORL_FIXTURES_DIR) + "/" + name;
}

}  // namespace testing_platform

namespace testing_platform {

std::string PinnedFontsProblem() {
  std::string missing;
  if (PinnedFontsInstalled(&missing)) return std::string();
  return "The fonts the suite pins its font names to are not installed (missing: " + missing +
         "). Text is measured and drawn with them; scripts/setup.sh installs Debian's "
         "fonts-liberation (make setup).";
}

}  // namespace testing_platform
