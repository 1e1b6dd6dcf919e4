#include "board/routing/placement/AutoPlace.h"

#include <algorithm>

#include "board/database/connectivity/ConnectivityHooks.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/TextRecord.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/footprints/creation/ToolObjects.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/BitStrings.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Windows.h"

namespace {

// Set while the parts of a design with a window are placed (its port current).
bool gShowTakenSpace = false;

constexpr const char* kNoRoomMessage = "Not enough RAM available to perform automatic parts placement";

bool HasNoBlockingFlag(const DesignObject* o) {
  return !BitTst(o->flags, 4) && !BitTst(o->flags, 5) && !BitTst(o->flags, 6);
}

// The first cell at or after column `from` in row range [row, row + h] that
// is occupied within columns [from, from + w], or -1 when the block is free.
int32_t FirstOccupiedColumn(const PlacementGrid& grid, int32_t from, int32_t row, int32_t w, int32_t h) {
  int32_t found = -1;
  for (int32_t r = row; r <= row + h; ++r)
    for (int32_t c = from + w; c >= from; --c)
      if (IsCellOccupied(c, r, grid)) {
        found = std::max(found, c);
        break;
      }
  return found;
}

// The placement grid step of the front design window while its snap is on
// (the grid the moves snap to), else 0.
int32_t FrontPlaceGridStep() {
  WindowRef front = FrontWindow();
  if (!front || GetWindowKind(front) != kDesignWindowKind) return 0;
  const auto* design = static_cast<const DesignRecord*>(GetWRefCon(front));
  return design && design->snapToGridFlag ? std::clamp<int32_t>(design->placeGridStep, 0, 32767) : 0;
}

}  // namespace

bool NewPlacementGrid(const Rect& area, PlacementGrid* grid) {
  *grid = PlacementGrid{};
  if (EmptyRect(&area)) return false;
  const int32_t width = int32_t(area.right) - area.left;
  const int32_t height = int32_t(area.bottom) - area.top;
  grid->columns = width / kPlacementCell + 2;
  grid->rows = height / kPlacementCell + 2;
  grid->areaWidth = width;
  grid->areaHeight = height;
  const int32_t cells = grid->columns * grid->rows;
  grid->bits = NewHandleClear(cells / 8 + 2);
  if (!grid->bits) return false;
  grid->freeCells = cells;
  return true;
}

void DisposePlacementGrid(PlacementGrid* grid) {
  if (grid->bits) DisposeHandle(grid->bits);
  *grid = PlacementGrid{};
}

bool IsCellOccupied(int32_t column, int32_t row, const PlacementGrid& grid) {
  return BitTst(HandleData(grid.bits), row * grid.columns + column);
}

void SetCell(int32_t column, int32_t row, bool occupied, PlacementGrid* grid) {
  const int32_t n = row * grid->columns + column;
  char* bits = HandleData(grid->bits);
  if (occupied && !BitTst(bits, n)) --grid->freeCells;
  if (!occupied && BitTst(bits, n)) ++grid->freeCells;
  BitPut(bits, n, occupied);
}

bool MarkOccupiedCells(const Rect& bounds, const Rect& area, PlacementGrid* grid) {
  Rect inside;
  if (!SectRect(&bounds, &area, &inside)) return false;
  // The space taken shows in the design window while the parts are placed.
  if (gShowTakenSpace) {
    PenState pen;
    GetPenState(&pen);
    PenMode(patXor);
    FrameRect(&inside);
    SetPenState(&pen);
  }
  const int32_t firstColumn = (inside.left - area.left) / kPlacementCell;
  const int32_t firstRow = (inside.top - area.top) / kPlacementCell;
  const int32_t lastColumn = std::min((inside.right - area.left) / kPlacementCell, grid->columns - 1);
  const int32_t lastRow = std::min((inside.bottom - area.top) / kPlacementCell, grid->rows - 1);
  for (int32_t r = firstRow; r <= lastRow; ++r)
    for (int32_t c = firstColumn; c <= lastColumn; ++c) SetCell(c, r, true, grid);
  return true;
}

bool FindFreeBlock(int32_t width, int32_t height, PlacementGrid* grid, int32_t* column, int32_t* row) {
  const int32_t w = width / kPlacementCell;
  const int32_t h = height / kPlacementCell;
  // A block whose corner is in column c holds the part from c x 100 to
  // c x 100 + width inside the area; past the area's edge it would stick out
  // of the board the user chose.
  for (int32_t r = 1; r < grid->rows - h && r * kPlacementCell + height <= grid->areaHeight; ++r) {
    for (int32_t c = 1; c < grid->columns - w && c * kPlacementCell + width <= grid->areaWidth;) {
      if (IsCellOccupied(c, r, *grid)) {
        ++c;
        continue;
      }
      // Every corner up to the rightmost occupied cell of this block would
      // meet that cell too, so the scan goes on after it.
      const int32_t blocked = FirstOccupiedColumn(*grid, c, r, w, h);
      if (blocked >= 0) {
        c = blocked + 1;
        continue;
      }
      for (int32_t y = r; y <= r + h; ++y)
        for (int32_t x = c; x <= c + w; ++x) SetCell(x, y, true, grid);
      *column = c;
      *row = r;
      return true;
    }
  }
  return false;
}

