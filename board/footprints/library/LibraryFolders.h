// The folders of footprint libraries: the library folders of the suite
// (suite/library/LibraryFolders.h) for ".PLB" files, with the "Libs" menu 6600
// (at most 80 libraries, from item 8 on, command 6607 + k for the k-th) and
// the "Folders" menu 6700; and the search for a footprint name through every
// library of every known folder.
//
//   ListFolderLibraries(&gFootprintFolders, &spec, 2);  // the folder of an opened library
//   CheckLibraryMenuItem(&gFootprintFolders, &spec);    // becomes known and current
//   FSSpec path;
//   if (FolderLibraryPath(&gFootprintFolders, command - 6600, &path)) OpenFootprintLibrary(&path);
//
// The search opens every library read-only and leaves each file as it was.
#pragma once

#include <cstdint>

#include "platform/core/Files.h"
#include "suite/library/LibraryFolders.h"

constexpr int16_t kLibsMenuId = 6600;
constexpr int16_t kFoldersMenuId = 6700;
constexpr int16_t kFirstLibraryItem = 8;
constexpr int16_t kMaxListedLibraries = 80;

// The folders of footprint libraries and their menus.
extern LibraryFolderList gFootprintFolders;
// The number of directory entries the searches have compared (the parts-list
// placement reads it).
extern int32_t gFootprintSearchComparisons;

// The Libs menu item of the library open on the current channel, plus 1; 0
// when it is not listed.
int16_t FindOpenLibraryMenuItem();
// Searches the libraries of the known folders for a footprint name (upper
// case; partial: the name anywhere in it; empty: every footprint), from the
// start or from after the place given (folder 0: the current one; item 0:
// the library open on the channel; ordinal 65535: after the channel's
// selection). A class ID other than 0 must match too. Found: *item is not 0,
// *folder, *item and *ordinal say where, and name holds the footprint's name.
void FindFootprintInFolders(unsigned char* name, int32_t classId, bool fromStart, bool partial, int16_t* folder,
                            int16_t* item, uint16_t* ordinal);
// Forgets the menus and the known folders (tests).
void ResetLibraryFolders();
