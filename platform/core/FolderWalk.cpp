/*
 * Reads one folder and hands its entries to the visitor until it answers false or none are left.
 */
#include "platform/core/FolderWalk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/core/Files.h"

OSErr WalkFolder(const std::string& folder, const std::function<bool(const FolderEntry&)>& visit) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return ErrnoToResult(errno);
  // The root becomes "" so that joining gives "/name".
  const std::string base = folder.empty() ? "." : folder == "/" ? "" : folder;
  while (struct dirent* d = ::readdir(dir)) {
    std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    FolderEntry entry{name, false};
    // When stat fails, as for a dangling link, the entry is still visited, as no folder.
    if (::stat((base + "/" + name).c_str(), &st) == 0) entry.isFolder = S_ISDIR(st.st_mode);
    if (!visit(entry)) break;
  }
  ::closedir(dir);
  return noErr;
}
