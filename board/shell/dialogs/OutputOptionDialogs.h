// Small dialogs around output: how printing renders layers, how the pen
// plotter images a plot, the output scale the printer set-up asks for, and
// the layer visibility of Layout > Set Visible Layers.
//
// The plot option bits are those of the open design (window kind 264) or of
// the defaults; bit n is byte n / 8 of the word as it lies in memory, mask
// 0x80 >> (n mod 8).
#pragma once

#include <cstdint>
#include <string_view>

#include "board/shell/settings/CommandContext.h"

enum : int32_t {
  kPrintPenOptionsDialogId = 523,
  kImagingOptionsDialogId = 524,
  kLayerVisibilityDialogId = 505,
  kOutputScaleDialogId = 1041,
};

// The plot option bits, numbered as kit/BitStrings numbers bits of the word as
// it lies in memory (bit n is byte n / 8, mask 0x80 >> (n % 8)): the printing
// and imaging dialogs, the plotter set-up dialog and the plot job all read them
// through PlotOptionBit.
enum : int16_t {
  kPlotColourBit = 1,
  kPlotSolidPenBit = 2,
  kPlotPatternPenBit = 3,
  kPlotFrameOnlyBit = 9,
  kPlotMultiPenBit = 10,
  kPlotSinglePenBit = 11,
  kPlotMirrorBit = 12,
  kPlotPauseLayersBit = 13,
  kPlotPauseToolsBit = 14,
};

// Items of dialog 505.
enum : int16_t {
  kVisibilityClearAll = 3,
  kVisibilitySetAll = 4,
  kVisibilitySetUsed = 5,
  kVisibilityList = 7,
};

// The plot option word of the window kind's source.
int16_t* PlotOptionWord(int16_t windowKind);
bool PlotOptionBit(int16_t word, int16_t bit);
void SetPlotOptionBit(int16_t* word, int16_t bit, bool on);

// Dialog 523 (print mode: colour, black and white with a solid or a
// pattern pen) and 524 (plot mode and options). The OK flag.
bool PrintPenOptionsDialog(int16_t windowKind);
bool ImagingOptionsDialog(int16_t windowKind);
// Dialog 505: *visible (layer n is bit n - 1) changes only on OK; inUse
// serves "Set All used 1..32". Layer labels come from the current design,
// else from the defaults.
bool SetLayerVisibilityDialog(uint8_t* visible, const uint8_t* inUse);
// Dialog 1041: a value 1..maximum (0 keeps OK disabled) between two labels;
// *value changes only on OK.
bool AskOutputScale(std::string_view firstLabel, std::string_view secondLabel, int16_t maximum, int16_t* value);

// Layout > Set Visible Layers (2508) on the working copy of the front
// window's view; 0 for the other Layout commands.
uint8_t DoSetVisibleLayersCommand(MenuCommandContext* context);
