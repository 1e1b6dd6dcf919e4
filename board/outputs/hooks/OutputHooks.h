// The manufacturing outputs' hooks: the dialogs and commands of the board
// editor's other parts that the plots and reports call. The program fills
// the record at start-up (InstallBoardEditorHooks); OutputHookRecord names
// its members for the start-up test.
#pragma once

#include <cstdint>

#include "board/shell/dialogs/PrintPlotDialogs.h"
#include "platform/core/HookRecords.h"

struct PlotterSettings;

struct OutputHooks {
  // Dialog 513 "Plotter Pen Assignment" on the pen tables of a working copy.
  void (*editPenAssignment)(int16_t windowKind, PlotterSettings* working) = nullptr;
  // The pen plot of radio 10 (a window kind); the pen-plot commands install it.
  void (*plotFromExport)(int16_t windowKind) = nullptr;
  // The board editor's option dialogs: "Imaging Options" (asked before a plot
  // when the design asks for its plot dialogs; false on Cancel) and the choice
  // of the tools to output (false on Cancel). None installed: no question, and
  // the tools selected in the design are plotted as they are.
  bool (*plotImagingOptions)(int16_t windowKind) = nullptr;
  bool (*selectPlotTools)(int16_t windowKind, bool checkTools) = nullptr;
  // The options dialog of the solder mask (the shell installs it): edits the
  // three options in place, false when cancelled. Without one the stored
  // options are used as they stand.
  bool (*solderMaskOptions)(uint8_t options[3]) = nullptr;

  // ---- Test seams ------------------------------------------------------------------------
  // The shell's questions the reports ask before they write, called through
  // here so that the report tests answer them: the pick-and-place format
  // (dialog 528, stored in the defaults) and the segmentation of drill files
  // (dialog 517: the segment limit in bytes, -1 none).
  int16_t (*askPickPlaceFormat)() = AskPickPlaceFormat;
  void (*askDrillFileSegmentation)(int16_t unused, int32_t* rollLength) = AskDrillFileSegmentation;
};
extern OutputHooks gOutputHooks;

HookRecordInfo OutputHookRecord();
