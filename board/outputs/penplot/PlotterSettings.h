// The pen plotter's settings: one program-wide record, gPlotterSettings, set
// to its initial values at every start and never saved. It holds the plotter
// language and paper, the output ratio, the pen speed, the layer-to-pen
// tables, and the fields the plot job fills for the layer it plots. What
// belongs to one design (plot offset, alignment compensation, the plot
// options word, the two plot questions) is kept in the design record.
//
//   PlotterSettings working = gPlotterSettings;  // a dialog works on a copy
//   ApplyPaperSize(&working, 3);                 // paper C, for its language
//   int16_t pen = SetLayerPen(&gPlotterSettings, layer, multiPen);
//
// The plot options word and its bits (PlotOptionBit, kPlotMirrorBit, ...) are
// the option dialogs' (board/shell/dialogs/OutputOptionDialogs.h): the dialogs
// that set them and the plot job that reads them number the bits one way.
#pragma once

#include <cstdint>

#include "board/shell/dialogs/OutputOptionDialogs.h"
#include "platform/core/Types.h"

// Plotter languages: 1..3 DMP, 4..6 HP-GL.
enum : int16_t {
  kDmpSmallSheet = 1,
  kDmpMediumSheet = 2,
  kDmpLargeSheet = 3,
  kHpglSmallSheet = 4,
  kHpglMediumSheet = 5,
  kHpglLargeSheet = 6,
};

// The pen of a data layer: its number (0..8) and width in mils.
struct PenAssignment {
  uint16_t pen;
  uint16_t width;
};

constexpr int32_t kPenTableSize = 32;

struct PlotterSettings {
  uint16_t formatVersion;  // 816, never read
  uint8_t jobRunning;      // 1 while a layer is plotted: the progress poll runs only then
  uint8_t toTextFile;      // 1 output to a file, 0 to a serial port (refused)
  uint8_t checkPlot;       // every shape as one outline; per layer from options bit 9
  uint8_t reserved1;
  int16_t plotterLanguage;  // kDmpSmallSheet..kHpglLargeSheet
  int16_t outputRatio;      // 1, 2, 4 or 10: design units are multiplied by it
  int16_t currentLayer;     // the data layer being plotted
  int16_t penWidth;         // mils, at least 1, from the pen table
  int16_t strokeStep;       // penWidth * 3 / 4: distance between passes of a filled shape
  int16_t halfPenWidth;     // penWidth / 2
  int16_t penSpeed;         // inches per second: 3, 8, 16 or 24
  uint32_t baudRate;        // port output only
  Point offset;             // plot window origin of the current plot
  uint8_t mirrored;         // per layer from options bit 12
  uint8_t reserved2;
  int16_t paperSize;   // 1..5: paper A..E
  uint32_t plotWidth;  // plotting area of the paper, mils
  uint32_t plotHeight;
  Str255 dmpPaperCode;    // length-prefixed, at most 17 characters
  uint32_t plotExtent;    // extent the plot window is computed from, mils
  int32_t hardClip[4];    // HP-GL P1 and P2: x1, y1, x2, y2 in units of 0.025 mm
  int16_t compensationH;  // alignment compensation, hundredths of a percent
  int16_t compensationV;
  int16_t padHoleMode;                          // 0 normal hole, 1 hole at most 15 mils, 2 opaque (none)
  uint8_t printerPort;                          // 0 modem port, 1 printer port
  PenAssignment singlePenTable[kPenTableSize];  // entry n - 1 for data layer n
  PenAssignment multiPenTable[kPenTableSize];
  uint8_t noClip;  // 1: elements outside the plot window are plotted too
  uint32_t reserved3[3];
};

extern PlotterSettings gPlotterSettings;

// The initial values of every field, the factory pen tables among them.
void InitPlotterSettings(PlotterSettings* settings);
// Factory pen tables: single pen, layer 1 pen 2 width 14, the others pen 2
// width 28; multi pen, layer 1 pen 1 width 14, the others pen 2 width 28.
void InitPenTables(PlotterSettings* settings);

bool IsHpglLanguage(int16_t language);

// Paper 1..5 (A..E) for the language chosen at the moment: the DMP paper
// code (DMP), the plotting extent, width and height, and the HP-GL hard-clip
// corners (HP-GL). Other papers change nothing.
void ApplyPaperSize(PlotterSettings* settings, int16_t paper);

// The pen of a data layer from the multi-pen or the single-pen table, made
// the pen in use: penWidth (at least 1), strokeStep, halfPenWidth. A pen
// number above 8 becomes 2. Returns the pen number.
int16_t SetLayerPen(PlotterSettings* settings, int16_t layer, bool multiPen);
