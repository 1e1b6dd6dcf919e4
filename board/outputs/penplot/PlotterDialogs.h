// The pen plotter's dialogs: "Pen Plotter Options" (401), which edits the
// plotter settings and the plot options word before a plot, and
// "Offset/Compensation" (408), which edits a design's plot offset and
// alignment compensation. Both work on copies and write back only on OK.
//
//   if (!RunPlotterOptionsDialog(windowKind)) return;   // Cancel: nothing changed
//   Point offset = design->plotOrigin;
//   RunPlotterOffsetDialog(language, &offset, &h, &v);  // OK: clamped values
//
// The pen assignment (dialog 513) belongs to the board editor's option
// dialogs, which install the hook below; the pad hole question (dialog 460)
// is asked before a plot.
#pragma once

#include <cstdint>
#include <string>

#include "board/outputs/penplot/PlotterSettings.h"
#include "platform/core/Types.h"
#include "platform/ui/Dialogs.h"

constexpr int32_t kPlotterOptionsDialogId = 401;
constexpr int32_t kPlotterOffsetDialogId = 408;
constexpr int32_t kPadHoleDialogId = 460;

// Items of dialog 401 "Pen Plotter Options".
enum : int16_t {
  kRatioFirstItem = 3,     // "1 : 1", "2 : 1", "4 : 1", "10 : 1" (3..6)
  kLanguageFirstItem = 8,  // languages 1..6 (8..13)
  kMultiPenItem = 16,
  kSinglePenItem = 17,
  kCheckPlotItem = 18,
  kMirrorItem = 19,
  kPaperFirstItem = 21,   // papers A..E (21..25)
  kSpeedFirstItem = 27,   // 3, 8, 16, 24 ips (27..30)
  kBaudFirstItem = 32,    // 9600, 2400, 19200, 57600 (32..35)
  kModemPortItem = 37,    // shown as "COM1:"
  kPrinterPortItem = 38,  // shown as "COM2:"
  kTextFileItem = 39,
  kPenAssignmentItem = 40,  // "Assign Layer to Pen Number "
  kNoClipItem = 41,
};

// Items of dialog 408 "Offset/Compensation".
enum : int16_t {
  kOffsetHItem = 3,
  kOffsetVItem = 4,
  kCompensationHItem = 5,
  kCompensationVItem = 6,
};

// Dialog 401 on copies of gPlotterSettings and of the plot options word (the
// current design's for a design window, kind 264, else the defaults'). OK
// writes both back and answers true.
bool RunPlotterOptionsDialog(int16_t windowKind);
// Dialog 408: offsets within -32000..32000, compensations within -99..99
// (hundredths of a percent). OK writes the three values and answers true;
// Cancel changes nothing.
bool RunPlotterOffsetDialog(int16_t plotterLanguage, Point* offset, int16_t* compensationH, int16_t* compensationV);

// The buttons of dialog 401 from a working copy and options word.
void ShowPlotterOptions(DialogRef dialog, const PlotterSettings& working, int16_t options);

// The text of an offset (5 digits) or compensation (2 digits) field as it is
// kept while typing: digits after an optional minus, anything else emptying
// it, cut to the digits allowed; empty shows "0".
std::string FilterPlotterNumberText(const std::string& text, int32_t digits);

// Dialog 460 "Pad Inner Diameter Options": a click on one of its three
// choices sets padHoleMode of gPlotterSettings at once; true on "Continue",
// false on "Cancel" (the mode clicked stays).
bool AskPadHoleOption();
