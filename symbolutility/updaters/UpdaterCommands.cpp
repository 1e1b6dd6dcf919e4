#include "symbolutility/updaters/UpdaterCommands.h"

#include <vector>

#include "symbolutility/updaters/LibraryUpdater.h"

OldFileKind ClassifyOldFile(const FSSpec* file, OSErr* error) {
  *error = noErr;
  int16_t ref = 0;
  OSErr err = FSpOpenDF(file, fsRdPerm, &ref);
  if (err) {
    *error = err;
    return OldFileKind::none;
  }
  // The header and a byte more: enough to tell a library from a short file.
  std::vector<uint8_t> head(kOldLibraryHeaderLength + 1);
  int32_t count = int32_t(head.size());
  err = FSRead(ref, &count, head.data());
  FSClose(ref);
  if (err && err != kErrEndOfFile) {
    *error = err;
    return OldFileKind::none;
  }
  head.resize(size_t(count));
  bool old = false;
  OldLibraryHeader header;
  CheckOldLibraryHeader(head, &old, &header);
  return old ? OldFileKind::oldLibrary : OldFileKind::none;
}

void InstallUpdaterCommands() {
  gUtilityCommands.updateSymbolLibrary = UpdateSymbolLibrary;
  gUtilityCommands.classifyOldFile = ClassifyOldFile;
}
