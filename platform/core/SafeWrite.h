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
// old file's permissions and, where the system lets the user give it, its
// group (otherwise the group loses its permissions rather than pass them to
// another group); a new one gets the usual permissions less the user's mask.
// A target that is not a regular file (a folder, a pipe, a device) is
// refused. A target with other names (hard links) is replaced under this name
// only, after the hard-link question agrees. The temporary files of writes
// that never ended (the program was killed) are removed by the next write to
// the same target.
//
// Files the programs keep adding to under a name they made themselves (the
// session logs) open through OpenOwnFileToAppend instead: never through a
// link, and only a regular file of the user's own.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Files.h"

struct SafeWrite {
  int16_t refNum = 0;      // open for writing, at its start, empty
  std::string targetPath;  // the real file that will be replaced or made
  std::string temporaryPath;
  bool targetExisted = false;
  uint32_t targetMode = 0;   // permission bits the new file gets
  uint32_t targetGroup = 0;  // the old file's group
  int64_t targetLinks = 0;   // hard links of the old file (the others keep the old contents)
  bool groupGiven = false;   // targetGroup is given to a new file too (a copy of another)
};

// Makes the temporary file (mode 0600, a unique name beside the real target,
// opened exclusively). kErrNotRegularFile for a target that is not a regular
// file, kErrCancelled when the hard-link question declines; otherwise the
// system's error mapped to the suite's codes.
OSErr BeginSafeWrite(const FSSpec* target, SafeWrite* write);

// Whose name the target is. A name the person chose (in a dialog, on the
// command line) is written through a link as above. A name the program
// derived from a document and writes beside it without asking (a report, a
// further output file, a log that is added to by copying it) may have been
// planted there by someone else: a symbolic link under it, dangling or not,
// is refused (kErrLinkRefused), as is anything but a regular file
// (kErrNotRegularFile) and a file of another user (kErrNotOwnFile), the
// checks OpenOwnFileToAppend makes.
enum class SafeWriteName : uint8_t { kChosen, kDerived };
OSErr BeginSafeWrite(const FSSpec* target, SafeWrite* write, SafeWriteName name);

// Flushes the temporary file to disk, gives it the target's permissions and
// group, renames it over the target and closes it; then flushes the folder.
// On any failure the temporary file is removed, the target is as it was and
// the error is returned. Within a job the file gets its permissions now and
// waits for the job's end (see SafeWriteJob).
OSErr CommitSafeWrite(SafeWrite* write);

// Closes and removes the temporary file; the target is as it was.
void AbandonSafeWrite(SafeWrite* write);

// Tells the disk to start writing what the temporary file holds so far, not
// waiting for it: a writer of megabytes calls it after each piece, so that
// the commit's flush waits only for the last ones. Nothing else changes.
void StartSafeWriteFlush(const SafeWrite* write);

// The bytes of a safe write given a piece at a time and written behind the
// writer's back: each piece is copied and written on a file worker while the
// writer makes the next, in order, the disk told to start writing it as
// StartSafeWriteFlush does. At most one piece is on its way; a piece given
// while one is waits for it. After an error nothing more is written, and
// Finish (called before the commit) waits for the last piece and gives the
// first error, kErrDiskFull for a short write. A writer of megabytes spends
// its time making them, no longer also in the system's writing.
//
//   SafeWriteBehind behind(&w);
//   ... behind.Add(piece) ...
//   OSErr err = behind.Finish();  // then CommitSafeWrite or AbandonSafeWrite
//
// A writer that keeps each piece's bytes as they are until its next Add or
// Finish returns (writing the next piece elsewhere meanwhile) gives them by
// AddKept instead, and they are written from where they stand, not copied.
class SafeWriteBehind {
 public:
  explicit SafeWriteBehind(const SafeWrite* write);
  ~SafeWriteBehind();  // waits for the piece on its way
  SafeWriteBehind(const SafeWriteBehind&) = delete;
  SafeWriteBehind& operator=(const SafeWriteBehind&) = delete;
  void Add(std::string_view piece);
  void AddKept(std::string_view piece);
  OSErr Finish();

 private:
  struct Piece;
  static void Write(void* piece);
  void Wait();
  void Start(std::string_view piece, bool copy);

  const SafeWrite* write_;
  std::unique_ptr<Piece> piece_;
  OSErr err_ = 0;
};

