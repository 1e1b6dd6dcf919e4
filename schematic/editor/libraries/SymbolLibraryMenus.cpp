/*
 * Builds the menu of the open library's symbols and walks the listed libraries of the known
 * folders, once to gather all symbol names and once to search for one. Both walks read a file
 * through ReadDirectory, which separates files to pass over from failures that end the walk. They
 * work by making one folder after another current in the LibraryFolderList. The collected list is
 * sorted by upper-cased name, and FindSymbolName relies on that order for its binary search.
 */
#include "schematic/editor/libraries/SymbolLibraryMenus.h"

#include <algorithm>

#include "platform/core/Strings.h"
#include "platform/ui/Menus.h"
#include "schematic/database/records/SheetRecords.h"

// The ids and limits here reach the shared folder code through list->menus, so the walks below
// take the first library item from there and work for a list with other ids as well.
LibraryFolderList gSymbolLibraryFolders{{kLibsMenuId, kLibraryFoldersMenuId, kFirstLibraryItem, kMaxListedLibraries,
                                         ".SLB", "This folder holds more libraries than the Libs menu lists."}};

namespace {

// Set from the result of NewMenu, so it stays false when a library is open but its menu could not
// be made.
bool gSymbolMenuExists = false;

// Stored names are length-prefixed: byte 0 holds the count and the characters follow without a
// terminator, so the length has to be passed explicitly.
std::string EntryName(const SymbolLibraryEntry& e) {
  return std::string(reinterpret_cast<const char*>(e.stored.name + 1), e.stored.name[0]);
}

// Reads a library's directory read-only. A file that is no symbol library
// (another version) or a damaged one is passed over: *isLibrary false, no error.
OSErr ReadDirectory(const FSSpec& file, std::vector<SymbolLibraryEntry>* entries, bool* isLibrary) {
  PlbHeader header{};
  SpinBusyCursor();
  OSErr err = ReadSymbolLibraryFile(&file, &header, entries);
  // These two errors describe the file's content, not a failed read. They become noErr with
  // *isLibrary false, so callers must test both results before using the entries.
  bool unusable = err == kErrNotSymbolLibrary || err == kErrLibraryDamaged;
  *isLibrary = !err;
  return unusable ? noErr : err;
}

std::string FileName(const FSSpec& spec) {
  return std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
}

}  // namespace

// ---- The symbol menu ------------------------------------------------------------------------

bool SymbolMenuExists() { return gSymbolMenuExists; }

// The old menu is removed first in every case, so calling this with no library open simply takes
// the menu away. The bar is redrawn on both paths.
void BuildLibrarySymbolMenu() {
  DeleteMenu(kLibrarySymbolMenuId);
  DisposeMenu(kLibrarySymbolMenuId);
  gSymbolMenuExists = false;
  const SymbolLibrary& lib = gOpenSymbolLibrary;
  if (lib.open) {
    MenuRef menu = NewMenu(kLibrarySymbolMenuId, lib.name);
    gSymbolMenuExists = menu != nullptr;
    if (menu) {
      for (const SymbolLibraryEntry& e : lib.entries) {
        SpinBusyCursor();
        // The command carries the entry's ordinal: ordinal 3 becomes command 1503.
        AppendMenuItem(menu, EntryName(e), uint16_t(kLibrarySymbolMenuId + e.ordinal));
      }
      // The placeholder has command 0 and is disabled, so it cannot be taken for an entry. The
      // check mark uses the ordinal as the item position, which holds only while entries are
      // stored in ordinal order from 1.
      if (lib.entries.empty())
        EnableMenuItem(menu, AppendMenuItem(menu, "EMPTY", 0), false);
      else if (lib.currentOrdinal >= 1)
        CheckMenuItem(menu, lib.currentOrdinal, true);
      InsertMenu(menu, kHelpMenuId);
    }
  }
  DrawMenuBar();
}

// The folder is listed before the item is checked, since the check needs the library to be in the
// Libs menu. Without an open library nothing changes.
void NoteSymbolLibraryOpened(LibraryFolderList* list) {
  if (!gOpenSymbolLibrary.open) return;
  ListFolderLibraries(list, &gOpenSymbolLibrary.spec, 2);
  CheckLibraryMenuItem(list, &gOpenSymbolLibrary.spec);
  BuildLibrarySymbolMenu();
}

// ---- All symbol names -----------------------------------------------------------------------

