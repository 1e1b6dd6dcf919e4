// Services of the editor and the shell that the connectivity engine calls.
//
// The database sits below the shell and the editing code, so it reaches these
// through its hook record (gDatabaseHooks.connectivity,
// board/database/hooks/DatabaseHooks.h), which the shell fills at start-up
// (InstallConnectivityHooks, board/shell/dialogs/ConnectivityDialogs.h). The alerts, questions, the report
// batch reset and the busy cursor go through the hooks of ShellHooks.h.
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

extern AskCombineChoiceProc gAskCombineChoiceHook;
extern EditNetNameProc gEditNetNameHook;
extern AskNameProc gAskNameHook;
// Makes the current design's window the drawing port (FocusDesignWindow).
extern ConnectivityActionProc gFocusDesignWindowHook;
// The document option "Auto Naming of Nets" (true: no name dialog).
extern ConnectivityQueryProc gAutoNameNetsHook;
extern ElementHitTestProc gElementHitTestHook;
extern DrawBoardElementProc gDrawBoardElementHook;
extern SnapToGridProc gSnapToGridHook;
extern RouteConnectionProc gRouteConnectionHook;

// Puts the default hooks back.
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
// The shell installs its reading of the defaults record at start-up
// (InstallThermalDefaultsHook, board/shell/settings/ThermalDefaultsHook.h). The default
// gives the factory values: switch clear, gap 10, track width 15. Defined
// with the thermals (AutoThermals.cpp); ResetThermalDefaultsHook puts it back.
extern ThermalDefaultsProc gThermalDefaultsHook;
void ResetThermalDefaultsHook();
