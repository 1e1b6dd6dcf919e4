// The packager's hooks: what the lower rooms (the file, the document, the
// shell, the row windows) ask of the higher ones (the package windows, the
// program). InstallPackagerHooks fills the record at start-up;
// PackagerHookRecord names its members for the start-up test.
#pragma once

#include <cstdint>

#include "platform/core/HookRecords.h"
#include "platform/ui/Windows.h"

namespace packager {

struct PackageListEntry;

struct PackagerHooks {
  // Told while a save builds the class-ID index, as the package reader tells
  // its rebuilds: the start (kPackageProgressStart, for a file longer than
  // kQuietIndexRebuildLength), each package (kPackageProgressStep) and the
  // end (kPackageProgressDone).
  void (*indexProgress)(int16_t phase) = nullptr;
  // Commits the package window of an entry before its stored form is used.
  void (*commitEntryWindow)(PackageListEntry* entry) = nullptr;
  // Closes the entry's package window without questions, discarding what it
  // did not commit.
  void (*closeEntryWindow)(PackageListEntry* entry) = nullptr;
  // Whether the entry's package window holds changes not committed.
  bool (*entryWindowChanged)(PackageListEntry* entry) = nullptr;
  // Opens the package window of an entry.
  void (*openEntryWindow)(PackageListEntry* entry) = nullptr;
  // Frees the package windows' section clipboard (every Cut and Copy).
  void (*clearSectionClipboard)() = nullptr;
  // Tells the package window that its package's rows changed.
  void (*rowsChanged)(WindowRef packageWindow) = nullptr;
};
extern PackagerHooks gPackagerHooks;

HookRecordInfo PackagerHookRecord();

}  // namespace packager
