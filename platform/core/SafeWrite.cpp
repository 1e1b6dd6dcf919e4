#include "platform/core/SafeWrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <random>
#include <thread>
#include <vector>

#include "platform/core/FileWorkers.h"
#include "platform/core/FilesInternal.h"
#include "platform/core/Testing.h"

namespace {

constexpr size_t kTemporaryBaseMax = 200;  // the name stays within the system's limit
constexpr char kTemporarySuffix[] = ".tmp";
constexpr size_t kTemporaryTagLength = 8;  // hex digits between the name and the suffix

HardLinkQuestion gHardLinkQuestion = nullptr;
bool gDiskFlushes = true;
int64_t gDiskFlushCount = 0;
int32_t gFileFlushFailAfter = -1;

// Where a worker puts the outcome of a waiting file's flush.
struct FlushOutcome {
  int fd;
  bool armed;     // a test armed the flush to fail
  int error = 0;  // 0 or the system's error number
  std::atomic<bool> done{false};
  std::atomic<bool> released{false};  // the worker touches it no more
};
// A flush handed to a worker is waited for before its outcome goes, so that
// a job that ends early (a program that exits with a job open, a failure)
// never has a worker write into freed memory; after its flag is set the
// worker still signals it, a moment the wait below covers.
struct WaitThenFree {
  void operator()(FlushOutcome* outcome) const {
    outcome->done.wait(false);
    while (!outcome->released.load(std::memory_order_acquire)) std::this_thread::yield();
    delete outcome;
  }
};

// The open jobs, the folders their committed files need flushed, and the
// files that wait for the job's end in the order they were committed.
struct WaitingFile {
  int16_t refNum;
  int fd;
  std::string temporaryPath;
  std::string targetPath;
  bool armed = false;                                   // a test armed its flush to fail
  bool flushed = false;                                 // the flush ended, with error its outcome
  int error = 0;                                        // 0 or the system's error number
  std::unique_ptr<FlushOutcome, WaitThenFree> running;  // the flush a worker runs, if any
};
int32_t gJobDepth = 0;
std::vector<std::string> gJobFolders;
std::vector<WaitingFile> gJobFiles;
// The first failure among waiting files that had to end before the job did.
OSErr gJobError = noErr;
std::string gJobErrorPath;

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

void FlushFolderNow(const std::string& folder) {
  if (!gDiskFlushes) return;
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  CountDiskFlush();
  NoteFileChange();
  ::fsync(fd);
  ::close(fd);
}

// Counts a file's flush to disk; true when a test armed it to fail.
bool CountFileFlush() {
  CountDiskFlush();
  return gFileFlushFailAfter >= 0 && gFileFlushFailAfter-- == 0;
}

// A file's flush to disk: 0 or the system's error number.
int FlushFileDescriptor(int fd) {
  NoteFileChange();
  return ::fsync(fd) == 0 ? 0 : errno;
}

// A waiting file's flush, or the failure a test armed for it: what a worker
// runs, and the job's end for a file no worker took.
int FlushWaitingFile(int fd, bool armed) { return armed ? EIO : FlushFileDescriptor(fd); }

// A waiting file's flush on a worker: context is its FlushOutcome. The
// outcome is let go only after the worker's last touch of it.
void RunFlush(void* context) {
  auto* outcome = static_cast<FlushOutcome*>(context);
  outcome->error = FlushWaitingFile(outcome->fd, outcome->armed);
  outcome->done.store(true);
  outcome->done.notify_all();
  outcome->released.store(true, std::memory_order_release);
}

// Replaced files a worker is still closing. A global, so that a worker's
// signal never touches memory its waiter freed.
std::atomic<int> gClosesPending{0};

void RunClose(void* context) {
  ::close(int(reinterpret_cast<intptr_t>(context)));
  gClosesPending.fetch_sub(1);
  gClosesPending.notify_all();
}

// Waits for the replaced files to be closed: their room on the volume is
// free again (a disc may be changed, free room counted) when a commit or a
// job's end returns.
void WaitForReplacedFiles() {
  for (int n; (n = gClosesPending.load()) != 0;) gClosesPending.wait(n);
}

// File systems on which a file may be renamed over while it is open without
// a second thought. On others (a network share) an open target can make the
// rename fail or leave a stand-in file beside it.
bool HoldsReplacedFilesOpen(int fd) {
  struct statfs fs;
  if (::fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs
      return true;
    default:
      return false;
  }
}

// Renames the file over its target. On a local disc the target it replaces
// is held open across the rename and closed by a worker, so that freeing its
// pages does not hold up the rename; WaitForReplacedFiles waits for that.
int RenameOverTarget(const std::string& from, const std::string& to) {
  int replaced = ::open(to.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat st;
  if (replaced >= 0 && (::fstat(replaced, &st) != 0 || !S_ISREG(st.st_mode) || !HoldsReplacedFilesOpen(replaced))) {
    ::close(replaced);
    replaced = -1;
  }
  NoteFileChange();
  const int err = ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  if (replaced >= 0) {
    gClosesPending.fetch_add(1);
    if (!RunOnFileWorker(RunClose, reinterpret_cast<void*>(static_cast<intptr_t>(replaced))))
      RunClose(reinterpret_cast<void*>(static_cast<intptr_t>(replaced)));
  }
  return err;
}

// The permissions and group the new file takes from the old one.
OSErr GiveTargetsPermissions(const SafeWrite* write, int fd) {
  NoteFileChange();
  uint32_t mode = write->targetMode;
  if (write->targetExisted || write->groupGiven) {
    struct stat st;
    bool groupKept = ::fchown(fd, uid_t(-1), gid_t(write->targetGroup)) == 0 ||
                     (::fstat(fd, &st) == 0 && uint32_t(st.st_gid) == write->targetGroup);
    if (!groupKept) mode &= ~070u;
  }
  return ::fchmod(fd, mode_t(mode)) != 0 ? ErrnoToResult(errno) : noErr;
}

// A folder the job flushes once at its end.
void AddJobFolder(const std::string& folder) {
  if (std::find(gJobFolders.begin(), gJobFolders.end(), folder) == gJobFolders.end()) gJobFolders.push_back(folder);
}

// After a rename: now, or once at the end of the job in hand.
void FlushFolder(const std::string& folder) {
  if (gJobDepth == 0)
    FlushFolderNow(folder);
  else
    AddJobFolder(folder);
}

// The outcome of a flush a worker ran, once it is done.
void TakeFlushOutcome(WaitingFile* f) {
  if (!f->running) return;
  f->running->done.wait(false);
  f->error = f->running->error;
  f->flushed = true;
  f->running.reset();
}

// Hands a waiting file's flush to a worker; false when none takes it.
bool StartFlush(WaitingFile* f) {
  try {
    f->running.reset(new FlushOutcome{f->fd, f->armed});
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (RunOnFileWorker(RunFlush, f->running.get())) return true;
  f->running->done.store(true);  // never started: nothing to wait for
  f->running->released.store(true);
  f->running.reset();
  return false;
}

// Flushes the waiting files (those whose flush started at their commit are
// waited for, the others are handed to the workers now, or flushed here when
// none takes them), then gives them their names in order up to the first
// that failed; that one and those after it are removed. Needs no memory but
// for the workers' tasks.
OSErr EndWaitingFiles(std::string* failedPath) {
  std::vector<WaitingFile> files;
  files.swap(gJobFiles);
  if (gDiskFlushes)
    for (WaitingFile& f : files)
      if (!f.running && !f.flushed && !StartFlush(&f)) {
        f.error = FlushWaitingFile(f.fd, f.armed);
        f.flushed = true;
      }
  for (WaitingFile& f : files) TakeFlushOutcome(&f);
  // After a failure that ended the waiting files early, none takes its name.
  OSErr first = gJobError;
  for (size_t i = 0; i < files.size(); ++i) {
    WaitingFile& f = files[i];
    OSErr err = first ? first : f.error ? ErrnoToResult(f.error) : noErr;
    // Renamed while still open and locked, as a single commit is.
    if (!err)
      if (int e = RenameOverTarget(f.temporaryPath, f.targetPath)) err = ErrnoToResult(e);
    if (err) {
      NoteFileChange();
      ::unlink(f.temporaryPath.c_str());
    }
    FSClose(f.refNum);
    if (err && !first) {
      first = err;
      if (failedPath) *failedPath = f.targetPath;
    }
    if (!err) AddJobFolder(FolderOf(f.targetPath));
  }
  return first;
}

// The part of a temporary file's name before its tag: "." and the target's
// name, cut to a length that leaves room for the rest.
std::string TemporaryPrefix(const std::string& targetName) {
  return "." + targetName.substr(0, kTemporaryBaseMax) + ".";
}

bool IsTemporaryOf(const std::string& entry, const std::string& prefix) {
  const size_t suffix = sizeof kTemporarySuffix - 1;
  if (entry.size() != prefix.size() + kTemporaryTagLength + suffix) return false;
  if (entry.compare(0, prefix.size(), prefix) != 0) return false;
  if (entry.compare(entry.size() - suffix, suffix, kTemporarySuffix) != 0) return false;
  for (size_t i = prefix.size(); i < prefix.size() + kTemporaryTagLength; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(entry[i]))) return false;
  return true;
}

// Removes the temporary files of earlier writes to the target whose writer is
// gone. A writer holds a lock on its temporary file until the file has its
// final name, so a file whose lock can be taken was left by a write that never
// ended. Only regular files of the user's own are touched.
void RemoveStaleTemporaries(const std::string& folder, const std::string& prefix) {
  int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  DIR* dir = ::fdopendir(dirFd);
  if (!dir) {
    ::close(dirFd);
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (!IsTemporaryOf(name, prefix)) continue;
    int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      NoteFileChange();
      ::unlinkat(dirFd, name.c_str(), 0);
    }
    ::close(fd);
  }
  ::closedir(dir);
}

}  // namespace

