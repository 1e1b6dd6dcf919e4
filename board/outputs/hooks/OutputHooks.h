// The manufacturing outputs' hooks: the pen plot that a program with a pen
// plotter puts behind the export dialog (the board editor; the photoplotter
// has none and answers with a note), and the test seams of the outputs: the
// shell's questions and dialogs that the plots, masks and reports ask, called
// through here so that their tests answer them. The program fills the record
// at start-up (InstallBoardEditorHooks); OutputHookRecord names its members
// for the start-up tests.
#pragma once

#include <cstdint>
#include <vector>

#include "board/shell/dialogs/OutputOptionDialogs.h"
#include "board/shell/dialogs/PrintPlotDialogs.h"
#include "platform/core/HookRecords.h"

// The seams' defaults that the record keeps itself (they ask the shell's
// dialogs): the tools to output (false on Cancel) and the options of the
// solder mask, edited in place (false when cancelled).
bool SelectPlotTools(int16_t windowKind, bool checkTools);
bool AskSolderMaskOptions(uint8_t options[3]);

struct OutputHooks {
  // The pen plot of radio 10 of the export dialog (a window kind); none: the
  // dialog says that pen plots are made in the board editor.
  void (*plotFromExport)(int16_t windowKind) = nullptr;

  // ---- Test seams ------------------------------------------------------------------------
  // The shell's questions the reports ask before they write, called through
  // here so that the report tests answer them: the pick-and-place format
  // (dialog 528, stored in the defaults) and the segmentation of drill files
  // (dialog 517: the segment limit in bytes, -1 none).
  int16_t (*askPickPlaceFormat)() = AskPickPlaceFormat;
  void (*askDrillFileSegmentation)(int16_t unused, int32_t* rollLength) = AskDrillFileSegmentation;
  // A pen plot's "Imaging Options" (asked when the design asks for its plot
  // dialogs; false on Cancel) and its choice of the tools; none: no question,
  // and the tools selected in the design are plotted as they are.
  bool (*plotImagingOptions)(int16_t windowKind) = ImagingOptionsDialog;
  bool (*selectPlotTools)(int16_t windowKind, bool checkTools) = SelectPlotTools;
  // The options of the solder mask; none: the stored options are used as
  // they stand.
  bool (*solderMaskOptions)(uint8_t options[3]) = AskSolderMaskOptions;
};
extern OutputHooks gOutputHooks;

HookRecordInfo OutputHookRecord();
// The library's records, for the start-up tests of the programs built on it.
std::vector<HookRecordInfo> BoardOutputHookRecords();
