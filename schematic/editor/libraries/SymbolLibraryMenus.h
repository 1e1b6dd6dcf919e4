// The schematic editor's symbol libraries in its menus: the Libs menu (the
// ".SLB" files of the current library folder, from item 5 on, commands 1305
// on), its Folders submenu (1400, folder n is command 1400 + n), and the
// symbol menu of the open library (1500, titled with the library's name,
// entry i is command 1500 + i, "EMPTY" when it has none). Beside them the two
// walks over every library of every known folder: the search behind Find
// Library Symbol and the list of all symbol names (for the imports).
//
// Both walks open each library read-only, so a library that may not be
// written (or a folder that holds one) does not stop them.
//
//   ListFolderLibraries(&gSymbolLibraryFolders, &sheetSpec, 3);   // a sheet was opened
//   if (OpenSymbolLibrary(&spec) == noErr) NoteSymbolLibraryOpened(&gSymbolLibraryFolders);
//   SymbolNameList names;
//   if (CollectLibrarySymbolNames(&gSymbolLibraryFolders, &names)) ... FindSymbolName(names, "7400") ...
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "suite/library/LibraryFolders.h"

constexpr int16_t kLibsMenuId = 1300;
constexpr int16_t kLibraryFoldersMenuId = 1400;
constexpr int16_t kLibrarySymbolMenuId = 1500;
constexpr int16_t kHelpMenuId = 1200;
constexpr int16_t kFirstLibraryItem = 5;
constexpr int16_t kMaxListedLibraries = 64;

// The editor's library folders and Libs menu.
extern LibraryFolderList gSymbolLibraryFolders;

// ---- The symbol menu ------------------------------------------------------------------------

// Whether the symbol menu exists.
bool SymbolMenuExists();
// Rebuilds the symbol menu of the open library (none without one) and puts
// it into the menu bar before the Help menu.
void BuildLibrarySymbolMenu();
// After a library was opened: its folder becomes known (its libraries
// listed) and current, and its symbol menu is built.
void NoteSymbolLibraryOpened(LibraryFolderList* list);

// ---- All symbol names -----------------------------------------------------------------------

struct SymbolNameLibrary {
  FSSpec file;
  std::string fileName;
};
struct SymbolNameRecord {
  std::string name;  // upper-cased
  uint16_t ordinal;  // in its library, 1-based
  uint32_t library;  // index into libraries
  uint32_t classId;
};
struct SymbolNameList {
  std::vector<SymbolNameLibrary> libraries;
  std::vector<SymbolNameRecord> names;  // sorted by name
};
// Every symbol of every library of every known folder, sorted by name. The
// current folder is current again afterwards. A file that is not a symbol
// library (or a damaged one) is passed over; any other failure ends the walk, is reported and
// leaves the list empty (false).
bool CollectLibrarySymbolNames(LibraryFolderList* list, SymbolNameList* out);
// The first record of the (upper-cased) name, or none.
const SymbolNameRecord* FindSymbolName(const SymbolNameList& list, const std::string& name);

// ---- The search -----------------------------------------------------------------------------

// Where a search stands: a folder (1-based; 0 the current), a Libs menu item
// (0: the open library's), an ordinal of its directory (-1: the current
// entry's).
struct SymbolSearchPlace {
  int16_t folder = 0;
  int16_t item = 0;
  int32_t ordinal = -1;
};
// Finds the next entry whose upper-cased name holds the (upper-cased) name;
// an empty name matches every entry. From the start: folder 1, its first
// library, ordinal 1; else after the place given. Found: the place, the
// entry's exact name back in *name, and the found folder stays current.
// Not found: the folder current before is current again, item 0.
bool SearchLibrariesForSymbol(LibraryFolderList* list, std::string* name, bool fromStart, SymbolSearchPlace* place);