void SetHardLinkQuestion(HardLinkQuestion question) { gHardLinkQuestion = question; }

void CountDiskFlush() { ++gDiskFlushCount; }

namespace platform_testing_hooks {
void SetDiskFlushes(bool on) { gDiskFlushes = on; }
int64_t DiskFlushCount() { return gDiskFlushCount; }
void SetFailingFileFlush(int32_t after) { gFileFlushFailAfter = after; }
}  // namespace platform_testing_hooks

SafeWriteJob::SafeWriteJob() { ++gJobDepth; }

SafeWriteJob::~SafeWriteJob() { End(); }

OSErr SafeWriteJob::End(std::string* failedPath) {
  if (ended_) return noErr;
  ended_ = true;
  if (--gJobDepth > 0) return noErr;
  std::string path;
  OSErr err = EndWaitingFiles(&path);
  if (gJobError) {
    err = gJobError;
    path = gJobErrorPath;
  }
  gJobError = noErr;
  gJobErrorPath.clear();
  std::vector<std::string> folders;
  folders.swap(gJobFolders);
  for (const std::string& folder : folders) FlushFolderNow(folder);
  WaitForReplacedFiles();
  if (err && failedPath) *failedPath = path;
  return err;
}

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
  return BeginSafeWrite(target, write, SafeWriteName::kChosen);
}

