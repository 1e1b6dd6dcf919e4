// Automatic placement: parts that an import or an engineering change added
// lie on top of each other at the placement point; AutoPlaceParts spreads them
// over a placement area on a grid of 100 x 100-unit cells, without overlapping
// each other or the parts that stay, each new part (in list order) taking the
// first free block of cells large enough for it, row by row from the top.
//
//   int32_t count = 0;                                 // parts the import added
//   ... import appends its parts to the object list ...
//   AutoPlaceParts(area, partsBefore, 0);              // keep the first partsBefore
//
// A part for which no block is free (or that is larger than the area) stays
// where it is.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "platform/core/Memory.h"

constexpr int16_t kPlacementCell = 100;

// The occupancy grid: one bit a cell (set = occupied), cell (c, r) at bit
// r x columns + c in Toolbox bit numbering. The area's own size is kept so
// that a part is never put where it would reach past the area's right or
// bottom edge (the grid has a spare column and row beyond them).
struct PlacementGrid {
  Handle bits = 0;
  int32_t columns = 0;
  int32_t rows = 0;
  int32_t freeCells = 0;
  int32_t areaWidth = 0;
  int32_t areaHeight = 0;
};

// The engineering-change import's fixed area: (0, 18000) to (32000, 32000).
constexpr Rect kEcoPlacementArea = {18000, 0, 32000, 32000};

// Places every object after the first `keep` objects of the list that starts
// at `first` (or the design's first object), in the current design. The
// number of parts that were moved.
int32_t AutoPlaceParts(const Rect& area, int32_t keep, Handle first);

// False for an empty area or when the grid cannot be allocated. The grid
// starts with every cell free.
bool NewPlacementGrid(const Rect& area, PlacementGrid* grid);
void DisposePlacementGrid(PlacementGrid* grid);
bool IsCellOccupied(int32_t column, int32_t row, const PlacementGrid& grid);
void SetCell(int32_t column, int32_t row, bool occupied, PlacementGrid* grid);
// Marks the cells under the part of the bounds inside the area; false when
// the bounds do not meet the area.
bool MarkOccupiedCells(const Rect& bounds, const Rect& area, PlacementGrid* grid);
// Finds the first free block for a part of the size (row by row from the top,
// left to right; row 0 and column 0 never hold a block's corner) and marks its
// cells. The block's first column and row.
bool FindFreeBlock(int32_t width, int32_t height, PlacementGrid* grid, int32_t* column, int32_t* row);
// Moves the object (its bounds, datum, elements and texts) so that its
// top-left corner is at the cell's corner, by an offset snapped to the grid.
void MoveObjectToCell(Handle object, int32_t column, int32_t row, const Rect& area);
