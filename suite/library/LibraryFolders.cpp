/*
 * Ties the known library folders to two menus: a folder's place in the alias list is its Folders
 * menu item, and the names of one folder's files lie behind the Libs menu items. Registration and
 * the folder walk call each other: ListFolderLibraries walks through WarnTooManyLibraries, and the
 * entries met may register that folder or its sub-folders. Selecting a folder empties the Libs
 * menu and walks again to fill it. SearchFolderLibraries relies on that selection, so it rebuilds
 * the Libs menu from folder to folder.
 */
#include "suite/library/LibraryFolders.h"

#include <algorithm>

#include "platform/core/FolderWalk.h"
#include "platform/core/Memory.h"
#include "platform/core/Strings.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Folders.h"
#include "suite/dialogs/CommonDialogs.h"

namespace {

// The name must be longer than the extension: with ".PLB", "a.plb" counts and a file named just
// ".plb" does not.
bool IsLibraryFileName(const LibraryFolderList* list, const std::string& name) {
  const std::string extension = UpperAscii(list->menus.extension);
  return name.size() > extension.size() && UpperAscii(name.substr(name.size() - extension.size())) == extension;
}

// The lists that hold folder aliases: their aliases are given back at exit,
// from the platform's memory as it ends (so the registry itself is never
// destroyed before that).
std::vector<LibraryFolderList*>& ListsHoldingAliases() {
  static auto* lists = new std::vector<LibraryFolderList*>;
  return *lists;
}

// Clearing each list after disposal lets this run again without giving a handle back twice.
void ReleaseFolderAliases() {
  for (LibraryFolderList* list : ListsHoldingAliases()) {
    for (Handle h : list->aliases) DisposeHandle(h);
    list->aliases.clear();
  }
}

// The registry keeps the list's address, so a list must live until exit or go through
// ForgetAliases first.
void HoldAlias(LibraryFolderList* list, Handle alias) {
  list->aliases.push_back(alias);
  std::vector<LibraryFolderList*>& lists = ListsHoldingAliases();
  if (std::find(lists.begin(), lists.end(), list) == lists.end()) lists.push_back(list);
  ReleaseAtExit(ReleaseFolderAliases);
}

void ForgetAliases(LibraryFolderList* list) {
  for (Handle h : list->aliases) DisposeHandle(h);
  list->aliases.clear();
  std::vector<LibraryFolderList*>& lists = ListsHoldingAliases();
  lists.erase(std::remove(lists.begin(), lists.end(), list), lists.end());
}

std::string FolderOf(const FSSpec* spec) { return spec ? std::string(spec->folder) : std::string(); }

// "/parts/ttl" gives "ttl"; a path without a slash, or ending in one, comes back whole.
std::string LastComponent(const std::string& folder) {
  size_t slash = folder.rfind('/');
  if (slash == std::string::npos || slash + 1 == folder.size()) return folder;
  return folder.substr(slash + 1);
}

bool FolderSpecOf(const std::string& folder, FSSpec* spec) { return FSMakeFSSpec(folder, "", spec) == noErr; }

MenuRef FoldersMenu(const LibraryFolderList* list) {
  return list->foldersMenuMade ? GetMenuHandle(list->menus.foldersMenuId) : nullptr;
}

MenuRef LibsMenu(const LibraryFolderList* list) {
  return list->libsMenuMade ? GetMenuHandle(list->menus.libsMenuId) : nullptr;
}

// An index out of range or an alias that does not resolve gives an empty path, which
// SelectFolderLibrary takes as nothing to select.
std::string FolderPath(const LibraryFolderList* list, int16_t k) {
  if (k < 1 || k > LibraryFolderCount(list)) return {};
  FSSpec spec{};
  if (ResolveAlias(list->aliases[size_t(k - 1)], &spec, nullptr) != noErr) return {};
  return spec.folder;
}

// Item position, command and listedFiles index must agree: with Libs menu 6600 and first library
// item 8, the third library gets command 6610 and index 2. The items above the libraries must
// therefore number exactly firstLibraryItem - 1.
void AppendLibraryItem(LibraryFolderList* list, MenuRef libs, const std::string& folder, const std::string& file) {
  // The k-th library is the item first library item - 1 + k.
  int32_t k = int32_t(list->listedFiles.size()) + 1;
  int16_t item = AppendMenuItem(libs, "?", uint16_t(list->menus.libsMenuId + list->menus.firstLibraryItem - 1 + k));
  SetMenuItemText(libs, item, file.substr(0, file.size() - std::string(list->menus.extension).size()));
  list->listedFiles.push_back(file);
  list->listedFolder = folder;
}

// One step of the walk: the entry's part of the mode's work.
struct WalkState {
  LibraryFolderList* list;
  int16_t mode;
  int32_t count;
  std::string folder;
};

// True goes on with the walk. Sub-folders are offered in mode 1 only, and with mode 3, which does
// not descend, so registration reaches one level down.
bool ScanFolderEntry(const FolderEntry& entry, WalkState* state) {
  LibraryFolderList* list = state->list;
  if (entry.isFolder) {
    if (state->mode == 1) {
      FSSpec sub{};
      if (FolderSpecOf(state->folder + "/" + entry.name, &sub)) ListFolderLibraries(list, &sub, 3);
    }
    return true;
  }
  if (!IsLibraryFileName(list, entry.name)) return true;
  ++state->count;
  switch (state->mode) {
    case 1:
      // Mode 0 registers without walking, so this walk is not started again from within itself.
      if (state->count == 1) {
        FSSpec spec{};
        if (FolderSpecOf(state->folder, &spec)) ListFolderLibraries(list, &spec, 0);
      }
      return true;
    case 2:
      // The old listing goes only when a library turns up; a folder without any leaves the Libs
      // menu as it was.
      if (state->count == 1) ResetLibsMenu(list, false);
      // Libraries past the limit are still counted, which is how the caller learns there are too
      // many.
      if (state->count <= list->menus.maxListed)
        if (MenuRef libs = LibsMenu(list)) AppendLibraryItem(list, libs, state->folder, entry.name);
      return true;
    default:
      return false;  // mode 3: one library is enough
  }
}

}  // namespace

