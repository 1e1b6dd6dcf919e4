// Services of the editor and the shell that the connectivity engine calls.
//
// The database sits below the shell and the editing code, so it reaches these
// through hooks that the shell installs at start-up (InstallConnectivityHooks,
// board/shell/dialogs/ConnectivityDialogs.h). The alerts, questions, the report
// batch reset and the busy cursor go through the hooks of ShellHooks.h.
//
// The defaults are safe for a program without a user interface: the merge's
// name choice keeps the first name, name dialogs are cancelled or leave the
// proposal, nets are named automatically, the window is not touched, element
// hit tests fall back to the element's bounds, elements are not drawn, points
// are not snapped and no route is found.
#pragma once

#include <cstdint>

#include "platform/core/Types.h"

struct DesignElement;

// Which of two net names survives a merge (dialog "Combining Options"):
// 0 cancelled, 1 the first name, 2 the second.
using AskCombineChoiceProc = int16_t (*)(ConstStringPtr message, ConstStringPtr firstName,
                                         ConstStringPtr secondName);
// The Net Name Editor without a cancel choice: edits the name in place.
using EditNetNameProc = void (*)(unsigned char* name);
// A one-line name dialog (AskFootprintName): true when confirmed, the name
// then replaced.
using AskNameProc = bool (*)(ConstStringPtr prompt, unsigned char* name, int16_t maximum,
                             ConstStringPtr buttonTitle);
using ConnectivityActionProc = void (*)();
using ConnectivityQueryProc = bool (*)();
// Whether a point hits an element as drawn (ElementHitTest).
using ElementHitTestProc = bool (*)(const DesignElement* element, Point point, bool ignoreGap,
                                    int16_t size);
// Draws an element in the current port (DrawBoardElement) in the given
// element-drawing mode, highlighted or not.
using DrawBoardElementProc = void (*)(uint8_t mode, const DesignElement* element, uint8_t highlight,
                                      int16_t arg);
// Moves a point onto the front window's grid (SnapToGrid).
using SnapToGridProc = void (*)(Point* point, int16_t flag);
// Plans a routed path into gRoutePath (RouteConnection); failed is set when
// no route was found.
using RouteConnectionProc = void (*)(Point from, int16_t fromDirection, Point to,
                                     int16_t toDirection, uint8_t* failed, uint8_t* second);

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
// Fills the record from the defaults as they stand at the call.
using ThermalDefaultsProc = void (*)(ThermalDefaults* defaults);
// The shell installs its reading of the defaults record at start-up
// (InstallThermalDefaultsHook, board/shell/settings/ThermalDefaultsHook.h). The default
// gives the factory values: switch clear, gap 10, track width 15. Defined
// with the thermals (AutoThermals.cpp); ResetThermalDefaultsHook puts it back.
extern ThermalDefaultsProc gThermalDefaultsHook;
void ResetThermalDefaultsHook();
