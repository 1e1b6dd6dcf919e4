/*
 * Serves file calls over POSIX: a specification becomes a path, opening it puts a descriptor into
 * a process-wide table, and the reference number handed back is the index that the later read,
 * write, position and close calls look up. System failures go through one errno translation. Calls
 * that change the disk run the test's probe first, and tests can make writes fail or fix the free
 * space. The table and the test settings are shared without a lock. WriteToDescriptor touches
 * neither, so its loop can run on a worker once ReadyFileWrite has made the checks on the caller's
 * thread.
 */
#include "platform/core/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/core/FilesInternal.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/Strings.h"
#include "platform/core/Testing.h"

namespace {

// A slot with fd -1 is free and will be given out again, so a reference number kept after its
// close may later name another file.
struct OpenFile {
  int fd = -1;
  bool readOnly = false;
};

// Growing the table can move its entries, so a pointer from FileOf holds only until the next file
// is opened.
std::vector<OpenFile>& FileTable() {
  static std::vector<OpenFile> table(1);  // refNum 0 is never used
  return table;
}

OpenFile* FileOf(int16_t refNum) {
  auto& table = FileTable();
  if (refNum <= 0 || size_t(refNum) >= table.size() || table[size_t(refNum)].fd < 0) return nullptr;
  return &table[size_t(refNum)];
}

void (*gFileChangeProbe)() = nullptr;
// Negative asks the system; 0 is a real fixed answer, a full volume.
int64_t gFixedFreeBytes = -1;
int32_t gWriteFailAfter = -1;
bool gWriteFailSticky = false;

// Counts down the writes that may still pass. Set to 2, two writes pass (2, 1, 0) and the third
// fails; then the setting goes back to -1 and writes pass again, or, when sticky, stays at 0 and
// each later write fails too.
bool WriteShouldFail() {
  if (gWriteFailAfter < 0) return false;
  if (gWriteFailAfter > 0) {
    --gWriteFailAfter;
    return false;
  }
  if (!gWriteFailSticky) gWriteFailAfter = -1;
  return true;
}

}  // namespace

void NoteFileChange() {
  if (gFileChangeProbe) gFileChangeProbe();
}

namespace platform_testing_hooks {
void SetFileChangeProbe(void (*probe)()) { gFileChangeProbe = probe; }
void SetFixedFreeBytes(int64_t bytes) { gFixedFreeBytes = bytes; }
void SetFailingWrite(int32_t after, bool sticky) {
  gWriteFailAfter = after;
  gWriteFailSticky = sticky;
}
}  // namespace platform_testing_hooks

// An errno without a case becomes kErrWriteFault, whichever call failed, even a read or a stat.
OSErr ErrnoToResult(int err) {
  switch (err) {
    case 0:
      return noErr;
    case ENOENT:
      return kErrFileNotFound;
    case ENOTDIR:
      return kErrPathNotFound;
    case EMFILE:
    case ENFILE:
      return kErrTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
      return kErrAccessDenied;
    case EEXIST:
      return kErrFileExists;
    case ENOSPC:
    case EDQUOT:
      return kErrDiskFull;
    case ENAMETOOLONG:
      return kErrInvalidName;
    case EINVAL:
      return kErrInvalidParameter;
    case ENOMEM:
      return kErrNoMemory;
    case EBADF:
      return kErrInvalidHandle;
    case EISDIR:
    // An open can report these two for a special file without a usable device or peer, so they
    // give the same answer as the S_ISREG checks.
    case ENXIO:
    case ENODEV:
      return kErrNotRegularFile;
    case ELOOP:
      return kErrLinkRefused;
    case EOVERFLOW:
      return kErrFileTooLarge;
    case EIO:
      return kErrDeviceIO;
    default:
      return kErrWriteFault;
  }
}