int16_t LibraryFolderCount(const LibraryFolderList* list) { return int16_t(list->aliases.size()); }

int16_t LastLibraryMenuItem(const LibraryFolderList* list) {
  MenuRef libs = LibsMenu(list);
  return libs ? CountMenuItems(libs) : 0;
}

bool WarnTooManyLibraries(LibraryFolderList* list, const FSSpec* folder, int16_t mode) {
  WalkState state{list, mode, 0, FolderOf(folder)};
  WalkFolder(state.folder, [&](const FolderEntry& e) { return ScanFolderEntry(e, &state); });
  if (state.count > list->menus.maxListed && list->menus.tooManyMessage) ShowErrorAlert(list->menus.tooManyMessage);
  if (mode == 1 && !list->libsMenuMade) ResetLibsMenu(list, true);
  return state.count > 0;
}

// A folder whose alias does not resolve compares as an empty path, so it matches no real folder.
int16_t FindFolderMenuItem(const LibraryFolderList* list, const FSSpec* spec) {
  std::string wanted = UpperAscii(FolderOf(spec));
  for (int16_t k = 1; k <= LibraryFolderCount(list); ++k)
    if (UpperAscii(FolderPath(list, k)) == wanted) return k;
  return -1;
}

// A new folder in mode 2 takes two walks: mode 3 finds whether it holds a library, then, once it
// is registered, mode 2 lists them. A known folder is listed at once and leaves at the second
// lookup.
void ListFolderLibraries(LibraryFolderList* list, const FSSpec* spec, int16_t mode) {
  std::string folder = FolderOf(spec);
  if (folder.empty()) return;
  FSSpec folderSpec{};
  if (!FolderSpecOf(folder, &folderSpec)) return;
  bool known = FindFolderMenuItem(list, &folderSpec) >= 1;
  if (!known && LibraryFolderCount(list) >= kMaxLibraryFolders) return;
  bool postponed = false;
  if (mode != 0) {
    postponed = !known && mode == 2;
    if (!WarnTooManyLibraries(list, &folderSpec, postponed ? 3 : mode)) return;
  }
  // Asked again because a mode 1 walk may meanwhile have registered this very folder, or filled
  // the list with its sub-folders.
  if (FindFolderMenuItem(list, &folderSpec) >= 1 || LibraryFolderCount(list) >= kMaxLibraryFolders) return;
  if (!list->foldersMenuMade) {
    NewMenu(list->menus.foldersMenuId, "Folders");
    list->foldersMenuMade = true;
    // The Libs menu now needs its Folders submenu; in the postponed case the mode 2 walk below
    // remakes the menu.
    if (!postponed) ResetLibsMenu(list, false);
  }
  Handle alias = 0;
  if (NewAlias(&folderSpec, &alias) != noErr) return;
  // Counted before the alias is added: with Folders menu 6700 and two folders known, the new one
  // gets command 6703.
  int16_t previous = LibraryFolderCount(list);
  HoldAlias(list, alias);
  MenuRef folders = FoldersMenu(list);
  int16_t item = AppendMenuItem(folders, "?", uint16_t(list->menus.foldersMenuId + 1 + previous));
  SetMenuItemText(folders, item, LastComponent(folder));
  if (postponed) WarnTooManyLibraries(list, &folderSpec, 2);
}

// Leaves the Libs menu alone, so the folder's libraries must be listed already: once it is
// current, SelectFolderLibrary skips it.
void CheckLibraryMenuItem(LibraryFolderList* list, const FSSpec* spec) {
  int16_t k = FindFolderMenuItem(list, spec);
  if (k < 1) return;
  MenuRef folders = FoldersMenu(list);
  if (folders && list->current >= 1) CheckMenuItem(folders, list->current, false);
  if (folders) CheckMenuItem(folders, k, true);
  list->current = k;
}

