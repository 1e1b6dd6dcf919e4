/*
 * Puts the working library's directory into natural name order, first in its file and then in
 * memory. Copies of the stored entries go to RewriteChannelLibrary in sorted order; only when that
 * succeeds are the entries themselves relinked and renumbered and the first one selected.
 */
#include "board/routing/checks/LibrarySort.h"

#include <algorithm>
#include <string>
#include <vector>

#include "board/footprints/library/FootprintChannels.h"
#include "board/footprints/library/LibraryFile.h"
#include "board/shell/designs/LibraryChannels.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/text/NaturalOrder.h"

namespace {

std::string EntryName(const PlbEntry* entry) {
  return std::string(reinterpret_cast<const char*>(entry->stored.name + 1), entry->stored.name[0]);
}

}  // namespace

void SortCurrentLibrary() {
  LibraryChannel* channel = WorkingLibraryChannel();
  if (!ChannelHasLibrary(channel) || !channel->directoryHead) return;
  std::vector<PlbEntry*> entries;
  for (PlbEntry* e = channel->directoryHead; e; e = e->next) entries.push_back(e);
  // Each entry moves towards the front while it is smaller than the one
  // before it: equal names keep their order.
  std::stable_sort(entries.begin(), entries.end(), [](const PlbEntry* a, const PlbEntry* b) {
    return CompareNamesNatural(EntryName(a), EntryName(b)) < 0;
  });
  std::vector<StoredPlbEntry> stored;
  for (const PlbEntry* e : entries) stored.push_back(e->stored);
  // On an error the method returns before it changes a next pointer, so the list in memory keeps
  // its old order.
  if (OSErr err = RewriteChannelLibrary(channel, stored, 0, -1, nullptr)) {
    ReportFileError(err, channel->fileSpec, "written");
    return;
  }
  channel = WorkingLibraryChannel();
  // The last entry needs a null link, since its old successor may now stand before it.
  for (size_t i = 0; i < entries.size(); ++i) entries[i]->next = i + 1 < entries.size() ? entries[i + 1] : nullptr;
  channel->directoryHead = entries.front();
  channel->directoryTail = entries.back();
  NumberPlbEntries(channel->directoryHead);
  channel->selectedEntry = channel->directoryHead;
  SaveLibraryChannelBuffer();
  RebuildFootprintMenu();
  SelectChannelFootprint(1, false);
}