std::string FileSystemErrorText(OSErr code) {
  switch (code) {
    case kErrFileNotFound:
      return "The file was not found.";
    case kErrPathNotFound:
      return "The folder was not found.";
    case kErrTooManyOpenFiles:
      return "Too many files are open.";
    case kErrAccessDenied:
      return "Access to the file was denied.";
    case kErrInvalidHandle:
      return "The file is not open.";
    case kErrNoMemory:
      return "There is not enough memory.";
    case kErrWriteFault:
      return "The file could not be written.";
    case kErrReadFault:
      return "The file could not be read.";
    case kErrSharingViolation:
      return "The file is in use by another program.";
    case kErrEndOfFile:
      return "The file ends too early: it is truncated or damaged.";
    case kErrFileExists:
      return "The file exists already.";
    case kErrInvalidParameter:
      return "A size or value is not valid.";
    case kErrDiskFull:
      return "The disk is full.";
    case kErrInvalidName:
      return "The file name is not valid or too long.";
    case kErrNegativeSeek:
      return "A file position is not valid.";
    case kErrFileTooLarge:
      return "The file is too large (2 GB or more).";
    case kErrDeviceIO:
      return "The disk reported an input/output error.";
    case kErrNotOwnFile:
      return "The file belongs to another user.";
    case kErrNotRegularFile:
      return "It is not a regular file (a folder, a pipe or a device).";
    case kErrLinkRefused:
      return "It is a symbolic link, which is not followed for this file.";
    default:
      return std::string();
  }
}

OSErr FSMakeFSSpec(const std::string& folder, const std::string& name, FSSpec* spec) {
  // Cleared before the checks, so a refused name leaves an empty specification and not the
  // previous one.
  std::memset(spec, 0, sizeof *spec);
  // A length byte counts to 255 at most, and the folder needs one byte for its ending zero, hence
  // >=. A zero byte inside either would cut the path short and name a different file.
  if (name.size() > 255 || folder.size() >= size_t(kMaxFolderPath) || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos || folder.find('\0') != std::string::npos)
    return kErrInvalidName;
  // "/a/b//" becomes "/a/b", while "/" alone stays, as it is the root.
  std::string f = folder;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  std::memcpy(spec->folder, f.data(), f.size());
  spec->folder[f.size()] = 0;
  CToPStr(name.c_str(), spec->name);
  return noErr;
}

OSErr FSMakeFSSpecFromPath(const std::string& path, FSSpec* spec) {
  // "/x" gives folder "/" and name "x"; "a/b" gives "a" and "b"; a bare name is put in ".". A path
  // ending in a separator gives an empty name, which FSpCreate refuses.
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return FSMakeFSSpec(".", path, spec);
  return FSMakeFSSpec(slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1), spec);
}

std::string FSSpecName(const FSSpec& spec) { return PStrToString(spec.name); }

std::string FSSpecPath(const FSSpec& spec) {
  std::string folder(spec.folder);
  std::string name = FSSpecName(spec);
  if (folder.empty()) return name;
  if (folder == "/") return "/" + name;
  return folder + "/" + name;
}

