// The raster design-rule check: the board is cut into square tiles of 1024
// units (stepping by 924, so that neighbours overlap by 100), and for each
// fabrication tool that is on and each tile the copper is drawn into two
// one-bit bitmaps, A at true size and B grown by the gap; a pixel drawn in both
// is a violation. Violations are merged into rectangles and written to the
// design's "DRC_Report".
//
// Objects and nets are sorted into the tiles they meet once at the start, so
// a tile only ever looks at what lies in it: the run time follows the board's
// area and the copper in each tile, not the square of the element count.
#pragma once

#include <cstdint>
#include <vector>

#include "board/database/records/DesignRecords.h"
#include "board/routing/checking/DrcReport.h"
#include "platform/draw/QuickDraw.h"

constexpr int16_t kDrcTileSize = 1024;
constexpr int16_t kDrcTileStep = 924;
constexpr int32_t kDrcAreaLimit = 34000;
constexpr int32_t kDrcMemoryProbe = 412144;

struct DrcContext {
  GrafPtr accumulated = nullptr;  // bitmap A: copper at true size
  GrafPtr probe = nullptr;        // bitmap B: the shape being checked, grown by the gap
  // The copper of A again with odd widths rounded down (CheckSized); B is
  // compared with it when all of B's widths are odd (probeOdd).
  GrafPtr accumulatedDown = nullptr;
  bool probeOdd = false;
  // Whether anything still to be checked in the tile has a width of odd size:
  // when nothing has, nothing is compared with the copper rounded down, which
  // is then not drawn.
  bool tileHasOdd = true;
  std::vector<uint8_t> rowsA, rowsB;  // one row of each, as bytes of bits
  int32_t rowBytes = 0;
  Rect tile{};
  Point origin{};
  int16_t columnCount = 0, rowCount = 0;
  int16_t column = 0, row = 0, layer = 0, tool = 0;
  const char* passName = "";
  int16_t passNumber = 0;
  int16_t gap = 10;
  int32_t violations = 0;
  Rect conflict{};
  Rect source{};
  bool open = false, found = false;
  int32_t firstByte = 0;
  int32_t bitmapRow = 0;
  Rect probeDrawn{0, 0, 0, 0};  // pixels of B drawn black since its last erase
  bool keepGoing = true;
  int32_t pollCounter = 0;
  DrcReportWriter report;
};

// The check in layer mode: every element against everything drawn before it
// (so two pads of one footprint closer than the gap are reported). An empty
// area (the empty bounds) means the whole board.
void RunDRC(Rect area);
// Nets Based Mode: the elements of one object are never compared with each
// other, and a net's own vias are part of its traces.
void RunNetsBasedDRC(Rect area);

// Pass steps, for the tests.
bool DrawTileWithGap(const DesignElement* element, DrcContext* context);
bool DrawTieForCheck(const TieRecord* tie, int16_t layer, int16_t grow, Rect* bounds, bool erase);
// parity: -1 every segment, 0 those of even width only, 1 those of odd width.
void DrawLinkForCheck(const LinkRecord* link, int16_t layer, int16_t extraWidth, bool skipMarked, int parity = -1);
bool CompareTileBitmaps(Rect area, DrcContext* context);
void MergeConflictRow(uint32_t overlap, DrcContext* context);
void NormalizeConflictRect(DrcContext* context);
void ShowDrcProgress(const char* passName, bool show, DrcContext* context);
