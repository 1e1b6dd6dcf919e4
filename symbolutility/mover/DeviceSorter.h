// The Device Sorter: one library's items in a window (type 201) of rows,
// name and class ID each, with the "Sort" menu (1100) before Help while it is
// open. Rows are reordered by dragging, sorted by name or class ID, and a
// double click edits an item in "Item Information"; closing a changed window
// asks to save, and a save writes the library in its new order as one new
// file (SaveSortedLibrary).
//
//   PutMoverCommands(&commands);   // start-up: commands 254 and 255, the Sort menu, the quit hook
#pragma once

#include <cstdint>

#include "platform/core/Files.h"
#include "platform/ui/Windows.h"
#include "symbolutility/shell/UtilityShell.h"

constexpr int16_t kSorterWidth = 230;
constexpr int16_t kSorterRowWidth = 240;
constexpr int16_t kSorterNameLeft = 7;
constexpr int16_t kSorterClassLeft = 130;

// File > "Device Sorter..." and current libraries handed over: opens the
// library in the Sorter (nothing while a Sorter is open). A library without
// items is told and closed; one the Device Mover holds is refused.
void SortLibraryDevices(const FSSpec* file);
// Whether the open Sorter holds the file.
bool DeviceSorterHolds(const FSSpec* file);
// The Sort menu's commands: 1101 by name (natural order), 1102 by class ID.
void SortDeviceList(WindowRef window, uint16_t command);
// The Sorter's window, none when it is not open; its rows' height.
WindowRef DeviceSorterWindow();
int16_t DeviceSorterRowHeight();
// The selected row (from 1, 0 none) and whether the order or an item changed.
int32_t DeviceSorterSelection();

// The Device Mover's and Sorter's entries, into the table the start-up hands
// the shell.
void PutMoverCommands(UtilityCommands* commands);
