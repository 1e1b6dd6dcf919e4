// Services of the editor and the shell that the connectivity engine calls.
//
// The database sits below the shell and the editing code, so it reaches these
// through its hook record (gDatabaseHooks.connectivity,
// board/database/hooks/DatabaseHooks.h), which the shell fills at start-up
// (InstallConnectivityHooks, board/shell/dialogs/ConnectivityDialogs.h). The
// alerts, questions, the report batch reset and the busy cursor go through the
// shell's members (ShellHooks.h).
//
// The defaults are safe for a program without a user interface: the merge's
// name choice keeps the first name, name dialogs are cancelled or leave the
// proposal, nets are named automatically, the window is not touched, element
// hit tests fall back to the element's bounds, elements are not drawn, points
// are not snapped and no route is found.
#pragma once

#include <cstdint>

#include "board/database/hooks/DatabaseHooks.h"
#include "platform/core/Types.h"

// Puts the defaults of gDatabaseHooks.connectivity back.
void ResetConnectivityHooks();

// The services through the hooks of ShellHooks.h, for C strings.
void ShowErrorAlertC(const char* message);
int16_t ConfirmAlertC(const char* message, const char* firstTitle, const char* secondTitle);
void ResetReportOrLogBatch();
void SpinBoardBusyCursor();

// ---- Automatic thermals -----------------------------------------------------------
// What automatic thermals read of the board editor's defaults record.
struct ThermalDefaults {
  bool connectPlanes;  // connect plane nets by themselves after imports
  int16_t gap;         // the router and design-rule gap, as it reads (below 2: 10)
  int16_t trackWidth;  // the router's track width
};
// Puts the factory reading (gDatabaseHooks.connectivity.thermalDefaults) back.
void ResetThermalDefaultsHook();
