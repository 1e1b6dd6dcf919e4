// The Device Mover, dialog 1001: two libraries side by side (each opened or
// made new in its pane), items copied from the active list to the other
// library or removed from it, each pane's free disk space shown. It is
// modeless: it stays open beside the menus, and what the person does on it
// reaches it at the passes the program's idle moments give it.
//
//   OpenDeviceMover();    // File > "Device Mover...": shown, and back at once
//   ServeDeviceMover();   // at every idle moment; once "Close" ended it, it goes
//   CloseDeviceMover();   // quitting
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Files.h"
#include "platform/ui/Dialogs.h"

constexpr int32_t kDeviceMoverDialogId = 1001;
inline constexpr const char kRemoveItemsQuestion[] = "Are you sure you want to remove the selected item(s)?";
// Both lists on one file would each rewrite it from its own directory, the
// second dropping what the first added.
inline constexpr const char kLibraryInBothListsMessage[] = "This library is open in the other list already.";

// "%dK available" below 1 MB, else "%.1f MB available" (a decimal point
// whatever the locale).
std::string FreeSpaceText(int64_t bytes);

void OpenDeviceMover();
void ServeDeviceMover();
void CloseDeviceMover();
// The shown Device Mover, nullptr when it is not open.
DialogRef DeviceMoverDialog();
// Whether either list of the open Mover holds the file.
bool DeviceMoverHolds(const FSSpec* file);
