// Files: specifications (a folder path and a name) and open files over POSIX.
// Results are the suite's codes: 0, kErrEndOfFile on a short read, and the
// system's failures mapped to kErrFileNotFound, kErrAccessDenied, kErrDiskFull...
//
// Only regular files open: a folder, pipe, socket or device named like a
// document gives kErrNotRegularFile at once instead of blocking the program.
#pragma once

#include <climits>
#include <string>

#include "platform/core/Types.h"

// A folder path may be as long as the system allows a path to be.
constexpr int kMaxFolderPath = PATH_MAX;

#pragma pack(push, 2)
// A file specification. `name` is the file's name as a length-prefixed string,
// `folder` the path of its folder as a C string (no trailing separator).
struct FSSpec {
  int16_t vRefNum;
  int32_t parID;
  Str255 name;
  char folder[kMaxFolderPath];
  OSType fileType;     // the four-character type given at creation (kept in memory only)
  OSType fileCreator;  // likewise the creator
};
#pragma pack(pop)

// Open permissions.
enum : int8_t { fsCurPerm = 0, fsRdPerm = 1, fsWrPerm = 2, fsRdWrPerm = 3 };
// Positioning modes of SetFPos.
enum : int16_t { fsAtMark = 0, fsFromStart = 1, fsFromLEOF = 2, fsFromMark = 3 };

// Fills a specification from a folder and a name; kErrInvalidName when either
// is too long or the name holds a separator.
OSErr FSMakeFSSpec(const std::string& folder, const std::string& name, FSSpec* spec);
// From a full path.
OSErr FSMakeFSSpecFromPath(const std::string& path, FSSpec* spec);
std::string FSSpecPath(const FSSpec& spec);
std::string FSSpecName(const FSSpec& spec);
bool FSpExists(const FSSpec* spec);

// Creates an empty file; kErrFileExists when one is there already.
OSErr FSpCreate(const FSSpec* spec, OSType creator, OSType fileType, int16_t scriptTag);
// Opens the data of the file; permission fsRdPerm opens read-only, others
// read/write. Never waits: anything but a regular file is refused with
// kErrNotRegularFile.
OSErr FSpOpenDF(const FSSpec* spec, int8_t permission, int16_t* refNum);
OSErr FSpDelete(const FSSpec* spec);
OSErr FSpRename(const FSSpec* spec, const FSSpec* newSpec);

// Reads *count bytes at the mark; a short read gives kErrEndOfFile with
// *count the bytes read.
OSErr FSRead(int16_t refNum, int32_t* count, void* buffer);
OSErr FSWrite(int16_t refNum, int32_t* count, const void* buffer);
OSErr SetFPos(int16_t refNum, int16_t mode, int32_t offset);
OSErr GetFPos(int16_t refNum, int32_t* position);
OSErr GetEOF(int16_t refNum, int32_t* length);
OSErr SetEOF(int16_t refNum, int32_t length);
// Asks the system to write the file's buffers to disk.
OSErr FSFlushFile(int16_t refNum);
OSErr FSClose(int16_t refNum);
bool FSIsReadOnly(int16_t refNum);

// Modification and creation times, in seconds since 1970.
OSErr FSpGetFileTimes(const FSSpec* spec, int64_t* modified, int64_t* created);
OSErr FSpSetModifiedTime(const FSSpec* spec, int64_t modified);

// What tells whether a file changed on disk: the file behind the name (its
// device and inode, through any link), its size and its modification time.
// An identity of a missing file has size -1. Packed, as records that hold it
// are.
#pragma pack(push, 2)
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = -1;
  int64_t modifiedNanoseconds = 0;
};
#pragma pack(pop)
// kErrFileNotFound (and the identity of a missing file) when nothing is there.
OSErr FSpGetFileIdentity(const FSSpec* spec, FileIdentity* identity);
bool SameFileIdentity(const FileIdentity& a, const FileIdentity& b);

// Free bytes of the volume holding the folder (tests can fix the answer).
int64_t FreeBytesOfVolume(const std::string& folder);

// Makes the folder and its parents; 0 when it exists afterwards.
OSErr MakeFolder(const std::string& folder);

// The system error number mapped to the suite's codes.
OSErr ErrnoToResult(int err);
// The cause a file-system code stands for, as a sentence for the user
// ("The file was not found."); "" for a code that is not the file system's.
std::string FileSystemErrorText(OSErr code);