void RemoveLeftSafeWrites(const FSSpec* target, SafeWriteName name) {
  if (!target || target->name[0] == 0) return;
  const std::string path = name == SafeWriteName::kDerived ? FSSpecPath(*target) : RealTargetPath(FSSpecPath(*target));
  RemoveStaleTemporaries(FolderOf(path), TemporaryPrefix(NameOf(path)));
}

OSErr BeginSafeWrite(const FSSpec* target, SafeWrite* write, SafeWriteName name) {
  *write = SafeWrite();
  if (!target || target->name[0] == 0) return kErrInvalidName;
  const bool derived = name == SafeWriteName::kDerived;
  // A derived name is looked at itself, never through a link: the rename
  // below then replaces exactly the file that was checked.
  write->targetPath = derived ? FSSpecPath(*target) : RealTargetPath(FSSpecPath(*target));
  struct stat st;
  if ((derived ? ::lstat(write->targetPath.c_str(), &st) : ::stat(write->targetPath.c_str(), &st)) == 0) {
    if (S_ISLNK(st.st_mode)) return kErrLinkRefused;
    if (!S_ISREG(st.st_mode)) return kErrNotRegularFile;
    if (derived && st.st_uid != ::geteuid()) return kErrNotOwnFile;
    // A file the user may not write is not replaced behind their back just
    // because its folder is writable.
    if (::access(write->targetPath.c_str(), W_OK) != 0) return ErrnoToResult(errno);
    write->targetExisted = true;
    write->targetMode = uint32_t(st.st_mode) & 07777u;
    write->targetGroup = uint32_t(st.st_gid);
    write->targetLinks = int64_t(st.st_nlink);
  } else if (errno != ENOENT) {
    return ErrnoToResult(errno);
  } else {
    write->targetMode = DefaultNewFileMode();
  }
  if (write->targetLinks > 1 && gHardLinkQuestion && !gHardLinkQuestion(write->targetPath, write->targetLinks))
    return kErrCancelled;

  std::string folder = FolderOf(write->targetPath);
  std::string prefix = TemporaryPrefix(NameOf(write->targetPath));
  RemoveStaleTemporaries(folder, prefix);
  // Seeded once: the names need only be unlikely to meet, since the file is
  // made exclusively and another name is tried when one exists.
  static thread_local std::mt19937 random(std::random_device{}());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char tag[16];
    std::snprintf(tag, sizeof tag, "%08x", unsigned(random()));
    std::string path = folder + "/" + prefix + tag + kTemporarySuffix;
    NoteFileChange();
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return ErrnoToResult(errno);
    }
    // Held until the file has its final name: a later write tells by it
    // that this file is not stale.
    ::flock(fd, LOCK_EX | LOCK_NB);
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

