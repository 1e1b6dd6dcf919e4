#include "platform/core/SafeWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "platform/core/FilesInternal.h"
#include "platform/core/Testing.h"

namespace {

bool gDiskFlushes = true;

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The permission bits a new file gets: 0666 less the process's mask.
uint32_t DefaultNewFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666u & ~uint32_t(mask);
}

void FlushFolder(const std::string& folder) {
  if (!gDiskFlushes) return;
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

namespace platform_testing_hooks {
void SetDiskFlushes(bool on) { gDiskFlushes = on; }
}  // namespace platform_testing_hooks

std::string RealTargetPath(const std::string& path) {
  std::string current = path;
  // Follows the chain by hand so that a link to a file not made yet still
  // names where the file will be; a loop ends after the system's own limit.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    char buffer[PATH_MAX];
    ssize_t n = ::readlink(current.c_str(), buffer, sizeof buffer - 1);
    if (n <= 0) return current;
    std::string link(buffer, size_t(n));
    current = link[0] == '/' ? link : FolderOf(current) + "/" + link;
  }
  return current;
}

OSErr BeginSafeWrite(const FSSpec* target, SafeWrite* write) {
  *write = SafeWrite();
  if (!target || target->name[0] == 0) return kErrInvalidName;
  write->targetPath = RealTargetPath(FSSpecPath(*target));
  struct stat st;
  if (::stat(write->targetPath.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return kErrAccessDenied;
    // A file the user may not write is not replaced behind their back just
    // because its folder is writable.
    if (::access(write->targetPath.c_str(), W_OK) != 0) return ErrnoToResult(errno);
    write->targetExisted = true;
    write->targetMode = uint32_t(st.st_mode) & 07777u;
    write->targetLinks = int64_t(st.st_nlink);
  } else if (errno != ENOENT) {
    return ErrnoToResult(errno);
  } else {
    write->targetMode = DefaultNewFileMode();
  }

  std::string folder = FolderOf(write->targetPath);
  std::string base = NameOf(write->targetPath);
  if (base.size() > 200) base.resize(200);
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", unsigned(random()));
    std::string path = folder + "/." + base + "." + suffix + ".tmp";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return ErrnoToResult(errno);
    }
    OSErr err = AdoptFileDescriptor(fd, false, &write->refNum);
    if (err) {
      ::unlink(path.c_str());
      return err;
    }
    write->temporaryPath = path;
    return noErr;
  }
  return kErrFileExists;
}

OSErr CommitSafeWrite(SafeWrite* write) {
  if (!write || write->refNum == 0) return kErrInvalidHandle;
  int fd = FileDescriptorOf(write->refNum);
  OSErr err = fd < 0 ? kErrInvalidHandle : noErr;
  if (!err && gDiskFlushes && ::fsync(fd) != 0) err = ErrnoToResult(errno);
  if (!err && ::fchmod(fd, mode_t(write->targetMode)) != 0) err = ErrnoToResult(errno);
  OSErr closed = FSClose(write->refNum);
  write->refNum = 0;
  if (!err) err = closed;
  if (!err && ::rename(write->temporaryPath.c_str(), write->targetPath.c_str()) != 0)
    err = ErrnoToResult(errno);
  if (err) {
    ::unlink(write->temporaryPath.c_str());
    write->temporaryPath.clear();
    return err;
  }
  write->temporaryPath.clear();
  FlushFolder(FolderOf(write->targetPath));
  return noErr;
}

void AbandonSafeWrite(SafeWrite* write) {
  if (!write) return;
  if (write->refNum) FSClose(write->refNum);
  write->refNum = 0;
  if (!write->temporaryPath.empty()) ::unlink(write->temporaryPath.c_str());
  write->temporaryPath.clear();
}
