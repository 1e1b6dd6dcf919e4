/*
 * Fills and updates the plotter settings record. InitPlotterSettings gives a complete starting
 * state; later ApplyPaperSize replaces the paper fields from kPapers for the current language, and
 * SetLayerPen loads one layer's pen. The language must therefore be set before the paper is
 * applied.
 */
#include "board/outputs/penplot/PlotterSettings.h"

#include <cstring>

// penWidth is zero until InitPlotterSettings or SetLayerPen has run, and PlotText divides by it.
PlotterSettings gPlotterSettings;

namespace {

// Stores a length byte and the characters without a terminator; bytes beyond the new length keep
// their old content.
void SetPaperCode(PlotterSettings* s, const char* code) {
  s->dmpPaperCode[0] = uint8_t(std::strlen(code));
  std::memcpy(s->dmpPaperCode + 1, code, s->dmpPaperCode[0]);
}

void SetArea(PlotterSettings* s, uint32_t extent, uint32_t width, uint32_t height) {
  s->plotExtent = extent;
  s->plotWidth = width;
  s->plotHeight = height;
}

void SetCorners(PlotterSettings* s, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  s->hardClip[0] = x1;
  s->hardClip[1] = y1;
  s->hardClip[2] = x2;
  s->hardClip[3] = y2;
}

// One row of the paper table per paper and language group.
struct PaperRow {
  const char* dmpCode;
  uint32_t dmp[3];  // extent, width, height
  uint32_t hpglSmall[3];
  int32_t smallCorner[2];  // x2, y2 of (0, 0, x2, y2)
  uint32_t hpglLarge[3];
  int32_t largeCorner[2];  // x2, y2 of (-x2, -y2, x2, y2)
};

constexpr PaperRow kPapers[5] = {
    {"EH", {10000, 10000, 7500}, {9000, 9000, 7500}, {9678, 7479}, {6500, 6500, 9000}, {2790, 3610}},
    {"EF", {15000, 15000, 10000}, {14000, 14000, 10000}, {15000, 9706}, {14000, 14000, 10000}, {7100, 4594}},
    {"EH", {20000, 20000, 16000}, {19000, 19000, 16000}, {18118, 14000}, {19000, 19000, 16000}, {9640, 7449}},
    {"EF", {32000, 32000, 21000}, {32000, 32000, 21000}, {26264, 19000}, {30000, 30000, 21000}, {15710, 10165}},
    {"EF", {42000, 42000, 34000}, {42000, 42000, 34000}, {40118, 31000}, {42000, 42000, 34000}, {20840, 16103}},
};

}  // namespace

void InitPenTables(PlotterSettings* s) {
  for (int32_t n = 0; n < kPenTableSize; ++n) {
    s->singlePenTable[n] = PenAssignment{2, uint16_t(n == 0 ? 14 : 28)};
    s->multiPenTable[n] = PenAssignment{uint16_t(n == 0 ? 1 : 2), uint16_t(n == 0 ? 14 : 28)};
  }
}

void InitPlotterSettings(PlotterSettings* s) {
  // Clears the flags and reserved fields that get no value of their own below.
  std::memset(s, 0, sizeof *s);
  s->formatVersion = 816;
  s->plotterLanguage = kHpglLargeSheet;
  s->outputRatio = 2;
  s->penWidth = 28;
  // The step and half width follow from the width of 28 by the same rules as in SetLayerPen,
  // giving 21 and 14.
  s->strokeStep = 28 * 3 / 4;
  s->halfPenWidth = 28 / 2;
  s->penSpeed = 8;
  s->baudRate = 9600;
  s->paperSize = 4;
  // Paper D, but 20000 high where the paper table gives 21000.
  SetArea(s, 30000, 30000, 20000);
  SetPaperCode(s, "EF");
  SetCorners(s, -15710, -10165, 15710, 10165);
  InitPenTables(s);
}

// Relies on the DMP languages being numbered below the HP-GL ones.
bool IsHpglLanguage(int16_t language) { return language >= kHpglSmallSheet; }

void ApplyPaperSize(PlotterSettings* s, int16_t paper) {
  if (paper < 1 || paper > 5) return;
  const PaperRow& row = kPapers[paper - 1];
  s->paperSize = paper;
  const int16_t language = s->plotterLanguage;
  if (!IsHpglLanguage(language)) {
    // DMP sets the paper code and leaves the corners; the HP-GL branches do the opposite.
    SetPaperCode(s, row.dmpCode);
    SetArea(s, row.dmp[0], row.dmp[1], row.dmp[2]);
  } else if (language == kHpglSmallSheet) {
    SetArea(s, row.hpglSmall[0], row.hpglSmall[1], row.hpglSmall[2]);
    SetCorners(s, 0, 0, row.smallCorner[0], row.smallCorner[1]);
  } else if (paper == 3 && language == kHpglLargeSheet) {
    // Paper C on the large-sheet machines is plotted turned.
    SetArea(s, 14000, 14000, 21000);
    SetCorners(s, -7090, -9175, 7090, 9175);
  } else {
    // Serves the medium sheet for every paper and the large sheet for all but paper C.
    SetArea(s, row.hpglLarge[0], row.hpglLarge[1], row.hpglLarge[2]);
    SetCorners(s, -row.largeCorner[0], -row.largeCorner[1], row.largeCorner[0], row.largeCorner[1]);
  }
}

int16_t SetLayerPen(PlotterSettings* s, int16_t layer, bool multiPen) {
  // A layer outside 1..32 takes the entry of layer 1.
  int32_t index = layer >= 1 && layer <= kPenTableSize ? layer - 1 : 0;
  // This is a copy, so correcting the pen number below leaves the table as it was.
  PenAssignment pen = multiPen ? s->multiPenTable[index] : s->singlePenTable[index];
  if (pen.pen > 8) pen.pen = 2;
  // The table width is unsigned and can reach 65535, so it is cut to 32767 before the cast. The
  // next two values use the corrected width: 14 gives a step of 10 and a half width of 7.
  s->penWidth = int16_t(pen.width < 1 ? 1 : (pen.width > 32767 ? 32767 : pen.width));
  s->strokeStep = int16_t(s->penWidth * 3 / 4);
  s->halfPenWidth = int16_t(s->penWidth / 2);
  return int16_t(pen.pen);
}