void MoveObjectToCell(Handle object, int32_t column, int32_t row, const Rect& area) {
  DesignObject* o = HandleAs<DesignObject>(object);
  const Rect bounds = o->bounds;
  const int32_t top = area.top + kPlacementCell * row;
  const int32_t left = area.left + kPlacementCell * column;
  const Point exact{int16_t(top - bounds.top), int16_t(left - bounds.left)};
  Point offset = exact;
  SnapToGrid(&offset, false);
  // The snapped move keeps the part on the design's grid, but it may take the
  // part out of the block found for it (before the cell's corner or past the
  // block's far side, up to a step and a half away for a move up or left),
  // where it would overlap its neighbours. Then the part takes the first grid
  // step inside its block, and where there is none, the corner itself.
  const int32_t width = int32_t(bounds.right) - bounds.left;
  const int32_t height = int32_t(bounds.bottom) - bounds.top;
  const int32_t step = FrontPlaceGridStep();
  auto fit = [step](int32_t start, int32_t size, int32_t corner, int16_t snapped, int16_t straight) {
    const int32_t end = corner + kPlacementCell * ((size + 6) / kPlacementCell + 1);
    auto inside = [&](int32_t move) { return start + move >= corner && start + move + size <= end; };
    if (inside(snapped)) return snapped;
    if (step > 0) {
      const int32_t need = corner - start;
      const int32_t move = (need >= 0 ? (need + step - 1) / step : need / step) * step;
      if (inside(move)) return int16_t(move);
    }
    return straight;
  };
  offset.h = fit(bounds.left, width, left, offset.h, exact.h);
  offset.v = fit(bounds.top, height, top, offset.v, exact.v);
  o = HandleAs<DesignObject>(object);
  const int16_t dv = offset.v, dh = offset.h;
  OffsetRect(&o->bounds, dh, dv);
  o->datum.v = int16_t(o->datum.v + dv);
  o->datum.h = int16_t(o->datum.h + dh);
  if (o->elements) {
    auto* e = HandleAs<DesignElement>(o->elements);
    for (int16_t i = 0; i < o->elementCount; ++i) {
      e[i].point.v = int16_t(e[i].point.v + dv);
      e[i].point.h = int16_t(e[i].point.h + dh);
      OffsetRect(&e[i].bounds, dh, dv);
    }
  }
  if (DesignRecord* design = gCurrentDesign)
    for (TextRecord* t = design->textListHead; t; t = t->next)
      if (t->stored.objectIndex == o->number) OffsetRect(&t->stored.bounds, dh, dv);
}

int32_t AutoPlaceParts(const Rect& area, int32_t keep, Handle first) {
  DesignRecord* design = gCurrentDesign;
  if (!design) return 0;
  PlacementGrid grid;
  if (!NewPlacementGrid(area, &grid)) {
    ShowErrorAlert(kNoRoomMessage);
    return 0;
  }
  HLock(grid.bits);
  gShowTakenSpace = design->window && gDatabaseHooks.connectivity.focusDesignWindow;
  if (gShowTakenSpace) gDatabaseHooks.connectivity.focusDesignWindow();
  Handle h = first ? first : design->objectListHead;
  for (int32_t n = 0; n < keep && IsValidHandle(h); ++n, h = HandleAs<DesignObject>(h)->next) {
    const DesignObject* o = HandleAs<DesignObject>(h);
    if (HasNoBlockingFlag(o) && !EmptyRect(&o->bounds)) MarkOccupiedCells(o->bounds, area, &grid);
  }
  gShowTakenSpace = false;
  int32_t placed = 0;
  for (; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
    IdleSpinCursor();
    Rect grown = HandleAs<DesignObject>(h)->bounds;
    if (EmptyRect(&grown)) continue;
    InsetRect(&grown, -3, -3);
    int32_t column = 0, row = 0;
    if (!FindFreeBlock(int32_t(grown.right) - grown.left, int32_t(grown.bottom) - grown.top, &grid, &column, &row))
      continue;
    BitSet(HandleAs<DesignObject>(h)->flags, 0);
    MoveObjectToCell(h, column, row, area);
    ++placed;
  }
  for (Handle o = design->objectListHead; IsValidHandle(o); o = HandleAs<DesignObject>(o)->next)
    BitClr(HandleAs<DesignObject>(o)->flags, 0);
  HUnlock(grid.bits);
  DisposePlacementGrid(&grid);
  UpdateAllObjectLayerSets();
  for (int i = 0; i < 4; ++i) design->visibleLayers[i] |= design->objectLayerSet[i];
  return placed;
}
