#include "board/database/connectivity/ConnectivityHooks.h"

#include <string>

#include "board/database/connectivity/RatLines.h"
#include "board/database/hooks/DatabaseHooks.h"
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

// Assigning a fresh record replaces the whole group at once, so hooks installed earlier have to be
// installed again afterwards.
void ResetConnectivityHooks() { gDatabaseHooks.connectivity = DatabaseConnectivityHooks{}; }

void ShowErrorAlertC(const char* message) { ShowErrorAlertText(message); }

int16_t ConfirmAlertC(const char* message, const char* firstTitle, const char* secondTitle) {
  return ConfirmAlertText(message, firstTitle, secondTitle);
}

void ResetReportOrLogBatch() {
  if (gDatabaseHooks.shell.resetReportOrLog) gDatabaseHooks.shell.resetReportOrLog();
}

void SpinBoardBusyCursor() {
  if (gDatabaseHooks.shell.idleSpinCursor) gDatabaseHooks.shell.idleSpinCursor();
}
