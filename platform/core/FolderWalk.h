// The kit's folder iteration: the entries of one folder (not the contents of
// its sub-folders), in the order the file system gives them.
//
//   WalkFolder(folder, [&](const FolderEntry& entry) {
//     if (entry.isFolder) ...;
//     return true;                              // false ends the walk
//   });
#pragma once

#include <functional>
#include <string>

#include "platform/core/Types.h"

struct FolderEntry {
  std::string name;  // the file system's bytes
  bool isFolder;     // a folder, or a link to one
};

// Visits every entry of the folder but "." and ".."; the visitor answers
// whether to go on. The folder's error when it cannot be read (it does not
// exist, it is not a folder, it may not be read), else 0.
OSErr WalkFolder(const std::string& folder, const std::function<bool(const FolderEntry&)>& visit);
