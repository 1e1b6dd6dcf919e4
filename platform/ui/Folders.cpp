/*
 * Locates the folders a program works from, and turns file specifications into aliases and back.
 * Lookups that read an environment variable accept it only when it holds an absolute path, and
 * otherwise go on to another source. A folder found for a specification goes through FolderSpec,
 * which normalises the path and leaves the name empty. NewAlias and UpdateAlias take their bytes
 * from AliasBytes, and ResolveAlias parses the same layout, so a change to one side needs the
 * other.
 */
#include "platform/ui/Folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Memory.h"

namespace {

std::string gDefaultFileFolder;  // tests only

bool IsFolder(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string CleanPath(const std::string& path) {
  std::string s = std::filesystem::path(path).lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// The user's home folder: HOME when it is an absolute path, else the user
// database's.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  struct passwd pw;
  struct passwd* found = nullptr;
  // Holds the strings that pw points to, so the folder must be copied into the returned string
  // before this goes out of scope. A user without an entry gives result 0 with found still null,
  // hence both tests.
  std::vector<char> buffer(16384);
  if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return found->pw_dir;
  return std::string();
}

OSErr FolderSpec(const std::string& path, FSSpec* spec) { return FSMakeFSSpec(CleanPath(path), "", spec); }

// The stored form of an alias.
std::string AliasBytes(const FSSpec& target) {
  // A zero marker of four bytes plus the terminator of an empty path.
  if (IsEmptyFileSpec(target)) return std::string(5, '\0');
  // Four equal bytes read as kAliasMarker in either byte order. For "/a/b" the alias takes 4 + 4 +
  // 1 = 9 bytes.
  std::string bytes(4, '\xFF');
  bytes += FSSpecItemPath(target);
  bytes += '\0';
  return bytes;
}

}  // namespace

namespace platform_testing_hooks {
void SetDefaultFileFolder(const std::string& folder) { gDefaultFileFolder = folder; }
}  // namespace platform_testing_hooks

OSErr FindFolder(int16_t, OSType folderType, Boolean createFolder, FSSpec* folder) {
  if (!folder) return kErrInvalidParameter;
  // Cleared before the other checks, so the early failures below leave an empty specification.
  std::memset(folder, 0, sizeof *folder);
  if (folderType != kPreferencesFolderType) return kErrInvalidParameter;
  // A relative XDG_CONFIG_HOME is not to be used (XDG base directories).
  std::string base;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') {
    base = config;
  } else {
    std::string home = HomeFolder();
    if (home.empty()) return kErrPathNotFound;
    base = home + "/.config";
  }
  std::string path = CleanPath(base + "/" + kSuiteFolderName);
  if (createFolder) {
    if (OSErr err = MakeFolder(path)) return err;
  } else if (!IsFolder(path)) {
    return kErrPathNotFound;
  }
  return FolderSpec(path, folder);
}

OSErr GetDefaultFileSpec(FSSpec* spec) {
  if (!spec) return kErrInvalidParameter;
  if (!gDefaultFileFolder.empty()) return FolderSpec(gDefaultFileFolder, spec);
  std::error_code ec;
  // On Linux this link names the running executable, whatever the current folder or the command
  // line says.
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.is_absolute() && exe.has_parent_path()) return FolderSpec(exe.parent_path().string(), spec);
  // No /proc: the current folder is the best there is.
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  if (ec) {
    std::memset(spec, 0, sizeof *spec);
    return kErrPathNotFound;
  }
  return FolderSpec(cwd.string(), spec);
}