void SelectFolderLibrary(LibraryFolderList* list, int16_t k) {
  if (k == list->current || k < 1 || k > LibraryFolderCount(list)) return;
  std::string folder = FolderPath(list, k);
  FSSpec spec{};
  // Checked before the Libs menu is emptied, so a folder that cannot be resolved changes nothing.
  if (folder.empty() || !FolderSpecOf(folder, &spec)) return;
  // The Libs menu lists this folder from now on, even when it has lost its
  // libraries since it was registered.
  ResetLibsMenu(list, false);
  WarnTooManyLibraries(list, &spec, 2);
  MenuRef folders = FoldersMenu(list);
  if (folders && list->current >= 1) CheckMenuItem(folders, list->current, false);
  if (folders) CheckMenuItem(folders, k, true);
  list->current = k;
}

bool FolderLibraryPath(const LibraryFolderList* list, int16_t item, FSSpec* spec) {
  MenuRef libs = LibsMenu(list);
  if (!libs || item < list->menus.firstLibraryItem || item > CountMenuItems(libs)) return false;
  // With first library item 8, item 10 is listedFiles[2].
  size_t index = size_t(item - list->menus.firstLibraryItem);
  if (index >= list->listedFiles.size()) return false;
  return FSMakeFSSpec(list->listedFolder, list->listedFiles[index], spec) == noErr;
}

// Looks only through the folder now listed; a file in another known folder gives 0.
int16_t FindLibraryMenuItem(const LibraryFolderList* list, const FSSpec* file) {
  MenuRef libs = LibsMenu(list);
  if (!file || !libs) return 0;
  std::string wanted = UpperAscii(FSSpecPath(*file));
  for (int16_t item = list->menus.firstLibraryItem; item <= CountMenuItems(libs); ++item) {
    FSSpec spec{};
    if (FolderLibraryPath(list, item, &spec) && UpperAscii(FSSpecPath(spec)) == wanted) return int16_t(item + 1);
  }
  return 0;
}

void ResetLibsMenu(LibraryFolderList* list, bool bare) {
  DisposeMenu(list->menus.libsMenuId);
  // The names go with the menu, so that the next library appended is number 1 again.
  list->listedFiles.clear();
  list->listedFolder.clear();
  MenuRef libs = GetMenuHandle(list->menus.libsMenuId);
  list->libsMenuMade = libs != nullptr;
  if (!libs || bare) return;
  int16_t item = AppendMenuItem(libs, "Folders", uint16_t(list->menus.foldersMenuId));
  SetMenuItemSubmenu(libs, item, list->menus.foldersMenuId);
  AppendMenuItem(libs, "-", 0);
}

void InitLibraryFolders(LibraryFolderList* list, const FSSpec* folder) {
  if (folder && folder->folder[0]) {
    FSSpec spec{};
    if (FolderSpecOf(folder->folder, &spec)) WarnTooManyLibraries(list, &spec, 1);
  }
  if (!list->libsMenuMade) ResetLibsMenu(list, true);
  // With no known folder, index 1 is beyond the list and this does nothing.
  SelectFolderLibrary(list, 1);
}

// Keeps the menu ids and limits, so the list can be filled again afterwards.
void ResetLibraryFolders(LibraryFolderList* list) {
  ForgetAliases(list);
  if (list->foldersMenuMade) DisposeMenu(list->menus.foldersMenuId);
  if (list->libsMenuMade) DisposeMenu(list->menus.libsMenuId);
  list->foldersMenuMade = list->libsMenuMade = false;
  list->listedFiles.clear();
  list->listedFolder.clear();
  list->current = 0;
}

// Starting at folder 2, item 10, ordinal 5 searches item 10 from entry 5, item 11 from entry 1,
// then folder 3 from its first library. Paths are looked up as the walk goes, so the search
// function must not select another folder.
bool SearchFolderLibraries(LibraryFolderList* list, LibraryPlace from, const LibrarySearch& search,
                           LibraryPlace* found) {
  const int16_t first = list->menus.firstLibraryItem;
  int16_t before = list->current;
  int16_t startItem = from.item;
  uint16_t startOrdinal = from.ordinal;
  for (int16_t f = from.folder; f <= LibraryFolderCount(list); ++f) {
    SelectFolderLibrary(list, f);
    int16_t last = LastLibraryMenuItem(list);
    for (int16_t i = std::max(startItem, first); i <= last; ++i) {
      FSSpec spec{};
      if (!FolderLibraryPath(list, i, &spec)) continue;
      uint16_t ordinal = 0;
      LibrarySearchStep step = search(spec, startOrdinal, &ordinal);
      if (step == LibrarySearchStep::kFailed) return false;
      if (step == LibrarySearchStep::kFound) {
        *found = LibraryPlace{f, i, ordinal};
        return true;
      }
      startOrdinal = 1;
    }
    startItem = first;
    startOrdinal = 1;
  }
  // When no folder was current before, the last one selected stays current.
  if (before >= 1) SelectFolderLibrary(list, before);
  return false;
}
