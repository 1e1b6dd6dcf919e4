#include "board/database/connectivity/ConnectivityHooks.h"

#include <string>

#include "board/database/connectivity/RatLines.h"
#include "board/database/records/DesignRecords.h"
#include "board/database/records/ShellHooks.h"
#include "platform/draw/Geometry.h"

namespace {

int16_t KeepFirstName(ConstStringPtr, ConstStringPtr, ConstStringPtr) { return 1; }
void KeepName(unsigned char*) {}
bool CancelName(ConstStringPtr, unsigned char*, int16_t, ConstStringPtr) { return false; }
void Nothing() {}
bool Yes() { return true; }

bool HitBounds(const DesignElement* element, Point point, bool, int16_t) {
  return element && PtInRect(point, &element->bounds);
}

void DrawNothing(uint8_t, const DesignElement*, uint8_t, int16_t) {}
void NoSnap(Point*, int16_t) {}

void NoRoute(Point, int16_t, Point, int16_t, uint8_t* failed, uint8_t*) {
  if (failed) *failed = 1;
}

}  // namespace

AskCombineChoiceProc gAskCombineChoiceHook = KeepFirstName;
EditNetNameProc gEditNetNameHook = KeepName;
AskNameProc gAskNameHook = CancelName;
ConnectivityActionProc gFocusDesignWindowHook = Nothing;
ConnectivityQueryProc gAutoNameNetsHook = Yes;
ElementHitTestProc gElementHitTestHook = HitBounds;
DrawBoardElementProc gDrawBoardElementHook = DrawNothing;
SnapToGridProc gSnapToGridHook = NoSnap;
RouteConnectionProc gRouteConnectionHook = NoRoute;

void ResetConnectivityHooks() {
  gAskCombineChoiceHook = KeepFirstName;
  gEditNetNameHook = KeepName;
  gAskNameHook = CancelName;
  gFocusDesignWindowHook = Nothing;
  gAutoNameNetsHook = Yes;
  gElementHitTestHook = HitBounds;
  gDrawBoardElementHook = DrawNothing;
  gSnapToGridHook = NoSnap;
  gRouteConnectionHook = NoRoute;
  gRatLineWidthHook = [] { return int16_t(10); };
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
