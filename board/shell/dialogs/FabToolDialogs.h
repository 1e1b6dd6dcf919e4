// The fabrication and check print tools: which data layers make up each tool
// and its name (the construct dialogs), which tools the next output uses (the
// output selections) and which tool's layers are shown (the display choice).
//
// Each dialog works on a copy of the tables of the open design (window kind
// 264) or, for any other window, of the defaults for new designs, and writes
// back only on OK.
#pragma once

#include <cstdint>

#include "board/shell/settings/CommandContext.h"

enum : int32_t {
  kConstructFabToolsDialogId = 504,
  kConstructCheckToolsDialogId = 500,
  kSelectFabToolsDialogId = 506,
  kSelectCheckToolsDialogId = 498,
  kDisplayToolDialogId = 516,
};

// Items of the construct and output dialogs (lists 7 and 8, buttons 4, 5 and
// 10 are those of the list fillers in CommonDialogs.h).
enum : int16_t {
  kToolOnlyEnabled = 11,
  kToolEditName = 12,
  kToolHint = 109,
  kDisplayRevert = 4,
  kDisplayToolList = 5,
};

// Dialogs 504 and 500. The OK flag.
bool ConstructFabricationTools(int16_t windowKind);
bool ConstructCheckTools(int16_t windowKind);
// Dialog 506: output 1 for plotting or printing, 0 for the design-rule check.
bool SelectToolsForOutput(int16_t windowKind, int16_t output);
// Dialog 498.
bool SelectCheckToolsForOutput(int16_t windowKind);
// Dialog 516 for fabrication (toolKind 0) or check tools (1). On OK *tool
// becomes the chosen tool, and for a tool other than 0 *visible its layers
// (layer n is bit n - 1, kit numbering).
bool SelectToolToDisplay(int16_t windowKind, int16_t toolKind, int16_t* tool, uint8_t* visible);

// Art > Construct Fabrication Tool (2601), Display Fabrication Tool (2602),
// Construct Check Print Tool (2604) and Display Check Tool (2605), on the
// working copy of the front window's view; 0 for the other Art commands.
uint8_t DoArtToolCommand(MenuCommandContext* context);
