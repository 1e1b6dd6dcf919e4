/*
 * Searches the known library folders for a footprint by name and optional class ID. A starting
 * place is worked out from the caller's folder, item and ordinal, then the suite's folder walk
 * calls back once per library it visits. Each visit opens the library, reads its directory and
 * compares entries, answering found, next or failed. The library already open on the channel is
 * read through the channel's own file, which must stay open afterwards.
 */
#include "board/footprints/library/LibraryFolders.h"

#include <algorithm>
#include <string>

#include "board/footprints/library/FootprintChannels.h"
#include "board/footprints/library/LibraryFile.h"
#include "board/shell/designs/LibraryChannels.h"
#include "platform/core/Strings.h"
#include "suite/dialogs/CommonDialogs.h"

LibraryFolderList gFootprintFolders{
    {kLibsMenuId, kFoldersMenuId, kFirstLibraryItem, kMaxListedLibraries, ".PLB",
     "Unable to list all libraries in selected folder. Library count is greater than 80. Move "
     "some of the file to different folder."}};
int32_t gFootprintSearchComparisons = 0;

namespace {

// Folding the case lets a path spelled in another case still count as the library open on the
// channel.
bool SameFileNoCase(const std::string& a, const std::string& b) { return UpperAscii(a) == UpperAscii(b); }

}  // namespace

int16_t FindOpenLibraryMenuItem() {
  LibraryChannel* channel = WorkingLibraryChannel();
  if (!ChannelHasLibrary(channel)) return 0;
  return FindLibraryMenuItem(&gFootprintFolders, &channel->fileSpec);
}

void ResetLibraryFolders() {
  // This is the suite's overload taking a list, not a call back into this function.
  ResetLibraryFolders(&gFootprintFolders);
  gFootprintSearchComparisons = 0;
}

// ---- The search ---------------------------------------------------------------------------

namespace {

// Searches one library's directory; the library open on the channel is read
// through its open file, any other is opened read-only and closed again.
LibrarySearchStep SearchLibrary(const FSSpec& spec, const std::string& wanted, int32_t classId, bool partial,
                                uint16_t fromOrdinal, unsigned char* name, uint16_t* ordinal) {
  LibraryChannel* channel = WorkingLibraryChannel();
  bool own = ChannelHasLibrary(channel) && SameFileNoCase(FSSpecPath(spec), FSSpecPath(channel->fileSpec));
  int16_t fileRef = own ? channel->fileRef : 0;
  OSErr err = own ? noErr : FSpOpenDF(&spec, fsRdPerm, &fileRef);
  if (err == kErrFileNotFound) return LibrarySearchStep::kNext;  // gone since it was listed
  StreamRef stream = nullptr;
  if (!err) err = OpenStream(kStreamFile, fileRef, &stream);
  LibrarySearchStep step = LibrarySearchStep::kNext;
  PlbEntry* head = nullptr;
  PlbEntry* tail = nullptr;
  bool recognised = false, versionOk = false;
  if (!err) err = SniffPlbFile(stream, &recognised, &versionOk);
  PlbHeader header{};
  bool bigEndian = false;
  if (!err && recognised) err = ReadPlbHeader(stream, &header, &bigEndian);
  // A file of another kind, a version outside 800 to 818 or a count above 127 leaves the list
  // empty with no error, so the search moves on to the next library.
  if (!err && recognised && header.version >= 800 && header.version <= 818 && header.symbolCount <= kPlbMaxEntries)
    err = ReadPlbDirectory(stream, &head, &tail, header.symbolCount, bigEndian);
  for (PlbEntry* e = head; !err && e; e = e->next) {
    if (e->ordinal < fromOrdinal) continue;
    ++gFootprintSearchComparisons;
    std::string entryName = UpperAscii(PStrToString(e->stored.name));
    // Both sides are in upper case here. With wanted "DIP", a partial search takes "DIP14" while
    // an exact one passes it over.
    bool match = wanted.empty() || (partial ? entryName.find(wanted) != std::string::npos : entryName == wanted);
    if (!match || (classId != 0 && e->stored.classId != classId)) continue;
    PStrCopy(name, e->stored.name);
    *ordinal = uint16_t(e->ordinal);
    step = LibrarySearchStep::kFound;
    break;
  }
  FreePlbDirectory(head);
  if (stream) CloseStream(stream);
  // Only a file opened here is closed; the channel goes on using its own. The stream over it is
  // closed first.
  if (!own && fileRef) FSClose(fileRef);
  // A file too short for a directory is not a library; any other error ends the search.
  if (err && err != kErrEndOfFile) {
    ReportFileError(err, spec, "read");
    return LibrarySearchStep::kFailed;
  }
  return step;
}

}  // namespace

void FindFootprintInFolders(unsigned char* name, int32_t classId, bool fromStart, bool partial, int16_t* folder,
                            int16_t* item, uint16_t* ordinal) {
  // Copied before the search starts, because a match overwrites name with the entry's full name.
  std::string wanted = UpperAscii(PStrToString(name));
  if (!gFootprintFolders.foldersMenuMade || LibraryFolderCount(&gFootprintFolders) == 0) {
    *item = 0;
    return;
  }
  LibraryPlace from{1, kFirstLibraryItem, 1};
  if (!fromStart) {
    from.folder = *folder ? *folder : std::max<int16_t>(gFootprintFolders.current, 1);
    from.item = *item ? *item : int16_t(FindOpenLibraryMenuItem() - 1);
    // An ordinal of 65535 resumes after the selected entry: with entry 4 selected the search
    // begins at 5, and with nothing selected at 1.
    if (*ordinal == 65535) {
      LibraryChannel* channel = WorkingLibraryChannel();
      from.ordinal = channel && channel->selectedEntry ? uint16_t(channel->selectedEntry->ordinal + 1) : uint16_t(1);
    } else {
      from.ordinal = uint16_t(*ordinal + 1);
    }
  }
  LibraryPlace found{};
  auto search = [&](const FSSpec& spec, uint16_t fromOrdinal, uint16_t* at) {
    return SearchLibrary(spec, wanted, classId, partial, fromOrdinal, name, at);
  };
  if (!SearchFolderLibraries(&gFootprintFolders, from, search, &found)) {
    *item = 0;
    return;
  }
  *folder = found.folder;
  *item = found.item;
  *ordinal = found.ordinal;
}