// stat follows links, so a link to a regular file counts as existing, and a dangling one does not.
bool FSpExists(const FSSpec* spec) {
  struct stat st;
  return ::stat(FSSpecPath(*spec).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

OSErr FSpCreate(const FSSpec* spec, OSType, OSType, int16_t) {
  if (spec->name[0] == 0) return kErrInvalidName;
  NoteFileChange();
  // O_EXCL makes the test and the creation one step: of two programs creating the same name, only
  // one succeeds.
  int fd = ::open(FSSpecPath(*spec).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return ErrnoToResult(errno);
  ::close(fd);
  return noErr;
}

OSErr FSpOpenDF(const FSSpec* spec, int8_t permission, int16_t* refNum) {
  *refNum = 0;
  // Any other permission needs write access: a file that may only be read then gives
  // kErrAccessDenied, with no fall back to read-only.
  bool readOnly = permission == fsRdPerm;
  std::string path = FSSpecPath(*spec);
  // Opening some devices does something by itself: those are not even opened.
  struct stat st;
  // A failing stat is passed over here, since the open below reports the error.
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return kErrNotRegularFile;
  // A pipe put in the file's place meanwhile must not block the open either.
  int fd = ::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return ErrnoToResult(errno);
  // Asked again of the descriptor itself, because the name may have come to mean something else
  // since the stat above.
  OSErr err = ::fstat(fd, &st) != 0 ? ErrnoToResult(errno) : !S_ISREG(st.st_mode) ? kErrNotRegularFile : noErr;
  if (err) {
    ::close(fd);
    return err;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return AdoptFileDescriptor(fd, readOnly, refNum);
}

// Takes the lowest free slot from 1 up: with 1 and 3 open, the next file gets 2.
OSErr AdoptFileDescriptor(int fd, bool readOnly, int16_t* refNum) {
  *refNum = 0;
  auto& table = FileTable();
  size_t slot = 1;
  while (slot < table.size() && table[slot].fd >= 0) ++slot;
  // 0x7FFF is the largest number an int16_t reference can hold.
  if (slot > 0x7FFF) {
    ::close(fd);
    return kErrTooManyOpenFiles;
  }
  if (slot == table.size()) table.emplace_back();
  table[slot].fd = fd;
  table[slot].readOnly = readOnly;
  *refNum = int16_t(slot);
  return noErr;
}

// The table still owns the descriptor, so the caller must not close it.
int FileDescriptorOf(int16_t refNum) {
  OpenFile* f = FileOf(refNum);
  return f ? f->fd : -1;
}

OSErr FSpDelete(const FSSpec* spec) {
  NoteFileChange();
  if (::unlink(FSSpecPath(*spec).c_str()) != 0) return ErrnoToResult(errno);
  return noErr;
}

// An existing file at the new name is replaced without an error. A move to another volume fails,
// as rename does not copy.
OSErr FSpRename(const FSSpec* spec, const FSSpec* newSpec) {
  NoteFileChange();
  if (::rename(FSSpecPath(*spec).c_str(), FSSpecPath(*newSpec).c_str()) != 0) return ErrnoToResult(errno);
  return noErr;
}

// Loops because one read may return less than asked; only 0 bytes means the end. Asking for 100
// with 60 left gives *count 60 and kErrEndOfFile, while asking for 0 succeeds even at the end.
OSErr FSRead(int16_t refNum, int32_t* count, void* buffer) {
  OpenFile* f = FileOf(refNum);
  if (!f) {
    *count = 0;
    return kErrInvalidHandle;
  }
  if (*count < 0) {
    *count = 0;
    return kErrInvalidParameter;
  }
  int32_t want = *count, got = 0;
  while (got < want) {
    ssize_t n = ::read(f->fd, static_cast<char*>(buffer) + got, size_t(want - got));
    if (n < 0) {
      if (errno == EINTR) continue;
      *count = got;
      return ErrnoToResult(errno);
    }
    if (n == 0) break;
    got += int32_t(n);
  }
  *count = got;
  return got < want ? kErrEndOfFile : noErr;
}

OSErr FSWrite(int16_t refNum, int32_t* count, const void* buffer) {
  OpenFile* f = FileOf(refNum);
  if (!f) {
    *count = 0;
    return kErrInvalidHandle;
  }
  if (f->readOnly) {
    *count = 0;
    return kErrAccessDenied;
  }
  int32_t want = *count, done = 0;
  if (want < 0) {
    *count = 0;
    return kErrInvalidParameter;
  }
  // Empty writes neither use up the test's countdown nor call the probe.
  if (want > 0 && WriteShouldFail()) {
    *count = 0;
    return kErrDiskFull;
  }
  // The probe may open files of its own (a test playing another program),
  // which can move this file's entry: its descriptor is taken first.
  const int fd = f->fd;
  if (want > 0) NoteFileChange();
  const OSErr err = WriteToDescriptor(fd, buffer, want, &done);
  *count = done;
  return err;
}

// Makes the same checks in the same order as FSWrite, so the two must be changed together. The
// descriptor is only lent: the file has to stay open until the worker has finished writing.
OSErr ReadyFileWrite(int16_t refNum, int32_t count, int* fd) {
  *fd = -1;
  OpenFile* f = FileOf(refNum);
  if (!f) return kErrInvalidHandle;
  if (f->readOnly) return kErrAccessDenied;
  if (count < 0) return kErrInvalidParameter;
  if (count > 0 && WriteShouldFail()) return kErrDiskFull;
  const int descriptor = f->fd;  // before the probe, as FSWrite does
  if (count > 0) NoteFileChange();
  *fd = descriptor;
  return noErr;
}

// One write may take only part: after 40 of 100 bytes the next starts at byte 40 and asks for 60.
// On an error *written tells how much had already gone out.
OSErr WriteToDescriptor(int fd, const void* buffer, int32_t count, int32_t* written) {
  int32_t done = 0;
  while (done < count) {
    ssize_t n = ::write(fd, static_cast<const char*>(buffer) + done, size_t(count - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      *written = done;
      return ErrnoToResult(errno);
    }
    done += int32_t(n);
  }
  *written = done;
  return noErr;
}

// A mode that is not handled below counts from the start, with base 0. fsFromLEOF with -10 in a
// file of 100 bytes goes to 90. A target past the end is allowed and does not lengthen the file
// until something is written there.
OSErr SetFPos(int16_t refNum, int16_t mode, int32_t offset) {
  OpenFile* f = FileOf(refNum);
  if (!f) return kErrInvalidHandle;
  off_t base = 0;
  if (mode == fsFromLEOF) {
    struct stat st;
    if (::fstat(f->fd, &st) != 0) return ErrnoToResult(errno);
    base = st.st_size;
  } else if (mode == fsFromMark || mode == fsAtMark) {
    base = ::lseek(f->fd, 0, SEEK_CUR);
    if (mode == fsAtMark) offset = 0;
  }
  off_t target = base + offset;
  if (target < 0) return kErrNegativeSeek;
  // Keeps the mark within what GetFPos can return in 32 bits.
  if (target > 0x7FFFFFFF) return kErrInvalidParameter;
  if (::lseek(f->fd, target, SEEK_SET) < 0) return ErrnoToResult(errno);
  return noErr;
}

OSErr GetFPos(int16_t refNum, int32_t* position) {
  OpenFile* f = FileOf(refNum);
  if (!f) return kErrInvalidHandle;
  off_t p = ::lseek(f->fd, 0, SEEK_CUR);
  if (p < 0) return ErrnoToResult(errno);
  *position = int32_t(p);
  return noErr;
}

OSErr GetEOF(int16_t refNum, int32_t* length) {
  OpenFile* f = FileOf(refNum);
  if (!f) return kErrInvalidHandle;
  struct stat st;
  if (::fstat(f->fd, &st) != 0) return ErrnoToResult(errno);
  // Refused here, since the length would not fit the caller's 32 bits.
  if (st.st_size > 0x7FFFFFFF) return kErrFileTooLarge;
  *length = int32_t(st.st_size);
  return noErr;
}

// A longer length fills the new part with zeros. The mark does not move, so after shortening it
// may lie past the end.
OSErr SetEOF(int16_t refNum, int32_t length) {
  OpenFile* f = FileOf(refNum);
  if (!f) return kErrInvalidHandle;
  if (f->readOnly) return kErrAccessDenied;
  if (length < 0) return kErrInvalidParameter;
  const int fd = f->fd;  // before the probe, as FSWrite does
  NoteFileChange();
  if (::ftruncate(fd, length) != 0) return ErrnoToResult(errno);
  return noErr;
}

OSErr FSFlushFile(int16_t refNum) {
  OpenFile* f = FileOf(refNum);
  if (!f) return kErrInvalidHandle;
  if (f->readOnly) return noErr;
  // Counted before the fsync, so a failed flush counts too; read-only files do not.
  CountDiskFlush();
  const int fd = f->fd;  // before the probe, as FSWrite does
  NoteFileChange();
  if (::fsync(fd) != 0) return ErrnoToResult(errno);
  return noErr;
}

OSErr FSClose(int16_t refNum) {
  OpenFile* f = FileOf(refNum);
  if (!f) return kErrInvalidHandle;
  int rc = ::close(f->fd);
  // Freed even when close reports an error: the descriptor may already belong to another file, and
  // closing it again could hit that one.
  f->fd = -1;
  return rc == 0 ? noErr : ErrnoToResult(errno);
}

bool FSIsReadOnly(int16_t refNum) {
  OpenFile* f = FileOf(refNum);
  return f && f->readOnly;
}

OSErr FSpGetFileTimes(const FSSpec* spec, int64_t* modified, int64_t* created) {
  struct stat st;
  if (::stat(FSSpecPath(*spec).c_str(), &st) != 0) return ErrnoToResult(errno);
  // Either pointer may be null when the caller wants one time only.
  if (modified) *modified = st.st_mtime;
  if (created) *created = st.st_ctime;
  return noErr;
}

OSErr FSpSetModifiedTime(const FSSpec* spec, int64_t modified) {
  struct timeval times[2];
  times[0].tv_sec = time_t(modified);
  times[0].tv_usec = 0;
  // utimes sets the access time along with the modification time, so both get the same value, in
  // whole seconds.
  times[1] = times[0];
  NoteFileChange();
  if (::utimes(FSSpecPath(*spec).c_str(), times) != 0) return ErrnoToResult(errno);
  return noErr;
}

OSErr FSpGetFileIdentity(const FSSpec* spec, FileIdentity* identity) {
  *identity = FileIdentity{};
  struct stat st;
  if (::stat(FSSpecPath(*spec).c_str(), &st) != 0) return ErrnoToResult(errno);
  identity->device = uint64_t(st.st_dev);
  identity->inode = uint64_t(st.st_ino);
  identity->size = int64_t(st.st_size);
  // Kept to the nanosecond so that two changes within one second can differ: 2 s and 5 ns give
  // 2000000005.
  identity->modifiedNanoseconds = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return noErr;
}

// Two identities of missing files are equal, so a file that stays missing counts as unchanged.
bool SameFileIdentity(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modifiedNanoseconds == b.modifiedNanoseconds;
}

int64_t FreeBytesOfVolume(const std::string& folder) {
  if (gFixedFreeBytes >= 0) return gFixedFreeBytes;
  struct statvfs vfs;
  if (::statvfs(folder.empty() ? "." : folder.c_str(), &vfs) != 0) return 0;
  // Blocks open to ordinary users times the fragment size: 1000 blocks of 4096 give 4096000. A
  // failed query above answers 0, just like a full volume.
  return int64_t(vfs.f_bavail) * int64_t(vfs.f_frsize);
}

OSErr MakeFolder(const std::string& folder) {
  if (folder.empty()) return kErrInvalidName;
  std::string partial;
  size_t pos = 0;
  while (pos != std::string::npos) {
    // Searching from pos + 1 skips a leading separator: "/a/b" makes "/a", then, with no separator
    // left, the whole "/a/b". Parents already made stay when a later one fails.
    pos = folder.find('/', pos + 1);
    partial = folder.substr(0, pos);
    if (partial.empty()) continue;
    NoteFileChange();
    if (::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) return ErrnoToResult(errno);
  }
  struct stat st;
  // EEXIST is also what mkdir says when a plain file has the name, so the result is checked to be
  // a folder.
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kErrPathNotFound;
  return noErr;
}