// A job that writes several files (a photoplot's films and its aperture
// list, a drill file in parts) makes them together. A file committed in a job
// is complete and its flush to disk starts at once on a file worker
// (platform/core/FileWorkers.h), so that it goes on while the job makes its
// next file, but it waits under its temporary name: when the outermost job
// ends, the waiting files' flushes are waited for and then the files take
// their names in the order they were committed, and each folder that holds
// them is flushed once. So no file ever takes its name before its bytes are
// on disk, and a crash before the job's end leaves every output under its old
// name and contents.
//
// A waiting file whose flush fails is removed, and so are the files
// committed after it; their targets stay as they were, while the files
// committed before it keep their names: the outcome of a job that stopped at
// that file. End gives the first error (and the failed file's path); a job
// left without End ends the same way and its error is lost. Jobs nest: the
// outermost one ends them, an inner End gives 0.
//
//   SafeWriteJob job;
//   ...CommitSafeWrite(&a)...; ...CommitSafeWrite(&b)...;
//   if (OSErr err = job.End(&path)) ...   // a and b have their names, or err
class SafeWriteJob {
 public:
  SafeWriteJob();
  ~SafeWriteJob();
  SafeWriteJob(const SafeWriteJob&) = delete;
  SafeWriteJob& operator=(const SafeWriteJob&) = delete;
  OSErr End(std::string* failedPath = nullptr);

 private:
  bool ended_ = false;
};

// Commits at once even within a job, as outside one: for files that must
// stand or fall together (the parts of one output), whose caller removes the
// parts committed before a part that failed. The job's waiting files take
// their names first (a failure among them is kept for the job's End).
OSErr CommitSafeWriteNow(SafeWrite* write);

// The job's waiting files flushed and given their names now, as at its end;
// a failure among them is kept for the job's End (and nothing committed after
// it takes its name). For a job about to ask for another disc: the files it
// made stand on the first before that one leaves the drive.
void NameWaitingSafeWrites();
// Whether a waiting file of the job in hand failed to be flushed: its error,
// naming the file, comes from the job's End, and a file the job was writing
// meanwhile was not made because of it.
bool SafeWriteJobFailed();

// The whole file at once: begun, the bytes written, committed (abandoned on
// a failed or short write). 0 or the first error; the target is then as it was.
OSErr SafeWriteWholeFile(const FSSpec* target, const void* bytes, int32_t count,
                         SafeWriteName name = SafeWriteName::kChosen);

// Copies a file's whole contents into the temporary file at its position (a
// write that changes part of a file starts from the old contents).
OSErr CopyIntoSafeWrite(const FSSpec* source, SafeWrite* write);

// Makes a copy of a file whole under a name derived from it (a backup beside
// it), through the safe writer with that name's checks: the copy gets the
// source's permissions and, where the system lets the user give it, its group
// (otherwise the group loses its permissions). A source that is a link is
// read through it. kErrFileNotFound when the source is missing.
OSErr CopyFileToDerivedName(const FSSpec* source, const FSSpec* copy);

// Removes the temporary files that writes to the target which never ended
// (the program was killed) left beside it, as the next write to it does. The
// name is looked at as BeginSafeWrite looks at it (a chosen name through a
// link). A write still going on keeps its file.
void RemoveLeftSafeWrites(const FSSpec* target, SafeWriteName name = SafeWriteName::kChosen);

// The real file a specification names: the final target of a symbolic link
// (followed to its end), or the path itself when it is not a link or does not
// exist yet.
std::string RealTargetPath(const std::string& path);

// Asked before a file with other names (hard links) is replaced under one of
// them: the real path and the number of names. False cancels the write. The
// application installs a question for the user; without one the write goes on.
using HardLinkQuestion = bool (*)(const std::string& path, int64_t links);
void SetHardLinkQuestion(HardLinkQuestion question);

// Opens a file to add to (a log whose name the program made): a symbolic link
// is refused (kErrLinkRefused), as is anything but a regular file
// (kErrNotRegularFile) and a file of another user (kErrNotOwnFile). A missing
// file is made with the permission bits newFileMode (less the user's mask).
// The file is open for reading and writing at its start.
OSErr OpenOwnFileToAppend(const FSSpec* spec, uint32_t newFileMode, int16_t* refNum);
