// The one way the programs write a file that a person named (a design, an
// export, a photoplot, a drill file, a library): the new contents go into a
// private temporary file beside the real target, and only a complete file,
// flushed to disk, takes the target's name. The old file stays whole until
// that moment, a failed or cancelled write leaves it untouched, and the
// temporary file never outlives the write.
//
//   SafeWrite w;
//   OSErr err = BeginSafeWrite(&spec, &w);
//   if (err) return err;                       // nothing was made
//   ... FSWrite(w.refNum, &count, bytes) ... (or a data stream on w.refNum)
//   if (failed) { AbandonSafeWrite(&w); return code; }
//   return CommitSafeWrite(&w);               // closes w.refNum in every case
//
// A target that is a symbolic link is written through the link: the new file
// replaces the link's real target, and the link stays. The new file keeps the
// old file's permissions (a new one gets the usual permissions less the
// user's mask). A target that is not a regular file (a folder, a pipe, a
// device) is refused.
#pragma once

#include <string>

#include "platform/core/Files.h"

struct SafeWrite {
  int16_t refNum = 0;       // open for writing, at its start, empty
  std::string targetPath;   // the real file that will be replaced or made
  std::string temporaryPath;
  bool targetExisted = false;
  uint32_t targetMode = 0;  // permission bits the new file gets
  int64_t targetLinks = 0;  // hard links of the old file (the others keep the old contents)
};

// Makes the temporary file (mode 0600, a unique name beside the real target,
// opened exclusively). kErrAccessDenied for a target that is not a regular
// file; otherwise the system's error mapped to the suite's codes.
OSErr BeginSafeWrite(const FSSpec* target, SafeWrite* write);

// Flushes the temporary file to disk, gives it the target's permissions,
// closes it and renames it over the target; then flushes the folder. On any
// failure the temporary file is removed, the target is as it was and the
// error is returned.
OSErr CommitSafeWrite(SafeWrite* write);

// Closes and removes the temporary file; the target is as it was.
void AbandonSafeWrite(SafeWrite* write);

// The real file a specification names: the final target of a symbolic link
// (followed to its end), or the path itself when it is not a link or does not
// exist yet.
std::string RealTargetPath(const std::string& path);