namespace {

// Flushes the temporary file, gives it the target's permissions and its name,
// and closes it.
OSErr CommitAtOnce(SafeWrite* write, int fd) {
  OSErr err = fd < 0 ? kErrInvalidHandle : noErr;
  if (!err && gDiskFlushes) {
    if (int e = CountFileFlush() ? EIO : FlushFileDescriptor(fd)) err = ErrnoToResult(e);
  }
  if (!err) err = GiveTargetsPermissions(write, fd);
  // Renamed while still open and locked, so that no other write takes it for
  // the leftover of a write that never ended.
  if (!err)
    if (int e = RenameOverTarget(write->temporaryPath, write->targetPath)) err = ErrnoToResult(e);
  OSErr closed = FSClose(write->refNum);
  write->refNum = 0;
  if (err) {
    NoteFileChange();
    ::unlink(write->temporaryPath.c_str());
    write->temporaryPath.clear();
    return err;
  }
  write->temporaryPath.clear();
  FlushFolder(FolderOf(write->targetPath));
  WaitForReplacedFiles();
  return closed;
}

// Puts a committed file among the job's waiting files and hands its flush to
// a worker, so that it runs while the job makes its next files; when no
// worker takes it, the disk is only told to start writing and the flush
// waits for the job's end. False when there is no room to note the file.
bool StartWaiting(const SafeWrite* write, int fd) {
  try {
    gJobFiles.reserve(gJobFiles.size() + 1);
    WaitingFile f{write->refNum, fd, write->temporaryPath, write->targetPath};
    if (gDiskFlushes) {
      f.armed = CountFileFlush();  // decided in commit order
      if (!StartFlush(&f)) ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    gJobFiles.push_back(std::move(f));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

void StartSafeWriteFlush(const SafeWrite* write) {
  if (!write || write->refNum == 0 || !gDiskFlushes) return;
  const int fd = FileDescriptorOf(write->refNum);
  if (fd >= 0) ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

// The piece on its way: its bytes, where they go, and how its write ended.
struct SafeWriteBehind::Piece {
  std::string copy;
  std::string_view bytes;  // the copy, or the writer's own bytes
  int fd = -1;
  bool flush = false;
  OSErr err = noErr;
  std::mutex mutex;
  std::condition_variable ended;
  bool busy = false;  // handed to a worker and not yet written
};

SafeWriteBehind::SafeWriteBehind(const SafeWrite* write) : write_(write), piece_(std::make_unique<Piece>()) {}

SafeWriteBehind::~SafeWriteBehind() { Wait(); }

void SafeWriteBehind::Write(void* context) {
  auto* piece = static_cast<Piece*>(context);
  int32_t written = 0;
  OSErr err = WriteToDescriptor(piece->fd, piece->bytes.data(), int32_t(piece->bytes.size()), &written);
  if (!err && written != int32_t(piece->bytes.size())) err = kErrDiskFull;
  if (!err && piece->flush) ::sync_file_range(piece->fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  std::lock_guard<std::mutex> lock(piece->mutex);
  piece->err = err;
  piece->busy = false;
  piece->ended.notify_one();
}

// Waits for the piece on its way, and keeps its error.
void SafeWriteBehind::Wait() {
  std::unique_lock<std::mutex> lock(piece_->mutex);
  piece_->ended.wait(lock, [this] { return !piece_->busy; });
  if (!err_) err_ = piece_->err;
  piece_->err = noErr;
}

void SafeWriteBehind::Add(std::string_view piece) { Start(piece, true); }

void SafeWriteBehind::AddKept(std::string_view piece) { Start(piece, false); }

void SafeWriteBehind::Start(std::string_view piece, bool copy) {
  if (piece.empty()) return;
  Wait();
  if (err_) return;
  if (!write_ || write_->refNum == 0 || piece.size() > size_t(INT32_MAX)) {
    err_ = write_ && write_->refNum ? kErrInvalidParameter : kErrInvalidHandle;
    return;
  }
  int fd = -1;
  if ((err_ = ReadyFileWrite(write_->refNum, int32_t(piece.size()), &fd))) return;
  if (copy) {
    try {
      piece_->copy.assign(piece);
    } catch (const std::bad_alloc&) {
      err_ = kErrNoMemory;
      return;
    }
    piece = piece_->copy;
  }
  piece_->bytes = piece;
  piece_->fd = fd;
  piece_->flush = gDiskFlushes;
  piece_->busy = true;
  // No worker to take it: written here.
  if (!RunOnFileWorker(&SafeWriteBehind::Write, piece_.get())) Write(piece_.get());
}

OSErr SafeWriteBehind::Finish() {
  Wait();
  return err_;
}

OSErr CommitSafeWrite(SafeWrite* write) {
  if (!write || write->refNum == 0) return kErrInvalidHandle;
  int fd = FileDescriptorOf(write->refNum);
  if (gJobDepth == 0 || fd < 0) return CommitAtOnce(write, fd);
  OSErr err = GiveTargetsPermissions(write, fd);
  if (err) {
    AbandonSafeWrite(write);
    return err;
  }
  if (!StartWaiting(write, fd)) {
    AbandonSafeWrite(write);
    return kErrNoMemory;
  }
  write->refNum = 0;
  write->temporaryPath.clear();
  return noErr;
}

void NameWaitingSafeWrites() {
  if (gJobFiles.empty() || gJobError) return;
  std::string path;
  if (OSErr err = EndWaitingFiles(&path)) {
    gJobError = err;
    gJobErrorPath = path;
  }
  WaitForReplacedFiles();
}

bool SafeWriteJobFailed() { return gJobError != noErr; }

OSErr CommitSafeWriteNow(SafeWrite* write) {
  if (!write || write->refNum == 0) return kErrInvalidHandle;
  NameWaitingSafeWrites();
  // Nothing committed after a failure in the job takes its name.
  if (gJobError) {
    AbandonSafeWrite(write);
    return gJobError;
  }
  return CommitAtOnce(write, FileDescriptorOf(write->refNum));
}

void AbandonSafeWrite(SafeWrite* write) {
  if (!write) return;
  if (!write->temporaryPath.empty()) {
    NoteFileChange();
    ::unlink(write->temporaryPath.c_str());
  }
  if (write->refNum) FSClose(write->refNum);
  write->refNum = 0;
  write->temporaryPath.clear();
}

OSErr SafeWriteWholeFile(const FSSpec* target, const void* bytes, int32_t count, SafeWriteName name) {
  SafeWrite write;
  OSErr err = BeginSafeWrite(target, &write, name);
  if (err) return err;
  int32_t written = count;
  err = FSWrite(write.refNum, &written, bytes);
  if (!err && written != count) err = kErrDiskFull;
  if (err) {
    AbandonSafeWrite(&write);
    return err;
  }
  return CommitSafeWrite(&write);
}

OSErr CopyIntoSafeWrite(const FSSpec* source, SafeWrite* write) {
  int16_t in = 0;
  OSErr err = FSpOpenDF(source, fsRdPerm, &in);
  if (err) return err;
  std::vector<char> buffer(65536);
  for (;;) {
    int32_t n = int32_t(buffer.size());
    OSErr readErr = FSRead(in, &n, buffer.data());
    if (readErr && readErr != kErrEndOfFile) err = readErr;
    if (!err && n > 0) err = FSWrite(write->refNum, &n, buffer.data());
    if (err || readErr == kErrEndOfFile || n == 0) break;
  }
  FSClose(in);
  return err;
}

OSErr CopyFileToDerivedName(const FSSpec* source, const FSSpec* copy) {
  struct stat st;
  if (::stat(FSSpecPath(*source).c_str(), &st) != 0) return ErrnoToResult(errno);
  if (!S_ISREG(st.st_mode)) return kErrNotRegularFile;
  SafeWrite w;
  OSErr err = BeginSafeWrite(copy, &w, SafeWriteName::kDerived);
  if (err) return err;
  // The copy is as private as its source, whatever stood under its name.
  w.targetMode = uint32_t(st.st_mode) & 07777u;
  w.targetGroup = uint32_t(st.st_gid);
  w.groupGiven = true;
  err = CopyIntoSafeWrite(source, &w);
  if (err) {
    AbandonSafeWrite(&w);
    return err;
  }
  return CommitSafeWrite(&w);
}

OSErr OpenOwnFileToAppend(const FSSpec* spec, uint32_t newFileMode, int16_t* refNum) {
  *refNum = 0;
  if (!spec || spec->name[0] == 0) return kErrInvalidName;
  std::string path = FSSpecPath(*spec);
  const int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = -1;
  // Made when missing; one made by someone else between the two opens is
  // opened (and checked) as found.
  for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
    fd = ::open(path.c_str(), flags);
    if (fd < 0 && errno == ENOENT) {
      NoteFileChange();
      fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, mode_t(newFileMode & 0666u));
    }
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return ErrnoToResult(errno);
  struct stat st;
  OSErr err = ::fstat(fd, &st) != 0      ? ErrnoToResult(errno)
              : !S_ISREG(st.st_mode)     ? kErrNotRegularFile
              : st.st_uid != ::geteuid() ? kErrNotOwnFile
                                         : noErr;
  if (err) {
    ::close(fd);
    return err;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return AdoptFileDescriptor(fd, false, refNum);
}
