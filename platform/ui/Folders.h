// System folders and aliases.
//
// A folder is given as a file specification whose folder path is the folder
// and whose name is empty; FSMakeFSSpec(spec.folder, name, ...) names a file
// inside it.
//
// The preferences folder. Settings live in the XDG configuration folder
// ($XDG_CONFIG_HOME when it holds an absolute path, else ~/.config), and the
// suite keeps everything of its own in one folder there, kSuiteFolderName
// ("quorl-suite"): that folder is what FindFolder answers for the preferences
// folder, so whatever a program keeps "in the system's preferences folder"
// (its own folder, its preferences file, its session log) stays inside it.
//
// Aliases. An alias is a relocatable block that remembers an item (a file or a
// folder) by its full path, in a form a preferences record can hold as it is:
// the 32-bit marker 0xFFFFFFFF, then the path and a terminating zero byte. The
// alias of an empty specification is 5 zero bytes.
#pragma once

#include <string>

#include "platform/core/Files.h"
#include "platform/core/Types.h"

enum : OSType { kPreferencesFolderType = FourCC("pref") };
enum : int16_t { kOnSystemDisk = -32768 };
enum : Boolean { kDontCreateFolder = 0, kCreateFolder = 1 };

// The suite's own folder inside the XDG configuration folder.
inline constexpr const char* kSuiteFolderName = "quorl-suite";

// The marker that begins an alias of a non-empty specification.
inline constexpr uint32_t kAliasMarker = 0xFFFFFFFF;

// The preferences folder (the only folder type there is; others give
// kErrInvalidParameter). With createFolder the folder and its parents are
// made when missing; without, a missing folder gives kErrPathNotFound. No
// home folder (HOME empty and none in the user database): kErrPathNotFound.
// vRefNum is not used.
OSErr FindFolder(int16_t vRefNum, OSType folderType, Boolean createFolder, FSSpec* folder);

// The program's own folder: the folder of its executable file.
OSErr GetDefaultFileSpec(FSSpec* spec);

// A folder only the user can enter, for what must not be reached by other
// users (the single-instance socket): the user's runtime folder
// ($XDG_RUNTIME_DIR) when it is one, else "quorl-<user id>" in the temporary
// folder ($TMPDIR, default /tmp), made when missing. Either must be a folder
// (not a link) owned by the user that no one else may enter; one that is not
// (made by someone else first) is not used. kErrPathNotFound when there is
// no such folder; *folder is then "".
OSErr FindPrivateRuntimeFolder(std::string* folder);

// The full path of the item a specification names: the folder's path when the
// name is empty. "" for an empty specification.
std::string FSSpecItemPath(const FSSpec& spec);
// No folder and no name.
bool IsEmptyFileSpec(const FSSpec& spec);

// A new alias of the item in the current zone (an empty specification gives
// the empty alias). kErrNoMemory when there is no room.
OSErr NewAlias(const FSSpec* target, Handle* alias);
// Makes the alias remember another item; *wasChanged (optional) says whether
// its bytes changed. kErrInvalidHandle for a block that is not there.
OSErr UpdateAlias(const FSSpec* target, Handle alias, Boolean* wasChanged);
// The item the alias remembers: a folder gives a folder specification, anything
// else a file specification. The empty alias gives an empty specification and
// 0. When the item is gone: kErrFileNotFound when its folder is still there,
// kErrPathNotFound when that is gone too; a block that is not an alias (wrong
// marker, no terminating zero, a path that is not absolute or too long):
// kErrInvalidParameter. On any failure *target is an empty specification.
// *wasChanged (optional) is always 0: the stored path is never rewritten.
OSErr ResolveAlias(Handle alias, FSSpec* target, Boolean* wasChanged);

namespace platform_testing_hooks {
// Makes GetDefaultFileSpec answer this folder; "" goes back to the
// executable's.
void SetDefaultFileFolder(const std::string& folder);
}  // namespace platform_testing_hooks