namespace {

// A folder the user owns and no one else may enter or write, not reached
// through a link.
bool IsPrivateFolder(const std::string& path) {
  struct stat st;
  // lstat looks at a link itself, which then fails the folder test. The mask covers the group's
  // and others' bits: 0700 passes, while 0750 leaves 050 and fails.
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

}  // namespace

OSErr FindPrivateRuntimeFolder(std::string* folder) {
  folder->clear();
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/' && IsPrivateFolder(CleanPath(runtime))) {
    *folder = CleanPath(runtime);
    return noErr;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp && tmp[0] == '/' ? CleanPath(tmp) : "/tmp";
  std::string ours = base + "/quorl-" + std::to_string(::geteuid());
  // An existing entry is fine here, as an earlier run may have made it. It could also be a file, a
  // link or another user's folder, so the check that follows must stay.
  if (::mkdir(ours.c_str(), 0700) != 0 && errno != EEXIST) return kErrPathNotFound;
  if (!IsPrivateFolder(ours)) return kErrPathNotFound;
  *folder = ours;
  return noErr;
}

std::string FSSpecItemPath(const FSSpec& spec) {
  if (spec.name[0] == 0) return std::string(spec.folder);
  return FSSpecPath(spec);
}

bool IsEmptyFileSpec(const FSSpec& spec) { return spec.name[0] == 0 && spec.folder[0] == 0; }

OSErr NewAlias(const FSSpec* target, Handle* alias) {
  if (!target || !alias) return kErrInvalidParameter;
  *alias = 0;
  std::string bytes = AliasBytes(*target);
  Handle h = NewHandle(Size(bytes.size()));
  if (!h) return kErrNoMemory;
  std::memcpy(HandleData(h), bytes.data(), bytes.size());
  *alias = h;
  return noErr;
}

OSErr UpdateAlias(const FSSpec* target, Handle alias, Boolean* wasChanged) {
  if (wasChanged) *wasChanged = 0;
  if (!target) return kErrInvalidParameter;
  if (!IsValidHandle(alias)) return kErrInvalidHandle;
  std::string bytes = AliasBytes(*target);
  Size old = GetHandleSize(alias);
  // The sizes are compared first so that memcmp stays within the block.
  bool same = old == Size(bytes.size()) && std::memcmp(HandleData(alias), bytes.data(), bytes.size()) == 0;
  if (same) return noErr;
  if (OSErr err = SetHandleSize(alias, Size(bytes.size()))) return err;
  // The data pointer is fetched again because resizing a relocatable block may move it.
  std::memcpy(HandleData(alias), bytes.data(), bytes.size());
  if (wasChanged) *wasChanged = 1;
  return noErr;
}

OSErr ResolveAlias(Handle alias, FSSpec* target, Boolean* wasChanged) {
  if (wasChanged) *wasChanged = 0;
  if (!target) return kErrInvalidParameter;
  std::memset(target, 0, sizeof *target);
  if (!IsValidHandle(alias)) return kErrInvalidHandle;
  Size size = GetHandleSize(alias);
  const char* data = HandleData(alias);
  // The shortest alias is the empty one: marker and terminator, 5 bytes.
  if (size < 5) return kErrInvalidParameter;
  uint32_t marker;
  // Copied out rather than read through a cast pointer, which avoids any demand on alignment.
  std::memcpy(&marker, data, 4);
  if (marker == 0) return data[4] == 0 ? noErr : kErrInvalidParameter;  // the empty alias
  if (marker != kAliasMarker) return kErrInvalidParameter;
  // The search is bounded by the block's size, so a missing terminator is found out without
  // reading past the end. Bytes after the first zero are ignored.
  const void* end = std::memchr(data + 4, 0, size_t(size - 4));
  if (!end) return kErrInvalidParameter;
  std::string path(data + 4, static_cast<const char*>(end));
  if (path.empty() || path[0] != '/' || path.size() >= size_t(PATH_MAX)) return kErrInvalidParameter;
  path = CleanPath(path);

  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    int err = errno;
    // Only these two errors mean the item is gone. Others, such as a refused permission, are
    // reported as they are.
    if (err != ENOENT && err != ENOTDIR) return ErrnoToResult(err);
    // "/a/b" gives "/a"; "/a" gives "", which stands for the root.
    std::string parent = path.substr(0, path.rfind('/'));
    return IsFolder(parent.empty() ? "/" : parent) ? kErrFileNotFound : kErrPathNotFound;
  }
  OSErr err = S_ISDIR(st.st_mode) ? FolderSpec(path, target) : FSMakeFSSpecFromPath(path, target);
  if (err) std::memset(target, 0, sizeof *target);
  return err;
}
