/*
 * Tells old sheets and libraries apart by their first bytes, trying the sheet header before the
 * library's, and puts this test and the two update commands into the shell's table.
 */
#include "symbolutility/updaters/UpdaterCommands.h"

#include <algorithm>
#include <vector>

#include "symbolutility/updaters/LibraryUpdater.h"
#include "symbolutility/updaters/SheetUpdater.h"

OldFileKind ClassifyOldFile(const FSSpec* file, OSErr* error) {
  *error = noErr;
  int16_t ref = 0;
  OSErr err = FSpOpenDF(file, fsRdPerm, &ref);
  if (err) {
    *error = err;
    return OldFileKind::none;
  }
  // Enough to tell a sheet's header, or a library's and a byte more.
  std::vector<uint8_t> head(std::max<size_t>(kOldSheetHeaderMinimum, kOldLibraryHeaderLength + 1));
  int32_t count = int32_t(head.size());
  err = FSRead(ref, &count, head.data());
  FSClose(ref);
  // End of file is no failure here: a 10-byte file leaves count at 10, and the resize below drops
  // the unread zeros so the header checks see the true length.
  if (err && err != kErrEndOfFile) {
    *error = err;
    return OldFileKind::none;
  }
  head.resize(size_t(count));
  OldSheetHeader sheet;
  // A readable sheet header is not enough: version 864 falls through to the library check.
  if (ReadOldSheetHeader(head, &sheet) == noErr && sheet.version >= kOldestSheetVersion &&
      sheet.version <= kNewestOldSheetVersion)
    return OldFileKind::oldSheet;
  bool old = false;
  OldLibraryHeader header;
  CheckOldLibraryHeader(head, &old, &header);
  return old ? OldFileKind::oldLibrary : OldFileKind::none;
}

void PutUpdaterCommands(UtilityCommands* commands) {
  commands->updateSchematicFile = UpdateSchematicFile;
  commands->updateSymbolLibrary = UpdateSymbolLibrary;
  commands->classifyOldFile = ClassifyOldFile;
}
