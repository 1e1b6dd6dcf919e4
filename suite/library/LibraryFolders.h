// Library folders: the folders known to hold footprint libraries (the
// "Folders" menu 6700, at most 32, each remembered by an alias), the
// libraries of the current folder in the "Libs" menu 6600 (at most 80, from
// item 8 on, command 6607 + k for the k-th), and the search for a footprint
// name through every library of every known folder.
//
//   ListFolderLibraries(&spec, 2);        // the folder of an opened library
//   CheckLibraryMenuItem(&spec);          // becomes known and current
//   FSSpec path;
//   if (FolderLibraryPath(command - 6600, &path)) OpenFootprintLibrary(&path);
//
// The search opens every library read-only and leaves each file as it was.
#pragma once

#include <cstdint>

#include "platform/core/Files.h"
#include "platform/ui/Menus.h"

constexpr int16_t kLibsMenuId = 6600;
constexpr int16_t kFoldersMenuId = 6700;
constexpr int16_t kFirstLibraryItem = 8;
constexpr int16_t kMaxLibraryFolders = 32;
constexpr int16_t kMaxListedLibraries = 80;

// The number of directory entries the searches have compared (the parts-list
// placement reads it).
extern int32_t gFootprintSearchComparisons;
// The index (1-based) of the current folder in the Folders menu; 0 none.
extern int16_t gCurrentLibraryFolder;

// Walks the folder (its own entries only) counting library files (".PLB" in
// any case). Mode 1 registers the folder at its first library and offers
// every sub-folder (known when it holds a library itself); mode 2 lists its
// libraries into the Libs menu; mode 3 stops at the first library. More than
// 80 libraries shows "Unable to list all libraries in selected folder.
// Library count is greater than 80. Move some of the file to different
// folder.". True when the folder holds a library.
bool WarnTooManyLibraries(const FSSpec* folder, int16_t mode);
// Makes the folder (of a folder or of a file specification) known and, with
// mode 2, lists its libraries; mode 0 only makes it known.
void ListFolderLibraries(const FSSpec* spec, int16_t mode);
// The folder's index (1-based) in the Folders menu (case ignored), or -1.
int16_t FindFolderMenuItem(const FSSpec* spec);
// The folder of the specification becomes current (its item checked).
void CheckLibraryMenuItem(const FSSpec* spec);
// Lists folder k's libraries and makes it current, unless it is current or
// beyond the list.
void SelectFolderLibrary(int16_t k);
// The library file of a Libs menu item: false for items below 8 or beyond the menu.
bool FolderLibraryPath(int16_t item, FSSpec* spec);
// The Libs menu item of the library open on the current channel, plus 1; 0
// when it is not listed.
int16_t FindOpenLibraryMenuItem();
// Makes the Libs menu anew from its resource; unless bare, followed by the
// "Folders" submenu and a separator.
void ResetLibsMenu(bool bare);
// The library folder remembered (or the program's own) is registered and the
// first known folder selected, at start-up.
void InitLibraryFolders(const FSSpec* folder);
// Searches the libraries of the known folders for a footprint name (upper
// case; partial: the name anywhere in it; empty: every footprint), from the
// start or from after the place given (folder 0: the current one; item 0:
// the library open on the channel; ordinal 65535: after the channel's
// selection). A class ID other than 0 must match too. Found: *item is not 0,
// *folder, *item and *ordinal say where, and name holds the footprint's name.
void FindFootprintInFolders(unsigned char* name, int32_t classId, bool fromStart, bool partial,
                            int16_t* folder, int16_t* item, uint16_t* ordinal);
// Forgets the menus and the known folders (tests).
void ResetLibraryFolders();
