// File > Print > "Library...": the open symbol library printed as a list (one
// line per item: name, class ID, pins, value) or as pages of its symbols,
// each drawn in a block of the catalogue grid with its name under it. Items
// are laid out in library order; every page takes at least one item (an
// item too large for any free block, a long caption for one, is placed alone
// on a page), so the job always ends.
//
//   PrintLibraryCatalog();   // the choice, the print dialog, the pages
#pragma once

#include "platform/ui/Printing.h"

constexpr int32_t kPrintLibraryDialogId = 1045;
enum : int16_t { kCatalogueSymbolsItem = 1, kCatalogueCancelItem = 2, kCatalogueListItem = 3 };

inline constexpr const char kCatalogueFooterFormat[] = "LIBRARY CATALOG: %s";
inline constexpr const char kScaledViewFormat[] = "%s (Scaled View)";

// Prints the open library's catalogue on the open job (its port in points
// at the output scale); 0 or the printer's error.
OSErr PrintLibraryCatalogJob(PrintJob* job, bool symbols);

// Asks for the layout and prints it with the reports' page setup; nothing
// without an open library.
void PrintLibraryCatalog();
