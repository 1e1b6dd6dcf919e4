// File > Export > "Drill && OTHER...": the dialog "Extract CAD Text File"
// (509), which makes the drill lists, Excellon programs and placement files
// of the current design one choice at a time, and stays open for more.
//
// The reports belong to the manufacturing outputs, which install the hooks
// below at start-up; a choice whose hook is not installed says it is not
// available.
#pragma once

#include <cstdint>

#include "board/shell/dialogs/PrintPlotDialogs.h"

constexpr int32_t kExtractCadTextDialogId = 509;

// Items of dialog 509.
enum : int16_t {
  kExtractDone = 1,
  kExtractMakeIt = 2,
  kExtractPrintDrillList = 3,    // "PRINT Entire Drill List"
  kExtractDrillAbsolute = 4,     // drill list file, absolute coordinates
  kExtractDrillOffset = 5,       // drill list file, offset coordinates
  kExtractExcellonAbsolute = 6,  // Excellon program, absolute coordinates
  kExtractExcellonOffset = 7,    // Excellon program, offset coordinates
  kExtractDeviceCentres = 8,     // "Device Centers and Pin #1 Location"
  kExtractPickAndPlace = 9,      // "GENCAD...Pick and Place Data"
};

// Dialog 509. No choice is selected at first and "Make It" is disabled until
// one is; "Make It" clears gPlotOutputFailed and, with a current design, makes
// the chosen report; "Done" ends the dialog.
void ExtractCadTextDialog();
