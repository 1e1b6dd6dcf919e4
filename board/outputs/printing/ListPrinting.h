// Printing the parts list, the net list and the footprint library catalogue
// of the library channel shown, and the drill list of the drill templates: a page frame with column captions and a
// title line, lines broken over pages, and the catalogue either as names (four to a line) or as pictures packed into a
// grid of cells (the catalogue layout, suite/printing/CatalogueLayout.h).
//
//   PrintTextReport(design, kReportPartsList, 0);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/database/records/DesignRecord.h"
#include "suite/printing/CatalogueLayout.h"

enum : int16_t {
  kReportArtwork = 0,
  kReportPartsList = 1,
  kReportNetList = 2,
  kReportCatalogue = 3,
  kReportPrintedDrillList = 4,
};

// The catalogue prints the items' names only (set by the print command's
// question "Names Only"), else their pictures.
extern bool gCatalogueNamesOnly;

// The report of the kind (1 parts list, 2 net list, 3 library catalogue,
// 4 the drill list of the drill templates: both coordinate pairs of every
// hole, 65 rows a page, a new page for each further template).
void PrintTextReport(DesignRecord* design, int16_t kind, int16_t flag);
// Export > Drill & OTHER... > "PRINT Entire Drill List": the printed drill
// list of the current design.
void PrintDrillList();
