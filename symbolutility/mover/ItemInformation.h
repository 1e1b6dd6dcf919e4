// Dialog 1003 "Item Information": the name and class ID of one library item
// of the Device Sorter, edited in place in its directory entry, with
// "<< Previous <<" and ">> Next >>" to the items around it. The item's name
// changes only in the entry; its class ID changes in the entry and, when the
// Sorter saves, in the item's stored header.
//
//   if (ShowItemInformation(&library.entries, row)) changed = true;
#pragma once

#include <cstdint>
#include <vector>

#include "schematic/database/library/SymbolLibrary.h"

constexpr int32_t kItemInformationDialogId = 1003;

// Runs the dialog from the entry of the row (from 0). Each move and the end
// store the edits into the entry shown (both only when the name is not
// empty). True when an entry changed.
bool ShowItemInformation(std::vector<SymbolLibraryEntry>* entries, int32_t row);
