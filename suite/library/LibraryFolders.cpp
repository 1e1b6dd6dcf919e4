#include "board/footprints/library/LibraryFolders.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "board/footprints/library/FootprintChannels.h"
#include "board/footprints/library/LibraryFile.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/designs/LibraryChannels.h"
#include "board/shell/support/ShellUtilities.h"
#include "platform/core/FolderWalk.h"
#include "platform/core/Memory.h"
#include "platform/core/Strings.h"
#include "platform/ui/Folders.h"

int32_t gFootprintSearchComparisons = 0;
int16_t gCurrentLibraryFolder = 0;

namespace {

// The known folders' aliases, by Folders menu item - 1.
std::vector<Handle> gFolderAliases;

void ReleaseFolderAliases() {
  for (Handle h : gFolderAliases) DisposeHandle(h);
  gFolderAliases.clear();
}

bool gFoldersMenuMade = false;
bool gLibsMenuMade = false;
// The file names behind the library items of the Libs menu (item 8 on): the
// menu shows them without their extension, which may be in any case.
std::vector<std::string> gListedFiles;
std::string gListedFolder;

std::string Upper(std::string text) {
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool IsLibraryFileName(const std::string& name) {
  return name.size() > 4 && Upper(name.substr(name.size() - 4)) == ".PLB";
}

std::string FolderOf(const FSSpec* spec) { return spec ? std::string(spec->folder) : std::string(); }

std::string LastComponent(const std::string& folder) {
  size_t slash = folder.rfind('/');
  if (slash == std::string::npos || slash + 1 == folder.size()) return folder;
  return folder.substr(slash + 1);
}

bool FolderSpecOf(const std::string& folder, FSSpec* spec) {
  return FSMakeFSSpec(folder, "", spec) == noErr;
}

MenuRef FoldersMenu() { return gFoldersMenuMade ? GetMenuHandle(kFoldersMenuId) : nullptr; }

MenuRef LibsMenu() { return gLibsMenuMade ? GetMenuHandle(kLibsMenuId) : nullptr; }

int16_t FolderCount() { return int16_t(gFolderAliases.size()); }

std::string FolderPath(int16_t k) {
  if (k < 1 || k > FolderCount()) return {};
  FSSpec spec{};
  if (ResolveAlias(gFolderAliases[size_t(k - 1)], &spec, nullptr) != noErr) return {};
  return spec.folder;
}

void AppendLibraryItem(MenuRef libs, const std::string& folder, const std::string& file) {
  int16_t k = int16_t(gListedFiles.size() + 1);
  int16_t item = AppendMenuItem(libs, "?", uint16_t(6607 + k));
  SetMenuItemText(libs, item, file.substr(0, file.size() - 4));
  gListedFiles.push_back(file);
  gListedFolder = folder;
}

// One step of the walk: the entry's part of the mode's work.
struct WalkState {
  int16_t mode;
  int32_t count;
  std::string folder;
};

bool ScanFolderEntry(const FolderEntry& entry, WalkState* state) {
  if (entry.isFolder) {
    if (state->mode == 1) {
      FSSpec sub{};
      if (FolderSpecOf(state->folder + "/" + entry.name, &sub)) ListFolderLibraries(&sub, 3);
    }
    return true;
  }
  if (!IsLibraryFileName(entry.name)) return true;
  ++state->count;
  switch (state->mode) {
    case 1:
      if (state->count == 1) {
        FSSpec spec{};
        if (FolderSpecOf(state->folder, &spec)) ListFolderLibraries(&spec, 0);
      }
      return true;
    case 2:
      if (state->count == 1) ResetLibsMenu(false);
      if (state->count <= kMaxListedLibraries)
        if (MenuRef libs = LibsMenu()) AppendLibraryItem(libs, state->folder, entry.name);
      return true;
    default:
      return false;  // mode 3: one library is enough
  }
}

bool SameFileNoCase(const std::string& a, const std::string& b) { return Upper(a) == Upper(b); }

}  // namespace

bool WarnTooManyLibraries(const FSSpec* folder, int16_t mode) {
  WalkState state{mode, 0, FolderOf(folder)};
  WalkFolder(state.folder, [&](const FolderEntry& e) { return ScanFolderEntry(e, &state); });
  if (state.count > kMaxListedLibraries)
    ShowErrorAlert(
        "Unable to list all libraries in selected folder. Library count is greater than 80. Move "
        "some of the file to different folder.");
  if (mode == 1 && !gLibsMenuMade) ResetLibsMenu(true);
  return state.count > 0;
}

int16_t FindFolderMenuItem(const FSSpec* spec) {
  std::string wanted = Upper(FolderOf(spec));
  for (int16_t k = 1; k <= FolderCount(); ++k)
    if (Upper(FolderPath(k)) == wanted) return k;
  return -1;
}

void ListFolderLibraries(const FSSpec* spec, int16_t mode) {
  std::string folder = FolderOf(spec);
  if (folder.empty()) return;
  FSSpec folderSpec{};
  if (!FolderSpecOf(folder, &folderSpec)) return;
  bool known = FindFolderMenuItem(&folderSpec) >= 1;
  if (!known && FolderCount() >= kMaxLibraryFolders) return;
  bool postponed = false;
  if (mode != 0) {
    postponed = !known && mode == 2;
    if (!WarnTooManyLibraries(&folderSpec, postponed ? 3 : mode)) return;
  }
  if (FindFolderMenuItem(&folderSpec) >= 1 || FolderCount() >= kMaxLibraryFolders) return;
  if (!gFoldersMenuMade) {
    NewMenu(kFoldersMenuId, "Folders");
    gFoldersMenuMade = true;
    if (!postponed) ResetLibsMenu(false);
  }
  Handle alias = 0;
  if (NewAlias(&folderSpec, &alias) != noErr) return;
  int16_t previous = FolderCount();
  gFolderAliases.push_back(alias);
  ReleaseAtExit(ReleaseFolderAliases);
  MenuRef folders = FoldersMenu();
  int16_t item = AppendMenuItem(folders, "?", uint16_t(6701 + previous));
  SetMenuItemText(folders, item, LastComponent(folder));
  if (postponed) WarnTooManyLibraries(&folderSpec, 2);
}

void CheckLibraryMenuItem(const FSSpec* spec) {
  int16_t k = FindFolderMenuItem(spec);
  if (k < 1) return;
  MenuRef folders = FoldersMenu();
  if (folders && gCurrentLibraryFolder >= 1) CheckMenuItem(folders, gCurrentLibraryFolder, false);
  if (folders) CheckMenuItem(folders, k, true);
  gCurrentLibraryFolder = k;
}

void SelectFolderLibrary(int16_t k) {
  if (k == gCurrentLibraryFolder || k < 1 || k > FolderCount()) return;
  std::string folder = FolderPath(k);
  FSSpec spec{};
  if (folder.empty() || !FolderSpecOf(folder, &spec)) return;
  // The Libs menu lists this folder from now on, even when it has lost its
  // libraries since it was registered.
  ResetLibsMenu(false);
  WarnTooManyLibraries(&spec, 2);
  MenuRef folders = FoldersMenu();
  if (folders && gCurrentLibraryFolder >= 1) CheckMenuItem(folders, gCurrentLibraryFolder, false);
  if (folders) CheckMenuItem(folders, k, true);
  gCurrentLibraryFolder = k;
}

bool FolderLibraryPath(int16_t item, FSSpec* spec) {
  MenuRef libs = LibsMenu();
  if (!libs || item < kFirstLibraryItem || item > CountMenuItems(libs)) return false;
  size_t index = size_t(item - kFirstLibraryItem);
  if (index >= gListedFiles.size()) return false;
  return FSMakeFSSpec(gListedFolder, gListedFiles[index], spec) == noErr;
}

int16_t FindOpenLibraryMenuItem() {
  LibraryChannel* channel = WorkingLibraryChannel();
  MenuRef libs = LibsMenu();
  if (!ChannelHasLibrary(channel) || !libs) return 0;
  std::string open = FSSpecPath(channel->fileSpec);
  for (int16_t item = kFirstLibraryItem; item <= CountMenuItems(libs); ++item) {
    FSSpec spec{};
    if (FolderLibraryPath(item, &spec) && SameFileNoCase(FSSpecPath(spec), open))
      return int16_t(item + 1);
  }
  return 0;
}

void ResetLibsMenu(bool bare) {
  DisposeMenu(kLibsMenuId);
  gListedFiles.clear();
  gListedFolder.clear();
  MenuRef libs = GetMenuHandle(kLibsMenuId);
  gLibsMenuMade = libs != nullptr;
  if (!libs || bare) return;
  int16_t item = AppendMenuItem(libs, "Folders", kFoldersMenuId);
  SetMenuItemSubmenu(libs, item, kFoldersMenuId);
  AppendMenuItem(libs, "-", 0);
}

void InitLibraryFolders(const FSSpec* folder) {
  if (folder && folder->folder[0]) {
    FSSpec spec{};
    if (FolderSpecOf(folder->folder, &spec)) WarnTooManyLibraries(&spec, 1);
  }
  if (!gLibsMenuMade) ResetLibsMenu(true);
  SelectFolderLibrary(1);
}

void ResetLibraryFolders() {
  ReleaseFolderAliases();
  if (gFoldersMenuMade) DisposeMenu(kFoldersMenuId);
  if (gLibsMenuMade) DisposeMenu(kLibsMenuId);
  gFoldersMenuMade = gLibsMenuMade = false;
  gListedFiles.clear();
  gListedFolder.clear();
  gCurrentLibraryFolder = 0;
  gFootprintSearchComparisons = 0;
}

// ---- The search ---------------------------------------------------------------------------

namespace {

enum class SearchStep { kNext, kFound, kFailed };

// Searches one library's directory; the library open on the channel is read
// through its open file, any other is opened read-only and closed again.
SearchStep SearchLibrary(const FSSpec& spec, const std::string& wanted, int32_t classId,
                         bool partial, uint16_t fromOrdinal, unsigned char* name,
                         uint16_t* ordinal) {
  LibraryChannel* channel = WorkingLibraryChannel();
  bool own = ChannelHasLibrary(channel) && SameFileNoCase(FSSpecPath(spec), FSSpecPath(channel->fileSpec));
  int16_t fileRef = own ? channel->fileRef : 0;
  OSErr err = own ? noErr : FSpOpenDF(&spec, fsRdPerm, &fileRef);
  if (err == kErrFileNotFound) return SearchStep::kNext;  // gone since it was listed
  StreamRef stream = nullptr;
  if (!err) err = OpenStream(kStreamFile, fileRef, &stream);
  SearchStep step = SearchStep::kNext;
  PlbEntry* head = nullptr;
  PlbEntry* tail = nullptr;
  bool recognised = false, versionOk = false;
  if (!err) err = SniffPlbFile(stream, &recognised, &versionOk);
  PlbHeader header{};
  bool bigEndian = false;
  if (!err && recognised) err = ReadPlbHeader(stream, &header, &bigEndian);
  if (!err && recognised && header.version >= 800 && header.version <= 818 &&
      header.symbolCount <= kPlbMaxEntries)
    err = ReadPlbDirectory(stream, &head, &tail, header.symbolCount, bigEndian);
  for (PlbEntry* e = head; !err && e; e = e->next) {
    if (e->ordinal < fromOrdinal) continue;
    ++gFootprintSearchComparisons;
    std::string entryName = Upper(PStrToString(e->stored.name));
    bool match = wanted.empty() || (partial ? entryName.find(wanted) != std::string::npos
                                            : entryName == wanted);
    if (!match || (classId != 0 && e->stored.classId != classId)) continue;
    PStrCopy(name, e->stored.name);
    *ordinal = uint16_t(e->ordinal);
    step = SearchStep::kFound;
    break;
  }
  FreePlbDirectory(head);
  if (stream) CloseStream(stream);
  if (!own && fileRef) FSClose(fileRef);
  // A file too short for a directory is not a library; any other error ends the search.
  if (err && err != kErrEndOfFile) {
    ReportOSError(err);
    return SearchStep::kFailed;
  }
  return step;
}

}  // namespace

void FindFootprintInFolders(unsigned char* name, int32_t classId, bool fromStart, bool partial,
                            int16_t* folder, int16_t* item, uint16_t* ordinal) {
  std::string wanted = Upper(PStrToString(name));
  if (!gFoldersMenuMade || FolderCount() == 0) {
    *item = 0;
    return;
  }
  int16_t startFolder = 1, startItem = kFirstLibraryItem;
  uint16_t startOrdinal = 1;
  if (!fromStart) {
    startFolder = *folder ? *folder : std::max<int16_t>(gCurrentLibraryFolder, 1);
    startItem = *item ? *item : int16_t(FindOpenLibraryMenuItem() - 1);
    if (*ordinal == 65535) {
      LibraryChannel* channel = WorkingLibraryChannel();
      startOrdinal = channel && channel->selectedEntry
                         ? uint16_t(channel->selectedEntry->ordinal + 1)
                         : uint16_t(1);
    } else {
      startOrdinal = uint16_t(*ordinal + 1);
    }
  }
  int16_t before = gCurrentLibraryFolder;
  for (int16_t f = startFolder; f <= FolderCount(); ++f) {
    SelectFolderLibrary(f);
    MenuRef libs = LibsMenu();
    int16_t last = libs ? CountMenuItems(libs) : 0;
    for (int16_t i = std::max(startItem, kFirstLibraryItem); i <= last; ++i) {
      FSSpec spec{};
      if (!FolderLibraryPath(i, &spec)) continue;
      uint16_t found = 0;
      SearchStep step = SearchLibrary(spec, wanted, classId, partial, startOrdinal, name, &found);
      if (step == SearchStep::kFailed) {
        *item = 0;
        return;
      }
      if (step == SearchStep::kFound) {
        *folder = f;
        *item = i;
        *ordinal = found;
        return;
      }
      startOrdinal = 1;
    }
    startItem = kFirstLibraryItem;
    startOrdinal = 1;
  }
  if (before >= 1) SelectFolderLibrary(before);
  *item = 0;
}