bool CollectLibrarySymbolNames(LibraryFolderList* list, SymbolNameList* out) {
  *out = SymbolNameList{};
  // Selecting folders changes list->current, so the starting folder is kept here and selected
  // again after the loops, on failure too.
  int16_t before = list->current;
  OSErr err = noErr;
  FSSpec failed{};
  for (int16_t f = 1; f <= LibraryFolderCount(list) && !err; ++f) {
    SelectFolderLibrary(list, f);
    for (int16_t item = list->menus.firstLibraryItem; item <= LastLibraryMenuItem(list) && !err; ++item) {
      FSSpec file{};
      if (!FolderLibraryPath(list, item, &file)) continue;
      // Noted before the read, so that the report after the loops names the file that stopped the
      // walk.
      failed = file;
      std::vector<SymbolLibraryEntry> entries;
      bool isLibrary = false;
      err = ReadDirectory(file, &entries, &isLibrary);
      if (err || !isLibrary) continue;
      // Taken before the push, the size is the index the new library will get. Files passed over
      // get no index, so the indexes have no gaps.
      uint32_t index = uint32_t(out->libraries.size());
      out->libraries.push_back({file, FileName(file)});
      for (const SymbolLibraryEntry& e : entries)
        out->names.push_back({UpperAscii(EntryName(e)), e.ordinal, index, e.stored.classId});
    }
  }
  if (before >= 1) SelectFolderLibrary(list, before);
  if (err) {
    *out = SymbolNameList{};
    ReportSchematicFileError(err, failed, "read");
    return false;
  }
  // A stable sort keeps equal names in walk order (folder, menu item, ordinal), so FindSymbolName
  // returns the one met first.
  std::stable_sort(out->names.begin(), out->names.end(),
                   [](const SymbolNameRecord& a, const SymbolNameRecord& b) { return a.name < b.name; });
  return true;
}

// lower_bound gives the first name not less than the wanted one, so equality must still be tested.
// The result points into the list and is valid only while its names are unchanged.
const SymbolNameRecord* FindSymbolName(const SymbolNameList& list, const std::string& name) {
  std::string wanted = UpperAscii(name);
  auto at = std::lower_bound(list.names.begin(), list.names.end(), wanted,
                             [](const SymbolNameRecord& r, const std::string& n) { return r.name < n; });
  return at != list.names.end() && at->name == wanted ? &*at : nullptr;
}

// ---- The search -----------------------------------------------------------------------------

bool SearchLibrariesForSymbol(LibraryFolderList* list, std::string* name, bool fromStart, SymbolSearchPlace* place) {
  std::string wanted = UpperAscii(*name);
  *name = wanted;
  if (!list->foldersMenuMade) return false;
  const int16_t first = list->menus.firstLibraryItem;
  LibraryPlace from{1, first, 1};
  if (!fromStart) {
    // Fills in the open values of the place: folder 0 means the current folder, item 0 is derived
    // from the open library, and items below the first library item are raised to it.
    from.folder = place->folder ? place->folder : list->current;
    int16_t item = place->item;
    if (!item && gOpenSymbolLibrary.open) item = int16_t(FindLibraryMenuItem(list, &gOpenSymbolLibrary.spec) - 1);
    from.item = std::max(item, first);
    int32_t ordinal = place->ordinal;
    if (ordinal == -1) ordinal = gOpenSymbolLibrary.currentOrdinal;
    // Starts one past the last ordinal, so the same entry is not found again: ordinal 7 resumes at
    // 8, and no current entry (0) starts at 1.
    from.ordinal = uint16_t(std::max(ordinal, 0) + 1);
    if (from.folder < 1) from.folder = 1;
  }
  std::string foundName;
  OSErr failure = noErr;
  FSSpec failed{};
  // Called for one library file at a time. The failure and the entry's exact name leave through
  // captured variables, because the step result and *found have no room for them.
  LibrarySearch search = [&](const FSSpec& file, uint16_t fromOrdinal, uint16_t* found) {
    std::vector<SymbolLibraryEntry> entries;
    bool isLibrary = false;
    failure = ReadDirectory(file, &entries, &isLibrary);
    if (failure) {
      failed = file;
      return LibrarySearchStep::kFailed;
    }
    for (const SymbolLibraryEntry& e : entries) {
      if (e.ordinal < fromOrdinal) continue;
      std::string entry = EntryName(e);
      if (wanted.empty() || UpperAscii(entry).find(wanted) != std::string::npos) {
        *found = e.ordinal;
        foundName = entry;
        return LibrarySearchStep::kFound;
      }
    }
    return LibrarySearchStep::kNext;
  };
  LibraryPlace found{};
  if (SearchFolderLibraries(list, from, search, &found)) {
    *place = SymbolSearchPlace{found.folder, found.item, found.ordinal};
    *name = foundName;
    return true;
  }
  if (failure) ReportSchematicFileError(failure, failed, "read");
  // With item 0 the next continued search works out its library from the open one again.
  place->item = 0;
  return false;
}
