// Printing the parts list, the net list and the footprint library catalogue
// of the library channel shown: a page frame with column captions and a title
// line, lines broken over pages, and the catalogue either as names (four to a
// line) or as pictures packed into a grid of cells.
//
//   PrintTextReport(design, kReportPartsList, 0);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/database/records/DesignRecord.h"

enum : int16_t {
  kReportArtwork = 0,
  kReportPartsList = 1,
  kReportNetList = 2,
  kReportCatalogue = 3,
};

// The catalogue prints the items' names only (set by the print command's
// question "Names Only"), else their pictures.
extern bool gCatalogueNamesOnly;

// The report of the kind (1 parts list, 2 net list, 3 library catalogue).
void PrintTextReport(DesignRecord* design, int16_t kind, int16_t flag);

// ---- The catalogue grid -------------------------------------------------------------
// A page holds 5 columns of 108 points and 6 rows of 116 points.
constexpr int32_t kCatalogueColumns = 5;
constexpr int32_t kCatalogueRows = 6;
constexpr int32_t kCatalogueCellWidth = 108;
constexpr int32_t kCatalogueCellHeight = 116;

struct CatalogueGrid {
  bool used[kCatalogueRows][kCatalogueColumns] = {};
  bool Empty() const;
};
// Finds the first free corner (rows top to bottom, columns left to right)
// whose w + 1 by h + 1 cells are all free and marks them; false when none.
bool PlaceInCatalogueGrid(CatalogueGrid* grid, int32_t w, int32_t h, int32_t* column, int32_t* row);

// One item of the catalogue as the pages need it: its block of further cells
// (w across, h down). An item whose block cannot fit even an empty page is
// placed alone on a page of its own, over the whole grid.
struct CataloguePlacement {
  size_t item;
  int32_t page;  // from 1
  int32_t column, row, w, h;
  bool alone;
};
// Places the block on the page's grid; on an empty grid a block that does
// not fit takes the whole grid (alone). False: not on this page.
bool PlaceCatalogueBlock(CatalogueGrid* grid, CataloguePlacement* placement);
// Lays the items (their blocks) out on pages in the printing order: each
// pass fills one page with the items still to print that fit. Every pass
// places at least one item, so the layout always ends.
std::vector<CataloguePlacement> LayOutCatalogue(const std::vector<std::pair<int32_t, int32_t>>& blocks);
