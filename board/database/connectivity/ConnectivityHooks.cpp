#include "board/database/connectivity/ConnectivityHooks.h"

#include <string>

#include "board/database/connectivity/RatLines.h"
#include "board/database/records/DesignRecords.h"
#include "board/database/records/ShellHooks.h"
#include "platform/draw/Geometry.h"

namespace database_hook_defaults {

int16_t KeepFirstName(ConstStringPtr, ConstStringPtr, ConstStringPtr) { return 1; }
void KeepName(unsigned char*) {}
bool CancelName(ConstStringPtr, unsigned char*, int16_t, ConstStringPtr) { return false; }
void NoWindowFocus() {}
bool NameNetsAutomatically() { return true; }

bool HitBounds(const DesignElement* element, Point point, bool, int16_t) {
  return element && PtInRect(point, &element->bounds);
}

void DrawNothing(uint8_t, const DesignElement*, uint8_t, int16_t) {}
void NoSnap(Point*, int16_t) {}

void NoRoute(Point, int16_t, Point, int16_t, uint8_t* failed, uint8_t*) {
  if (failed) *failed = 1;
}

}  // namespace database_hook_defaults

AskCombineChoiceProc gAskCombineChoiceHook = database_hook_defaults::KeepFirstName;
EditNetNameProc gEditNetNameHook = database_hook_defaults::KeepName;
AskNameProc gAskNameHook = database_hook_defaults::CancelName;
ConnectivityActionProc gFocusDesignWindowHook = database_hook_defaults::NoWindowFocus;
ConnectivityQueryProc gAutoNameNetsHook = database_hook_defaults::NameNetsAutomatically;
ElementHitTestProc gElementHitTestHook = database_hook_defaults::HitBounds;
DrawBoardElementProc gDrawBoardElementHook = database_hook_defaults::DrawNothing;
SnapToGridProc gSnapToGridHook = database_hook_defaults::NoSnap;
RouteConnectionProc gRouteConnectionHook = database_hook_defaults::NoRoute;

void ResetConnectivityHooks() {
  gAskCombineChoiceHook = database_hook_defaults::KeepFirstName;
  gEditNetNameHook = database_hook_defaults::KeepName;
  gAskNameHook = database_hook_defaults::CancelName;
  gFocusDesignWindowHook = database_hook_defaults::NoWindowFocus;
  gAutoNameNetsHook = database_hook_defaults::NameNetsAutomatically;
  gElementHitTestHook = database_hook_defaults::HitBounds;
  gDrawBoardElementHook = database_hook_defaults::DrawNothing;
  gSnapToGridHook = database_hook_defaults::NoSnap;
  gRouteConnectionHook = database_hook_defaults::NoRoute;
  gRatLineWidthHook = database_hook_defaults::FactoryRatLineWidth;
  ResetThermalDefaultsHook();
}

void ShowErrorAlertC(const char* message) { ShowErrorAlertText(message); }

int16_t ConfirmAlertC(const char* message, const char* firstTitle, const char* secondTitle) {
  return ConfirmAlertText(message, firstTitle, secondTitle);
}

void ResetReportOrLogBatch() {
  if (gResetReportOrLogHook) gResetReportOrLogHook();
}

void SpinBoardBusyCursor() {
  if (gIdleSpinCursorHook) gIdleSpinCursorHook();
}
