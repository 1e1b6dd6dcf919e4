// Library folders: the folders known to hold libraries of one kind (the
// "Folders" menu, at most 32, each remembered by an alias), the libraries of
// the current folder in the "Libs" menu (from its first library item on, at
// most a kind's limit, each with command Libs menu id + item), and the walk
// through every library of every known folder that the searches take.
//
// A program keeps one list per kind of library, named with its menus:
//
//   LibraryFolderList gFolders{{6600, 6700, 8, 80, ".PLB", "Unable to list..."}};
//   ListFolderLibraries(&gFolders, &spec, 2);  // the folder of an opened library
//   CheckLibraryMenuItem(&gFolders, &spec);    // becomes known and current
//   FSSpec path;
//   if (FolderLibraryPath(&gFolders, command - 6600, &path)) ...  // open it
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/Types.h"
#include "platform/ui/Menus.h"

constexpr int16_t kMaxLibraryFolders = 32;

// The menus and files of one kind of library.
struct LibraryFolderMenus {
  int16_t libsMenuId;        // its resource gives the items above the folders
  int16_t foldersMenuId;     // made with the first folder
  int16_t firstLibraryItem;  // the Libs menu's first library item
  int16_t maxListed;         // libraries listed of one folder
  const char* extension;     // of the library files, any case (".PLB")
  // Shown as an error alert when a folder holds more libraries than are
  // listed; none: nothing is said.
  const char* tooManyMessage;
};

struct LibraryFolderList {
  LibraryFolderMenus menus;
  // The index (1-based) of the current folder in the Folders menu; 0 none.
  int16_t current = 0;
  std::vector<Handle> aliases;  // the known folders, by Folders menu item - 1
  bool foldersMenuMade = false;
  bool libsMenuMade = false;
  // The file names behind the library items of the Libs menu: the menu shows
  // them without their extension, which may be in any case.
  std::vector<std::string> listedFiles;
  std::string listedFolder;
};

// Walks the folder (its own entries only) counting library files. Mode 1
// registers the folder at its first library and offers every sub-folder
// (known when it holds a library itself); mode 2 lists its libraries into
// the Libs menu; mode 3 stops at the first library. More libraries than are
// listed shows the list's message. True when the folder holds a library.
bool WarnTooManyLibraries(LibraryFolderList* list, const FSSpec* folder, int16_t mode);
// Makes the folder (of a folder or of a file specification) known and, with
// mode 2, lists its libraries; mode 0 only makes it known.
void ListFolderLibraries(LibraryFolderList* list, const FSSpec* spec, int16_t mode);
// The folder's index (1-based) in the Folders menu (case ignored), or -1.
int16_t FindFolderMenuItem(const LibraryFolderList* list, const FSSpec* spec);
// The folder of the specification becomes current (its item checked).
void CheckLibraryMenuItem(LibraryFolderList* list, const FSSpec* spec);
// Lists folder k's libraries and makes it current, unless it is current or
// beyond the list.
void SelectFolderLibrary(LibraryFolderList* list, int16_t k);
// The library file of a Libs menu item: false for items above the first
// library item or beyond the menu.
bool FolderLibraryPath(const LibraryFolderList* list, int16_t item, FSSpec* spec);
// The Libs menu item of the file, plus 1; 0 when it is not listed.
int16_t FindLibraryMenuItem(const LibraryFolderList* list, const FSSpec* file);
// The number of known folders, and the last item of the Libs menu (0
// without the menu).
int16_t LibraryFolderCount(const LibraryFolderList* list);
int16_t LastLibraryMenuItem(const LibraryFolderList* list);
// Makes the Libs menu anew from its resource; unless bare, followed by the
// "Folders" submenu and a separator.
void ResetLibsMenu(LibraryFolderList* list, bool bare);
// The library folder remembered (or the program's own) is registered and the
// first known folder selected, at start-up.
void InitLibraryFolders(LibraryFolderList* list, const FSSpec* folder);
// Forgets the menus and the known folders; a list that goes away before the
// program ends is reset first.
void ResetLibraryFolders(LibraryFolderList* list);

// ---- The walk of the searches ----------------------------------------------------------------
// A place in the walk: a folder (1-based), a Libs menu item and an ordinal
// of an entry of that library (1-based).
struct LibraryPlace {
  int16_t folder;
  int16_t item;
  uint16_t ordinal;
};
enum class LibrarySearchStep { kNext, kFound, kFailed };
// Searches one library from the entry of the ordinal given on; kFound with
// *found the ordinal of the entry that matched.
using LibrarySearch = std::function<LibrarySearchStep(const FSSpec& library, uint16_t fromOrdinal, uint16_t* found)>;
// Selects every known folder from the place's on and searches each of its
// libraries (from the place's item, its first library item at least); after
// the first library the ordinal starts at 1 again. Found: *found is where,
// and that folder stays current. Nothing found: the folder current before is
// current again. A search that fails ends the walk where it is. False unless
// found.
bool SearchFolderLibraries(LibraryFolderList* list, LibraryPlace from, const LibrarySearch& search,
                           LibraryPlace* found);
