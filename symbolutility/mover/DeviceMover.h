// The Device Mover, dialog 1001: two libraries side by side (each opened or
// made new in its pane), items copied from the active list to the other
// library or removed from it, each pane's free disk space shown.
//
//   OpenDeviceMover();   // File > "Device Mover..."
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t kDeviceMoverDialogId = 1001;
inline constexpr const char kRemoveItemsQuestion[] = "Are you sure you want to remove the selected item(s)?";
// Both lists on one file would each rewrite it from its own directory, the
// second dropping what the first added.
inline constexpr const char kLibraryInBothListsMessage[] = "This library is open in the other list already.";

// "%dK available" below 1 MB, else "%.1f MB available" (a decimal point
// whatever the locale).
std::string FreeSpaceText(int64_t bytes);

void OpenDeviceMover();
